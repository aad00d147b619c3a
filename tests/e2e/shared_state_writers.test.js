// Processes that write tarvo-state.json at the same time: a real "tarvo --mcp" changing
// teal files (each change records its backup copy) beside the window's page saves through
// the real command handler (bridge shim), and two stdio servers changing teal files at
// once. Every writer waits for the others from its read to its write, so no record is
// lost: every copy is recorded, and so stays red for the AI.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import { startShim } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
const kFiles = 60;

// `count` files named `${prefix}NN.txt` in a shared folder, each with a teal level of
// its own; the state that shares them is written and returned (as the pages hold it).
function tealFiles(appData, prefix, count) {
  const shared = join(appData.root, 'Geteilt');
  mkdirSync(shared, { recursive: true });
  const files = [];
  for (let i = 0; i < count; i++) {
    const file = join(shared, `${prefix}${String(i).padStart(2, '0')}.txt`);
    writeFileSync(file, `Original ${i}`);
    files.push(file);
  }
  const state = {
    firstStart: false,
    items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
    permissions: Object.fromEntries([[shared, 'green'], ...files.map((f) => [f, 'teal'])]),
  };
  appData.writeState(state);
  return { files, state };
}

const copyOf = (file) => file.replace(/\.txt$/, '_Backup.txt');
const readState = (appData) => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));
const answerText = (answer) => answer.content.map((c) => c.text).join('\n');

// Changes each file through `client`; every answer must name its backup copy.
async function changeAll(client, files) {
  for (const file of files) {
    const answer = answerText(await client.callTool({ name: 'tarvo_write_file', arguments: { path: file, content: 'KI' } }));
    assert.ok(answer.includes(` Backup: ${copyOf(file)}`), `${file}: ${answer}`);
  }
}

// Every copy is recorded in "backups", still holds the original, and a write onto it is
// refused as red.
async function assertAllRecorded(appData, client, files) {
  const backups = readState(appData).backups ?? {};
  const missing = files.filter((file) => backups[file] !== copyOf(file));
  assert.deepEqual(missing, [], `${missing.length} of ${files.length} backup records lost`);
  for (const [i, file] of files.entries()) {
    const copy = copyOf(file);
    const answer = answerText(await client.callTool({ name: 'tarvo_write_file', arguments: { path: copy, content: 'KI' } }));
    assert.match(answer, /^⚠ Blockiert: Berechtigung 'red'/, copy);
    assert.equal(readFileSync(copy, 'utf8'), `Original ${i}`);
  }
}

test('teal changes of an MCP server beside a loop of page saves keep every backup record', async () => {
  const appData = makeAppData();
  let shim, client;
  try {
    const { files, state } = tealFiles(appData, 'datei', kFiles);
    shim = await startShim(resolve(here, 'fixtures/shim'), appData);
    ({ client } = await connect(appData));
    // The window saves its copy of the state, which knows nothing of the backups, as
    // fast as the command handler answers, for as long as the AI writes.
    let writing = true;
    let saves = 0;
    const saving = (async () => {
      while (writing) {
        await shim.invoke('save_state', { stateJson: JSON.stringify(state) });
        saves++;
      }
    })();
    try {
      await changeAll(client, files);
    } finally {
      writing = false;
      await saving;
    }
    assert.ok(saves > 0);
    await assertAllRecorded(appData, client, files);
  } finally {
    await client?.close();
    await shim?.stop();
    appData.remove();
  }
});

test('two stdio servers changing teal files at once lose no backup record', async () => {
  const appData = makeAppData();
  const clients = [];
  try {
    const { files } = tealFiles(appData, 'datei', kFiles);
    clients.push((await connect(appData)).client, (await connect(appData)).client);
    const half = kFiles / 2;
    await Promise.all([changeAll(clients[0], files.slice(0, half)), changeAll(clients[1], files.slice(half))]);
    await assertAllRecorded(appData, clients[0], files);
  } finally {
    for (const client of clients) await client.close();
    appData.remove();
  }
});

// One tool call; a JSON-RPC error comes back as "Fehler: " and its message, so that a
// round's two answers are both seen whichever of them failed.
async function answerOf(client, name, args) {
  try {
    return answerText(await client.callTool({ name, arguments: args }));
  } catch (error) {
    return `Fehler: ${error.message}`;
  }
}

// `count` teal folders T00, T01, … in a shared folder, each holding a.txt and b.txt and
// no backup folder yet; the state that shares them is written.
function tealFolders(appData, count) {
  const shared = join(appData.root, 'Geteilt');
  const permissions = { [shared]: 'green' };
  const folders = [];
  for (let i = 0; i < count; i++) {
    const folder = join(shared, `T${String(i).padStart(2, '0')}`);
    mkdirSync(folder, { recursive: true });
    for (const name of ['a.txt', 'b.txt']) writeFileSync(join(folder, name), `${name} ${i}`);
    permissions[folder] = 'teal';
    folders.push(folder);
  }
  appData.writeState({
    firstStart: false,
    items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
    permissions,
  });
  return folders;
}

// The first change in a teal folder makes its backup folder; when two servers make theirs
// at the same moment, the folder one of them has just made is Tarvo's for the other as
// well, whichever comes first: both changes go through with their copies, and every copy
// is recorded and holds what its file held.
test('two stdio servers making the first teal writes into one folder at once both keep their copies', async () => {
  const appData = makeAppData();
  const clients = [];
  const kRounds = 20;
  try {
    const folders = tealFolders(appData, kRounds);
    clients.push((await connect(appData)).client, (await connect(appData)).client);
    const copyIn = (folder, name) => join(`${folder}_Backup`, name.replace(/\.txt$/, '_Backup.txt'));
    const without = [];
    for (const folder of folders) {
      const answers = await Promise.all(['a.txt', 'b.txt'].map((name, i) =>
        answerOf(clients[i], 'tarvo_write_file', { path: join(folder, name), content: `KI ${name}` })));
      for (const [i, name] of ['a.txt', 'b.txt'].entries()) {
        const file = join(folder, name);
        if (!answers[i].includes(` Backup: ${copyIn(folder, name)}`)) without.push(`${file}: ${answers[i]}`);
      }
    }
    assert.deepEqual(without, [], `${without.length} of ${2 * kRounds} changes without their copy`);

    const backups = readState(appData).backups ?? {};
    const unrecorded = [];
    for (const [i, folder] of folders.entries()) {
      for (const name of ['a.txt', 'b.txt']) {
        const copy = copyIn(folder, name);
        assert.equal(readFileSync(join(folder, name), 'utf8'), `KI ${name}`);
        const kept = backups[join(folder, name)] === copy && existsSync(copy) &&
          readFileSync(copy, 'utf8') === `${name} ${i}`;
        if (!kept) unrecorded.push(copy);
      }
    }
    assert.deepEqual(unrecorded, [], `${unrecorded.length} of ${2 * kRounds} copies not recorded as they were written`);
  } finally {
    for (const client of clients) await client.close();
    appData.remove();
  }
});

// Two servers writing one file at the same moment: one may find the file replaced (or, for
// a new file, made) by the other meanwhile. It then writes nothing, keeps the other's
// content and says so in the program's own words, never in the system's English. A teal
// file's copy holds what the file had before one of the changes, and it is the copy its
// record names, so the restore takes it. An orange file's copy, made and recorded by one of
// them, is the other's copy too, never a file of the user's it must leave alone.
test('two stdio servers writing one file at once refuse only in the program\'s own words', async () => {
  const appData = makeAppData();
  const clients = [];
  const kRounds = 20;
  const shared = join(appData.root, 'Geteilt');
  const moved = (file) => 'Fehler: MCP error -32004: Schreiben fehlgeschlagen: Die Datei wurde waehrend des ' +
    'Schreibens verschoben oder ersetzt (etwa von einem anderen Programm, das sie zur selben Zeit schreibt); nichts ' +
    `wurde geschrieben\nDatei: ${file}`;
  const taken = (file) => 'Fehler: MCP error -32004: Speichern fehlgeschlagen: Unter diesem Namen steht bereits ein ' +
    'Eintrag (etwa eine Datei, die ein anderes Programm gerade angelegt hat); er wird nicht ueberschrieben\nDatei: ' +
    file;
  const rows = [
    {
      name: 'write_file onto one teal file',
      file: (i) => join(shared, `teal${String(i).padStart(2, '0')}.txt`),
      tool: 'tarvo_write_file',
      written: (answer, file) => answer.startsWith('✅') && answer.endsWith(` Backup: ${copyOf(file)}`),
      refused: moved,
    },
    {
      // The copy one server has just made and recorded green is a copy for the other too.
      name: 'write_file onto one orange file',
      file: (i) => join(shared, `orange${String(i).padStart(2, '0')}.txt`),
      tool: 'tarvo_write_file',
      written: (answer, file) => answer.startsWith('✅') &&
        answer.endsWith(`\nKopie: ${file.replace(/\.txt$/, '_Kopie.txt')}`),
      changed: (file) => file.replace(/\.txt$/, '_Kopie.txt'),
      refused: moved,
    },
    {
      name: 'save_file of one new file',
      file: (i) => join(shared, 'neu', `neu${String(i).padStart(2, '0')}.txt`),
      tool: 'tarvo_save_file',
      written: (answer) => /^✅ (neu erstellt|aktualisiert) \(\d+ B\)$/.test(answer),
      refused: taken,
    },
  ];
  try {
    mkdirSync(join(shared, 'neu'), { recursive: true });
    const permissions = { [shared]: 'green' };
    for (let i = 0; i < kRounds; i++) {
      writeFileSync(rows[0].file(i), `Original ${i}`);
      permissions[rows[0].file(i)] = 'teal';
      writeFileSync(rows[1].file(i), `Original ${i}`);
      permissions[rows[1].file(i)] = 'orange';
    }
    appData.writeState({
      firstStart: false,
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
      permissions,
    });
    clients.push((await connect(appData)).client, (await connect(appData)).client);
    const kept = [];  // per teal file, what its copy may hold
    for (const row of rows) {
      const strange = [];
      for (let i = 0; i < kRounds; i++) {
        const file = row.file(i);
        const answers = await Promise.all(clients.map((client, k) =>
          answerOf(client, row.tool, { path: file, content: `KI ${k}` })));
        const written = answers.filter((answer) => row.written(answer, file));
        if (written.length === 0) strange.push(`${file}: nothing written`);
        for (const answer of answers) {
          if (!row.written(answer, file) && answer !== row.refused(file)) strange.push(`${file}: ${answer}`);
        }
        const now = readFileSync(row.changed ? row.changed(file) : file, 'utf8');
        assert.match(now, /^KI [01]$/, row.name);
        if (row.changed) assert.equal(readFileSync(file, 'utf8'), `Original ${i}`, row.name);
        // Where both went through, the later one may have opened the file after the earlier
        // one's change (its copy then holds that change) or just before it.
        if (row === rows[0]) {
          kept.push(written.length === 2 ? [`Original ${i}`, now === 'KI 0' ? 'KI 1' : 'KI 0'] : [`Original ${i}`]);
        }
      }
      assert.deepEqual(strange, [], row.name);
    }

    const state = readState(appData);
    for (let i = 0; i < kRounds; i++) {
      const copy = copyOf(rows[0].file(i));
      assert.equal(state.backups[rows[0].file(i)], copy);
      assert.ok(kept[i].includes(readFileSync(copy, 'utf8')), copy);
      const mark = state.backup_marks[copy];
      assert.equal(mark.inode, Number(statSync(copy).ino), copy);
      assert.equal(mark.sha256, createHash('sha256').update(readFileSync(copy)).digest('hex'), copy);
    }
  } finally {
    for (const client of clients) await client.close();
    appData.remove();
  }
});
