// save_file_chunked through the official MCP SDK client against "tarvo --mcp": a 2 MB
// binary file sent as Base64 in pieces, out of order, checked against its size and
// SHA-256 and written byte for byte; a wrong digest writes nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';

// Bytes of every value, so that a slip at a chunk boundary would show.
function binary(size) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 7 + Math.floor(i / 251)) & 0xff;
  return bytes;
}

test('a 2 MB binary arrives in chunks and is written byte for byte', async () => {
  const appData = makeAppData();
  try {
    const shared = join(appData.root, 'Geteilt');
    mkdirSync(shared);
    appData.writeState({
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
      permissions: { [shared]: 'green' },
    });
    const { client } = await connect(appData);
    const send = (args) => client.callTool({ name: 'tarvo_save_file_chunked', arguments: args });

    const bytes = binary(2 * 1024 * 1024);
    const text = bytes.toString('base64');
    // A piece size that splits Base64 groups of four: only the joined text is decoded.
    const size = 262_143;
    const chunks = [];
    for (let at = 0; at < text.length; at += size) chunks.push(text.slice(at, at + size));
    const total = chunks.length;
    const target = join(shared, 'daten.bin');
    const common = { path: target, session_id: 'gross', total_chunks: total };
    const sha = createHash('sha256').update(bytes).digest('hex');

    const started = await send({ ...common, chunk_index: 0, chunk: chunks[0], expected_bytes: bytes.length,
                                 expected_sha256: sha.toUpperCase() });
    assert.equal(started.content[0].text,
                 `Session 'gross' gestartet. Chunk 0/${total - 1} empfangen (${chunks[0].length} Base64-Zeichen).`);
    // The rest from the last to the second: the session completes on chunk 1.
    for (let i = total - 1; i >= 2; i--) {
      const answer = await send({ ...common, chunk_index: i, chunk: chunks[i] });
      assert.equal(answer.content[0].text,
                   `Chunk ${i}/${total - 1} empfangen (${chunks[i].length} Base64-Zeichen; ${total - i + 1}/${total} Chunks gesamt).`);
    }
    assert.equal(existsSync(target), false);
    const done = await send({ ...common, chunk_index: 1, chunk: chunks[1] });
    assert.equal(done.content[0].text, `✅ neu erstellt (base64 → binär, 2.00 MB, ${total} Chunks)`);
    assert.ok(readFileSync(target).equals(bytes));

    // A wrong digest: nothing is written and the session is gone.
    const other = join(shared, 'falsch.bin');
    await send({ path: other, session_id: 'falsch', total_chunks: 2, chunk_index: 0, chunk: text.slice(0, 4000),
                 expected_sha256: sha });
    await assert.rejects(
      send({ path: other, session_id: 'falsch', total_chunks: 2, chunk_index: 1, chunk: text.slice(4000, 8000) }),
      /Integritaetsfehler \(chunked\): SHA-256 erwartet/);
    assert.equal(existsSync(other), false);
    await assert.rejects(
      send({ path: other, session_id: 'falsch', total_chunks: 2, chunk_index: 1, chunk: 'AAAA' }),
      /Session 'falsch' nicht gefunden/);

    await client.close();
  } finally {
    appData.remove();
  }
});
