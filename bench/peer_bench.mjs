// tarvo beside @modelcontextprotocol/server-filesystem, in one run on one generated tree
// of 100,000 files: spawn -> initialize answer, the idle server's peak RSS, and listing
// (tarvo's list_files first page and tree format beside the peer's list_directory and
// directory_tree). Both servers are driven by plain JSON-RPC lines on pipes, so neither
// pays for a client library. Medians and ratios; run by hand (machines are shared):
//   node bench/peer_bench.mjs [build/app/tarvo]
// The peer comes from tests/e2e (npm ci there first).
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { start, connect, initialize, median } from './mcp_pipes.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const tarvo = resolve(process.argv[2] ?? join(here, '../build/app/tarvo'));
const peer = join(here, '../tests/e2e/node_modules/@modelcontextprotocol/server-filesystem/dist/index.js');
const START_RUNS = 21;
const LIST_RUNS = 7;

const root = mkdtempSync(join(tmpdir(), 'tarvo-peer-bench-'));
const tree = join(root, 'baum');
const appData = join(root, 'appdata');
mkdirSync(join(appData, 'studio.velmar.zub'), { recursive: true });
mkdirSync(join(root, 'config'));
// 10 top folders x 100 sub-folders x 100 files.
for (let a = 0; a < 10; ++a) {
  for (let b = 0; b < 100; ++b) {
    const folder = join(tree, `bereich-${a}`, `ordner-${String(b).padStart(3, '0')}`);
    mkdirSync(folder, { recursive: true });
    for (let c = 0; c < 100; ++c) writeFileSync(join(folder, `datei-${c}.txt`), 'x');
  }
}
writeFileSync(join(appData, 'studio.velmar.zub', 'tarvo-state.json'),
  JSON.stringify({ items: [{ type: 'folder', name: 'Baum', path: tree, kiActive: true }] }, null, 2));
const env = { APPDATA: appData, XDG_CONFIG_HOME: join(root, 'config'), HOME: root, PATH: process.env.PATH };

const servers = {
  tarvo: { command: tarvo, args: ['--mcp', '--ki=bench'], env },
  peer: { command: process.execPath, args: [peer, tree], env },
};

const peakRssKiB = (pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function startup(server) {
  const times = [];
  const rss = [];
  for (let i = 0; i < START_RUNS; ++i) {
    const t0 = process.hrtime.bigint();
    const running = start(server);
    const answer = await running.request('initialize', initialize);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    if (!answer.result) throw new Error(JSON.stringify(answer));
    running.notify('notifications/initialized');
    await running.request('ping', {});
    await sleep(200);  // idle
    rss.push(peakRssKiB(running.child.pid));
    await running.stop();
  }
  return { ms: median(times), rssMiB: median(rss) / 1024 };
}

async function timed(server, name, args, check) {
  const running = await connect(server);
  const times = [];
  for (let i = 0; i < LIST_RUNS; ++i) {
    const t0 = process.hrtime.bigint();
    const answer = await running.request('tools/call', { name, arguments: args });
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
    check(answer);
  }
  await running.stop();
  return median(times);
}

const textOf = (answer) => {
  if (!answer.result) throw new Error(JSON.stringify(answer).slice(0, 300));
  return answer.result.content[0].text;
};

try {
  const start_t = await startup(servers.tarvo);
  const start_p = await startup(servers.peer);
  const list_t = await timed(servers.tarvo, 'tarvo_list_files', {}, (a) => {
    if (!textOf(a).startsWith('Dateien 1-300 von 100000:')) throw new Error(textOf(a).slice(0, 200));
  });
  const tree_t = await timed(servers.tarvo, 'tarvo_list_files', { format: 'tree' }, (a) => {
    if (!textOf(a).startsWith('100000 Dateien:')) throw new Error(textOf(a).slice(0, 200));
  });
  const list_p = await timed(servers.peer, 'list_directory', { path: tree }, (a) => textOf(a));
  const tree_p = await timed(servers.peer, 'directory_tree', { path: tree }, (a) => textOf(a));

  const row = (what, t, p, unit) =>
    `| ${what} | ${t.toFixed(unit === 'MiB' ? 1 : 2)} ${unit} | ${p.toFixed(unit === 'MiB' ? 1 : 2)} ${unit} | ${(t / p).toFixed(3)} |`;
  console.log(`medians; start-up of ${START_RUNS} runs, listings of ${LIST_RUNS} calls; tree of 100,000 files`);
  console.log('| measure | tarvo | server-filesystem | tarvo / peer |');
  console.log('|---|---|---|---|');
  console.log(row('spawn -> initialize answer', start_t.ms, start_p.ms, 'ms'));
  console.log(row('idle peak RSS (VmHWM)', start_t.rssMiB, start_p.rssMiB, 'MiB'));
  console.log(row('list_files first page / list_directory (top folder)', list_t, list_p, 'ms'));
  console.log(row('list_files tree / directory_tree (whole tree)', tree_t, tree_p, 'ms'));
} finally {
  rmSync(root, { recursive: true, force: true });
}
