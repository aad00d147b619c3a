// The main window's folder view on a big shared folder, in headless Chromium over the
// bridge shim: the open folder's refresh never runs twice at once and redraws nothing
// while the names stay the same, and rows beyond the first chunk arrive as the list is
// scrolled, with the markup, menus, level button and keyboard of the first ones.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, runClock } from './bridge_shim.js';

const FILES = 1000;  // several chunks of rows
let appData, shim, browser, big, small;

const fileName = (i) => `datei-${String(i).padStart(4, '0')}.txt`;

before(async () => {
  appData = makeAppData();
  big = join(appData.root, 'Gross');
  small = join(appData.root, 'Klein');
  mkdirSync(join(big, 'Unterordner'), { recursive: true });
  mkdirSync(small);
  for (let i = 0; i < FILES; ++i) writeFileSync(join(big, fileName(i)), 'x'.repeat(i % 50));
  writeFileSync(join(small, 'eins.txt'), '1');
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

// The page runs on Playwright's clock, going at its own pace unless `clock` is true (then
// stopped once drawn); a test moves it on where it would wait for the page's timers.
const openPage = (clock = 'running') => openMainPage(browser, shim, appData, {
  items: [
    { type: 'folder', name: 'Gross', path: big, kiActive: true },
    { type: 'folder', name: 'Klein', path: small, kiActive: true },
  ],
  permissions: {},
}, { consoleErrors: true, clock });

// Wraps the page's bridge call: read_directory answers `delayMs` late, and the page
// records how many readings ran, how many at most at once, and how many have answered.
// A second call replaces the first one's wrapping instead of wrapping it again.
function countReadings(page, delayMs) {
  return page.evaluate((delay) => {
    const real = window.__unwrappedInvoke ??= window.tarvoInvoke;
    window.__reads = { started: 0, answered: 0, running: 0, most: 0 };
    window.tarvoInvoke = function (command, args) {
      if (command !== 'read_directory') return real(command, args);
      const reads = window.__reads;
      reads.started += 1;
      reads.running += 1;
      reads.most = Math.max(reads.most, reads.running);
      return new Promise((wake) => setTimeout(wake, delay)).then(() => real(command, args)).finally(() => {
        reads.running -= 1;
        reads.answered += 1;
      });
    };
  }, delayMs);
}

const readingsAnswered = (page) => page.evaluate(() => window.__reads.answered);

// Runs the stopped clock on until `count` readings have answered since countReadings; fails
// when the page's time has gone on by `limitMs` without them.
async function runToReadings(page, count, limitMs) {
  for (let ran = 0; (await readingsAnswered(page)) < count; ran += 500) {
    assert.ok(ran < limitMs, `${await readingsAnswered(page)} of ${count} readings within ${limitMs} ms of the page's time`);
    await runClock(page, 500);
  }
}

test('the open folder\'s refresh waits for the last reading, and only new names redraw', async () => {
  // On the stopped clock: the readings' delays and the pauses between them are run on.
  const { page, problems } = await openPage(true);
  await page.evaluate(() => navigateTo(['Tarvo', 'Klein']));
  await page.waitForFunction(() => document.querySelector('#content-area .fr-name')?.textContent === 'eins.txt');

  // Readings that take longer than the pause between them never overlap; the refresh goes on
  // (each reading answers after 4 s, the next starts 3 s later).
  await countReadings(page, 4000);
  await runToReadings(page, 2, 20000);
  assert.equal(await page.evaluate(() => window.__reads.most), 1);

  // Nothing new: the drawn rows stay the very same elements, also when sizes change.
  await countReadings(page, 0);
  await page.evaluate(() => { document.querySelector('#content-area .file-row').dataset.mark = 'kept'; });
  writeFileSync(join(small, 'eins.txt'), 'länger als vorher');
  await runToReadings(page, 2, 15000);
  assert.equal(await page.$eval('#content-area .file-row', (row) => row.dataset.mark), 'kept');

  // A new name redraws the list.
  writeFileSync(join(small, 'zwei.txt'), '2');
  await runClock(page, 3500);
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length === 2);
  assert.equal(await page.$eval('#content-area .file-row', (row) => row.dataset.mark ?? null), null);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a big folder draws its first rows at once and the rest as the list is scrolled, each row as the first ones', async () => {
  const { page, problems } = await openPage();
  // Entering draws one chunk, not the whole folder, yet the list scrolls as far as the
  // whole folder reaches.
  const entered = await page.evaluate(() => navigateTo(['Tarvo', 'Gross']).then(() => {
    const list = document.querySelector('#content-area .file-list');
    return { rows: list.querySelectorAll('.file-row').length, height: list.scrollHeight / list.querySelector('.file-row').offsetHeight,
      shown: list.clientHeight, window: window.innerHeight };
  }));
  assert.ok(entered.rows > 0 && entered.rows < FILES, `${entered.rows} rows at once`);
  assert.ok(entered.height > FILES, `room for ${entered.height} rows`);
  // The room is scrolled through: the list itself stays as tall as the window lets it.
  assert.ok(entered.shown < entered.window, `list ${entered.shown} px high`);
  // After the first paint the rows below the visible part follow in pieces, one chunk deep
  // and no further until the list is scrolled.
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length > 200);
  // Every piece is a frame and a timer: a second of the page's clock runs them all.
  await page.clock.runFor(1000);
  const ahead = await page.$$eval('#content-area .file-row', (rows) => rows.length);
  assert.ok(ahead < FILES / 2, `${ahead} rows before scrolling`);
  await page.evaluate(() => {
    const list = document.querySelector('#content-area .file-list');
    list.scrollTop = list.scrollHeight;
  });
  await page.waitForFunction((n) => document.querySelectorAll('#content-area .file-row').length === n, FILES + 1);
  assert.equal(await page.$eval('#content-area .file-list', (list) => list.style.getPropertyValue('--rows-left')), '0px');

  // The folder first, then the files in order; a late row carries what the first carry.
  const names = await page.$$eval('#content-area .file-row .fr-name', (cells) => cells.map((c) => c.textContent));
  assert.deepEqual(names, ['Unterordner', ...Array.from({ length: FILES }, (_, i) => fileName(i))]);
  const markup = (nth) => page.$eval(`#content-area .file-row:nth-of-type(${nth})`, (row) => ({
    handlers: [row.hasAttribute('onclick'), /^window\.getSelection\(\)\.removeAllRanges\(\); _openFile\(/.test(row.getAttribute('ondblclick') ?? ''),
      /^showFileContextMenu\(event, /.test(row.getAttribute('oncontextmenu') ?? '')],
    tabindex: row.getAttribute('tabindex'),
    title: row.querySelector('.fr-name').getAttribute('data-tip'),
    cells: row.children.length,
    level: !!row.querySelector('.ampel .ampel-sq[data-l="yellow"]'),
  }));
  const first = await markup(3);
  const late = await markup(FILES + 2);
  assert.deepEqual(first, { ...late, title: fileName(0) });
  assert.equal(late.title, fileName(FILES - 1));
  assert.deepEqual(late.handlers, [false, true, true]);
  assert.equal(late.tabindex, '0');

  // Its context menu, its level popup and the arrow keys work on a late row as well.
  const lateRow = `#content-area .file-row:nth-of-type(${FILES + 1})`;  // the last but one
  await page.click(lateRow, { button: 'right' });
  assert.ok((await page.$$eval('.ctx-menu .ctx-item', (items) => items.length)) > 0);
  await page.keyboard.press('Escape');
  await page.click(`${lateRow} .ampel`);
  assert.equal(await page.$eval('#ap', (p) => p.classList.contains('show')), true);
  await page.click('#ap .ap-opt[data-l="red"]');
  await page.waitForFunction((row) => document.querySelector(`${row} .ampel-sq`)?.getAttribute('data-l') === 'red', lateRow);
  await page.focus(lateRow);
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.querySelector('.fr-name').textContent), fileName(FILES - 1));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a redraw of the folder on view keeps its scroll position, however far down', async () => {
  const { page, problems } = await openPage();
  await page.evaluate(() => navigateTo(['Tarvo', 'Gross']));
  await page.evaluate(() => {
    const list = document.querySelector('#content-area .file-list');
    list.scrollTop = list.scrollHeight / 2;
  });
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length > 400);
  const scrolled = await page.evaluate(() => {
    const list = document.querySelector('#content-area .file-list');
    list.scrollTop = list.scrollHeight / 2 + 300;
    list.dataset.mark = 'before';
    return list.scrollTop;
  });
  writeFileSync(join(big, 'neu.txt'), 'n');
  // The refresh 3 s after the last reading draws the new name.
  await page.clock.runFor(3500);
  await page.waitForFunction(() => !document.querySelector('#content-area .file-list').dataset.mark);
  assert.equal(await page.$eval('#content-area .file-list', (list) => list.scrollTop), scrolled);
  // Another view has no room for rows of the folder: the overview holds only the shared
  // entries.
  await page.evaluate(() => navigateTo(['Tarvo']));
  assert.equal(await page.$$eval('#content-area .file-row', (rows) => rows.length), 2);
  assert.equal(await page.$eval('#content-area .file-list', (list) => list.style.getPropertyValue('--rows-left')), '');
  assert.deepEqual(problems, []);
  await page.close();
});
