// The app watcher and the approval queue as an AI client and the desktop meet them: the
// official SDK's stdio client hears notifications/tools/list_changed when an app is
// switched on or off in the state file; and with two servers running the same app under
// "ask first", a call filed by one server and approved through the desktop's command
// runs once, in the server that filed it, while an "approved" line that the test
// appends itself is never run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ToolListChangedNotificationSchema } from '@modelcontextprotocol/sdk/types.js';
import { makeAppData, connect } from './harness.js';
import { startShim, pageDir } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
const fakeApp = resolve(here, '../apps/fakes/fake_app.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, check, ms = 30000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
    const value = await check();
    if (value) return value;
  }
  throw new Error(`timed out waiting for ${what}`);
}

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
    // Two more passes of both watchers: still one call, the made-up line untouched.
    await sleep(4500);
    const calls = readFileSync(callLog, 'utf8').trim().split('\n');
    assert.equal(calls.length, 1, calls.join('\n'));
    assert.match(calls[0], / echo \{"n":1\}$/);
    assert.equal(stored().find((e) => e.id === 'forged').status, 'approved');
    assert.match(first.stderr(), /\[TARVO APPROVAL\] Fake \/ echo -> "done"\n/);
    assert.doesNotMatch(second.stderr(), /TARVO APPROVAL/);
  } finally {
    await first.client.close().catch(() => {});
    await second.client.close().catch(() => {});
    await shim.stop();
    appData.remove();
  }
});
