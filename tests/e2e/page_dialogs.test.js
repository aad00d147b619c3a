// The main window's dialogs, tooltips and settings, and the changes on disk made from the
// window, in headless Chromium over the bridge shim with the real commands on a temporary
// app-data folder. Only what the shim cannot do is stood in for on the page's side of the
// bridge (tarvoInvoke): the system pickers, and the delete requests' commands.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync, renameSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, storedWhen, openMainPage, standIn, pageDir, shotDir, HOSTILE, writeUnder, bridgeIdle, bridgeCalls,
  afterCall, pauseClock, runClock } from './bridge_shim.js';

let appData, shim, browser, root;

const write = (rel, text) => writeUnder(root, rel, text);

// The page runs on Playwright's clock at its own pace; a test skips ahead where it would
// wait for the page's timers (the tooltip's delay, the re-reads, the delete watch).
const openPage = (state) => openMainPage(browser, shim, appData, state, { clock: 'running' });

const toast = (page) => page.$eval('#toast', (e) => e.textContent);
const toastIs = (page, text) => page.waitForFunction((want) => document.getElementById('toast').textContent === want, text);
const noScript = (page) => page.evaluate(() => [window.__pwned, document.querySelectorAll('img[src="x"]').length].join());

before(async () => {
  appData = makeAppData();
  root = join(appData.root, 'files');
  mkdirSync(root, { recursive: true });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

test('confirm and input dialogs: both forms, keys, buttons, and names drawn as text', async () => {
  const { page, problems } = await openPage({ items: [] });
  // The danger form: banner, red button "Löschen", the name as detail, all as text.
  const asked = page.evaluate((name) => tarvoConfirm({ message: `Wirklich?\n${name}`, detail: name, danger: true, warnText: name }), HOSTILE);
  await page.waitForSelector('.tkm-backdrop');
  const drawn = await page.evaluate(() => ({
    message: document.querySelector('.tkm-msg').textContent, detail: document.querySelector('.tkm-detail').textContent,
    banner: document.querySelector('.tkm-warn').textContent, ok: document.querySelector('.tkm-danger').textContent,
    cancel: document.querySelector('.tkm-cancel').textContent, title: document.querySelector('.tkm-title').textContent,
    lines: document.querySelector('.tkm-msg').getClientRects()[0].height > 30,
  }));
  assert.deepEqual(drawn, { message: `Wirklich?\n${HOSTILE}`, detail: HOSTILE, banner: HOSTILE, ok: 'Löschen', cancel: 'Abbrechen', title: 'Tarvo', lines: true });
  await page.screenshot({ path: join(shotDir, 'dialog-confirm-delete.png') });
  // A click on the backdrop does nothing; Enter confirms.
  await page.mouse.click(10, 10);
  assert.equal(await page.$$eval('.tkm-backdrop', (b) => b.length), 1);
  await page.keyboard.press('Enter');
  assert.equal(await asked, true);
  assert.equal(await page.$$eval('.tkm-backdrop', (b) => b.length), 0);

  // The text form: a callback only on confirmation; cancel answers false.
  const forms = [
    { press: '.tkm-ok', answer: true, calls: 1, label: 'Weiter' },
    { press: '.tkm-cancel', answer: false, calls: 0, label: 'Weiter' },
    { key: 'Escape', answer: false, calls: 0, label: 'Weiter' },
  ];
  for (const form of forms) {
    await page.evaluate(() => { window.__called = 0; window.__answer = tarvoConfirm('Text <b>x</b>', () => { window.__called += 1; }, 'Weiter', 'rgb(1, 2, 3)'); });
    await page.waitForSelector('.tkm-ok');
    assert.deepEqual(await page.$eval('.tkm-ok', (b) => [b.textContent, b.style.background, document.querySelector('.tkm-msg').textContent]),
      [form.label, 'rgb(1, 2, 3)', 'Text <b>x</b>']);
    if (form.key) await page.keyboard.press(form.key); else await page.click(form.press);
    assert.equal(await page.evaluate(() => window.__answer), form.answer);
    assert.equal(await page.evaluate(() => window.__called), form.calls);
  }
  // Without danger the button reads "OK"; the unified form stays installed once.
  const plain = page.evaluate(() => tarvoConfirm({ message: 'Hallo' }));
  await page.waitForSelector('.tkm-ok');
  assert.equal(await page.$eval('.tkm-ok', (b) => b.textContent), 'OK');
  assert.equal(await page.$$eval('.tkm-warn', (b) => b.length), 0);
  await page.click('.tkm-ok');
  assert.equal(await plain, true);
  assert.equal(await page.evaluate(() => tarvoConfirm.__tarvoDual === true && typeof __tarvoConfirmRich === 'function'), true);

  // The input dialog: preset and selected, trimmed, blanks and cancel give null.
  const inputs = [
    { type: '  Neuer Name  ', key: 'Enter', answer: 'Neuer Name' },
    { type: '   ', key: 'Enter', answer: null },
    { type: 'egal', key: 'Escape', answer: null },
    { type: 'per Knopf', click: '.tkm-ok', answer: 'per Knopf' },
    { type: 'abgebrochen', click: '.tkm-cancel', answer: null },
  ];
  for (const input of inputs) {
    const answer = page.evaluate((name) => tarvoPrompt({ message: name, detail: name, defaultValue: name }), HOSTILE);
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('tkm-input'));
    assert.deepEqual(await page.evaluate(() => [document.querySelector('.tkm-info').textContent, document.querySelector('.tkm-msg').textContent,
      document.activeElement.value, document.activeElement.selectionEnd - document.activeElement.selectionStart]), [HOSTILE, HOSTILE, HOSTILE, HOSTILE.length]);
    await page.keyboard.type(input.type);
    if (input.key) await page.keyboard.press(input.key); else await page.click(input.click);
    assert.equal(await answer, input.answer);
  }
  assert.equal(await noScript(page), ',0');
  assert.deepEqual(problems, []);
  await page.close();
});

test('tooltips: the page draws the hint as text below or above its control, and not when switched off', async () => {
  const { page } = await openPage({ items: [] });
  assert.deepEqual(await page.evaluate(() => ['#btn-back', '#btn-forward', '#btn-up', '#drop-zone', '#st-storage']
    .map((s) => tarvoHintOf(document.querySelector(s)))), ['Zurück', 'Vorwärts', 'Eine Ebene höher', 'Dateien hierher ziehen', 'Gesamtgröße']);
  await page.evaluate((text) => {
    for (const [id, top] of [['tip-top', 60], ['tip-bottom', 600]]) {
      const box = document.createElement('div');
      box.id = id;
      box.title = text;
      box.style.cssText = `position:fixed;left:880px;top:${top}px;width:30px;height:14px;z-index:5`;
      document.body.appendChild(box);
    }
  }, `${HOSTILE}\nZeile 2`);
  const cases = [
    { target: '#tip-top', below: true },
    { target: '#tip-bottom', below: false },
  ];
  for (const c of cases) {
    await page.mouse.move(0, 0);
    await page.hover(c.target);
    // Shown at once, and placed by the next frame.
    await page.waitForFunction(() => document.getElementById('tarvo-tooltip')?.style.display === 'block' &&
      document.getElementById('tarvo-tooltip').style.left !== '0px');
    const shown = await page.evaluate((sel) => {
      const tip = document.getElementById('tarvo-tooltip').getBoundingClientRect();
      const box = document.querySelector(sel).getBoundingClientRect();
      return { text: document.getElementById('tarvo-tooltip').textContent, right: window.innerWidth - tip.right,
        below: tip.top >= box.bottom, above: tip.bottom <= box.top, title: document.querySelector(sel).hasAttribute('title'),
        lines: tip.height > 25 };
    }, c.target);
    assert.equal(shown.text, `${HOSTILE}\nZeile 2`);
    assert.ok(Math.abs(shown.right - 4) < 1, `right gap ${shown.right}`);
    assert.equal(shown.below, c.below);
    assert.equal(shown.above, !c.below);
    assert.equal(shown.title, false);
    assert.equal(shown.lines, true);
    // Leaving hides it; the hint stays, and no title comes back for the web view to show.
    await page.mouse.move(0, 300);
    assert.deepEqual(await page.$eval(c.target, (e) => [e.getAttribute('title'), tarvoHintOf(e)]), [null, `${HOSTILE}\nZeile 2`]);
  }
  // Switched off, the page's tooltip stays away and the hovered hint is a title again, so
  // the web view's own tooltip shows instead: still one per hint.
  await page.evaluate(() => { state.tooltipsEnabled = false; });
  await page.mouse.move(0, 300);
  await page.hover('#tip-top');
  // Past the hover delay of 300 ms.
  await page.clock.runFor(500);
  assert.equal(await page.$eval('#tarvo-tooltip', (e) => getComputedStyle(e).display), 'none');
  assert.equal(await page.$eval('#tip-top', (e) => e.getAttribute('title')), `${HOSTILE}\nZeile 2`);
  // A title given back follows its hint into another language.
  await page.hover('#drop-zone');
  assert.equal(await page.$eval('#drop-zone', (e) => e.getAttribute('title')), 'Dateien hierher ziehen');
  await page.evaluate(() => onLangChange('English'));
  assert.equal(await page.$eval('#drop-zone', (e) => e.getAttribute('title')), 'Drag files here');
  await page.evaluate(() => onLangChange('Deutsch'));
  // Switched on again, the title is taken before the page's tooltip shows.
  await page.evaluate(() => { state.tooltipsEnabled = true; });
  await page.mouse.move(0, 300);
  await page.hover('#tip-top');
  await page.clock.runFor(500);
  await page.waitForFunction(() => document.getElementById('tarvo-tooltip')?.style.display === 'block');
  assert.equal(await page.$eval('#tip-top', (e) => e.hasAttribute('title')), false);
  assert.equal(await noScript(page), ',0');
  await page.close();
});

test('the tooltip element is in the page from load, hidden, before anything is hovered', async () => {
  const { page } = await openPage({ items: [] });
  assert.deepEqual(await page.evaluate(() => {
    const tip = document.getElementById('tarvo-tooltip');
    return tip && [tip.parentNode === document.body, getComputedStyle(tip).display, tip.classList.contains('visible'), tip.textContent];
  }), [true, 'none', false, '']);
  await page.close();
});

test('the AI and settings buttons keep their long tooltips in German and English; the short ones stand in only without them', async () => {
  const long = {
    Deutsch: ['KI verbinden – erkennt automatisch KI-Apps wie Claude Desktop, ChatGPT oder Copilot.',
      'Einstellungen – Sprache, Profil und weitere Optionen anpassen.', 'Ordner in den Tarvo legen'],
    English: ['Connect AI – auto-detects AI apps like Claude Desktop, ChatGPT or Copilot.',
      'Settings – language, profile and more options.', 'Put a folder into Tarvo'],
  };
  const titles = (page) => page.evaluate(() => ['#sb-ki-btn', '#sb-settings-btn', '.sb-bottom [onclick^="addFolderToTarvo"]']
    .map((s) => tarvoHintOf(document.querySelector(s))));
  for (const [language, want] of Object.entries(long)) {
    const { page } = await openPage({ items: [], profile: { sprache: language } });
    await page.waitForFunction((text) => tarvoHintOf(document.getElementById('sb-ki-btn')) === text, want[0]);
    assert.deepEqual(await titles(page), want, language);
    // Every later pass of the static tooltips leaves the long ones alone.
    await page.evaluate(() => { renderI18nElements(); _applyStaticTooltips(); });
    assert.deepEqual(await titles(page), want, `${language}, applied again`);
    await page.close();
  }
  // Switching the language takes the other long form; a button without one gets the short text.
  const { page } = await openPage({ items: [] });
  await page.evaluate(() => onLangChange('English'));
  assert.deepEqual(await titles(page), long.English);
  await page.evaluate(() => { document.getElementById('sb-settings-btn').removeAttribute('data-tip'); _applyStaticTooltips(); });
  assert.equal(await page.$eval('#sb-settings-btn', (e) => tarvoHintOf(e)), 'Settings');
  await page.close();
});

test('one tooltip per hint: no element keeps a title for the web view in the page\'s main states; a control keeps what it was called', async () => {
  const folder = join(root, 'hints', 'Ablage');
  write('hints/Ablage/brief.txt');
  write('hints/Ablage/Unter/notiz.txt');
  const { page, problems } = await openPage({ items: [{ type: 'folder', name: 'Ablage', path: folder, kiActive: true },
    { type: 'project', id: 'p1', name: 'Projekt', folderPaths: [folder], kiActive: true }], kiConnected: true, connectedApps: ['Claude'] });
  const titled = {};
  const hinted = {};
  const look = async (where) => {
    const found = await page.evaluate(() => ({
      titled: Array.from(document.querySelectorAll('[title]'), (e) => e.outerHTML.slice(0, 120)),
      hints: document.querySelectorAll('[data-tip]').length,
    }));
    if (found.titled.length) titled[where] = found.titled;
    hinted[where] = found.hints > 0;
  };
  const states = [
    ['overview', async () => {}],
    ['folder with its level popup open', async () => {
      await page.evaluate(() => navigateTo(['Tarvo', 'Ablage']));
      await page.waitForSelector('#content-area .file-row .ampel');
      await page.click('#content-area .file-row .ampel');
      await page.waitForFunction(() => document.getElementById('ap').classList.contains('show'));
    }],
    ['context menu', async () => {
      await page.keyboard.press('Escape');
      await page.click('#content-area .file-row', { button: 'right' });
      await page.waitForSelector('.ctx-menu .ctx-item');
    }],
    ['project', async () => {
      await page.keyboard.press('Escape');
      await page.evaluate(() => navigateTo(['PROJEKT', 'p1']));
      await page.waitForSelector('#content-area .proj-head');
    }],
    ['search results', async () => {
      await page.evaluate(() => navigateTo(['Tarvo']));
      await page.fill('#tarvo-search-input', 'notiz');
      await page.waitForSelector('#content-area .search-row');
    }],
    ['AI drawer and an own connection', async () => {
      await page.evaluate(() => { _tarvoSearchClear(); openPanel('ki'); _kcxStart(); _kcxManual(); });
      await page.waitForSelector('#kcx-snip');
    }],
    ['settings with a connected app', async () => {
      await page.evaluate(() => openPanel('settings'));
      await page.waitForSelector('#settings-body .ki-chip');
    }],
    ['activity log', async () => {
      await page.evaluate(() => openPanel('activitylog'));
      await page.waitForSelector('#panel-activitylog.open');
    }],
    ['protected files', async () => {
      await page.evaluate(() => { closePanel('activitylog'); pfOpenPanel(); });
      await page.waitForSelector('#panel-protected .pf-builtin .pf-chip');
    }],
    ['menu page', async () => {
      await page.evaluate(() => { pfClosePanel(); TarvoUI.switchTab('menue'); });
      await page.waitForSelector('#kt-menu-view .kt-mv-tile');
    }],
    ['apps with their catalog and an approval', async () => {
      // Asked for only now: the approval's dialog covers the page as soon as the page's
      // poll finds it, and the states before click into the page.
      await standIn(page, {
        get_app_approvals: [{ id: 'a1', kind: 'ask', status: 'pending', app: 'Slack', tool: 'send_message', args: { channel: '#a' } }],
      });
      await page.evaluate(() => TarvoUI.switchTab('apps'));
      await page.waitForSelector('#apps-body .apps-row');
      await page.waitForSelector('.tp-approval');
    }],
    ['in another language', async () => {
      await page.click('.tp-approval .tp-deny');
      await page.evaluate(() => { onLangChange('العربية'); TarvoUI.switchTab('dateien'); navigateTo(['Tarvo', 'Ablage']); });
      await page.waitForSelector('#content-area .file-row');
    }],
  ];
  for (const [where, open] of states) {
    await open();
    await bridgeIdle(page);
    await look(where);
  }
  assert.deepEqual(titled, {}, 'elements that still carry a title');
  assert.deepEqual(Object.keys(hinted).filter((where) => !hinted[where]), [], 'states without any hint');
  // What screen readers heard from a title stays: the name of a control that has no other
  // (the window's buttons, drawn as symbols), the description of one that has its own.
  await page.evaluate(() => onLangChange('Deutsch'));
  const spoken = await page.evaluate(() => ['.tb-ctrl[onclick^="minimizeWindow"]', '#tb-power-btn', '#sb-ki-btn', '#btn-forward']
    .map((s) => { const e = document.querySelector(s); return [e.getAttribute('aria-label'), e.getAttribute('aria-description')]; }));
  assert.deepEqual(spoken, [
    ['Minimieren', null],
    [null, 'Tarvo ist aktiv – klicke, um den Zugriff aller KIs zu pausieren'],
    [null, 'KI verbinden – erkennt automatisch KI-Apps wie Claude Desktop, ChatGPT oder Copilot.'],
    ['Vorwärts', null],
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('settings panel: sections in order, the knowledge bar, profile save and disconnect', async () => {
  const { page, problems } = await openPage({
    items: [], kiConnected: true, connectedApps: ['Claude', HOSTILE], profile: { name: 'Ada', beruf: HOSTILE, sprache: 'Deutsch' },
  });
  await page.evaluate(() => { window.getKiIdByName = (name) => (name === 'Claude' ? 'claude' : 'other'); state.disabledKi = ['other']; });
  await page.evaluate(() => openPanel('settings'));
  await page.waitForSelector('#kb-stats-line');
  await page.waitForSelector('#update-entry');
  await page.waitForSelector('#activitylog-entry', { state: 'attached' });
  const drawn = await page.evaluate(() => ({
    titles: Array.from(document.querySelectorAll('#settings-body .ip-section-title'), (e) => e.textContent),
    stats: document.getElementById('kb-stats-line').textContent,
    fields: ['pf-name', 'pf-beruf'].map((id) => document.getElementById(id).value).concat(document.getElementById('lang-dropdown-label').textContent),
    tick: document.getElementById('pf-tooltips').checked,
    chips: Array.from(document.querySelectorAll('.ki-chip'), (c) => [c.querySelector('.ki-chip-name').textContent, c.classList.contains('paused')]),
    code: Array.from(document.querySelectorAll('#settings-body code'), (c) => c.textContent),
    footer: Array.from(document.querySelectorAll('#panel-settings .ip-footer .ip-btn'), (b) => b.textContent),
  }));
  // Then the legal section of the core, and the sections the later scripts append in their load
  // order: the team console's and the activity log's entries, autostart and version.
  assert.deepEqual(drawn.titles, ['Dein Profil', 'Anzeige', 'Verbundene KI-Apps', 'Wissensspeicher', 'MCP-Server',
    'Rechtliches', 'Team', 'Protokoll', 'Automatisch starten', 'Version']);
  assert.match(drawn.stats, /^Belegt: .+ \(0 Einträge\)$/);
  assert.deepEqual(drawn.fields, ['Ada', HOSTILE, 'Deutsch']);
  assert.equal(drawn.tick, true);
  assert.deepEqual(drawn.chips, [['Claude', false], [HOSTILE, true]]);
  // The program as it runs: here the shim's own executable.
  assert.deepEqual(drawn.code, ['tarvo_bridge_shim --mcp-test', 'tarvo_bridge_shim --mcp']);
  assert.deepEqual(drawn.footer, ['Schließen', 'Speichern']);
  await page.screenshot({ path: join(shotDir, 'settings-panel.png') });
  await page.$eval('.kb-bar', (bar) => bar.scrollIntoView());
  await page.screenshot({ path: join(shotDir, 'settings-panel-knowledge.png') });

  // The bar: the store's size as a share of 500 MB, at most full.
  const MB = 1048576;
  const bars = [
    { bytes: 250 * MB, width: 50, line: 'Belegt: 250.0 MB (7 Einträge)' },
    { bytes: 12 * 1024, width: 0.0023, line: 'Belegt: 12 KB (7 Einträge)' },
    { bytes: 900 * MB, width: 100, line: 'Belegt: 900.0 MB (7 Einträge)' },
  ];
  for (const bar of bars) {
    await standIn(page, { knowledge_stats: { db_size_bytes: bar.bytes, total_entries: 7, categories: [['notiz', 5], [HOSTILE, 2]] } });
    await page.evaluate(() => renderSettingsPanel());
    const seen = await page.evaluate(() => [parseFloat(document.getElementById('kb-bar-fill').style.width),
      document.getElementById('kb-stats-line').textContent, document.querySelector('.kb-cats').textContent]);
    assert.ok(Math.abs(seen[0] - bar.width) < 0.01, `${bar.bytes}: ${seen[0]}`);
    assert.equal(seen[1], bar.line);
    assert.equal(seen[2], `Kategorien: notiz (5), ${HOSTILE} (2)`);
  }
  // A failing store shows 0 B without a message.
  await standIn(page, { knowledge_stats: { reject: 'Datenbank nicht initialisiert' } });
  await page.evaluate(() => renderSettingsPanel());
  assert.equal(await page.$eval('#kb-stats-line', (e) => e.textContent), 'Belegt: -- (0 Einträge)');

  // Saving takes the fields and the tick; the profile reaches the state file.
  await page.fill('#pf-name', 'Grace');
  await page.uncheck('#pf-tooltips');
  await page.click('#settings-save-btn');
  // "Gespeichert" once the save (half a second later) has answered that the profile is written.
  await toastIs(page, 'Gespeichert');
  assert.equal(await page.evaluate(() => state.tooltipsEnabled), false);
  await storedWhen(appData, (saved) => saved.profile?.name === 'Grace' && saved.profile?.beruf === HOSTILE);

  // Disconnecting empties the chips and sets the status bar.
  await page.evaluate(() => openPanel('settings'));
  await page.waitForSelector('.ki-chip');
  await page.click('.set-danger');
  await page.waitForFunction(() => !document.querySelector('.ki-chip'));
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#settings-body .btn.primary').textContent.trim(),
    document.getElementById('st-conn').textContent, document.getElementById('st-dot').className, state.kiConnected]),
  ['Jetzt verbinden', 'Keine KI verbunden', 'st-dot off', false]);
  await storedWhen(appData, (saved) => saved.kiConnected === false && saved.connectedApps?.length === 0);
  assert.equal(await noScript(page), ',0');
  assert.deepEqual(problems, []);
  await page.close();
});

test('adding a folder and files: the picker seam, repeats, and types looked up on disk', async () => {
  const folder = join(root, 'add', 'Quartal');
  write('add/Quartal/eins.txt');
  const existing = write('add/schon.txt');
  const plain = write('add/neu.md');
  const dotted = join(root, 'add', 'Bericht.2024');
  mkdirSync(dotted, { recursive: true });
  const { page, problems } = await openPage({ items: [{ type: 'file', name: 'schon.txt', path: existing, kiActive: true }] });

  await standIn(page, { select_folder: folder });
  await page.evaluate(() => addFolderToTarvo());
  assert.equal(await toast(page), 'Ordner hinzugefügt: Quartal');
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo', 'Quartal']);
  const saved = await storedWhen(appData, (s) => s.items?.some((i) => i.path === folder));
  const item = saved.items.find((i) => i.path === folder);
  assert.equal(item.type, 'folder');
  assert.match(item.folder_id, /^linux:/);
  await page.waitForFunction(() => document.querySelector('#content-area .file-row .fr-name')?.textContent === 'eins.txt');
  // The same path again adds nothing.
  await page.evaluate(() => addFolderToTarvo());
  assert.equal(await toast(page), 'Dieser Ordner ist bereits im Tarvo');
  assert.equal(await page.evaluate((p) => state.items.filter((i) => i.path === p).length, folder), 1);

  const picks = [
    { chosen: [existing, plain, dotted], toast: '2 Dateien hinzugefügt' },
    { chosen: [plain], toast: 'Diese Datei ist bereits im Tarvo' },
    { chosen: [join(root, 'add', 'später.txt')], toast: 'Datei hinzugefügt: später.txt' },
  ];
  for (const pick of picks) {
    await standIn(page, { select_files: pick.chosen });
    await page.evaluate(() => addFilesToTarvo());
    assert.equal(await toast(page), pick.toast);
  }
  const types = await page.evaluate(() => Object.fromEntries(state.items.map((i) => [i.name, i.type])));
  assert.deepEqual(types, { 'schon.txt': 'file', Quartal: 'folder', 'neu.md': 'file', 'Bericht.2024': 'folder', 'später.txt': 'file' });
  await storedWhen(appData, (s) => s.items?.length === 5);
  // A failing picker is reported.
  await standIn(page, { select_files: { reject: 'Keine Dateiauswahl verfuegbar' } });
  await page.evaluate(() => addFilesToTarvo());
  assert.equal(await toast(page), 'Fehler: Keine Dateiauswahl verfuegbar');
  assert.deepEqual(problems, []);
  await page.close();
});

// Renames through the real input dialog: types `name` and confirms. Once the rename is done
// the dialog is gone; a failure it says, and stays open for another name.
async function renameTo(page, path, name) {
  await page.evaluate((p) => { window.__renamed = _renameItem(encStr(p)); }, path);
  await page.waitForFunction(() => document.activeElement?.classList.contains('tkm-input'));
  await page.fill('.tkm-input', name);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('.tkm-prompt') || document.querySelector('.tkm-prompt .tkm-failed'));
  if (!await page.$('.tkm-prompt')) await page.evaluate(() => window.__renamed);
}

test('renaming on disk: levels below and project paths follow, a collision is reported', async () => {
  const share = join(root, 'ren', 'Docs');
  const red = write('ren/Docs/inner/geheim.txt');
  write('ren/Docs/offen.txt');
  write('ren/Docs/Belegt');
  const { page, problems } = await openPage({
    items: [
      { type: 'project', id: 'proj-1', name: 'P', folderPaths: [share], kiActive: true },
      { type: 'folder', name: 'Docs', path: share, kiActive: true },
    ],
    permissions: { [share]: 'green', [red]: 'red', [join(root, 'ren', 'Docsx')]: 'yellow' },
  });
  await page.evaluate(() => navigateTo(['Tarvo', 'Docs', 'inner']));
  await page.waitForFunction(() => document.querySelector('#content-area .fr-name')?.textContent === 'geheim.txt');

  // A collision: nothing changes, the command's text is shown in the dialog, which is then cancelled.
  await renameTo(page, join(share, 'offen.txt'), 'Belegt');
  assert.deepEqual(await page.$$eval('.tkm-prompt .tkm-failed > div > *', (lines) => lines.map((line) => line.textContent)),
    ['Umbenennen fehlgeschlagen', `Ziel existiert bereits: ${join(share, 'Belegt')}`]);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.__renamed), null);
  assert.ok(existsSync(join(share, 'offen.txt')));

  await renameTo(page, share, 'Dokumente');
  const moved = join(root, 'ren', 'Dokumente');
  assert.equal(await toast(page), 'Umbenannt: Dokumente');
  assert.ok(existsSync(join(moved, 'inner', 'geheim.txt')));
  const after = await page.evaluate((file) => ({
    file: getPermission(file), view: state.currentPath,
    item: state.items.find((i) => i.type === 'folder'), project: state.items.find((i) => i.type === 'project').folderPaths,
  }), join(moved, 'inner', 'geheim.txt'));
  assert.equal(after.file, 'red');
  assert.deepEqual(after.view, ['Tarvo', 'Dokumente', 'inner']);
  assert.deepEqual([after.item.name, after.item.path], ['Dokumente', moved]);
  assert.deepEqual(after.project, [moved]);
  // The renamed folder's own level is the program's answer once the rename is stored.
  await page.waitForFunction((folder) => getPermission(folder) === 'green', moved);
  // Stored under the new paths; a neighbour with the same start keeps its own level.
  const saved = await storedWhen(appData, (s) => s.permissions?.[join(moved, 'inner', 'geheim.txt')] === 'red');
  assert.equal(saved.permissions[moved], 'green');
  assert.equal(saved.permissions[join(root, 'ren', 'Docsx')], 'yellow');
  // The old path does not come back into the project, neither stored nor past a re-read.
  assert.deepEqual(saved.items[0].folderPaths, [moved]);
  await pastStateReread(page);
  assert.deepEqual(await page.evaluate(() => state.items[0].folderPaths), [moved]);
  assert.deepEqual((await storedWhen(appData, (s) => s.items)).items[0].folderPaths, [moved]);
  // The same name, or a cancelled prompt, calls nothing.
  const before = (await shim.calls()).length;
  await renameTo(page, moved, 'Dokumente');
  assert.equal(await page.evaluate(() => state.items[1].path), moved);
  assert.equal((await shim.calls()).length, before);
  assert.deepEqual(problems, []);
  await page.close();
});

// Moves the page's clock past its next re-read of the stored state (every 3 seconds) and
// waits until that re-read and the calls it brought about are answered.
async function pastStateReread(page) {
  const reads = (await bridgeCalls(page)).filter((name) => name === 'load_state').length;
  await page.clock.runFor(3000);
  await afterCall(page, 'load_state', reads + 1);
}

// Deletes through the real confirmation dialog. With `stopClock` the page's clock stands
// still from the confirmation on (until the test resumes it).
async function deleteFromDisk(page, path, name, alsoTarvo, { stopClock = false } = {}) {
  const done = page.evaluate(([p, n, both]) => _deleteFromDisk(encStr(p), encStr(n), both), [path, name, alsoTarvo]);
  await page.waitForSelector('.tkm-danger');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.tkm-warn').textContent, document.querySelector('.tkm-msg').textContent,
    document.querySelector('.tkm-detail').textContent]), ['Datei/Ordner dauerhaft löschen?', 'Diese Aktion kann NICHT rückgängig gemacht werden!', name]);
  if (stopClock) await pauseClock(page);
  await page.click('.tkm-danger');
  return done;
}

test('deleting from disk: the outcome is reported after the fact, the shared folder is paused meanwhile', async () => {
  const share = join(root, 'del', 'Ablage');
  const doomed = write(`del/Ablage/${HOSTILE}`);
  const stays = write('del/Ablage/bleibt.txt');
  const other = write('del/Anderes/x.txt');
  const { page, problems } = await openPage({
    items: [
      { type: 'project', id: 'proj-1', name: 'P', folderPaths: [dirname(other)], kiActive: true },
      { type: 'folder', name: 'Ablage', path: share, kiActive: true },
      { type: 'folder', name: 'Anderes', path: dirname(other), kiActive: true },
    ],
    permissions: { [dirname(other)]: 'green' },
  });
  await page.evaluate(() => navigateTo(['Tarvo', 'Ablage']));
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length === 2);
  // The answer of the deletion is held back until the test lets it through, to see the
  // shared folder paused meanwhile.
  await page.evaluate(() => {
    const real = window.tarvoInvoke;
    window.__release = null;
    window.__hold = true;
    window.tarvoInvoke = (command, args) => (command === 'delete_from_disk' && window.__hold
      ? new Promise((go) => { window.__release = go; }).then(() => real(command, args)) : real(command, args));
  });
  // The clock stands still meanwhile: the open folder's re-read would find the file still on
  // disk and draw it again.
  const deleted = deleteFromDisk(page, doomed, HOSTILE, false, { stopClock: true });
  await page.waitForFunction(() => window.__release !== null);
  assert.deepEqual(await page.evaluate(() => [state.items[1].kiActive, Array.from(document.querySelectorAll('#content-area .fr-name'), (e) => e.textContent)]),
    [false, ['bleibt.txt']]);
  assert.notEqual(await toast(page), `Gelöscht: ${HOSTILE}`);
  await page.clock.resume();
  await storedWhen(appData, (s) => s.items?.[1]?.kiActive === false);
  await page.evaluate(() => { window.__hold = false; window.__release(); });
  assert.equal(await deleted, true);
  assert.equal(await toast(page), `Gelöscht: ${HOSTILE}`);
  assert.equal(existsSync(doomed), false);
  assert.equal(await page.evaluate(() => state.items[1].kiActive), true);
  await storedWhen(appData, (s) => s.items?.[1]?.kiActive === true);

  // A path that is already gone: only the failure is shown, with the command's text.
  const gone = join(share, 'weg.txt');
  assert.equal(await deleteFromDisk(page, gone, 'weg.txt', false), false);
  assert.equal(await toast(page), `Löschen fehlgeschlagen: Pfad existiert nicht: ${gone}`);
  assert.equal(await page.$eval('#toast', (e) => e.classList.contains('error')), true);

  // A deletion that never finishes in the background is reported as failed, and the
  // entry comes back into the listing.
  await page.evaluate(() => { tarvoDeleteWatch.limitMs = 600; });
  await standIn(page, { delete_from_disk: null });
  assert.equal(await deleteFromDisk(page, stays, 'bleibt.txt', false), false);
  assert.equal(await toast(page), `Löschen fehlgeschlagen: ${stays}`);
  assert.equal(await page.evaluate(() => state.items[1].kiActive), true);
  await page.waitForFunction(() => document.querySelector('#content-area .fr-name')?.textContent === 'bleibt.txt');

  // Out of the app and off the disk: the shared folder leaves items, projects and levels;
  // the view it was in moves to the top.
  await page.evaluate(() => { navigateTo(['Tarvo', 'Anderes']); window.__answers = {}; });
  await page.waitForFunction(() => document.querySelector('#content-area .fr-name')?.textContent === 'x.txt');
  assert.equal(await deleteFromDisk(page, dirname(other), 'Anderes', true), true);
  assert.equal(existsSync(dirname(other)), false);
  const stored = () => storedWhen(appData, (s) => s.items?.length === 2 && !s.items.some((i) => i.path === dirname(other)));
  assert.deepEqual((await stored()).items[0].folderPaths, []);
  // Nor does it come back into its project with the next re-read of the stored state.
  await pastStateReread(page);
  assert.deepEqual(await page.evaluate((p) => [state.items[0].folderPaths, p in state.permissions, state.currentPath], dirname(other)),
    [[], false, ['Tarvo']]);
  assert.deepEqual((await stored()).items[0].folderPaths, []);
  assert.equal(await noScript(page), ',0');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the rename and delete toasts are texts of the name in every language, the name once at the end', async () => {
  const { page } = await openPage({ items: [] });
  const name = 'Akte $1 $2 <b>';
  const texts = await page.evaluate((n) => Object.keys(TARVO_LANG_MAP).map((language) => {
    state.profile = { ...state.profile, sprache: language };
    return [TARVO_LANG_MAP[language], t('toast_renamed', n), t('toast_deleted_disk', n)];
  }), name);
  assert.equal(texts.length, 15);
  const byCode = Object.fromEntries(texts.map(([code, ...both]) => [code, both]));
  assert.deepEqual(byCode.de, [`Umbenannt: ${name}`, `Gelöscht: ${name}`]);
  assert.deepEqual(byCode.en, [`Renamed: ${name}`, `Deleted: ${name}`]);
  for (const [code, ...both] of texts) {
    for (const text of both) {
      assert.ok(text.endsWith(`: ${name}`) && text.split('Akte').length === 2, `${code}: ${text}`);
    }
  }
  await page.close();
});

test('the open folder is read again within 3 seconds; rows open and enter on double click', async () => {
  const share = join(root, 'live');
  write('live/alt.txt');
  mkdirSync(join(share, 'Unter'), { recursive: true });
  const single = write('einzeln.txt');
  const { page, problems } = await openPage({ items: [
    { type: 'project', id: 'proj-1', name: 'P', folderPaths: [], kiActive: true },
    { type: 'folder', name: 'live', path: share, kiActive: true },
    { type: 'file', name: HOSTILE, path: single, kiActive: true },
  ] });
  // The shared entries' menu in the overview: open only for files, the project entry only
  // while projects exist.
  const menus = [
    { row: 3, items: ['Öffnen', 'Name kopieren', 'Zu Projekt hinzufügen', 'Umbenennen', 'Aus Tarvo entfernen', 'Aus Tarvo und Festplatte löschen'] },
    { row: 2, items: ['Name kopieren', 'Zu Projekt hinzufügen', 'Umbenennen', 'Aus Tarvo entfernen', 'Aus Tarvo und Festplatte löschen'] },
  ];
  for (const menu of menus) {
    await page.click(`#content-area .file-row:nth-of-type(${menu.row + 1})`, { button: 'right' });
    assert.deepEqual(await page.$$eval('.ctx-menu .ctx-item', (items) => items.map((i) => i.textContent)), menu.items);
    assert.equal(await page.$$eval('.ctx-menu .ctx-item.danger', (items) => items.length), 1);
    await page.keyboard.press('Escape');
    assert.equal(await page.$$eval('.ctx-menu', (m) => m.length), 0);
  }
  // Its rename entry asks with the name on disk preset.
  await page.click('#content-area .file-row:nth-of-type(4)', { button: 'right' });
  await page.click('.ctx-menu .ctx-item:has-text("Umbenennen")');
  await page.waitForFunction(() => document.activeElement?.classList.contains('tkm-input'));
  assert.equal(await page.$eval('.tkm-input', (i) => i.value), 'einzeln.txt');
  await page.keyboard.press('Escape');
  assert.equal(await noScript(page), ',0');

  await page.evaluate(() => navigateTo(['Tarvo', 'live']));
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length === 2);
  // On the stopped clock: 3 seconds after the last reading answered, a new name is drawn.
  await pauseClock(page);
  await bridgeIdle(page);
  write('live/neu.txt');
  const reads = async () => (await bridgeCalls(page)).filter((c) => c === 'read_directory').length;
  let before = await reads();
  await runClock(page, 3000);
  assert.ok((await reads()) > before, 'read again');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#content-area .fr-name'), (e) => e.textContent).includes('neu.txt'));
  // A changed content alone does not redraw.
  await page.evaluate(() => { document.querySelector('#content-area .file-list').dataset.mark = '1'; });
  write('live/alt.txt', 'länger als vorher');
  before = await reads();
  await runClock(page, 3300);
  assert.ok((await reads()) > before, 'read again');
  assert.equal(await page.$eval('#content-area .file-list', (e) => e.dataset.mark), '1');

  // A file row opens on double click only; a folder row enters on double click only.
  const rows = await page.$$eval('#content-area .file-row', (list) => list.map((r) => [r.querySelector('.fr-name').textContent,
    r.getAttribute('onclick'), / _(openFile|nav)\(/.test(r.getAttribute('ondblclick') || '')]));
  assert.deepEqual(rows.map((r) => [r[0], r[1], r[2]]), [['Unter', null, true], ['alt.txt', null, true], ['neu.txt', null, true]]);
  await page.click('#content-area .file-row.is-folder');
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo', 'live']);
  await page.dblclick('#content-area .file-row.is-folder');
  await page.waitForFunction(() => state.currentPath.join('/') === 'Tarvo/live/Unter');
  assert.deepEqual(problems, []);
  await page.close();
});

// The pending list as the delete tool writes it, one request per id: whole, through a
// scratch file and a rename, so a look of the page never reads a half-written list (an
// empty file is an empty list, which makes the watch forget the requests it has seen).
function pendDeletes(ids) {
  const requests = ids.map((id) => ({ id, path: join(root, `${id}.txt`), file_name: `${id}.txt`, file_size: '1 B',
    requested_at: '14.12.2026 12:00:00', requester: 'KI-App' }));
  writePending(JSON.stringify(requests, null, 2));
}

function writePending(text) {
  const file = join(appData.appDir, 'pending-deletes.json');
  writeFileSync(`${file}.tmp`, text);
  renameSync(`${file}.tmp`, file);
}

test('the delete watch asks for the popup once per new request', async () => {
  // The popup itself is a process of its own: its start is stood in for on the page,
  // and the first request is filed only once the stand-in is in place and no look of
  // the watch is under way (an answer read before the filing would come after it).
  pendDeletes([]);
  const { page } = await openPage({ items: [] });
  await standIn(page, { open_delete_popup: null });
  await pauseClock(page);
  await bridgeIdle(page);
  pendDeletes(['del_a']);
  const opened = () => page.evaluate(() => window.__stubbed.filter((c) => c.command === 'open_delete_popup').length);
  // The watch's own look (2 seconds after load, then every 3) asks once. The clock then
  // stands still: only the test's looks below read the list.
  await runClock(page, 3000);
  await page.waitForFunction(() => window.__stubbed.length === 1);
  const steps = [
    { ids: ['del_a'], popups: 1 },
    { ids: ['del_a', 'del_b'], popups: 2 },
    { ids: ['del_b', 'del_a'], popups: 2 },
    { ids: [], popups: 2 },
    { ids: ['del_a'], popups: 3 },
    { text: 'kein JSON', popups: 3 },
    { ids: ['del_a', 'del_c'], popups: 4 },
  ];
  for (const step of steps) {
    if (step.text) writePending(step.text); else pendDeletes(step.ids);
    await page.evaluate(() => tarvoCheckPendingDeletes());
    assert.equal(await opened(), step.popups, JSON.stringify(step));
  }
  // A failing popup start does not stop the watch.
  await page.evaluate(() => { window.__answers.open_delete_popup = { reject: 'Popup starten: kaputt' }; });
  pendDeletes(['del_d']);
  assert.equal(await page.evaluate(() => tarvoCheckPendingDeletes()), true);
  pendDeletes([]);
  await page.close();
});

test('the apps panel asks with its own dialog before an app is removed', async () => {
  const { page } = await openPage({ items: [] });
  await page.evaluate(() => {
    window.__reports = [];
    window.__redrawn = 0;
    window.tarvoReportErrorAuto = (text) => window.__reports.push(text);
    window._refreshAppsPanel = () => { window.__redrawn += 1; };
  });
  // The program's own remove_app answers the success path; a stand-in shows the failure.
  const cases = [
    { key: 'Escape', toast: null },
    { click: true, toast: null },
    { key: 'Enter', toast: `"${HOSTILE}" entfernt.`, reports: 0, redrawn: 1 },
    { click: '.apps-confirm-ok', stand: { remove_app: { reject: 'Schreibfehler' } }, toast: 'Fehler: Schreibfehler', reports: 1, redrawn: 1 },
  ];
  for (const c of cases) {
    if (c.stand) await standIn(page, c.stand);
    await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
    await page.evaluate((name) => _appsRemove(name), HOSTILE);
    await page.waitForSelector('.apps-confirm-ok');
    assert.equal(await page.evaluate(() => [document.activeElement.className, document.querySelector('.apps-confirm-card div').textContent].join('|')),
      `ip-btn apps-confirm-ok|App "${HOSTILE}" wirklich entfernen?`);
    if (c.key) await page.keyboard.press(c.key);
    else if (c.click === true) await page.mouse.click(5, 300);
    else await page.click(c.click);
    assert.equal(await page.$$eval('.apps-confirm-backdrop', (b) => b.length), 0);
    if (c.toast === null) {
      await page.clock.runFor(500);
      await bridgeIdle(page);
      assert.equal(await toast(page), '');
    } else {
      await toastIs(page, c.toast);
      assert.deepEqual(await page.evaluate(() => [window.__reports.length, window.__redrawn]), [c.reports, c.redrawn]);
    }
  }
  assert.equal(await noScript(page), ',0');
  await page.close();
});
