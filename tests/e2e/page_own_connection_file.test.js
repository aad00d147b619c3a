// Own AI connections and the files they are written to, in headless Chromium over the
// bridge shim with the real commands: a file holds one entry "tarvo", so a second
// connection written to the same file says first whose entry it replaces, and the earlier
// one is then marked as no longer in its file (kept over a reload, and removing it leaves
// the file alone); and an AI app counts as connected in the status bar, the menu tile and
// the settings only once its row in the AI drawer says "verbunden". Screenshots of the
// warning, the marked row and the status bar go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parse as parseYaml } from 'yaml';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, bridgeIdle, runClock, setField } from './bridge_shim.js';

let appData, shim, browser, home;

before(async () => {
  appData = makeAppData();
  home = join(appData.root, 'home');
  mkdirSync(home, { recursive: true });
  appData.env.HOME = home;
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const handshakes = (table) => writeFileSync(join(appData.appDir, 'ki-handshake.json'), JSON.stringify(table));

async function openDrawer(state = {}) {
  handshakes({});
  const opened = await openMainPage(browser, shim, appData, { items: [], ...state }, { consoleErrors: true });
  await opened.page.evaluate(() => { localStorage.removeItem('tarvo_custom_ki_v1'); window.tarvoCustomKi.reload(); openPanel('ki'); });
  await opened.page.waitForSelector('#kcx-section');
  return opened;
}

// Opens the wizard on template `tpl` with `name` and `path`, and clicks "Jetzt eintragen"
// once. Answers the warning that then stands in the wizard ('' when none) and whether the
// click wrote (the list grew).
async function writeOnce(page, tpl, name, path) {
  const before = await page.evaluate(() => window.tarvoCustomKi.list().length);
  if (!(await page.$('#kcx-wizard'))) {
    await page.evaluate(async (id) => { await _kcxStart(); await _kcxPick(id); }, tpl);
    await setField(page, '#kcx-name', name);
    await setField(page, '#kcx-path', path);
  }
  await page.evaluate(() => _kcxWrite());
  const warning = await page.evaluate(() => document.querySelector('#kcx-wizard .kcx-warn')?.textContent ?? '');
  return { warning, wrote: (await page.evaluate(() => window.tarvoCustomKi.list().length)) > before };
}

// The AI ids in a client file's Tarvo entries, JSON or YAML.
function idsInFile(path) {
  const text = readFileSync(path, 'utf8');
  return [...text.matchAll(/--ki=(custom_[a-z0-9]+)/g)].map((m) => m[1]);
}

// Types a path into the wizard and leaves the field.
const typePath = (page, value) => page.$eval('#kcx-path', (field, text) => {
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.dispatchEvent(new Event('change', { bubbles: true }));
}, value);

const rowStatus = (page, id) => page.$eval(`.kcx-entry[data-id="${id}"] .ki-row-status`, (e) => [e.dataset.status, e.textContent]);

test('a second connection written to the same file says whose entry it replaces, and the earlier one is marked', async () => {
  const cases = [
    // [name, first template, second template, same file?, replaced?]
    ['Jan twice on one file', 'jan', 'jan', 'json', true],
    // JSON entries go from every known section: Zed's context_servers goes when LM Studio
    // writes mcpServers.
    ['Zed, then LM Studio on one file', 'zed', 'lmstudio', 'json', true],
    // YAML is edited per section: Hermes's mcp_servers stays beside LibreChat's mcpServers.
    ['Hermes, then LibreChat on one YAML file', 'hermes', 'librechat', 'yaml', false],
    ['Jan and Jan on two files', 'jan', 'jan', null, false],
  ];
  const { page, problems } = await openDrawer();
  for (const [index, [name, first, second, form, replaced]] of cases.entries()) {
    // Names of their own in each case: the page keeps the names it has seen.
    const [one, two] = [`Erste ${index}`, `Zweite ${index}`];
    await page.evaluate(() => { localStorage.removeItem('tarvo_custom_ki_v1'); state.connectedApps = []; window.tarvoCustomKi.reload(); });
    const dir = join(home, name.replaceAll(' ', '-'));
    rmSync(dir, { recursive: true, force: true });
    const path = join(dir, form === 'yaml' ? 'config.yaml' : 'mcp.json');
    const other = form ? path : join(dir, 'other', 'mcp.json');
    assert.deepEqual(await writeOnce(page, first, one, path), { warning: '', wrote: true }, name);
    const [firstId] = await page.evaluate(() => window.tarvoCustomKi.list().map((e) => e.id));
    const clicked = await writeOnce(page, second, two, other);
    if (!replaced) {
      assert.deepEqual(clicked, { warning: '', wrote: true }, name);
      assert.ok(idsInFile(path).includes(firstId), `${name}: the first entry stays`);
      assert.deepEqual(await page.evaluate(() => window.tarvoCustomKi.list().map((e) => [e.wrote, e.replaced])),
        [[true, undefined], [true, undefined]], name);
      continue;
    }
    // Said before anything is written: the file still holds the first entry alone.
    assert.deepEqual(clicked, { warning: `Diese Datei enthält bereits Tarvos Eintrag von ${one}; er wird ersetzt`, wrote: false }, name);
    assert.deepEqual(idsInFile(path), [firstId], name);
    const again = await writeOnce(page, second, two, other);
    assert.deepEqual(again, { warning: '', wrote: true }, name);
    const secondId = await page.evaluate(() => window.tarvoCustomKi.list()[1].id);
    assert.deepEqual(idsInFile(path), [secondId], name);
    assert.deepEqual(await page.evaluate(() => window.tarvoCustomKi.list().map((e) => [e.id, e.wrote, e.replaced])),
      [[firstId, false, true], [secondId, true, undefined]], name);
    assert.deepEqual(await rowStatus(page, firstId), ['cx_replaced', 'nicht mehr in der Datei – durch einen späteren Eintrag ersetzt'], name);
    // Both stay in the drawer as added.
    assert.deepEqual(await page.evaluate(() => state.connectedApps), [one, two], name);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('the mark is kept over a reload, removing the marked one leaves the file, and the warning names each entry', async () => {
  const file = join(home, 'shared', 'mcp_config.json');
  rmSync(join(home, 'shared'), { recursive: true, force: true });
  const { page, problems } = await openDrawer();
  await writeOnce(page, 'jan', 'Jan A', file);
  const warned = await writeOnce(page, 'jan', 'Jan B', file);
  assert.equal(warned.warning, 'Diese Datei enthält bereits Tarvos Eintrag von Jan A; er wird ersetzt');
  await page.$eval('#kcx-wizard', (e) => e.scrollIntoView({ block: 'center' }));
  await page.screenshot({ path: join(shotDir, 'ki-own-connection-replaces.png') });
  // A path typed anew is asked about when the field is left: another file, no warning.
  await typePath(page, join(home, 'shared', 'elsewhere.json'));
  await page.waitForFunction(() => !document.querySelector('#kcx-wizard .kcx-warn'));
  await typePath(page, file);
  await page.waitForSelector('#kcx-wizard .kcx-warn', { state: 'attached' });
  assert.equal((await writeOnce(page, 'jan', 'Jan B', file)).wrote, true);
  await page.$eval('.kcx-entry[data-id="custom_jan"]', (e) => e.scrollIntoView({ block: 'center' }));
  await page.screenshot({ path: join(shotDir, 'ki-own-connection-replaced.png') });

  // A third one on the same file names the entry the file holds now: Jan B's.
  assert.equal((await writeOnce(page, 'jan', 'Jan C', file)).warning, 'Diese Datei enthält bereits Tarvos Eintrag von Jan B; er wird ersetzt');
  await page.evaluate(() => _kcxCancel());

  // The page again, as after a restart: the mark stands.
  await page.reload();
  await page.waitForFunction(() => window.tarvoStateLoaded === true);
  await page.evaluate(() => openPanel('ki'));
  await page.waitForSelector('.kcx-entry[data-id="custom_jan"]');
  assert.equal((await rowStatus(page, 'custom_jan'))[0], 'cx_replaced');
  // In English, the same mark and the warning as written.
  await page.evaluate(() => { onLangChange('English'); openPanel('ki'); });
  await page.waitForSelector('.kcx-entry[data-id="custom_jan"]');
  assert.deepEqual(await rowStatus(page, 'custom_jan'), ['cx_replaced', 'no longer in the file – replaced by a later entry']);
  assert.equal(await page.evaluate(() => t(tarvoTexts('kicustom'), 'cx_replaces', 'Jan B')),
    "This file already holds Tarvo's entry of Jan B; it will be replaced");

  // Removing the marked one takes nothing out of the file: the entry there is Jan B's.
  const removed = page.evaluate(() => _kcxRemove('custom_jan'));
  await page.waitForSelector('.tkm-backdrop');
  await page.keyboard.press('Enter');
  assert.equal(await removed, true);
  await bridgeIdle(page);
  assert.deepEqual(idsInFile(file), ['custom_jan2']);
  assert.equal(JSON.parse(readFileSync(file, 'utf8')).mcpServers.tarvo.args[1], '--ki=custom_jan2');
  assert.deepEqual(problems, []);
  await page.close();
});

test('an AI app counts as connected in the status bar, the menu tile and the settings only when its drawer row says so', async () => {
  const entry = { id: 'custom_jan', name: 'Jan', tpl: 'jan', path: join(home, 'jan.json'), fmt: 'json', key: 'mcpServers', wrote: true };
  const { page, problems } = await openMainPage(browser, shim, appData,
    { items: [], kiConnected: true, connectedApps: ['Jan', 'Claude Desktop'], disabledKi: [] }, { consoleErrors: true, clock: true });
  await page.evaluate((stored) => { localStorage.setItem('tarvo_custom_ki_v1', JSON.stringify([stored])); window.tarvoCustomKi.reload(); }, entry);
  // What the page shows of Jan: [drawer status key, status bar, dot, menu tile, settings chip class, chip title].
  const shown = async () => {
    await page.evaluate(() => openPanel('ki'));
    await bridgeIdle(page);
    const row = await page.$eval('.kcx-entry[data-id="custom_jan"] .ki-row-status', (e) => e.dataset.status);
    await page.evaluate(() => { closePanel('ki'); window.TarvoUI.switchTab('menue'); });
    const bar = await page.evaluate(() => {
      const tile = Array.from(document.querySelectorAll('#kt-menu-view .kt-mv-tile')).find((t) => t.querySelector('.kt-mv-title').textContent === 'KI verbinden');
      return [document.getElementById('st-conn').textContent, document.getElementById('st-dot').className, tile.querySelector('.kt-mv-sub').textContent];
    });
    // Drawn anew: the chips of an earlier drawing are gone first.
    await page.evaluate(() => { window.TarvoUI.switchTab('dateien'); document.getElementById('settings-body').textContent = ''; openPanel('settings'); });
    await page.waitForSelector('#settings-body .ki-chip');
    const chip = await page.$$eval('#settings-body .ki-chip', (chips) => chips.filter((c) => c.querySelector('.ki-chip-name').textContent === 'Jan')
      .map((c) => [c.className, c.getAttribute('data-tip') ?? ''])[0]);
    await page.evaluate(() => closePanel('settings'));
    return [row].concat(bar, chip);
  };
  const none = 'Keine KI verbunden';
  // Written, not yet reported: only the drawer's words.
  await runClock(page, 3000);
  assert.deepEqual(await shown(), ['st_eingetragen', none, 'st-dot off', none, 'ki-chip waiting', 'eingetragen – noch keine Rückmeldung']);
  await page.screenshot({ path: join(shotDir, 'status-own-connection-entered.png') });

  // The page's own time: the drawer judges a report by it.
  const now = () => page.evaluate(() => Math.floor(Date.now() / 1000));
  // Jan reports: the watchdog's next look (a minute on) names it everywhere.
  handshakes({ custom_jan: await now() });
  await runClock(page, 61000, 5000);
  assert.deepEqual(await shown(), ['ki_connected_label', 'Jan', 'st-dot on', 'Jan', 'ki-chip', '']);
  await page.screenshot({ path: join(shotDir, 'status-own-connection-connected.png') });

  const at = await now();
  const cases = [
    // [name, handshakes, paused ids, replaced, expected drawer key, status bar, dot, chip class]
    ['reported 11 minutes ago', { custom_jan: at - 660 }, [], false, 'st_zuletzt', none, 'st-dot off', 'ki-chip waiting'],
    ['paused while reporting', { custom_jan: at }, ['custom_jan'], false, 'ki_off', none, 'st-dot off', 'ki-chip paused'],
    ['replaced in its file while reporting', { custom_jan: at }, [], true, 'cx_replaced', none, 'st-dot off', 'ki-chip waiting'],
    // A built-in client follows the same rule: Claude is named once it reports.
    ['Claude reporting too', { custom_jan: at, claude: at }, [], false, 'ki_connected_label', 'Jan, Claude Desktop', 'st-dot on', 'ki-chip'],
  ];
  for (const [name, table, paused, replaced, key, bar, dot, chip] of cases) {
    handshakes(table);
    await page.evaluate(([ids, stored]) => {
      state.disabledKi = ids;
      localStorage.setItem('tarvo_custom_ki_v1', JSON.stringify([stored]));
      window.tarvoCustomKi.reload();
      return window.tarvoKiWatchdog();
    }, [paused, { ...entry, ...(replaced ? { wrote: false, replaced: true } : {}) }]);
    const seen = await shown();
    assert.deepEqual([seen[0], seen[1], seen[2], seen[3], seen[4]], [key, bar, dot, bar, chip], name);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
