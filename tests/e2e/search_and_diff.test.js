// search_in_files and diff_files through the official MCP SDK client against
// "tarvo --mcp": a content search with its head line and snippets, a name search that
// shows levels, a search that never reaches a file behind a link that leads out, and a
// line diff of two shared files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';

test('the SDK client searches shared files and compares two of them', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    const outside = join(appData.root, 'draussen');
    mkdirSync(join(shared, 'unter'), { recursive: true });
    mkdirSync(outside);
    writeFileSync(join(shared, 'notiz.txt'), 'Einkauf\r\n  TODO: Milch holen  \r\nfertig\r\n');
    writeFileSync(join(shared, 'unter', 'plan.md'), 'a\nb\nc\n');
    writeFileSync(join(shared, 'unter', 'plan2.md'), 'a\nx\nc\n');
    writeFileSync(join(outside, 'geheim.txt'), 'todo VERTRAULICH');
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

    const found = await call('tarvo_search_in_files', { query: 'todo' });
    assert.equal(found, `1 Treffer in Inhalten (vollstaendig):\n\n${join(shared, 'notiz.txt')}:2: TODO: Milch holen`);
    assert.ok(!found.includes('VERTRAULICH'));

    const names = await call('tarvo_search_in_files', { query: 'PLAN', name_only: true, folder: 'geteilt' });
    const lines = names.split('\n');
    assert.equal(lines[0], '2 Treffer in Dateinamen (vollstaendig):');
    assert.deepEqual(lines.slice(2).sort(), [
      `[green] ${join(shared, 'unter', 'plan.md')}`,
      `[green] ${join(shared, 'unter', 'plan2.md')}`,
    ]);

    const none = await call('tarvo_search_in_files', { query: 'Milch', file_extension: 'md' });
    assert.equal(none, "Keine Treffer fuer 'Milch' (in Inhalten).");

    const diff = await call('tarvo_diff_files', {
      path_a: join(shared, 'unter', 'plan.md'),
      path_b: join(shared, 'unter', 'plan2.md'),
      context_lines: 0,
    });
    assert.equal(
      diff,
      '--- plan.md\n+++ plan2.md\n\n@@ Zeile A:2 / B:2 @@\n-b\n+x\n\nZusammenfassung: 1 Zeile(n) entfernt, 1 Zeile(n) hinzugefuegt',
    );

    const outsideDiff = await call('tarvo_diff_files', { path_a: join(shared, 'notiz.txt'), path_b: join(outside, 'geheim.txt') });
    assert.equal(outsideDiff, `⚠ Datei B nicht in aktivem Tarvo-Ordner: ${join(outside, 'geheim.txt')}`);

    await client.close();
  } finally {
    appData.remove();
  }
});
