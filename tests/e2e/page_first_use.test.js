// The main window as a new user meets it, in headless Chromium over the bridge shim with
// the real commands: renaming and deleting from the menus of rows inside a shared folder
// and a project view, the status bar and window buttons in the page's language from the
// start, the settings' MCP lines naming the running program, names and numbers in right
// to left text, and the layout at the window's minimum size.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, storedWhen, openMainPage, pageDir, shotDir, HOSTILE, writeUnder, until, closeQuietly } from './bridge_shim.js';

let appData, shim, browser, root;

const write = (rel, text) => writeUnder(root, rel, text);
const openPage = (state, options) => openMainPage(browser, shim, appData, { permissions: {}, ...state }, { consoleErrors: true, ...options });
const toastIs = (page, text) => page.waitForFunction((want) => document.getElementById('toast').textContent === want, text);

// The open menu as texts: "|" for a divider, "!" after a danger entry.
const menuEntries = (page) => page.evaluate(() => (contextMenu ? Array.from(contextMenu.children, (e) =>
  (e.classList.contains('ctx-divider') ? '|' : e.textContent + (e.classList.contains('danger') ? '!' : ''))) : null));
const row = (name) => `#content-area .file-row:has(.fr-name[data-tip="${name}"])`;

async function showFolder(page, path) {
  await page.evaluate((v) => navigateTo(v), path);
  await page.waitForFunction((n) => state.currentPath.length === n && !document.querySelector('#content-area .loading-state'), path.length);
}

before(async () => {
  appData = makeAppData();
  root = join(appData.root, 'files');
  for (const rel of ['Ablage/brief.txt', 'Ablage/Unter/x.txt', `Ablage/${HOSTILE}.txt`, 'Notiz.txt', 'Mappe/m.txt']) write(rel);
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

test('rows inside a shared folder and a project view are renamed and deleted on disk from their menus', async () => {
  const share = join(root, 'Ablage');
  const note = join(root, 'Notiz.txt');
  const { page, problems } = await openPage({ items: [
    { type: 'folder', name: 'Ablage', path: share, kiActive: true },
    { type: 'file', name: 'Notiz.txt', path: note, kiActive: true },
    { type: 'folder', name: 'Mappe', path: join(root, 'Mappe'), kiActive: true },
    { type: 'project', id: 'proj-1', name: 'Projekt', folderPaths: [note, join(root, 'Mappe')], kiActive: true },
  ] });
  await showFolder(page, ['Tarvo', 'Ablage']);

  // A file and a folder inside the shared folder: rename, and delete from disk only.
  for (const name of ['brief.txt', 'Unter']) {
    await page.click(row(name), { button: 'right' });
    assert.deepEqual((await menuEntries(page)).slice(-3), ['|', 'Umbenennen', 'Von Festplatte löschen!'], name);
    await page.keyboard.press('Escape');
    await page.evaluate(() => closeContextMenu());
  }
  await page.click(row('brief.txt'), { button: 'right' });
  await page.click('.ctx-menu .ctx-item:has-text("Umbenennen")');
  await page.waitForFunction(() => document.activeElement?.classList.contains('tkm-input'));
  assert.equal(await page.$eval('.tkm-input', (i) => i.value), 'brief.txt');
  await page.fill('.tkm-input', 'antwort.txt');
  await page.keyboard.press('Enter');
  await toastIs(page, 'Umbenannt: antwort.txt');
  assert.deepEqual([existsSync(join(share, 'brief.txt')), existsSync(join(share, 'antwort.txt'))], [false, true]);

  // A name that looks like markup goes to the command as the path it is.
  await page.click(row(`${HOSTILE}.txt`), { button: 'right' });
  await page.click('.ctx-menu .ctx-item.danger:has-text("Von Festplatte löschen")');
  await page.waitForSelector('.tkm-danger');
  assert.equal(await page.$eval('.tkm-detail', (d) => d.textContent), `${HOSTILE}.txt`);
  await page.click('.tkm-danger');
  await toastIs(page, `Gelöscht: ${HOSTILE}.txt`);
  await until('the file gone from disk', () => !existsSync(join(share, `${HOSTILE}.txt`)));
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  // The shared folder stays in Tarvo.
  assert.deepEqual(await page.evaluate(() => state.items.map((i) => i.name)), ['Ablage', 'Notiz.txt', 'Mappe', 'Projekt']);

  // In a project view the entry goes from Tarvo and from disk.
  await page.evaluate(() => navigateTo(['PROJEKT', 'proj-1']));
  await page.waitForSelector(row('Notiz.txt'));
  await page.click(row('Notiz.txt'), { button: 'right' });
  assert.deepEqual((await menuEntries(page)).slice(-3), ['|', 'Umbenennen', 'Aus Tarvo und Festplatte löschen!']);
  await page.click('.ctx-menu .ctx-item.danger:has-text("Aus Tarvo und Festplatte löschen")');
  await page.click('.tkm-danger');
  await toastIs(page, 'Gelöscht: Notiz.txt');
  await storedWhen(appData, (s) => s.items?.length === 3);
  await until('the note gone from disk', () => !existsSync(note));
  // Renaming a project's folder from its row.
  await page.click(row('Mappe'), { button: 'right' });
  await page.click('.ctx-menu .ctx-item:has-text("Umbenennen")');
  await page.fill('.tkm-input', 'Ordner');
  await page.keyboard.press('Enter');
  await toastIs(page, 'Umbenannt: Ordner');
  assert.equal(existsSync(join(root, 'Ordner', 'm.txt')), true);
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('the status bar, the window buttons and the MCP lines from the start, in the page language', async () => {
  const cases = [
    { stored: { firstStart: false, profile: { sprache: 'Deutsch' } }, locale: 'de-DE', conn: 'Keine KI verbunden',
      buttons: ['Minimieren', 'Maximieren', 'Schließen'] },
    { stored: { firstStart: false, profile: { sprache: 'English' } }, locale: 'de-DE', conn: 'No AI connected',
      buttons: ['Minimize', 'Maximize', 'Close'] },
    // A first start takes the system's language.
    { stored: { firstStart: true }, locale: 'en-US', conn: 'No AI connected', buttons: ['Minimize', 'Maximize', 'Close'] },
    // Connected apps are named once they have reported (the handshake note).
    { stored: { firstStart: false, profile: { sprache: 'English' }, kiConnected: true, connectedApps: ['Claude Desktop', 'Cursor'] },
      reported: ['claude', 'cursor'], locale: 'de-DE', conn: 'Claude Desktop, Cursor', buttons: ['Minimize', 'Maximize', 'Close'] },
  ];
  const note = join(appData.appDir, 'ki-handshake.json');
  for (const c of cases) {
    appData.writeState({ items: [], permissions: {}, ...c.stored });
    rmSync(note, { force: true });
    if (c.reported) writeFileSync(note, JSON.stringify(Object.fromEntries(c.reported.map((id) => [id, Math.floor(Date.now() / 1000)]))));
    const page = await browser.newPage({ viewport: { width: 920, height: 620 }, locale: c.locale });
    await page.goto(shim.url);
    await page.waitForFunction(() => window.tarvoStateLoaded === true);
    await page.waitForFunction((want) => document.getElementById('st-conn').textContent === want, c.conn);
    assert.deepEqual(await page.$$eval('.tb-controls .tb-ctrl[onclick]:not(.tb-power)', (b) => b.map((e) => e.getAttribute('data-tip') ?? '')), c.buttons,
      JSON.stringify(c.stored));
    // The program as it runs here: the shim's own executable.
    await page.evaluate(() => openPanel('settings'));
    await page.waitForFunction(() => document.querySelectorAll('#settings-body code').length >= 2);
    const lines = await page.$$eval('#settings-body code', (codes) => codes.map((e) => e.textContent));
    assert.deepEqual(lines.slice(-2), ['tarvo_bridge_shim --mcp-test', 'tarvo_bridge_shim --mcp']);
    await closeQuietly(page);
  }
});

// Where, from the left, the first character of `part` in the element's text is drawn.
const drawnAt = (page, selector, part) => page.$eval(selector, (element, wanted) => {
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const at = node.data.indexOf(wanted);
    if (at < 0) continue;
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + 1);
    return range.getBoundingClientRect().left;
  }
  return null;
}, part);

test('right to left: names, numbers and sizes keep their own direction', async () => {
  const markup = '<Bericht> 2024';
  write(`${markup}/a.txt`, 'x'.repeat(12 * 1024));
  write('Zahlen/b.txt', 'y'.repeat(100));
  write('Drei/c.txt', 'z');
  const { page, problems } = await openPage({ profile: { sprache: 'العربية' }, items: [
    { type: 'folder', name: markup, path: join(root, markup), kiActive: true },
    { type: 'folder', name: 'Zahlen', path: join(root, 'Zahlen'), kiActive: true },
    { type: 'folder', name: 'Drei', path: join(root, 'Drei'), kiActive: true },
    { type: 'project', id: 'p-ar', name: 'Projekt (1)', folderPaths: [], kiActive: true },
  ] });
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  await page.evaluate(() => renderAll());
  // Every value set into a text is isolated.
  assert.equal(await page.evaluate(() => t('st_items', 3)), '\u20683\u2069 عناصر');
  // Read from left to right as drawn: the count right of its Arabic word (read first),
  // "12 KB", the name with its brackets.
  const order = async (selector, first, second) => {
    const [a, b] = [await drawnAt(page, selector, first), await drawnAt(page, selector, second)];
    assert.ok(a !== null && b !== null && a < b, `${selector}: "${first}" at ${a}, "${second}" at ${b}`);
  };
  const count = (await page.$eval('#st-files', (e) => e.textContent)).match(/\d/)[0];
  await order('#st-files', 'عناصر', count);
  await order('#st-storage', '1', 'KB');
  await order(`${row(markup)} .fr-name`, '<', 'B');
  await order(`${row(markup)} .fr-name`, '>', '2');
  await order(`${row('Projekt (1)')} .fr-name`, '(', '1');
  await order('#sb-items .tree-node.root:first-child .tree-name', '<', '2');
  // The names stay at the right edge of their column.
  const [cell, text] = await page.$eval(`${row('Zahlen')} .fr-name`, (e) => {
    const range = document.createRange();
    range.selectNodeContents(e);
    return [e.getBoundingClientRect().right, range.getBoundingClientRect().right];
  });
  assert.ok(cell - text < 2, `name ends ${cell - text}px before its cell's right edge`);
  await page.screenshot({ path: join(shotDir, 'first-use-arabic.png') });
  await showFolder(page, ['Tarvo', markup]);
  await order('#breadcrumb .crumb.current', '<', '2');
  await page.screenshot({ path: join(shotDir, 'first-use-arabic-folder.png') });
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('at the minimum size the name column keeps its room and shortened texts show whole in a tooltip', async () => {
  const long = 'Tarvo-Ablage mit einem recht langen Namen';
  const inner = 'Angebote und Rechnungen 2024';
  write(`${long}/${inner}/Angebot für die Stadtwerke Nord, zweite Fassung.docx`);
  write(`${long}/${inner}/kurz.txt`);
  const { page, problems } = await openPage({ items: [{ type: 'folder', name: long, path: join(root, long), kiActive: true }] });
  await page.setViewportSize({ width: 680, height: 420 });
  await showFolder(page, ['Tarvo', long, inner]);
  const widths = await page.$eval('#content-area .file-row', (r) => Array.from(r.children, (c) => Math.round(c.getBoundingClientRect().width)));
  // icon, name, date, type, size, level
  assert.ok(widths[1] >= 140, `name column ${widths[1]}px of ${widths}`);
  // The type column's full width is that of the language's longest type word (at least 100px).
  const typeColumn = await page.evaluate(() => parseInt(getComputedStyle(document.documentElement).getPropertyValue('--type-col'), 10));
  assert.ok(typeColumn >= 100, `type column ${typeColumn}px`);
  assert.ok(widths[2] < 130 && widths[3] < typeColumn, `the other columns give way first: ${widths}`);
  // Nothing is pushed out of the row or the window.
  assert.deepEqual(await page.evaluate(() => {
    const r = document.querySelector('#content-area .file-row');
    return [r.scrollWidth <= r.clientWidth, document.getElementById('file-area').getBoundingClientRect().right <= window.innerWidth];
  }), [true, true]);
  // The breadcrumb keeps readable parts; each shows its whole name as a tooltip.
  // The visible width of each part: what lies inside the bar.
  const crumbs = await page.$$eval('#breadcrumb .crumb', (c) => c.map((e) => {
    const [box, bar] = [e.getBoundingClientRect(), e.parentNode.getBoundingClientRect()];
    return [e.getAttribute('data-tip') ?? '', Math.round(Math.min(box.right, bar.right) - Math.max(box.left, bar.left))];
  }));
  assert.deepEqual(crumbs.map((c) => c[0]), ['Tarvo', long, inner]);
  assert.ok(crumbs[2][1] >= 60 && crumbs[1][1] >= 20, `visible widths ${crumbs.map((c) => c[1])}`);
  const name = 'Angebot für die Stadtwerke Nord, zweite Fassung.docx';
  assert.equal(await page.$eval(`${row(name)} .fr-name`, (e) => e.scrollWidth > e.clientWidth), true);
  await page.screenshot({ path: join(shotDir, 'first-use-minimum-size.png') });
  // At the usual size the columns have their full widths again.
  await page.setViewportSize({ width: 1100, height: 620 });
  const wide = await page.$eval('#content-area .file-row', (r) => Array.from(r.children, (c) => Math.round(c.getBoundingClientRect().width)));
  assert.deepEqual(wide.slice(2, 5), [130, typeColumn, 65]);
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});
