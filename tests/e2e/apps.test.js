// Apps as an AI client meets them: the official SDK's stdio client starts
// `tarvo --mcp --ki=claude` with the two reference servers configured as apps, and its
// very first tools/list already holds their tools, after Tarvo's own, under their
// published names. When the client goes, the server ends every app process.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, mkdirSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';

const here = dirname(fileURLToPath(import.meta.url));
const peer = (name) => resolve(here, 'node_modules/@modelcontextprotocol', name, 'dist/index.js');

// Every process as [pid, ppid, pgrp], from /proc (zombies included).
function processes() {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [, ppid, pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      out.push([Number(name), Number(ppid), Number(pgrp)]);
    } catch { /* gone meanwhile */ }
  }
  return out;
}
const childrenOf = (pid) => processes().filter(([, ppid]) => ppid === pid).map(([child]) => child);
const groupMembers = (group) => processes().filter(([, , pgrp]) => pgrp === group).map(([pid]) => pid);

test('the first tools/list holds the tools of two apps, and the end of the client ends them', async () => {
  const appData = makeAppData();
  const shared = join(appData.root, 'Geteilt');
  mkdirSync(shared);
  appData.writeState({
    apps: [
      { name: 'Every Thing', command: 'node', args: [peer('server-everything')], env: {}, enabled: true },
      { name: 'files', command: 'node', args: [peer('server-filesystem'), shared], env: {}, enabled: true },
      { name: 'off', command: 'node', args: [peer('server-everything')], env: {}, enabled: false },
    ],
    // Switches stored for both (an app without any publishes nothing), every tool left on.
    app_permissions: { 'Every Thing': {}, files: {} },
  });
  const { client, transport, stderr } = await connect(appData);
  try {
    const { tools } = await client.listTools();
    const names = tools.map((tool) => tool.name);
    const firstApp = names.findIndex((name) => name.startsWith('tarvo_app_'));
    assert.ok(firstApp > 0, names.join(' '));
    assert.ok(names.slice(firstApp).every((name) => name.startsWith('tarvo_app_')), 'app tools come after Tarvo\'s own');
    for (const name of ['tarvo_app_every_thing_echo', 'tarvo_app_every_thing_get-sum', 'tarvo_app_files_read_text_file',
      'tarvo_app_files_list_directory']) {
      assert.ok(names.includes(name), name);
    }
    assert.ok(!names.some((name) => name.startsWith('tarvo_app_off_')));
    const echo = tools.find((tool) => tool.name === 'tarvo_app_every_thing_echo');
    assert.match(echo.description, /^\[Tarvo · Every Thing\] /);

    const apps = childrenOf(transport.pid);
    assert.equal(apps.length, 2, stderr());
    for (const pid of apps) assert.deepEqual(groupMembers(pid).includes(pid), true);
    await client.close();
    // The server stops its apps when its input ends; each group is empty once it has.
    for (let i = 0; i < 250 && apps.some((pid) => groupMembers(pid).length > 0); i++) {
      await new Promise((r) => setTimeout(r, 20));
    }
    for (const pid of apps) assert.deepEqual(groupMembers(pid), [], `group ${pid}`);
    assert.match(stderr(), /\[TARVO APP\] Every Thing connected — \d+ tools/);
    assert.match(stderr(), /\[TARVO APP\] Stopped \(all\): Every Thing/);
    assert.match(stderr(), /\[TARVO APP\] Stopped \(all\): files/);
  } finally {
    await client.close().catch(() => {});
    appData.remove();
  }
});
