// Quitting from the tray while the main window owes a save, in headless Chromium over the
// bridge shim with the real commands, on Playwright's clock. Another Tarvo process holds the
// state file's lock, the user sets geheim.txt red and the notice says Tarvo keeps trying;
// then "Beenden": the program asks the window first, which tries the save once more, showing
// that it does. When that fails a dialog says what is not written and why, and the user may
// wait (the app goes on, the notice stays) or quit knowing the change is lost, which stderr
// and the activity log then record. Written at the last try, the app just ends; with nothing
// owed it ends at once, as ever. A user who chose to wait still asked to quit: once the lock is
// free and the change written, the app ends. A window that does not say it heard the
// question (its page stopped, or gone) and a SIGTERM leave it to the program, which sends
// the change it kept once more and records the loss, naming the file and its level, when
// that fails. Pictures of the dialog, light and dark, go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startShim, launchBrowser, openMainPage, pageDir, shotDir, bridgeIdle, animationsDone, holdStateLock,
  until } from './bridge_shim.js';

let appData, browser, shared, secret;

before(async () => {
  appData = makeAppData();
  // A write of the state file gives up on a lock held elsewhere after 300 ms, not 10 s.
  appData.env.TARVO_SHIM_STATE_LOCK_WAIT_MS = '300';
  shared = join(appData.root, 'files', 'Ablage');
  mkdirSync(shared, { recursive: true });
  secret = join(shared, 'geheim.txt');
  writeFileSync(secret, 'PIN 1234');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  appData?.remove();
});

const stored = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));
const activityLog = () => {
  const file = join(appData.appDir, 'tarvo-activity-log.jsonl');
  return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line)) : [];
};
const tray = (shim, id) => fetch(shim.url + '__tarvo/tray', { method: 'POST', body: JSON.stringify({ id }) }).then((r) => r.json());
const saves = (page) => page.evaluate(() => window.__tarvoBridge.calls.filter((c) => c === 'save_state').length);
const dialogText = (page) => page.$eval('.tq-card', (card) => ['.tq-banner-text', '.tq-msg', '.tq-reason']
  .map((part) => card.querySelector(part).textContent));

// A window on a shim of its own (each quit ends its shim), sharing Ablage green, in German.
async function openWindow() {
  rmSync(join(appData.appDir, 'tarvo-activity-log.jsonl'), { force: true });
  const shim = await startShim(pageDir, appData);
  const ended = once(shim.child, 'exit');
  const { page, problems } = await openMainPage(browser, shim, appData, {
    items: [{ type: 'folder', name: 'Ablage', path: shared, kiActive: true }],
    permissions: { [shared]: 'green' },
    profile: { name: '', beruf: '', sprache: 'Deutsch' },
  }, { clock: true, consoleErrors: true });
  await bridgeIdle(page);
  return { shim, page, problems, ended };
}

// geheim.txt set red while the lock is held elsewhere: the save fails and is owed.
async function setRedWhileLocked(page) {
  await page.evaluate((path) => { currentAmpelFilePath = path; setAmpel('red'); }, secret);
  await page.waitForSelector('#save-notice');
  await bridgeIdle(page);
}

// Every text the dialog's banner shows from now on, in window.__banners.
function recordBanners(page) {
  return page.evaluate(() => {
    window.__banners = [];
    const seen = () => {
      const banner = document.querySelector('.tq-banner-text');
      if (banner && window.__banners.at(-1) !== banner.textContent) window.__banners.push(banner.textContent);
    };
    new MutationObserver(seen).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

const TRYING = 'Tarvo versucht noch einmal, deine letzte Änderung zu speichern, bevor es sich beendet …';
const TITLE = 'Nicht gespeichert: KI-Zugriff';
const TEXT = 'Auch dieser Versuch ist fehlgeschlagen. Wenn du Tarvo jetzt beendest, geht die Änderung verloren: ' +
  'KI-Apps sehen weiter den vorigen Stand, und beim nächsten Start zeigt auch Tarvo ihn wieder. ' +
  'Wenn du wartest, versucht Tarvo es weiter.';
const REASON = 'Ein anderer Tarvo-Prozess hält die Datei gesperrt (tarvo-state.lock), etwa ein KI-Server, der hängt. ' +
  'Deshalb wurde nichts geschrieben.';
const WHEN_WRITTEN = 'Sobald die Änderung gespeichert ist, beendet sich Tarvo.';
// The record of geheim.txt's red lost at quitting: stderr's line, the activity log's detail.
const lostText = () => `Beim Beenden nicht gespeichert: KI-Zugriff (${secret}: Gesperrt). KI-Apps sehen den vorigen ` +
  `Stand. Grund: ${REASON}`;
// The program holds the state that the failed save sent.
const programKeeps = (shim) => until('the program to keep the owed save', async () => {
  const owed = await shim.invoke('owed_save');
  return owed !== null && JSON.parse(owed.stateJson).permissions[secret] === 'red';
});
// What the failures log, and what Chromium says of calls to the ended shim: nothing else may.
const expected = (problem) => problem.startsWith('[TARVO] saveState:') || problem.startsWith('Failed to load resource');

test('with nothing owed "Beenden" ends the app at once', async () => {
  const { shim, page, ended } = await openWindow();
  assert.equal(await tray(shim, 'quit'), 'quit');
  assert.deepEqual(await ended, [0, null]);
  assert.equal(await page.$('.tq-card'), null);
  await page.close();
});

test('"Beenden" with a save owed tries it once more, then lets the user wait or quit knowing it is lost', async () => {
  const { shim, page, problems, ended } = await openWindow();
  const release = await holdStateLock(appData);
  try {
    await setRedWhileLocked(page);
    for (const round of ['wait', 'quit']) {
      const before = await saves(page);
      await recordBanners(page);
      // In the first round a confirmation is open beneath: the question alone answers keys.
      if (round === 'wait') {
        await page.evaluate(() => {
          window.__confirmed = 'open';
          tarvoConfirm({ message: 'Löschen?', danger: true }).then((yes) => { window.__confirmed = yes; });
        });
        await page.waitForSelector('.tkm-backdrop');
      }
      assert.equal(await tray(shim, 'quit'), 'ask', round);
      await page.waitForSelector('.tq-card .tq-quit:not([hidden])');
      // It said it was working while the save, sent once more, was on its way.
      assert.ok(await saves(page) > before, round);
      assert.deepEqual(await page.evaluate(() => window.__banners), [TRYING, TITLE], round);
      assert.deepEqual(await dialogText(page), [TITLE, TEXT, REASON], round);
      assert.equal(await page.$eval('.tq-backdrop', (b) => b.getAttribute('role')), 'alertdialog');
      if (round === 'wait') {
        for (const theme of ['hell', 'dunkel']) {
          await page.evaluate((name) => window.TarvoUI.setTheme(name), theme);
          await animationsDone(page);
          await page.screenshot({ path: join(shotDir, `quit-owed-${theme}.png`) });
        }
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !document.querySelector('.tq-card') || window.__confirmed !== 'open');
        assert.equal(await page.evaluate(() => window.__confirmed), 'open', 'Enter waited, the confirmation is untouched');
        await page.waitForFunction(() => !document.querySelector('.tq-card'));
        await bridgeIdle(page);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => window.__confirmed === false);
        assert.equal(shim.child.exitCode, null, 'waiting keeps the app');
        assert.ok(await page.$('#save-notice'), 'the notice stays');
        assert.ok((await page.textContent('#save-notice .sn-hint')).endsWith(WHEN_WRITTEN), 'and says Tarvo ends then');
      } else {
        await page.click('.tq-quit');
        assert.deepEqual(await ended, [0, null]);
      }
    }
  } finally {
    await release();
  }
  // The red never reached the file, and the loss is recorded where the user can see it.
  assert.equal(stored().permissions[secret], undefined);
  assert.ok(shim.stderr().includes(`[TARVO SAVE] ${lostText()}\n`), shim.stderr());
  const lost = activityLog().filter((entry) => entry.art === 'nicht-gespeichert');
  assert.equal(lost.length, 1);
  assert.deepEqual([lost[0].ki, lost[0].status, lost[0].ausgang, lost[0].detail],
    ['Tarvo', 'fehler', 'fehlgeschlagen', lostText()]);
  assert.deepEqual(problems.filter((problem) => !expected(problem)), []);
  await page.close();
});

test('"Beenden" with a save owed that the last try writes ends the app with the change stored', async () => {
  const { shim, page, problems, ended } = await openWindow();
  const release = await holdStateLock(appData);
  await setRedWhileLocked(page);
  await release();
  assert.equal(await tray(shim, 'quit'), 'ask');
  assert.deepEqual(await ended, [0, null]);
  await until('the state file to hold the red', () => stored().permissions[secret] === 'red');
  assert.doesNotMatch(shim.stderr(), /TARVO SAVE/);
  assert.deepEqual(activityLog().filter((entry) => entry.art === 'nicht-gespeichert'), []);
  assert.deepEqual(problems.filter((problem) => !expected(problem)), []);
  await page.close();
});

test('"Warten und weiter versuchen": once the lock is free the change is written and the app ends', async () => {
  const { shim, page, problems, ended } = await openWindow();
  const release = await holdStateLock(appData);
  try {
    await setRedWhileLocked(page);
    assert.equal(await tray(shim, 'quit'), 'ask');
    await page.waitForSelector('.tq-card .tq-quit:not([hidden])');
    await page.click('.tq-wait');
    await page.waitForFunction((text) => document.querySelector('#save-notice .sn-hint')?.textContent.endsWith(text), WHEN_WRITTEN);
    await bridgeIdle(page);
    // Still locked: the next passes fail, and the app stays.
    await page.clock.runFor(3500);
    await bridgeIdle(page);
    assert.equal(shim.child.exitCode, null, 'waiting keeps the app while the lock is held');
  } finally {
    await release();
  }
  // The page's next pass writes the change; then the app ends as asked, with nothing lost.
  await page.clock.runFor(3500);
  assert.deepEqual(await ended, [0, null]);
  assert.equal(stored().permissions[secret], 'red');
  assert.doesNotMatch(shim.stderr(), /TARVO SAVE/);
  assert.deepEqual(activityLog().filter((entry) => entry.art === 'nicht-gespeichert'), []);
  assert.deepEqual(problems.filter((problem) => !expected(problem)), []);
  await page.close();
});

// The page does not answer: its script stopped (as a web process under SIGSTOP: the debugger
// holds it) or the page is gone (a web process killed). "Beenden" asks it; it does not say it
// heard, and once the app's wait for that is over (the test says when, as the app's timer
// would) the app sends the state it kept once more: written when the lock is free again,
// else recorded as lost. Either way the app ends.
test('a window that does not hear "Beenden" is not waited for: the app sends the kept change or records its loss', async () => {
  const cases = [
    { name: 'the page stopped', locked: true, deaf: async (page) => {
      const debug = await page.context().newCDPSession(page);
      await debug.send('Debugger.enable');
      await debug.send('Debugger.pause');
      return async () => { await debug.send('Debugger.resume'); };
    } },
    { name: 'the page gone', locked: true, deaf: async (page) => { await page.close(); return async () => {}; } },
    { name: 'the page gone, the lock free again', locked: false, deaf: async (page) => { await page.close(); return async () => {}; } },
  ];
  for (const c of cases) {
    const { shim, page, problems, ended } = await openWindow();
    const release = await holdStateLock(appData);
    let wake = async () => {};
    try {
      await setRedWhileLocked(page);
      await programKeeps(shim);
      wake = await c.deaf(page);
      if (!c.locked) await release();
      assert.equal(await tray(shim, 'quit'), 'ask', c.name);
      await fetch(shim.url + '__tarvo/quit-unheard', { method: 'POST' });
      assert.deepEqual(await ended, [0, null], c.name);
    } finally {
      await release();
    }
    if (c.locked) {
      assert.equal(stored().permissions[secret], undefined, c.name);
      assert.ok(shim.stderr().includes(`[TARVO SAVE] ${lostText()}\n`), shim.stderr());
      assert.deepEqual(activityLog().filter((entry) => entry.art === 'nicht-gespeichert').map((entry) => entry.detail),
        [lostText()], c.name);
    } else {
      assert.equal(stored().permissions[secret], 'red', c.name);
      assert.doesNotMatch(shim.stderr(), /TARVO SAVE/, c.name);
    }
    // Woken after the app ended, the stopped page hears the question only now, and its calls
    // find no program.
    await wake();
    if (!page.isClosed()) await page.close({ runBeforeUnload: false });
    const late = (problem) => /^\[TARVO\] \w+: TypeError: Failed to fetch/.test(problem);
    assert.deepEqual(problems.filter((problem) => !expected(problem) && !late(problem)), [], c.name);
  }
});

// SIGTERM (a logout, a shutdown, kill) with a save owed: the app sends the kept change once
// more and ends; when the lock is still held, the loss is recorded, naming the file.
test('SIGTERM with a save owed sends the kept change once more, or records what it loses', async () => {
  for (const locked of [true, false]) {
    const { shim, page, problems, ended } = await openWindow();
    const release = await holdStateLock(appData);
    try {
      await setRedWhileLocked(page);
      await programKeeps(shim);
      if (!locked) await release();
      shim.child.kill('SIGTERM');
      assert.deepEqual(await ended, [0, null]);
    } finally {
      await release();
    }
    if (locked) {
      assert.equal(stored().permissions[secret], undefined);
      assert.ok(shim.stderr().includes(`[TARVO SAVE] ${lostText()}\n`), shim.stderr());
      assert.deepEqual(activityLog().filter((entry) => entry.art === 'nicht-gespeichert').map((entry) => entry.detail),
        [lostText()]);
    } else {
      assert.equal(stored().permissions[secret], 'red');
      assert.doesNotMatch(shim.stderr(), /TARVO SAVE/);
    }
    await page.close({ runBeforeUnload: false });
    assert.deepEqual(problems.filter((problem) => !expected(problem)), []);
  }
});
