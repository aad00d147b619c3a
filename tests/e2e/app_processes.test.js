// App processes as an AI client meets them: nothing an app started is left running once
// the server has gone, whether its input ended or it was killed with SIGKILL; an app's
// answer larger than 1 MiB (the reference filesystem server reading a 600 KB text) passes
// through whole; one larger than the cap is refused as too large, and the next call to
// that app is answered by its own reply.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect, until } from './harness.js';

const here = dirname(fileURLToPath(import.meta.url));
const peer = (name) => resolve(here, 'node_modules/@modelcontextprotocol', name, 'dist/index.js');
const familyApp = resolve(here, 'fakes/family_app.cjs');

// The live processes (zombies left out: they run nothing, and an init that does not reap
// keeps them) as [pid, pgrp].
function liveProcesses() {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (state !== 'Z') out.push([Number(name), Number(pgrp)]);
    } catch { /* gone meanwhile */ }
  }
  return out;
}
const groupOf = (pid) => liveProcesses().find(([p]) => p === pid)?.[1];
const liveMembers = (group) => liveProcesses().filter(([, pgrp]) => pgrp === group).map(([pid]) => pid);

test('an app\'s helper in its group ends with the server, at the end of input and after kill -9', async () => {
  for (const ending of ['end of input', 'SIGKILL']) {
    const appData = makeAppData();
    const pidFile = join(appData.root, 'helper.pid');
    appData.writeState({
      apps: [{ name: 'family', command: 'node', args: [familyApp], env: { FAKE_HELPER_PID_FILE: pidFile }, enabled: true }],
      app_permissions: { family: {} },
    });
    const { client, transport, stderr } = await connect(appData);
    try {
      const { tools } = await client.listTools();
      assert.ok(tools.some((tool) => tool.name === 'tarvo_app_family_echo'), stderr());
      await until('the helper\'s pid file', () => existsSync(pidFile) && readFileSync(pidFile, 'utf8') !== '', 60000);
      const helper = Number(readFileSync(pidFile, 'utf8'));
      const group = groupOf(helper);
      assert.ok(group > 0 && group !== groupOf(transport.pid), `${ending}: the app runs in a group of its own`);
      assert.ok(liveMembers(group).includes(helper));

      if (ending === 'SIGKILL') {
        process.kill(transport.pid, 'SIGKILL');
      } else {
        await client.close();
      }
      await until(`${ending}: no live process left in group ${group}`, () => liveMembers(group).length === 0, 60000);
    } finally {
      await client.close().catch(() => {});
      appData.remove();
    }
  }
});

test('an app answer above 1 MiB passes through, one above the cap is refused and the app answers the next call', async () => {
  const appData = makeAppData();
  const shared = join(appData.root, 'Geteilt');
  mkdirSync(shared);
  // 600 KB of text, in content and again in structuredContent: an answer line of 1.2 MB.
  const line = 'Zeile mit Text, Umlauten (äöü) und "Anfuehrungszeichen"\n';
  const text = line.repeat(Math.ceil(600 * 1024 / Buffer.byteLength(line)));
  const big = join(shared, 'gross.txt');
  writeFileSync(big, text);
  appData.writeState({
    apps: [
      { name: 'files', command: 'node', args: [peer('server-filesystem'), shared], env: {}, enabled: true },
      { name: 'family', command: 'node', args: [familyApp], env: {}, enabled: true },
    ],
    app_permissions: { files: {}, family: {} },
  });
  const { client, stderr } = await connect(appData);
  try {
    const read = await client.callTool({ name: 'tarvo_app_files_read_text_file', arguments: { path: big } });
    assert.equal(read.content[0].text, text, stderr());
    assert.equal(read.structuredContent.content, text);

    // The fake's answer line, as it writes it (Tarvo's calls carry the id 99).
    const hugeBytes = JSON.stringify({ jsonrpc: '2.0', id: 99, result: { content: [{ type: 'text', text: 'x'.repeat(70 * 1024 * 1024) }] } }).length;
    await assert.rejects(client.callTool({ name: 'tarvo_app_family_huge', arguments: {} }), (error) => {
      assert.equal(error.code, -32003);
      assert.ok(error.message.endsWith(`App family: Antwort zu gross (${hugeBytes} Bytes, mehr als 64 MiB) — Tarvo gibt sie ` +
        'nicht weiter. Frage einen kleineren Ausschnitt ab.'), error.message);
      return true;
    });
    const next = await client.callTool({ name: 'tarvo_app_family_echo', arguments: {} });
    assert.equal(next.content[0].text, 'called echo');
  } finally {
    await client.close().catch(() => {});
    appData.remove();
  }
});
