// The level teal in the main window, in headless Chromium over the bridge shim with the
// real commands on a temporary app-data folder: the option in the level chooser, the
// restore entry of the context menus over backups that a real MCP server made, the restore
// itself, the page's sync with the state file and the help drawer's teal entry. (The
// levels of keys written on Windows are the program's: tests/core/resolver_test.cpp.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { makeAppData, connect } from './harness.js';
import { startPageSession, stopPageSession, storedWhen, openMainPage, pageDir, shotDir, HOSTILE, writeUnder } from './bridge_shim.js';

let appData, shim, browser, root;

const write = (rel, text) => writeUnder(root, rel, text);

const readState = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));

// Changes `paths` (all teal) through a real "tarvo --mcp", so that the program itself makes
// the backups and records them in the state file.
async function changeThroughServer(state, changes) {
  appData.writeState({ firstStart: false, ...state });
  const { client } = await connect(appData);
  try {
    for (const [path, content] of changes) {
      const answer = await client.callTool({ name: 'tarvo_write_file', arguments: { path, content } });
      assert.match(answer.content[0].text, /Backup: /, `no backup for ${path}: ${answer.content[0].text}`);
    }
  } finally {
    await client.close();
  }
  return readState();
}

const openPage = (state) => openMainPage(browser, shim, appData, state, { consoleErrors: true });

// The page's copy of the backups once its first sync has run.
const synced = (page) => page.waitForFunction(() => Object.keys(state.backups).length > 0);
const toastIs = (page, text) => page.waitForFunction((want) => document.getElementById('toast').textContent === want, text);

// The open menu's entries, with the restore entry marked "*".
const menuEntries = (page) => page.evaluate(() => (contextMenu ? Array.from(contextMenu.children, (e) =>
  (e.classList.contains('ctx-divider') ? '|' : (e.hasAttribute('data-restore') ? '*' : '') + e.textContent +
    (e.classList.contains('danger') ? '!' : ''))) : null));

// Opens a menu through its builder and waits for its wrapper (backups synced, entry added).
const openMenu = (page, builder, args) => page.evaluate(async ([name, list]) => {
  const event = new MouseEvent('contextmenu', { clientX: 200, clientY: 150, bubbles: true, cancelable: true });
  await window[name](event, ...list);
}, [builder, args]);

before(async () => {
  appData = makeAppData();
  root = join(appData.root, 'files');
  mkdirSync(root, { recursive: true });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

test('the teal option stands between orange and green, speaks the page language and sets teal', async () => {
  const share = join(root, 'wahl');
  write('wahl/a.txt');
  const { page, problems } = await openPage({ items: [{ type: 'folder', name: 'wahl', path: share, kiActive: true }] });
  const button = '#content-area .file-row:nth-of-type(2) .ampel';
  await page.click(button);
  const options = await page.$$eval('#ap .ap-opt', (all) => all.map((o) => [o.dataset.l, o.getAttribute('data-tip') ?? '', o.querySelector('.ap-label').textContent,
    o.querySelector('.ap-desc').textContent, o.querySelector('.ap-sq2 svg') !== null]));
  assert.deepEqual(options.map((o) => o[0]), ['red', 'yellow', 'orange', 'teal', 'green']);
  assert.deepEqual(options[3], ['teal', 'Backup', 'Backup', 'KI darf bearbeiten, Backup wird automatisch erstellt', true]);
  assert.equal(await page.$eval('#ap .ap-opt[data-l="teal"] .ap-sq2', (s) => getComputedStyle(s).backgroundColor), 'rgb(0, 128, 128)');

  await page.click('#ap .ap-opt[data-l="teal"]');
  await toastIs(page, 'Backup');
  await page.waitForFunction((b) => document.querySelector(`${b} .ampel-sq`)?.dataset.l === 'teal', button);
  await storedWhen(appData, (saved) => saved.permissions?.[share] === 'teal');

  // The texts follow the profile's language each time the chooser is drawn.
  const languages = [
    ['English', 'Backup', 'AI may edit, backup is created automatically'],
    ['Polski', 'Kopia zapasowa', 'AI może edytować, automatyczna kopia zapasowa'],
    ['日本語', 'バックアップ', 'AIが編集可、自動バックアップ'],
    ['Deutsch', 'Backup', 'KI darf bearbeiten, Backup wird automatisch erstellt'],
  ];
  for (const [language, label, desc] of languages) {
    const drawn = await page.evaluate((name) => {
      state.profile.sprache = name;
      renderAmpelPopup();
      const option = document.querySelector('#ap .ap-opt[data-l="teal"]');
      return [option.querySelector('.ap-label').textContent, option.querySelector('.ap-desc').textContent, getAmpelLabels().teal];
    }, language);
    assert.deepEqual(drawn, [label, desc, label], language);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('the restore entry appears only for the backup of exactly that path, before the first danger entry', async () => {
  // Two files that differ only in case; the upper-case one is teal and gets a real backup,
  // and so does a file two levels below a teal folder.
  const upper = write('fall/Bericht.txt', 'alt');
  const lower = write('fall/bericht.txt', 'klein');
  const tealFolder = join(root, 'Projekte');
  const deep = write('Projekte/Ebene 1/Birne.txt', 'Birne');
  const items = [
    { type: 'project', id: 'proj-1', name: 'P', folderPaths: [upper, lower], kiActive: true },
    { type: 'folder', name: 'fall', path: dirname(upper), kiActive: true },
    { type: 'file', name: 'Bericht.txt', path: upper, kiActive: true },
    { type: 'file', name: 'bericht.txt', path: lower, kiActive: true },
    { type: 'folder', name: 'Projekte', path: tealFolder, kiActive: true },
  ];
  const stored = await changeThroughServer({ items, permissions: { [upper]: 'teal', [tealFolder]: 'teal' } },
    [[upper, 'neu'], [deep, 'Birne neu']]);
  assert.equal(stored.backups[upper], join(root, 'fall/Bericht_Backup.txt'));
  assert.equal(stored.backups[deep], join(root, 'Projekte_Backup/Ebene 1_Backup/Birne_Backup.txt'));

  const { page, problems } = await openPage(readState());
  await synced(page);

  // The lookup, as a table: the path as shown on Linux, and keys written on Windows.
  const cases = [
    [upper, true],
    [lower, false],  // a case variant: a file of its own
    [join(root, 'FALL/Bericht.txt'), false],
    [deep, true],
    [join(root, 'projekte/Ebene 1/Birne.txt'), false],
    [join(root, 'fall/Bericht_Backup.txt'), false],  // the copy itself
    ['', false],
  ];
  assert.deepEqual(await page.evaluate((list) => list.map(([path]) => [path, hasBackup(path)]), cases), cases);
  const windows = [
    ['C:\\Kunden\\Angebot.docx', { 'c:/kunden/angebot.docx': 'C:/Kunden/Angebot_Backup.docx' }, true],
    ['C:\\KUNDEN\\ANGEBOT.DOCX', { 'c:/kunden/angebot.docx': 'C:/Kunden/Angebot_Backup.docx' }, true],
    ['C:\\Projekte\\Ebene 1\\Birne.docx', { 'c:/projekte/ebene 1/birne.docx': 'C:/Projekte_Backup/Ebene 1_Backup/Birne_Backup.docx' }, true],
    ['C:\\Kunden\\README', { 'c:/kunden/readme': 'C:/Kunden/README_Backup' }, true],
    ['C:\\Kunden\\.gitignore', { 'c:/kunden/.gitignore': 'C:/Kunden/.gitignore_Backup' }, true],
    ['C:\\Kunden\\archiv.tar.gz', { 'c:/kunden/archiv.tar.gz': 'C:/Kunden/archiv.tar_Backup.gz' }, true],
    ['C:\\Kunden\\Angebot.docx', { 'c:/kunden/angebot.docx': '' }, false],
    ['C:\\Kunden\\Angebot.docx', { 'c:/kunden/angebot.docx': 'C:/Anderswo/Angebot_Backup.docx' }, false],
    // Keys as the backup writes them on Linux: the path as spelled; a marked copy wherever
    // it moved to with its folder; an unmarked one (an earlier version's lower-cased key,
    // which also names other spellings) only where this file's backup goes.
    ['/home/u/Ordner/Bericht.txt', { '/home/u/Ordner/Bericht.txt': '/home/u/Umbenannt/Bericht_Backup.txt' }, true,
      { '/home/u/Umbenannt/Bericht_Backup.txt': { device: 1, inode: 2, sha256: 'ab' } }],
    ['/home/u/Ordner/Bericht.txt', { '/home/u/Ordner/Bericht.txt': '/home/u/Umbenannt/Bericht_Backup.txt' }, false],
    ['/home/u/Ordner/BERICHT.TXT', { '/home/u/Ordner/Bericht.txt': '/home/u/Ordner/Bericht_Backup.txt' }, false],
    ['/home/u/Bericht.txt', { '/home/u/bericht.txt': '/home/u/Bericht_Backup.txt' }, true],
    ['/home/u/bericht.txt', { '/home/u/bericht.txt': '/home/u/Bericht_Backup.txt' }, false],
  ];
  const seen = await page.evaluate((list) => {
    const kept = [state.backups, state.backupMarks];
    const out = list.map(([path, backups, , marks]) => {
      state.backups = backups;
      state.backupMarks = marks || {};
      return hasBackup(path);
    });
    [state.backups, state.backupMarks] = kept;
    return out;
  }, windows);
  assert.deepEqual(seen, windows.map((c) => c[2]));

  // The shared entries' and the project entries' menus.
  const menus = [
    ['showRootContextMenu', ['Projekte', tealFolder], false],
    ['showRootContextMenu', ['Bericht.txt', upper], true],
    ['showRootContextMenu', ['bericht.txt', lower], false],
    ['showProjFolderCtx', ['proj-1', upper, 'Bericht.txt'], true],
    ['showProjFolderCtx', ['proj-1', lower, 'bericht.txt'], false],
  ];
  for (const [builder, args, offered] of menus) {
    await openMenu(page, builder, await page.evaluate((list) => list.map(encStr), args));
    const entries = await menuEntries(page);
    const at = entries.findIndex((e) => e.startsWith('*'));
    assert.equal(at >= 0, offered, `${builder} ${args[1]}: ${entries}`);
    if (offered) {
      assert.equal(entries[at], '*Original wiederherstellen');
      assert.equal(entries[at - 1], '|');
      const danger = entries.findIndex((e) => e.endsWith('!'));
      assert.equal(danger, at + 1, `before the first danger entry: ${entries}`);
    }
    await page.evaluate(() => closeContextMenu());
  }

  // The folder view's menu: files only, by the folder on view and the name.
  await page.evaluate(() => navigateTo(['Tarvo', 'Projekte', 'Ebene 1']));
  await page.waitForFunction(() => state.currentPath.length === 3 && !document.querySelector('#content-area .loading-state'));
  for (const [name, folder, offered] of [['Birne.txt', false, true], ['Birne.txt', true, false], ['birne.txt', false, false]]) {
    await openMenu(page, 'showFileContextMenu', [await page.evaluate((n) => encStr(n), name), folder]);
    assert.equal((await menuEntries(page)).some((e) => e.startsWith('*')), offered, `${name} ${folder}`);
    await page.evaluate(() => closeContextMenu());
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('restore through the real command: refused, done, kept, failed', async () => {
  // A folder whose name looks like markup: the path reaches the dialog as text only.
  const original = write(`${HOSTILE}/Brief.txt`, 'Original\n');
  const copy = join(root, HOSTILE, 'Brief_Backup.txt');
  const items = [
    { type: 'folder', name: HOSTILE, path: dirname(original), kiActive: true },
    { type: 'file', name: 'Brief.txt', path: original, kiActive: true },
  ];
  await changeThroughServer({ items, permissions: { [original]: 'teal' } }, [[original, 'Entwurf\n']]);
  assert.equal(readFileSync(copy, 'utf8'), 'Original\n');
  assert.equal(readFileSync(original, 'utf8'), 'Entwurf\n');

  const { page, problems } = await openPage(readState());
  await synced(page);
  await page.evaluate(() => {
    window.__restores = [];
    const real = window.tarvoInvoke;
    window.tarvoInvoke = function (command, args) {
      if (command === 'restore_from_backup') window.__restores.push(args);
      return real(command, args);
    };
  });
  const row = '#content-area .file-row:has-text("Brief.txt")';
  const chooseRestore = async () => {
    await page.click(row, { button: 'right' });
    await page.click('.ctx-menu .ctx-item[data-restore]');
    await page.waitForSelector('.tkm-backdrop');
  };

  // The question: the entry's text with "?", the path as plain text; Escape refuses.
  await chooseRestore();
  assert.equal(await page.$$eval('.ctx-menu', (m) => m.length), 0);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.tkm-msg').textContent, document.querySelector('.tkm-detail').textContent]),
    ['Original wiederherstellen?', original]);
  assert.equal(await page.evaluate(() => [window.__pwned, document.querySelectorAll('img[src="x"]').length].join()), ',0');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => window.__restores), []);
  assert.equal(readFileSync(original, 'utf8'), 'Entwurf\n');
  // Each language asks in its own way: French with a no-break space before "?", Spanish
  // opening with "¿".
  for (const [name, question] of [['Français', 'Restaurer l\'original\u00a0?'], ['Español', '¿Restaurar el original?']]) {
    await page.evaluate((n) => onLangChange(n), name);
    await chooseRestore();
    assert.equal(await page.$eval('.tkm-msg', (m) => m.textContent), question, name);
    await page.keyboard.press('Escape');
  }
  await page.evaluate(() => onLangChange('Deutsch'));

  // Confirmed: the original is back, the copy and its record stay. Only the listing that
  // shows the file is read again; the others (the sidebar's unfold arrows) stay.
  await page.evaluate((folder) => {
    state.dirCache['/vorher'] = [];
    state.dirCache[folder].forEach((entry) => { entry.stale = true; });
  }, dirname(original));
  await chooseRestore();
  await page.click('.tkm-ok');
  await toastIs(page, 'Original wiederhergestellt');
  assert.equal(readFileSync(original, 'utf8'), 'Original\n');
  // The folder's listing is read again after the toast; under load that can take a moment.
  await page.waitForFunction((folder) => (state.dirCache[folder] || []).every((entry) => !entry.stale), dirname(original));
  assert.deepEqual(await page.evaluate((folder) => [window.__restores, '/vorher' in state.dirCache,
    state.dirCache[folder].map((entry) => [entry.name, !!entry.stale])], dirname(original)),
  [[{ originalPath: original }], true, [['Brief.txt', false], ['Brief_Backup.txt', false]]]);
  assert.equal(readFileSync(copy, 'utf8'), 'Original\n');
  assert.equal(readState().backups[original], copy);
  await page.click(row, { button: 'right' });
  await page.waitForSelector('.ctx-menu .ctx-item[data-restore]');
  await page.screenshot({ path: join(shotDir, 'teal-restore-menu.png') });
  await page.keyboard.press('Escape');

  // The page's copy of the backups never goes back into the state file: a save with an
  // empty copy leaves the recorded backups as they are.
  await page.evaluate(() => { state.backups = {}; currentAmpelFilePath = state.items[1].path; setAmpel('green'); });
  const saved = await storedWhen(appData, (s) => s.permissions?.[original] === 'green');
  assert.equal(saved.backups[original], copy);

  // A copy deleted on disk: the command's own error follows the toast's text.
  await page.waitForFunction(() => Object.keys(state.backups).length > 0);
  rmSync(copy);
  await chooseRestore();
  await page.keyboard.press('Enter');
  await toastIs(page, `Wiederherstellung fehlgeschlagen: Backup-Datei existiert nicht: ${copy}`);
  assert.equal(await page.$eval('#toast', (t) => t.classList.contains('error')), true);
  assert.equal(readFileSync(original, 'utf8'), 'Original\n');
  assert.deepEqual(problems, []);
  await page.close();
});

test('syncBackups takes the entries and project paths the program added and never runs twice at once', async () => {
  const kept = join(root, 'sync/Kept');
  const added = join(root, 'sync/Neu_Backup');
  const otherCase = join(root, 'sync/kept');  // another folder on Linux
  const single = write('sync/solo.txt');
  for (const dir of [kept, added, otherCase]) mkdirSync(dir, { recursive: true });
  const missing = join(root, 'sync/weg');
  const excluded = join(root, 'sync/ausgeschlossen');
  mkdirSync(excluded, { recursive: true });
  const removed = join(root, 'sync/entfernt');
  mkdirSync(removed, { recursive: true });
  const project = { type: 'project', id: 'proj-9', name: 'P9', folderPaths: [kept], kiActive: true };
  const { page, problems } = await openPage({
    items: [project, { type: 'folder', name: 'Kept', path: kept, kiActive: true },
      { type: 'folder', name: 'entfernt', path: removed, kiActive: true }],
    excluded: [excluded],
  });
  // The user took "entfernt" out; the file still lists it (its save is not through yet).
  await page.evaluate((path) => { state.items = state.items.filter((i) => i.path !== path); }, removed);
  // The page stores the folder's identity it has just taken; a server writes after that.
  await storedWhen(appData, (saved) => saved.items?.some((i) => i.path === kept && i.folder_id));

  // What a server wrote meanwhile.
  const now = readState();
  now.items.push(
    { type: 'folder', name: 'Neu_Backup', path: added, kiActive: true },
    { type: 'folder', name: 'kept', path: otherCase, kiActive: false },
    { type: 'file', name: 'solo.txt', path: single },
    { type: 'folder', name: 'weg', path: missing, kiActive: true },
    { type: 'folder', name: 'aus', path: excluded, kiActive: true },
    { type: 'folder', name: 'entfernt', path: removed, kiActive: true },
    { type: 'folder', name: 'Kept', path: kept, kiActive: true },
  );
  now.items[0].folderPaths = [kept, added, kept];
  now.backups = { [join(root, 'sync/kept/x.txt').toLowerCase()]: join(root, 'sync/Kept/x_Backup.txt') };
  appData.writeState(now);

  await page.waitForFunction((path) => state.items.some((i) => i.path === path) && !tarvoBackupSyncBusy, added);
  const items = await page.evaluate(() => state.items.map((i) => [i.type, i.name, i.path ?? i.folderPaths, i.kiActive]));
  assert.deepEqual(items, [
    ['project', 'P9', [kept, added], true],
    ['folder', 'Kept', kept, true],
    ['folder', 'Neu_Backup', added, true],
    ['folder', 'kept', otherCase, false],
    ['file', 'solo.txt', single, true],
  ]);
  assert.deepEqual(await page.evaluate(() => state.backups), now.backups);
  // Redrawn: the new entries are rows of the overview.
  await page.waitForSelector('#content-area .file-row:has-text("solo.txt")');

  // One run at a time: a second call while the first waits for the state returns at once,
  // and the mark is cleared after a failure too.
  const runs = await page.evaluate(async () => {
    const real = window.tarvoInvoke;
    let loads = 0;
    let answer = null;
    window.tarvoInvoke = function (command, args) {
      if (command !== 'load_state') return real(command, args);
      loads += 1;
      return new Promise((done, fail) => setTimeout(() => (answer === 'fail' ? fail('kaputt') : done(answer ?? real(command, args))), 300));
    };
    // The page's own 3-second runs must not take a turn meant for a call below.
    const idle = async () => { while (tarvoBackupSyncBusy) await new Promise((done) => setTimeout(done, 20)); };
    await idle();
    const first = syncBackups();
    const second = await syncBackups();
    const during = loads;
    await first;
    answer = 'fail';
    await idle();
    const failed = await syncBackups();
    const after = tarvoBackupSyncBusy;
    answer = '{ kein json';
    await idle();
    await syncBackups();
    answer = 'null';
    await idle();
    await syncBackups();
    window.tarvoInvoke = real;
    return { second, during, failed, after, busy: tarvoBackupSyncBusy, count: state.items.length };
  });
  assert.deepEqual(runs, { second: false, during: 1, failed: false, after: false, busy: false, count: 5 });
  assert.deepEqual(problems, []);
  await page.close();
});

test('the help drawer gains the teal entry right after the green one, once', async () => {
  const { page, problems } = await openPage({ items: [] });
  const title = 'Türkis – Backup';
  const text = 'Die KI darf die Originaldatei bearbeiten, aber vor jeder Änderung wird automatisch ein Backup erstellt. So kannst ' +
    'du bei Problemen jederzeit den vorherigen Stand wiederherstellen (Rechtsklick → „Original wiederherstellen“). Es gibt ' +
    'immer nur ein Backup pro Datei, das bei jeder Änderung aktualisiert wird.';
  const drawn = await page.evaluate(() => {
    if (typeof renderHelpPanel !== 'function') {
      // The help drawer's own renderer is not there: one that draws the levels as the drawer does.
      window.renderHelpPanel = () => {
        let body = document.getElementById('help-body');
        if (!body) { body = document.createElement('div'); body.id = 'help-body'; document.body.appendChild(body); }
        body.innerHTML = ['red', 'yellow', 'orange', 'green'].map((l) => `<div class="help-level help-ampel-item" data-level="${l}">` +
          `<span class="help-ampel-dot" style="background:var(--${l})"></span><div style="color:var(--${l})"><strong>${l}</strong>` +
          `<p>Text ${l}</p></div></div>`).join('') + '<div style="text-align:center">Tarvo</div>';
      };
      tarvoWrapHelpPanel();
    }
    const levels = () => Array.from(document.querySelectorAll('#help-body .help-level'), (e) => e.dataset.level);
    const teal = () => document.querySelector('#help-body .help-level[data-level="teal"]');
    renderHelpPanel();
    const first = levels();
    renderHelpPanel();
    tarvoAddTealHelp();
    const entry = teal();
    const green = document.querySelector('#help-body .help-level[data-level="green"]');
    const colours = Array.from(entry.querySelectorAll('*'), (e) => getComputedStyle(e).color);
    const look = { again: levels(), afterGreen: green.nextElementSibling === entry, text: entry.textContent, className: entry.className,
      dot: getComputedStyle(entry.querySelector('.help-ampel-dot')).backgroundColor,
      greenColour: colours.includes(getComputedStyle(green.querySelector('.help-ampel-dot')).backgroundColor) };
    state.profile.sprache = 'English';
    renderHelpPanel();
    const english = teal().textContent;
    state.profile.sprache = 'Deutsch';
    renderHelpPanel();
    // Without a green entry there is no place for teal.
    teal().remove();
    document.querySelector('#help-body .help-level[data-level="green"]').remove();
    tarvoAddTealHelp();
    return { first, ...look, english, noGreen: levels() };
  });
  assert.deepEqual(drawn.first, ['red', 'yellow', 'orange', 'green', 'teal']);
  assert.deepEqual(drawn.again, drawn.first);
  assert.equal(drawn.afterGreen, true);
  assert.equal(drawn.text, title + text);
  assert.equal(drawn.className, 'help-level help-ampel-item');
  assert.equal(drawn.dot, 'rgb(0, 128, 128)');
  assert.equal(drawn.greenColour, false);
  assert.match(drawn.english, /^Teal – BackupThe AI may edit the original file/);
  assert.deepEqual(drawn.noGreen, ['red', 'yellow', 'orange']);
  // Every language of the page has both texts.
  const missing = await page.evaluate(() => Object.values(TARVO_LANG_MAP)
    .filter((code) => !(tarvoHelpTable()[code]?.s3_teal_title && tarvoHelpTable()[code]?.s3_teal_text)));
  assert.deepEqual(missing, []);
  assert.deepEqual(problems, []);
  await page.close();
});

