// bild_zuschneiden through the official MCP SDK client against "tarvo --mcp": a manual
// cut of a PNG written beside it, a border trim written as JPEG through "ziel", and a
// target outside the shared folder refused, all in a green shared folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { makeAppData, connect } from './harness.js';

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) {
    crc ^= b;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(4);
  head.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([head, body, crc]);
}

// An 8-bit RGB PNG whose pixel (x, y) is colour(x, y).
function png(width, height, colour) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const rows = [];
  for (let y = 0; y < height; y++) {
    rows.push(Buffer.from([0]));
    for (let x = 0; x < width; x++) rows.push(Buffer.from(colour(x, y)));
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

test('the SDK client crops pictures in a green shared folder', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Bilder');
    const outside = join(appData.root, 'Draussen');
    mkdirSync(shared);
    mkdirSync(outside);
    // 40 x 30, white with a blue block from (10, 5) to (29, 19).
    const source = join(shared, 'screenshot.png');
    writeFileSync(source, png(40, 30, (x, y) => (x >= 10 && x < 30 && y >= 5 && y < 20 ? [0, 0, 200] : [255, 255, 255])));
    appData.writeState({
      items: [{ type: 'folder', name: 'Bilder', path: shared, kiActive: true }],
      permissions: { [shared]: 'green' },
    });

    const { client } = await connect(appData);
    const crop = (args) => client.callTool({ name: 'tarvo_bild_zuschneiden', arguments: args });

    const manual = await crop({ path: source, x: 5, y: 5, breite: 20, hoehe: 10 });
    const cut = join(shared, 'screenshot-zugeschnitten.png');
    const cutBytes = readFileSync(cut);
    assert.deepEqual(manual.content, [
      { type: 'text', text: `✅ Zugeschnitten: 40 x 30 → 20 x 10\n  ${cut} (${cutBytes.length} B)` },
    ]);
    assert.deepEqual(pngSize(cutBytes), [20, 10]);

    const trimmed = await crop({ path: source, auto_rand: true, ziel: join(shared, 'nur-blau.jpg') });
    assert.match(trimmed.content[0].text, /^✅ Zugeschnitten \(Rand automatisch entfernt\): 40 x 30 → 20 x 15\n/);
    assert.deepEqual([...readFileSync(join(shared, 'nur-blau.jpg')).subarray(0, 3)], [0xff, 0xd8, 0xff]);

    // A target outside the shared folder: a refusal as text, nothing written.
    const refused = await crop({ path: source, breite: 1, hoehe: 1, ziel: join(outside, 'x.png') });
    assert.deepEqual(refused.content, [
      {
        type: 'text',
        text: `⚠ Blockiert: Ziel hat Berechtigung 'yellow' (noetig: gruen oder teal). Ziel: ${join(outside, 'x.png')}`,
      },
    ]);
    assert.equal(existsSync(join(outside, 'x.png')), false);
    assert.notEqual(refused.isError, true);

    await client.close();
  } finally {
    appData.remove();
  }
});
