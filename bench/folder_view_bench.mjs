// The main window's folder view on a shared folder of 10,000 files, driven in headless
// Chromium over the bridge shim (the real command handler behind the page's bridge):
//   - one read_directory of the folder as the page hears it (wall time, answer size),
//   - entering the folder from the overview until the first rows are painted,
//   - the CPU the shim and the browser burn in 10 s while the folder stays open,
//   - the page's renderer memory with the folder shown beside the same page on an empty
//     folder.
// Medians of a few runs; run by hand (machines are shared and noisy):
//   node bench/folder_view_bench.mjs [FILES]
// The shim, the staged pages and Chromium as the page tests find them (build/, tests/e2e).
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from '../tests/e2e/harness.js';
import { startShim, launchBrowser, openMainPage, pageDir } from '../tests/e2e/bridge_shim.js';

const FILES = Number(process.argv[2] ?? 10000);
const RUNS = 5;
const IDLE_MS = 10000;
const TICKS = 100;  // clock ticks per second of /proc/<pid>/stat

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Every process below this one: [{pid, cmdline}].
function descendants() {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* ended meanwhile */ }
  }
  const found = [];
  const mine = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parent) {
      if (mine.has(ppid) && !mine.has(pid)) {
        mine.add(pid);
        grew = true;
        let cmdline = '';
        try { cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '); } catch { /* ended */ }
        found.push({ pid, cmdline });
      }
    }
  }
  return found;
}

function cpuSeconds(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / TICKS;
  } catch { return 0; }
}

function rssMiB(pid) {
  try { return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024; } catch { return 0; }
}

const renderers = () => descendants().filter((p) => p.cmdline.includes('--type=renderer'));

// CPU seconds of the shim and of every browser process over `ms` of idling.
async function idleCpu(ms) {
  const before = new Map(descendants().map((p) => [p.pid, cpuSeconds(p.pid)]));
  await sleep(ms);
  let total = 0;
  for (const [pid, start] of before) total += Math.max(0, cpuSeconds(pid) - start);
  return total;
}

const appData = makeAppData();
const big = join(appData.root, 'Gross');
const empty = join(appData.root, 'Leer');
mkdirSync(big);
mkdirSync(empty);
for (let i = 0; i < FILES; ++i) writeFileSync(join(big, `datei-${String(i).padStart(5, '0')}.txt`), 'x'.repeat(i % 200));
const state = {
  items: [
    { type: 'folder', name: 'Gross', path: big, kiActive: true },
    { type: 'folder', name: 'Leer', path: empty, kiActive: true },
  ],
  permissions: {},
};

const shim = await startShim(pageDir, appData);
const results = { files: FILES };
try {
  // One listing as the page hears it, on an otherwise idle page (the overview).
  {
    const browser = await launchBrowser();
    const { page } = await openMainPage(browser, shim, appData, state);
    const listings = [];
    for (let i = 0; i < RUNS; ++i) {
      listings.push(await page.evaluate(async (path) => {
        const t0 = performance.now();
        const contents = await window.__TARVO__.core.invoke('read_directory', { path });
        return { ms: performance.now() - t0, entries: contents.entries.length, bytes: JSON.stringify(contents).length };
      }, big));
    }
    results.read_directory_ms = median(listings.map((l) => l.ms));
    results.answer_bytes = listings[0].bytes;
    results.answer_entries = listings[0].entries;
    await browser.close();
  }

  // Entering the folder until the first rows are painted; each run on a fresh browser.
  const enter = [];
  for (let i = 0; i < RUNS; ++i) {
    const browser = await launchBrowser();
    const { page } = await openMainPage(browser, shim, appData, state);
    enter.push(await page.evaluate(() => new Promise((done) => {
      const t0 = performance.now();
      const look = () => {
        const first = document.querySelector('#content-area .file-row .fr-name');
        if (first && first.textContent.startsWith('datei-')) {
          requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));
        } else {
          requestAnimationFrame(look);
        }
      };
      navigateTo(['Tarvo', 'Gross']);
      requestAnimationFrame(look);
    })));
    await browser.close();
  }
  results.enter_first_rows_ms = median(enter);

  // Idle CPU and renderer memory with the big folder open, then the same on the empty one.
  for (const [name, view] of [['big', 'Gross'], ['empty', 'Leer']]) {
    const browser = await launchBrowser();
    const { page } = await openMainPage(browser, shim, appData, state);
    await page.evaluate((folder) => navigateTo(['Tarvo', folder]), view);
    await sleep(6000);  // drawn, a refresh or two done
    results[`idle_cpu_s_per_10s_${name}`] = await idleCpu(IDLE_MS) * (10000 / IDLE_MS);
    results[`renderer_rss_mib_${name}`] = renderers().reduce((sum, p) => sum + rssMiB(p.pid), 0);
    await browser.close();
  }
  results.memory_ratio = results.renderer_rss_mib_big / results.renderer_rss_mib_empty;
} finally {
  await shim.stop();
  appData.remove();
}
for (const [key, value] of Object.entries(results)) {
  console.log(`${key.padEnd(28)} ${typeof value === 'number' && !Number.isInteger(value) ? value.toFixed(2) : value}`);
}
