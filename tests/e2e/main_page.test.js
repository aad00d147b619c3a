// The main window's page in headless Chromium over the bridge shim, with the real
// commands on a temporary app-data folder and a generated folder tree: start-up, the
// three views and navigation, the level popup and its save, the power pill, the status
// bar, and names that look like markup.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, readFileSync, renameSync, readdirSync, statSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { createHash } from 'node:crypto';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, storedWhen, pageDir, HOSTILE, pauseClock, bridgeIdle, until, eventsOpen } from './bridge_shim.js';

let appData, shim, browser, tree;

function makeTree(root) {
  const files = {
    'Docs/a.txt': 'a', 'Docs/b.pdf': 'bb', 'Docs/X.txt': 'x', 'Docs/x.txt': 'y', 'Docs/sub/deep.md': '#',
    'Docs/sub/inner/z.csv': '1', 'Work/plan.docx': 'p', 'notes': 'n', 'Old/kept.txt': 'k',
    [`${HOSTILE}/${HOSTILE}.txt`]: 'h', [`${HOSTILE}/a&b`]: 'ab', [`${HOSTILE}/\u05e9\u05dc\u05d5\u05dd.txt`]: 'rtl',
  };
  for (const [rel, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, rel)), { recursive: true });
    writeFileSync(join(root, rel), text);
  }
  return root;
}

function baseState(extra = {}) {
  return {
    items: [
      { type: 'project', id: 'proj-1', name: 'Projekt A', folderPaths: [join(tree, 'Work'), '/gone/elsewhere'], kiActive: true },
      { type: 'folder', name: 'Docs', path: join(tree, 'Docs'), kiActive: true },
      { type: 'file', name: 'notes', path: join(tree, 'notes'), kiActive: false },
      { type: 'folder', name: 'Work', path: join(tree, 'Work'), kiActive: true },
    ],
    permissions: { [join(tree, 'Docs/X.txt')]: 'red', [join(tree, 'Docs/sub/inner/z.csv')]: 'green' },
    firstStart: false,
    activity_log_lang: 'en',  // a key the page does not own
    ...extra,
  };
}

function readState() {
  return JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));
}

// A fresh page on the stored state, after start-up has drawn it. The page runs on
// Playwright's clock at its own pace; a test stops it or skips ahead where the page's
// timers matter.
async function openPage(state) {
  if (state) appData.writeState(state);
  const page = await browser.newPage({ viewport: { width: 920, height: 620 } });
  await page.clock.install();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  await page.goto(shim.url);
  await page.waitForFunction(() => window.tarvoStateLoaded === true && document.querySelector('#content-area').children.length > 0);
  await page.waitForFunction(() => !document.querySelector('#content-area .loading-state'));
  return { page, problems };
}

const rowNames = (page) => page.$$eval('#content-area .file-row .fr-name', (cells) => cells.map((c) => c.textContent));
const crumbs = (page) => page.$eval('#breadcrumb', (bar) => bar.textContent);
// Navigation draws once the folder's listing has arrived; the breadcrumb tells when.
const shows = (page, trail) => page.waitForFunction((want) => document.getElementById('breadcrumb').textContent === want &&
  !document.querySelector('#content-area .loading-state'), trail);

before(async () => {
  appData = makeAppData();
  tree = makeTree(join(appData.root, 'tree'));
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

test('the page starts without errors, in its load order, with replaceable globals', async () => {
  const { page, problems } = await openPage(baseState());
  const scripts = await page.evaluate(() => Array.from(document.scripts, (s) => s.getAttribute('src')).filter(Boolean));
  assert.equal(scripts[0], '/__tarvo/bridge.js');
  assert.equal(scripts[1], 'main.bundle.js');
  assert.equal(scripts.at(-1), 'a11y.js');
  assert.ok(scripts.indexOf('i18n-complete.js') < scripts.indexOf('protected-files.js'));
  assert.ok(scripts.indexOf('tarvo-ui.js') < scripts.indexOf('team-tab.js'));
  const outcome = await page.evaluate(async () => {
    const names = ['loadState', 'saveState', 'getPermission', 'isPermissionInherited', 'setAmpel', 'resolveRealPath',
      'getCurrentEntries', 'removeFolderFromTarvo', 'tarvoFilterEntries', 'tarvoGrabScroll', 'tarvoApplyScroll',
      'toggleTarvoEnabled', 'scheduleSave', 'renderAll', 'renderContent', 'navigateTo', 'navigate', 'goBack', 'goForward',
      'goUp', 'updateNavButtons', 'updateBreadcrumb', '_nav', '_navProj', 'showAmpelPopup', 'renderAmpelPopup',
      'getAmpelLabels', '_showAmpel', 'updateStatus', 'showToast', 'openPanel', 'closePanel', 'showHints', 'dismissHints',
      'renderI18nElements', 'getFolders', 'getFiles', 'getFoldersAndFiles', 'getProjects', 'isInAnyProject',
      'getFolderProject', 'htmlText', 'pathAttr', 'encStr', 'encPath', 'fileIcon', 'getFileType', 'formatSize',
      'minimizeWindow', 'toggleMaximize', 'closeWindow', 'closeModal', 't'];
    const missing = names.filter((n) => typeof window[n] !== 'function');
    // A wrapper installed later is reached by the core's own calls and by markup handlers.
    let wrapped = 0;
    const kept = window.renderContent;
    window.renderContent = function () { wrapped += 1; return kept.apply(this, arguments); };
    document.querySelector('#content-area .file-row[ondblclick*="_navProj"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    await new Promise((done) => {
      const drawn = () => (state.currentPath[0] === 'PROJEKT' ? done() : requestAnimationFrame(drawn));
      drawn();
    });
    return { missing, wrapped, view: state.currentPath, lang: document.documentElement.lang, role: document.querySelector('.sidebar').getAttribute('role') };
  });
  assert.deepEqual(outcome.missing, []);
  assert.ok(outcome.wrapped >= 1);
  assert.deepEqual(outcome.view, ['PROJEKT', 'proj-1']);
  assert.equal(outcome.lang, 'de');
  assert.equal(outcome.role, 'navigation');
  // The window buttons reach the shell's window.
  await page.click('.tb-ctrl[data-tip="Minimieren"]');
  await until('the minimize call to reach the shell', async () => (await shim.calls()).some((c) => c.op === 'window.minimize'));
  assert.deepEqual(problems, []);
  await page.close();
});

test('overview, folder and project views with history, forward truncation and breadcrumb', async () => {
  const { page, problems } = await openPage(baseState());
  // Overview: the project, then the entries outside projects; Work shows only in its project.
  assert.deepEqual(await rowNames(page), ['Projekt A', 'Docs', 'notes']);
  const types = await page.$$eval('#content-area .file-row', (rows) => rows.map((r) => r.children[3].textContent));
  assert.deepEqual(types, ['Projekt', 'Dateiordner', 'NOTES-Datei']);
  assert.equal(await page.$eval('#content-area .file-row', (r) => r.children[4].textContent), '2 Elemente');
  assert.equal(await page.$eval('#btn-up', (b) => b.disabled), true);

  await page.dblclick('#content-area .file-row:nth-of-type(3)');  // Docs (after the header)
  await shows(page, 'Tarvo›Docs');
  // Folders first, then by lower-case name ("X.txt" and "x.txt" in the listing's order).
  const names = await rowNames(page);
  assert.deepEqual(names.slice(0, 3), ['sub', 'a.txt', 'b.pdf']);
  assert.deepEqual(names.slice(3).sort(), ['X.txt', 'x.txt']);
  assert.equal(await crumbs(page), 'Tarvo›Docs');
  assert.equal(await page.$eval('#st-files', (e) => e.textContent), '5 Elemente');
  const sizes = await page.$$eval('#content-area .file-row', (rows) => rows.map((r) => r.children[4].textContent));
  assert.deepEqual(sizes, ['--', '1 B', '2 B', '1 B', '1 B']);

  await page.dblclick('#content-area .file-row:nth-of-type(2)');  // sub
  await shows(page, 'Tarvo›Docs›sub');
  await page.evaluate(() => goBack());
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo', 'Docs']);
  assert.equal(await page.$eval('#btn-forward', (b) => b.disabled), false);
  // A new navigation after going back drops the forward entries.
  await page.evaluate(() => navigateTo(['Tarvo', 'Docs', 'sub', 'inner']));
  await page.evaluate(() => goBack());
  assert.deepEqual(await page.evaluate(() => [navHistory.stack.length, state.currentPath]), [3, ['Tarvo', 'Docs']]);
  await page.evaluate(() => goForward());
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo', 'Docs', 'sub', 'inner']);
  assert.equal(await page.$eval('#btn-forward', (b) => b.disabled), true);
  // The first crumb leads back to the overview; up from a project view too.
  await page.click('#breadcrumb .crumb:not(.current)');
  await page.waitForFunction(() => state.currentPath.length === 1);
  await page.evaluate(() => navigateTo(['PROJEKT', 'proj-1']));
  assert.equal(await crumbs(page), 'Tarvo›Projekt A');
  // The project row counts every path; the view lists only the shared ones.
  assert.deepEqual(await rowNames(page), ['Work']);
  await page.evaluate(() => goUp());
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo']);
  // Names no entry has.
  await page.evaluate(() => navigateTo(['PROJEKT', 'nope']));
  assert.equal(await page.$eval('#content-area h3', (h) => h.textContent), 'Projekt nicht gefunden');
  await page.evaluate(() => navigateTo(['Tarvo', 'Nirgends']));
  assert.equal(await page.$eval('#content-area h3', (h) => h.textContent), 'Ordner nicht gefunden');
  // A selection drag is no click.
  await page.evaluate(() => { tarvoClickGuard.moved = true; _nav(encPath(['Tarvo', 'Docs'])); });
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo', 'Nirgends']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a folder that cannot be listed shows its error, and retrying reads it again', async () => {
  const missing = join(tree, 'Vanished');
  const state = baseState();
  state.items.push({ type: 'folder', name: 'Vanished', path: missing, kiActive: true });
  const { page } = await openPage(state);
  await page.evaluate(() => navigateTo(['Tarvo', 'Vanished']));
  await page.waitForSelector('#content-area .error-state');
  assert.match(await page.$eval('#content-area .error-text', (e) => e.textContent), /^Pfad existiert nicht: .*Vanished$/);
  // The clock stops, so the open folder's own re-read does not find the folder first; a
  // re-read already under way is answered before the folder comes back.
  await pauseClock(page);
  await bridgeIdle(page);
  mkdirSync(missing);
  writeFileSync(join(missing, 'back.txt'), 'b');
  await page.click('#content-area .error-state button');
  await page.waitForFunction(() => document.querySelector('#content-area .fr-name')?.textContent === 'back.txt');
  await page.close();
});

test('levels: the program\'s answers, popup, cascade and the debounced save', async () => {
  const { page, problems } = await openPage(baseState({
    permissions: {
      [join(tree, 'Docs/X.txt')]: 'red',
      [join(tree, 'Docs/sub/inner/z.csv')]: 'green',
      '/': 'green',
      'C:\\Users\\Ann\\Bericht.TXT': 'orange',
    },
  }));
  const cases = [
    // [path, level, inherited], as the AI's resolver answers them
    [join(tree, 'Docs/X.txt'), 'red', false],
    [join(tree, 'Docs/x.txt'), 'yellow', true],  // another file on Linux, not the red one
    [join(tree, 'Docs/sub/inner/z.csv'), 'green', false],
    [join(tree, 'Docs/sub/inner'), 'yellow', true],  // levels above a share do not reach into it
    [join(tree, 'Docs'), 'green', true],  // the share itself inherits "/"'s green
    ['C:/Users/Ann/Bericht.TXT', 'orange', false],  // a key written on Windows, asked in "/" form
    ['c:/users/ann/bericht.txt', 'yellow', true],  // only the asked path is lower-cased, never a stored key
    ['__project__:proj-1', 'yellow', true],
  ];
  const paths = cases.map((c) => c[0]);
  // Paths no row shows are asked for on first sight.
  await page.waitForFunction((list) => list.every((p) => getPermission(p) !== ''), paths);
  const seen = await page.evaluate((list) => list.map((p) => [p, getPermission(p), isPermissionInherited(p)]), paths);
  assert.deepEqual(seen, cases);

  // The popup opens at the Docs row's button with green active; a second click closes it.
  const docsButton = '#content-area .file-row:nth-of-type(3) .ampel';
  await page.click(docsButton);
  assert.equal(await page.$eval('#ap', (p) => p.classList.contains('show')), true);
  assert.equal(await page.$eval('#ap .ap-opt.active', (o) => o.dataset.l), 'green');
  // Below the button, right edges aligned (the placement, not the 4 px slide of the fade).
  const placed = await page.$eval('#ap', (p) => [parseFloat(p.style.top), innerWidth - parseFloat(p.style.right)]);
  const button = await page.$eval(docsButton, (b) => { const r = b.getBoundingClientRect(); return [r.bottom + 4, r.right]; });
  // The button grows by a tenth under the pointer, so its edges move by a pixel or two.
  assert.ok(Math.abs(placed[0] - button[0]) <= 2 && Math.abs(placed[1] - button[1]) <= 2, `${placed} vs ${button}`);
  await page.click(docsButton);
  assert.equal(await page.$eval('#ap', (p) => p.classList.contains('show')), false);

  // Orange on Docs: stored in NFC, levels below follow, the row redraws, the state file holds it.
  await page.click(docsButton);
  await page.click('#ap .ap-opt[data-l="orange"]');
  // The toast says it once the save has answered that it is written.
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Kopie bearbeiten');
  // The row shows the program's answer once the save is through.
  await page.waitForFunction((b) => document.querySelector(`${b} .ampel-sq`)?.dataset.l === 'orange', docsButton);
  assert.equal(await page.$eval(`${docsButton} .ampel-sq`, (s) => [s.dataset.l, s.classList.contains('inherited')].join()), 'orange,false');
  const stored = await storedWhen(appData, (saved) => saved.permissions?.[join(tree, 'Docs')] === 'orange');
  assert.equal(stored.permissions[join(tree, 'Docs')], 'orange');
  assert.equal(stored.permissions[join(tree, 'Docs/X.txt')], 'orange');
  assert.equal(stored.permissions[join(tree, 'Docs/sub/inner/z.csv')], 'orange');
  assert.equal(stored.activity_log_lang, 'en');
  // Read back through the command the page itself uses.
  const reread = await page.evaluate(async () => JSON.parse(await window.__TARVO__.core.invoke('load_state')).permissions);
  assert.equal(reread[join(tree, 'Docs')], 'orange');

  // A project level reaches the project's entries.
  await page.evaluate(() => { currentAmpelFilePath = '__project__:proj-1'; setAmpel('green'); });
  await storedWhen(appData, (saved) => saved.permissions?.[join(tree, 'Work')] === 'green');

  // A burst of changes is saved once, half a second after the last: on the stopped clock.
  await pauseClock(page);
  await page.evaluate(() => {
    window.__saves = [];
    const kept = window.__keptSave = window.saveState;
    window.saveState = function () { window.__saves.push(kept.apply(this, arguments)); return window.__saves.at(-1); };
    scheduleSave(); scheduleSave();
  });
  await page.clock.runFor(300);
  await page.evaluate(() => scheduleSave());
  await page.clock.runFor(499);
  const early = await page.evaluate(() => window.__saves.length);
  await page.clock.runFor(1);
  const due = await page.evaluate(() => window.__saves.length);
  await page.clock.runFor(1000);
  const count = await page.evaluate(async () => {
    window.saveState = window.__keptSave;
    // A save still on its way would land in the next test's state file.
    await Promise.allSettled(window.__saves);
    return window.__saves.length;
  });
  assert.deepEqual([early, due, count], [0, 1, 1]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('levels are refused for protected files and under a policy that fixes them', async () => {
  const rows = [
    [{ protected_files: { patterns: ['*.TXT'], useDefaults: false, ignored: [] } },
      'Geschützte Datei: Ihr Name passt zu einem Schutzmuster. Sie bleibt für die KI gesperrt; die Stufe lässt sich hier nicht ändern.'],
    [{ policy_cache: JSON.stringify({ user_can_change_permissions: false }) }, 'Die Ampel-Farben legt deine Firma fest.'],
  ];
  for (const [extra, notice] of rows) {
    const { page } = await openPage(baseState(extra));
    const target = join(tree, 'Docs/a.txt');
    const outcome = await page.evaluate(async (path) => {
      currentAmpelFilePath = path;
      const stored = await setAmpel('green');
      return [stored, getPermission(path), document.getElementById('toast').textContent, path in state.permissions];
    }, target);
    assert.deepEqual(outcome, [false, extra.protected_files ? 'red' : 'yellow', notice, false]);
    await page.close();
  }
});

test('the power pill flips the switch and follows the program\'s event', async () => {
  const { page, problems } = await openPage(baseState({ tarvo_enabled: true }));
  const pill = () => page.$eval('#tb-power-btn', (b) => [b.classList.contains('tarvo-off'), b.querySelector('.pw-label').textContent, (b.getAttribute('data-tip') ?? '').length > 0]);
  assert.deepEqual(await pill(), [false, 'Aktiv', true]);
  await page.click('#tb-power-btn');
  await page.waitForFunction(() => document.getElementById('tb-power-btn').classList.contains('tarvo-off'));
  assert.equal(readState().tarvo_enabled, false);
  assert.deepEqual(await pill(), [true, 'Pausiert', true]);
  // The program's own event can flip the pill before the command's answer brings the toast.
  await page.waitForFunction(() => /pausiert/.test(document.getElementById('toast').textContent));
  await shim.emit('tarvo-enabled-changed', true);
  await page.waitForFunction(() => !document.getElementById('tb-power-btn').classList.contains('tarvo-off'));
  assert.deepEqual(await pill(), [false, 'Aktiv', true]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('while Tarvo is off the status bar says so, switched from the header, from the tray or before the start', async () => {
  const items = baseState().items.filter((i) => i.type !== 'file');
  const says = (page, text) => page.waitForFunction((want) => document.getElementById('st-active').textContent === want, text);
  const off = 'Tarvo ist pausiert – keine KI hat Zugriff';
  const on = 'Alle Ordner aktiv für KI';
  const { page, problems } = await openPage(baseState({ items, tarvo_enabled: true }));
  await eventsOpen(page);
  await says(page, on);
  // The header switch, off and on again.
  await page.click('#tb-power-btn');
  await says(page, off);
  await page.click('#tb-power-btn');
  await says(page, on);
  // The tray's item, while the window is open: the program switches and tells the page.
  const tray = () => fetch(shim.url + '__tarvo/tray', { method: 'POST', body: JSON.stringify({ id: 'toggle' }) });
  await tray();
  await says(page, off);
  assert.equal(readState().tarvo_enabled, false);
  // Drawn anew for another reason, the status bar still says so.
  await page.evaluate(() => navigateTo(['Tarvo', 'Docs']));
  await shows(page, 'Tarvo›Docs');
  await page.evaluate(() => navigateTo(['Tarvo']));
  await shows(page, 'Tarvo');
  assert.equal(await page.$eval('#st-active', (e) => e.textContent), off);
  await tray();
  await says(page, on);
  await page.close();

  // Started while off, in another language: said from the first drawing and after the change.
  const again = await openPage(baseState({ items, tarvo_enabled: false }));
  await says(again.page, off);
  await again.page.evaluate(() => onLangChange('English'));
  await says(again.page, 'Tarvo is paused – no AI has access');
  await storedWhen(appData, (saved) => saved.profile?.sprache === 'English');
  await again.page.click('#tb-power-btn');
  await says(again.page, 'All folders active for AI');
  assert.deepEqual(problems.concat(again.problems), []);
  await again.page.close();
});

test('the status bar counts entries, active ones and the cached sizes', async () => {
  // The sizes of the files in the shared folders' listings; a folder counts nothing.
  const listed = ['Docs', 'Work'].flatMap((f) => readdirSync(join(tree, f)).map((n) => statSync(join(tree, f, n)))
    .map((s) => (s.isDirectory() ? 0 : s.size)));
  const total = listed.reduce((a, b) => a + b, 0);
  const stored = total < 1024 ? `${total} B` : `${Math.round(total / 1024)} KB`;
  const rows = [
    // [state items, files, active, storage]
    [[], '0 Elemente', 'Keine Ordner im Tarvo', '–'],
    [baseState().items, '3 Elemente', '2 von 3 Ordnern aktiv', stored],
    [baseState().items.map((i) => ({ ...i, kiActive: false })), '3 Elemente', 'Kein Ordner aktiv', stored],
    [baseState().items.filter((i) => i.type !== 'file'), '2 Elemente', 'Alle Ordner aktiv für KI', stored],
  ];
  for (const [items, files, active, storage] of rows) {
    const { page } = await openPage(baseState({ items }));
    const bar = await page.evaluate(() => ['st-files', 'st-active', 'st-storage'].map((id) => document.getElementById(id).textContent));
    assert.deepEqual(bar, [files, active, storage], JSON.stringify(items.map((i) => i.name)));
    if (!items.length) assert.equal(await page.$eval('#content-area h2', (h) => h.textContent), 'Willkommen bei Tarvo');
    await page.close();
  }
});

test('a shared folder whose path vanished is followed by its identity, levels and all', async () => {
  const probe = await browser.newPage();
  await probe.goto(shim.url + 'index.html');
  await probe.waitForFunction(() => !!window.__TARVO__);
  const id = await probe.evaluate((path) => window.__TARVO__.core.invoke('get_folder_id', { path }).then((a) => a.id), join(tree, 'Old'));
  await probe.close();
  renameSync(join(tree, 'Old'), join(tree, 'Renamed'));
  const withBirth = /:\d+\.\d{9}$/.test(id);
  const { page } = await openPage(baseState({
    items: [
      { type: 'folder', name: 'Old', path: join(tree, 'Old'), kiActive: true, folder_id: id },
      // The same identity without its birth time is not trusted to follow anything.
      { type: 'folder', name: 'Alt', path: join(tree, 'Alt'), kiActive: true, folder_id: id.replace(/:\d+\.\d{9}$/, '') },
    ],
    permissions: { [join(tree, 'Old/kept.txt')]: 'red' },
  }));
  const items = await page.evaluate(() => state.items.map((i) => [i.name, i.path]));
  if (withBirth) {
    assert.deepEqual(items, [['Renamed', join(tree, 'Renamed')], ['Alt', join(tree, 'Alt')]]);
    await page.waitForFunction((p) => getPermission(p) === 'red', join(tree, 'Renamed/kept.txt'));
    await storedWhen(appData, (saved) => saved.items?.[0]?.path === join(tree, 'Renamed'));
  } else {
    // A file system without birth times: nothing may be followed.
    assert.deepEqual(items, [['Old', join(tree, 'Old')], ['Alt', join(tree, 'Alt')]]);
  }
  renameSync(join(tree, 'Renamed'), join(tree, 'Old'));
  await page.close();
});

test('names that look like markup are drawn literally in list, crumbs, sidebar and toast', async () => {
  const folder = join(tree, HOSTILE);
  const { page, problems } = await openPage(baseState({
    items: [{ type: 'folder', name: HOSTILE, path: folder, kiActive: true }],
  }));
  assert.equal(await page.$eval('#sb-items .tree-name', (e) => e.textContent), HOSTILE);
  assert.deepEqual(await rowNames(page), [HOSTILE]);
  await page.dblclick('#content-area .file-row:nth-of-type(2)');
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length === 3);
  assert.deepEqual((await rowNames(page)).sort(), [`${HOSTILE}.txt`, 'a&b', '\u05e9\u05dc\u05d5\u05dd.txt'].sort());
  assert.equal(await crumbs(page), `Tarvo›${HOSTILE}`);
  // Its level popup and level work with the name as the path's last part.
  await page.click('#content-area .file-row:nth-of-type(2) .ampel');
  await page.click('#ap .ap-opt[data-l="red"]');
  const firstPath = await page.evaluate(() => getCurrentEntries()[0].path);
  await storedWhen(appData, (saved) => saved.permissions?.[firstPath] === 'red');
  // Its toast comes once the save has answered.
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Gesperrt');
  // Taking it out of the app names it in the toast, as text.
  await page.evaluate((name) => { window.tarvoConfirm = () => true; return removeFolderFromTarvo(name); }, HOSTILE);
  assert.equal(await page.$eval('#toast', (e) => e.textContent), `Ordner entfernt: ${HOSTILE}`);
  await storedWhen(appData, (saved) => !saved.items.some((i) => i.path === folder));
  assert.equal(await page.evaluate(() => [window.__pwned, document.querySelectorAll('img[src="x"]').length].join()), ',0');
  assert.deepEqual(problems, []);
  await page.close();
});

test('row utilities', async () => {
  const { page } = await openPage(baseState());
  const sizes = await page.evaluate(() => [0, 1023, 1024, 1536, 1048576, 1073741824].map(formatSize));
  assert.deepEqual(sizes, ['--', '1023 B', '1 KB', '2 KB', '1.0 MB', '1.0 GB']);
  const kinds = await page.evaluate(() => [
    getFileType({ entry_type: 'file', extension: 'iso' }), getFileType({ entry_type: 'file', extension: 'PPTX' }),
    getFileType({ entry_type: 'file', extension: '' }), getFileType({ entry_type: 'directory', extension: '' }),
    getFileType('md'), getFileType('7z'),
  ]);
  assert.deepEqual(kinds, ['ISO-Datei', 'PowerPoint', 'Datei', 'Dateiordner', 'Markdown', '7-Zip-Archiv']);
  const icons = await page.evaluate(() => ['a.DOCX', 'b.pdf', 'c.jpeg', 'd.csv', 'e', '.txt'].map((n) => fileIcon(n).match(/ico-(\w+)/)[1]));
  assert.deepEqual(icons, ['doc', 'pdf', 'img', 'sheet', 'text', 'text']);
  const escaped = await page.evaluate(() => [htmlText(`<a href="x">'&'</a>`), pathAttr(`"'<&>`), encStr(`it's (x)!*~`)]);
  assert.deepEqual(escaped, ['&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;', '&quot;&#39;&lt;&amp;>', 'it%27s%20%28x%29%21%2A%7E']);
  await page.close();
});

test('with inline handlers blocked by the policy, the head script runs them itself', async () => {
  appData.writeState(baseState());
  const page = await browser.newPage({ viewport: { width: 920, height: 620 } });
  const messages = [];
  page.on('console', (m) => messages.push(m.text()));
  // A policy with script hashes makes the browser ignore 'unsafe-inline' for handlers.
  await page.route(shim.url, async (route) => {
    const response = await route.fetch();
    const body = await response.text();
    const hashes = [...body.matchAll(/<script>([\s\S]*?)<\/script>/g)]
      .map((m) => `'sha256-${createHash('sha256').update(m[1]).digest('base64')}'`);
    const policy = `default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval' ${hashes.join(' ')}; ` +
      "style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'";
    await route.fulfill({ response, body, headers: { ...response.headers(), 'content-security-policy': policy } });
  });
  await page.goto(shim.url);
  await page.waitForFunction(() => window.tarvoStateLoaded === true && document.querySelector('#content-area .file-row'));
  assert.ok(messages.includes('[TARVO] CSP blockiert Inline-Handler - Delegation-Fallback aktiv.'), messages.join('\n'));
  // The level button's handler stops the event: the popup opens and the row stays put.
  await page.click('#content-area .file-row:nth-of-type(3) .ampel');
  assert.equal(await page.$eval('#ap', (p) => p.classList.contains('show')), true);
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo']);
  // The row's own handler navigates.
  await page.dblclick('#content-area .file-row:nth-of-type(3) .fr-name');
  await page.waitForFunction(() => state.currentPath.join('/') === 'Tarvo/Docs');
  await page.close();
});

test('keyboard: rows, Escape for the dialog and the drawers, right-to-left for Arabic', async () => {
  const { page, problems } = await openPage(baseState());
  const focused = () => page.evaluate(() => document.activeElement.querySelector('.fr-name')?.textContent);
  await page.focus('#content-area .file-row');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), 'Docs');
  await page.keyboard.press('End');
  assert.equal(await focused(), 'notes');
  await page.keyboard.press('ArrowDown');  // stays on the last row
  assert.equal(await focused(), 'notes');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => state.currentPath.join('/') === 'Tarvo/Docs');

  await page.evaluate(() => { openPanel('settings'); document.getElementById('modal-ov').classList.add('show'); });
  const shown = () => page.evaluate(() => [document.getElementById('modal-ov').classList.contains('show'),
    document.getElementById('panel-settings').classList.contains('open')]);
  await page.keyboard.press('Escape');
  assert.deepEqual(await shown(), [false, true]);
  await page.keyboard.press('Escape');
  assert.deepEqual(await shown(), [false, false]);
  assert.equal(await page.$eval('#panel-ki .ip-close', (b) => b.getAttribute('aria-label')), 'Schließen');

  await page.evaluate(() => { window._appLang = 'ar'; });
  // The page's periodic synchronisation, every 1.5 s, takes the code over.
  await page.clock.runFor(1500);
  await page.waitForFunction(() => document.documentElement.dir === 'rtl' && document.documentElement.lang === 'ar');
  await page.evaluate(() => { window._appLang = 'fr'; });
  await page.clock.runFor(1500);
  await page.waitForFunction(() => document.documentElement.dir === 'ltr');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the first-start hints show once and are not shown again after the save', async () => {
  const { page } = await openPage({ items: [] });
  await page.waitForSelector('#hints-overlay');
  assert.equal(await page.$eval('#hints-overlay h2', (h) => h.textContent), 'Willkommen bei Tarvo');
  await page.click('#hints-overlay .hints-skip');
  assert.equal(await page.$('#hints-overlay'), null);
  await storedWhen(appData, (saved) => saved.firstStart === false);
  await page.close();
  const again = await openPage();
  // The hints come 400 ms after a first start's state has loaded.
  await again.page.clock.runFor(1000);
  assert.equal(await again.page.$('#hints-overlay'), null);
  await again.page.close();
});
