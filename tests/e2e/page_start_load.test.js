// The main window while its stored state loads, in headless Chromium over the bridge shim
// with the real commands: from its first frame (its scripts held back, as a loaded machine
// delays them) it shows the loading view in the chosen theme; until load_state answers
// (held back too) it says it is loading instead of "no folders, 0 items", and until the
// state is loaded it refuses every change the save would store; when the state
// cannot be read it says so and loads again on request. And the menu's Help tile says when
// no browser opens, with the address to open by hand, until the user closes the notice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { eventsOpen, standIn } from './bridge_shim.js';
import { decodePng } from './png.js';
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
async function openWith(command, answer, state = STATE) {
  appData.writeState(state);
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

const REFUSED = 'Nichts geändert: Die Ordner im Tarvo konnten nicht geladen werden. Klicke zuerst auf „Erneut versuchen“.';
const STILL_LOADING = 'Nichts geändert: Die Ordner im Tarvo werden noch geladen. Versuche es gleich noch einmal.';

// Holds back the page's own scripts (not the shim's bridge, which the desktop window does
// not load either) until the returned function lets them go.
async function holdScripts(page) {
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  await page.route((url) => url.pathname.endsWith('.js') && !url.pathname.startsWith('/__tarvo/'), async (route) => {
    await gate;
    await route.continue();
  });
  return release;
}

// The theme and the glass as the root element holds them.
function themeOf() {
  const root = document.documentElement;
  return [root.getAttribute('data-tarvo-theme'), ...['color-scheme', '--a-band', '--a-area', '--a-content', '--a-tab', '--a-balken',
    '--glass-blur', '--txt2', '--txt3'].map((name) => root.style.getPropertyValue(name))];
}

// Waits until the toast shows `text`; a failure says what it showed.
async function toastSays(page, text) {
  try {
    await page.waitForFunction((want) => {
      const toast = document.getElementById('toast');
      return toast.classList.contains('show') && toast.textContent === want;
    }, text);
  } catch (error) {
    throw new Error(`the toast says ${JSON.stringify(await page.textContent('#toast'))}, not ${JSON.stringify(text)}: ${error.message}`);
  }
}

test('from the first frame, before any page script has run, the page shows the loading view in the chosen theme', async () => {
  for (const row of [
    { name: 'dark chosen', stored: { tarvo_theme: 'dunkel' }, theme: 'dunkel', shot: 'first-frame-dark.png' },
    { name: 'light chosen on a dark system', stored: { tarvo_theme: 'hell' }, colorScheme: 'dark', theme: 'hell', shot: 'first-frame-light.png' },
    { name: 'the system\'s dark, the glass dense', stored: { tarvo_theme: 'system', tarvo_glass: '100' }, colorScheme: 'dark', theme: 'dunkel' },
  ]) {
    appData.writeState(STATE);
    const context = await browser.newContext({ viewport: { width: 920, height: 620 }, colorScheme: row.colorScheme ?? 'light' });
    await context.addInitScript((stored) => {
      for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    }, row.stored);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(String(e)));
    const release = await holdScripts(page);
    await page.goto(shim.url, { waitUntil: 'commit' });
    await page.waitForSelector('.statusbar', { state: 'attached' });
    const picture = decodePng(await page.screenshot(row.shot ? { path: join(shotDir, row.shot) } : {}));
    const theme = await page.evaluate(themeOf);
    const first = await page.evaluate(() => {
      const shown = (element) => !!element && element.getClientRects().length > 0 &&
        getComputedStyle(element).visibility !== 'hidden' && element.getBoundingClientRect().height > 0;
      const root = document.documentElement;
      return {
        scriptsRan: window.tarvoStateLoaded !== undefined,
        theme: root.getAttribute('data-tarvo-theme'),
        content: document.querySelector('#content-area .loading-state')?.textContent ?? null,
        sidebar: document.getElementById('sb-items').textContent,
        status: ['st-conn', 'st-files', 'st-active', 'st-storage'].map((id) => document.getElementById(id).textContent),
        // Shown here but not by the drawn page (its title bar has tabs, its sidebar's actions
        // are folded), or a status before it is known: the connection's dot, the power pill.
        extra: ['.tb-menus', '.sb-label', '.sb-bottom', '#st-dot', '#tb-power-btn'].filter((sel) => shown(document.querySelector(sel))),
      };
    });
    assert.deepEqual(first, {
      scriptsRan: false, theme: row.theme, content: 'Wird geladen …', sidebar: 'Wird geladen …',
      status: ['', '–', 'Wird geladen …', '–'], extra: [],
    }, row.name);
    // The sheet under the loading view is painted in the theme.
    const [r, g, b] = picture.at(700, 450);
    const light = (r + g + b) / 3;
    assert.ok(row.theme === 'dunkel' ? light < 100 : light > 200, `${row.name}: ${[r, g, b]}`);

    // The drawn page keeps the theme and the glass that the first frame had.
    release();
    await page.waitForFunction(() => document.documentElement.getAttribute('data-tarvo-drawn') === 'yes' &&
      document.querySelector('#content-area .file-row'));
    assert.deepEqual(await page.evaluate(themeOf), theme, row.name);
    assert.deepEqual(problems, [], row.name);
    await context.close();
  }
});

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
  // Neither the connection nor the power switch is known yet: no word of them.
  assert.deepEqual(await page.evaluate(() => [document.getElementById('st-conn').textContent,
    getComputedStyle(document.getElementById('st-dot')).visibility, getComputedStyle(document.getElementById('tb-power-btn')).visibility]),
  ['', 'hidden', 'hidden']);
  await page.screenshot({ path: join(shotDir, 'main-state-loading.png') });
  // A folder added now would be dropped by the state that arrives: it is refused, before the picker opens.
  await standIn(page, { select_folder: join(appData.root, 'Neu') });
  await page.evaluate(() => window.addFolderToTarvo());
  await toastSays(page, STILL_LOADING);
  assert.deepEqual(await page.evaluate(() => [window.__stubbed.length, window.state.items.length]), [0, 0]);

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
  assert.deepEqual(await page.evaluate(() => [getComputedStyle(document.getElementById('st-dot')).visibility,
    document.getElementById('tb-power-label').textContent]), ['visible', 'Aktiv']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('while the stored state cannot be read, every change the save would store is refused and nothing in the page moves', async () => {
  const note = join(appData.root, 'notiz.txt');
  writeFileSync(note, 'Notiz');
  const fresh = join(appData.root, 'Frisch');
  mkdirSync(fresh, { recursive: true });
  const held = {
    firstStart: false,
    items: [
      { type: 'folder', name: 'Ablage', path: shared, kiActive: true },
      { type: 'file', name: 'notiz.txt', path: note, kiActive: true },
      { type: 'project', id: 'proj-1', name: 'Alpha', folderPaths: [], kiActive: true },
      { type: 'project', id: 'proj-2', name: 'Beta', folderPaths: [note], kiActive: true },
      { type: 'folder', name: 'Wolke', path: 'dropbox://Wolke', kiActive: true },
    ],
    permissions: { [shared]: 'green' },
    kiConnected: true, connectedApps: ['Claude'], profile: { name: 'Ada', sprache: 'Deutsch' },
  };
  let failing = false;
  const { page, problems } = await openWith('load_state', (route) => (failing
    ? route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'Konnte State nicht laden: Permission denied' }) })
    : route.continue()), held);
  await page.waitForFunction(() => document.documentElement.getAttribute('data-tarvo-drawn') === 'yes' && document.querySelector('#content-area .file-row'));
  await eventsOpen(page);
  await bridgeIdle(page);
  const stateFile = join(appData.appDir, 'tarvo-state.json');
  const stored = readFileSync(stateFile, 'utf8');

  // The state is loaded again (as after the cloud dialog) and cannot be read: the shares the
  // page had may no longer be those stored, and no save would store a change.
  failing = true;
  await page.evaluate(() => window.loadState().then(() => window.renderAll()));
  await page.waitForSelector('#content-area .error-state button');
  const calls = (await page.evaluate(() => window.__tarvoBridge.calls.length));
  // Every dialog and picker says yes, so a change that is not refused goes through.
  await standIn(page, { select_folder: fresh, select_files: [fresh], rename_on_disk: join(appData.root, 'umbenannt.txt'), delete_from_disk: null });
  await page.evaluate(() => {
    window.__asked = [];
    window.tarvoConfirm = (question) => { window.__asked.push(question); return Promise.resolve(true); };
    window.tarvoPrompt = (question) => { window.__asked.push(question); return Promise.resolve('Neu'); };
  });
  const pageCopy = () => page.evaluate(() => JSON.stringify([window.tarvoStateForSave(), window.state.currentPath]));
  const before = await pageCopy();
  const drag = (target) => page.evaluate((projectId) => {
    Object.assign(window.drag, { active: true, srcIndex: 0, targetIndex: 2, targetProjId: projectId,
      ghost: document.getElementById('drag-ghost'), indicator: document.getElementById('drag-indicator') });
    document.dispatchEvent(new MouseEvent('mouseup'));
  }, target);
  // Runs the page expression `code` and waits for what it answers.
  const run = (code) => page.evaluate(`Promise.resolve(${code}).then(() => null)`);
  const rows = [
    ['add a folder', () => run('addFolderToTarvo()')],
    ['add files', () => run('addFilesToTarvo()')],
    ['add a folder from the PC to a project', () => run("_addFolderToProjectDirect('proj-1')")],
    ['drop files from the file manager', () => shim.emit('tarvo://file-drop', [fresh])],
    ['take a folder out', () => run("_removeFolder(encodeURIComponent('Ablage'))")],
    // The backend forgets a cloud share before the page does.
    ['take a cloud share out', () => run("_removeFolder(encodeURIComponent('Wolke'))")],
    ['take a file out and delete it from disk', () => run(`_deleteFromDisk(${JSON.stringify(encodeURIComponent(note))}, 'notiz.txt', true)`)],
    ['rename a shared file on disk', () => run(`_renameItem(${JSON.stringify(encodeURIComponent(note))})`)],
    ['choose a level', () => run(`(currentAmpelFilePath = ${JSON.stringify(shared)}, setAmpel('red'))`)],
    ['switch the AI off for a folder', () => run('toggleKiForItem(0)')],
    ['create a project', () => run('createProject()')],
    ['delete a project', () => run("deleteProject('proj-1')")],
    ['put a shared folder into a project', () => run(`_addFolderToProj('proj-1', ${JSON.stringify(encodeURIComponent(shared))})`)],
    ['take a file out of a project', () => run(`removeFolderFromProject('proj-2', ${JSON.stringify(encodeURIComponent(note))})`)],
    ['reorder by dragging', () => drag(null)],
    ['drag a folder onto a project', () => drag('proj-1')],
    ['save the profile', () => run('saveProfile()')],
    ['disconnect the AI', () => run('disconnectKi()')],
  ];
  for (const [name, change] of rows) {
    await page.evaluate(() => { const toast = document.getElementById('toast'); toast.classList.remove('show'); toast.textContent = ''; });
    await change();
    await toastSays(page, REFUSED).catch((error) => { throw new Error(`${name}: ${error.message}`); });
    await bridgeIdle(page);
    assert.equal(await pageCopy(), before, `${name}: the page's copy`);
    assert.deepEqual(await page.evaluate(() => [window.__asked, window.__stubbed]), [[], []], `${name}: no dialog, no picker`);
    assert.deepEqual(await page.evaluate(() => [!!document.querySelector('#content-area .error-state button'),
      ...['sb-items', 'st-files', 'st-active', 'st-storage'].map((id) => document.getElementById(id).textContent)]),
    [true, 'Die Ordner im Tarvo konnten nicht geladen werden', '–', 'Die Ordner im Tarvo konnten nicht geladen werden', '–'], name);
  }
  assert.deepEqual(await page.evaluate((n) => window.__tarvoBridge.calls.slice(n)
    .filter((c) => c === 'save_state' || c === 'remove_cloud_folder'), calls), []);
  assert.equal(readFileSync(stateFile, 'utf8'), stored);

  // In Arabic the refusal says the same, and the failure stays.
  await page.evaluate(() => window.onLangChange('العربية'));
  await run('addFolderToTarvo()');
  // (The button's name is isolated from the sentence's direction, as every inserted text.)
  await toastSays(page, 'لم يتغيّر شيء: تعذّر تحميل المجلدات في Tarvo. انقر أولًا على «\u2068إعادة المحاولة\u2069».');
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  await page.screenshot({ path: join(shotDir, 'main-state-unreadable-refused-ar.png') });
  await page.evaluate(() => window.onLangChange('Deutsch'));

  // Loading again when the state reads shows what is stored, and changes are stored again.
  failing = false;
  await page.click('#content-area .error-state button');
  await page.waitForFunction(() => document.querySelector('#content-area .file-row'));
  await bridgeIdle(page);
  assert.deepEqual(await page.evaluate(() => window.state.items.map((item) => item.name)), ['Ablage', 'notiz.txt', 'Alpha', 'Beta', 'Wolke']);
  await run('toggleKiForItem(0)');
  assert.equal(JSON.parse(readFileSync(stateFile, 'utf8')).items[0].kiActive, false);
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
  // Nor is a folder added that no save would store: the picker stays shut, the failure and
  // its retry stay.
  await standIn(page, { select_folder: join(appData.root, 'Neu') });
  await page.evaluate(() => window.addFolderToTarvo());
  await toastSays(page, REFUSED);
  assert.deepEqual(await page.evaluate(() => [window.__stubbed.length, window.state.items.length, window.state.currentPath]), [0, 0, ['Tarvo']]);
  await page.evaluate(() => window.updateStatus());
  assert.deepEqual(await shown(page), { content: 'error-state', heading: 'Die Ordner im Tarvo konnten nicht geladen werden',
    sidebar: 'Die Ordner im Tarvo konnten nicht geladen werden', files: '–', active: 'Die Ordner im Tarvo konnten nicht geladen werden' });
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

// The tray paused an AI client: the program wrote the pause, the page's own list of paused
// clients does not hold it. The start's load fails, and the retry loads.
test('after a failed start load and its retry, an AI client the tray paused shows paused', async () => {
  let failing = true;
  const { page, problems } = await openWith('load_state', (route) => (failing
    ? route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'Konnte State nicht laden: Permission denied' }) })
    : route.continue()), { ...STATE, kiConnected: true, connectedApps: ['Claude Desktop'], disabledKi: [], disabled_ki: ['claude'] });
  await page.waitForFunction(() => window.tarvoStateLoaded === true && document.querySelector('#content-area .error-state button'));
  await bridgeIdle(page);
  failing = false;
  await page.click('#content-area .error-state button');
  await page.waitForFunction(() => document.querySelector('#content-area .file-row'));
  await bridgeIdle(page);
  await page.evaluate(() => window.openPanel('settings'));
  await page.waitForSelector('#settings-body .ki-chip');
  assert.deepEqual(await page.evaluate(() => [window.state.disabledKi, [...document.querySelectorAll('#settings-body .ki-chip')]
    .map((chip) => [chip.querySelector('.ki-chip-name').textContent, chip.classList.contains('paused')])]),
  [['claude'], [['Claude Desktop', true]]]);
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
