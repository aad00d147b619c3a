// list_files and read_file_lines through the official MCP SDK client against
// "tarvo --mcp": the flat list with its groups, the drawn tree, a line range of a text
// file, and the refusal of a link that leads out of the shared folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';

test('the SDK client lists a shared folder and reads a range of lines', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    const outside = join(appData.root, 'draussen');
    mkdirSync(join(shared, 'unter'), { recursive: true });
    mkdirSync(outside);
    writeFileSync(join(shared, 'notiz.txt'), Array.from({ length: 120 }, (_, i) => `Zeile ${i + 1}`).join('\n'));
    writeFileSync(join(shared, 'unter', 'plan.md'), '# Plan\n');
    writeFileSync(join(outside, 'geheim.txt'), 'VERTRAULICH');
    symlinkSync(join(outside, 'geheim.txt'), join(shared, 'link.txt'));
    appData.writeState({
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
      permissions: { [join(shared, 'unter')]: 'green' },
    });

    const { client } = await connect(appData);
    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true);
      assert.equal(result.content.length, 1);
      return result.content[0].text;
    };

    const list = await call('tarvo_list_files', {});
    const lines = list.split('\n');
    assert.equal(lines[0], 'Dateien 1-2 von 2:');
    assert.equal(lines[2], `📁 Geteilt [${shared}]:`);
    assert.deepEqual(lines.slice(3).sort(), ['  ✏ unter/plan.md', '  👁 notiz.txt']);
    assert.ok(!list.includes('link.txt'));

    const tree = await call('tarvo_list_files', { format: 'tree', name_pattern: 'PLAN' });
    assert.equal(
      tree,
      `1 Dateien (gefiltert):\n\n📁 Geteilt (1 Dateien)\n  ${shared}\n  └── 📁 unter/ (1 Dateien)\n` +
        '      └── [✏️] plan.md\n\nLegende: 👁=lesen 📋=kopieren ✏️=bearbeiten 🛡️=bearbeiten+backup 🚫=gesperrt',
    );

    const range = await call('tarvo_read_file_lines', { path: join(shared, 'notiz.txt'), from_line: 99, to_line: 101 });
    assert.equal(range, `Zeilen 99-101 von 120 in ${join(shared, 'notiz.txt')}:\n  99 | Zeile 99\n 100 | Zeile 100\n 101 | Zeile 101`);

    const past = await call('tarvo_read_file_lines', { path: join(shared, 'notiz.txt'), from_line: 121 });
    assert.equal(past, '⚠ Zeile 121 existiert nicht (Datei hat 120 Zeilen).');

    const link = await call('tarvo_read_file_lines', { path: join(shared, 'link.txt') });
    assert.equal(link, '⚠ Zugriff verweigert (rot).');

    await client.close();
  } finally {
    appData.remove();
  }
});
