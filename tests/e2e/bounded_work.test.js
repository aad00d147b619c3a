// Work that a caller can make large stays bounded, through the real server ("tarvo --mcp"
// with the SDK client): ten-megabyte path arguments neither fill nor rotate the activity
// log, open chunk sessions hold no more than their caps however many slots they ask for,
// and diff_files of large files does not hold them. Peak memory is the server's VmHWM;
// the bounds asserted are generous multiples, the figures are printed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, openSync, writeSync, closeSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect, shareOneFolder } from './harness.js';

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
