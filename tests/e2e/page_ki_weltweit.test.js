// The AI drawer's catalog of connectable apps and the ChatGPT assistant in headless
// Chromium over the bridge shim, with the real tunnel commands behind a fake tunnel client:
// the eight templates registered once before "other", the category filter, the setup of an
// app configured in its own settings, Trae's install link, a running tunnel reused by Le
// Chat and the assistant, the assistant's live test against the real heartbeat, and the
// language tables: complete in all thirteen further languages, a region code using its
// language's table.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { chmodSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { makeAppData, freePort, tarvoBinary } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, standIn, HOSTILE, bridgeIdle, until, pauseClock, clickNow } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
const uiDir = resolve(here, '../../ui');
const FURTHER = ['es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'hi', 'ar', 'ja', 'zh', 'ko'];
const NEW_IDS = ['qwencode', 'kimicode', 'codebuddy', 'trae', 'cherry', 'chatbox', 'roocode', 'warp'];
let appData, shim, browser, remotePort;

before(async () => {
  appData = makeAppData();
  const script = readFileSync(resolve(here, 'fakes/fake_tunnel_client.cjs'));
  const client = join(appData.appDir, 'cloudflared');
  writeFileSync(client, script);
  chmodSync(client, 0o755);
  remotePort = await freePort();
  Object.assign(appData.env, {
    TARVO_BINARY: tarvoBinary,
    TARVO_SHIM_REMOTE_PORT: String(remotePort),
    TARVO_QUICK_TUNNEL_DOMAIN: 'tunnel.test',
    TARVO_CLOUDFLARED_SHA256: createHash('sha256').update(script).digest('hex'),
    TARVO_CLOUDFLARED_HOST: 'http://127.0.0.1:9',
  });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(async () => {
  for (const command of ['stop_chatgpt_tunnel', 'stop_chatgpt_local']) await shim?.invoke(command).catch(() => {});
  await stopPageSession({ browser, shim, appData });
});

// The main page with the AI drawer open. Until the page has its own connections module,
// a stand-in with the same hooks takes its place.
// The page runs on Playwright's clock, going at its own pace: a test moves it on
// (page.clock.runFor) where it would otherwise wait for the page's timers (the drawer's
// decoration, the assistant's 3-second poll).
async function openDrawer(profile = {}) {
  const { page, problems } = await openMainPage(browser, shim, appData, { profile }, { consoleErrors: true, clock: 'running' });
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(shim.url).origin });
  if (!(await page.evaluate(() => typeof window._kcxStart === 'function'))) {
    await page.addScriptTag({ content: readFileSync(resolve(here, 'fixtures/own_connections_stand_in.js'), 'utf8') });
  }
  await page.evaluate(() => { window.tarvoWeltweit.refresh(); window.openPanel('ki'); });
  await page.waitForSelector('#kcx-section .kiw-catalog');
  return { page, problems };
}

const rowNames = (page) => page.$$eval('.kiw-catalog .kiw-row .kiw-row-name', (rows) => rows.map((r) => r.textContent));
const templateIds = (page) => page.evaluate(() => window.tarvoCustomKi.templates.map((t) => t.id));
// The tunnel starts and stops the page asked for since the stand-in was set or cleared (the
// AI list asks the tunnel's state at times too, and the page's other polls go on beside).
const tunnelCalls = (page) => page.evaluate(() => window.__calls.filter((c) => /^(start|stop|get)_chatgpt_tunnel/.test(c)));

test('the eight templates stand once before "other"; loading again and redrawing adds nothing', async () => {
  const { page, problems } = await openDrawer();
  const ids = await templateIds(page);
  assert.equal(ids.at(-1), 'other');
  assert.deepEqual(ids.slice(-9, -1), NEW_IDS);
  assert.equal(new Set(ids).size, ids.length);
  // The script a second time, the decoration over and over, the panel drawn again.
  await page.addScriptTag({ url: 'ki-weltweit.js' });
  await page.evaluate(() => { for (let i = 0; i < 3; i++) window.tarvoWeltweit.refresh(); window.renderKiPanel(); });
  await page.clock.runFor(350);
  assert.deepEqual(await templateIds(page), ids);
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('.kiw-catalog').length,
    document.querySelectorAll('.kiw-lechat').length, document.querySelectorAll('.kiw-oneclick').length]), [1, 1, 0]);
  // A template already in the list under one of the eight ids is kept as it is.
  const kept = await page.evaluate((hostile) => {
    const list = window.tarvoCustomKi.templates;
    list.splice(list.findIndex((t) => t.id === 'warp'), 1);
    list.unshift({ id: 'warp', name: 'Warp ' + hostile, vendor: 'Ich', fmt: 'json', key: 'mcpServers', after: 'none', path: '' });
    window.tarvoWeltweit.refresh();
    return list.filter((t) => t.id === 'warp').map((t) => t.name);
  }, HOSTILE);
  assert.deepEqual(kept, ['Warp ' + HOSTILE]);
  // Its name is drawn as text.
  assert.equal(await page.$eval('.kiw-row[data-id="warp"] .kiw-row-name', (n) => n.textContent), 'Warp ' + HOSTILE);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  // The section's own add button and tiles give way to the catalog.
  assert.equal(await page.$eval('#kcx-add-btn', (b) => getComputedStyle(b).display), 'none');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the categories filter the rows; "Andere App" stays in every one', async () => {
  const { page, problems } = await openDrawer();
  const all = await rowNames(page);
  assert.ok(all.length >= 17, JSON.stringify(all));
  const cases = [
    { button: 'Zum Chatten', cat: 'chat', rows: ['LM Studio', 'Jan', 'LibreChat', 'Cherry Studio', 'Chatbox', 'Andere App'] },
    { button: 'Zum Programmieren', cat: 'code', rows: ['Hermes Agent', 'Cline', 'Windsurf', 'Continue', 'Zed', 'Qwen Code', 'Kimi Code',
      'CodeBuddy', 'Trae', 'Roo Code', 'Warp', 'Andere App'] },
    { button: 'Alle', cat: 'all', rows: all },
  ];
  for (const c of cases) {
    await page.click(`.kiw-cat >> text="${c.button}"`);
    assert.deepEqual(await rowNames(page), c.rows, c.button);
    assert.equal(await page.evaluate(() => window.tarvoWeltweit.category), c.cat);
    assert.deepEqual(await page.$$eval('.kiw-cat.active', (b) => b.map((x) => x.textContent)), [c.button]);
  }
  // Rows carry the catalog description, drawn as text.
  assert.equal(await page.$eval('.kiw-row[data-id="jan"] .kiw-row-desc', (d) => d.textContent), 'Chat-Programm, läuft ohne Internet');
  assert.deepEqual(problems, []);
  await page.close();
});

test('an app set up in its own settings: no write button, the entry to copy, its own first step', async () => {
  const { page, problems } = await openDrawer();
  await page.click('.kiw-row[data-id="cherry"]');
  await page.waitForSelector('#kcx-wizard.kiw-inline .kiw-head');
  // The setup opens under its row, which is marked open.
  const placed = await page.evaluate(() => {
    const panel = document.getElementById('kcx-wizard');
    const row = panel.previousElementSibling;
    return { row: row && row.dataset.id, open: row && row.classList.contains('open'),
      head: panel.querySelector('.kiw-head').textContent, name: document.getElementById('kcx-name').getClientRects().length };
  });
  assert.deepEqual(placed, { row: 'cherry', open: true, head: 'Cherry StudioChat-Programm, in Asien weit verbreitetSchließen', name: 0 });
  await page.setViewportSize({ width: 920, height: 1300 });
  await page.screenshot({ path: join(shotDir, 'ki-weltweit-catalog.png') });
  const shown = (id) => page.$eval(id, (e) => e.getClientRects().length > 0 && getComputedStyle(e).display !== 'none');
  assert.equal(await shown('#kcx-write-btn'), false);
  assert.equal(await shown('#kcx-manual-link'), false);
  assert.equal(await shown('#kcx-manual'), true);
  assert.match(await page.$eval('#kcx-wizard .kcx-step', (s) => s.textContent),
    /^In Cherry Studio: Einstellungen → MCP → MCP-Server → Hinzufügen.*eigenen Einstellungen/);
  // An app with a file keeps the write button; "Schließen" closes the setup.
  await page.click('.kiw-row[data-id="qwencode"]');
  await page.waitForFunction(() => document.getElementById('kcx-wizard')?.previousElementSibling?.dataset.id === 'qwencode');
  await page.clock.runFor(300);
  assert.equal(await shown('#kcx-write-btn'), true);
  await page.click('#kcx-wizard .kiw-close');
  await page.waitForFunction(() => !document.querySelector('#kcx-wizard') || !document.querySelector('#kcx-wizard').getClientRects().length);
  assert.deepEqual(problems, []);
  await page.close();
});

test("Trae's install link: the inner server object in Base64 of its UTF-8, each scheme tried, the copy route kept", async () => {
  const { page, problems } = await openDrawer();
  const opened = [];
  page.on('request', (request) => {
    if (!request.url().endsWith('/__tarvo/call')) return;
    const body = JSON.parse(request.postData() || '{}');
    if (body.op === 'opener.open_url') opened.push(body.args.url);
  });
  await page.click('.kiw-row[data-id="trae"]');
  await page.waitForSelector('.kiw-oneclick .kiw-trae-btn');
  await page.evaluate(() => { window.tarvoWeltweit.refresh(); window.tarvoWeltweit.refresh(); });
  assert.equal(await page.$$eval('.kiw-oneclick', (b) => b.length), 1);
  const entry = JSON.parse(await page.$eval('#kcx-snip', (s) => s.textContent));
  await page.click('.kiw-trae-btn');
  // The shell's opener takes only web and mail addresses, so both schemes are refused here
  // and the page says so; the entry to copy stays on screen.
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Trae liess sich nicht öffnen. Bitte den Eintrag unten kopieren.');
  assert.equal(opened.length, 2, JSON.stringify(opened));
  const links = opened.map((address) => new URL(address));
  assert.deepEqual(links.map((l) => l.protocol), ['trae:', 'trae-cn:']);
  for (const link of links) {
    assert.equal(link.pathname, '/mcp-import');
    assert.deepEqual([...link.searchParams.keys()], ['type', 'name', 'config']);
    assert.equal(link.searchParams.get('type'), 'stdio');
    assert.equal(link.searchParams.get('name'), 'Tarvo');
    const config = JSON.parse(Buffer.from(link.searchParams.get('config'), 'base64').toString('utf8'));
    assert.deepEqual(config, entry.mcpServers.tarvo);
  }
  assert.equal(await page.$eval('#kcx-manual', (m) => getComputedStyle(m).display), 'block');
  // An entry that cannot be read opens nothing.
  opened.length = 0;
  await page.evaluate(() => { document.getElementById('kcx-snip').textContent = '{"mcpServers": {}}'; window.showToast(''); });
  await page.click('.kiw-trae-btn');
  await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Trae liess'));
  assert.deepEqual(opened, []);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a running tunnel is reused by Le Chat and the assistant; a new address starts a new one; the key stays masked', async () => {
  const { page, problems } = await openDrawer();
  await standIn(page, {});
  const running = await page.evaluate(() => window.tarvoInvoke('start_chatgpt_tunnel'));
  const token = running.match(/\/mcp\/([0-9a-f]{32})$/)[1];
  await page.evaluate(() => { window.__calls.length = 0; });
  await page.click('.kiw-lc-create');
  await page.waitForSelector('.kiw-lechat .kiw-addr');
  assert.equal(await page.$eval('.kiw-lechat .kiw-addr', (a) => a.textContent), running.replace(token, '••••••••'));
  assert.ok(!(await page.evaluate(() => document.body.innerHTML)).includes(token));
  assert.deepEqual([...new Set(await tunnelCalls(page))], ['get_chatgpt_tunnel_url']);
  // "Kopiert" stands for 1.4 s: on a stopped clock, so a slow moment cannot hide it.
  await pauseClock(page);
  await page.click('.kiw-lc-copy');
  await page.waitForFunction(() => document.querySelector('.kiw-lc-copy').textContent === 'Kopiert', null, { polling: 100 });
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), running);
  await page.clock.runFor(1500);
  assert.equal(await page.$eval('.kiw-lc-copy', (b) => b.textContent), 'Adresse kopieren');
  await page.clock.resume();

  // The assistant in the ChatGPT row's area: step 2 reuses the same address.
  await showAssistant(page);
  await page.evaluate(() => {
    window.__calls.length = 0;
    window.TARVO_GPT_STAND(true);
  });
  assert.equal(await page.evaluate(() => window.tarvoGptAssistent.schritt), 2);
  await clickNow(page, '.gpta [data-gpta="adresse"]');
  await page.waitForSelector('.gpta .gpta-addr');
  assert.deepEqual([...new Set(await tunnelCalls(page))], ['get_chatgpt_tunnel_url']);
  assert.equal(await page.$eval('.gpta .gpta-addr', (a) => a.textContent), running.replace(token, '••••••••'));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), running);
  await page.setViewportSize({ width: 920, height: 1500 });
  await page.$eval('#panel-ki .ip-body', (body) => { body.scrollTop = 0; });
  await page.screenshot({ path: join(shotDir, 'ki-weltweit-assistant.png') });
  await page.setViewportSize({ width: 920, height: 620 });

  // ChatGPT's page opens in the system browser through the opener.
  await clickNow(page, '.gpta [data-gpta="chatgpt"]');
  await until('ChatGPT\'s page opened', async () => (await shim.calls()).some((c) => c.op === 'opener.open_url' && c.args.url === 'https://chatgpt.com/'));

  // "Neue Adresse erzeugen" ends the tunnel and starts another one.
  await page.evaluate(() => { window.__calls.length = 0; });
  await clickNow(page, '.gpta [data-gpta="neu-adresse"]');
  await page.waitForSelector('.gpta [data-gpta="neu-adresse"]');
  assert.deepEqual((await tunnelCalls(page)).filter((c) => c !== 'get_chatgpt_tunnel_url'), ['stop_chatgpt_tunnel', 'start_chatgpt_tunnel']);
  const fresh = await page.evaluate(() => window.tarvoInvoke('get_chatgpt_tunnel_url'));
  assert.notEqual(fresh, running);
  assert.equal(await clipboardOnceChanged(page, running), fresh);
  // "Tunnel beenden" clears the address.
  await clickNow(page, '.gpta [data-gpta="tunnel-aus"]');
  await page.waitForSelector('.gpta [data-gpta="adresse"]');
  assert.equal(await page.evaluate(() => window.tarvoInvoke('is_chatgpt_tunnel_active')), false);
  assert.deepEqual(problems, []);
  await page.close();
});

// The clipboard's text once it differs from `old` (the page copies without waiting).
async function clipboardOnceChanged(page, old) {
  return until('the clipboard to change', async () => {
    const text = await page.evaluate(() => navigator.clipboard.readText());
    return text !== old ? text : null;
  });
}

// The assistant on screen: under the AI list's ChatGPT row when the page has the list,
// else in an area of that row's id made for the test.
async function showAssistant(page) {
  if (await page.locator('.ki-row-line[data-ki="chatgpt"]').count()) {
    await clickNow(page, '.ki-row-line[data-ki="chatgpt"]');
  } else {
    await page.evaluate(() => {
      const area = document.createElement('div');
      area.id = 'ki-body-chatgpt';
      document.getElementById('ki-body').prepend(area);
      window.TARVO_GPT_ZEIGEN(true);
    });
  }
  await page.waitForSelector('.gpta');
}

// One MCP "initialize" through the remote server, as ChatGPT's first request arrives.
async function handshake(url) {
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json', accept: 'application/json, text/event-stream' },
    body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'initialize',
      params: { protocolVersion: '2025-03-26', capabilities: {}, clientInfo: { name: 'chatgpt-stand-in', version: '1' } } }),
  });
  assert.equal(res.status, 200, await res.text());
}

const statusCalls = (page) => page.evaluate(() => window.__calls.filter((c) => c === 'get_chatgpt_handshake_status').length);

test('the live test: an old handshake does not count, going back stops it, a new one turns it green', async () => {
  const { page, problems } = await openDrawer();
  await standIn(page, {});
  const address = (await page.evaluate(() => window.tarvoInvoke('start_chatgpt_local'))).replace('//localhost:', '//127.0.0.1:');
  await handshake(address);
  // That handshake is older than the test's start minus two seconds: the page's clock goes
  // on by 3.2 s at once.
  await page.clock.runFor(3200);
  await showAssistant(page);
  await clickNow(page, '.gpta [data-gpta="ja"]');
  await clickNow(page, '.gpta [data-gpta="weiter"]');
  await clickNow(page, '.gpta [data-gpta="adresse"]');
  await page.waitForSelector('.gpta [data-gpta="chatgpt"]');
  await clickNow(page, '.gpta [data-gpta="weiter"]');
  assert.equal(await page.$eval('.gpta [data-gpta="weiter"]', (b) => b.disabled), true);
  await clickNow(page, '.gpta [data-gpta="eingetragen"]');
  await clickNow(page, '.gpta [data-gpta="weiter"]');
  assert.equal(await page.evaluate(() => window.tarvoGptAssistent.schritt), 4);
  // Two polls, 3 seconds apart, each answered.
  for (let poll = 1; poll <= 2; poll++) {
    await page.clock.runFor(3000);
    await page.waitForFunction((n) => window.__calls.filter((c) => c === 'get_chatgpt_handshake_status').length >= n, poll);
    await bridgeIdle(page);
  }
  assert.equal(await page.evaluate(() => window.tarvoGptAssistent.verbunden), false);
  assert.equal(await page.$eval('.gpta', (g) => g.dataset.step), '4');

  // Back to step 3: the polling stops.
  await clickNow(page, '.gpta [data-gpta="zurueck"]');
  const stopped = await statusCalls(page);
  await page.clock.runFor(3500);
  await bridgeIdle(page);
  assert.equal(await statusCalls(page), stopped);

  // Forward again: a fresh start, and a handshake now counts. The page's clock is set back
  // to the machine's, whose time the program's handshake record carries.
  await page.clock.setSystemTime(Date.now());
  await clickNow(page, '.gpta [data-gpta="weiter"]');
  await handshake(address);
  await page.clock.runFor(3000);
  await page.waitForSelector('.gpta[data-step="ok"]');
  assert.equal(await page.evaluate(() => window.tarvoGptAssistent.verbunden), true);
  assert.match(await page.$eval('.gpta', (g) => g.textContent), /Verbunden — ChatGPT hat Tarvo erreicht\./);
  const afterConnect = await statusCalls(page);
  await page.clock.runFor(3300);
  await bridgeIdle(page);
  assert.equal(await statusCalls(page), afterConnect);
  // "Von vorn beginnen" goes back to the plan question.
  await clickNow(page, '.gpta [data-gpta="reset"]');
  assert.equal(await page.$eval('.gpta', (g) => g.dataset.step), '1');
  assert.deepEqual(problems, []);
  await page.close();
});

test('handshake times in seconds and in milliseconds; a failed status call is ignored', async () => {
  const { page, problems } = await openDrawer();
  await showAssistant(page);
  // Each answer is made when its case starts: "fresh" is a minute ahead of the page's clock.
  const cases = [
    { name: 'seconds, fresh', answer: (now) => ({ last_call_ts: Math.floor(now / 1000) + 60, last_handshake_ts: 0 }), connected: true },
    { name: 'milliseconds, fresh', answer: (now) => ({ last_call_ts: 0, last_handshake_ts: now + 60e3 }), connected: true },
    { name: 'milliseconds, an hour old', answer: (now) => ({ last_call_ts: now - 3600e3, last_handshake_ts: now - 3600e3 }), connected: false },
    { name: 'seconds, an hour old', answer: (now) => ({ last_call_ts: Math.floor(now / 1000) - 3600, last_handshake_ts: 0 }), connected: false },
    { name: 'failing', answer: () => ({ reject: 'Keine Verbindung' }), connected: false },
  ];
  for (const c of cases) {
    await standIn(page, { get_chatgpt_handshake_status: c.answer(await page.evaluate(() => Date.now())), is_chatgpt_tunnel_active: true,
      get_chatgpt_tunnel_url: 'https://quick.tunnel.test/mcp/0123456789abcdef0123456789abcdef' });
    await page.evaluate(() => {
      window.tarvoGptAssistent.reset();
      window.TARVO_GPT_ZEIGEN(true);
      window.TARVO_GPT_STAND(true);
      return window.tarvoGptaAdresse(false);
    });
    await clickNow(page, '.gpta [data-gpta="weiter"]');
    await clickNow(page, '.gpta [data-gpta="eingetragen"]');
    await clickNow(page, '.gpta [data-gpta="weiter"]');
    // The first poll comes three seconds into step 4; its stood-in answer is read at once.
    await page.evaluate(() => { window.__calls.length = 0; });
    await page.clock.runFor(3000);
    await page.waitForFunction(() => window.__calls.includes('get_chatgpt_handshake_status'));
    if (c.connected) await page.waitForFunction(() => window.tarvoGptAssistent.verbunden);
    assert.equal(await page.evaluate(() => window.tarvoGptAssistent.verbunden), c.connected, c.name);
  }
  // A failure text from the program stands in the step's error line as text.
  await standIn(page, { is_chatgpt_tunnel_active: false, start_chatgpt_tunnel: { reject: HOSTILE } });
  await page.evaluate(() => { window.tarvoGptAssistent.reset(); window.TARVO_GPT_STAND(true); return window.tarvoGptaAdresse(false); });
  assert.equal(await page.$eval('.gpta .gpta-err', (e) => e.textContent), 'Die Adresse konnte nicht bereitgestellt werden. ' + HOSTILE);
  assert.equal(await page.evaluate(() => [window.__pwned, document.querySelectorAll('.gpta img').length].join()), ',0');
  // Hidden and read in one step: the chatgpt row is still open, so the AI list's next redraw
  // (it refreshes itself at times) shows the assistant again, as it should.
  assert.equal(await page.evaluate(() => {
    window.TARVO_GPT_ZEIGEN(false);
    return document.getElementById('ki-body-chatgpt').textContent;
  }), '');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a region code uses its language: "pt-BR" reads the Portuguese tables, a missing text falls back to English', async () => {
  const { page, problems } = await openDrawer({ sprache: 'Português' });
  await page.evaluate(() => {
    window._appLang = 'pt-BR';
    window.TARVO_KIW_ADD('pt', { w_list_hint: '' });
    window.tarvoWeltweit.refresh();
  });
  const texts = await page.evaluate(() => ({
    title: document.querySelector('.kiw-catalog .kiw-title').textContent,
    hint: document.querySelector('.kiw-catalog .kiw-hint').textContent,
    desc: document.querySelector('.kiw-row[data-id="jan"] .kiw-row-desc').textContent,
    other: document.querySelector('.kiw-row[data-id="other"] .kiw-row-name').textContent,
  }));
  const pt = languageTables().kiw.pt;
  assert.equal(texts.title, pt.w_list_title);
  assert.equal(texts.hint, 'Tap an app — Tarvo then walks you through the setup step by step.');
  assert.equal(texts.desc, languageTables().info.pt.jan);
  assert.equal(texts.other, pt.w_other);
  assert.deepEqual(problems, []);
  await page.close();
});

// What the module and its three language files register, read without a browser:
// { kiw, info, gpta, kil } by language code (kil: the AI list of the panel).
function languageTables() {
  const tables = { kiw: {}, info: {}, gpta: {}, kil: {} };
  const register = (table) => (lang, texts) => { table[lang] = { ...table[lang], ...texts }; };
  const window = {
    TARVO_KIW_ADD: register(tables.kiw), TARVO_KIW_INFO_ADD: register(tables.info), TARVO_GPTA_ADD: register(tables.gpta),
    TARVO_KILISTE_ADD: register(tables.kil),
  };
  const context = vm.createContext({ window, console });
  for (const file of ['ki-weltweit-lang2.js', 'ki-weltweit-lang3.js', 'ki-weltweit-lang4.js']) {
    vm.runInContext(readFileSync(join(uiDir, file), 'utf8'), context, { filename: file });
  }
  return tables;
}

// The module's built-in German table of `name` ("KIW_TEXTS", "GPTA_TEXTS"), read from its source.
function germanKeys(name) {
  const source = readFileSync(join(uiDir, 'ki-weltweit.js'), 'utf8');
  const start = source.indexOf(`var ${name} = {`);
  const de = source.slice(source.indexOf('de: {', start), source.indexOf('\n  en: {', start));
  return [...de.matchAll(/(?:^|[\s{,])(\w+): '/g)].map((m) => m[1]);
}

test('every further language has every text of the catalog, the descriptions, the assistant and the AI list, with the same placeholders', () => {
  const tables = languageTables();
  const placeholders = (text) => (text.match(/\$[1-9]/g) || []).sort().join();
  // The AI list's German texts, from the panel's source; the maker's name "Anthropic" is the
  // same in every language and comes from the English table.
  const panel = readFileSync(join(uiDir, 'sections/main/ki-panel.js'), 'utf8');
  const at = panel.indexOf('var LIST_TEXTS = {');
  const list = panel.slice(panel.indexOf('de: {', at), panel.indexOf('\n  en: {', at));
  const listGerman = Object.fromEntries([...list.matchAll(/(\w+): '((?:[^'\\]|\\.)*)'/g)].map((m) => [m[1], m[2]])
    .filter(([key]) => key !== 'sub_claude'));
  const expected = { kiw: germanKeys('KIW_TEXTS'), gpta: germanKeys('GPTA_TEXTS'),
    info: ['hermes', 'cline', 'windsurf', 'lmstudio', 'continue', 'zed', 'jan', 'librechat', ...NEW_IDS, 'other'],
    kil: Object.keys(listGerman) };
  assert.ok(expected.kiw.length > 40 && expected.gpta.length > 50 && expected.kil.length > 40, JSON.stringify(expected));
  const de = { w_setup_fail: '$1', von: '$1,$2',
    ...Object.fromEntries(Object.entries(listGerman).map(([key, text]) => [key, placeholders(text)])) };
  for (const table of ['kiw', 'gpta', 'info', 'kil']) {
    for (const lang of FURTHER) {
      const texts = tables[table][lang] || {};
      for (const key of expected[table]) {
        assert.equal(typeof texts[key], 'string', `${table} ${lang} ${key}`);
        assert.ok(texts[key].trim().length > 0, `${table} ${lang} ${key}`);
        assert.equal(placeholders(texts[key]), de[key] || '', `${table} ${lang} ${key}: ${texts[key]}`);
      }
      assert.deepEqual(Object.keys(texts).filter((key) => !expected[table].includes(key)), [], `${table} ${lang}`);
    }
  }
});
