// The main window while its stored state loads, in headless Chromium over the bridge shim
// with the real commands: until load_state answers (held back here, as a loaded machine
// delays it) the page says it is loading instead of "no folders, 0 items"; when the state
// cannot be read it says so and loads again on request. And the menu's Help tile says when
// no browser opens, with the address to open by hand, until the user closes the notice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, bridgeIdle, runClock } from './bridge_shim.js';

let appData, shim, browser, shared;

before(async () => {
  appData = makeAppData();
  shared = join(appData.root, 'Ablage');
  mkdirSync(shared);
  writeFileSync(join(shared, 'brief.txt'), 'Hallo');
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const STATE = { firstStart: false, items: [{ type: 'folder', name: 'Ablage', path: shared, kiActive: true }], permissions: { [shared]: 'green' } };

// A main page whose calls of `command` are answered by `answer(route)` (which may keep
// them waiting); every other call reaches the program.
async function openWith(command, answer) {
  appData.writeState(STATE);
  const page = await browser.newPage({ viewport: { width: 920, height: 620 } });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.route('**/__tarvo/call', (route) => {
    const message = JSON.parse(route.request().postData() ?? '{}');
    if (message.op === 'core.invoke' && message.args?.command === command) return answer(route);
    return route.continue();
  });
  await page.goto(shim.url);
  return { page, problems };
}

// What the page says of the shares: the content area's state, the sidebar and the status bar.
const shown = (page) => page.evaluate(() => ({
  content: document.querySelector('#content-area > :first-child')?.className ?? '',
  heading: document.querySelector('#content-area h2, #content-area h3')?.textContent ?? '',
  sidebar: document.querySelector('#sb-items')?.textContent.trim() ?? '',
  files: document.getElementById('st-files').textContent,
  active: document.getElementById('st-active').textContent,
}));

test('until the stored state answers, the page says it is loading, then shows the shares', async () => {
  let held = [];
  const { page, problems } = await openWith('load_state', (route) => (held ? held.push(route) : route.continue()));
  // Drawn while the state is held back (the language pass and the status bar's own
  // redraws run meanwhile).
  await page.waitForFunction(() => window.tarvoStateLoaded === false && document.querySelector('#content-area .loading-state') &&
    document.getElementById('st-active').textContent === 'Wird geladen …');
  await page.waitForFunction((n) => window.__tarvoBridge.calls.filter((c) => c === 'load_state').length >= n, 1);
  await page.evaluate(() => { window.renderAll(); window.updateStatus(); });
  assert.deepEqual(await shown(page), { content: 'loading-state', heading: '', sidebar: 'Wird geladen …', files: '–', active: 'Wird geladen …' });
  await page.screenshot({ path: join(shotDir, 'main-state-loading.png') });

  // The answer comes: the shares, counted.
  const waiting = held;
  held = null;
  for (const route of waiting) await route.continue();
  await page.waitForFunction(() => window.tarvoStateLoaded === true && document.querySelector('#content-area .file-row'));
  await bridgeIdle(page);
  const after = await shown(page);
  assert.equal(after.files, '1 Element');
  assert.equal(after.active, 'Alle Ordner aktiv für KI');
  assert.equal(after.sidebar, 'Ablage');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a stored state that cannot be read is said, and loading again shows the shares', async () => {
  let failing = true;
  const { page, problems } = await openWith('load_state', (route) => (failing
    ? route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'Konnte State nicht laden: Permission denied' }) })
    : route.continue()));
  await page.waitForFunction(() => window.tarvoStateLoaded === true && document.querySelector('#content-area .error-state'));
  await page.evaluate(() => window.updateStatus());
  assert.deepEqual(await shown(page), { content: 'error-state', heading: 'Die Ordner im Tarvo konnten nicht geladen werden',
    sidebar: 'Die Ordner im Tarvo konnten nicht geladen werden', files: '–', active: 'Die Ordner im Tarvo konnten nicht geladen werden' });
  assert.equal(await page.textContent('#content-area .error-text'), 'Konnte State nicht laden: Permission denied');
  await page.screenshot({ path: join(shotDir, 'main-state-unreadable.png') });
  // The page holds none of the stored shares now: a save must not write that over them.
  assert.equal(await page.evaluate(() => window.saveState()), false);
  assert.ok(!(await page.evaluate(() => window.__tarvoBridge.calls.includes('save_state'))));
  assert.deepEqual(JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8')).items.map((item) => item.path), [shared]);

  // The state file reads again, but only loading it again takes its shares: the backups'
  // pass that runs every few seconds leaves the failure standing.
  failing = false;
  assert.equal(await page.evaluate(() => window.syncBackups()), false);
  assert.deepEqual(await page.evaluate(() => [window.state.items.length, !!document.querySelector('#content-area .error-state')]), [0, true]);
  await page.click('#content-area .error-state button');
  await page.waitForFunction(() => document.querySelector('#content-area .file-row'));
  await bridgeIdle(page);
  const after = await shown(page);
  assert.deepEqual([after.files, after.active, after.sidebar], ['1 Element', 'Alle Ordner aktiv für KI', 'Ablage']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the Help tile opens the site in the browser; when none opens it says so with the address, which stays, selectable, until closed', async () => {
  const site = 'https://tarvo.example.org';
  for (const [sprache, theme, refusal, notice] of [
    ['Deutsch', 'hell', null, ''],
    // No opener to start, and an opener that starts but says that no program took the address.
    ['Deutsch', 'hell', 'Oeffnen fehlgeschlagen: No such file or directory', `Der Browser ließ sich nicht öffnen. Die Hilfe findest du unter ${site}`],
    ['English', 'dunkel', 'Oeffnen fehlgeschlagen: xdg-open endete mit Code 3', `No browser could be opened. You can find the help at ${site}`],
    ['العربية', 'dunkel', 'Oeffnen fehlgeschlagen: xdg-open endete mit Code 4', `تعذّر فتح المتصفح. تجد المساعدة على العنوان ${site}`],
  ]) {
    const where = `${sprache}, ${refusal ?? 'opened'}`;
    const { page, problems } = await openMainPage(browser, shim, appData, { ...STATE, profile: { sprache } }, { clock: true });
    await page.evaluate((t) => window.TarvoUI.setTheme(t), theme);
    if (refusal) {
      await page.route('**/__tarvo/call', (route) => {
        const message = JSON.parse(route.request().postData() ?? '{}');
        if (message.op !== 'opener.open_url') return route.continue();
        return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: refusal }) });
      });
    }
    const before = (await shim.calls()).filter((c) => c.op === 'opener.open_url').length;
    await page.evaluate(() => window.TarvoUI.switchTab('menue'));
    await page.click('#kt-menu-view .kt-mv-tile:has(.kt-mv-title:text-matches("↗"))');
    await page.waitForFunction(() => window.__tarvoBridge.calls.includes('opener.open_url'));
    await bridgeIdle(page);
    const opened = (await shim.calls()).filter((c) => c.op === 'opener.open_url');
    assert.equal(opened.length - before, refusal ? 0 : 1, where);
    if (!refusal) {
      assert.equal(opened.at(-1).args.url, site);
      assert.equal(await page.locator('#kt-site-note').count(), 0, where);
      assert.deepEqual(problems, [], where);
      await page.close();
      continue;
    }
    await page.waitForSelector('#kt-site-note');
    // Long after a toast would have gone, and drawn anew with the menu, it still stands.
    await runClock(page, 12000);
    await page.evaluate(() => window.TARVO_MENU_REFRESH());
    const shown = await page.$eval('#kt-site-note', (note) => {
      const address = note.querySelector('.kt-site-address');
      const range = document.createRange();
      range.selectNodeContents(address);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      const style = getComputedStyle(address);
      return { text: note.querySelector('.kt-site-words').textContent, selected: getSelection().toString(), select: style.userSelect,
        direction: style.direction, visible: note.getBoundingClientRect().height > 0 };
    });
    assert.deepEqual(shown, { text: notice, selected: site, select: 'text', direction: 'ltr', visible: true }, where);
    await page.screenshot({ path: join(shotDir, `menu-help-no-browser-${sprache === 'Deutsch' ? 'de' : sprache === 'English' ? 'en' : 'ar'}.png`) });
    await page.click('#kt-site-note .kt-site-close');
    assert.equal(await page.locator('#kt-site-note').count(), 0, where);
    assert.deepEqual(problems, [], where);
    await page.close();
  }
});
