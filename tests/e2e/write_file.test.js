// write_file and save_file through the official MCP SDK client against "tarvo --mcp":
// what was written is read back with read_file; an orange file gets its copy instead; a
// path outside every shared folder is refused as such before any level.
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

test('write_file refuses a path outside every shared folder before any level', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    const outside = join(appData.root, 'draussen');
    mkdirSync(join(shared, 'gelb'), { recursive: true });
    mkdirSync(outside);
    writeFileSync(join(shared, 'gelb', 'liste.txt'), 'gelb\n');
    writeFileSync(join(shared, 'rot.txt'), 'rot\n');
    writeFileSync(join(outside, 'alt.txt'), 'draussen\n');
    appData.writeState({
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
      permissions: { [shared]: 'green', [join(shared, 'gelb')]: 'yellow', [join(shared, 'rot.txt')]: 'red' },
    });

    const refusal = (path) => `⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: ${path}`;
    const level = (name) => (path) => `⚠ Blockiert: Berechtigung '${name}' (min. orange). Datei: ${path}`;
    const climb = join(shared, '..', 'draussen', 'alt.txt');
    const cases = [
      { name: 'an existing file outside', path: join(outside, 'alt.txt'), answer: refusal },
      { name: 'a missing file outside', path: join(outside, 'neu.txt'), answer: refusal },
      { name: 'climbing out of the share', path: `${shared}/../draussen/alt.txt`, answer: refusal },
      { name: 'the state file', path: join(appData.appDir, 'tarvo-state.json'), answer: refusal },
      // Inside a share the level still answers.
      { name: 'a yellow folder', path: join(shared, 'gelb', 'liste.txt'), answer: level('yellow') },
      { name: 'a red file', path: join(shared, 'rot.txt'), answer: level('red') },
    ];

    const { client } = await connect(appData);
    const call = async (name, args) => (await client.callTool({ name, arguments: args })).content;
    for (const c of cases) {
      const content = await call('tarvo_write_file', { path: c.path, content: 'neu\n' });
      assert.deepEqual(content, [{ type: 'text', text: c.answer(c.path) }], c.name);
    }
    // The same words as save_file's.
    assert.deepEqual(await call('tarvo_save_file', { path: join(outside, 'alt.txt'), content: 'neu\n' }), [
      { type: 'text', text: refusal(join(outside, 'alt.txt')) },
    ]);
    assert.equal(readFileSync(join(outside, 'alt.txt'), 'utf8'), 'draussen\n');
    assert.equal(readFileSync(join(shared, 'gelb', 'liste.txt'), 'utf8'), 'gelb\n');
    assert.equal(readFileSync(climb, 'utf8'), 'draussen\n');
    await client.close();
  } finally {
    appData.remove();
  }
});
