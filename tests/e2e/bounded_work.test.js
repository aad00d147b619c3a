// Work that a caller can make large stays bounded, through the real server ("tarvo --mcp"
// with the SDK client): ten-megabyte path arguments neither fill nor rotate the activity
// log, open chunk sessions hold no more than their caps however many slots they ask for,
// diff_files of large files does not hold them, and read_file of Office documents of
// every kind stays within 256 MiB however large the file (sparse, 1.2 GB), a member or
// its text. Peak memory is the server's VmHWM; the bounds asserted are generous
// multiples where the figure is not the promise itself, the figures are printed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, openSync, writeSync, closeSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect, shareOneFolder } from './harness.js';
import { deflatedMember, storedMember, writeSparseZip } from './zip.js';

const MiB = 1 << 20;

// The server's peak resident memory so far, in bytes.
function peakBytes(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmHWM:'));
  return Number(line.split(/\s+/)[1]) * 1024;
}

async function withServer(run) {
  const appData = makeAppData();
  const shared = shareOneFolder(appData);
  const { client, transport } = await connect(appData);
  try {
    await run({ appData, shared, client, pid: transport.pid });
  } finally {
    await client.close();
    appData.remove();
  }
}

test('ten-megabyte paths leave the activity log whole and unrotated', async () => {
  await withServer(async ({ appData, shared, client, pid }) => {
    const call = (name, args) => client.callTool({ name, arguments: args });
    await call('tarvo_read_file', { path: join(shared, 'vorher.txt') });
    const huge = join(shared, 'x'.repeat(10 * MiB));
    for (let i = 0; i < 3; i++) await call('tarvo_read_file', { path: huge });
    await call('tarvo_read_file', { path: join(shared, 'nachher.txt') });

    assert.ok(!existsSync(join(appData.appDir, 'tarvo-activity-log.1.jsonl')), 'not rotated');
    const lines = readFileSync(join(appData.appDir, 'tarvo-activity-log.jsonl'), 'utf8').trimEnd().split('\n');
    assert.equal(lines.length, 5);
    let previous = '';
    for (const line of lines) {
      assert.ok(line.length < 4096, `an entry of ${line.length} bytes`);
      const entry = JSON.parse(line);
      const { h } = entry;
      delete entry.h;
      // The chain: SHA-256 over the previous hash, "\n" and the entry's compact text
      // (members in byte order, as the program writes them).
      const sorted = Object.fromEntries(Object.keys(entry).sort().map((k) => [k, entry[k]]));
      assert.equal(h, createHash('sha256').update(`${previous}\n${JSON.stringify(sorted)}`).digest('hex'));
      previous = h;
    }
    const paths = lines.map((l) => JSON.parse(l).path);
    assert.ok(paths[0].endsWith('vorher.txt'));
    assert.equal(paths[1], `${huge.slice(0, 256)}…${huge.slice(-256)}`);
    assert.ok(paths[4].endsWith('nachher.txt'));
    console.log(`[ info ] activity log: 3 calls with 10 MiB paths, server peak ${(peakBytes(pid) / MiB).toFixed(0)} MiB`);
  });
});

test('500 chunk sessions of 100000 slots each stay within the store cap', async () => {
  await withServer(async ({ shared, client, pid }) => {
    const before = peakBytes(pid);
    const answers = {};
    for (let i = 0; i < 500; i++) {
      // The caps answer as JSON-RPC errors (-32602), which the client throws.
      const text = await client.callTool({
        name: 'tarvo_save_file_chunked',
        arguments: { path: join(shared, `teil${i}.bin`), session_id: `s${i}`, chunk_index: 0, total_chunks: 100000, chunk: '' },
      }).then((result) => result.content[0].text, (error) => error.message);
      const kind = text.startsWith(`Session 's${i}' gestartet`) ? 'gestartet' : text;
      answers[kind] = (answers[kind] ?? 0) + 1;
    }
    const peak = peakBytes(pid);
    // 256 MiB of store cap, the slots counted at 64 bytes each: about 41 such sessions.
    assert.ok(answers.gestartet > 30 && answers.gestartet <= 64, JSON.stringify(answers));
    assert.ok(peak - before < 400 * MiB, `grew by ${((peak - before) / MiB).toFixed(0)} MiB`);
    console.log(`[ info ] chunk sessions: ${JSON.stringify(answers)}; server peak ${(before / MiB).toFixed(0)} -> ` +
                `${(peak / MiB).toFixed(0)} MiB`);
  });
});

test('diff_files of two large files answers without holding them', async () => {
  await withServer(async ({ shared, client, pid }) => {
    // 64 blocks of 25,000 lines of 40 bytes, and one last line that differs.
    const block = Buffer.from(`${'x'.repeat(39)}\n`.repeat(25000));
    const write = (name, last) => {
      const fd = openSync(join(shared, name), 'w');
      for (let i = 0; i < 64; i++) writeSync(fd, block);
      writeSync(fd, last);
      closeSync(fd);
    };
    write('a.txt', 'Ende A\n');
    write('b.txt', 'Ende B\n');
    const before = peakBytes(pid);
    const result = await client.callTool({
      name: 'tarvo_diff_files', arguments: { path_a: join(shared, 'a.txt'), path_b: join(shared, 'b.txt') },
    });
    const peak = peakBytes(pid);
    const lines = 64 * 25000 + 1;
    assert.equal(result.content[0].text,
      'Dateien zu gross fuer zeilenweisen Diff (Limit: 1000 Zeilen).\n' +
      `  A: a.txt (${lines} Zeilen)\n  B: b.txt (${lines} Zeilen)\n  Nur in A: ~1 Zeilen\n  Nur in B: ~1 Zeilen`);
    // Holding both would take 128 MB and more.
    assert.ok(peak - before < 32 * MiB, `grew by ${((peak - before) / MiB).toFixed(0)} MiB`);
    console.log(`[ info ] diff_files of 2 x 64 MB: server peak ${(before / MiB).toFixed(0)} -> ${(peak / MiB).toFixed(0)} MiB`);
  });
});

// ---- Office documents ---------------------------------------------------------------

const GB12 = 1_200_000_000; // "1.1 GB" in the answer's heading

// The first `limit` bytes of `text`, stepped back to a character boundary, as read_file
// cuts an Office text.
function cutAtCharBoundary(text, limit) {
  const bytes = Buffer.from(text, 'utf8');
  if (bytes.length <= limit) return text;
  let end = limit;
  while (end > 0 && (bytes[end] & 0xc0) === 0x80) end--;
  return bytes.subarray(0, end).toString('utf8');
}

// The body read_file gives for an Office text that starts with `start` (at least 50,001
// bytes of it) and is `full` bytes long.
function cutBody(start, full) {
  return `${cutAtCharBoundary(start, 50000)}\n\n[Gekuerzt: 50000 von ${full} Zeichen]`;
}

const bytesOf = (text) => Buffer.byteLength(text, 'utf8');

// Each document: how to write it into the shared folder, and the answer's text after
// the heading "[Office] name (size)\n\n".
const officeDocuments = [
  {
    name: 'gross.docx',
    about: 'sparse 1.2 GB, small document.xml',
    async write(path) {
      const xml = '<w:document><w:body><w:p><w:r><w:t>Kleiner Text</w:t></w:r></w:p>' +
        '<w:p><w:r><w:t xml:space="preserve">Zweiter Absatz</w:t></w:r></w:p></w:body></w:document>';
      writeSparseZip(path, [storedMember('[Content_Types].xml', '<Types/>'), storedMember('word/document.xml', xml)], GB12);
      return 'Kleiner Text\nZweiter Absatz';
    },
  },
  {
    name: 'lang.docx',
    about: 'sparse 1.2 GB, 400 MB document.xml',
    async write(path) {
      const line = 'Eine Zeile über Äpfel';
      const paragraph = `<w:p w:rsidR="00A1"><w:r><w:rPr><w:b/></w:rPr><w:t>${line}</w:t></w:r></w:p>`;
      const perBlock = 8192;
      const blocks = Math.ceil((400 << 20) / (bytesOf(paragraph) * perBlock));
      const member = await deflatedMember('word/document.xml', paragraph.repeat(perBlock), blocks);
      writeSparseZip(path, [member], GB12);
      const paragraphs = perBlock * blocks;
      return cutBody(`${line}\n`.repeat(4000), paragraphs * (bytesOf(line) + 1) - 1);
    },
  },
  {
    name: 'tabelle.xlsx',
    about: '45 MB of shared strings, 200 MB sheet',
    async write(path) {
      const shared = 'Ein gemeinsamer Text, der in der Tabelle oft vorkommt: Größe';
      const sharedXml = `<si><t>${shared}</t></si>`;
      const sharedCount = 16384 * Math.ceil((45 << 20) / (bytesOf(shared) * 16384));
      const row = '<row r="7"><c r="A7" t="s"><v>123</v></c><c r="B7"><v>42</v></c></row>';
      const rowBlocks = Math.ceil((200 << 20) / (bytesOf(row) * 8192));
      const members = [
        await deflatedMember('xl/sharedStrings.xml', sharedXml.repeat(16384), sharedCount / 16384),
        await deflatedMember('xl/worksheets/sheet1.xml', row.repeat(8192), rowBlocks),
      ];
      writeSparseZip(path, members, 64 << 20);
      const rows = 8192 * rowBlocks;
      return cutBody(`${shared}\t42\n`.repeat(1000), rows * (bytesOf(shared) + 4) - 1);
    },
  },
  {
    name: 'zuviel.xlsx',
    about: '100 MB of shared strings, past the table cap',
    async write(path) {
      const sharedXml = '<si><t>Text, der den Speicher fuellen soll, wenn er oft genug vorkommt</t></si>';
      const blocks = Math.ceil((100 << 20) / (bytesOf(sharedXml) * 16384));
      writeSparseZip(path, [await deflatedMember('xl/sharedStrings.xml', sharedXml.repeat(16384), blocks)], 64 << 20);
      return '[Textextraktion fehlgeschlagen: sharedStrings: Tabelle zu gross (mehr als 67108864 Bytes Text)]';
    },
  },
  {
    name: 'folien.pptx',
    about: '2000 slides, one of them 200 MB',
    async write(path) {
      const point = '<a:p><a:r><a:rPr lang="de-DE"/><a:t>Punkt</a:t></a:r></a:p>';
      const blocks = Math.ceil((200 << 20) / (bytesOf(point) * 8192));
      const members = [await deflatedMember('ppt/slides/slide1.xml', point.repeat(8192), blocks)];
      const names = [];
      for (let n = 2; n <= 2000; n++) {
        members.push(storedMember(`ppt/slides/slide${n}.xml`, `<p:sld><a:t>Folie ${n}</a:t></p:sld>`));
        names.push({ name: `ppt/slides/slide${n}.xml`, text: `Folie ${n} ` });
      }
      writeSparseZip(path, members, 64 << 20);
      // Slide 1 sorts first; the others follow in byte order of their names.
      names.sort((a, b) => Buffer.compare(Buffer.from(a.name), Buffer.from(b.name)));
      let full = 8192 * blocks * 'Punkt '.length + 1;
      names.forEach((slide, i) => { full += bytesOf(`\n--- Slide ${i + 2} ---\n${slide.text}\n`); });
      return cutBody('Punkt '.repeat(9000), full - 2); // the last slide's " \n" is trimmed
    },
  },
  {
    name: 'inhalt.odt',
    about: '300 MB content.xml',
    async write(path) {
      const words = 'Wort und noch ein Wört';
      const paragraph = `<text:p text:style-name="P1">${words}</text:p>`;
      const blocks = Math.ceil((300 << 20) / (bytesOf(paragraph) * 8192));
      const members = [
        storedMember('mimetype', 'application/vnd.oasis.opendocument.text'),
        await deflatedMember('content.xml', paragraph.repeat(8192), blocks),
      ];
      writeSparseZip(path, members, 64 << 20);
      const count = 8192 * blocks;
      return cutBody(`${words} `.repeat(3000), count * (bytesOf(words) + 1) - 1);
    },
  },
];

for (const doc of officeDocuments) {
  test(`read_file of ${doc.name} (${doc.about}) stays within 256 MiB`, async () => {
    await withServer(async ({ shared, client, pid }) => {
      const path = join(shared, doc.name);
      const body = await doc.write(path);
      const size = statSync(path).size;
      const started = process.hrtime.bigint();
      const result = await client.callTool({ name: 'tarvo_read_file', arguments: { path } });
      const millis = Number(process.hrtime.bigint() - started) / 1e6;
      const peak = peakBytes(pid);
      const heading = `[Office] ${doc.name} (${size >= 1 << 30 ? '1.1 GB' : '64.0 MB'})\n\n`;
      assert.equal(result.content.length, 1);
      assert.equal(result.content[0].text, heading + body);
      assert.ok(peak < 256 * MiB, `server peak ${(peak / MiB).toFixed(0)} MiB`);
      console.log(`[ info ] read_file ${doc.name} (${doc.about}): ${millis.toFixed(0)} ms, server peak ` +
                  `${(peak / MiB).toFixed(0)} MiB`);
    });
  });
}
