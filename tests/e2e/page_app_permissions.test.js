// The apps panel's permission view, the approval dialogs and the error reporter in headless
// Chromium over the bridge shim with the real commands: the view is drawn by calling
// _tarvoMyAppsV2 with get_apps' answer into a container, its tool lists come from
// list_app_tools starting small Node fakes, and its saves are read back from the state
// file. Grouping by platform, the whole map on every save with the platform's union, the
// team policy's locks, the defaults for a new app (reading tools by whole words) and the
// first run; the approval dialog for a request filed by a real "tarvo --mcp" (once per
// entry, the arguments whole), the blocked notice answered "seen"; the reporter's throttle
// and classification. Screenshots of the view and the dialog go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, storedWhen, HOSTILE, afterCall, bridgeCalls, runClock,
  until, bridgeIdle } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
const toolApp = resolve(here, 'fakes/tool_app.cjs');
const fakeApp = resolve(here, '../apps/fakes/fake_app.js');

let appData, shim, browser;

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

// An app entry that starts the tool fake with `tools` ([name, description] pairs).
const toolEntry = (name, tools, env = {}) => ({
  name, command: 'node', args: [toolApp], enabled: true,
  env: { ...env, FAKE_TOOL_LIST: JSON.stringify(tools.map(([tool, description]) => ({ name: tool, description }))) },
});

const stateNow = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));

// Opens the main page on `state` with empty page storage (or `storage`), then draws the
// view for get_apps' answer into a container; answers the page.
async function openView(state, storage = {}) {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [], ...state });
  await page.evaluate((entries) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, storage);
  await drawView(page);
  return { page, problems };
}

async function drawView(page) {
  await page.evaluate(async () => {
    window.__sent = [];
    const real = window.tarvoInvoke;
    window.tarvoInvoke = (command, args) => {
      if (command === 'set_app_permissions') window.__sent.push(args);
      return real(command, args);
    };
    window.__toggled = [];
    window._appsToggle = (name, on) => { window.__toggled.push([name, on]); };
    window._appsDetail = (id) => { window.__detail = id; };
    const list = await tarvoInvoke('get_apps', {});
    const catalog = [{ id: 'notizen', name: 'Notizen', de: 'Notizen lesen und schreiben' }];
    let box = document.getElementById('tp-test-box');
    if (!box) {
      box = document.createElement('div');
      box.id = 'tp-test-box';
      box.style.cssText = 'position:fixed;inset:56px 0 0 0;z-index:5000;overflow:auto;padding:16px;background:#fff';
      document.body.appendChild(box);
    }
    box.innerHTML = window._tarvoMyAppsV2(list, htmlText, (key) => key, (entry) => entry.de, catalog);
  });
}

// Each group: its folding row's name and sub-line.
const groupRows = (page) => page.evaluate(() => Array.from(document.querySelectorAll('.tp-group > .tp-fold'),
  (row) => [row.querySelector('.tp-name').textContent, row.querySelector('.tp-sub').textContent]));

// The tool rows of the open block: [label, checked, disabled].
const toolRows = (page, key) => page.evaluate((groupKey) => Array.from(
  document.querySelectorAll(`[data-tp-block="${groupKey}"] .tp-tool`),
  (row) => {
    const box = row.querySelector('input');
    return [row.querySelector('.tp-tool-label').textContent, box.checked, box.disabled];
  }), key);

async function unfold(page, key, tools) {
  await page.click(`.tp-fold[data-key="${key}"]`);
  await page.waitForFunction(([groupKey, count]) =>
    document.querySelectorAll(`[data-tp-block="${groupKey}"] .tp-tool`).length === count, [key, tools]);
}

const FB_TOOLS = [['facebook_post_lesen', 'Liest Beiträge'], ['facebook_post_erstellen', 'Erstellt einen Beitrag']];

test('groups by platform, the whole map on every save, the union for the bridge, and the policy locks', async () => {
  const policy = join(appData.root, 'policy.json');
  writeFileSync(policy, JSON.stringify({ app_permissions: { 'notizen': { note_delete: false, notes_read: true } } }));
  const { page, problems } = await openView({
    policy_source: policy,
    apps: [
      toolEntry('Facebook – Anna', FB_TOOLS, { TARVO_PROVIDER: 'facebook', TARVO_ACCOUNT: 'a-1' }),
      toolEntry('Facebook – Ben', FB_TOOLS, { TARVO_PROVIDER: 'facebook', TARVO_ACCOUNT: 'b-2' }),
      toolEntry('Instagram – Cara', [['instagram_bild_posten', 'Postet']], { TARVO_PROVIDER: 'instagram' }),
      toolEntry('Notizen', [['notes_read', 'Liest'], ['note_delete', HOSTILE + 'x'.repeat(300)], [HOSTILE, 'feindlich']]),
    ],
    app_permissions: {
      'Facebook – Anna': { facebook_post_lesen: true, facebook_post_erstellen: false, __ask_first: true },
      'facebook – ben': { facebook_post_lesen: false, facebook_post_erstellen: false },
      'Instagram – Cara': { instagram_bild_posten: true },
      Notizen: {},
    },
  });

  // Two Facebook accounts are one group; Instagram is its own provider; an app without one too.
  assert.deepEqual(await groupRows(page), [
    ['Facebook', '2 Konten verbunden'], ['Instagram – Cara', ''], ['Notizen', 'Notizen lesen und schreiben']]);
  assert.equal(await page.textContent('#tp-view .tp-notify .tp-name'), 'Hinweis, wenn Tarvo einen Zugriff blockiert');

  await unfold(page, 'facebook', 2);
  const accounts = await page.evaluate(() => Array.from(document.querySelectorAll('.tp-acc'),
    (row) => [row.querySelector('.tp-name')?.textContent, row.querySelector('.tp-count')?.textContent ?? row.textContent]));
  assert.deepEqual(accounts, [['Anna', '1 von 2 erlaubt'], ['Ben', ''], [undefined, '＋ Weiteres Konto verbinden']]);
  assert.equal(await page.textContent('[data-tp-block="facebook"] .tp-title'), 'Was die KI mit „Anna“ darf');
  assert.deepEqual(await toolRows(page, 'facebook'), [['Post lesen', true, false], ['Post erstellen', false, false]]);
  assert.equal(await page.isChecked('[data-tp-block="facebook"] input[data-tp="ask"]'), true);

  // Switching one tool on sends every tool with its state and keeps "ask first"; the
  // platform's union goes to the bridge: Instagram counts with Facebook ("meta").
  await page.check('[data-tp-block="facebook"] input[data-tool="facebook_post_erstellen"]');
  const saved = await storedWhen(appData, (s) => s.app_permissions.social_meta);
  assert.deepEqual(saved.app_permissions['Facebook – Anna'],
    { __ask_first: true, facebook_post_erstellen: true, facebook_post_lesen: true });
  assert.deepEqual(saved.app_permissions.social_meta,
    { __ask_first: true, facebook_post_erstellen: true, facebook_post_lesen: true, instagram_bild_posten: true });
  assert.deepEqual(await page.evaluate(() => window.__sent.map((s) => s.name)), ['Facebook – Anna', 'social_meta']);

  // The second account: selected by its row; "block all" sends all false under the app's
  // exact name. The union keeps what Anna allows.
  await page.click('.tp-acc[data-index="1"]');
  await page.waitForFunction(() => document.querySelector('[data-tp-block="facebook"] .tp-title')?.textContent === 'Was die KI mit „Ben“ darf');
  await page.evaluate(() => { window.__sent = []; });
  await page.click('[data-tp-block="facebook"] button[data-tp="all"][data-on="1"]');
  await page.waitForFunction(() => window.__sent.length === 2);
  await page.evaluate(() => { window.__sent = []; });
  await page.click('[data-tp-block="facebook"] button[data-tp="all"][data-on="0"]');
  await page.waitForFunction(() => window.__sent.length === 2);
  const blocked = stateNow().app_permissions;
  assert.deepEqual(blocked['Facebook – Ben'], { facebook_post_erstellen: false, facebook_post_lesen: false });
  assert.deepEqual(blocked.social_meta,
    { __ask_first: true, facebook_post_erstellen: true, facebook_post_lesen: true, instagram_bild_posten: true });

  // "ask first" switched on for Ben: every tool as it is, plus the switch.
  await page.evaluate(() => { window.__sent = []; });
  await page.click('[data-tp-block="facebook"] .tp-ask .tp-switch');
  await page.waitForFunction(() => window.__sent.length === 2);
  assert.deepEqual(await page.evaluate(() => window.__sent[0]),
    { name: 'Facebook – Ben', perms: { __ask_first: true, facebook_post_erstellen: false, facebook_post_lesen: false } });

  // The on/off switch of an account row reaches the panel and folds nothing.
  await page.click('.tp-acc[data-index="0"] .tp-switch');
  assert.deepEqual(await page.evaluate(() => window.__toggled), [['Facebook – Anna', false]]);
  assert.equal(await page.locator('.tp-acc').count(), 3);

  // The policy fixes two tools of "Notizen" whatever the map says: shown, locked, titled.
  await unfold(page, 'notizen', 3);
  const rows = await toolRows(page, 'notizen');
  assert.deepEqual(rows, [['Notes read', true, true], ['Note delete', false, true], [HOSTILE.replace(/_/g, ' '), true, false]]);
  assert.equal(await page.getAttribute('[data-tp-block="notizen"] .tp-tool:nth-child(2) label', 'data-tip'),
    'Von der IT vorgegeben – kann hier nicht geändert werden.');
  // Names and descriptions from the app stay text; a long description is cut to 220 characters.
  await page.click('[data-tp-block="notizen"] .tp-tool:nth-child(2) .tp-info');
  const description = await page.textContent('[data-tp-block="notizen"] .tp-tool:nth-child(2) .tp-desc');
  assert.equal(description, (HOSTILE + 'x'.repeat(300)).slice(0, 220) + '…');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  await page.evaluate(() => { document.getElementById('tp-test-box').scrollTop = 0; });
  await page.screenshot({ path: join(shotDir, 'page_app_permissions_view.png') });
  assert.deepEqual(problems, []);
  await page.close();
});

test('a new app gets its reading tools on by whole words; the first run and an app with a map get nothing', async () => {
  const newTools = [['read_page', ''], ['write_page', ''], ['target_delete', ''], ['getUser', ''], ['list-items', ''],
    ['widgetinfo', ''], ['eigene_id', ''], ['kunden_suchen', '']];
  // The very first run: nothing is stored, the apps are only remembered, and without a map
  // the view shows every tool off, as the server treats them.
  const { page } = await openView({ apps: [toolEntry('Alt', [['read_page', ''], ['write_page', '']])] });
  await page.waitForFunction(() => localStorage.getItem('tarvo_known_apps_v1') === '["alt"]');
  await unfold(page, 'alt', 2);
  assert.deepEqual(await toolRows(page, 'alt'), [['Read page', false, false], ['Write page', false, false]]);
  assert.equal(stateNow().app_permissions, undefined);

  // Two apps added: "Neu" without a map gets the defaults, "Mit Karte" keeps its own.
  await shim.invoke('add_app', { ...toolEntry('Neu', newTools), enabled: undefined });
  await shim.invoke('add_app', { ...toolEntry('Mit Karte', [['read_x', '']]), enabled: undefined });
  await shim.invoke('set_app_permissions', { name: 'mit karte', perms: { read_x: false } });
  await drawView(page);
  const saved = await storedWhen(appData, (s) => s.app_permissions && s.app_permissions.Neu);
  assert.deepEqual(saved.app_permissions.Neu, {
    read_page: true, write_page: false, target_delete: false, getUser: true, 'list-items': true,
    widgetinfo: false, eigene_id: true, kunden_suchen: true,
  });
  assert.deepEqual(saved.app_permissions['mit karte'], { read_x: false });
  assert.equal(saved.app_permissions.Alt, undefined);
  await page.waitForFunction(() => document.getElementById('toast').textContent ===
    '„Neu“ verbunden: Lesen erlaubt, Verändern zunächst gesperrt – unter Apps anpassbar.');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('tarvo_known_apps_v1'))), ['alt', 'neu', 'mit karte']);
  // Drawn again: nobody is new any more, once the view has loaded the switches and looked.
  await page.evaluate(() => { window.__sent = []; });
  const loads = (await bridgeCalls(page)).filter((c) => c === 'get_app_permissions').length;
  await drawView(page);
  await afterCall(page, 'get_app_permissions', loads + 1);
  assert.deepEqual(await page.evaluate(() => window.__sent), []);
  await page.close();
});

test('switches read before a switch was flipped neither draw over it nor go back into the file with the next save', async () => {
  const tools = [['notes_read', ''], ['note_write', '']];
  const { page, problems } = await openView({ apps: [toolEntry('Notizen', tools)], app_permissions: { Notizen: { notes_read: true, note_write: false } } },
    { tarvo_known_apps_v1: '["notizen"]' });
  await unfold(page, 'notizen', 2);
  // Drawn again, the view reads the switches; that answer (the switches as they are then)
  // arrives late.
  await page.evaluate(() => {
    const real = window.tarvoInvoke;
    window.__held = [];
    window.tarvoInvoke = (command, args) => {
      if (command !== 'get_app_permissions') return real(command, args);
      const answer = real(command, args);
      return answer.then(() => new Promise((resolve) => window.__held.push(() => resolve(answer))));
    };
  });
  await drawView(page);
  await page.waitForFunction(() => window.__held.length === 1);
  // Meanwhile the user folds the app and opens it again, and switches a tool on.
  await page.click('.tp-fold[data-key="notizen"]');
  await unfold(page, 'notizen', 2);
  await page.check('[data-tp-block="notizen"] input[data-tool="note_write"]');
  await storedWhen(appData, (s) => s.app_permissions.Notizen.note_write === true);
  await page.evaluate(() => window.__held.splice(0).forEach((answer) => answer()));
  await bridgeIdle(page);
  assert.deepEqual(await toolRows(page, 'notizen'), [['Notes read', true, false], ['Note write', true, false]]);
  // The next switch sends the app's whole map: the flipped one as flipped.
  await page.uncheck('[data-tp-block="notizen"] input[data-tool="notes_read"]');
  const saved = await storedWhen(appData, (s) => s.app_permissions.Notizen.notes_read === false);
  assert.deepEqual(saved.app_permissions.Notizen, { notes_read: false, note_write: true });
  assert.deepEqual(problems, []);
  await page.close();
});

test('approvals: one dialog per waiting request with the whole arguments, and a notice answered "seen"', async () => {
  const approvals = join(appData.appDir, 'tarvo-app-approvals.json');
  appData.writeState({
    firstStart: false, items: [],
    apps: [{ name: 'Fake', command: 'node', args: [fakeApp, 'plain'], env: { FAKE_TOOLS: 'echo,off_tool' }, enabled: true }],
    app_permissions: { Fake: { echo: true, off_tool: false, __ask_first: true }, __settings: { notify_blocked: true } },
  });
  const server = await connect(appData);
  // The page first, its messages recorded, then the requests. Its clock goes at its own
  // pace; the test skips ahead to the next polls.
  const { page, problems } = await openMainPage(browser, shim, appData, stateNow(), { clock: 'running' });
  await page.evaluate(() => {
    const show = window.showToast;
    window.__toasts = [];
    window.showToast = (text, isError) => { window.__toasts.push([text, !!isError]); show(text, isError); };
  });
  try {
    // Members in byte order, as the queue file keeps them.
    const args = { empfaenger: ['a@example.org', HOSTILE], text: 'Zeile '.repeat(150), tief: { n: 1 } };
    const asked = await server.client.callTool({ name: 'tarvo_app_fake_echo', arguments: args });
    const id = /Antrag ([^)]+)\)/.exec(asked.content[0].text)?.[1];
    assert.ok(id, asked.content[0].text);
    const refused = await server.client.callTool({ name: 'tarvo_app_fake_off_tool', arguments: {} }).catch((e) => e);
    assert.match(String(refused.message ?? refused.content?.[0]?.text), /blockiert/);

    await page.waitForSelector('.tp-approval');
    const dialog = await page.evaluate(() => {
      const card = document.querySelector('.tp-approval .tp-card');
      const pre = card.querySelector('.tp-args');
      return {
        title: card.querySelector('.tp-card-title').textContent, tool: card.querySelector('.tp-card-line').textContent,
        args: pre.textContent, scrolls: pre.scrollHeight > pre.clientHeight,
        buttons: Array.from(card.querySelectorAll('button'), (b) => b.textContent),
      };
    });
    assert.equal(dialog.title, '„Fake“ möchte etwas ausführen');
    assert.equal(dialog.tool, 'Aktion: echo');
    assert.equal(dialog.args, JSON.stringify(args, null, 1));
    assert.ok(dialog.args.length > 900 && dialog.scrolls, dialog.args.length);
    assert.deepEqual(dialog.buttons, ['Ablehnen', 'Erlauben und ausführen']);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);

    // The notice: an error toast, and "seen" at once.
    await page.waitForFunction(() => window.__toasts.length > 0);
    assert.deepEqual(await page.evaluate(() => window.__toasts), [['Tarvo hat einen Zugriff blockiert: Fake – off_tool', true]]);
    const stored = () => JSON.parse(readFileSync(approvals, 'utf8'));
    await until('the notice answered "seen"', () => !stored().some((e) => e.kind === 'blocked' && e.status !== 'seen'));
    assert.deepEqual(stored().filter((e) => e.kind === 'blocked').map((e) => e.status), ['seen']);
    await page.screenshot({ path: join(shotDir, 'page_app_permissions_approval.png') });

    // Two more polls (every 3 s), answered: still one dialog and one notice.
    const polls = (await bridgeCalls(page)).filter((c) => c === 'get_app_approvals').length;
    await runClock(page, 6000);
    assert.ok((await bridgeCalls(page)).filter((c) => c === 'get_app_approvals').length >= polls + 2);
    assert.equal(await page.locator('.tp-approval').count(), 1);
    assert.equal(await page.evaluate(() => window.__toasts.length), 1);
    await page.click('.tp-approval .tp-allow');
    await page.waitForFunction(() => window.__toasts.length === 2);
    assert.deepEqual(await page.evaluate(() => window.__toasts[1]), ['Wird ausgeführt …', false]);
    await until('the approved call done', () => stored().find((e) => e.id === id).status === 'done');
    assert.equal(await page.locator('.tp-approval').count(), 0);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    await server.client.close().catch(() => {});
  }
});

test('the reporter: one dialog at a time and per 30 s, codes and texts classified, the error page opened', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [] });
  // The reporter's clock, moved by the test; the page state names a version.
  await page.evaluate(() => {
    state.version = '2.0.1';
    const real = Date.now;
    window.__shift = 0;
    Date.now = () => real() + window.__shift;
  });
  const dialogs = () => page.locator('.tp-reporter').count();
  const label = () => page.textContent('.tp-reporter .tp-code');

  await page.evaluate(() => tarvoReportError('APP_START_FAILED'));
  assert.equal(await label(), 'App konnte nicht gestartet werden');
  await page.evaluate(() => tarvoReportError('UNKNOWN'));
  assert.equal(await dialogs(), 1);
  await page.click('.tp-reporter .tp-skip');
  // Closed, but 25 s after the last one opened: nothing.
  await page.evaluate(() => { window.__shift = 25000; tarvoReportErrorAuto('request timed out'); });
  assert.equal(await dialogs(), 0);

  // Each 31 s later a text is classified by its first matching rule.
  const cases = [
    ['Zeitüberschreitung', 'Unbekannter Fehler'],
    ['request timed out', 'App hat nicht geantwortet (Timeout)'],
    ['KI offline', 'Keine Verbindung zur KI'],
    ['spawn ENOENT', 'App konnte nicht gestartet werden'],
    ['Verbindung unterbrochen', 'Verbindung zur App unterbrochen'],
    ['MCP handshake', 'MCP konnte nicht initialisiert werden'],
    ['Permission denied', 'Dateizugriff verweigert'],
    ['JSON parse error', 'Einstellungen beschädigt'],
  ];
  for (const [index, [text, expected]] of cases.entries()) {
    await page.evaluate(([n, t]) => { window.__shift = 31000 * (n + 1); tarvoReportErrorAuto(t); }, [index, text]);
    assert.equal(await label(), expected, text);
    // A click outside the card closes it.
    await page.click('.tp-reporter', { position: { x: 5, y: 400 } });
    assert.equal(await dialogs(), 0, text);
  }
  // A code that is not in the table counts as a text.
  await page.evaluate(() => { window.__shift += 31000; tarvoReportError('handshake kaputt'); });
  assert.equal(await label(), 'MCP konnte nicht initialisiert werden');
  const before = (await shim.calls()).length;
  await page.click('.tp-reporter .tp-report');
  assert.equal(await dialogs(), 0);
  await until('the error page opened', async () => (await shim.calls()).length > before);
  const opened = (await shim.calls()).filter((c) => c.op === 'opener.open_url').map((c) => c.args.url);
  assert.deepEqual(opened.slice(-1), ['https://tarvo.example.org/fehler.html?code=MCP_INIT_FAILED&v=2.0.1']);

  // In English, after the pause.
  await page.evaluate(() => { state.profile = { ...(state.profile || {}), sprache: 'English' }; window.__shift += 31000; tarvoReportError('STATE_CORRUPT'); });
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.tp-reporter .tp-card > *'), (e) => e.textContent)), [
    '⚠', 'Error detected', 'Settings corrupted',
    'Tarvo detected an unexpected error. Would you like to report it anonymously? This helps improve Tarvo.',
    'Anonymous – no personal data is transmitted', 'SkipReport error']);
  assert.deepEqual(problems, []);
  await page.close();
});

// The tables as the script holds them, read from its source (its texts are in ui/texts/).
function table(name) {
  const source = readFileSync(resolve(here, '../../ui/sections/main/app-permissions.js'), 'utf8');
  const start = source.indexOf(`var ${name} = {`);
  const end = source.indexOf('\n};\n', start);
  return new Function(`return ${source.slice(start + `var ${name} = `.length, end + 2)}`)();
}

test('text tables: every language has every text, no placeholder lost, no German or English left', () => {
  const langs = ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];
  const placeholders = (text) => (text.match(/\$\d/g) ?? []).sort().join();
  const texts = Object.fromEntries(langs.map((lang) => [lang,
    JSON.parse(readFileSync(resolve(here, `../../ui/texts/${lang}.json`), 'utf8')).apppermissions]));
  assert.deepEqual(Object.keys(texts).sort(), [...langs].sort());
  assert.equal(Object.keys(texts.de).length, 28);
  for (const lang of langs) {
    const keys = Object.keys(texts.de);
    assert.deepEqual(Object.keys(texts[lang]).sort(), [...keys].sort(), lang);
    for (const key of keys) {
      const text = texts[lang][key];
      assert.ok(typeof text === 'string' && text.trim() !== '', `${lang}.${key}`);
      assert.equal(placeholders(text), placeholders(texts.de[key]), `${lang}.${key}`);
      if (lang !== 'de' && lang !== 'en') {
        assert.notEqual(text, texts.en[key], `${lang}.${key} is English`);
        assert.notEqual(text, texts.de[key], `${lang}.${key} is German`);
      }
    }
  }
  for (const [name, count] of [['HELP_TEXTS', 3], ['REPORT_LABELS', 9], ['REPORT_TEXTS', 6]]) {
    const rows = table(name);
    assert.deepEqual(Object.keys(rows).sort(), [...langs].sort(), name);
    for (const lang of langs) {
      assert.equal(rows[lang].length, count, `${name}.${lang}`);
      rows[lang].forEach((text, i) => {
        assert.ok(text.trim() !== '', `${name}.${lang}[${i}]`);
        if (lang !== 'en' && lang !== 'de' && !/MCP/.test(text)) assert.notEqual(text, rows.en[i], `${name}.${lang}[${i}]`);
      });
    }
  }
});
