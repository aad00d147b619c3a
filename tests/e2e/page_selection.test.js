// What a person can select in the main window, in headless Chromium over the bridge shim
// with the real commands: Ctrl+A outside a field takes no label, button or heading of the
// window; a file name can still be selected and copied, and the fields take typing and
// their own Ctrl+A.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, animationsDone } from './bridge_shim.js';

let appData, shim, browser, shared;

before(async () => {
  appData = makeAppData();
  shared = join(appData.root, 'Ablage');
  mkdirSync(shared, { recursive: true });
  writeFileSync(join(shared, 'Quartalsbericht.txt'), 'x');
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const state = () => ({ items: [{ type: 'folder', name: 'Ablage', path: shared, kiActive: true }] });

test('Ctrl+A outside a field selects no label of the window', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, state(), { consoleErrors: true });
  await page.evaluate(() => window.navigateTo(['Tarvo', 'Ablage']));
  await page.waitForSelector('#content-area .file-row .fr-name');
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.keyboard.press('Control+A');
  // What a copy would take now, line by line.
  const copied = await page.evaluate(() => window.getSelection().toString());
  // Labels the window shows at this moment, each of which Ctrl+A took before.
  const labels = await page.evaluate(() => ['#st-files', '#content-area .file-header span', '#kt-tab-dateien', '#sb-back-text',
    '.drop-zone', '#tb-power-label'].flatMap((sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent.trim()).filter(Boolean)));
  assert.ok(labels.length >= 5, JSON.stringify(labels));
  for (const label of labels) assert.ok(!copied.includes(label), `"${label}" is selected: ${JSON.stringify(copied)}`);
  // Whatever is left are the names of files and folders the window shows.
  const names = await page.$$eval('.fr-name, .tree-name, .crumb', (all) => all.map((e) => e.textContent.trim()));
  const others = copied.split('\n').map((line) => line.trim()).filter((line) => line && !names.includes(line));
  assert.deepEqual(others, [], JSON.stringify(copied));
  await page.screenshot({ path: join(shotDir, 'page_select_all.png') });
  assert.deepEqual(problems, []);
  await page.close();
});

test('a file name is still selected and copied, and the fields take typing and their own Ctrl+A', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, state(), { consoleErrors: true });
  await page.evaluate(() => window.navigateTo(['Tarvo', 'Ablage']));
  await page.waitForSelector('#content-area .file-row .fr-name');
  // Dragging across the name selects it; Ctrl+C copies it.
  const name = await page.$eval('#content-area .file-row .fr-name', (e) => {
    const range = document.createRange();
    range.selectNodeContents(e);
    const r = range.getBoundingClientRect();
    return { x0: r.left + 1, x1: r.right - 1, y: r.top + r.height / 2, text: e.textContent };
  });
  await page.evaluate(() => {
    window.__copied = null;
    document.addEventListener('copy', () => { window.__copied = window.getSelection().toString(); }, { once: true });
  });
  await page.mouse.move(name.x0, name.y);
  await page.mouse.down();
  await page.mouse.move(name.x1, name.y, { steps: 8 });
  await page.mouse.up();
  assert.equal(await page.evaluate(() => window.getSelection().toString()), name.text);
  await page.keyboard.press('Control+C');
  assert.equal(await page.evaluate(() => window.__copied), 'Quartalsbericht.txt');

  // The search field and a settings field take what is typed, and Ctrl+A in them selects
  // their own text.
  for (const [field, open] of [['#tarvo-search-input', null], ['#pf-name', 'settings']]) {
    if (open) {
      await page.evaluate((id) => window.openPanel(id), open);
      await page.waitForSelector(`${field}`);
      await animationsDone(page);
    }
    await page.click(field);
    await page.keyboard.type('Anna');
    await page.keyboard.press('Control+A');
    const typed = await page.$eval(field, (input) => [input.value, input.selectionStart, input.selectionEnd]);
    assert.deepEqual(typed, ['Anna', 0, 4], field);
    await page.keyboard.press('Backspace');
    assert.equal(await page.$eval(field, (input) => input.value), '', field);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
