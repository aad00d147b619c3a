// search_in_files and diff_files through the official MCP SDK client against
// "tarvo --mcp": a content search with its head line and snippets, a name search that
// shows levels, a search that never reaches a file behind a link that leads out, and a
// line diff of two shared files; and the note lines that count the Office documents,
// other binary files and non-UTF-8 files a content search did not search.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import { zip } from './zip.js';

const here = dirname(fileURLToPath(import.meta.url));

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

test('a content search names the files it did not search and keeps its status word', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    mkdirSync(shared);
    writeFileSync(join(shared, 'notiz.txt'), 'Rechnung bezahlt\n');
    // Both documents hold the word, but their content is not searched.
    copyFileSync(join(here, '../files/data/bericht.docx'), join(shared, 'bericht.docx'));
    writeFileSync(
      join(shared, 'tabelle.xlsx'),
      zip({
        'xl/worksheets/sheet1.xml':
          '<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Rechnung</t></is></c></row>' +
          '</sheetData></worksheet>',
      }),
    );
    appData.writeState({ items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }] });

    const office =
      '\nHinweis: 2 Datei(en) nicht durchsucht, weil sie Office-Dokumente oder andere Binaerdateien sind - ' +
      'read_file liest den Text eines Office-Dokuments.';
    const latin1 = '\nHinweis: 1 Datei(en) nicht durchsucht, weil sie kein gueltiges UTF-8 sind.';
    const hit = `1 Treffer in Inhalten (vollstaendig):\n\n${join(shared, 'notiz.txt')}:1: Rechnung bezahlt`;
    const cases = [
      { name: 'hits: the status word stays', args: { query: 'rechnung' }, text: hit + office },
      { name: 'no hits', args: { query: 'Mahnung' }, text: "Keine Treffer fuer 'Mahnung' (in Inhalten)." + office },
      {
        name: 'no hits in a folder',
        args: { query: 'Mahnung', folder: 'Geteilt' },
        text: "Keine Treffer fuer 'Mahnung' in 'Geteilt' (in Inhalten)." + office,
      },
      { name: 'the extension filter passes no document', args: { query: 'rechnung', file_extension: 'txt' }, text: hit },
      {
        name: 'a name search reads no content',
        args: { query: 'tabelle', name_only: true },
        text: `1 Treffer in Dateinamen (vollstaendig):\n\n[yellow] ${join(shared, 'tabelle.xlsx')}`,
      },
      {
        name: 'a Latin-1 file too',
        before: () => writeFileSync(join(shared, 'alt.txt'), Buffer.from('Rechnung M\xfcller\n', 'latin1')),
        args: { query: 'rechnung' },
        text: hit + office + latin1,
      },
    ];

    const { client } = await connect(appData);
    for (const c of cases) {
      c.before?.();
      const result = await client.callTool({ name: 'tarvo_search_in_files', arguments: c.args });
      assert.notEqual(result.isError, true, c.name);
      assert.deepEqual(result.content, [{ type: 'text', text: c.text }], c.name);
    }
    // What the note points to: read_file gives the document's text.
    const read = await client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, 'tabelle.xlsx') } });
    assert.match(read.content[0].text, /\n\nRechnung$/);
    await client.close();
  } finally {
    appData.remove();
  }
});
