// The AI drawer in headless Chromium over the bridge shim with the real commands, on a
// temporary HOME with fake client folders: the row status rules over canned handshake,
// heartbeat and tunnel answers, the warning band and the menu warning, the watchdog that
// redraws only on a changed warning, connecting Claude (the file read back) and pausing
// it, the security notice about other file-access servers, and the own connections
// (YAML and JSON written and removed, ids, the entry to paste, the manual fall-back), and
// the one rule by which the rows, the status bar, the menu tile and the settings chips
// call an app connected, followed while the drawer or the settings are open.
// Screenshots of the drawer connected, paused and warning go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parse as parseYaml } from 'yaml';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, standIn, HOSTILE, bridgeIdle, runClock } from './bridge_shim.js';

let appData, shim, browser, home, config;

before(async () => {
  appData = makeAppData();
  home = join(appData.root, 'home');
  config = appData.env.XDG_CONFIG_HOME;
  appData.env.HOME = home;
  // Codex and Gemini "installed"; Claude's folder appears once it is connected.
  mkdirSync(join(home, '.codex'), { recursive: true });
  mkdirSync(join(home, '.gemini'), { recursive: true });
  mkdirSync(config, { recursive: true });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const claudeFile = () => join(config, 'Claude', 'claude_desktop_config.json');

// The main page once its start-up is over: the security notice (1.5 s after load) and the
// first watchdog pass (2.5 s) have run and been answered, so neither redraws what a test
// opens next. The page's clock goes at its own pace; the start-up's is run on at once.
async function openKi(state = {}) {
  const opened = await openMainPage(browser, shim, appData, { items: [], ...state }, { consoleErrors: true, clock: 'running' });
  await opened.page.evaluate(() => { localStorage.clear(); });
  await opened.page.clock.runFor(3000);
  await bridgeIdle(opened.page);
  return opened;
}

async function showPanel(page) {
  await page.evaluate(() => openPanel('ki'));
  await page.waitForFunction(() => document.querySelectorAll('#ki-liste .ki-row').length === 6);
}

// The drawn status of each built-in row: id -> [status key, text].
const rowStatus = (page) => page.evaluate(() => Object.fromEntries(Array.from(document.querySelectorAll('#ki-liste .ki-row'),
  (row) => [row.dataset.ki, [row.querySelector('.ki-row-status').dataset.status, row.querySelector('.ki-row-status').textContent]])));

test('status rules: handshakes, ChatGPT heartbeat in seconds or milliseconds, tunnel and stored address', async () => {
  const { page, problems } = await openKi();
  const now = Math.floor(Date.now() / 1000);
  const url = 'https://abc.trycloudflare.com/mcp/tok';
  // [name, page state, canned answers, id, expected key, colour, warning, chatgpt handshake seconds]
  const cases = [
    ['paused connected row', { connected: ['Claude Desktop'], disabled: ['claude'] }, { hs: { claude: now } }, 'claude', 'ki_off', 'grey', false],
    ['ChatGPT without tunnel', { connected: ['ChatGPT'] }, { hs: {}, tunnel: false }, 'chatgpt', 'st_nicht_erreichbar', 'red', true],
    ['ChatGPT address replaced', { connected: ['ChatGPT'], gptUrl: url + 'x' }, { tunnel: true, url }, 'chatgpt', 'st_adresse_anders', 'red', true],
    ['ChatGPT heartbeat fresh in ms', { connected: ['ChatGPT'], gptUrl: url }, { tunnel: true, url, gpt: { last_call_ts: now * 1000 } },
      'chatgpt', 'ki_connected_label', 'green', false, now],
    ['ChatGPT heartbeat old in ms', { connected: ['ChatGPT'] }, { tunnel: true, url, gpt: { last_call_ts: 1700000000000 } },
      'chatgpt', 'st_bereit', 'grey', false, 1700000000],
    ['ChatGPT heartbeat in s, larger of the two', { connected: ['ChatGPT'] },
      { tunnel: true, url, gpt: { last_call_ts: 1600000000, last_handshake_ts: 1700000000 } }, 'chatgpt', 'st_bereit', 'grey', false, 1700000000],
    ['ChatGPT older heartbeat keeps the newer handshake', { connected: ['ChatGPT'] },
      { hs: { chatgpt: now - 5 }, tunnel: true, url, gpt: { last_call_ts: 1700000000 } }, 'chatgpt', 'ki_connected_label', 'green', false, now - 5],
    ['ChatGPT not connected but reporting', {}, { hs: { chatgpt: now - 10 } }, 'chatgpt', 'ki_connected_label', 'green', false],
    ['handshake 11 minutes old', { connected: ['Codex'] }, { hs: { codex: now - 660 } }, 'codex', 'st_zuletzt', 'grey', false],
    ['handshake under 10 minutes', {}, { hs: { cursor: now - 590 } }, 'cursor', 'ki_connected_label', 'green', false],
    ['entered without contact', { connected: ['Cursor'] }, {}, 'cursor', 'st_eingetragen', 'grey', false],
    ['detected', {}, {}, 'gemini', 'st_erkannt', 'grey', false],
    ['nothing', {}, {}, 'copilot', 'st_nicht_verbunden', 'grey', false],
  ];
  for (const [name, st, answers, id, key, colour, warn, gptSeconds] of cases) {
    await standIn(page, {
      ki_handshakes: answers.hs ?? {},
      get_chatgpt_handshake_status: { call_count: 1, handshake_ok: false, last_call_ts: 0, last_handshake_ts: 0, last_method: '', ...answers.gpt },
      is_chatgpt_tunnel_active: answers.tunnel ?? false,
      get_chatgpt_tunnel_url: answers.tunnel ? answers.url : null,
      detect_ki_apps: [{ id: 'gemini', name: 'Gemini CLI', installed: true, config_path: '', config_exists: false, zub_configured: false }],
    });
    const got = await page.evaluate(async ([st]) => {
      state.connectedApps = st.connected ?? [];
      state.disabledKi = st.disabled ?? [];
      state.gptUrlEingetragen = st.gptUrl;
      kiDetected = { gemini: true };
      await ladeKiHandshakes();
      return { hs: kiHandshake.chatgpt, achtung: TARVO_KI_ACHTUNG() };
    }, [st]);
    const status = await page.evaluate((id) => kiStatusText(id), id);
    assert.deepEqual([status.key, status.colour, status.warn], [key, colour, warn], name);
    if (gptSeconds !== undefined) assert.equal(got.hs, gptSeconds, name);
    if (key === 'st_zuletzt') assert.match(status.text, /^zuletzt erreicht: \S/, name);
    assert.deepEqual(got.achtung.map((e) => e.id), warn ? [id] : [], name);
  }
  // The warning reaches the menu tile: "ChatGPT muss neu verbunden werden".
  await standIn(page, { is_chatgpt_tunnel_active: false, get_chatgpt_tunnel_url: null, ki_handshakes: {} });
  await page.evaluate(async () => {
    state.connectedApps = ['ChatGPT'];
    state.disabledKi = [];
    await ladeKiHandshakes();
  });
  assert.equal(await page.evaluate(() => TARVO_KIL_T('menu_warn', 'ChatGPT')), 'ChatGPT muss neu verbunden werden');
  await page.evaluate(() => window.TarvoUI.switchTab('menue'));
  await page.waitForFunction(() => document.querySelector('#kt-menu-view .kt-mv-warn'));
  const tile = await page.evaluate(() => Array.from(document.querySelectorAll('.kt-mv-warn'), (e) => e.textContent).join('|'));
  assert.match(tile, /ChatGPT muss neu verbunden werden/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('warning band: only "Erneut verbinden", the steps, and the busy button until the address is made', async () => {
  const { page, problems } = await openKi({ connectedApps: ['ChatGPT', 'Claude Desktop'], kiConnected: true });
  await standIn(page, { is_chatgpt_tunnel_active: false, get_chatgpt_tunnel_url: null });
  await page.evaluate(() => {
    window.__asked = [];
    window.tarvoGptaAdresse = (fresh) => { window.__asked.push(fresh); };
  });
  await showPanel(page);
  // Read in one go: the list may be redrawn when the handshakes arrive.
  const row = await page.evaluate(() => {
    const r = document.getElementById('ki-row-chatgpt');
    return {
      warn: r.classList.contains('warn'),
      buttons: Array.from(r.querySelectorAll('.ki-row-btns button'), (b) => b.textContent),
      status: r.querySelector('.ki-row-status').textContent,
      colour: getComputedStyle(r.querySelector('.ki-row-status')).color,
      steps: r.querySelectorAll('.ki-warn ol li').length,
      title: r.querySelector('.ki-warn-tit').textContent,
    };
  });
  assert.deepEqual(row, { warn: true, buttons: ['Erneut verbinden', '?'], status: 'nicht erreichbar – Adresse neu erzeugen',
    colour: 'rgb(209, 52, 56)', steps: 4, title: 'ChatGPT erreicht Tarvo nicht mehr' });
  await page.evaluate(() => document.getElementById('ki-row-chatgpt').scrollIntoView());
  await page.screenshot({ path: join(shotDir, 'ki-panel-warning.png') });
  await page.click('.ki-warn-btn');
  await page.waitForFunction(() => window.__asked.length === 1);
  const busy = await page.$eval('.ki-warn-btn', (b) => [b.disabled, b.textContent, !!b.querySelector('.spinner')]);
  assert.deepEqual(busy, [true, 'Adresse wird erzeugt …', true]);
  assert.deepEqual(await page.evaluate(() => [window.__asked, kiOffen]), [[true], 'chatgpt']);
  // A redraw while busy keeps the spinner; the assistant's end hook clears it.
  await page.evaluate(() => renderKiListe());
  assert.equal(await page.$eval('.ki-warn-btn', (b) => b.disabled), true);
  await page.evaluate(() => TARVO_GPT_FIX_FERTIG());
  await page.waitForFunction(() => document.querySelector('.ki-warn-btn') && !document.querySelector('.ki-warn-btn').disabled);
  assert.deepEqual(problems, []);
  await page.close();
});

test('watchdog: redraws the open list only when the warnings changed', async () => {
  const { page, problems } = await openKi({ connectedApps: ['ChatGPT'], kiConnected: true });
  await standIn(page, { is_chatgpt_tunnel_active: true, get_chatgpt_tunnel_url: 'https://a.example/mcp/t' });
  await showPanel(page);
  const mark = () => page.evaluate(() => { document.getElementById('ki-row-claude').dataset.mark = '1'; });
  const marked = () => page.evaluate(() => document.getElementById('ki-row-claude')?.dataset.mark === '1');
  await page.evaluate(() => tarvoKiWatchdog());
  await mark();
  // No change: the watchdog draws nothing (other parts of the page may redraw the list
  // meanwhile, so its answer is what counts here).
  assert.equal(await page.evaluate(() => tarvoKiWatchdog()), false);
  await page.evaluate(() => { window.__answers.is_chatgpt_tunnel_active = false; });
  assert.equal(await page.evaluate(() => tarvoKiWatchdog()), true);
  assert.equal(await marked(), false, 'the new warning redrew the list');
  assert.equal(await page.evaluate(() => tarvoKiWatchdog()), false);
  // Two runs at once: the second does nothing.
  assert.deepEqual(await page.evaluate(() => Promise.all([tarvoKiWatchdog(), tarvoKiWatchdog()])), [false, false]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('connecting Claude writes its file; the pause goes through toggle_ki_enabled and back', async () => {
  // Claude is installed (its folder is there), so the toast asks for a restart.
  rmSync(join(config, 'Claude'), { recursive: true, force: true });
  mkdirSync(join(config, 'Claude'), { recursive: true });
  const { page, problems } = await openKi();
  await showPanel(page);
  await page.click('#ki-row-claude [data-act="connect"]');
  await page.waitForFunction(() => document.querySelector('#ki-row-claude .ki-row-status')?.textContent === 'eingetragen – noch keine Rückmeldung');
  const written = JSON.parse(readFileSync(claudeFile(), 'utf8'));
  assert.deepEqual(written.mcpServers.tarvo.args, ['--mcp', '--ki=claude']);
  assert.equal(typeof written.mcpServers.tarvo.command, 'string');
  // Entered, not yet reported: the status bar does not call it connected (as the row says).
  assert.equal(await page.$eval('#st-conn', (e) => e.textContent), 'Keine KI verbunden');
  assert.equal(await page.$eval('#st-dot', (e) => e.className), 'st-dot off');
  assert.equal(await page.$eval('#toast', (e) => e.textContent), 'Claude Desktop eingetragen. Jetzt Claude Desktop vollständig beenden und neu starten.');
  assert.deepEqual(await page.$$eval('#ki-row-claude .ki-row-btns button', (b) => b.map((x) => x.textContent)), ['Einstellungen', 'Pause', '?']);
  await page.screenshot({ path: join(shotDir, 'ki-panel-connected.png') });

  await page.click('#ki-row-claude [data-act="pause"]');
  await page.waitForFunction(() => document.querySelector('#ki-row-claude .ki-row-status')?.textContent === 'KI aus');
  const stateFile = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));
  assert.deepEqual(stateFile().disabled_ki, ['claude']);
  assert.equal(await page.$eval('#toast', (e) => e.textContent), 'Claude Desktop pausiert');
  assert.deepEqual(await page.$$eval('#ki-row-claude .ki-row-btns button', (b) => b.map((x) => x.textContent)), ['Einstellungen', 'Ein', '?']);
  await page.screenshot({ path: join(shotDir, 'ki-panel-paused.png') });
  // 2.5 s later: the restart hint.
  await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('Jetzt Claude Desktop vollständig beenden'));
  // The entry stays in the file while paused.
  assert.deepEqual(JSON.parse(readFileSync(claudeFile(), 'utf8')).mcpServers.tarvo.args, ['--mcp', '--ki=claude']);

  // A fresh page merges the backend's pauses even when its own copy lacks them.
  const again = await openMainPage(browser, shim, appData, { items: [], connectedApps: ['Claude Desktop'], kiConnected: true, disabledKi: [],
    disabled_ki: ['claude'] });
  await again.page.waitForFunction(() => state.disabledKi.includes('claude'));
  await again.page.close();

  await page.click('#ki-row-claude [data-act="pause"]');
  await page.waitForFunction(() => document.querySelector('#ki-row-claude .ki-row-status')?.textContent !== 'KI aus');
  assert.deepEqual(stateFile().disabled_ki, []);
  // The row's help: the AI blocks with the name filled in, open.
  await page.click('#ki-row-claude [data-act="help"]');
  const help = await page.$eval('#ki-help-claude details', (d) => [d.open, d.querySelectorAll('li').length, d.textContent.includes('{APP}'),
    d.textContent.includes('Claude Desktop vollständig beenden')]);
  assert.deepEqual(help, [true, 5, false, true]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a failed connection shows the error as text with "Nochmal"', async () => {
  const { page, problems } = await openKi();
  await standIn(page, { generate_mcp_config: { reject: HOSTILE } });
  await showPanel(page);
  await page.click('#ki-row-cursor [data-act="connect"]');
  await page.waitForSelector('#ki-body-cursor .error-text');
  // Read after a redraw (the handshakes may arrive meanwhile): the failure stays in the open row.
  const failed = await page.evaluate(() => {
    renderKiListe();
    const body = document.getElementById('ki-body-cursor');
    return [body.querySelector('.error-text')?.textContent, body.querySelector('button')?.textContent];
  });
  assert.deepEqual(failed, [HOSTILE, 'Nochmal']);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(problems, []);
  await page.close();
});

// Fills a field of the own-connection form as typing would. The catalog of the further
// templates shows that form inside its own list, so it need not be visible here.
async function setField(page, selector, value) {
  await page.$eval(selector, (field, text) => {
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
}

test('own connections: YAML and JSON written and removed, ids per template, the home folder filled in', async () => {
  const hermesFile = join(home, '.hermes', 'config.yaml');
  mkdirSync(join(home, '.hermes'), { recursive: true });
  writeFileSync(hermesFile, 'model: x\nmcp_servers:\n  other:\n    command: foo\n');
  const { page, problems } = await openKi();
  await showPanel(page);
  await page.evaluate(() => _kcxStart());
  // The catalog of the further templates may hide the tiles: attached is enough.
  await page.waitForSelector('#kcx-wizard .kcx-tile.sel', { state: 'attached' });
  assert.equal(await page.$eval('.kcx-tile.sel', (e) => e.dataset.id), 'hermes');
  await page.waitForFunction((want) => document.getElementById('kcx-path').value === want, hermesFile);
  await page.evaluate(() => _kcxWrite());
  await page.waitForFunction(() => tarvoCustomKi.list().length === 1);
  const yaml = parseYaml(readFileSync(hermesFile, 'utf8'));
  assert.deepEqual(yaml.mcp_servers.tarvo.args, ['--mcp', '--ki=custom_hermes']);
  assert.deepEqual(yaml.mcp_servers.other, { command: 'foo' });
  assert.equal(yaml.model, 'x');
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tarvo_custom_ki_v1')));
  assert.deepEqual(stored, [{ id: 'custom_hermes', name: 'Hermes Agent', tpl: 'hermes', path: hermesFile, fmt: 'yaml', key: 'mcp_servers', wrote: true }]);
  assert.deepEqual(await page.evaluate(() => [state.connectedApps, kiNames.custom_hermes, getKiIdByName('Hermes Agent')]),
    [['Hermes Agent'], 'Hermes Agent', 'custom_hermes']);
  assert.match(await page.$eval('#kcx-section .kcx-entry', (e) => e.textContent), /Hermes Agent.*Nous Research.*eingetragen – noch keine Rückmeldung/);

  // The same name again is refused; two Jan connections get custom_jan and custom_jan2.
  await page.evaluate(async () => { await _kcxStart(); _kcxPick('jan'); });
  await setField(page, '#kcx-name', 'hermes agent');
  await page.evaluate(() => _kcxWrite());
  assert.equal(await page.$eval('.kcx-error', (e) => e.textContent), 'Diesen Namen gibt es schon. Bitte einen anderen wählen.');
  await setField(page, '#kcx-name', '');
  await page.evaluate(() => _kcxWrite());
  assert.equal(await page.$eval('.kcx-error', (e) => e.textContent), 'Bitte einen Namen eingeben.');
  const janFiles = [join(home, 'jan1', 'mcp_config.json'), join(home, 'jan2', 'mcp_config.json')];
  for (const [index, file] of janFiles.entries()) {
    await page.evaluate(async () => { await _kcxStart(); _kcxPick('jan'); });
    await setField(page, '#kcx-name', `Jan ${index + 1} ${HOSTILE}`);
    await setField(page, '#kcx-path', file);
    await page.evaluate(() => _kcxWrite());
    await page.waitForFunction((n) => tarvoCustomKi.list().length === n, index + 2);
  }
  assert.deepEqual(await page.evaluate(() => tarvoCustomKi.list().map((e) => e.id)), ['custom_hermes', 'custom_jan', 'custom_jan2']);
  const jan2 = JSON.parse(readFileSync(janFiles[1], 'utf8'));
  // The app's folders lie outside HOME here, so the entry's env names them.
  assert.deepEqual(jan2.mcpServers.tarvo, { active: true, args: ['--mcp', '--ki=custom_jan2'], command: jan2.mcpServers.tarvo.command,
    env: { APPDATA: appData.env.APPDATA, XDG_CONFIG_HOME: appData.env.XDG_CONFIG_HOME } });
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.$$eval('#kcx-section .kcx-entry .ki-row-name', (e) => e.map((x) => x.textContent)).then((names) => names[2]),
    `Jan 2 ${HOSTILE}`);

  // Pausing an own connection uses the same switch.
  await page.click('#kcx-section [data-kcx="toggle"][data-id="custom_jan"]');
  await page.waitForFunction(() => state.disabledKi.includes('custom_jan'));
  await page.waitForFunction(() => /⏸ KI aus/.test(document.querySelector('#kcx-section [data-id="custom_jan"]').textContent));

  // Removing asks first and takes the entry out of the file.
  const removed = page.evaluate(() => _kcxRemove('custom_hermes'));
  await page.waitForSelector('.tkm-backdrop');
  await page.keyboard.press('Enter');
  assert.equal(await removed, true);
  assert.equal(parseYaml(readFileSync(hermesFile, 'utf8')).mcp_servers.tarvo, undefined);
  assert.deepEqual(await page.evaluate(() => [tarvoCustomKi.list().length, state.connectedApps.includes('Hermes Agent'), kiNames.custom_hermes]),
    [2, false, undefined]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('own connections: the entry to paste, the file type chosen by extension, the manual fall-back and the guide', async () => {
  const { page, problems } = await openKi();
  await showPanel(page);
  // Found through get_tarvo_exe at load and stored.
  await page.waitForFunction(() => tarvoCustomKi.exePath() !== '');
  const exe = await page.evaluate(() => tarvoCustomKi.exePath());
  assert.equal(await page.evaluate(() => localStorage.getItem('tarvo_exe_path_v1')), exe);
  await page.evaluate(() => { _kcxStart(); _kcxPick('continue'); _kcxManual(); });
  assert.equal(await page.$eval('#kcx-snip', (e) => e.textContent),
    `mcpServers:\n  - name: Tarvo\n    type: stdio\n    command: '${exe.replaceAll("'", "''")}'\n    args:\n      - '--mcp'\n      - '--ki=custom_continue'`);
  await page.evaluate(() => { _kcxPick('librechat'); _kcxManual(); });
  assert.match(await page.$eval('#kcx-snip', (e) => e.textContent), /^mcpServers:\n {2}tarvo:\n {4}type: stdio\n {4}command: '/);
  await page.evaluate(() => { _kcxPick('cline'); _kcxManual(); });
  assert.deepEqual(JSON.parse(await page.$eval('#kcx-snip', (e) => e.textContent)),
    { mcpServers: { tarvo: { command: exe, args: ['--mcp', '--ki=custom_cline'], disabled: false, autoApprove: [] } } });
  assert.deepEqual(await page.evaluate(() => Object.keys(JSON.parse(document.getElementById('kcx-snip').textContent).mcpServers.tarvo)),
    ['command', 'args', 'disabled', 'autoApprove']);
  assert.equal(await page.evaluate(() => tarvoCustomKi.buildSnippet('json', 'context_servers', 'env', 'custom_zed', '')),
    JSON.stringify({ context_servers: { tarvo: { command: '/usr/bin/tarvo', args: ['--mcp', '--ki=custom_zed'], env: {} } } }, null, 2));

  // A chosen ".YML" file switches the list-form template to the map form.
  const yml = join(home, 'picked.YML');
  await standIn(page, { select_files: [yml] });
  await page.evaluate(() => { _kcxPick('continue'); return _kcxPickFile(); });
  assert.equal(await page.$eval('#kcx-path', (e) => e.value), yml);
  await page.evaluate(() => _kcxManual());
  assert.match(await page.$eval('#kcx-snip', (e) => e.textContent), /^mcpServers:\n {2}tarvo:\n {4}command: /);

  // A file that is not plain JSON: nothing written, the manual block opens with the hint.
  const broken = join(home, 'broken.json');
  writeFileSync(broken, '{ "mcpServers": {}, }');
  await page.evaluate(() => { _kcxStart(); _kcxPick('other'); });
  await page.fill('#kcx-name', 'Meine App');
  await page.fill('#kcx-path', broken);
  await page.evaluate(() => _kcxWrite());
  await page.waitForFunction(() => !document.getElementById('kcx-manual').hidden);
  assert.equal(await page.$eval('#toast', (e) => e.textContent), 'Tarvo konnte die Datei nicht sicher ändern. Bitte den Eintrag unten selbst einfügen.');
  assert.equal(readFileSync(broken, 'utf8'), '{ "mcpServers": {}, }');
  assert.equal(existsSync(broken + '.tarvo-backup'), false);
  // "Ich habe es eingefügt" stores it without touching a file.
  await page.evaluate(() => _kcxSave());
  assert.deepEqual(await page.evaluate(() => tarvoCustomKi.list().map((e) => [e.id, e.name, e.wrote])), [['custom_other', 'Meine App', false]]);

  // The guide shows the stored entry's path and snippet, without writing buttons.
  await page.evaluate(() => _kcxGuide('custom_other'));
  const guide = await page.evaluate(() => ({
    head: document.querySelector('#kcx-wizard .kcx-head').textContent,
    tiles: document.querySelectorAll('.kcx-tile').length,
    path: document.getElementById('kcx-path').value,
    write: !!document.getElementById('kcx-write-btn'),
    save: !!document.getElementById('kcx-save-btn'),
    manual: !document.getElementById('kcx-manual').hidden,
    snip: document.getElementById('kcx-snip').textContent.includes('--ki=custom_other'),
  }));
  assert.deepEqual(guide, { head: 'Meine App', tiles: 0, path: broken, write: false, save: false, manual: true, snip: true });

  // Without a known executable: the hint and the picker, which takes only "tarvo".
  await page.evaluate(() => { localStorage.removeItem('tarvo_exe_path_v1'); });
  const fresh = await openMainPage(browser, shim, appData, { items: [] });
  await standIn(fresh.page, { get_tarvo_exe: { reject: 'none' }, check_path: { is_file: false }, select_files: ['/tmp/other'] });
  await fresh.page.evaluate(() => { localStorage.removeItem('tarvo_exe_path_v1'); tarvoCustomKi.reload(); });
  assert.equal(await fresh.page.evaluate(() => tarvoCustomKi.exePath()), '');
  await fresh.page.evaluate(() => { openPanel('ki'); _kcxStart(); _kcxManual(); });
  assert.match(await fresh.page.$eval('#kcx-snip', (e) => e.textContent), /command: '\/usr\/bin\/tarvo'/);
  assert.equal(await fresh.page.$$eval('[data-kcx="exe"]', (e) => e.length), 1);
  await fresh.page.evaluate(() => _kcxPickExe());
  assert.equal(await fresh.page.$eval('#toast', (e) => e.textContent), 'Das ist nicht das Programm „tarvo“.');
  await fresh.page.evaluate(() => { window.__answers.select_files = ['/opt/x/Tarvo']; return _kcxPickExe(); });
  assert.equal(await fresh.page.evaluate(() => localStorage.getItem('tarvo_exe_path_v1')), '/opt/x/Tarvo');
  await fresh.page.close();
  assert.deepEqual(problems, []);
  await page.close();
});

test('own connections: the entry to paste names the running program, asked each time it is shown, not the path page storage kept', async () => {
  const { page, problems } = await openKi();
  await showPanel(page);
  await page.evaluate(() => {
    localStorage.setItem('tarvo_custom_ki_v1', JSON.stringify([{ id: 'custom_zed', name: 'Zed', tpl: 'zed', path: '', fmt: 'json',
      key: 'context_servers', wrote: false }]));
    // Where the program was when an earlier start stored its path; it has moved since.
    localStorage.setItem('tarvo_exe_path_v1', '/opt/alt/tarvo');
    // The program's answer waits until the test gives it.
    const real = window.tarvoInvoke;
    window.__exeAsked = 0;
    window.tarvoInvoke = (command, args) => (command === 'get_tarvo_exe'
      ? new Promise((resolve) => { window.__exeAsked += 1; window.__answerExe = resolve; }) : real(command, args));
    tarvoCustomKi.reload();
  });
  const snippet = () => page.$eval('#kcx-snip', (e) => e.textContent);
  const ways = [
    ['the link to paste by hand', () => { _kcxStart(); _kcxPick('cline'); _kcxManual(); }, '/usr/lib/tarvo/tarvo'],
    ['the guide of a connection', () => _kcxGuide('custom_zed'), '/home/anna/Programme/tarvo'],
    ['the link again, the program moved once more', () => { _kcxCancel(); _kcxStart(); _kcxManual(); }, "/srv/Tarvo neu/anna's tarvo"],
  ];
  for (const [how, show, running] of ways) {
    const asked = await page.evaluate(() => window.__exeAsked);
    await page.evaluate(show);
    await page.waitForSelector('#kcx-manual:not([hidden]) #kcx-snip');
    await page.waitForFunction((n) => window.__exeAsked > n, asked);
    // Until the program has answered, what stands there cannot be copied.
    const copy = '#kcx-manual [data-kcx="copy"]';
    assert.equal(await page.$eval(copy, (e) => e.disabled), true, how);
    await page.evaluate((path) => window.__answerExe(path), running);
    await page.waitForFunction((path) => document.getElementById('kcx-snip').textContent.includes(path.replaceAll("'", "''")) ||
      document.getElementById('kcx-snip').textContent.includes(JSON.stringify(path)), running);
    assert.ok(!(await snippet()).includes('/opt/alt/tarvo'), how);
    assert.equal(await page.$eval(copy, (e) => e.disabled), false, how);
    assert.equal(await page.evaluate(() => localStorage.getItem('tarvo_exe_path_v1')), running, how);
  }
  // The guide's entry, whole.
  const asked = await page.evaluate(() => window.__exeAsked);
  await page.evaluate(() => _kcxGuide('custom_zed'));
  await page.waitForFunction((n) => window.__exeAsked > n, asked);
  await page.evaluate(() => window.__answerExe("/srv/Tarvo neu/anna's tarvo"));
  await bridgeIdle(page);
  assert.deepEqual(JSON.parse(await snippet()).context_servers.tarvo.command, "/srv/Tarvo neu/anna's tarvo");
  assert.deepEqual(problems, []);
  await page.close();
});

// The catalog moves the setup under its row right after each step (taking it out of the page
// for a moment), and the own connections draw their fields anew on some answers, after
// which the catalog places the setup again. A person who has clicked into a field, and
// Playwright's fill, which focuses first and types after, must still type into it.
test('own connections: a field being typed in keeps the focus and selection when the setup is moved or drawn anew', async () => {
  const { page, problems } = await openKi();
  await showPanel(page);
  await page.evaluate(() => { _kcxStart(); _kcxPick('other'); });
  // The catalog's moves after the step (0 and 260 ms), and the answers they wait for.
  await page.clock.runFor(300);
  await bridgeIdle(page);
  await page.waitForSelector('.kiw-row.open + #kcx-wizard', { state: 'attached' });
  const cases = [
    { field: 'kcx-name', change: 'move', typed: 'abXef' },
    { field: 'kcx-path', change: 'move', typed: 'abXef' },
    { field: 'kcx-name', change: 'redraw', typed: 'abXef' },
    { field: 'kcx-path', change: 'redraw', typed: 'abXef' },
  ];
  for (const { field, change, typed } of cases) {
    const after = await page.evaluate(([id, how]) => {
      const input = document.getElementById(id);
      input.value = 'abcdef';
      input.focus();
      input.setSelectionRange(2, 4);
      if (how === 'move') window.tarvoWeltweit.refresh();
      else window.tarvoCustomKiRedraw();
      const now = document.activeElement;
      return { focused: now.id, drawnAnew: now !== input, start: now.selectionStart, end: now.selectionEnd,
        underRow: !!document.querySelector('.kiw-catalog .kiw-row.open + #kcx-wizard') };
    }, [field, change]);
    assert.deepEqual(after, { focused: field, drawnAnew: change === 'redraw', start: 2, end: 4, underRow: true }, `${field} ${change}`);
    await page.keyboard.type('X');
    assert.equal(await page.$eval('#' + field, (e) => e.value), typed, `${field} ${change}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('security notice: other file-access servers listed as text, removed one by one, "Alles erledigt"', async () => {
  const file = claudeFile();
  mkdirSync(join(config, 'Claude'), { recursive: true });
  const servers = {
    filesystem: { command: 'npx', args: ['-y', '@modelcontextprotocol/server-filesystem', '/tmp'] },
    [`docs${HOSTILE}`]: { command: 'npx', args: ['@modelcontextprotocol/server-filesystem'] },
    tarvo: { command: '/usr/bin/tarvo', args: ['--mcp'] },
  };
  writeFileSync(file, JSON.stringify({ mcpServers: servers }));
  const { page, problems } = await openKi();
  await page.waitForSelector('#ki-sec-ov');
  const rows = await page.$$eval('#ki-sec-ov tbody tr', (r) => r.map((x) => Array.from(x.cells, (c) => c.textContent)));
  assert.deepEqual(rows, [['Claude Desktop', `docs${HOSTILE}`, 'Entfernen'], ['Claude Desktop', 'filesystem', 'Entfernen']]);
  assert.equal(await page.$eval('#ki-sec-title', (e) => e.textContent), 'Sicherheitshinweis');
  assert.equal(await page.$eval('#ki-sec-ov strong', (e) => e.textContent), 'direkten Dateizugriff');
  assert.equal(await page.$eval('#ki-sec-close', (e) => e.textContent), 'Später erledigen');
  // The first removal fails (the file is gone): the error line and the button again.
  const text = readFileSync(file, 'utf8');
  rmSync(file);
  await page.click('#ki-sec-ov tbody tr:nth-child(1) button');
  await page.waitForSelector('#ki-sec-ov .ki-sec-err');
  assert.match(await page.$eval('#ki-sec-ov .ki-sec-err', (e) => e.textContent), /^Fehler beim Entfernen: Config-Datei nicht gefunden/);
  assert.equal(await page.$eval('#ki-sec-ov tbody tr:nth-child(1) button', (b) => [b.disabled, b.textContent].join()), 'false,Entfernen');
  writeFileSync(file, text);
  for (const n of [1, 2]) {
    await page.click(`#ki-sec-ov tbody tr:nth-child(${n}) button`);
    await page.waitForFunction((i) => document.querySelector(`#ki-sec-ov tbody tr:nth-child(${i}) .ki-sec-done`), n);
  }
  assert.equal(await page.$eval('#ki-sec-ov tbody tr:nth-child(2)', (e) => e.cells[2].textContent), 'Entfernt!Bitte die KI-App neu starten.');
  assert.equal(await page.$eval('#ki-sec-close', (e) => e.textContent), 'Alles erledigt');
  assert.deepEqual(Object.keys(JSON.parse(readFileSync(file, 'utf8')).mcpServers), ['tarvo']);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.click('#ki-sec-close');
  assert.equal(await page.$('#ki-sec-ov'), null);
  // In English the notice takes its own table.
  writeFileSync(file, JSON.stringify({ mcpServers: servers }));
  const english = await openMainPage(browser, shim, appData, { items: [], profile: { sprache: 'English' } });
  await english.page.waitForSelector('#ki-sec-ov');
  assert.deepEqual(await english.page.evaluate(() => [document.getElementById('ki-sec-title').textContent,
    document.getElementById('ki-sec-close').textContent]), ['Security notice', 'Do it later']);
  await english.page.close();
  rmSync(file);
  assert.deepEqual(problems, []);
  await page.close();
});

// What each view calls connected, as sorted names: the drawer's rows (built-in and own), the
// status bar (and whether its dot is on), the menu tile and the green settings chips; and
// the rows that say "verbunden" while they offer "Verbinden".
const connectedViews = (page) => page.evaluate(() => {
  const names = (text) => (text === 'Keine KI verbunden' ? [] : text.split(', ')).sort();
  const rows = Array.from(document.querySelectorAll('#ki-liste .ki-row, #kcx-section .kcx-entry'));
  const says = rows.filter((row) => row.querySelector('.ki-row-status').dataset.status === 'ki_connected_label');
  const tile = Array.from(document.querySelectorAll('#kt-menu-view .kt-mv-tile'))
    .find((element) => element.querySelector('.kt-mv-title').textContent === 'KI verbinden');
  return {
    drawer: says.map((row) => row.querySelector('.ki-row-name').textContent).sort(),
    bar: names(document.getElementById('st-conn').textContent),
    dot: document.getElementById('st-dot').className === 'st-dot on',
    tile: names(tile.querySelector('.kt-mv-sub').textContent),
    chips: Array.from(document.querySelectorAll('#settings-body .ki-chip'))
      .filter((chip) => chip.className === 'ki-chip').map((chip) => chip.querySelector('.ki-chip-name').textContent).sort(),
    offerConnect: says.filter((row) => row.querySelector('.ki-row-line [data-act="connect"]'))
      .map((row) => row.querySelector('.ki-row-name').textContent),
  };
});

test('one connected rule: rows, status bar, menu tile and chips agree for every client and follow a handshake while open', async () => {
  const note = join(appData.appDir, 'ki-handshake.json');
  rmSync(note, { force: true });
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [] }, { consoleErrors: true, clock: true });
  await runClock(page, 3000);
  const zed = { id: 'custom_zed', name: 'Zed', tpl: 'zed', path: join(home, 'zed.json'), fmt: 'json', key: 'context_servers', wrote: true };
  const now = () => page.evaluate(() => Math.floor(Date.now() / 1000));
  // The handshake note as the clients' servers write it: id -> seconds ago, on the page's clock.
  const report = async (ago) => {
    const at = await now();
    writeFileSync(note, JSON.stringify(Object.fromEntries(Object.entries(ago).map(([id, seconds]) => [id, at - seconds]))));
  };
  const expect = (names) => ({ drawer: names, bar: names, dot: names.length > 0, tile: names, chips: names, offerConnect: [] });
  // The drawer and the settings drawn on the page's state, the own connection Zed and the note.
  const drawBoth = async (pageState, ago) => {
    await report(ago);
    await page.evaluate(([st, own]) => {
      Object.assign(state, st);
      localStorage.setItem('tarvo_custom_ki_v1', JSON.stringify([own]));
      window.tarvoCustomKi.reload();
      document.getElementById('settings-body').textContent = '';
      openPanel('ki');
    }, [pageState, zed]);
    await bridgeIdle(page);
    await page.evaluate(() => openPanel('settings'));
    await page.waitForSelector('#kb-stats-line');
    await bridgeIdle(page);
  };

  const cases = [
    // [name, page state, reports (id -> seconds ago), the names every view calls connected]
    ['in the page\'s list: reporting, silent, paused, reported 11 minutes ago',
      { kiConnected: true, connectedApps: ['Claude Desktop', 'Codex', 'Cursor', 'Gemini', 'Zed'], disabledKi: ['codex'] },
      { claude: 5, codex: 5, cursor: 660, custom_zed: 5 }, ['Claude Desktop', 'Zed']],
    // An entry made by hand, or one the page's list lost ("Trennen"): reporting, it is connected.
    ['reporting outside the page\'s list', { kiConnected: false, connectedApps: [], disabledKi: [] },
      { claude: 5, custom_zed: 5, cursor: 660 }, ['Claude Desktop', 'Zed']],
    ['paused while reporting outside the list', { kiConnected: false, connectedApps: [], disabledKi: ['claude', 'custom_zed'] },
      { claude: 5, custom_zed: 5, gemini: 5 }, ['Gemini']],
  ];
  for (const [name, pageState, ago, names] of cases) {
    await drawBoth(pageState, ago);
    assert.deepEqual(await connectedViews(page), expect(names.slice().sort()), name);
  }
  await page.evaluate(() => closePanel('settings'));

  // Nothing reports; the drawer stays open while Claude (in the list) and Gemini (outside it)
  // report, and the watchdog's next look redraws every view.
  await drawBoth({ kiConnected: true, connectedApps: ['Claude Desktop'], disabledKi: [] }, {});
  await page.evaluate(() => { closePanel('settings'); openPanel('ki'); window.__list = document.getElementById('ki-liste'); });
  await bridgeIdle(page);
  assert.deepEqual(await connectedViews(page), expect([]));
  await report({ claude: 0, gemini: 0 });
  await runClock(page, 61000, 5000);
  assert.deepEqual(await connectedViews(page), expect(['Claude Desktop', 'Gemini']));
  assert.deepEqual(await page.evaluate(() => [document.getElementById('ki-liste') === window.__list,
    Array.from(document.querySelectorAll('#ki-row-gemini .ki-row-btns button'), (b) => b.textContent)]), [true, ['Einstellungen', 'Pause', '?']]);
  await page.screenshot({ path: join(shotDir, 'ki-panel-followed.png') });

  // The settings stay open, a name being typed in them, while the reports grow old: the chips
  // follow, Gemini's goes, and so do the names in the status bar and the menu tile.
  await page.evaluate(() => { closePanel('ki'); openPanel('settings'); });
  await page.waitForSelector('#settings-body .ki-chip');
  await bridgeIdle(page);
  assert.deepEqual((await connectedViews(page)).chips, ['Claude Desktop', 'Gemini']);
  await page.$eval('#pf-name', (field) => { field.value = 'Ada'; });
  await runClock(page, 610000, 10000);
  assert.deepEqual(await connectedViews(page), expect([]));
  assert.deepEqual(await page.$$eval('#settings-body .ki-chip', (chips) => chips.map((c) => [c.className, c.getAttribute('data-tip') ?? ''])),
    [['ki-chip waiting', await page.evaluate(() => kiRowStatus('claude').text)]]);
  // Claude reports again: its chip turns green while the panel is open.
  await report({ claude: 0 });
  await runClock(page, 61000, 5000);
  assert.deepEqual(await connectedViews(page), expect(['Claude Desktop']));
  assert.equal(await page.$eval('#pf-name', (field) => field.value), 'Ada');
  await page.screenshot({ path: join(shotDir, 'settings-chips-followed.png') });
  rmSync(note, { force: true });
  assert.deepEqual(problems, []);
  await page.close();
});
