// The main window's sidebar in headless Chromium over the bridge shim, with the real
// commands on a temporary app-data folder: the tree and its clicks, projects and their
// menus, reordering by the grip, files dropped from the file manager (the shell's drop
// event emitted through the shim), the width handle, and taking an entry out of the app
// by its exact path. Only the system pickers are stood in for on the page's side.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, storedWhen, openMainPage, standIn, pageDir, shotDir, HOSTILE, writeUnder } from './bridge_shim.js';

let appData, shim, browser, root;

const write = (rel, text) => writeUnder(root, rel, text);

const folder = (name, extra = {}) => ({ type: 'folder', name, path: join(root, name), kiActive: true, ...extra });
const file = (name) => ({ type: 'file', name, path: join(root, name), kiActive: true });
const project = (id, name, members = []) => ({ type: 'project', id, name, folderPaths: members.map((m) => join(root, m)), kiActive: true });

const openPage = (state) => openMainPage(browser, shim, appData, { permissions: {}, ...state }, { consoleErrors: true });

// The top-level sidebar nodes as [class marker, name].
const sidebar = (page) => page.$$eval('#sb-items > .tree-node.root', (nodes) => nodes.map((n) => [
  n.classList.contains('proj-node') ? 'project' : n.classList.contains('file-node') ? 'file' : 'folder',
  n.querySelector(':scope > .tree-row .tree-name').textContent,
]));
const toastIs = (page, text) => page.waitForFunction((want) => document.getElementById('toast').textContent === want, text);
const names = (page) => page.evaluate(() => state.items.map((i) => i.name));
const saved = (done) => storedWhen(appData, done);

// Drags a node by its grip to the vertical position `y` (in the node list's coordinates).
async function dragGrip(page, nth, to) {
  const grip = await page.$(`#sb-items > .tree-node.root:nth-child(${nth}) > .tree-row .tree-grip`);
  const box = await grip.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 40, box.y + 20, { steps: 3 });
  await page.mouse.move(to.x ?? box.x + 40, to.y, { steps: 5 });
  await page.mouse.up();
}

async function rowBox(page, nth) {
  return (await page.$(`#sb-items > .tree-node.root:nth-child(${nth}) > .tree-row`)).boundingBox();
}

before(async () => {
  appData = makeAppData();
  root = join(appData.root, 'files');
  for (const rel of ['Docs/a.txt', 'Docs/Unter/b.txt', 'Docs/Zweit/c.txt', 'Docs2/d.txt', 'docs/e.txt', 'Work/plan.txt',
    'Bilder/x.png', 'notes', 'Bericht.2024/drin.txt', 'Neu/n.txt', 'ohne-endung', 'neu.pdf', `${HOSTILE}/h.txt`]) write(rel);
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

test('the tree: nodes in order, folding, clicks, the AI switch, the empty text', async () => {
  const { page, problems } = await openPage({ items: [
    project('proj-1', 'Projekt A', ['Work', 'notes', '/gone/elsewhere']), folder('Docs'), file('notes'), folder('Work'),
    project('proj-2', 'Leer'), { ...project('proj-3', 'Unterprojekt'), parentId: 'proj-1' },
  ] });
  // Entries inside a project show only under it; sub-projects not at all.
  assert.deepEqual(await sidebar(page), [['project', 'Projekt A'], ['folder', 'Docs'], ['project', 'Leer']]);
  assert.equal(await page.$eval('#sidebar .sb-label', (e) => getComputedStyle(e).display), 'none');
  assert.equal(await page.$eval('#sb-back-row', (e) => e.style.display), 'none');
  assert.equal(await page.$eval('#sb-items .tree-grip', (e) => e.getAttribute('data-tip')), 'Ziehen');
  assert.deepEqual(await page.$$eval('#sb-items > .proj-node', (n) => n.map((e) => [e.dataset.itemIdx, e.dataset.projid])),
    [['0', 'proj-1'], ['4', 'proj-2']]);

  // A project row opens the project and unfolds it; its members, in the order of items.
  await page.click('#sb-items > .proj-node:nth-child(1) > .tree-row');
  await page.waitForFunction(() => state.currentPath[0] === 'PROJEKT');
  assert.deepEqual(await page.$$eval('#sb-items > .proj-node.expanded .tree-children .tree-name', (n) => n.map((e) => e.textContent)),
    ['notes', 'Work']);
  assert.equal(await page.$eval('#sb-back-row', (e) => e.style.display), 'flex');
  await page.screenshot({ path: join(shotDir, 'sidebar-project-expanded.png') });
  // Shown and unfolded: a second click folds it without navigating.
  await page.click('#sb-items > .proj-node:nth-child(1) > .tree-row');
  assert.equal(await page.$$eval('#sb-items > .proj-node.expanded', (n) => n.length), 0);
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['PROJEKT', 'proj-1']);
  assert.equal(await page.$eval('#sb-items > .proj-node:nth-child(3) .tree-arrow', (a) => a.classList.contains('empty')), true);

  // A folder: its arrow unfolds it (one level of sub-folders) without navigating.
  await page.click('#sb-items > .tree-node:nth-child(2) .tree-arrow');
  await page.waitForFunction(() => document.querySelectorAll('#sb-items > .tree-node:nth-child(2) .tree-children .tree-row').length === 2);
  assert.deepEqual(await page.$$eval('#sb-items > .tree-node:nth-child(2) .tree-children .tree-name', (n) => n.map((e) => e.textContent)),
    ['Unter', 'Zweit']);
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['PROJEKT', 'proj-1']);
  // The row of the unfolded folder folds it; the row of a folded one enters it.
  await page.click('#sb-items > .tree-node:nth-child(2) > .tree-row');
  assert.equal(await page.evaluate((p) => expandedPaths.has(p), join(root, 'Docs')), false);
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['PROJEKT', 'proj-1']);
  await page.click('#sb-items > .tree-node:nth-child(2) > .tree-row');
  await page.waitForFunction(() => document.getElementById('breadcrumb').textContent === 'Tarvo›Docs');
  await page.click('#sb-items > .tree-node:nth-child(2) .tree-children .tree-row:nth-child(2)');
  await page.waitForFunction(() => document.getElementById('breadcrumb').textContent === 'Tarvo›Docs›Zweit');
  assert.equal(await page.$eval('#sb-items .tree-children .tree-row.active .tree-name', (e) => e.textContent), 'Zweit');
  assert.equal(await page.$eval('#drop-zone', (e) => e.style.display), 'none');

  // The AI switch: flips, saves at once, and does not reach the row.
  await page.click('#sb-items > .tree-node:nth-child(2) > .tree-row .ki-tog');
  await saved((s) => s.items.find((i) => i.name === 'Docs')?.kiActive === false);
  // The pointer leaves the switch, whose tooltip holds its title while it is shown.
  await page.mouse.move(600, 300);
  assert.equal(await page.$eval('#sb-items > .tree-node:nth-child(2) .ki-tog', (e) => [e.className, e.getAttribute('data-tip')].join('|')),
    'ki-tog|KI hat KEINEN Zugriff – klicken zum Aktivieren');
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo', 'Docs', 'Zweit']);
  // The project's own switch.
  await page.click('#sb-items > .proj-node:nth-child(1) > .tree-row .ki-tog');
  await saved((s) => s.items.find((i) => i.id === 'proj-1')?.kiActive === false);
  assert.deepEqual(problems, []);
  await page.close();

  const empty = await openPage({ items: [] });
  assert.equal(await empty.page.$eval('#sb-items .sb-empty', (e) => e.innerText),
    'Noch keine Ordner im Tarvo.\nLege unten mit „Ordner in den Tarvo legen“ den ersten hinein.');
  await empty.page.close();
});

test('keys on a folder row: ArrowRight unfolds it and the focus stays on the row, ArrowLeft folds it again', async () => {
  const { page, problems } = await openPage({ items: [folder('Docs'), folder('Work')] });
  const docs = '#sb-items > .tree-node:nth-child(1) > .tree-row';
  const focused = (p) => p.evaluate(() => {
    const row = document.activeElement;
    return row && row.matches('.tree-row') ? [row.querySelector('.tree-name').textContent, row.getAttribute('aria-expanded')] : null;
  });
  await page.waitForFunction((sel) => document.querySelector(`${sel} .tree-arrow:not(.empty)`), docs);
  await page.focus(docs);
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.querySelectorAll('#sb-items > .tree-node:nth-child(1) .tree-children .tree-row').length === 2);
  // The tree was drawn anew: the focus is on the new form of the row, not on the page.
  await page.waitForFunction(() => document.activeElement?.getAttribute('aria-expanded') === 'true');
  assert.deepEqual(await focused(page), ['Docs', 'true']);
  // So the next keys work: down into the first sub-folder and back.
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await focused(page), ['Unter', null]);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction(() => !document.querySelector('#sb-items .tree-children'));
  await page.waitForFunction(() => document.activeElement?.getAttribute('aria-expanded') === 'false');
  assert.deepEqual(await focused(page), ['Docs', 'false']);
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('projects: create, add through menus and the drop-down, remove, delete; names stay text', async () => {
  const { page, problems } = await openPage({
    items: [folder('Docs'), folder(HOSTILE), file('notes')],
    permissions: { [join(root, 'Docs/a.txt')]: 'red' },
  });
  // Without projects the add-to-project menu has nothing to offer.
  await page.evaluate((p) => showAddToProjMenu(null, encStr(p)), join(root, 'Docs'));
  await toastIs(page, 'Noch keine Projekte.');

  await page.click('#sb-toggle-bar');
  await page.click('.sb-btn[onclick="createProject()"]');
  await page.waitForSelector('.tkm-input');
  assert.equal(await page.$eval('.tkm-banner', (e) => e.textContent), 'Projektname:');
  await page.fill('.tkm-input', HOSTILE);
  await page.keyboard.press('Enter');
  await toastIs(page, `Projekt erstellt: ${HOSTILE}`);
  const id = await page.evaluate(() => getProjects()[0].id);
  assert.match(id, /^proj-\d+$/);
  await saved((s) => s.items.some((i) => i.id === id && i.name === HOSTILE && i.kiActive === true));

  // The shared entry's menu leads to the add-to-project menu at the same place.
  await page.click('#sb-items > .tree-node:nth-child(1) > .tree-row', { button: 'right' });
  const at = await page.$eval('.ctx-menu', (m) => [m.style.left, m.style.top]);
  await page.click('.ctx-menu .ctx-item:has-text("Zu Projekt hinzufügen")');
  assert.deepEqual(await page.$eval('.ctx-menu', (m) => [m.style.left, m.style.top]), at);
  assert.deepEqual(await page.$$eval('.ctx-menu .ctx-item', (items) => items.map((i) => i.textContent)), [HOSTILE]);
  await page.click('.ctx-menu .ctx-item');
  await toastIs(page, 'Ordner hinzugefügt: Docs');
  await saved((s) => s.items.find((i) => i.id === id)?.folderPaths?.includes(join(root, 'Docs')));
  // Docs now shows under the project only, and the menu marks the project as holding it.
  assert.deepEqual(await sidebar(page), [['folder', HOSTILE], ['file', 'notes'], ['project', HOSTILE]]);
  await page.evaluate((p) => showAddToProjMenu(new MouseEvent('contextmenu', { clientX: 900, clientY: 600 }), encStr(p)), join(root, 'Docs'));
  await page.waitForFunction(() => contextMenu.getBoundingClientRect().right <= innerWidth);
  const held = await page.$eval('.ctx-menu .ctx-item', (i) => [i.textContent, i.classList.contains('ctx-held'), getComputedStyle(i).opacity]);
  assert.deepEqual(held, [`${HOSTILE} ✓`, true, '0.5']);
  // Opened at the window's corner, the menu moves back inside it, 4 pixels from the edges.
  const box = await page.$eval('.ctx-menu', (m) => m.getBoundingClientRect().toJSON());
  assert.equal(Math.round(box.right), 916);
  assert.equal(Math.round(box.bottom), 616);
  await page.click('.ctx-menu .ctx-item');
  assert.equal(await page.evaluate((i) => getProjects().find((p) => p.id === i).folderPaths.length, id), 1);
  assert.equal(await page.$$eval('.ctx-menu', (m) => m.length), 1);
  await page.keyboard.press('Escape');

  // The project view's drop-down: PC entries, then the shared entries not yet in it.
  await page.evaluate((i) => navigateTo(['PROJEKT', i]), id);
  await page.click('.proj-add-btn');
  assert.deepEqual(await page.$$eval('.proj-add-dd.show > div', (items) => items.map((i) => i.textContent)),
    ['Dateien vom PC…', 'Ordner vom PC…', '', 'Aus dem Tarvo:', HOSTILE, 'notes']);
  await page.click('#breadcrumb');
  assert.equal(await page.$$eval('.proj-add-dd.show', (m) => m.length), 0);
  await page.click('.proj-add-btn');
  await page.click('.proj-add-dd .ctx-item:has-text("notes")');
  await toastIs(page, 'Ordner hinzugefügt: notes');
  // A folder and files from the PC: new ones are shared, each joins the project.
  await standIn(page, { select_folder: join(root, 'Work'), select_files: [join(root, 'notes'), join(root, 'neu.pdf')] });
  await page.click('.proj-add-btn');
  await page.click('.proj-add-dd .ctx-item:has-text("Ordner vom PC…")');
  await toastIs(page, 'Ordner hinzugefügt: Work');
  await page.evaluate((i) => _addFilesToProjectDirect(encStr(i)), id);
  await toastIs(page, 'Datei hinzugefügt: notes');
  const stored = await saved((s) => s.items.find((i) => i.id === id)?.folderPaths?.length === 4);
  assert.deepEqual(stored.items.find((i) => i.id === id).folderPaths, ['Docs', 'notes', 'Work', 'neu.pdf'].map((n) => join(root, n)));
  assert.deepEqual(stored.items.filter((i) => i.type !== 'project').map((i) => [i.name, i.type]),
    [['Docs', 'folder'], [HOSTILE, 'folder'], ['notes', 'file'], ['Work', 'folder'], ['neu.pdf', 'file']]);
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['PROJEKT', id]);
  assert.equal(await page.$eval('#drop-zone', (e) => [e.textContent, e.getAttribute('onclick')].join('|')),
    `Dateien hierher ziehen – oder klicken|_addFilesToProjectDirect('${encodeURIComponent(id)}')`);

  // Removing from the project asks, with the name as text; declining changes nothing.
  await page.evaluate(() => { window.__asked = []; window.__answer = false;
    window.tarvoConfirm = (text) => { window.__asked.push(text); return Promise.resolve(window.__answer); }; });
  await page.evaluate(([i, p]) => removeFolderFromProject(encStr(i), encStr(p)), [id, join(root, 'Docs')]);
  assert.equal(await page.evaluate((i) => getProjects().find((p) => p.id === i).folderPaths.length, id), 4);
  await page.evaluate(() => { window.__answer = true; });
  await page.click('#content-area .file-row:nth-of-type(2)', { button: 'right' });
  assert.deepEqual(await page.$$eval('.ctx-menu .ctx-item', (items) => items.map((i) => i.textContent)), ['Öffnen', 'Aus Projekt entfernen', 'Umbenennen', 'Aus Tarvo und Festplatte löschen']);
  await page.click('.ctx-menu .ctx-item.danger');
  await toastIs(page, 'Ordner aus Projekt entfernt');
  assert.deepEqual(await page.evaluate(() => window.__asked), ['"Docs" aus diesem Projekt entfernen?', '"Docs" aus diesem Projekt entfernen?']);

  // Deleting the project keeps its entries shared and their levels.
  await page.click(`#sb-items > .proj-node > .tree-row`, { button: 'right' });
  assert.deepEqual(await page.$$eval('.ctx-menu .ctx-item', (items) => items.map((i) => i.textContent)),
    ['Öffnen', 'Dateien/Ordner hinzufügen', 'Projekt löschen']);
  await page.click('.ctx-menu .ctx-item.danger');
  await toastIs(page, `Projekt gelöscht: ${HOSTILE}`);
  assert.equal(await page.evaluate(() => window.__asked[2]),
    `Projekt "${HOSTILE}" wirklich löschen?\n\n(Die Ordner bleiben erhalten, nur das Projekt wird entfernt.)`);
  const after = await saved((s) => !s.items.some((i) => i.type === 'project'));
  assert.equal(after.items.length, 5);
  assert.equal(after.permissions[join(root, 'Docs/a.txt')], 'red');
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo']);
  assert.equal(await page.evaluate(() => [window.__pwned, document.querySelectorAll('img[src="x"]').length].join()), ',0');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the grip reorders entries and saves; a folder dropped on a project row joins it', async () => {
  const three = [folder('Docs'), folder('Work'), folder('Bilder')];
  const cases = [
    { name: 'first below the last', from: 1, to: (last) => last.y + last.height + 6, order: ['Work', 'Bilder', 'Docs'] },
    { name: 'last above the first', from: 3, to: (last, first) => first.y + 2, order: ['Bilder', 'Docs', 'Work'] },
    { name: 'onto its own place', from: 2, to: (last, first, own) => own.y + 2, order: null },
    { name: 'into the gap below it', from: 2, to: (last, first, own) => own.y + own.height - 2, order: null },
  ];
  for (const c of cases) {
    const { page, problems } = await openPage({ items: three });
    const [first, own, last] = [await rowBox(page, 1), await rowBox(page, c.from), await rowBox(page, 3)];
    await dragGrip(page, c.from, { y: c.to(last, first, own) });
    if (c.order) {
      await toastIs(page, 'Reihenfolge geändert');
      await saved((s) => JSON.stringify(s.items.map((i) => i.name)) === JSON.stringify(c.order));
      assert.deepEqual(await sidebar(page), c.order.map((n) => ['folder', n]), c.name);
    } else {
      assert.deepEqual(await names(page), ['Docs', 'Work', 'Bilder'], c.name);
      assert.equal(await page.$eval('#toast', (e) => e.classList.contains('show')), false, c.name);
    }
    // The drag leaves no marks behind, and the click that ends it does not navigate.
    assert.deepEqual(await page.evaluate(() => [drag.active, document.querySelectorAll('.drag-source, .drag-over, #drag-ghost.visible, #drag-indicator.visible').length,
      document.body.style.cursor, state.currentPath.length]), [false, 0, '', 1], c.name);
    assert.deepEqual(problems, [], c.name);
    await page.close();
  }

  // A folder onto a project's row joins the project and leaves the top level; a project
  // onto another project's row is only reordered.
  const { page } = await openPage({ items: [project('proj-1', 'P1'), folder('Docs'), project('proj-2', 'P2'), file('notes')] });
  const target = await rowBox(page, 1);
  await dragGrip(page, 2, { x: target.x + 30, y: target.y + target.height / 2 });
  await toastIs(page, 'Ordner hinzugefügt: Docs');
  await saved((s) => s.items[0].folderPaths?.[0] === join(root, 'Docs'));
  assert.deepEqual(await sidebar(page), [['project', 'P1'], ['project', 'P2'], ['file', 'notes']]);
  assert.deepEqual(await page.$$eval('#content-area .fr-name', (n) => n.map((e) => e.textContent)), ['P1', 'P2', 'notes']);
  const p1 = await rowBox(page, 1);
  await dragGrip(page, 2, { x: p1.x + 30, y: p1.y + 3 });
  await toastIs(page, 'Reihenfolge geändert');
  assert.deepEqual(await page.evaluate(() => state.items.map((i) => [i.name, (i.folderPaths || []).length])),
    [['P2', 0], ['P1', 1], ['Docs', 0], ['notes', 0]]);
  await page.close();
});

test('files dropped from the file manager are shared; in a project view they join it', async () => {
  // On a stopped clock: the page's polls stay quiet, so every call it makes is the drop's.
  const { page, problems } = await openMainPage(browser, shim, appData, { permissions: {}, items: [project('proj-1', 'P1'), folder('Docs')] },
    { consoleErrors: true, clock: true });
  await standIn(page, {});
  const drop = async (paths) => {
    await page.evaluate(() => { window.__calls = []; });
    await shim.emit('tarvo://file-drop', paths);
  };
  const zoneMarked = (on) => page.waitForFunction((want) => document.getElementById('drop-zone').classList.contains('dragover') === want, on);
  // Over and leave mark the visible drop zone.
  await shim.emit('tarvo://file-drop-over', null);
  await zoneMarked(true);
  await shim.emit('tarvo://file-drop-leave', null);
  await zoneMarked(false);
  assert.equal(await page.$eval('#drop-zone', (e) => e.textContent), 'Dateien oder Ordner hierher ziehen');

  const cases = [
    // A folder whose name ends like an extension is taken as a file, unread.
    { paths: ['Bericht.2024'], toast: 'Datei hinzugefügt: Bericht.2024', reads: 0, added: [['Bericht.2024', 'file', false]] },
    { paths: ['Neu'], toast: 'Datei hinzugefügt: Neu', reads: 1, added: [['Neu', 'folder', true]] },
    // No extension and no listing: a file.
    { paths: ['ohne-endung'], toast: 'Datei hinzugefügt: ohne-endung', reads: 1, added: [['ohne-endung', 'file', false]] },
    { paths: ['neu.pdf', 'Work', 'Bilder/x.png'], toast: '3 Dateien hinzugefügt', reads: 1,
      added: [['neu.pdf', 'file', false], ['Work', 'folder', true], ['x.png', 'file', false]] },
  ];
  for (const c of cases) {
    const before = await page.evaluate(() => state.items.length);
    await drop(c.paths.map((p) => join(root, p)));
    await toastIs(page, c.toast);
    const added = await page.evaluate((n) => state.items.slice(n).map((i) => [i.name, i.type, i.path in state.dirCache && expandedPaths.has(i.path)]), before);
    assert.deepEqual(added, c.added, c.toast);
    assert.equal(await page.evaluate(() => window.__calls.filter((c) => c === 'read_directory').length), c.reads, c.toast);
  }
  const stored = await saved((s) => s.items.length === 8);
  assert.equal(stored.items.find((i) => i.name === 'Neu').kiActive, true);
  assert.equal(typeof stored.items.find((i) => i.name === 'Neu').folder_id, 'string');
  // Already shared, in the overview: nothing at all. The events reach the page in order, so
  // once the zone is marked by the next one, the drop has been handled.
  await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
  await drop([join(root, 'Docs'), join(root, 'Neu')]);
  await shim.emit('tarvo://file-drop-over', null);
  await zoneMarked(true);
  await shim.emit('tarvo://file-drop-leave', null);
  await zoneMarked(false);
  assert.deepEqual(await page.evaluate(() => [state.items.length, document.getElementById('toast').textContent, window.__calls]), [8, '', []]);

  // In a project view: a shared path joins the project only; a new one is shared too.
  await page.evaluate(() => navigateTo(['PROJEKT', 'proj-1']));
  await drop([join(root, 'Docs')]);
  await toastIs(page, 'Ordner hinzugefügt: Docs');
  await drop([join(root, 'docs'), join(root, 'Docs')]);
  await toastIs(page, 'Ordner hinzugefügt: docs');
  const joined = await saved((s) => s.items[0].folderPaths.length === 2);
  assert.deepEqual(joined.items[0].folderPaths, [join(root, 'Docs'), join(root, 'docs')]);
  assert.equal(joined.items.length, 9);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the sidebar is 160 to 320 pixels wide; the button block starts folded', async () => {
  const { page } = await openPage({ items: [folder('Docs')] });
  const width = () => page.$eval('#sidebar', (e) => e.getBoundingClientRect().width);
  const start = await width();
  const handle = await (await page.$('#resize1')).boundingBox();
  const x = handle.x + handle.width / 2;
  const y = handle.y + 100;
  for (const [dx, want] of [[40, start + 40], [-400, 160], [600, 320]]) {
    await page.mouse.move(x, y);
    await page.mouse.down();
    assert.equal(await page.$eval('#resize1', (e) => e.classList.contains('dragging')), true);
    await page.mouse.move(x + dx, y, { steps: 4 });
    await page.mouse.up();
    assert.equal(await width(), want, `moved by ${dx}`);
    assert.equal(await page.$eval('#sidebar', (e) => e.style.minWidth), `${want}px`);
    await page.evaluate((w) => { const s = document.getElementById('sidebar'); s.style.width = s.style.minWidth = `${w}px`; }, start);
  }
  // The button block: folded at start, unfolded and folded again by its bar.
  const block = () => page.$eval('.sb-bottom', (e) => [e.className, document.getElementById('sb-toggle-bar').className]);
  assert.deepEqual(await block(), ['sb-bottom collapsed', 'sb-toggle-bar']);
  assert.equal(await page.$eval('#sb-toggle-bar', (e) => e.getAttribute('data-tip')), 'Aktionen ein-/ausblenden');
  await page.click('#sb-toggle-bar');
  assert.deepEqual(await block(), ['sb-bottom expanded', 'sb-toggle-bar open']);
  await page.click('#sb-toggle-bar');
  assert.deepEqual(await block(), ['sb-bottom collapsed', 'sb-toggle-bar']);
  await page.close();
});

test('taking an entry out removes what lies at and below its exact path, nothing beside it', async () => {
  const docs = join(root, 'Docs');
  const windowsDocs = docs.replace(/\//g, '\\');
  const permissions = {
    [docs]: 'green', [join(docs, 'a.txt')]: 'red', [join(docs, 'Unter')]: 'orange',
    [join(root, 'Docs2')]: 'red', [join(root, 'Docs2/d.txt')]: 'green', [join(root, 'docs/e.txt')]: 'red',
    [join(root, 'DOCS/a.txt')]: 'orange', [`${windowsDocs.toUpperCase()}\\A.TXT`]: 'red', [`${windowsDocs}2\\d.txt`]: 'green',
  };
  const { page, problems } = await openPage({
    items: [folder('Docs'), folder('Docs2'), folder('docs'), project('proj-1', 'P', ['Docs', 'Docs2'])],
    permissions,
  });
  await page.evaluate(() => navigateTo(['Tarvo', 'Docs', 'Unter']));
  await page.waitForFunction(() => document.getElementById('breadcrumb').textContent === 'Tarvo›Docs›Unter');
  await page.evaluate((paths) => paths.forEach((p) => expandedPaths.add(p)), [join(root, 'Docs2'), join(root, 'docs')]);
  assert.equal(await page.evaluate((p) => p in state.dirCache, join(docs, 'Unter')), true);

  await page.evaluate(() => { window.tarvoConfirm = (text) => { window.__asked = text; return Promise.resolve(true); }; });
  await page.evaluate(() => _removeFolder(encStr('Docs')));
  await toastIs(page, 'Ordner entfernt: Docs');
  assert.equal(await page.evaluate(() => window.__asked), '"Docs" aus Tarvo entfernen?\n\n(Auf dem Datenträger wird nichts gelöscht.)');
  // What the save sends (the stored file's merge keeps levels that a save lacks).
  const stored = await saved((s) => !s.items.some((i) => i.path === docs));
  assert.deepEqual(stored.items.find((i) => i.id === 'proj-1').folderPaths, [join(root, 'Docs2')]);
  const sent = await page.evaluate(() => tarvoStateForSave());
  assert.deepEqual(sent.permissions, {
    [join(root, 'Docs2')]: 'red', [join(root, 'Docs2/d.txt')]: 'green', [join(root, 'docs/e.txt')]: 'red',
    [join(root, 'DOCS/a.txt')]: 'orange', [`${windowsDocs}2\\d.txt`]: 'green',
  });
  assert.deepEqual(sent.items.find((i) => i.id === 'proj-1').folderPaths, [join(root, 'Docs2')]);
  assert.deepEqual(await page.evaluate(() => [state.currentPath, Object.keys(state.dirCache).filter((k) => k.includes('/Docs')),
    Array.from(expandedPaths)]), [['Tarvo'], [join(root, 'Docs2')], [join(root, 'Docs2'), join(root, 'docs')]]);
  // A file entry is named as a file; a path no entry has changes nothing.
  await page.evaluate((p) => { state.items.push({ type: 'file', name: 'notes', path: p, kiActive: true }); return removeItemFromTarvo(p); }, join(root, 'notes'));
  await toastIs(page, 'Datei entfernt: notes');
  assert.equal(await page.evaluate((p) => removeItemFromTarvo(p + '/'), join(root, 'Docs2')), false);
  assert.deepEqual(problems, []);
  await page.close();
});

// The shell loads the page again when its web process has ended: the page opens in the
// folder or project it showed, while that is still shared; a new window opens on the overview.
test('a reload opens the view that was open, while it is still shared; a new page opens on the overview', async () => {
  const items = [folder('Docs'), folder('Work'), project('proj-1', 'Projekt A', ['Work'])];
  const { page, problems } = await openPage({ items });
  const reloaded = async () => {
    await page.reload();
    await page.waitForFunction(() => window.tarvoStateLoaded === true &&
      document.documentElement.getAttribute('data-tarvo-drawn') === 'yes');
    return page.evaluate(() => [state.currentPath, document.getElementById('breadcrumb').textContent]);
  };
  for (const [view, stored, want] of [
    [['Tarvo', 'Docs', 'Unter'], items, [['Tarvo', 'Docs', 'Unter'], 'Tarvo›Docs›Unter']],
    [['PROJEKT', 'proj-1'], items, [['PROJEKT', 'proj-1'], 'Tarvo›Projekt A']],
    // Its share or project gone from the state meanwhile: the overview.
    [['Tarvo', 'Docs', 'Unter'], [folder('Work')], [['Tarvo'], 'Tarvo']],
    [['PROJEKT', 'proj-1'], [folder('Docs')], [['Tarvo'], 'Tarvo']],
  ]) {
    appData.writeState({ firstStart: false, permissions: {}, items });
    await reloaded();
    await page.evaluate((path) => navigateTo(path), view);
    await page.waitForFunction((path) => JSON.stringify(state.currentPath) === JSON.stringify(path), view);
    appData.writeState({ firstStart: false, permissions: {}, items: stored });
    assert.deepEqual(await reloaded(), want, JSON.stringify(view));
  }
  // The folder's listing is there too, and the back button leads to the overview.
  await page.evaluate(() => navigateTo(['Tarvo', 'Docs', 'Unter']));
  await page.waitForFunction(() => JSON.stringify(state.currentPath) === '["Tarvo","Docs","Unter"]');
  await reloaded();
  assert.deepEqual(await page.$$eval('#content-area .fr-name', (names) => names.map((n) => n.getAttribute('data-tip'))), ['b.txt']);
  await page.evaluate(() => goBack());
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo']);
  assert.deepEqual(problems, []);
  await page.close();
  const fresh = await openPage({ items });
  assert.deepEqual(await fresh.page.evaluate(() => state.currentPath), ['Tarvo']);
  await fresh.page.close();
});

test('copying a name: the clipboard, or the hidden text field where it refuses', async () => {
  const { page } = await openPage({ items: [folder(HOSTILE)] });
  for (const clipboard of ['refuses', 'missing']) {
    await page.evaluate((how) => {
      window.__copied = null;
      document.execCommand = (command) => { window.__copied = [command, document.activeElement.value]; return true; };
      Object.defineProperty(navigator, 'clipboard', { configurable: true,
        value: how === 'missing' ? undefined : { writeText: () => Promise.reject(new Error('nein')) } });
    }, clipboard);
    await page.click('#sb-items .tree-row', { button: 'right' });
    await page.click('.ctx-menu .ctx-item:has-text("Name kopieren")');
    await toastIs(page, `"${HOSTILE}" kopiert`);
    assert.deepEqual(await page.evaluate(() => window.__copied), ['copy', HOSTILE], clipboard);
    await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
  }
  await page.close();
});
