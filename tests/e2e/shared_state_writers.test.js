// Processes that write tarvo-state.json at the same time: a real "tarvo --mcp" changing
// teal files (each change records its backup copy) beside the window's page saves through
// the real command handler (bridge shim), and two stdio servers changing teal files at
// once. Every writer waits for the others from its read to its write, so no record is
// lost: every copy is recorded, and so stays red for the AI.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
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
