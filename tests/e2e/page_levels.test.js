// The level a row shows is the level an AI gets, in headless Chromium over the bridge shim
// with the real commands and a real `tarvo --mcp` session beside the page: files held red
// whatever is stored (a built-in protected name, the user's own pattern, a backup copy,
// Tarvo's own folder, a link to a protected name) show red with the reason as their
// tooltip, their popup says why and refuses every change, nothing is stored, and the AI's
// read of them is refused; an ordinary file takes the chosen level and the AI gets it. The
// level tooltip names all five levels, teal included, in every language.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, storedWhen } from './bridge_shim.js';

let appData, shim, browser, shared;

before(async () => {
  appData = makeAppData();
  shared = join(appData.root, 'Ablage');
  mkdirSync(shared, { recursive: true });
  for (const name of ['notizen.txt', 'server.pem', 'geheim-plan.txt', 'notizen_Backup.txt']) {
    writeFileSync(join(shared, name), `inhalt von ${name}`);
  }
  // A link whose own name is plain, to the protected server.pem.
  symlinkSync('server.pem', join(shared, 'zertifikat'));
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const state = () => ({
  items: [
    { type: 'folder', name: 'Ablage', path: shared, kiActive: true },
    // The app-data root: Tarvo's own folder lies inside it.
    { type: 'folder', name: 'Daten', path: appData.root, kiActive: true },
  ],
  permissions: { [join(shared, 'server.pem')]: 'green' },  // stored by an older page; changes nothing
  protected_files: { patterns: ['geheim*'], useDefaults: true, ignored: [] },
  backups: { [join(shared, 'notizen.txt')]: join(shared, 'notizen_Backup.txt') },
});

const textOf = (result) => (result.content || []).map((part) => part.text || '').join('\n');
const storedState = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));

// The level button of the row named `name` in the open folder: its square's level, whether
// it is drawn inherited, and its tooltip.
const rowLevel = (page, name) => page.evaluate((wanted) => {
  const row = Array.from(document.querySelectorAll('#content-area .file-row'))
    .find((r) => r.querySelector('.fr-name')?.textContent === wanted);
  if (!row) return null;
  const button = row.querySelector('.ampel');
  const square = button.querySelector('.ampel-sq');
  return { level: square.dataset.l, inherited: square.classList.contains('inherited'), title: button.getAttribute('data-tip') };
}, name);

// A click on an option of the open popup, also on one marked disabled (Playwright's own
// click waits for it to be enabled).
const clickOption = (page, level) => page.$eval(`#ap .ap-opt[data-l="${level}"]`, (option) => option.click());

const openPopupOf = async (page, name) => {
  const row = page.locator('#content-area .file-row', { has: page.locator('.fr-name', { hasText: name }) });
  await row.locator('.ampel').click();
  await page.waitForFunction(() => document.getElementById('ap').classList.contains('show'));
};

test('rows held red show why, their popup refuses and stores nothing, and the AI is refused the same files', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, state(), { consoleErrors: true });
  const mcp = await connect(appData);
  try {
    await page.evaluate(() => navigateTo(['Tarvo', 'Ablage']));
    await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length === 5);
    const locked = (key) => page.evaluate((k) => t(k), key);
    const rows = [
      // [name, level, inherited, tooltip key]
      ['geheim-plan.txt', 'red', false, 'level_locked_protected'],
      ['notizen.txt', 'yellow', true, 'tooltip_ampel'],
      ['notizen_Backup.txt', 'red', false, 'level_locked_backup'],
      ['server.pem', 'red', false, 'level_locked_protected'],
      ['zertifikat', 'red', false, 'level_locked_link_protected'],
    ];
    for (const [name, level, inherited, key] of rows) {
      assert.deepEqual(await rowLevel(page, name), { level, inherited, title: await locked(key) }, name);
    }

    // The popup of a row held red says why, and choosing green changes nothing.
    await openPopupOf(page, 'server.pem');
    assert.deepEqual(await page.evaluate(() => {
      const popup = document.getElementById('ap');
      const note = popup.querySelector('.ap-note');
      return [popup.classList.contains('locked'), note.hidden, note.textContent, popup.querySelector('.ap-opt.active')?.dataset.l];
    }), [true, false, await locked('level_locked_protected'), 'red']);
    await page.screenshot({ path: join(shotDir, 'page-levels-refused.png') });
    // The choices are marked disabled; a click on one all the same is refused.
    assert.equal(await page.$eval('#ap .ap-opt[data-l="green"]', (o) => o.getAttribute('aria-disabled')), 'true');
    await clickOption(page, 'green');
    await page.waitForFunction((text) => document.getElementById('toast').textContent === text, await locked('level_locked_protected'));
    assert.equal(await page.$eval('#toast', (toast) => toast.classList.contains('error')), true);
    assert.equal(await page.$eval('#ap', (popup) => popup.classList.contains('show')), false);
    assert.equal((await rowLevel(page, 'server.pem')).level, 'red');
    await openPopupOf(page, 'notizen_Backup.txt');
    await clickOption(page, 'teal');
    await page.waitForFunction((text) => document.getElementById('toast').textContent === text, await locked('level_locked_backup'));
    // A link to a protected file says that the protected name is its target's.
    await openPopupOf(page, 'zertifikat');
    assert.equal(await page.$eval('#ap .ap-note', (note) => note.textContent), await locked('level_locked_link_protected'));
    // Pictured once it has faded in.
    await page.waitForFunction(() => getComputedStyle(document.getElementById('ap')).opacity === '1');
    await page.screenshot({ path: join(shotDir, 'page-levels-link-protected.png') });
    await clickOption(page, 'green');
    await page.waitForFunction((text) => document.getElementById('toast').textContent === text, await locked('level_locked_link_protected'));

    // An ordinary file takes its level: the popup has no note, the row turns green once the
    // program answers, and the state file holds it, while nothing was stored for the others.
    await openPopupOf(page, 'notizen.txt');
    assert.deepEqual(await page.$eval('#ap', (popup) => [popup.classList.contains('locked'), popup.querySelector('.ap-note').hidden]), [false, true]);
    await page.click('#ap .ap-opt[data-l="green"]');
    await page.waitForFunction(() => Array.from(document.querySelectorAll('#content-area .file-row'))
      .find((r) => r.querySelector('.fr-name').textContent === 'notizen.txt')?.querySelector('.ampel-sq').dataset.l === 'green');
    const saved = await storedWhen(appData, (s) => s.permissions?.[join(shared, 'notizen.txt')] === 'green');
    assert.deepEqual(Object.keys(saved.permissions).sort(), [join(shared, 'notizen.txt'), join(shared, 'server.pem')]);
    assert.equal(saved.permissions[join(shared, 'server.pem')], 'green');  // as it was: nothing new stored
    assert.deepEqual(await rowLevel(page, 'notizen.txt'), { level: 'green', inherited: false, title: await locked('tooltip_ampel') });

    // What the page shows is what the AI gets.
    const read = (name) => mcp.client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, name) } }).then(textOf);
    assert.match(await read('notizen.txt'), /inhalt von notizen\.txt/);
    for (const name of ['server.pem', 'geheim-plan.txt', 'notizen_Backup.txt', 'zertifikat']) {
      assert.equal(await read(name), '⚠ Zugriff verweigert (rot).', name);
    }
    // Green: the AI writes the file itself.
    await mcp.client.callTool({ name: 'tarvo_write_file', arguments: { path: join(shared, 'notizen.txt'), content: 'neu' } });
    assert.equal(readFileSync(join(shared, 'notizen.txt'), 'utf8'), 'neu');

    // Tarvo's own folder in a share: red, for the reason the tooltip gives.
    await page.evaluate(() => navigateTo(['Tarvo', 'Daten']));
    await page.waitForFunction(() => Array.from(document.querySelectorAll('#content-area .fr-name')).some((n) => n.textContent === 'studio.velmar.zub'));
    assert.deepEqual(await rowLevel(page, 'studio.velmar.zub'), { level: 'red', inherited: false, title: await locked('level_locked_own') });
    assert.equal((await rowLevel(page, 'Ablage')).level, 'yellow');
    assert.deepEqual(problems, []);
  } finally {
    await mcp.client.close();
    await page.close();
  }
});

test('a shared entry held red shows so in the overview, and a project level passes it over', async () => {
  const key = join(shared, 'server.pem');
  const { page, problems } = await openMainPage(browser, shim, appData, {
    items: [
      { type: 'file', name: 'server.pem', path: key, kiActive: true },
      { type: 'file', name: 'notizen.txt', path: join(shared, 'notizen.txt'), kiActive: true },
      { type: 'project', id: 'proj-1', name: 'Projekt', folderPaths: [key, join(shared, 'notizen.txt')], kiActive: true },
    ],
    permissions: {},
  }, { consoleErrors: true });
  await page.evaluate(() => navigateTo(['PROJEKT', 'proj-1']));
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length === 2);
  assert.deepEqual(await rowLevel(page, 'server.pem'),
    { level: 'red', inherited: false, title: await page.evaluate(() => t('level_locked_protected')) });
  assert.equal((await rowLevel(page, 'notizen.txt')).level, 'yellow');
  // Green for the whole project reaches the ordinary member only.
  await page.evaluate(() => { currentAmpelFilePath = '__project__:proj-1'; return setAmpel('green'); });
  const saved = await storedWhen(appData, (s) => s.permissions?.[join(shared, 'notizen.txt')] === 'green');
  assert.equal(saved.permissions[key], undefined);
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#content-area .file-row'))
    .find((r) => r.querySelector('.fr-name').textContent === 'notizen.txt')?.querySelector('.ampel-sq').dataset.l === 'green');
  assert.equal((await rowLevel(page, 'server.pem')).level, 'red');
  assert.equal(storedState().permissions[key], undefined);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the level tooltip names all five levels, teal included, in every language', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, state());
  const languages = ['Deutsch', 'English', 'Español', 'Français', 'Italiano', 'Nederlands', 'Português', 'Polski', 'Русский',
    'Türkçe', '日本語', '中文', '한국어', 'हिन्दी', 'العربية'];
  for (const name of languages) {
    await page.evaluate((n) => onLangChange(n), name);
    const seen = await page.evaluate(() => {
      const title = Array.from(document.querySelectorAll('#content-area .ampel')).map((b) => b.getAttribute('data-tip'))
        .find((text) => text === t('tooltip_ampel'));
      return { title, teal: t('ap_teal_label'), lines: (title || '').split('\n').length };
    });
    assert.ok(seen.title, `${name}: no row with the level tooltip`);
    assert.ok(seen.title.includes(seen.teal), `${name}: ${JSON.stringify(seen.title)} lacks ${seen.teal}`);
    // The title line and the five levels over four lines.
    assert.equal(seen.lines, 4, name);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
