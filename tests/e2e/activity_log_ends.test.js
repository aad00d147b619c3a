// How each call ended, as the activity log of the real program writes it and the desktop
// listing tells it: an AI's calls through "tarvo --mcp" (the SDK client), then the log file
// as stored, and get_activity_log and verify_activity_log over the bridge shim. A call that
// a rule refused or that could not be done says so in its entry ("ausgang"), from what the
// call answered, whether that answer was a "⚠ " text or an error; an entry written before
// that member is judged as it always was, and the chain runs on through both kinds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import { startShim } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));

// An entry as the log writes it: members in byte order, chained to the line before.
function chained(previous, entry) {
  const sorted = Object.fromEntries(Object.keys(entry).sort().map((key) => [key, entry[key]]));
  const h = createHash('sha256').update(`${previous}\n${JSON.stringify(sorted)}`).digest('hex');
  return { ...sorted, h };
}

test('each entry says whether its call was refused or failed; entries written before are judged as before', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Ablage');
    const off = join(appData.root, 'Aus');
    const foreign = join(appData.root, 'Fremd');
    for (const folder of [shared, join(shared, 'Tresor'), off, foreign]) mkdirSync(folder);
    writeFileSync(join(shared, 'brief.txt'), 'Hallo');
    writeFileSync(join(shared, 'umzug.txt'), 'Kiste');
    writeFileSync(join(off, 'alt.txt'), 'alt');
    writeFileSync(join(foreign, 'notiz.txt'), 'fremd');
    appData.writeState({
      items: [
        { type: 'folder', name: 'Ablage', path: shared, kiActive: true },
        // Shared green, but the AI switched off.
        { type: 'folder', name: 'Aus', path: off, kiActive: false },
      ],
      permissions: { [shared]: 'green', [join(shared, 'Tresor')]: 'red', [off]: 'green' },
    });

    // Written by an earlier version: no "ausgang", judged from the status, tool and level.
    const log = join(appData.appDir, 'tarvo-activity-log.jsonl');
    const older = [
      { art: 'geloescht', ki: 'claude', level: 'yellow', path: '/p/a.txt', status: 'ok', tool: 'delete_file', ts: '2026-01-01 10:00:00' },
      { art: 'geaendert', detail: 'Schreibfehler: Disk full', ki: 'claude', level: 'teal', path: '/p/b.txt', status: 'fehler',
        tool: 'write_file', ts: '2026-01-01 10:00:01' },
      { art: 'gelesen', ki: 'claude', level: 'green', path: '/p/c.txt', status: 'ok', tool: 'read_file', ts: '2026-01-01 10:00:02' },
    ];
    let previous = '';
    const lines = older.map((entry) => {
      const line = chained(previous, entry);
      previous = line.h;
      return JSON.stringify(line);
    });
    writeFileSync(log, lines.join('\n') + '\n', { mode: 0o600 });

    // [what, tool, arguments, the answer (its text, or code and message), the entry's
    //  [level, status, ausgang], the listing's [refused, failed]]
    const rows = [
      ['a read that is done', 'read_file', { path: join(shared, 'brief.txt') }, 'Hallo',
        ['green', 'ok', undefined], [false, false]],
      // Outside every share the level is the default one: refused, not read.
      ['a read outside every share', 'read_file', { path: join(foreign, 'notiz.txt') },
        '⚠ Datei nicht in aktivem Tarvo-Ordner.', ['yellow', 'ok', 'verweigert'], [true, false]],
      ['a write into a share whose AI switch is off', 'write_file', { path: join(off, 'alt.txt'), content: 'neu' },
        `⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: ${join(off, 'alt.txt')}`, ['green', 'ok', 'verweigert'], [true, false]],
      // Logged with the destination's level, which refused it, not the source's green.
      ['a move into a red folder', 'move_file', { path: join(shared, 'umzug.txt'), destination: join(shared, 'Tresor', 'umzug.txt') },
        "⚠ Blockiert: Ziel 'red' (min. gruen).", ['red', 'ok', 'verweigert'], [true, false]],
      // An error whose code (-32602) alone would say failed.
      ['a cloud path with a ".." segment', 'read_file', { path: 'dropbox://Akten/../Geheim/x.txt' },
        "-32602 Cloud-Pfad mit '.' oder '..' als Pfadteil nicht erlaubt: dropbox://Akten/../Geheim/x.txt",
        ['red', 'fehler', 'verweigert'], [true, false]],
      ['a read of a missing file', 'read_file', { path: join(shared, 'fehlt.txt') },
        `⚠ Datei nicht gefunden: ${join(shared, 'fehlt.txt')}`, ['green', 'ok', 'fehlgeschlagen'], [false, true]],
      ['a call without its path', 'read_file', {}, "-32602 Parameter 'path' fehlt", ['-', 'fehler', 'fehlgeschlagen'], [false, true]],
    ];
    const mcp = await connect(appData);
    try {
      for (const [what, name, args, answer] of rows) {
        let got;
        try {
          const result = await mcp.client.callTool({ name: `tarvo_${name}`, arguments: args });
          got = result.content[0].text;
        } catch (error) {
          got = `${error.code} ${error.message.replace(/^MCP error -?\d+: /, '')}`;
        }
        assert.equal(got, answer, what);
      }
    } finally {
      await mcp.client.close();
    }
    assert.equal(readFileSync(join(shared, 'umzug.txt'), 'utf8'), 'Kiste');

    const stored = readFileSync(log, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
    assert.deepEqual(stored.slice(0, 3).map((e) => JSON.stringify(e)), lines, 'the older lines stay as written');
    assert.deepEqual(stored.slice(3).map((e) => [e.tool, e.level, e.status, e.ausgang]),
      rows.map(([, tool, , , entry]) => [tool, ...entry]));

    const shim = await startShim(resolve(here, 'fixtures/shim'), appData);
    try {
      const listed = (await shim.invoke('get_activity_log')).reverse();
      assert.deepEqual(listed.map((e) => [e.tool, e.refused, e.failed]), [
        ['delete_file', true, false],
        ['write_file', false, true],
        ['read_file', false, false],
        ...rows.map(([, tool, , , , [refused, failed]]) => [tool, refused, failed]),
      ]);
      // The new member is part of each hashed line; the older lines verify as they did.
      assert.deepEqual(await shim.invoke('verify_activity_log'),
        { break_ts: null, checked: older.length + rows.length - 1, intact: true, unchained: 0 });
    } finally {
      await shim.stop();
    }
  } finally {
    appData.remove();
  }
});
