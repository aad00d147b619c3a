// The AI ids of own AI connections, in headless Chromium over the bridge shim with the real
// commands: a connection made after one was removed gets an id no earlier connection had,
// also when the last one was removed and the page started again, so the handshake the
// removed one left does not make the new one "verbunden" in its row, the status bar or the
// menu tile; ids the handshake note or the pause list hold from before are passed over, and
// a connection stored from before keeps its id. The activity log then names the removed
// connection's calls as removed, with the name it had. Screenshots of the new row and of
// the log, light and dark, the log also in Arabic, go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect, until } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, animationsDone, bridgeIdle, setField } from './bridge_shim.js';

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
const stateFile = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));
const now = () => Math.floor(Date.now() / 1000);

async function openDrawer(state = {}, stored = []) {
  const opened = await openMainPage(browser, shim, appData, { items: [], ...state }, { consoleErrors: true });
  await opened.page.evaluate((list) => {
    localStorage.setItem('tarvo_custom_ki_v1', JSON.stringify(list));
    window.tarvoCustomKi.reload();
    openPanel('ki');
  }, stored);
  await opened.page.waitForSelector('#kcx-section');
  await bridgeIdle(opened.page);
  return opened;
}

// Adds a connection of template `tpl` named `name`: written into `file`, or with `file`
// null pasted by hand ("Lieber selbst einfügen", then "Ich habe es eingefügt"). Answers its
// AI id, and checks that the file or the entry to paste names that id.
async function add(page, tpl, name, file) {
  const count = await page.evaluate(() => window.tarvoCustomKi.list().length);
  await page.evaluate(async (id) => { await _kcxStart(); await _kcxPick(id); }, tpl);
  await setField(page, '#kcx-name', name);
  let pasted = null;
  if (file) {
    await setField(page, '#kcx-path', file);
    await page.evaluate(() => _kcxWrite());
  } else {
    await page.evaluate(() => _kcxManual());
    pasted = await page.$eval('#kcx-snip', (e) => e.textContent);
    await page.evaluate(() => _kcxSave());
  }
  await page.waitForFunction((n) => window.tarvoCustomKi.list().length === n, count + 1);
  const id = await page.evaluate(() => window.tarvoCustomKi.list().at(-1).id);
  const entry = file ? readFileSync(file, 'utf8') : pasted;
  assert.ok(entry.includes(`--ki=${id}`), `${name}: ${entry}`);
  return id;
}

async function remove(page, id) {
  const removed = page.evaluate((which) => _kcxRemove(which), id);
  await page.waitForSelector('.tkm-backdrop');
  await page.keyboard.press('Enter');
  assert.equal(await removed, true);
  await bridgeIdle(page);
}

// What the page shows of own connection `id` once the handshakes are read anew: [its row's
// status key, the status bar, its dot, the menu tile's line].
async function shown(page, id) {
  await page.evaluate(() => { openPanel('ki'); return window.tarvoKiWatchdog(); });
  await bridgeIdle(page);
  const row = await page.$eval(`.kcx-entry[data-id="${id}"] .ki-row-status`, (e) => e.dataset.status);
  await page.evaluate(() => { closePanel('ki'); window.TarvoUI.switchTab('menue'); });
  const rest = await page.evaluate(() => {
    const tile = Array.from(document.querySelectorAll('#kt-menu-view .kt-mv-tile')).find((t) => t.querySelector('.kt-mv-title').textContent === 'KI verbinden');
    return [document.getElementById('st-conn').textContent, document.getElementById('st-dot').className, tile.querySelector('.kt-mv-sub').textContent];
  });
  await page.evaluate(() => { window.TarvoUI.switchTab('dateien'); openPanel('ki'); });
  return [row, ...rest];
}

const NONE = 'Keine KI verbunden';

test('a connection added after a removal gets an id none had, also after a restart, and an old handshake does not count for it', async () => {
  handshakes({});
  const { page, problems } = await openDrawer();
  const file = (n) => join(home, `app-${n}`, 'mcp.json');
  // [how it is added, file or null for pasted by hand]: both ways give out ids alike.
  const ways = [['written into its file', file(1)], ['pasted by hand', null]];
  const ids = [];
  for (const [way, first] of ways) {
    const old = await add(page, 'other', 'Meine KI', first);
    // The client reports under the connection's id: connected everywhere.
    handshakes({ [old]: now() });
    assert.deepEqual(await shown(page, old), ['ki_connected_label', 'Meine KI', 'st-dot on', 'Meine KI'], way);
    await remove(page, old);
    // Added again, with the same name and template: a new id, and the handshake the removed
    // one left (still fresh) is not this one's.
    const again = await add(page, 'other', 'Meine KI', first && file(2));
    assert.notEqual(again, old, way);
    // Pasted by hand: no instruction follows the toast later, so the screenshots show the drawer alone.
    if (!first) {
      await page.evaluate(() => openPanel('ki'));
      await page.waitForSelector(`#panel-ki.open .kcx-entry[data-id="${again}"]`);
      await bridgeIdle(page);
      await page.$eval(`.kcx-entry[data-id="${again}"]`, (e) => { document.getElementById('toast').classList.remove('show'); e.scrollIntoView({ block: 'center' }); });
      await animationsDone(page);
      await page.screenshot({ path: join(shotDir, 'ki-own-connection-new-id.png') });
      await page.evaluate(() => window.TarvoUI.setTheme('dunkel'));
      await page.screenshot({ path: join(shotDir, 'ki-own-connection-new-id-dark.png') });
      await page.evaluate(() => window.TarvoUI.setTheme('hell'));
    }
    assert.deepEqual(await shown(page, again), ['st_eingetragen', NONE, 'st-dot off', NONE], way);
    await remove(page, again);
    ids.push(old, again);
  }
  assert.deepEqual(ids, ['custom_other', 'custom_other2', 'custom_other3', 'custom_other4']);

  // The last one removed and the page started again, without any handshake: the state
  // still knows each id given, with its name.
  handshakes({});
  await page.reload();
  await page.waitForFunction(() => window.tarvoStateLoaded === true);
  await page.evaluate(() => openPanel('ki'));
  await page.waitForSelector('#kcx-section');
  assert.deepEqual(await page.evaluate(() => window.tarvoCustomKi.list()), []);
  assert.equal(await add(page, 'other', 'Andere KI', file(3)), 'custom_other5');
  assert.deepEqual(stateFile().custom_ki_names, {
    custom_other: 'Meine KI', custom_other2: 'Meine KI', custom_other3: 'Meine KI', custom_other4: 'Meine KI', custom_other5: 'Andere KI',
  });
  assert.deepEqual(problems, []);
  await page.close();
});

test('ids from before the record are passed over, and a stored connection keeps its id and is recorded', async () => {
  const stored = { id: 'custom_jan', name: 'Jan', tpl: 'jan', path: join(home, 'jan.json'), fmt: 'json', key: 'mcpServers', wrote: true };
  // [name, template, what holds its first id, the id the new connection gets]
  const cases = [
    // A connection removed before the record was kept, whose client had reported.
    ['in the handshake note', 'zed', { note: { custom_zed: now() - 86400 } }, 'custom_zed2'],
    // A removed connection left paused: the new one would start paused.
    ['in the pause list', 'lmstudio', { paused: ['custom_lmstudio'] }, 'custom_lmstudio2'],
    // The stored connection's own id is taken; nothing else holds the next.
    ['a stored connection', 'jan', {}, 'custom_jan2'],
    ['nothing', 'windsurf', {}, 'custom_windsurf'],
  ];
  for (const [name, tpl, holds, want] of cases) {
    handshakes(holds.note ?? {});
    const { page, problems } = await openDrawer({ disabledKi: holds.paused ?? [] }, [stored]);
    // The stored connection is recorded under its id as it is.
    await until(`${name}: custom_jan recorded`, () => stateFile().custom_ki_names?.custom_jan === 'Jan');
    assert.equal(await add(page, tpl, `Neu ${tpl}`, join(home, tpl, 'mcp.json')), want, name);
    assert.deepEqual(await page.evaluate(() => window.tarvoCustomKi.list().map((e) => e.id)), ['custom_jan', want], name);
    assert.deepEqual(problems, [], name);
    await page.close();
  }
});

test('the log names the calls of a removed connection as removed, with the name it had', async () => {
  const shared = join(appData.root, 'Ablage');
  mkdirSync(shared, { recursive: true });
  writeFileSync(join(shared, 'brief.txt'), 'Hallo');
  const state = { items: [{ type: 'folder', name: 'Ablage', path: shared, kiActive: true }], permissions: { [shared]: 'green' } };
  handshakes({});
  const { page, problems } = await openDrawer(state);
  const read = async (id) => {
    const mcp = await connect(appData, [`--ki=${id}`]);
    try {
      const answer = await mcp.client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, 'brief.txt') } });
      assert.equal(answer.isError ?? false, false, id);
    } finally {
      await mcp.client.close();
    }
  };
  // Pasted by hand: no instruction follows the toast later, so the screenshots show the log alone.
  const old = await add(page, 'other', 'Meine KI', null);
  await read(old);
  await remove(page, old);
  const again = await add(page, 'other', 'Neue KI', null);
  await read(again);
  // A removed connection the state has no name for, as an older program left it.
  appendFileSync(join(appData.appDir, 'tarvo-activity-log.jsonl'), JSON.stringify({ art: 'gelesen', h: '', ki: 'custom_alt',
    level: 'green', path: join(shared, 'brief.txt'), status: 'ok', tool: 'read_file', ts: '2030-01-01 10:00:00' }) + '\n');

  const names = async () => {
    await page.evaluate(() => openPanel('activitylog'));
    await page.waitForFunction(() => document.querySelectorAll('#panel-activitylog.open #al-list .al-entry').length === 3);
    return page.$$eval('#al-list .al-entry .al-ki', (all) => all.map((e) => e.textContent));
  };
  const shot = async (name) => {
    // The toast of the last step out of the picture.
    await page.evaluate(() => { document.getElementById('toast').classList.remove('show'); document.getElementById('al-list').scrollIntoView({ block: 'end' }); });
    await animationsDone(page);
    await page.screenshot({ path: join(shotDir, `drawer-activity-log-removed-connection${name}.png`) });
  };
  // Newest first.
  assert.deepEqual(await names(), ['entfernte Verbindung (custom_alt)', 'Neue KI', 'Meine KI (entfernte Verbindung)']);
  await shot('');
  await page.evaluate(() => window.TarvoUI.setTheme('dunkel'));
  await shot('-dark');
  await page.evaluate(() => { window.TarvoUI.setTheme('hell'); closePanel('activitylog'); });

  // [language, what each entry names]
  const languages = [
    ['English', ['removed connection (custom_alt)', 'Neue KI', 'Meine KI (removed connection)']],
    ['العربية', ['اتصال تمت إزالته (\u2068custom_alt\u2069)', 'Neue KI', '\u2068Meine KI\u2069 (اتصال تمت إزالته)']],
  ];
  for (const [language, want] of languages) {
    await page.evaluate((lang) => window.onLangChange(lang), language);
    assert.deepEqual(await names(), want, language);
  }
  await shot('-ar');
  await page.evaluate(() => window.TarvoUI.setTheme('dunkel'));
  await shot('-ar-dark');
  await page.evaluate(() => { window.TarvoUI.setTheme('hell'); window.onLangChange('Deutsch'); });
  assert.deepEqual(problems, []);
  await page.close();
});
