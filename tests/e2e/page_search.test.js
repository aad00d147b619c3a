// The toolbar's file search in the main window, in headless Chromium over the bridge shim
// with the real commands on a temporary app-data folder: the place column inside a shared
// folder and on the top level, the hit limit on a generated tree, a newer query taking over
// from an older one, and names that look like markup drawn as text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, HOSTILE, writeUnder, runClock } from './bridge_shim.js';

let appData, shim, browser, root;

before(async () => {
  appData = makeAppData();
  root = join(appData.root, 'files');
  mkdirSync(root, { recursive: true });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

// Types `text` into the search field and returns once the debounce has run, so that what
// is drawn from then on belongs to this query. `mark` names a page flag set right after the
// debounced search began.
const type = (page, text, mark = null) => page.evaluate(([value, flag]) => new Promise((done) => {
  const input = document.getElementById('tarvo-search-input');
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  // A timer of the same delay set after the debounce's runs right after it.
  setTimeout(() => {
    if (flag) window[flag] = true;
    done();
  }, 180);
}), [text, mark]);

// The drawn hits once the search has finished: [name, place] per row, and the status line.
async function finished(page) {
  await page.waitForFunction(() => {
    const status = document.querySelector('#content-area .search-status');
    return (status && !status.querySelector('.spinner')) || document.querySelector('#content-area .empty-state');
  });
  return page.evaluate(() => ({
    rows: Array.from(document.querySelectorAll('#content-area .search-row'), (r) =>
      [r.querySelector('.fr-name').textContent, r.querySelector('.fr-path').textContent]),
    status: document.querySelector('#content-area .search-status')?.textContent ?? null,
    empty: document.querySelector('#content-area .empty-state')?.textContent ?? null,
  }));
}

test('the place column is relative to the open folder, and on the top level starts at the shared folder', async () => {
  const share = join(root, 'Akten');
  writeUnder(root, 'Akten/2024/Q1/Bericht.docx');
  writeUnder(root, 'Akten/bericht-alt.txt');
  writeUnder(root, 'Akten/anderes.txt');
  writeUnder(root, 'Jahresbericht.pdf');
  const { page, problems } = await openMainPage(browser, shim, appData, {
    items: [
      { type: 'folder', name: 'Akten', path: share, kiActive: true },
      { type: 'file', name: 'Jahresbericht.pdf', path: join(root, 'Jahresbericht.pdf'), kiActive: true },
    ],
  });

  // Top level: the shared entry first with ".", then the hits by folder, breadth first.
  await type(page, '  BERICHT ');
  let drawn = await finished(page);
  assert.deepEqual(drawn.rows, [
    ['Jahresbericht.pdf', '.'],
    ['bericht-alt.txt', 'Akten'],
    ['Bericht.docx', 'Akten › 2024 › Q1'],
  ]);
  assert.equal(drawn.status, '3 Treffer');

  // Inside the shared folder: the rest of the folder path as stored.
  await page.evaluate(() => window._tarvoSearchClear());
  await page.evaluate(() => navigateTo(['Tarvo', 'Akten']));
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length > 0);
  assert.equal(await page.$eval('#tarvo-search-input', (i) => i.placeholder), 'Akten durchsuchen');
  await type(page, 'bericht');
  drawn = await finished(page);
  assert.deepEqual(drawn.rows, [['bericht-alt.txt', '.'], ['Bericht.docx', '2024/Q1']]);

  // A folder hit below the top level opens that folder; the search is dropped.
  await type(page, 'q1');
  drawn = await finished(page);
  assert.deepEqual(drawn.rows, [['Q1', '2024']]);
  await page.click('#content-area .search-row');
  await page.waitForFunction(() => JSON.stringify(state.currentPath) === JSON.stringify(['Tarvo', 'Akten', '2024', 'Q1']));
  assert.equal(await page.$eval('#tarvo-search-input', (i) => i.value), '');
  await page.waitForFunction(() => document.querySelector('#content-area .search-row') === null);

  // Nothing found; blanks only are no query; Escape empties the field, and in an empty
  // field only leaves it; Ctrl+F comes back to it.
  await type(page, 'gibtsnicht');
  drawn = await finished(page);
  assert.deepEqual(drawn.rows, []);
  assert.match(drawn.empty, /Keine Treffer.*"gibtsnicht"/);
  await type(page, '   ');
  await page.waitForFunction(() => document.querySelector('#content-area .empty-state') === null);
  await page.focus('#tarvo-search-input');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.value]), ['tarvo-search-input', '']);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), '');
  await page.keyboard.press('Control+f');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tarvo-search-input');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a search stops at 1000 hits on a generated tree and says so', async () => {
  const share = join(root, 'viele');
  for (let d = 0; d < 12; d++) {
    for (let f = 0; f < 100; f++) writeUnder(root, `viele/ordner${d}/treffer-${d}-${f}.txt`);
  }
  const { page } = await openMainPage(browser, shim, appData, { items: [{ type: 'folder', name: 'viele', path: share, kiActive: true }] });
  await page.evaluate(() => navigateTo(['Tarvo', 'viele']));
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length > 0);
  await type(page, 'treffer');
  const drawn = await finished(page);
  assert.equal(drawn.rows.length, 1000);
  assert.equal(drawn.status, '1000 Treffer (Limit erreicht)');
  await page.close();
});

test('a newer query takes over: no hit of the older one is drawn after it began', async () => {
  const share = join(root, 'langsam');
  for (let d = 0; d < 30; d++) writeUnder(root, `langsam/alt${d}/alt-${d}.txt`);
  writeUnder(root, 'langsam/neu.txt');
  const { page } = await openMainPage(browser, shim, appData, { items: [{ type: 'folder', name: 'langsam', path: share, kiActive: true }] },
    { clock: 'running' });
  await page.evaluate(() => navigateTo(['Tarvo', 'langsam']));
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length > 0);
  // Every listing answers late, so the older search is still walking when the newer starts;
  // from then on every drawing is recorded.
  await page.evaluate(() => {
    const load = window.loadDirectoryContents;
    window.__loading = 0;
    window.loadDirectoryContents = (path) => {
      window.__loading += 1;
      return new Promise((r) => setTimeout(r, 60)).then(() => load(path)).finally(() => { window.__loading -= 1; });
    };
    window.__drawn = [];
    new MutationObserver(() => {
      if (window.__newBegan) {
        window.__drawn.push(...Array.from(document.querySelectorAll('#content-area .search-row .fr-name'), (n) => n.textContent));
      }
    }).observe(document.getElementById('content-area'), { childList: true, subtree: true });
  });
  await type(page, 'alt');
  await page.waitForFunction(() => document.querySelector('#content-area .search-status .spinner') !== null);
  await type(page, 'neu', '__newBegan');
  const drawn = await finished(page);
  assert.deepEqual(drawn.rows, [['neu.txt', '.']]);
  // Whatever the older search still had on its way is answered: its whole walk (30 late
  // listings) would fit into the 2 s that the page's clock is run on.
  await runClock(page, 2000, 60);
  const stray = await page.evaluate(() => [window.__loading, window.__drawn.filter((name) => name.startsWith('alt'))]);
  assert.deepEqual(stray, [0, []]);
  await page.close();
});

test('names and queries that look like markup are drawn as text', async () => {
  const share = join(root, 'feindlich');
  const hostileName = `${HOSTILE}.txt`;
  writeUnder(root, `feindlich/${hostileName}`);
  writeUnder(root, 'feindlich/<i>fett/innen.txt');
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [{ type: 'folder', name: 'feindlich', path: share, kiActive: true }] });
  await type(page, '<');
  let drawn = await finished(page);
  assert.deepEqual(drawn.rows.map((r) => r[0]).sort(), ['<i>fett', hostileName].sort());
  await type(page, 'innen');
  drawn = await finished(page);
  assert.deepEqual(drawn.rows, [['innen.txt', 'feindlich › <i>fett']]);
  await type(page, '<img src=y onerror=window.__pwned=2>');
  drawn = await finished(page);
  assert.match(drawn.empty, /<img src=y onerror=window.__pwned=2>/);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.$$eval('#content-area img, #content-area i', (n) => n.length), 0);
  assert.deepEqual(problems, []);
  await page.close();
});
