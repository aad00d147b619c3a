// write_file and save_file through the official MCP SDK client against "tarvo --mcp":
// what was written is read back with read_file; an orange file gets its copy instead.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';

test('the SDK client writes and saves files and reads them back', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    mkdirSync(shared);
    writeFileSync(join(shared, 'notiz.txt'), 'alt\n');
    writeFileSync(join(shared, 'brief.txt'), 'Original\n');
    appData.writeState({
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
      permissions: { [shared]: 'green', [join(shared, 'brief.txt')]: 'orange' },
    });

    const { client } = await connect(appData);
    const call = async (name, args) => (await client.callTool({ name, arguments: args })).content;
    const read = async (path) => (await call('tarvo_read_file', { path }))[0].text;

    assert.deepEqual(await call('tarvo_write_file', { path: join(shared, 'notiz.txt'), content: 'Grüße\n' }), [
      { type: 'text', text: '✅ (8 B)' },
    ]);
    assert.equal(await read(join(shared, 'notiz.txt')), 'Grüße\n');

    assert.deepEqual(await call('tarvo_save_file', { path: 'neu/plan.txt', content: 'Plan' }), [
      { type: 'text', text: '✅ neu erstellt (4 B)' },
    ]);
    assert.equal(await read(join(shared, 'neu', 'plan.txt')), 'Plan');

    const copy = join(shared, 'brief_Kopie.txt');
    assert.deepEqual(await call('tarvo_write_file', { path: join(shared, 'brief.txt'), content: 'Entwurf\n' }), [
      { type: 'text', text: `✅ (8 B)\nKopie: ${copy}` },
    ]);
    assert.equal(readFileSync(join(shared, 'brief.txt'), 'utf8'), 'Original\n');
    assert.equal(await read(copy), 'Entwurf\n');

    await client.close();
  } finally {
    appData.remove();
  }
});
