// Answers that arrive after a change of the main window, in headless Chromium over the bridge
// shim with the real commands, on Playwright's clock: a pass that read the stored state
// before the user changed something (a slow machine, its answer held back here) never puts
// the old state back, neither in the page nor, through the next save, in the state file.
// And while the stored state cannot be read: a language chosen meanwhile is the one stored
// once it loads, and the protected files' drawer stores nothing and shows what it read.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, bridgeIdle, runClock, storedWhen, eventsOpen,
  animationsDone } from './bridge_shim.js';

let appData, shim, browser, a, b;

before(async () => {
  appData = makeAppData();
  a = join(appData.root, 'files', 'Alpha');
  b = join(appData.root, 'files', 'Beta');
  for (const dir of [a, b]) mkdirSync(dir, { recursive: true });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const stored = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));

// Two shared folders, both in one project, Alpha green, the AI client Claude paused.
const sharedState = () => ({
  items: [
    { type: 'project', id: 'proj-1', name: 'Projekt', folderPaths: [a, b], kiActive: true },
    { type: 'folder', name: 'Alpha', path: a, kiActive: true },
    { type: 'folder', name: 'Beta', path: b, kiActive: true },
  ],
  permissions: { [a]: 'green' },
  disabledKi: ['claude'],
  disabled_ki: ['claude'],
});

// What each change does, and what it leaves in a state (the page's copy or the file).
const CHANGES = [
  { name: 'a folder taken out of the project', make: (p) => `removeFolderFromProject('proj-1', ${JSON.stringify(encodeURIComponent(p.b))})`,
    fact: (s) => s.items.find((i) => i.id === 'proj-1').folderPaths, want: (p) => [p.a] },
  { name: 'a share taken out of the app', make: (p) => `removeItemFromTarvo(${JSON.stringify(p.b)})`,
    fact: (s) => s.items.filter((i) => i.type !== 'project').map((i) => i.path), want: (p) => [p.a] },
  { name: 'a level changed', make: (p) => `(currentAmpelFilePath = ${JSON.stringify(p.a)}, setAmpel('red'))`,
    fact: (s, p) => s.permissions[p.a], want: () => 'red' },
  { name: 'a share\'s AI switch turned off', make: () => 'toggleKiForItem(1)',
    fact: (s, p) => s.items.find((i) => i.path === p.a).kiActive, want: () => false },
  { name: 'a paused AI client resumed', make: () => 'toggleKiEnabled(\'claude\')',
    fact: (s) => s.disabledKi, want: () => [] },
];

// The passes that read the stored state while the window is open.
const PASSES = [
  { name: 'the backups pass', run: 'syncBackups()' },
  { name: 'the paused clients\' merge', run: 'mergeBackendPauses()' },
  { name: 'loading the state again (after the cloud dialog)', run: 'loadState().then(() => renderAll())' },
];

// Makes the page's reads of the stored state, while window.__holding is set, read at once but
// answer only when window.__release() is called: the answer of a slow machine.
function holdReads() {
  const real = window.tarvoInvoke;
  window.__held = [];
  window.__read = [];
  window.__holding = false;
  window.tarvoInvoke = (command, args) => {
    if (!window.__holding || command !== 'load_state') return real(command, args);
    const answer = real(command, args);
    window.__read.push(answer.then(() => true, () => true));
    return new Promise((resolve) => window.__held.push(() => resolve(answer)));
  };
  window.__release = () => window.__held.splice(0).forEach((answer) => answer());
  window.tarvoConfirm = () => Promise.resolve(true);
}

test('an answer asked for before a change never undoes it, in the page or in the state file', async () => {
  const paths = { a, b };
  for (const pass of PASSES) {
    for (const change of CHANGES) {
      const row = `${change.name}, ${pass.name}`;
      const { page, problems } = await openMainPage(browser, shim, appData, sharedState(), { clock: true, consoleErrors: true });
      await bridgeIdle(page);
      await page.evaluate(holdReads);
      // The pass asks, and its answer (the state before the change) is held back.
      await page.evaluate(`window.__holding = true; window.__pass = ${pass.run}; null`);
      await page.waitForFunction(() => window.__held.length > 0);
      await page.evaluate(() => { window.__holding = false; return Promise.all(window.__read); });
      // The user changes something; the change is saved.
      await page.evaluate(change.make(paths));
      await runClock(page, 1000);
      // Only now the pass's answer arrives; a later save writes whatever the page then holds.
      await page.evaluate(async () => { window.__release(); await window.__pass; });
      await runClock(page, 1000);
      await page.evaluate(() => saveState());
      const want = change.want(paths);
      const shown = await page.evaluate(() => JSON.parse(JSON.stringify(tarvoStateForSave())));
      assert.deepEqual(change.fact(shown, paths), want, `${row}: the page`);
      assert.deepEqual(change.fact(stored(), paths), want, `${row}: the state file`);
      assert.deepEqual(problems, [], row);
      await page.close();
    }
  }
});

test('while the stored state cannot be read, the protected files stay as read, and a language chosen then is stored once it loads', async () => {
  const protectedFiles = { patterns: ['*.intern'], useDefaults: true, ignored: [] };
  appData.writeState({ firstStart: false, ...sharedState(), profile: { name: 'Ada', sprache: 'Deutsch' }, protected_files: protectedFiles });
  const page = await browser.newPage({ viewport: { width: 920, height: 620 } });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  let failing = true;
  await page.route('**/__tarvo/call', (route) => {
    const message = JSON.parse(route.request().postData() ?? '{}');
    if (!failing || message.op !== 'core.invoke' || message.args?.command !== 'load_state') return route.continue();
    return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'Konnte State nicht laden: Permission denied' }) });
  });
  await page.goto(shim.url);
  await page.waitForFunction(() => document.documentElement.getAttribute('data-tarvo-drawn') === 'yes' &&
    document.querySelector('#content-area .error-state button'));
  await eventsOpen(page);
  const toastSays = (text) => page.waitForFunction((want) => document.getElementById('toast').textContent === want, text);

  // The language follows at once, while no save can store it.
  await page.evaluate(() => onLangChange('English'));
  await page.waitForFunction(() => document.getElementById('st-active').textContent === 'The folders in Tarvo could not be loaded');

  // Unticking the built-in patterns and adding one are refused: the tick shows the stored
  // setting again, and nothing reaches the program.
  await page.evaluate(() => pfOpenPanel());
  await page.waitForSelector('#panel-protected.open #pf-use-defaults:checked');
  const asked = await page.evaluate(() => window.__tarvoBridge.calls.length);
  await page.click('#pf-use-defaults');
  await toastSays('Nothing was changed: the folders in Tarvo could not be loaded. Click “Try again” first.');
  assert.equal(await page.isChecked('#pf-use-defaults'), true);
  await animationsDone(page);
  await page.screenshot({ path: join(shotDir, 'protected-files-refused-unloaded-en.png') });
  await page.fill('#pf-pattern-input', 'gehalt*');
  await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
  await page.click('#pf-pattern-add');
  await toastSays('Nothing was changed: the folders in Tarvo could not be loaded. Click “Try again” first.');
  await bridgeIdle(page);
  // The page's own timers go on asking (pending deletes and the like); what must not come
  // is a command that stores.
  const stores = (c) => c === 'save_state' || c.startsWith('set_');
  assert.deepEqual(await page.evaluate((n) => window.__tarvoBridge.calls.slice(n), asked).then((calls) => calls.filter(stores)), []);
  assert.deepEqual(stored().protected_files, protectedFiles);
  await page.evaluate(() => pfClosePanel());

  // Loading again: the page goes on in English, and English is what is stored.
  failing = false;
  await page.click('#content-area .error-state button');
  await page.waitForFunction(() => document.querySelector('#content-area .file-row'));
  const saved = await storedWhen(appData, (s) => s.profile?.sprache === 'English');
  assert.equal(saved.profile.name, 'Ada');
  assert.deepEqual(await page.evaluate(() => [state.profile.sprache, window._appLang, document.getElementById('st-active').textContent]),
    ['English', 'en', 'All folders active for AI']);
  assert.deepEqual(problems, []);
  await page.close();
});
