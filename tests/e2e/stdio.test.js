// The official MCP SDK client against "tarvo --mcp": handshake, ping, identity, and the
// handshake note the server leaves for the desktop app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';

test('SDK client connects, pings and reads the server identity', async () => {
  const appData = makeAppData();
  try {
    const { client, stderr } = await connect(appData, ['--ki=claude']);
    assert.deepEqual(await client.ping(), {});

    const info = client.getServerVersion();
    assert.equal(info.name, 'tarvo-mcp');
    assert.equal(info.title, 'Tarvo');
    assert.equal(info.version, '1.5.0');
    assert.ok(client.getServerCapabilities().tools.listChanged);
    const instructions = client.getInstructions();
    assert.ok(instructions.startsWith('Tarvo: Dateizugriffs-Gateway. Starte mit list_files.'));
    assert.ok(instructions.includes('bedeutet \u2014 rufe ZUERST das Werkzeug tarvo_hilfe auf'));
    assert.ok(instructions.endsWith('Merke: Die KI dirigiert, sie traegt nicht.'));

    await client.close();
    assert.match(stderr(), /\[TARVO MCP\] Client: tarvo-e2e/);

    const note = readFileSync(join(appData.appDir, 'ki-handshake.json'), 'utf8');
    assert.match(note, /^\{"claude":\d+\}$/);
  } finally {
    appData.remove();
  }
});

test('a server started without --ki= leaves no handshake note', async () => {
  const appData = makeAppData();
  try {
    const { client } = await connect(appData, []);
    assert.deepEqual(await client.ping(), {});
    await client.close();
    assert.equal(existsSync(join(appData.appDir, 'ki-handshake.json')), false);
  } finally {
    appData.remove();
  }
});
