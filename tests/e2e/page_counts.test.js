// Counts and small texts of the main window in headless Chromium over the bridge shim with
// the real commands: the status bar's count of items in each language's plural form, the
// team view's age of the policy, the Settings tile's subtitle starting as a sentence, and
// the menu page at the window's starting size, whose rows share its height (and scroll to
// the last row where they cannot), and one count of protected patterns in the menu tile
// and the status bar.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, standIn, bridgeIdle } from './bridge_shim.js';

let appData, shim, browser;

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

// `count` shared folders (made in the app-data root), in the language `sprache`.
function sharing(count, sprache) {
  const items = Array.from({ length: count }, (_, i) => {
    const path = join(appData.root, `Ordner ${i + 1}`);
    mkdirSync(path, { recursive: true });
    return { type: 'folder', name: `Ordner ${i + 1}`, path, kiActive: true };
  });
  return { items, profile: { sprache } };
}

test('the status bar counts items in the plural form of each language', async () => {
  // Shared folders -> [language, status bar] for each language switched to.
  const cases = {
    1: [['English', '1 item'], ['Deutsch', '1 Element'], ['Français', '1 élément'], ['Русский', '1 элемент'],
      ['العربية', 'عنصر واحد'], ['日本語', '1 個の項目']],
    2: [['English', '2 items'], ['Polski', '2 elementy'], ['العربية', 'عنصران']],
    // Right to left the number keeps its own direction inside the text.
    3: [['Deutsch', '3 Elemente'], ['Русский', '3 элемента'], ['العربية', '\u20683\u2069 عناصر']],
  };
  for (const [count, rows] of Object.entries(cases)) {
    const { page, problems } = await openMainPage(browser, shim, appData, sharing(Number(count), 'English'));
    for (const [sprache, want] of rows) {
      await page.evaluate((name) => window.onLangChange(name), sprache);
      assert.equal(await page.$eval('#st-files', (e) => e.textContent), want, `${sprache}, ${count}`);
    }
    assert.deepEqual(problems, [], count);
    await page.close();
  }
});

test('the team view says how many days ago the policy was loaded, in the singular for one', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [], profile: { sprache: 'Deutsch' } });
  for (const [sprache, days, want] of [['Deutsch', 1, 'vor 1 Tag geladen'], ['Deutsch', 4, 'vor 4 Tagen geladen'],
    ['English', 1, 'loaded 1 day ago'], ['Русский', 2, 'загружена 2 дня назад']]) {
    await page.evaluate((name) => window.onLangChange(name), sprache);
    await standIn(page, { get_team_policy_info: { active: true, team_name: 'Team Nord', source: 'https://policy.example.org/tarvo.json',
      policy: { allow_write: true }, cache_age_days: days } });
    await page.evaluate(() => window.tarvoTeamRefresh());
    await page.evaluate(() => window.TarvoUI.switchTab('team'));
    await page.waitForSelector('#kt-team-view .kt-team-row');
    const rows = await page.$$eval('#kt-team-view .kt-team-row', (all) => all.map((r) => r.lastElementChild.textContent));
    assert.ok(rows.includes(want), `${sprache}, ${days}: ${rows.join(' | ')}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// The menu page's tiles as boxes, with the page's own box and how far it scrolls.
const menuBoxes = (page) => page.evaluate(() => {
  const view = document.getElementById('kt-menu-view');
  const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }; };
  return { view: box(view), scroll: view.scrollHeight - view.clientHeight,
    tiles: Array.from(view.querySelectorAll('.kt-mv-tile'), (t) => ({ title: t.querySelector('.kt-mv-title').textContent, ...box(t) })),
    subtitles: Array.from(view.querySelectorAll('.kt-mv-sub'), (s) => s.textContent) };
});

test('the menu page: the Settings subtitle starts as a sentence; at 920 × 620 every row fits, narrower the last row scrolls into view', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [], profile: { sprache: 'English' } });
  for (const sprache of ['English', 'Deutsch', 'Русский', 'العربية', 'हिन्दी']) {
    await page.setViewportSize({ width: 920, height: 620 });
    await page.evaluate((name) => { window.onLangChange(name); window.TarvoUI.switchTab('menue'); }, sprache);
    await page.waitForSelector('#kt-menu-view .kt-mv-glass');
    const { view, scroll, tiles, subtitles } = await menuBoxes(page);
    if (sprache === 'English') assert.equal(subtitles[0], 'Language, profile and more options.');
    assert.equal(tiles.length, 7, sprache);
    assert.equal(scroll, 0, `${sprache}: the page does not scroll`);
    for (const tile of tiles) assert.ok(tile.top >= view.top && tile.bottom <= view.bottom, `${sprache}: ${tile.title} ${JSON.stringify(tile)} within ${JSON.stringify(view)}`);
    // The rows share the height: the glass tile's row reaches down close to the page's end.
    assert.ok(view.bottom - tiles[6].bottom <= 24, `${sprache}: rows share the height (${view.bottom - tiles[6].bottom} px left)`);
    assert.deepEqual(problems, [], sprache);
    if (sprache === 'English') await page.screenshot({ path: join(shotDir, 'page_menu_920x620.png') });

    // A window too small for the rows: the page scrolls, and at its end the last tile lies
    // whole above the status bar.
    await page.setViewportSize({ width: 760, height: 520 });
    await page.waitForFunction(() => { const v = document.getElementById('kt-menu-view'); return v.scrollHeight > v.clientHeight; });
    await page.evaluate(() => { const v = document.getElementById('kt-menu-view'); v.scrollTop = v.scrollHeight; });
    const narrow = await menuBoxes(page);
    const last = narrow.tiles[narrow.tiles.length - 1];
    assert.ok(last.bottom <= narrow.view.bottom - 8, `${sprache}: the last tile ${JSON.stringify(last)} above ${narrow.view.bottom}`);
  }
  await page.close();
});

test('the menu tile and the status bar give one count of protected patterns, also after one is added from the menu', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [], profile: { sprache: 'Deutsch' } });
  // [status bar badge, menu tile's subtitle] while the menu page shows.
  const counts = () => page.evaluate(() => {
    const tile = Array.from(document.querySelectorAll('#kt-menu-view .kt-mv-tile'))
      .find((t) => t.querySelector('.kt-mv-title').textContent === 'Geschützte Dateien');
    return [document.getElementById('st-protected').textContent, tile.querySelector('.kt-mv-sub').textContent];
  });
  await page.evaluate(() => window.TarvoUI.switchTab('menue'));
  await page.waitForFunction(() => document.getElementById('st-protected').textContent === '34 geschützt');
  assert.deepEqual(await counts(), ['34 geschützt', '34 geschützt']);

  // From the tile into the protected files, a pattern added, and back to the menu.
  await page.click('#kt-menu-view .kt-mv-tile:has(.kt-mv-title:text-is("Geschützte Dateien"))');
  await page.waitForSelector('#panel-protected.open #pf-pattern-input');
  await bridgeIdle(page); // the drawer has read the stored patterns and drawn its field anew
  await page.fill('#pf-pattern-input', 'gehalt*.xlsx');
  await page.click('#pf-pattern-add');
  await page.waitForFunction(() => document.getElementById('st-protected').textContent === '35 geschützt');
  await page.evaluate(() => window.pfClosePanel());
  await page.waitForFunction(() => !document.body.classList.contains('kt-vp'));
  assert.deepEqual(await counts(), ['35 geschützt', '35 geschützt']);
  assert.deepEqual(problems, []);
  await page.close();
});
