// The activity log's entries as the drawer shows them, in headless Chromium over the bridge
// shim with the real commands, after real calls of an AI through "tarvo --mcp": each entry
// names the level its path had, a call that a tool refused is marked refused although the
// log keeps the status "ok" it was written with, a failed one is marked failed (a missing
// file too, which a tool answers with a text), and the AI app is named as the page knows it
// (an own connection by its name, not its id).
// Screenshots of the drawer, light and dark, go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, animationsDone } from './bridge_shim.js';

let appData, shim, browser, shared;

before(async () => {
  appData = makeAppData();
  shared = join(appData.root, 'Ablage');
  mkdirSync(shared);
  writeFileSync(join(shared, 'brief.txt'), 'Hallo');
  writeFileSync(join(shared, '.env'), 'GEHEIM=1');
  writeFileSync(join(shared, 'vertrag.txt'), 'Vertrag');
  writeFileSync(join(appData.root, 'fremd.txt'), 'nicht geteilt');
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const logFile = () => join(appData.appDir, 'tarvo-activity-log.jsonl');

const state = {
  items: [{ type: 'folder', name: 'Ablage', path: shared, kiActive: true }],
  permissions: { [shared]: 'green' },
};

// The own connection as the page keeps it: the program knows only its id.
const OWN = { id: 'custom_other2', name: 'Meine KI', tpl: 'other', path: '/x/mcp.json', fmt: 'json', key: 'mcpServers', wrote: true };

test('each entry shows its level, refused and failed calls are marked, and the AI app by its name', async () => {
  appData.writeState({ ...state, permissions: { [shared]: 'green', [join(shared, 'vertrag.txt')]: 'yellow' } });
  // [tool, arguments] as the own connection sends them, in order.
  const calls = [
    ['tarvo_read_file', { path: join(shared, 'brief.txt') }],
    // A protected name: red whatever is stored, answered with a "⚠ " text.
    ['tarvo_read_file', { path: join(shared, '.env') }],
    // Yellow: nothing may be deleted.
    ['tarvo_delete_file', { path: join(shared, 'vertrag.txt') }],
    // Outside every share: refused at the default level, which alone would allow a read.
    ['tarvo_read_file', { path: join(appData.root, 'fremd.txt') }],
    // Nothing there: failed, answered with a text as a refusal is.
    ['tarvo_read_file', { path: join(shared, 'fehlt.txt') }],
  ];
  const mcp = await connect(appData, ['--ki=custom_other2']);
  try {
    for (const [name, args] of calls) {
      const answer = await mcp.client.callTool({ name, arguments: args });
      assert.equal(answer.isError ?? false, false, name);
    }
  } finally {
    await mcp.client.close();
  }
  // The stored entries keep the status "ok" of a "⚠ " answer with their level, and say how
  // the call ended; the listing's own judgement is not stored.
  const stored = readFileSync(logFile(), 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
  assert.deepEqual(stored.map((e) => [e.tool, e.level, e.status, e.ausgang, e.ki, 'refused' in e]), [
    ['read_file', 'green', 'ok', undefined, 'custom_other2', false],
    ['read_file', 'red', 'ok', 'verweigert', 'custom_other2', false],
    ['delete_file', 'yellow', 'ok', 'verweigert', 'custom_other2', false],
    ['read_file', 'yellow', 'ok', 'verweigert', 'custom_other2', false],
    ['read_file', 'green', 'ok', 'fehlgeschlagen', 'custom_other2', false],
  ]);
  // A failed call of a built-in app, as an earlier version wrote it: no "ausgang", the status says it.
  appendFileSync(logFile(), JSON.stringify({ art: 'geaendert', detail: 'Schreibfehler: Disk full', h: '', ki: 'claude',
    level: 'teal', path: join(shared, 'brief.txt'), status: 'fehler', tool: 'write_file', ts: '2030-01-01 10:00:00' }) + '\n');

  const { page, problems } = await openMainPage(browser, shim, appData, state, { consoleErrors: true });
  await page.evaluate((own) => { localStorage.setItem('tarvo_custom_ki_v1', JSON.stringify([own])); window.tarvoCustomKi.reload(); }, OWN);
  const shown = async () => {
    await page.evaluate(() => openPanel('activitylog'));
    await page.waitForFunction(() => document.querySelectorAll('#panel-activitylog.open #al-list .al-entry').length === 6);
    return page.$$eval('#al-list .al-entry', (all) => all.map((e) => [
      e.querySelector('.al-tool').textContent,
      e.querySelector('.al-level')?.textContent ?? null,
      e.querySelector('.al-status')?.textContent ?? null,
      e.querySelector('.al-ki').textContent,
    ]));
  };
  // Newest first: [tool, level, mark, AI app].
  assert.deepEqual(await shown(), [
    ['write_file', 'Backup', 'fehlgeschlagen', 'Claude Desktop'],
    ['read_file', 'Bearbeiten', 'fehlgeschlagen', 'Meine KI'],
    ['read_file', 'Nur lesen', 'verweigert', 'Meine KI'],
    ['delete_file', 'Nur lesen', 'verweigert', 'Meine KI'],
    ['read_file', 'Gesperrt', 'verweigert', 'Meine KI'],
    ['read_file', 'Bearbeiten', null, 'Meine KI'],
  ]);
  await animationsDone(page, '#panel-activitylog');
  await page.screenshot({ path: join(shotDir, 'drawer-activity-log-marks.png') });
  await page.evaluate(() => window.TarvoUI.setTheme('dunkel'));
  await page.screenshot({ path: join(shotDir, 'drawer-activity-log-marks-dark.png') });
  await page.evaluate(() => { window.TarvoUI.setTheme('hell'); closePanel('activitylog'); });

  // In another language, the marks and levels in its words; the names stay.
  await page.evaluate(() => window.onLangChange('English'));
  assert.deepEqual(await shown(), [
    ['write_file', 'Backup', 'failed', 'Claude Desktop'],
    ['read_file', 'Edit', 'failed', 'Meine KI'],
    ['read_file', 'Read only', 'refused', 'Meine KI'],
    ['delete_file', 'Read only', 'refused', 'Meine KI'],
    ['read_file', 'Blocked', 'refused', 'Meine KI'],
    ['read_file', 'Edit', null, 'Meine KI'],
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});
