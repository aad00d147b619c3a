// The toolbar's file search in the main window over a cached tree of 100,000 entries, in
// headless Chromium over the bridge shim: the listings are put into the page's folder cache
// as read_directory would have left them, so the walk reads nothing from the program and
// what is timed is the page's own work (walk, matching, drawing). Per query, from the
// field's input event (the 180 ms debounce included):
//   - "bericht"  matches one file in 40: the time to the first 1000 hits drawn (the limit),
//   - "selten"   matches one file in 1000: the time to "done" after the whole tree,
//   - "datei"    matches nearly all: the time to the first 1000 hits drawn.
// Median of 5 runs each; run by hand (machines are shared and noisy):
//   node bench/page_search_bench.mjs [ENTRIES]
// The shim, the staged pages and Chromium as the page tests find them (build/, tests/e2e).
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from '../tests/e2e/harness.js';
import { startShim, launchBrowser, openMainPage, pageDir } from '../tests/e2e/bridge_shim.js';

const ENTRIES = Number(process.argv[2] ?? 100000);
const RUNS = 5;
const BRANCH = 10;  // folders per folder on the three folder levels (10, 100, 1000 folders)

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The cache of the tree below `root`: { folderPath: [entry…] }. The first level's folders
// exist on disk (a refresh of the open folder finds the same names); below them the tree
// lives in the cache only.
function makeTree(root) {
  const cache = {};
  const dir = (path, name) => ({ name, path: `${path}/${name}`, entry_type: 'directory', size: 0, modified: 0 });
  let folders = [root];
  let count = 0;
  for (let level = 0; level < 3; ++level) {
    const next = [];
    for (const folder of folders) {
      cache[folder] = [];
      for (let i = 0; i < BRANCH; ++i) {
        const entry = dir(folder, `${['teil', 'gruppe', 'mappe'][level]}-${i}`);
        cache[folder].push(entry);
        next.push(entry.path);
        ++count;
      }
    }
    folders = next;
  }
  const files = ENTRIES - count;
  for (let n = 0; n < files; ++n) {
    const folder = folders[n % folders.length];
    cache[folder] ??= [];
    const name = n % 1000 === 7 ? `selten-${n}.txt` : n % 40 === 3 ? `bericht-${n}.docx` : `datei-${n}.txt`;
    cache[folder].push({ name, path: `${folder}/${name}`, entry_type: 'file', size: n % 5000, modified: 0 });
  }
  for (const folder of folders) cache[folder] ??= [];
  return cache;
}

const appData = makeAppData();
const root = join(appData.root, 'Baum');
for (let i = 0; i < BRANCH; ++i) mkdirSync(join(root, `teil-${i}`), { recursive: true });
const tree = makeTree(root);
const state = { items: [{ type: 'folder', name: 'Baum', path: root, kiActive: true }], permissions: {} };

const shim = await startShim(pageDir, appData);
const results = { entries: Object.values(tree).reduce((sum, list) => sum + list.length, 0) };
try {
  const browser = await launchBrowser();
  const { page } = await openMainPage(browser, shim, appData, state);
  await page.evaluate(() => navigateTo(['Tarvo', 'Baum']));
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length === 10);
  await page.evaluate((cache) => { Object.assign(state.dirCache, cache); }, tree);

  for (const [query, wanted] of [['bericht', 1000], ['selten', 0], ['datei', 1000]]) {
    const runs = [];
    for (let i = 0; i < RUNS; ++i) {
      runs.push(await page.evaluate(([text, limit]) => new Promise((done) => {
        const area = document.getElementById('content-area');
        const input = document.getElementById('tarvo-search-input');
        const found = { first1000_ms: null, done_ms: null, hits: 0 };
        const t0 = performance.now();
        const look = () => {
          const rows = area.querySelectorAll('.search-row').length;
          if (limit && found.first1000_ms === null && rows >= limit) found.first1000_ms = performance.now() - t0;
          const status = area.querySelector('.search-status');
          if (status && !status.querySelector('.spinner')) {
            found.done_ms = performance.now() - t0;
            found.hits = rows;
            watch.disconnect();
            done(found);
          }
        };
        const watch = new MutationObserver(look);
        watch.observe(area, { childList: true, subtree: true, characterData: true });
        input.value = text;
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }), [query, wanted]));
      await page.evaluate(() => window._tarvoSearchClear());
    }
    results[`${query}_hits`] = runs[0].hits;
    if (wanted) results[`${query}_first_1000_ms`] = median(runs.map((r) => r.first1000_ms));
    results[`${query}_done_ms`] = median(runs.map((r) => r.done_ms));
  }
  await browser.close();
} finally {
  await shim.stop();
  appData.remove();
}
for (const [key, value] of Object.entries(results)) {
  console.log(`${key.padEnd(28)} ${typeof value === 'number' && !Number.isInteger(value) ? value.toFixed(1) : value}`);
}
