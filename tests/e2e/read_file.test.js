// read_file through the official MCP SDK client against "tarvo --mcp": a text file, a
// picture (answered as an image content item) and a Word document (its extracted text),
// all from a shared folder set up in the state file, plus a refusal outside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';

const here = dirname(fileURLToPath(import.meta.url));

// A 1x1 PNG.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

test('the SDK client reads text, a picture and a Word document from a shared folder', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    mkdirSync(shared);
    writeFileSync(join(shared, 'notiz.txt'), 'Grüße aus Tarvo\nZeile 2\n');
    writeFileSync(join(shared, 'punkt.png'), png);
    copyFileSync(join(here, '../tools_read/data/bericht.docx'), join(shared, 'bericht.docx'));
    appData.writeState({
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
    });

    const { client } = await connect(appData);
    const read = (path) => client.callTool({ name: 'tarvo_read_file', arguments: { path } });

    const text = await read(join(shared, 'notiz.txt'));
    assert.deepEqual(text.content, [{ type: 'text', text: 'Grüße aus Tarvo\nZeile 2\n' }]);
    assert.notEqual(text.isError, true);

    const picture = await read(join(shared, 'punkt.png'));
    assert.deepEqual(picture.content, [
      { type: 'text', text: `[Bild] punkt.png (image/png, ${png.length} B)` },
      { type: 'image', data: png.toString('base64'), mimeType: 'image/png' },
    ]);

    const word = await read(join(shared, 'bericht.docx'));
    assert.deepEqual(word.content, [
      {
        type: 'text',
        text:
          '[Office] bericht.docx (3 KB)\n\nQuartalsbericht\nDie Rechnung für Müller &amp; Söhne ist fällig.\n' +
          'Summe:1.250 €\nPosten\nPreis\n1',
      },
    ]);

    // Outside every shared item: a refusal as text, not an error. (Tarvo's own state file
    // would be refused as red before that.)
    writeFileSync(join(appData.root, 'draussen.txt'), 'draussen');
    const outside = await read(join(appData.root, 'draussen.txt'));
    assert.deepEqual(outside.content, [{ type: 'text', text: '⚠ Datei nicht in aktivem Tarvo-Ordner.' }]);

    await client.close();
  } finally {
    appData.remove();
  }
});
