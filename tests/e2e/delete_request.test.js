// delete_file through the official MCP SDK client against "tarvo --mcp": the AI only
// files a request, the file stays where it is until the user decides, and the popup that
// the server starts holds none of the client's pipes (the connection closes normally);
// the popup, which outlives the server, has ended before the test's folder goes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect, until } from './harness.js';

test('delete_file files a request and leaves the file in place', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    mkdirSync(shared);
    const target = join(shared, 'entwurf.txt');
    writeFileSync(target, 'noch da');
    appData.writeState({
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
      permissions: { [shared]: 'green' },
    });

    const { client } = await connect(appData);
    const call = async (args) => {
      const result = await client.callTool({ name: 'tarvo_delete_file', arguments: args });
      assert.notEqual(result.isError, true);
      return result.content[0].text;
    };
    assert.equal(await call({ path: target }), '🗑 Loesch-Antrag: entwurf.txt\nNutzer muss in Tarvo bestaetigen.');
    // The same file once more, spelled as a file URI: one request is enough.
    assert.equal(await call({ uri: `file://${target}` }), "Loesch-Antrag fuer 'entwurf.txt' bereits gestellt.");
    await client.close();

    assert.equal(readFileSync(target, 'utf8'), 'noch da');
    const pending = JSON.parse(readFileSync(join(appData.appDir, 'pending-deletes.json'), 'utf8'));
    assert.equal(pending.length, 1);
    assert.deepEqual(Object.keys(pending[0]), ['id', 'path', 'file_name', 'file_size', 'requested_at', 'requester', 'shown']);
    assert.equal(pending[0].shown.kind, 'file');
    assert.equal(pending[0].shown.size, 7);
    assert.equal(pending[0].path, target);
    assert.equal(pending[0].file_size, '7 B');
    assert.equal(pending[0].requester, 'KI-App');
    assert.match(pending[0].id, /^del_\d{8}_\d{6}_\d{3}$/);
    const debugLog = readFileSync(join(appData.appDir, 'popup-debug.log'), 'utf8');
    assert.match(debugLog, /launch_popup_process: spawned ok, child pid=\d+/);
    assert.ok(existsSync(target));
  } finally {
    appData.remove();
  }
});

test('the folder goes only once the delete popups started for it have ended', async () => {
  const appData = makeAppData();
  // A popup as one with a display stays: up until the user decides, writing its debug log
  // into the folder as it runs.
  const popup = spawn('sh', ['-c', 'while :; do echo beat >> "$APPDATA/studio.velmar.zub/popup-debug.log"; sleep 0.01; done',
    'tarvo', '--delete-popup', '--lang=de'], { env: appData.env, stdio: 'ignore' });
  const ended = () => popup.exitCode !== null || popup.signalCode !== null;
  try {
    await until('the popup writes its debug log', () => existsSync(join(appData.appDir, 'popup-debug.log')));
    appData.remove();
    assert.equal(existsSync(appData.root), false);
    await until('the popup has ended', ended);
  } finally {
    if (!ended()) popup.kill('SIGKILL');
  }
});
