// Answers that arrive after a change of the main window, in headless Chromium over the bridge
// shim with the real commands, on Playwright's clock: a pass that read the stored state
// before the user changed something (a slow machine, its answer held back here) never puts
// the old state back, neither in the page nor, through the next save, in the state file,
// nor shows a level or a pause the program no longer gives; and what the program added
// meanwhile (a backup folder) is merged under the change, not lost with its answer. A save
// between the program's write and the page's next reading keeps what the program added (an
// exclusion among it), and leaves out what the user took out; a call that never answers
// holds no pass for ever.
// And while the stored state cannot be read: a language chosen meanwhile is the one stored
// once it loads, and the protected files' drawer stores nothing and shows what it read.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, bridgeIdle, runClock, storedWhen, eventsOpen,
  animationsDone, closeQuietly, standIn } from './bridge_shim.js';

let appData, shim, browser, a, b, backup;

before(async () => {
  appData = makeAppData();
  a = join(appData.root, 'files', 'Alpha');
  b = join(appData.root, 'files', 'Beta');
  backup = join(appData.root, 'files', 'Alpha_Backup');
  for (const dir of [a, b, backup]) mkdirSync(dir, { recursive: true });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const statePath = () => join(appData.appDir, 'tarvo-state.json');
const stored = () => JSON.parse(readFileSync(statePath(), 'utf8'));
const sharePaths = (s) => s.items.filter((i) => i.type !== 'project').map((i) => i.path);

// What the backup step records when it makes its folder: a shared entry at the teal level.
function programAddsBackupFolder() {
  const s = stored();
  s.items.push({ name: 'Alpha_Backup', path: backup, kiActive: true, type: 'folder' });
  s.permissions = { ...s.permissions, [backup]: 'teal' };
  writeFileSync(statePath(), JSON.stringify(s, null, 2));
}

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

// What each change does, and what it leaves in a state (the page's copy or the file) and,
// where it shows, on screen.
const CHANGES = [
  { name: 'a folder taken out of the project', make: (p) => `removeFolderFromProject('proj-1', ${JSON.stringify(encodeURIComponent(p.b))})`,
    fact: (s) => s.items.find((i) => i.id === 'proj-1').folderPaths, want: (p) => [p.a] },
  { name: 'a share taken out of the app', make: (p) => `removeItemFromTarvo(${JSON.stringify(p.b)})`,
    fact: (s) => sharePaths(s).filter((path) => path !== backup), want: (p) => [p.a] },
  { name: 'a level changed', make: (p) => `(currentAmpelFilePath = ${JSON.stringify(p.a)}, setAmpel('red'))`,
    fact: (s, p) => s.permissions[p.a], want: () => 'red', shown: (p) => `getPermission(${JSON.stringify(p.a)})` },
  { name: 'a share\'s AI switch turned off', make: () => 'toggleKiForItem(1)',
    fact: (s, p) => s.items.find((i) => i.path === p.a).kiActive, want: () => false },
  { name: 'a paused AI client resumed', make: () => 'toggleKiEnabled(\'claude\')',
    fact: (s) => s.disabledKi, want: () => [] },
];

// The passes that read what the window's changes write while it is open (by default with
// load_state). The backups pass also brings in what the program added to the file before it
// asked: the backup step's folder.
const PASSES = [
  { name: 'the backups pass', run: 'syncBackups()', takesProgramEntries: true },
  { name: 'the paused clients\' merge', run: 'mergeBackendPauses()' },
  { name: 'loading the state again (after the cloud dialog)', run: 'loadState().then(() => renderAll())' },
  { name: 'the shared entries\' levels', run: 'tarvoRefreshItemLevels()', command: 'resolve_levels' },
];

// Makes the page's calls of `command`, while window.__holding is set, ask at once but answer
// only when window.__release() is called: the answer of a slow machine. Also from the page's
// start when run as an init script. Counts the calls asked and answered.
function holdReads({ command, holding }) {
  let real = window.tarvoInvoke;
  Object.assign(window, { __held: [], __read: [], __holding: holding, __asked: 0, __answered: 0 });
  const held = (name, args) => {
    if (name !== command) return real(name, args);
    window.__asked += 1;
    const answer = real(name, args);
    let given = answer;
    if (window.__holding) {
      window.__read.push(answer.then(() => true, () => true));
      given = new Promise((resolve) => window.__held.push(() => resolve(answer)));
    }
    return given.finally(() => { window.__answered += 1; });
  };
  // The page publishes its bridge call on window, which page tests may replace.
  Object.defineProperty(window, 'tarvoInvoke', { configurable: true, get: () => held, set: (value) => { real = value; } });
  window.__release = () => window.__held.splice(0).forEach((answer) => answer());
}

test('an answer asked for before a change never undoes it, in the page or in the state file', async () => {
  const paths = { a, b };
  for (const pass of PASSES) {
    for (const change of CHANGES) {
      const row = `${change.name}, ${pass.name}`;
      const { page, problems } = await openMainPage(browser, shim, appData, sharedState(), { clock: true, consoleErrors: true });
      await bridgeIdle(page);
      await page.evaluate(holdReads, { command: pass.command ?? 'load_state', holding: false });
      await page.evaluate(() => { window.tarvoConfirm = () => Promise.resolve(true); });
      if (pass.takesProgramEntries) programAddsBackupFolder();
      // The pass asks, and its answer (the state before the change) is held back.
      await page.evaluate(`window.__holding = true; window.__pass = ${pass.run}; null`);
      await page.waitForFunction(() => window.__held.length > 0);
      await page.evaluate(() => { window.__holding = false; return Promise.all(window.__read); });
      // The user changes something; the change is saved.
      await page.evaluate(change.make(paths));
      await runClock(page, 1000);
      // Only now the pass's answer arrives; a later save writes whatever the page then holds.
      await page.evaluate(async () => { window.__release(); await window.__pass; });
      const want = change.want(paths);
      if (change.shown) assert.deepEqual(await page.evaluate(change.shown(paths)), want, `${row}: on screen`);
      await runClock(page, 1000);
      await page.evaluate(() => saveState());
      const shown = await page.evaluate(() => JSON.parse(JSON.stringify(tarvoStateForSave())));
      assert.deepEqual(change.fact(shown, paths), want, `${row}: the page`);
      assert.deepEqual(change.fact(stored(), paths), want, `${row}: the state file`);
      if (pass.takesProgramEntries) {
        assert.ok(sharePaths(shown).includes(backup), `${row}: the backup folder in the page`);
        assert.ok(sharePaths(stored()).includes(backup), `${row}: the backup folder in the state file`);
      }
      assert.deepEqual(problems, [], row);
      await page.close();
    }
  }
});

// The backup step adds its folder while a change waits the half second of scheduleSave: the
// pass that reads it then merges it under the change, and the save that follows holds both.
test('a pass while a change waits to be saved takes what the program added, and the change stays', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, sharedState(), { clock: true, consoleErrors: true });
  await bridgeIdle(page);
  await page.evaluate(() => toggleKiEnabled('claude'));
  programAddsBackupFolder();
  assert.equal(await page.evaluate(() => syncBackups()), true);
  await runClock(page, 1000);
  for (const [where, s] of [['the page', await page.evaluate(() => JSON.parse(JSON.stringify(tarvoStateForSave())))], ['the state file', stored()]]) {
    assert.deepEqual(sharePaths(s), [a, b, backup], where);
    assert.deepEqual(s.disabledKi, [], where);
  }
  // The level is the program's, which the page does not hold.
  assert.equal(stored().permissions[backup], 'teal');
  assert.deepEqual(problems, []);
  await page.close();
});

// The backup step registers its folder just after a backups pass asked, so that pass's
// answer lacks it, and the user changes something before the next pass: the save keeps
// the folder the page has not read yet, and the next pass brings it into the page.
test('a folder the program registers after a pass asked survives a change before the next pass', async () => {
  const paths = { a, b };
  for (const change of CHANGES) {
    const { page, problems } = await openMainPage(browser, shim, appData, sharedState(), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    await page.evaluate(holdReads, { command: 'load_state', holding: false });
    await page.evaluate(() => { window.tarvoConfirm = () => Promise.resolve(true); });
    await page.evaluate('window.__holding = true; window.__pass = syncBackups(); null');
    await page.waitForFunction(() => window.__held.length > 0);
    await page.evaluate(() => { window.__holding = false; return Promise.all(window.__read); });
    await runClock(page, 300);
    programAddsBackupFolder();
    await page.evaluate(change.make(paths));
    await runClock(page, 1000);
    await page.evaluate(() => saveState());
    assert.ok(sharePaths(stored()).includes(backup), `${change.name}: the backup folder in the state file after the save`);
    // The held answer comes, then the next pass.
    await page.evaluate(async () => { window.__release(); await window.__pass; });
    await runClock(page, 3000);
    await page.waitForFunction(() => !tarvoBackupSyncBusy);
    await page.evaluate(() => saveState());
    const want = change.want(paths);
    const shown = await page.evaluate(() => JSON.parse(JSON.stringify(tarvoStateForSave())));
    for (const [where, s] of [['the page', shown], ['the state file', stored()]]) {
      assert.deepEqual(change.fact(s, paths), want, `${change.name}: ${where}`);
      assert.deepEqual(sharePaths(s).filter((path) => path === backup), [backup], `${change.name}: the backup folder in ${where}`);
    }
    assert.equal(stored().permissions[backup], 'teal', change.name);
    assert.deepEqual(problems, [], change.name);
    await page.close();
  }
});

// What the program adds to a project after the user took a path out: in another project,
// or, once the page has read the file since the removal, in the same one, it is kept; a
// path the user took out stays out as long as the file the page last read still lists it.
test('a path the user took out of a project stays out, and the program\'s later additions stay in', async () => {
  const twoProjects = () => ({
    ...sharedState(),
    items: [
      { type: 'project', id: 'proj-1', name: 'Projekt', folderPaths: [a, b], kiActive: true },
      { type: 'project', id: 'proj-2', name: 'Zweites', folderPaths: [a], kiActive: true },
      { type: 'folder', name: 'Alpha', path: a, kiActive: true },
      { type: 'folder', name: 'Beta', path: b, kiActive: true },
    ],
  });
  const addToProject = (id, path) => {
    const s = stored();
    s.items.find((i) => i.id === id).folderPaths.push(path);
    writeFileSync(statePath(), JSON.stringify(s, null, 2));
  };
  const cases = [
    { name: 'the program adds it to another project', readBetween: false, program: () => addToProject('proj-2', b),
      want: { 'proj-1': [a], 'proj-2': [a, b] } },
    { name: 'the program adds it back to the same project after the page read the file', readBetween: true,
      program: () => addToProject('proj-1', b), want: { 'proj-1': [a, b], 'proj-2': [a] } },
    // A save of the removal that has not reached the file: the next save leaves it out.
    { name: 'the file still lists it', readBetween: false, program: () => addToProject('proj-2', a), unsaved: true,
      want: { 'proj-1': [a], 'proj-2': [a] } },
  ];
  const projectPaths = (s) => Object.fromEntries(s.items.filter((i) => i.type === 'project').map((i) => [i.id, i.folderPaths]));
  for (const c of cases) {
    const { page, problems } = await openMainPage(browser, shim, appData, twoProjects(), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    if (c.unsaved) {
      await page.evaluate((path) => { const p = state.items.find((i) => i.id === 'proj-1'); p.folderPaths = p.folderPaths.filter((x) => x !== path); }, b);
    } else {
      await page.evaluate(() => { window.tarvoConfirm = () => Promise.resolve(true); });
      await page.evaluate(`removeFolderFromProject('proj-1', ${JSON.stringify(encodeURIComponent(b))})`);
      await runClock(page, 1000);
      assert.deepEqual(stored().items.find((i) => i.id === 'proj-1').folderPaths, [a], c.name);
    }
    if (c.readBetween) {
      await runClock(page, 3000);
      await page.waitForFunction(() => !tarvoBackupSyncBusy);
    }
    c.program();
    // A change of the user's before the page reads the file again, then the next passes.
    await page.evaluate(`(currentAmpelFilePath = ${JSON.stringify(a)}, setAmpel('red'))`);
    await runClock(page, 1000);
    assert.deepEqual(projectPaths(stored()), c.want, `${c.name}: the state file after the change`);
    await runClock(page, 6000);
    await page.waitForFunction(() => !tarvoBackupSyncBusy);
    await page.evaluate(() => saveState());
    const shown = await page.evaluate(() => JSON.parse(JSON.stringify(tarvoStateForSave())));
    assert.deepEqual(projectPaths(shown), c.want, `${c.name}: the page`);
    assert.deepEqual(projectPaths(stored()), c.want, `${c.name}: the state file`);
    assert.equal(stored().permissions[a], 'red', c.name);
    assert.deepEqual(problems, [], c.name);
    await page.close();
  }
});

// An exclusion the program adds to the file (a move of an AI carries one to the moved
// file's new place) stays through the page's saves, whether or not the page read the file
// since; one the user takes back by sharing the path again goes.
test('an exclusion the program added stays excluded through the page\'s saves, and sharing the path again takes it back', async () => {
  const moved = join(a, 'neu', 'geheim.txt');
  mkdirSync(join(a, 'neu'), { recursive: true });
  writeFileSync(moved, 'x');
  const programExcludes = () => {
    const s = stored();
    s.excluded = [...(s.excluded ?? []), moved];
    writeFileSync(statePath(), JSON.stringify(s, null, 2));
  };
  const verdict = (page) => page.evaluate((path) => tarvoInvoke('resolve_levels', { paths: [path] }), moved)
    .then(([answer]) => [answer.level, answer.level_reason ?? '']);
  for (const readBetween of [false, true]) {
    const { page, problems } = await openMainPage(browser, shim, appData, sharedState(), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    programExcludes();
    if (readBetween) {
      await runClock(page, 3000);
      await page.waitForFunction(() => !tarvoBackupSyncBusy);
    }
    // A change of the user's, then the next passes and a save of the page's own.
    await page.evaluate(`(currentAmpelFilePath = ${JSON.stringify(b)}, setAmpel('red'))`);
    await runClock(page, 6000);
    await page.evaluate(() => saveState());
    await bridgeIdle(page);
    const name = readBetween ? 'read between' : 'not read between';
    assert.deepEqual([stored().excluded, stored().permissions[b]], [[moved], 'red'], name);
    assert.deepEqual(await verdict(page), ['red', 'excluded'], name);
    // Shared again by the user: no longer excluded, in the file and for an AI.
    await standIn(page, { select_files: [moved] });
    await page.evaluate(() => addFilesToTarvo());
    await bridgeIdle(page);
    assert.deepEqual(stored().excluded, [], name);
    assert.ok(sharePaths(stored()).includes(moved), name);
    assert.notDeepEqual(await verdict(page), ['red', 'excluded'], name);
    assert.deepEqual(problems, [], name);
    await page.close();
  }
});

// A bridge call that never answers holds no pass for ever: after the page's patience (20 s
// of its clock) the pass gives up and asks again at its next turn.
test('a bridge call that never answers holds no pass for ever', async () => {
  const cases = [
    { name: 'a save: loading the state again waits for it only so long', command: 'save_state',
      hold: `(currentAmpelFilePath = ${JSON.stringify(a)}, setAmpel('red'), null)`, then: 'loadState()' },
    { name: 'a reading of the backups pass: the next turns read again', command: 'load_state', hold: 'syncBackups()' },
    { name: 'loading the state: it gives up and its retry loads', command: 'load_state', hold: '_retryStateLoad()',
      then: '_retryStateLoad()', gaveUp: true },
  ];
  for (const c of cases) {
    const { page, problems } = await openMainPage(browser, shim, appData, sharedState(), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    await page.evaluate(holdReads, { command: c.command, holding: true });
    // Held for good: only this one call is never answered.
    await page.evaluate(`${c.hold}; null`);
    await page.waitForFunction(() => window.__held.length > 0);
    await page.evaluate(() => { window.__holding = false; return Promise.all(window.__read); });
    programAddsBackupFolder();
    const follow = c.then && !c.gaveUp ? c.then : 'null';
    await page.evaluate(`window.__done = false; Promise.resolve(${follow}).then(() => { window.__done = true; }); null`);
    await runClock(page, 21000);
    if (c.gaveUp) {
      // The failure names the program's own time limit, in the page's language, and offers the retry.
      await page.waitForFunction(() => document.querySelector('#content-area .error-state .error-text')?.textContent ===
        'Das Zeitlimit wurde überschritten.');
      await page.evaluate(`window.__done = false; Promise.resolve(${c.then}).then(() => { window.__done = true; }); null`);
    }
    await page.waitForFunction(() => window.__done === true);
    await runClock(page, 3000);
    await page.waitForFunction((path) => state.items.some((i) => i.path === path) && !tarvoBackupSyncBusy, backup);
    assert.deepEqual(await page.evaluate(() => [window.__held.length, tarvoStateLoaded, tarvoStateLoadError]), [1, true, null], c.name);
    assert.deepEqual(problems.filter((p) => !p.includes('Zeitlimit ueberschritten')), [], c.name);
    await page.close();
  }
});

// The pill reads the switch as the page starts; a click while that answer is on its way
// (a slow machine) pauses Tarvo, and the late answer does not show it active again.
test('a click on the power pill while its first reading is on its way stays on screen', async () => {
  appData.writeState({ firstStart: false, ...sharedState() });
  const page = await browser.newPage({ viewport: { width: 920, height: 620 } });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.addInitScript(holdReads, { command: 'load_state', holding: true });
  await page.goto(shim.url);
  // Every reading of the start is held; the click's own reading answers.
  const click = await page.evaluate(() => {
    const before = window.__held.length;
    document.getElementById('tb-power-btn').click();
    return before;
  });
  await page.waitForFunction((i) => window.__held.length > i, click);
  await page.evaluate((i) => window.__held[i](), click);
  await page.waitForFunction(() => document.getElementById('tb-power-btn').classList.contains('tarvo-off'));
  assert.equal(stored().tarvo_enabled, false);

  await page.evaluate(() => { window.__holding = false; window.__release(); });
  await page.waitForFunction(() => window.tarvoStateLoaded === true && window.__asked === window.__answered);
  await bridgeIdle(page);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('tb-power-btn').className.includes('tarvo-off'),
    document.getElementById('st-active').textContent === t('power_toast_off')]), [true, true]);
  assert.equal(stored().tarvo_enabled, false);
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

// The tray's item switches Tarvo while an older answer of the pill is on its way: the
// pill's first reading, or the answer of a click the program carried out before the tray's
// switch. The program's word on the switch, its event, is newer than either, which then
// changes nothing.
test('the tray\'s switch while an older answer of the power pill is on its way stays on screen', async () => {
  const cases = [
    { name: 'the first reading', command: 'load_state', start: () => {}, now: false },
    { name: 'a click\'s answer', command: 'toggle_tarvo_enabled', now: true,
      start: () => document.getElementById('tb-power-btn').click() },
  ];
  for (const c of cases) {
    appData.writeState({ firstStart: false, ...sharedState(), tarvo_enabled: true });
    const page = await browser.newPage({ viewport: { width: 920, height: 620 } });
    const problems = [];
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.addInitScript(holdReads, { command: c.command, holding: true });
    await page.goto(shim.url);
    await eventsOpen(page);
    await page.evaluate(c.start);
    // Held once the program has carried it out.
    await page.waitForFunction(() => window.__held.length > 0);
    await page.evaluate(() => Promise.all(window.__read));
    await fetch(shim.url + '__tarvo/tray', { method: 'POST', body: JSON.stringify({ id: 'toggle' }) });
    assert.equal(stored().tarvo_enabled !== false, c.now, c.name);
    const shown = (on) => [document.getElementById('tb-power-btn').classList.contains(on ? 'tarvo-on' : 'tarvo-off'),
      document.getElementById('st-active').textContent === t('power_toast_off')];
    await page.waitForFunction((on) => document.getElementById('tb-power-btn').classList.contains(on ? 'tarvo-on' : 'tarvo-off'),
      c.now);

    await page.evaluate(() => { window.__holding = false; window.__release(); });
    await page.waitForFunction(() => window.tarvoStateLoaded === true && window.__asked === window.__answered);
    await bridgeIdle(page);
    assert.deepEqual(await page.evaluate(shown, c.now), [true, !c.now], c.name);
    assert.equal(stored().tarvo_enabled !== false, c.now, c.name);
    assert.deepEqual(problems, [], c.name);
    await closeQuietly(page);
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
