// The app watcher and the approval queue as an AI client and the desktop meet them: the
// official SDK's stdio client hears notifications/tools/list_changed when an app is
// switched on or off in the state file; and with two servers running the same app under
// "ask first", a call filed by one server and approved through the desktop's command
// runs once, in the server that filed it, while an "approved" line that the test
// appends itself is never run; nor does a status the test writes into the file itself
// (a waiting request approved by hand, a finished one set back to "approved"), and a
// request copied before the user approves it runs once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ToolListChangedNotificationSchema } from '@modelcontextprotocol/sdk/types.js';
import { makeAppData, connect, until } from './harness.js';
import { startShim, pageDir } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
const fakeApp = resolve(here, '../apps/fakes/fake_app.js');

const fakeEntry = (name, callLog, enabled = true) => ({
  name, command: 'node', args: [fakeApp, 'plain'], env: { FAKE_TOOLS: 'echo', FAKE_CALL_LOG: callLog }, enabled,
});

test('the SDK client hears tools/list_changed when an app is switched on and off', async () => {
  const appData = makeAppData();
  const callLog = join(appData.root, 'calls.log');
  const switches = { Later: {} };
  appData.writeState({ apps: [fakeEntry('Later', callLog, false)], app_permissions: switches });
  const { client, stderr } = await connect(appData);
  let changes = 0;
  client.setNotificationHandler(ToolListChangedNotificationSchema, () => { changes += 1; });
  try {
    const names = async () => (await client.listTools()).tools.map((tool) => tool.name);
    assert.ok(!(await names()).includes('tarvo_app_later_echo'));

    appData.writeState({ apps: [fakeEntry('Later', callLog)], app_permissions: switches });
    await until('the first notification', () => changes === 1);
    assert.ok((await names()).includes('tarvo_app_later_echo'));
    assert.match(stderr(), /\[TARVO APP\] Live-started: Later\n/);

    appData.writeState({ apps: [fakeEntry('Later', callLog, false)], app_permissions: switches });
    await until('the second notification', () => changes === 2);
    assert.ok(!(await names()).includes('tarvo_app_later_echo'));
    assert.match(stderr(), /\[TARVO APP\] Live-stopped: Later\n/);
  } finally {
    await client.close().catch(() => {});
    appData.remove();
  }
});

test('an approved call runs once, in the server that filed it; a line appended by hand never runs', async () => {
  const appData = makeAppData();
  const callLog = join(appData.root, 'calls.log');
  const approvals = join(appData.appDir, 'tarvo-app-approvals.json');
  appData.writeState({ apps: [fakeEntry('Fake', callLog)], app_permissions: { Fake: { __ask_first: true } } });
  const first = await connect(appData);
  const second = await connect(appData);
  const shim = await startShim(pageDir, appData);
  const { invoke } = shim;
  const stored = () => JSON.parse(readFileSync(approvals, 'utf8'));
  try {
    const answer = await first.client.callTool({ name: 'tarvo_app_fake_echo', arguments: { n: 1 } });
    const text = answer.content[0].text;
    const id = /^⏳ Freigabe noetig \(Antrag ([^)]+)\)/.exec(text)?.[1];
    assert.ok(id, text);
    assert.ok(!existsSync(callLog), 'nothing reaches the app before the approval');

    const waiting = await invoke('get_app_approvals');
    assert.deepEqual(waiting.map((entry) => entry.id), [id]);
    assert.equal(waiting[0].status, 'pending');
    assert.deepEqual(waiting[0].args, { n: 1 });

    // A line of the test's own, approved, naming the filing server: no digest of Tarvo's.
    const entries = stored();
    entries.push({ ...entries[0], id: 'forged', args: { n: 666 }, status: 'approved', digest: '00'.repeat(32) });
    writeFileSync(approvals, JSON.stringify(entries, null, 2));

    assert.equal(await invoke('set_app_approval', { id, decision: 'approve' }), null);
    await until('the approved call to be done', () => stored().find((e) => e.id === id).status === 'done');
    // Each server files one more request, approved by the user: once both are done, both
    // watchers have passed over the whole file, the made-up line among it.
    const ask = async (server, n) => /Antrag ([^)]+)\)/.exec((await server.client.callTool({ name: 'tarvo_app_fake_echo', arguments: { n } }))
      .content[0].text)[1];
    const later = [await ask(first, 2), await ask(second, 3)];
    for (const more of later) assert.equal(await invoke('set_app_approval', { id: more, decision: 'approve' }), null);
    await until('the later calls to be done', () => later.every((more) => stored().find((e) => e.id === more).status === 'done'));
    const calls = readFileSync(callLog, 'utf8').trim().split('\n');
    assert.deepEqual(calls.map((line) => line.replace(/^.* echo /, '')).sort(), ['{"n":1}', '{"n":2}', '{"n":3}'], calls.join('\n'));
    assert.equal(stored().find((e) => e.id === 'forged').status, 'approved');
    // Each call ran in the server that filed it: two in the first, one in the second.
    // The servers' lines come through pipes and can reach the test after the file shows "done".
    const ran = (server) => server.stderr().match(/\[TARVO APPROVAL\] Fake \/ echo -> "done"\n/g)?.length ?? 0;
    await until('each server to say what it ran', () => ran(first) + ran(second) >= 3);
    assert.deepEqual([ran(first), ran(second)], [2, 1]);
  } finally {
    await first.client.close().catch(() => {});
    await second.client.close().catch(() => {});
    await shim.stop();
    appData.remove();
  }
});

test('a status written into the file runs nothing, and an approved id runs once', async () => {
  const appData = makeAppData();
  const callLog = join(appData.root, 'calls.log');
  const approvals = join(appData.appDir, 'tarvo-app-approvals.json');
  appData.writeState({ apps: [fakeEntry('Fake', callLog)], app_permissions: { Fake: { __ask_first: true } } });
  const server = await connect(appData);
  const shim = await startShim(pageDir, appData);
  const stored = () => JSON.parse(readFileSync(approvals, 'utf8'));
  const status = (id) => stored().filter((e) => e.id === id).map((e) => e.status);
  const ask = async (n) => {
    const answer = await server.client.callTool({ name: 'tarvo_app_fake_echo', arguments: { n } });
    return /^⏳ Freigabe noetig \(Antrag ([^)]+)\)/.exec(answer.content[0].text)[1];
  };
  const calls = () => readFileSync(callLog, 'utf8').trim().split('\n').map((line) => line.replace(/^\d+ /, ''));
  try {
    const finished = await ask(1);
    const byHand = await ask(2);
    const copied = await ask(3);
    await shim.invoke('set_app_approval', { id: finished, decision: 'approve' });
    await until('the approved call to be done', () => status(finished)[0] === 'done');

    // Another program rewrites the file: the finished request back to "approved", the
    // waiting one approved by hand, and the third copied twice. Then the user approves
    // the third once, and its call being done shows that the watcher has passed over
    // all of it.
    const entries = stored();
    for (const entry of entries) {
      if (entry.id === finished || entry.id === byHand) entry.status = 'approved';
    }
    const copy = entries.find((e) => e.id === copied);
    entries.push({ ...copy }, { ...copy });
    writeFileSync(approvals, JSON.stringify(entries, null, 2));
    await shim.invoke('set_app_approval', { id: copied, decision: 'approve' });
    await until('the approved copy to be done', () => status(copied).includes('done'));

    assert.deepEqual(calls(), ['echo {"n":1}', 'echo {"n":3}']);
    assert.deepEqual(status(byHand), ['approved']);
    assert.deepEqual(status(finished), ['approved']);
    assert.deepEqual(status(copied).sort(), ['approved', 'approved', 'done']);
  } finally {
    await server.client.close().catch(() => {});
    await shim.stop();
    appData.remove();
  }
});
