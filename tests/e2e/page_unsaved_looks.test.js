// How the main window looks while a change is not saved, in headless Chromium over the
// bridge shim with the real commands, on Playwright's clock, at 920×620. The words of every
// dialog banner (a warning's, the quit question's title, an input's) read at 4.5:1 or more
// on what is painted under them, in both themes. The notice of an unsaved change stays in
// sight, whole, with any drawer open (Settings, the AI connections, the activity log), left
// to right and right to left. And a file whose new level is not written shows the level the
// AI gets, whatever kept the save from the file and in any language, marked as not saved
// until the save is written. Pictures of the notice under a drawer and of the quit question,
// light and dark, go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, bridgeIdle, runClock, animationsDone,
  holdStateLock, routeSaves, textContrast } from './bridge_shim.js';

let appData, shim, browser, alpha, report;

before(async () => {
  appData = makeAppData();
  // A write of the state file gives up on a lock held elsewhere after 300 ms, not 10 s.
  appData.env.TARVO_SHIM_STATE_LOCK_WAIT_MS = '300';
  alpha = join(appData.root, 'files', 'Alpha');
  mkdirSync(alpha, { recursive: true });
  report = join(alpha, 'bericht.txt');
  writeFileSync(report, 'Zahlen');
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const stored = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));

// Alpha shared green, in language `sprache`.
const sharedState = (sprache) => ({
  items: [{ type: 'folder', name: 'Alpha', path: alpha, kiActive: true }],
  permissions: { [alpha]: 'green' },
  profile: { name: '', beruf: '', sprache },
});

// What the failures log, and the held calls Chromium reports aborted: nothing else may.
const expected = (problem) => problem.startsWith('[TARVO] saveState:') || problem.startsWith('Failed to load resource');

// bericht.txt set red in the page; the save fails and the notice says so.
async function setReportRed(page) {
  await page.evaluate((file) => { currentAmpelFilePath = file; setAmpel('red'); }, report);
  await page.waitForSelector('#save-notice');
  await bridgeIdle(page);
}

// The program's answer for a full disk on a German system.
const diskFull = (page) => routeSaves(page, () => true, (route) => route.fulfill({ contentType: 'application/json',
  body: JSON.stringify({ ok: false, error: 'Konnte State nicht speichern: Auf dem Gerät ist kein Speicherplatz mehr verfügbar',
    kind: 'no_space' }) }));

test('the words of every dialog banner read at 4.5:1 or more in both themes', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, sharedState('Deutsch'), { clock: true, consoleErrors: true });
  await bridgeIdle(page);
  const DIALOGS = [
    { name: 'a warning before a delete', open: () => { tarvoConfirm({ message: 'Löschen?', danger: true, warnText: 'Nicht rückgängig zu machen.' }); } },
    { name: 'a notice', open: () => { tarvoNotice({ message: 'Die Datei tarvo-state.json war beschädigt.', detail: '/tmp/x' }); } },
    { name: 'an input', open: () => { tarvoPrompt({ message: 'Neuer Name:', defaultValue: 'bericht.txt' }); } },
  ];
  for (const dialog of DIALOGS) {
    await page.evaluate(dialog.open);
    await page.waitForSelector('.tkm-backdrop .tkm-banner');
    for (const theme of ['hell', 'dunkel']) {
      await page.evaluate((name) => window.TarvoUI.setTheme(name), theme);
      await animationsDone(page);
      const contrast = await textContrast(page, '.tkm-backdrop .tkm-banner > span');
      assert.ok(contrast >= 4.5, `${dialog.name}, ${theme}: ${contrast}:1`);
    }
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.tkm-backdrop'));
  }

  // The quit question, once the last try of an owed save failed too.
  await page.evaluate(() => window.TarvoUI.setTheme('hell'));
  const release = await holdStateLock(appData);
  try {
    await setReportRed(page);
    await page.evaluate(() => { tarvoQuitAsked(); });
    await page.waitForSelector('.tq-card .tq-quit:not([hidden])');
    for (const theme of ['hell', 'dunkel']) {
      await page.evaluate((name) => window.TarvoUI.setTheme(name), theme);
      await animationsDone(page);
      const contrast = await textContrast(page, '.tq-card .tq-banner-text');
      assert.ok(contrast >= 4.5, `the quit question, ${theme}: ${contrast}:1`);
      await page.screenshot({ path: join(shotDir, `quit-question-${theme}.png`) });
    }
  } finally {
    await release();
  }
  assert.deepEqual(problems.filter((problem) => !expected(problem)), []);
  await page.close();
});

// The part of the notice's text, its icon included, that something else lies over: each of
// its characters' boxes looked at in the middle and near its corners.
function coveredNotice(page) {
  return page.evaluate(() => {
    const bar = document.getElementById('save-notice');
    const boxes = [];
    const walker = document.createTreeWalker(bar, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let at = 0; at < node.textContent.length; at++) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + 1);
        boxes.push(...range.getClientRects());
      }
    }
    boxes.push(bar.querySelector('.sn-icon').getBoundingClientRect());
    let hidden = 0;
    for (const box of boxes.filter((b) => b.width > 0 && b.height > 0)) {
      const points = [[0.5, 0.5], [0.15, 0.15], [0.85, 0.15], [0.15, 0.85], [0.85, 0.85]]
        .map(([x, y]) => [box.left + box.width * x, box.top + box.height * y]);
      if (points.some(([x, y]) => !document.elementFromPoint(x, y)?.closest('#save-notice'))) hidden++;
    }
    return { boxes: boxes.length, hidden };
  });
}

test('the notice stays in sight, whole, with each drawer open, left to right and right to left', async () => {
  const DRAWERS = [
    { name: 'settings', panel: '#panel-settings' },
    { name: 'ki', panel: '#panel-ki' },
    { name: 'activitylog', panel: '#panel-activitylog' },
  ];
  for (const sprache of ['Deutsch', 'العربية']) {
    const { page, problems } = await openMainPage(browser, shim, appData, sharedState(sprache), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    await page.evaluate(() => window.TarvoUI.switchTab('dateien'));
    const release = await holdStateLock(appData);
    try {
      await setReportRed(page);
      for (const drawer of DRAWERS) {
        await page.evaluate((id) => openPanel(id), drawer.name);
        await page.waitForSelector(`${drawer.panel}.open`);
        for (const theme of ['hell', 'dunkel']) {
          await page.evaluate((name) => window.TarvoUI.setTheme(name), theme);
          await animationsDone(page);
          const seen = await page.$eval(drawer.panel, (panel) => ({ drawer: getComputedStyle(panel).position,
            visible: panel.getBoundingClientRect().height > 0 }));
          assert.deepEqual(seen, { drawer: 'absolute', visible: true }, `${sprache} ${drawer.name}`);
          const { boxes, hidden } = await coveredNotice(page);
          assert.ok(boxes > 20, `${sprache} ${drawer.name}: ${boxes} boxes`);
          assert.equal(hidden, 0, `${sprache} ${drawer.name} ${theme}: ${hidden} of ${boxes} characters hidden`);
          if (drawer.name === 'settings') {
            await page.screenshot({ path: join(shotDir, `save-notice-drawer-${sprache === 'Deutsch' ? 'de' : 'ar'}-${theme}.png`) });
          }
        }
        await page.evaluate((id) => closePanel(id), drawer.name);
        await page.waitForSelector(`${drawer.panel}:not(.open)`, { state: 'attached' });
      }
    } finally {
      await release();
    }
    await runClock(page, 3000);
    await page.waitForFunction(() => !document.getElementById('save-notice'));
    // Without the notice the drawers start right below the title bar again.
    await page.evaluate(() => openPanel('settings'));
    await page.waitForSelector('#panel-settings.open');
    assert.equal(await page.$eval('#panel-settings', (panel) => getComputedStyle(panel).top), '48px', sprache);
    assert.deepEqual(problems.filter((problem) => !expected(problem)), [], sprache);
    await page.close();
  }
});

// The level bericht.txt's row shows, the button's mark of a choice not saved and its words.
const reportRow = (page) => page.evaluate(() => {
  const row = Array.from(document.querySelectorAll('#content-area .file-row')).find((r) => r.querySelector('.fr-name')?.textContent.includes('bericht.txt'));
  const button = row?.querySelector('.ampel');
  return button && { level: button.querySelector('.ampel-sq').getAttribute('data-l'), unsaved: button.classList.contains('unsaved'),
    mark: !!button.querySelector('.ampel-unsaved'), words: button.getAttribute('data-tip') || button.getAttribute('title') || '' };
});

test('a level not saved shows the level the AI gets, marked as not saved, whatever the cause and language', async () => {
  const CASES = [
    { name: 'the lock held, in German', sprache: 'Deutsch', start: () => holdStateLock(appData),
      words: 'Nicht gespeichert: Du hast „Gesperrt“ gewählt.' },
    { name: 'a full disk, in German', sprache: 'Deutsch', start: diskFull, words: 'Nicht gespeichert: Du hast „Gesperrt“ gewählt.' },
    { name: 'the lock held, in Arabic', sprache: 'العربية', start: () => holdStateLock(appData), words: 'لم يُحفظ: اخترت «' },
    { name: 'a full disk, in Arabic', sprache: 'العربية', start: diskFull, words: 'لم يُحفظ: اخترت «' },
  ];
  for (const c of CASES) {
    const { page, problems } = await openMainPage(browser, shim, appData, sharedState(c.sprache), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    await page.evaluate(() => window.TarvoUI.switchTab('dateien'));
    await page.evaluate(() => navigateTo(['Tarvo', 'Alpha']));
    await page.waitForFunction(() => document.querySelector('#content-area .file-row .ampel-sq')?.getAttribute('data-l'));
    const release = await c.start(page);
    await setReportRed(page);
    // What the AI gets, as the program answers: the file is not written.
    const judged = await page.evaluate((file) => tarvoInvoke('resolve_levels', { paths: [file] }), report);
    assert.equal(judged[0].level, 'green', c.name);
    // Now, and after the next passes (the save sent again, the folder read again).
    for (const when of ['now', 'later']) {
      if (when === 'later') {
        await runClock(page, 6500);
        await bridgeIdle(page);
      }
      const row = await reportRow(page);
      assert.deepEqual([row.level, row.unsaved, row.mark], ['green', true, true], `${c.name}, ${when}`);
      assert.ok(row.words.startsWith(c.words), `${c.name}, ${when}: ${row.words}`);
    }
    if (c.start === diskFull) await page.screenshot({ path: join(shotDir, `unsaved-level-${c.sprache === 'Deutsch' ? 'de' : 'ar'}.png`) });
    assert.equal(stored().permissions[report], undefined, c.name);
    // Written at last: the row shows the new level, unmarked.
    if (typeof release === 'function') await release();
    await page.unrouteAll({ behavior: 'ignoreErrors' });
    await runClock(page, 3000);
    await page.waitForFunction(() => !document.getElementById('save-notice'));
    await bridgeIdle(page);
    await page.waitForFunction(() => document.querySelector('#content-area .file-row .ampel-sq[data-l="red"]'));
    const row = await reportRow(page);
    assert.deepEqual([row.level, row.unsaved, row.mark], ['red', false, false], `${c.name}, written`);
    assert.equal(stored().permissions[report], 'red', c.name);
    assert.deepEqual(problems.filter((problem) => !expected(problem)), [], c.name);
    await page.close();
  }
});
