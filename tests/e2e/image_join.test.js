// bild_zusammenfuegen through the official MCP SDK client against "tarvo --mcp": three
// PNGs of different widths joined below each other (brought to the widest, with spacing
// and a margin on a white background), and the same three side by side as JPEG.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';
import { png, pngSize } from './png.js';

test('the SDK client joins three pictures', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Bilder');
    mkdirSync(shared);
    const pictures = [
      ['rot.png', 40, 20, [200, 0, 0]],
      ['gruen.png', 20, 20, [0, 200, 0]],
      ['blau.png', 80, 10, [0, 0, 200]],
    ].map(([name, w, h, colour]) => {
      const path = join(shared, name);
      writeFileSync(path, png(w, h, () => colour));
      return path;
    });
    appData.writeState({
      items: [{ type: 'folder', name: 'Bilder', path: shared, kiActive: true }],
      permissions: { [shared]: 'green' },
    });

    const { client } = await connect(appData);
    const joinPictures = (args) => client.callTool({ name: 'tarvo_bild_zusammenfuegen', arguments: args });

    // All brought to 80 wide: 80 x 40, 80 x 80, 80 x 10; two gaps of 5 and a margin of 2.
    const below = await joinPictures({ bilder: pictures, abstand: 5, rand: 2, hintergrund: 'weiss' });
    const out = join(shared, 'rot-zusammengefuegt.png');
    const bytes = readFileSync(out);
    assert.deepEqual(below.content, [
      {
        type: 'text',
        text: `✅ Zusammengefuegt (3 Bilder untereinander): 84 x 144 Bildpunkte\n  ${out} (${bytes.length} B)`,
      },
    ]);
    assert.deepEqual(pngSize(bytes), [84, 144]);
    assert.notEqual(below.isError, true);

    // Side by side as JPEG with a transparent background: filled white, with the note.
    const target = join(shared, 'reihe.jpg');
    const beside = await joinPictures({
      bilder: pictures,
      richtung: 'nebeneinander',
      angleichen: false,
      hintergrund: 'transparent',
      ziel: target,
    });
    assert.match(beside.content[0].text, /^✅ Zusammengefuegt \(3 Bilder nebeneinander\): 140 x 20 Bildpunkte\n/);
    assert.match(beside.content[0].text, /Hinweis: JPEG kann keine Transparenz — der freie Bereich wurde weiss gefuellt\.$/);
    assert.deepEqual([...readFileSync(target).subarray(0, 3)], [0xff, 0xd8, 0xff]);

    await client.close();
  } finally {
    appData.remove();
  }
});
