// The window's rename of a green folder holding a red file and an excluded file, in
// headless Chromium over the bridge shim with the real commands. The program writes what
// protects the new name into the state file, which every AI reads, before it renames: when
// it cannot (another Tarvo process holds the file's lock, the lock cannot be taken at all),
// nothing is renamed and the failure toast says why in the program's own words; when it
// can, the file holds the levels and exclusions under the new name and none under the old
// one, also after the page's saves, one the page had sent before the rename among them; and
// a level held for the new name never raises the item renamed to it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, rmdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, bridgeIdle, runClock, recordToasts, holdStateLock,
  routeSaves, writeUnder } from './bridge_shim.js';

let appData, shim, browser, share;

before(async () => {
  appData = makeAppData();
  // A write of the state file gives up on a lock held elsewhere after 300 ms, not 10 s.
  appData.env.TARVO_SHIM_STATE_LOCK_WAIT_MS = '300';
  share = join(appData.root, 'files', 'S');
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const at = (rel) => join(share, rel);
const statePath = () => join(appData.appDir, 'tarvo-state.json');
const stored = () => JSON.parse(readFileSync(statePath(), 'utf8'));

// The green share S whose folder a/ holds rot.txt (red), weg.txt (excluded) and offen.txt,
// stored in language `sprache`.
function protectedFolder(sprache) {
  rmSync(share, { recursive: true, force: true });
  for (const file of ['a/rot.txt', 'a/weg.txt', 'a/offen.txt']) writeUnder(share, file);
  return {
    items: [{ type: 'folder', name: 'S', path: share, kiActive: true }],
    permissions: { [share]: 'green', [at('a/rot.txt')]: 'red' },
    excluded: [at('a/weg.txt')],
    profile: { name: '', beruf: '', sprache },
  };
}

// What an AI gets for the files of the folder `folder` (relative), as the program judges it.
function verdicts(page, folder) {
  const paths = ['rot.txt', 'weg.txt', 'offen.txt'].map((name) => at(`${folder}/${name}`));
  return page.evaluate((list) => tarvoInvoke('resolve_levels', { paths: list }), paths)
    .then((answers) => answers.map((answer) => [answer.level, answer.level_reason ?? '']));
}

// Renames through the page's action, the prompt answered with `name`; window.__prompted is
// set once the prompt has answered.
function renameTo(page, path, name) {
  return page.evaluate(([p, n]) => {
    window.__prompted = false;
    window.tarvoPrompt = () => { window.__prompted = true; return Promise.resolve(n); };
    window.__renamed = _renameItem(encStr(p));
  }, [path, name]);
}

const oldKeys = (s) => [...Object.keys(s.permissions), ...s.excluded].filter((key) => key.startsWith(at('a')));

// A folder at the lock's name, where the program would make its lock file: no writer gets
// the lock at all.
async function folderAtTheLock() {
  const lock = join(appData.appDir, 'tarvo-state.lock');
  rmSync(lock, { force: true });
  mkdirSync(lock);
  return async () => rmdirSync(lock);
}

test('a rename whose new name cannot be protected renames nothing and says why', async () => {
  const FAILURES = [
    { name: 'another Tarvo process holds the lock', sprache: 'Deutsch', start: () => holdStateLock(appData),
      toast: 'Umbenennen fehlgeschlagen: Ein anderer Tarvo-Prozess hält die Datei gesperrt (tarvo-state.lock), etwa ein ' +
        'KI-Server, der hängt. Deshalb wurde nichts geschrieben.' },
    { name: 'the lock cannot be taken', sprache: 'English', start: folderAtTheLock,
      toast: 'Rename failed: Konnte State nicht speichern: Konnte tarvo-state.json nicht sperren: Is a directory' },
  ];
  for (const failure of FAILURES) {
    const { page, problems } = await openMainPage(browser, shim, appData, protectedFolder(failure.sprache), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    await recordToasts(page);
    const before = readFileSync(statePath(), 'utf8');
    const release = await failure.start();
    await renameTo(page, at('a'), 'b');
    await page.waitForFunction(() => window.__toasts.length > 0);
    await page.evaluate(() => window.__renamed);
    await release();
    assert.deepEqual(await page.evaluate(() => window.__toasts), [failure.toast], failure.name);
    assert.ok(existsSync(at('a/rot.txt')) && !existsSync(at('b')), failure.name);
    assert.equal(readFileSync(statePath(), 'utf8'), before, failure.name);
    // The page holds what it held, and the program still holds the red file red and the
    // excluded one excluded.
    assert.deepEqual(await page.evaluate(() => [state.items[0].path, state.permissions, state.excluded]),
      [share, { [share]: 'green', [at('a/rot.txt')]: 'red' }, [at('a/weg.txt')]], failure.name);
    assert.deepEqual(await verdicts(page, 'a'), [['red', ''], ['red', 'excluded'], ['green', '']], failure.name);
    assert.deepEqual(problems, [], failure.name);
    await page.close();
  }
});

test('a rename that works leaves the new name protected in the file, whatever the page saved before', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, protectedFolder('Deutsch'), { clock: true, consoleErrors: true });
  await bridgeIdle(page);
  // A level chosen just before, whose save is still on its way when the rename is asked: it
  // was built from the page under the old names.
  let holding = true;
  let held = null;
  await routeSaves(page, () => holding, (route) => { holding = false; held = route; });
  await page.evaluate((file) => { currentAmpelFilePath = file; setAmpel('yellow'); }, at('a/offen.txt'));
  await page.waitForFunction(() => window.__tarvoBridge.saving > 0);
  await renameTo(page, at('a'), 'b');
  await page.waitForFunction(() => window.__prompted === true);
  await held.continue();
  await page.evaluate(() => window.__renamed);
  await bridgeIdle(page);

  const expectProtected = async (when) => {
    const saved = stored();
    assert.deepEqual(oldKeys(saved), [], when);
    assert.equal(saved.permissions[at('b/rot.txt')], 'red', when);
    assert.equal(saved.permissions[at('b/offen.txt')], 'yellow', when);
    assert.deepEqual(saved.excluded, [at('b/weg.txt')], when);
    assert.deepEqual(await verdicts(page, 'b'), [['red', ''], ['red', 'excluded'], ['yellow', '']], when);
  };
  await expectProtected('after the rename');
  assert.equal(await page.$eval('#toast', (e) => e.textContent), 'Umbenannt: b');
  // The page's passes and a save of its own change nothing of it.
  await runClock(page, 3000);
  await page.evaluate(() => saveState());
  await bridgeIdle(page);
  await expectProtected('after the page saved again');
  assert.deepEqual(problems, []);
  await page.close();
});

// A level stored for a name while nothing stood there (a file of that name deleted since)
// does not raise the item renamed to it, neither in the file nor through the page's save.
test('a level held for the new name does not raise the renamed item', async () => {
  rmSync(share, { recursive: true, force: true });
  writeUnder(share, 'alt.txt');
  const { page, problems } = await openMainPage(browser, shim, appData, {
    items: [{ type: 'folder', name: 'S', path: share, kiActive: true }],
    permissions: { [share]: 'teal', [at('neu.txt')]: 'green' },
  }, { clock: true, consoleErrors: true });
  await bridgeIdle(page);
  await renameTo(page, at('alt.txt'), 'neu.txt');
  await page.evaluate(() => window.__renamed);
  await bridgeIdle(page);
  assert.equal(stored().permissions[at('neu.txt')], 'teal');
  const [answer] = await page.evaluate((path) => tarvoInvoke('resolve_levels', { paths: [path] }), at('neu.txt'));
  assert.equal(answer.level, 'teal');
  assert.deepEqual(problems, []);
  await page.close();
});
