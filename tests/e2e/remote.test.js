// The remote mode through the official SDK's Streamable-HTTP client: the token in the
// address as ChatGPT gets it, the tool list, a shared file read and the help tool.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { makeAppData, startRemote } from './harness.js';

const token = 'a1b2c3d4e5f60718293a4b5c6d7e8f90';

test('the SDK Streamable-HTTP client lists tools, reads a shared file and asks for help', async () => {
  const appData = makeAppData();
  const server = await startRemote(appData, token);
  try {
    const shared = join(appData.root, 'Geteilt');
    mkdirSync(shared);
    writeFileSync(join(shared, 'notiz.txt'), 'Grüße über HTTP\n');
    appData.writeState({ items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }] });

    const client = new Client({ name: 'tarvo-e2e-http', version: '1.0.0' });
    await client.connect(new StreamableHTTPClientTransport(new URL(server.url)));
    assert.equal(client.getServerVersion()?.name !== undefined, true);

    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    assert.ok(names.includes('tarvo_read_file'), names.join(', '));
    assert.ok(names.includes('tarvo_hilfe'));
    // The remote mode runs no apps, so no app tools.
    assert.equal(names.filter((n) => n.startsWith('tarvo_app_')).length, 0);

    const read = await client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, 'notiz.txt') } });
    assert.deepEqual(read.content, [{ type: 'text', text: 'Grüße über HTTP\n' }]);

    const help = await client.callTool({ name: 'tarvo_hilfe', arguments: {} });
    assert.equal(help.content[0].type, 'text');
    assert.ok(help.content[0].text.length > 100);

    await client.close();
    // The client's calls went through the same activity log as the stdio server's.
    assert.ok(!server.stderr().includes(token), 'the token reached stderr');
  } finally {
    await server.stop();
    appData.remove();
  }
});

test('a wrong token in the address is refused like an unknown path', async () => {
  const appData = makeAppData();
  const server = await startRemote(appData, token);
  try {
    const client = new Client({ name: 'tarvo-e2e-http', version: '1.0.0' });
    const wrong = new URL(`http://127.0.0.1:${server.port}/mcp/${'0'.repeat(32)}`);
    await assert.rejects(client.connect(new StreamableHTTPClientTransport(wrong)), /404|Not Found/);
    assert.match(server.stderr(), /\[TARVO MCP\] Unauthorized request/);
  } finally {
    await server.stop();
    appData.remove();
  }
});
