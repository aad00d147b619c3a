// write_file overwriting a 1 MB text file through `tarvo --mcp`, at level green and at
// level teal (with the backup step that is installed at start-up), beside
// @modelcontextprotocol/server-filesystem's write_file on the same folder in one run.
// Medians and ratios; run by hand (machines are shared):
//   node bench/write_bench.mjs [build/app/tarvo]
// The peer comes from tests/e2e (npm ci there first).
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { connect, median } from './mcp_pipes.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const tarvo = resolve(process.argv[2] ?? join(here, '../build/app/tarvo'));
const peer = join(here, '../tests/e2e/node_modules/@modelcontextprotocol/server-filesystem/dist/index.js');
const RUNS = 21;

const root = mkdtempSync(join(tmpdir(), 'tarvo-write-bench-'));
const folder = join(root, 'ablage');
const appData = join(root, 'appdata');
mkdirSync(folder);
mkdirSync(join(appData, 'studio.velmar.zub'), { recursive: true });
mkdirSync(join(root, 'config'));
const files = { green: join(folder, 'gruen.txt'), teal: join(folder, 'teal.txt'), peer: join(folder, 'peer.txt') };
for (const path of Object.values(files)) writeFileSync(path, 'alt\n');
writeFileSync(join(appData, 'studio.velmar.zub', 'tarvo-state.json'), JSON.stringify({
  items: [{ type: 'folder', name: 'Ablage', path: folder, kiActive: true }],
  permissions: { [folder]: 'green', [files.teal]: 'teal' },
}, null, 2));
const env = { APPDATA: appData, XDG_CONFIG_HOME: join(root, 'config'), HOME: root, PATH: process.env.PATH };

// 1 MiB of text in lines, a little different on every call.
const content = (i) => (`Zeile ${i} ` + 'x'.repeat(60) + '\n').repeat(16000).slice(0, 1 << 20);

async function overwrite(server, tool, path) {
  const running = await connect(server);
  const times = [];
  for (let i = 0; i < RUNS; ++i) {
    const t0 = process.hrtime.bigint();
    const answer = await running.request('tools/call', { name: tool, arguments: { path, content: content(i) } });
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    if (!answer.result || answer.result.isError) throw new Error(JSON.stringify(answer).slice(0, 300));
    if (statSync(path).size !== 1 << 20) throw new Error(`${path} was not written whole`);
  }
  await running.stop();
  return median(times);
}

try {
  const tarvoServer = { command: tarvo, args: ['--mcp', '--ki=bench'], env };
  const green = await overwrite(tarvoServer, 'tarvo_write_file', files.green);
  const teal = await overwrite(tarvoServer, 'tarvo_write_file', files.teal);
  const other = await overwrite({ command: process.execPath, args: [peer, folder], env }, 'write_file', files.peer);
  console.log(`medians of ${RUNS} calls, 1 MiB text overwritten each time`);
  console.log('| measure | ms | / server-filesystem |');
  console.log('|---|---|---|');
  console.log(`| tarvo write_file, green | ${green.toFixed(2)} | ${(green / other).toFixed(3)} |`);
  console.log(`| tarvo write_file, teal (with backup) | ${teal.toFixed(2)} | ${(teal / other).toFixed(3)} |`);
  console.log(`| server-filesystem write_file | ${other.toFixed(2)} | 1.000 |`);
} finally {
  rmSync(root, { recursive: true, force: true });
}
