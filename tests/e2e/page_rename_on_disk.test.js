// The window's rename of a green folder holding a red file and an excluded file, in
// headless Chromium over the bridge shim with the real commands. The program writes what
// protects the new name into the state file, which every AI reads, before it renames: when
// it cannot (another Tarvo process holds the file's lock, the lock cannot be taken at all),
// nothing is renamed, and the name's dialog, which says it is at work while the program
// waits, says why, whole, in the program's own words; when it can, the file holds the
// levels and exclusions under the new name and none under the old one, also after the
// page's saves, one the page had sent before the rename among them; and a level held for
// the new name never raises the item renamed to it. Pictures of the dialog's reason, light
// and dark, go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, rmdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, until } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, bridgeIdle, runClock, animationsDone,
  recordToasts, holdStateLock, routeSaves, textContrast, writeUnder } from './bridge_shim.js';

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

// Renames through the page's action and its dialog, `name` typed and confirmed; the action's
// promise is window.__renamed.
async function renameTo(page, path, name) {
  await page.evaluate((p) => { window.__renamed = _renameItem(encStr(p)); }, path);
  await page.fill('.tkm-prompt .tkm-input', name);
  await page.click('.tkm-prompt .tkm-ok');
}

// What the name's dialog says of a failure: its heading and its reason.
const failureShown = (page) => page.$$eval('.tkm-prompt .tkm-failed-title, .tkm-prompt .tkm-failed-text', (parts) => parts.map((e) => e.textContent));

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
      said: ['Umbenennen fehlgeschlagen', 'Ein anderer Tarvo-Prozess hält die Datei gesperrt (tarvo-state.lock), etwa ein ' +
        'KI-Server, der hängt. Deshalb wurde nichts geschrieben.'] },
    { name: 'the lock cannot be taken', sprache: 'English', start: folderAtTheLock,
      said: ['Rename failed', 'Konnte State nicht speichern: Konnte tarvo-state.json nicht sperren: Is a directory'] },
  ];
  for (const failure of FAILURES) {
    const { page, problems } = await openMainPage(browser, shim, appData, protectedFolder(failure.sprache), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    await recordToasts(page);
    const before = readFileSync(statePath(), 'utf8');
    const release = await failure.start();
    await renameTo(page, at('a'), 'b');
    await page.waitForSelector('.tkm-prompt .tkm-failed');
    assert.deepEqual(await failureShown(page), failure.said, failure.name);
    await page.click('.tkm-prompt .tkm-cancel');
    assert.equal(await page.evaluate(() => window.__renamed), null, failure.name);
    await release();
    assert.deepEqual(await page.evaluate(() => window.__toasts), [], failure.name);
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

// While the program waits for the lock another process holds, the dialog says it is at
// work and takes no click, key or typing; then it says why nothing was renamed, every word
// of it, in the window's smallest size, and keeps saying it until the user closes it.
test('a rename that waits for the lock says it is at work, then why it failed, whole, until closed', async () => {
  const LANGUAGES = [
    { lang: 'de', sprache: 'Deutsch', failed: 'Umbenennen fehlgeschlagen' },
    { lang: 'en', sprache: 'English', failed: 'Rename failed' },
    { lang: 'ar', sprache: 'العربية', failed: 'فشل التسمية' },
    { lang: 'ja', sprache: '日本語', failed: '名前変更失敗' },
  ];
  for (const { lang, sprache, failed } of LANGUAGES) {
    const texts = JSON.parse(readFileSync(new URL(`../../ui/texts/${lang}.json`, import.meta.url), 'utf8')).page;
    const { page, problems } = await openMainPage(browser, shim, appData, protectedFolder(sprache), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    const before = readFileSync(statePath(), 'utf8');
    const release = await holdStateLock(appData);
    // The rename is held on its way to the program until the dialog has been looked at.
    let held = null;
    await page.route('**/__tarvo/call', (route) => {
      if (JSON.parse(route.request().postData() ?? '{}').args?.command === 'rename_on_disk' && held === null) held = route;
      else route.continue();
    });
    await renameTo(page, at('a'), 'b');
    await page.waitForSelector('.tkm-prompt .tkm-busy');
    await until(`${lang}: the rename asked`, () => held);
    const busy = () => page.$eval('.tkm-prompt', (dialog) => [dialog.querySelector('.tkm-busy').textContent,
      dialog.querySelector('.tkm-card').getAttribute('aria-busy'), dialog.querySelector('.tkm-input').readOnly,
      dialog.querySelector('.tkm-ok').disabled, dialog.querySelector('.tkm-cancel').disabled]);
    assert.deepEqual(await busy(), [texts.rename_busy, 'true', true, true, true], lang);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Enter');
    assert.deepEqual(await busy(), [texts.rename_busy, 'true', true, true, true], `${lang}: after Escape and Enter`);
    await page.screenshot({ path: join(shotDir, `rename-busy-${lang}.png`) });
    await held.continue();

    await page.waitForSelector('.tkm-prompt .tkm-failed');
    assert.deepEqual(await failureShown(page), [failed, texts.be_state_locked], lang);
    // Every line of it within the dialog, and the dialog within the window.
    const cut = await page.$eval('.tkm-prompt', (dialog) => {
      const card = dialog.querySelector('.tkm-card').getBoundingClientRect();
      const out = [];
      if (card.top < 0 || card.left < 0 || card.bottom > innerHeight || card.right > innerWidth) out.push('the dialog');
      for (const part of dialog.querySelectorAll('.tkm-failed, .tkm-failed-title, .tkm-failed-text')) {
        const box = part.getBoundingClientRect();
        if (part.scrollWidth > part.clientWidth || part.scrollHeight > part.clientHeight || box.bottom > card.bottom ||
          box.right > card.right || box.left < card.left) out.push(part.className);
      }
      return out;
    });
    assert.deepEqual(cut, [], `${lang}: cut`);
    assert.deepEqual(await page.$eval('.tkm-prompt', (dialog) => [dialog.querySelector('.tkm-card').getAttribute('aria-busy'),
      dialog.querySelector('.tkm-input').readOnly, dialog.querySelector('.tkm-ok').disabled]), ['false', false, false], lang);
    for (const theme of ['hell', 'dunkel']) {
      await page.evaluate((name) => window.TarvoUI.setTheme(name), theme);
      await animationsDone(page);
      for (const part of ['.tkm-banner > span', '.tkm-failed-title', '.tkm-failed-text']) {
        const contrast = await textContrast(page, `.tkm-prompt ${part}`);
        assert.ok(contrast >= 4.5, `${lang} ${theme} ${part}: ${contrast}:1`);
      }
      await page.screenshot({ path: join(shotDir, `rename-lock-${lang}-${theme}.png`) });
    }
    // Still there once a toast would long be gone.
    await page.clock.runFor(10000);
    assert.deepEqual(await failureShown(page), [failed, texts.be_state_locked], `${lang}: later`);
    await page.click('.tkm-prompt .tkm-cancel');
    assert.equal(await page.evaluate(() => window.__renamed), null, lang);
    assert.equal(await page.$('.tkm-prompt'), null, lang);
    await release();
    assert.ok(existsSync(at('a/rot.txt')) && !existsSync(at('b')), lang);
    assert.equal(readFileSync(statePath(), 'utf8'), before, lang);
    assert.deepEqual(problems, [], lang);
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
  await page.waitForSelector('.tkm-prompt .tkm-busy');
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
