// The main window as a new user meets it, in headless Chromium over the bridge shim with
// the real commands: the first-start hints name a button that stands in view, the menu
// page's back link follows a change of language, nothing moves under the pointer when an
// answer is chosen, and the details of the layout hold (the sticky column header covers
// the rows under it, every type word shows whole in every language, also with the list's
// scroll bar drawn and the language chosen on the menu page, the search field shows
// its focus once, the confirmation's path does not look like a field to type in).
// The Arabic menu page's sideways scrolling is WebKitGTK's alone: tests/shell/gui checks it
// in the real window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, closeQuietly, bridgeIdle, launchBrowser, clickNow } from './bridge_shim.js';

const LANGUAGES = ['Deutsch', 'English', 'Español', 'Français', 'Italiano', 'Nederlands', 'Português', 'Polski', 'Русский',
  'Türkçe', '日本語', '中文', '한국어', 'हिन्दी', 'العربية'];
let appData, shim, browser, big, docs;

before(async () => {
  appData = makeAppData();
  big = join(appData.root, 'Gross');
  mkdirSync(big);
  for (let i = 0; i < 1000; ++i) writeFileSync(join(big, `datei-${String(i).padStart(4, '0')}.txt`), 'x');
  docs = join(appData.root, 'Docs');
  mkdirSync(join(docs, 'Unterordner'), { recursive: true });
  // One file of each kind whose type word is longest in some language.
  for (const name of ['a.pdf', 'b.docx', 'c.xlsx', 'd.pptx', 'e.txt', 'f.png', 'g.jpg', 'h.zip', 'i.7z', 'j.ini', 'k.csv',
    'l.json', 'm.html', 'n.py', 'o.log', 'p.svg', 'q.exe', 'r.dll', 's.webp', 't.rar', 'u.bmp', 'v.gif', 'w.h', 'x.sql']) {
    writeFileSync(join(docs, name), 'x');
  }
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const folder = (name, path) => ({ type: 'folder', name, path, kiActive: true });
const box = (page, selector) => page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });

async function showFolder(page, name) {
  await page.evaluate((n) => navigateTo(['Tarvo', n]), name);
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length > 3 &&
    !document.querySelector('#content-area .loading-state'));
}

test('the first-start hints name the sidebar button "Ordner in den Tarvo legen", and it stands in view', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { firstStart: true, items: [] });
  await page.waitForSelector('#hints-overlay .hint-step');
  assert.equal(await page.$eval('#hints-overlay .hint-step strong', (e) => e.textContent), 'Ordner in den Tarvo legen');
  const button = await page.evaluateHandle(() => document.getElementById('sb-btn-add').closest('button, .sb-btn'));
  assert.equal(await page.$eval('#sidebar .sb-bottom', (b) => b.classList.contains('collapsed')), false, 'the buttons are folded away');
  await page.waitForFunction(() => getComputedStyle(document.querySelector('#sidebar .sb-bottom')).opacity === '1');
  const shown = await button.evaluate((b) => {
    const r = b.getBoundingClientRect();
    const block = b.closest('.sb-bottom');
    return { text: b.textContent.trim(), height: r.height, inView: r.top >= 0 && r.bottom <= innerHeight,
      opacity: getComputedStyle(block).opacity };
  });
  assert.deepEqual([shown.text, shown.inView, shown.opacity], ['Ordner in den Tarvo legen', true, '1']);
  assert.ok(shown.height >= 20, `the button is ${shown.height} px high`);
  await page.screenshot({ path: join(shotDir, 'page-first-start-hints.png') });
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('the menu page\'s back link speaks the language just chosen in the embedded settings', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [] }, { consoleErrors: true });
  await page.click('#kt-tab-menue');
  await page.click('#kt-menu-view .kt-mv-tile:has-text("Einstellungen")');
  const back = '#panel-settings .kt-back';
  await page.waitForSelector(back);
  assert.equal(await page.$eval(back, (b) => b.textContent), 'Menü');
  for (const name of ['English', 'Français', '日本語', 'Deutsch']) {
    await page.click('#lang-dropdown-btn');
    await page.click(`.lang-dropdown-row:text-is("${name}")`);
    // The settings are drawn anew in the chosen language, and the new list marks it; the
    // list clicked before that redraw would be taken away under the next click.
    await page.waitForFunction((chosen) => document.querySelector('#lang-dropdown-list .lang-dropdown-row.current')?.textContent === chosen,
      name);
    await bridgeIdle(page);
    const [label, word] = await page.evaluate((sel) => [document.querySelector(sel).textContent, t('menu')], back);
    assert.equal(label, word, name);
    if (name !== 'Deutsch') assert.notEqual(label, 'Menü', name);
  }
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('choosing an answer in the ChatGPT assistant leaves "Weiter" where it was', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [] }, { consoleErrors: true });
  await page.evaluate(() => openPanel('ki'));
  await clickNow(page, '.ki-row-line[data-ki="chatgpt"]');
  const next = '.gpta [data-gpta="weiter"]';
  await page.waitForSelector(next);
  // Measured within the assistant: the drawer's other sections, above it, are drawn on
  // answers of their own and may still move the whole assistant on a slow machine.
  const inAssistant = () => page.$eval(next, (e) => {
    const r = e.getBoundingClientRect();
    const home = e.closest('.gpta').getBoundingClientRect();
    return [r.x - home.x, r.y - home.y, r.width, r.height];
  });
  const before = await inAssistant();
  for (const answer of ['ja', 'nein', 'ja']) {
    await clickNow(page, `.gpta [data-gpta="${answer}"]`);
    await page.waitForFunction((sel) => document.querySelector(sel)?.disabled === false, next);
    assert.deepEqual(await inAssistant(), before, answer);
  }
  // The answer given shows, the other keeps its room unseen and cannot be reached.
  assert.equal(await page.isVisible('.gpta-ok'), true);
  assert.equal(await page.isVisible('.gpta [data-gpta="tarife"]'), false);
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('the sticky column header covers the rows that scroll under it', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [folder('Gross', big)] }, { consoleErrors: true });
  await showFolder(page, 'Gross');
  await page.$eval('#content-area .file-list', (list) => { list.scrollTop = 5000; });
  await page.waitForFunction(() => document.querySelector('#content-area .file-list').scrollTop > 1000);
  const header = await page.$eval('#content-area .file-header', (h) => {
    const list = h.closest('.file-list');
    const alpha = (colour) => { const m = colour.match(/rgba?\(([^)]*)\)/); const parts = m ? m[1].split(/[ ,/]+/) : []; return parts.length > 3 ? Number(parts[3]) : (m ? 1 : 0); };
    return { stuck: Math.abs(h.getBoundingClientRect().top - list.getBoundingClientRect().top) < 1, alpha: alpha(getComputedStyle(h).backgroundColor) };
  });
  assert.equal(header.stuck, true, JSON.stringify(header));
  assert.equal(header.alpha, 1, 'the rows show through the header');
  const clip = await box(page, '#content-area .file-header');
  await page.screenshot({ path: join(shotDir, 'page-sticky-header.png'), clip: { x: clip[0], y: clip[1] - 4, width: clip[2], height: 90 } });
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('every type word shows whole in the type column, in every language', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [folder('Docs', docs)] }, { consoleErrors: true });
  await showFolder(page, 'Docs');
  for (const name of LANGUAGES) {
    await page.evaluate((n) => onLangChange(n), name);
    await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length > 20);
    const cut = await page.evaluate(() => [...document.querySelectorAll('#content-area .file-row')]
      .map((row) => row.children[3]).filter((cell) => cell.scrollWidth > cell.clientWidth)
      .map((cell) => `${cell.textContent} ${cell.scrollWidth}/${cell.clientWidth}`));
    assert.deepEqual(cut, [], name);
    if (name === '日本語') {
      assert.ok(await page.evaluate(() => [...document.querySelectorAll('#content-area .fr-meta')].some((c) => c.textContent === 'ファイル フォルダー')));
      await page.screenshot({ path: join(shotDir, 'page-type-column-ja.png') });
    }
  }
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

// The same with the list's scroll bar drawn, as the window draws it, and each language
// chosen while the menu page covers the file area, as its settings do.
test('with a scroll bar, and chosen on the menu page, every type word shows whole', async () => {
  const barred = await launchBrowser({ scrollBars: true });
  try {
    const { page, problems } = await openMainPage(barred, shim, appData, { items: [folder('Docs', docs)] }, { consoleErrors: true });
    await showFolder(page, 'Docs');
    for (const name of LANGUAGES) {
      await page.evaluate((n) => {
        window.TarvoUI.switchTab('menue');
        onLangChange(n);
        window.TarvoUI.switchTab('dateien');
      }, name);
      await page.waitForFunction((code) => window._appLang === code && document.querySelectorAll('#content-area .file-row').length > 20,
        await page.evaluate((n) => TARVO_LANG_MAP[n], name));
      const shown = await page.evaluate(() => {
        const list = document.querySelector('#content-area .file-list');
        return {
          bar: list.offsetWidth - list.clientWidth,
          cut: [...list.querySelectorAll('.file-row')].map((row) => row.children[3]).filter((cell) => cell.scrollWidth > cell.clientWidth)
            .map((cell) => `${cell.textContent} ${cell.scrollWidth}/${cell.clientWidth}`),
        };
      });
      assert.ok(shown.bar > 0, `${name}: the list draws a scroll bar`);
      assert.deepEqual(shown.cut, [], name);
      if (name === '日本語') await page.screenshot({ path: join(shotDir, 'page-type-column-ja-scroll-bar.png') });
    }
    assert.deepEqual(problems, []);
  } finally {
    await barred.close();
  }
});

test('the focused search field shows its focus once, on its rounded box', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [] }, { consoleErrors: true });
  const look = () => page.evaluate(() => {
    const input = document.getElementById('tarvo-search-input');
    const wrap = input.closest('.search-wrap');
    const style = getComputedStyle(wrap);
    return { outline: getComputedStyle(input).outlineStyle, border: style.borderTopColor, halo: style.boxShadow };
  });
  const idle = await look();
  // As a keyboard user reaches it.
  await page.focus('#tarvo-search-input');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  const focused = await look();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tarvo-search-input');
  assert.equal(focused.outline, 'none', 'a square ring inside the rounded box');
  assert.notEqual(focused.border, idle.border, 'the box shows no focus');
  assert.notEqual(focused.halo, 'none', 'the box shows no halo');
  const clip = await box(page, '.search-wrap');
  await page.screenshot({ path: join(shotDir, 'page-search-focus.png'), clip: { x: clip[0] - 6, y: clip[1] - 6, width: clip[2] + 12, height: clip[3] + 12 } });
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('the confirmation shows its path as text, not as a field to type in', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [] }, { consoleErrors: true });
  await page.evaluate(() => { window.__answer = tarvoConfirm({ message: 'Ordner aus Tarvo entfernen?', detail: '/home/anna/Dokumente/Angebote 2026' }); });
  await page.waitForSelector('.tkm-detail');
  const look = await page.$eval('.tkm-detail', (d) => {
    const s = getComputedStyle(d);
    return { framed: [s.borderTopWidth, s.borderRightWidth, s.borderBottomWidth, s.borderLeftWidth].filter((w) => w !== '0px').length,
      text: d.textContent, editable: d.isContentEditable };
  });
  assert.deepEqual(look, { framed: 1, text: '/home/anna/Dokumente/Angebote 2026', editable: false });
  await page.locator('.tkm-card').screenshot({ path: join(shotDir, 'page-confirm-path.png') });
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.__answer), false);
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});
