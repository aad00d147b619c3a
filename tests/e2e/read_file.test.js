// read_file through the official MCP SDK client against "tarvo --mcp": a text file, a
// picture (answered as an image content item) and a Word document (its extracted text),
// all from a shared folder set up in the state file, plus a refusal outside it; and
// workbooks built in the test whose texts are stored in their cells (inline strings).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import { zip } from './zip.js';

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
    copyFileSync(join(here, '../files/data/bericht.docx'), join(shared, 'bericht.docx'));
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

// Names copied from a Mac are often decomposed on disk (NFD); an AI types them composed.
test('the SDK client reads a decomposed name by the name the listing shows and by its composed form', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    const folder = '\u00d6rdner'.normalize('NFD');
    const name = '\u00dcbergabe.txt'.normalize('NFD');
    mkdirSync(join(shared, folder), { recursive: true });
    writeFileSync(join(shared, folder, name), 'Übergabe-Inhalt');
    appData.writeState({
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
      permissions: { [shared]: 'green' },
    });

    const { client } = await connect(appData);
    const call = (name, args) => client.callTool({ name: `tarvo_${name}`, arguments: args });
    const listing = await call('list_files', { folder: shared });
    assert.ok(listing.content[0].text.includes(`${folder}/${name}`), listing.content[0].text);
    for (const spelled of [join(shared, folder, name), join(shared, folder, name).normalize('NFC')]) {
      const read = await call('read_file', { path: spelled });
      assert.deepEqual(read.content, [{ type: 'text', text: 'Übergabe-Inhalt' }]);
    }
    const written = await call('write_file', { path: join(shared, folder, name).normalize('NFC'), content: 'neu' });
    assert.ok(written.content[0].text.startsWith('✅'), written.content[0].text);
    assert.equal(readFileSync(join(shared, folder, name), 'utf8'), 'neu');

    await client.close();
  } finally {
    appData.remove();
  }
});

// A name that is no UTF-8 beside its twin holding U+FFFD, and one holding a line feed: the
// listing shows each in the spelling that reads it back, one name a line.
test('the SDK client reads a name that is no text by the spelling the listing shows, never its twin', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    mkdirSync(shared);
    writeFileSync(Buffer.concat([Buffer.from(join(shared, 'kaputt')), Buffer.from([0xff]), Buffer.from('.txt')]), 'echt');
    writeFileSync(join(shared, 'kaputt\ufffd.txt'), 'zwilling');
    writeFileSync(join(shared, 'zeile.txt\numbruch.txt'), 'zeile');
    writeFileSync(join(shared, 'zeile.txt'), 'andere');
    appData.writeState({
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
      permissions: { [shared]: 'green' },
    });

    const { client } = await connect(appData);
    const call = (name, args) => client.callTool({ name: `tarvo_${name}`, arguments: args });
    const lines = (await call('list_files', { folder: shared })).content[0].text.split('\n');
    for (const line of ['  ✏ kaputt%FF.txt', '  ✏ kaputt\ufffd.txt', '  ✏ zeile.txt%0Aumbruch.txt', '  ✏ zeile.txt']) {
      assert.ok(lines.includes(line), `${line}\n${lines.join('\n')}`);
    }
    assert.ok(!lines.some((line) => line.startsWith('umbruch')), lines.join('\n'));
    const cases = [['kaputt%FF.txt', 'echt'], ['kaputt\ufffd.txt', 'zwilling'], ['zeile.txt%0Aumbruch.txt', 'zeile']];
    for (const [spelled, content] of cases) {
      const read = await call('read_file', { path: join(shared, spelled) });
      assert.deepEqual(read.content, [{ type: 'text', text: content }]);
    }

    await client.close();
  } finally {
    appData.remove();
  }
});

// A workbook of one sheet with these rows, and the shared strings when given.
function workbook(rows, sharedStrings) {
  const members = {
    'xl/worksheets/sheet1.xml': `<worksheet><sheetData>${rows}</sheetData></worksheet>`,
  };
  if (sharedStrings) members['xl/sharedStrings.xml'] = `<sst>${sharedStrings}</sst>`;
  return zip(members);
}

test('the SDK client reads the texts of workbooks that store them in their cells', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    mkdirSync(shared);
    appData.writeState({ items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }] });
    const inline = (text, attributes = '') => `<c t="inlineStr"${attributes}><is>${text}</is></c>`;
    const cases = [
      {
        name: 'inline strings beside numbers',
        bytes: workbook(
          `<row r="1">${inline('<t>Rechnung</t>', ' r="A1"')}<c r="B1"><v>120</v></c></row>` +
            `<row r="2">${inline('<t xml:space="preserve">Miete </t>', ' r="A2" s="1"')}<c r="B2"><v>800</v></c></row>`,
        ),
        text: 'Rechnung\t120\nMiete \t800',
      },
      {
        name: 'inline and shared strings in one row',
        bytes: workbook(`<row r="1"><c t="s"><v>0</v></c>${inline('<t>inline</t>')}</row>`, '<si><t>geteilt</t></si>'),
        text: 'geteilt\tinline',
      },
      {
        // Of formatted runs the first text counts, as for a shared string.
        name: 'formatted runs',
        bytes: workbook(`<row r="1">${inline('<r><rPr><b/></rPr><t>fett</t></r><r><t> normal</t></r>')}</row>`),
        text: 'fett',
      },
      {
        name: 'a second sheet',
        bytes: zip({
          'xl/worksheets/sheet1.xml': `<worksheet><sheetData><row r="1">${inline('<t>eins</t>')}</row></sheetData></worksheet>`,
          'xl/worksheets/sheet2.xml': `<worksheet><sheetData><row r="1">${inline('<t>zwei</t>')}</row></sheetData></worksheet>`,
        }),
        text: 'eins\n\n--- Sheet 2 ---\nzwei',
      },
    ];

    const { client } = await connect(appData);
    for (const [i, c] of cases.entries()) {
      const path = join(shared, `tabelle${i}.xlsx`);
      writeFileSync(path, c.bytes);
      const result = await client.callTool({ name: 'tarvo_read_file', arguments: { path } });
      assert.notEqual(result.isError, true, c.name);
      assert.equal(result.content.length, 1, c.name);
      assert.equal(result.content[0].text, `[Office] tabelle${i}.xlsx (${c.bytes.length} B)\n\n${c.text}`, c.name);
    }
    await client.close();
  } finally {
    appData.remove();
  }
});
