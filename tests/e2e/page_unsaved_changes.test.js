// A change the main window could not save, in headless Chromium over the bridge shim with
// the real commands, on Playwright's clock. When the save fails (another process holds the
// state file's lock, the disk is full) or is given up (no answer within 20 s), the window says
// what is not saved and why in its language, claims nothing as done, and sends the change
// again at its next pass until the file holds it, with no further step of the user's, and
// without losing what the program wrote to the file meanwhile. The notice stands above every
// view, its title reads on its ground in both themes, and the reason is the cause the
// program names, whatever the system's words and language, kept while a save is given up. A
// toast that says a change was made, Settings' "Gespeichert" among them, comes only once the
// save answered that it is written. A page loaded again while a save is owed (a reload, a web
// process that ended) takes the owed change back from the program, with its notice, and
// sends it again. Pictures of the notice, light and dark, go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, bridgeIdle, runClock, animationsDone, recordToasts,
  holdStateLock, routeSaves, textContrast, until } from './bridge_shim.js';

let appData, shim, browser, alpha, beta, report, backup;

before(async () => {
  appData = makeAppData();
  // A write of the state file gives up on a lock held elsewhere after 300 ms, not 10 s.
  appData.env.TARVO_SHIM_STATE_LOCK_WAIT_MS = '300';
  alpha = join(appData.root, 'files', 'Alpha');
  beta = join(appData.root, 'files', 'Beta');
  backup = join(appData.root, 'files', 'Alpha_Backup');
  for (const dir of [alpha, beta, backup]) mkdirSync(dir, { recursive: true });
  report = join(alpha, 'bericht.txt');
  writeFileSync(report, 'Zahlen');
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const statePath = () => join(appData.appDir, 'tarvo-state.json');
const stored = () => JSON.parse(readFileSync(statePath(), 'utf8'));
const sharePaths = (s) => s.items.filter((i) => i.type !== 'project').map((i) => i.path);
const projectPaths = (s) => s.items.find((i) => i.id === 'proj-1').folderPaths;

// Two shared folders, Alpha green, and a project without folders, in language `sprache`.
const sharedState = (sprache) => ({
  items: [
    { type: 'project', id: 'proj-1', name: 'Projekt', folderPaths: [], kiActive: true },
    { type: 'folder', name: 'Alpha', path: alpha, kiActive: true },
    { type: 'folder', name: 'Beta', path: beta, kiActive: true },
  ],
  permissions: { [alpha]: 'green' },
  profile: { name: '', beruf: '', sprache },
});

// What the backup step records when it makes its folder: a shared entry at the teal level.
function programAddsBackupFolder() {
  const s = stored();
  s.items.push({ name: 'Alpha_Backup', path: backup, kiActive: true, type: 'folder' });
  s.permissions = { ...s.permissions, [backup]: 'teal' };
  writeFileSync(statePath(), JSON.stringify(s, null, 2));
}

// How a save fails, each in one language: start() makes saves fail from then on and resolves
// to the function that lets them work again; `givenUp` when the page has to give the saves
// up (its clock then runs past the 20 s); `title`, `hint` and `reason` are the notice's
// lines, `saved` the toast once the change is written.
const FAILURES = [
  {
    name: 'another Tarvo process holds the lock', sprache: 'Deutsch', lang: 'de',
    start: () => holdStateLock(appData),
    title: 'Nicht gespeichert: KI-Zugriff, Ordner im Tarvo, Projekte und Einstellungen',
    hint: 'KI-Apps sehen noch den vorigen Stand. Tarvo versucht es alle paar Sekunden wieder, bis es klappt.',
    reason: 'Ein anderer Tarvo-Prozess hält die Datei gesperrt (tarvo-state.lock), etwa ein KI-Server, der hängt. ' +
      'Deshalb wurde nichts geschrieben.',
    saved: 'Gespeichert',
  },
  {
    name: 'the disk is full', sprache: 'English', lang: 'en',
    start: async (page) => {
      let failing = true;
      // The program's answer when the disk (or the quota) is full.
      await routeSaves(page, () => failing, (route) => route.fulfill({ contentType: 'application/json',
        body: JSON.stringify({ ok: false, error: 'Konnte State nicht speichern: No space left on device' }) }));
      return async () => { failing = false; };
    },
    title: 'Not saved: AI access, folders in Tarvo, projects, and settings',
    hint: 'AI apps still see the previous state. Tarvo tries again every few seconds until it works.',
    reason: 'The disk is full (or your storage quota is used up). So nothing was written.',
    saved: 'Saved',
  },
  {
    // Never answered: the page gives up after 20 s; the held calls never reach the program.
    name: 'the save is given up', sprache: 'العربية', lang: 'ar', givenUp: true,
    start: async (page) => {
      let holding = true;
      const held = [];
      await routeSaves(page, () => holding, (route) => { held.push(route); });
      return async () => {
        holding = false;
        await Promise.all(held.map((route) => route.abort()));
      };
    },
    // (What the page puts into a sentence is isolated from its direction.)
    title: 'لم يُحفظ: \u2068وصول الذكاء الاصطناعي والمجلدات في Tarvo والمشاريع والإعدادات\u2069',
    hint: 'لا تزال تطبيقات الذكاء الاصطناعي ترى الحالة السابقة. يعيد Tarvo المحاولة كل بضع ثوانٍ حتى ينجح.',
    reason: 'تم تجاوز المهلة الزمنية.',
    saved: 'تم الحفظ',
  },
];

// What the failures log, and the held calls Chromium reports aborted: nothing else may.
const expected = (problem) => problem.startsWith('[TARVO] saveState:') || problem.startsWith('Failed to load resource');

test('a change that could not be saved is said, and the next pass writes it with no further step of the user', async () => {
  for (const failure of FAILURES) {
    const { page, problems } = await openMainPage(browser, shim, appData, sharedState(failure.sprache), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    await recordToasts(page);
    const release = await failure.start(page);

    // A file set red, a share taken out, a folder put into a project, a name saved in
    // Settings: each change's save fails.
    await page.evaluate(({ report, beta, alpha }) => {
      currentAmpelFilePath = report;
      setAmpel('red');
      removeItemFromTarvo(beta);
      _addFolderToProj('proj-1', encodeURIComponent(alpha));
      openPanel('settings');
    }, { report, beta, alpha });
    await page.waitForSelector('#pf-name');
    await page.fill('#pf-name', 'Ada');
    await page.click('#settings-save-btn');
    // Three saves at once, the profile's half a second later (a held one is given up after 20 s).
    await page.waitForFunction(() => window.__tarvoBridge.calls.filter((c) => c === 'save_state').length >= 3);
    await page.clock.runFor(600);
    await page.waitForFunction(() => window.__tarvoBridge.calls.filter((c) => c === 'save_state').length >= 4);
    if (failure.givenUp) await page.clock.runFor(21000);
    const notice = await page.waitForSelector('#save-notice');
    const lines = () => notice.evaluate((bar) => ['.sn-title', '.sn-hint', '.sn-reason'].map((part) => bar.querySelector(part).textContent));
    await page.waitForFunction((title) => document.querySelector('#save-notice .sn-title').textContent === title, failure.title)
      .catch(async (error) => { throw new Error(`${failure.name}: the notice says ${JSON.stringify(await lines())}: ${error.message}`); });
    assert.deepEqual(await lines(), [failure.title, failure.hint, failure.reason], failure.name);
    assert.equal(await notice.getAttribute('role'), 'alert', failure.name);
    // Nothing claims to be done, and the file every AI reads holds none of it.
    assert.deepEqual(await page.evaluate(() => window.__toasts), [], failure.name);
    const before = stored();
    assert.deepEqual([before.permissions[report], sharePaths(before), projectPaths(before), before.profile.name],
      [undefined, [alpha, beta], [], ''], failure.name);
    for (const theme of ['hell', 'dunkel']) {
      await page.evaluate((name) => window.TarvoUI.setTheme(name), theme);
      await animationsDone(page);
      await page.screenshot({ path: join(shotDir, `save-notice-${failure.lang}-${theme}.png`) });
    }
    if (failure.lang === 'ar') assert.equal(await notice.evaluate((bar) => getComputedStyle(bar).direction), 'rtl');

    // Saves work again; the program adds its backup folder before the page's next pass.
    await release();
    programAddsBackupFolder();
    await runClock(page, 3000);
    await page.waitForFunction(() => !document.getElementById('save-notice'));
    await bridgeIdle(page);
    const after = stored();
    assert.deepEqual([after.permissions[report], sharePaths(after), projectPaths(after), after.profile.name],
      ['red', [alpha, backup], [alpha], 'Ada'], failure.name);
    assert.equal(after.permissions[backup], 'teal', failure.name);
    assert.deepEqual(await page.evaluate(() => window.__toasts), [failure.saved], failure.name);
    assert.deepEqual(problems.filter((problem) => !expected(problem)), [], failure.name);
    await page.close();
  }
});

// The notice while another process holds the lock, met on each view of the window: on the
// menu page, after Settings' "Speichern", and on every view the user goes to from there, it
// stands whole between the title bar and the view, with nothing over it; its texts read at
// 4.5:1 or more in both themes.
test('the notice of an unsaved change stands above every view and reads in both themes', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, sharedState('Deutsch'), { clock: true, consoleErrors: true });
  await bridgeIdle(page);
  const release = await holdStateLock(appData);
  await page.evaluate(() => window.TarvoUI.switchTab('menue'));
  await page.click('#kt-menu-view .kt-mv-tile:nth-child(1)');
  await page.waitForSelector('#panel-settings.open #pf-name');
  await page.fill('#pf-name', 'Ada');
  await page.click('#settings-save-btn');
  await page.clock.runFor(600);
  await page.waitForSelector('#save-notice');
  // Where the user is now, and where the tabs and the menu page's tiles lead.
  const VIEWS = [
    { name: 'the menu page Settings returned to', view: '#kt-menu-view' },
    { name: 'Settings', go: () => page.click('#kt-menu-view .kt-mv-tile:nth-child(1)'), view: '#panel-settings' },
    { name: 'the AI connections', go: async () => {
      await page.click('#panel-settings .kt-back');
      await page.click('#kt-menu-view .kt-mv-tile:nth-child(2)');
    }, view: '#panel-ki' },
    { name: 'the files', go: () => page.evaluate(() => window.TarvoUI.switchTab('dateien')), view: '#content-area' },
    { name: 'the apps', go: () => page.evaluate(() => window.TarvoUI.switchTab('apps')), view: '#panel-apps' },
  ];
  for (const { name, go, view } of VIEWS) {
    if (go) await go();
    await animationsDone(page);
    const seen = await page.evaluate((selector) => {
      const bar = document.getElementById('save-notice').getBoundingClientRect();
      const shown = document.querySelector(selector).getBoundingClientRect();
      const top = document.elementFromPoint(bar.left + bar.width / 2, bar.top + bar.height / 2);
      return { whole: bar.top >= 0 && bar.bottom <= innerHeight && bar.width > 0, onTop: !!top?.closest('#save-notice'),
        viewBelow: shown.height > 0 && shown.top >= bar.bottom };
    }, view);
    assert.deepEqual(seen, { whole: true, onTop: true, viewBelow: true }, name);
  }
  for (const theme of ['hell', 'dunkel']) {
    await page.evaluate((mode) => window.TarvoUI.setTheme(mode), theme);
    await page.evaluate(() => window.TarvoUI.switchTab('menue'));
    await animationsDone(page);
    for (const part of ['.sn-title', '.sn-hint', '.sn-reason']) {
      const contrast = await textContrast(page, `#save-notice ${part}`);
      assert.ok(contrast >= 4.5, `${theme} ${part}: ${contrast}:1`);
    }
    await page.screenshot({ path: join(shotDir, `save-notice-menu-${theme}.png`) });
  }
  await release();
  await runClock(page, 3000);
  await page.waitForFunction(() => !document.getElementById('save-notice'));
  await bridgeIdle(page);
  assert.equal(stored().profile.name, 'Ada');
  assert.deepEqual(problems.filter((problem) => !expected(problem)), []);
  await page.close();
});

// The reason the notice gives is the cause the program names with its answer, in the page's
// language, whatever words and language the system gave the error in; a save given up says
// nothing of the cause, and the one known before stands.
test('the notice gives the cause the program names, and keeps it while a save is given up', async () => {
  // The program's answer for a full disk on a German system.
  const germanDiskFull = { error: 'Konnte State nicht speichern: Auf dem Gerät ist kein Speicherplatz mehr verfügbar', kind: 'no_space' };
  const answering = (answer) => async (page) => {
    await routeSaves(page, () => true, (route) => route.fulfill({ contentType: 'application/json',
      body: JSON.stringify({ ok: false, ...answer }) }));
  };
  const CAUSES = [
    { name: 'a full disk, in a German system\'s words', sprache: 'Deutsch', start: answering(germanDiskFull),
      reason: 'Auf dem Datenträger ist kein Platz mehr frei (oder dein Speicherkontingent ist aufgebraucht). ' +
        'Deshalb wurde nichts geschrieben.' },
    { name: 'a full disk, in a German system\'s words, in Arabic', sprache: 'العربية', start: answering(germanDiskFull),
      reason: 'القرص ممتلئ (أو نفدت حصة التخزين الخاصة بك). لذلك لم يُكتب أي شيء.' },
    { name: 'a cause the page has no words of its own for', sprache: 'English',
      start: answering({ error: 'Konnte State nicht speichern: Keine Berechtigung', kind: 'access' }),
      reason: 'Konnte State nicht speichern: Keine Berechtigung' },
    { name: 'the lock, held on while a save is given up', sprache: 'Deutsch', givenUp: true,
      start: () => holdStateLock(appData),
      reason: 'Ein anderer Tarvo-Prozess hält die Datei gesperrt (tarvo-state.lock), etwa ein KI-Server, der hängt. ' +
        'Deshalb wurde nichts geschrieben.' },
  ];
  const reason = (page) => page.$eval('#save-notice .sn-reason', (line) => line.textContent);
  for (const cause of CAUSES) {
    const { page, problems } = await openMainPage(browser, shim, appData, sharedState(cause.sprache), { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    const release = await cause.start(page);
    await page.evaluate((file) => { currentAmpelFilePath = file; setAmpel('red'); }, report);
    await page.waitForSelector('#save-notice');
    assert.equal(await reason(page), cause.reason, cause.name);
    if (cause.givenUp) {
      // The next save never answers: the page gives it up after 20 s of its clock.
      const held = [];
      await routeSaves(page, () => true, (route) => { held.push(route); });
      await page.evaluate((file) => { currentAmpelFilePath = file; setAmpel('yellow'); }, report);
      await page.waitForFunction(() => window.__tarvoBridge.saving > 0);
      await page.clock.runFor(21000);
      await until('the held save given up', () => problems.some((problem) => problem.includes('Zeitlimit ueberschritten')));
      assert.equal(await reason(page), cause.reason, `${cause.name}: given up`);
      await Promise.all(held.map((route) => route.abort()));
    }
    await release?.();
    await page.unrouteAll({ behavior: 'ignoreErrors' });
    assert.deepEqual(problems.filter((problem) => !expected(problem)), [], cause.name);
    await page.close();
  }
});

// Each change whose toast says it was made, with its save held back as on a slow machine:
// no toast while the save is on its way, the change's own toast once it is written.
test('a toast says a change was made only once its save answered that it is written', async () => {
  const CHANGES = [
    { name: 'a level chosen', make: `(currentAmpelFilePath = ${JSON.stringify(report)}, setAmpel('red'))`, toast: 'Gesperrt' },
    { name: 'a share taken out', make: `removeItemFromTarvo(${JSON.stringify(beta)})`, toast: 'Ordner entfernt: Beta' },
    { name: 'a folder put into a project', make: `_addFolderToProj('proj-1', ${JSON.stringify(encodeURIComponent(alpha))})`,
      toast: 'Ordner hinzugefügt: Alpha' },
    { name: 'a project created', prompt: 'Neu', make: 'createProject()', toast: 'Projekt erstellt: Neu' },
    { name: 'a project deleted', make: 'deleteProject(\'proj-1\')', toast: 'Projekt gelöscht: Projekt' },
    { name: 'the profile saved in Settings', settings: true, toast: 'Gespeichert' },
    { name: 'the AI disconnected', make: 'disconnectKi()', toast: 'KI-Verbindung getrennt' },
  ];
  for (const change of CHANGES) {
    const { page, problems } = await openMainPage(browser, shim, appData, { ...sharedState('Deutsch'), kiConnected: true,
      connectedApps: ['Claude Desktop'] }, { clock: true, consoleErrors: true });
    await bridgeIdle(page);
    await recordToasts(page);
    await page.evaluate((name) => {
      window.tarvoConfirm = () => Promise.resolve(true);
      window.tarvoPrompt = () => Promise.resolve(name);
    }, change.prompt ?? null);
    let holding = true;
    const held = [];
    await routeSaves(page, () => holding, (route) => { held.push(route); });
    if (change.settings) {
      await page.evaluate(() => openPanel('settings'));
      await page.waitForSelector('#pf-name');
      await page.fill('#pf-name', 'Ada');
      await page.click('#settings-save-btn');
    } else {
      await page.evaluate(`${change.make}; null`);
    }
    // Past scheduleSave's half second; the save is asked and held.
    await page.clock.runFor(600);
    await page.waitForFunction(() => window.__tarvoBridge.saving > 0);
    assert.deepEqual(await page.evaluate(() => window.__toasts), [], `${change.name}: before the answer`);
    holding = false;
    await Promise.all(held.map((route) => route.continue()));
    await page.waitForFunction((text) => window.__toasts.includes(text), change.toast);
    await bridgeIdle(page);
    assert.deepEqual(await page.evaluate(() => window.__toasts), [change.toast], change.name);
    assert.deepEqual(problems, [], change.name);
    await page.close();
  }
});

// A save the window owes is sent again once the lock is free; meanwhile another writer took
// a share and a project path out of the file, and an AI's move carried a red level to the
// moved folder's new place. The resent save writes the window's own change and brings none
// of those back: what the window did not change takes the file's state.
test('a save sent again brings back nothing another writer took out meanwhile', async () => {
  const oldRed = join(alpha, 'Akte', 'rot.txt');
  const newRed = join(alpha, 'Archiv', 'Akte', 'rot.txt');
  const { page, problems } = await openMainPage(browser, shim, appData, {
    ...sharedState('Deutsch'),
    items: [
      { type: 'project', id: 'proj-1', name: 'Projekt', folderPaths: [alpha, beta], kiActive: true },
      { type: 'folder', name: 'Alpha', path: alpha, kiActive: true },
      { type: 'folder', name: 'Beta', path: beta, kiActive: true },
    ],
    permissions: { [alpha]: 'green', [oldRed]: 'red' },
    excluded: [join(alpha, 'Akte', 'alt.txt')],
  }, { clock: true, consoleErrors: true });
  await bridgeIdle(page);
  const release = await holdStateLock(appData);
  await page.evaluate((path) => { currentAmpelFilePath = path; setAmpel('yellow'); }, report);
  await page.waitForSelector('#save-notice');

  // Another writer: Beta is no longer shared nor in the project, and the folder Akte (with
  // its red file and its exclusion) now lies in Archiv.
  const other = stored();
  other.items = other.items.filter((item) => item.path !== beta);
  other.items.find((item) => item.id === 'proj-1').folderPaths = [alpha];
  other.permissions = { [alpha]: 'green', [newRed]: 'red' };
  other.excluded = [join(alpha, 'Archiv', 'Akte', 'alt.txt')];
  writeFileSync(statePath(), JSON.stringify(other, null, 2));

  await release();
  await runClock(page, 3000);
  await page.waitForFunction(() => !document.getElementById('save-notice'));
  await bridgeIdle(page);
  const after = stored();
  assert.deepEqual([sharePaths(after), projectPaths(after), after.permissions, after.excluded],
    [[alpha], [alpha], { [alpha]: 'green', [newRed]: 'red', [report]: 'yellow' }, [join(alpha, 'Archiv', 'Akte', 'alt.txt')]]);
  assert.deepEqual(problems.filter((problem) => !expected(problem)), []);
  await page.close();
});

// The page is loaded again while its save of bericht.txt's red is owed: the program kept the
// change, and the new page sends it at once. Written (the lock free again), the file holds it
// and no notice stands; still locked, the page shows the red with its notice, owes it as the
// page before did, and its next pass writes it once the lock is free. The AI sees the red
// from then on.
test('a page loaded again while a save is owed takes the change back with its notice and sends it again', async () => {
  for (const locked of [true, false]) {
    const name = locked ? 'still locked' : 'the lock free again';
    const { page, problems } = await openMainPage(browser, shim, appData, sharedState('Deutsch'), { clock: 'running', consoleErrors: true });
    await bridgeIdle(page);
    const release = await holdStateLock(appData);
    try {
      await page.evaluate((path) => { currentAmpelFilePath = path; setAmpel('red'); }, report);
      await page.waitForSelector('#save-notice');
      await until('the program to keep the owed save', async () => (await shim.invoke('owed_save')) !== null);
      if (!locked) await release();
      await page.reload();
      await page.waitForFunction(() => window.tarvoStateLoaded === true &&
        document.documentElement.getAttribute('data-tarvo-drawn') === 'yes');
      await bridgeIdle(page);
      // The page holds the change again.
      assert.equal(await page.evaluate((path) => state.permissions[path], report), 'red', name);
      if (locked) {
        await page.waitForSelector('#save-notice');
        assert.equal(await page.textContent('#save-notice .sn-title'), 'Nicht gespeichert: KI-Zugriff', name);
        assert.equal(stored().permissions[report], undefined, name);
        assert.notEqual(await shim.invoke('owed_save'), null, name);
      }
    } finally {
      await release();
    }
    if (locked) await page.clock.runFor(3500);
    await until(`${name}: the file to hold the red`, () => stored().permissions[report] === 'red');
    await page.waitForFunction(() => !document.getElementById('save-notice'));
    await until(`${name}: the program to owe nothing`, async () => (await shim.invoke('owed_save')) === null);
    assert.deepEqual(stored().permissions, { [alpha]: 'green', [report]: 'red' }, name);
    assert.deepEqual(problems.filter((problem) => !expected(problem)), [], name);
    await page.close();
  }
});
