// bild_zuschneiden through the official MCP SDK client against "tarvo --mcp": a manual
// cut of a PNG written beside it, a border trim written as JPEG through "ziel", and a
// target outside the shared folder refused, all in a green shared folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';
import { png, pngSize } from './png.js';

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
