// The server's speed beside its floors, in one run: each row's two benchmarks run in the
// same program run (medians of the repetitions), and the table prints their ratio beside
// the goal and the load average while that program ran. Run by hand, best on a quiet
// machine (the figures are relative, the machines shared):
//   node bench/speed_table.mjs [build] [repetitions] [--before OTHER_TARVO] [--only PROGRAM,...]
// `build` is the CMake build folder holding bench/ and app/tarvo (default: build). With
// --before, every row is measured with that server binary as well (same benchmark
// programs, same run), and the table shows both ratios side by side. With --only, just
// the rows of the named programs (state_stats names the strace row).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { median } from './mcp_pipes.mjs';

const args = process.argv.slice(2);
const beforeAt = args.indexOf('--before');
const before = beforeAt >= 0 ? resolve(args.splice(beforeAt, 2)[1]) : null;
const onlyAt = args.indexOf('--only');
const only = onlyAt >= 0 ? new Set(args.splice(onlyAt, 2)[1].split(',')) : null;
const build = resolve(args[0] ?? 'build');
const repetitions = Number(args[1] ?? 5);
const after = process.env.TARVO_BIN ?? `${build}/app/tarvo`;

// One program run: the named benchmarks' medians by name (time in ms, items per second,
// and the p50_ms counter where a benchmark gives one).
function run(program, names, server) {
  const filter = names.map((n) => n.replace(/[/:]/g, '.')).join('|');
  const out = execFileSync(
    `${build}/bench/${program}`,
    [`--benchmark_filter=^(${filter})$`, `--benchmark_repetitions=${repetitions}`, '--benchmark_format=json'],
    { env: { ...process.env, TARVO_BIN: server }, maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'inherit'] },
  );
  const found = {};
  for (const b of JSON.parse(out).benchmarks) {
    if (b.run_type !== 'iteration' || b.error_occurred) continue;
    const ms = b.real_time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
    const f = (found[b.run_name] ??= { ms: [], rate: [], p50: [] });
    f.ms.push(ms);
    f.rate.push(b.items_per_second ?? NaN);
    f.p50.push(b.p50_ms ?? NaN);
  }
  const medians = {};
  for (const [name, v] of Object.entries(found)) medians[name] = { ms: median(v.ms), rate: median(v.rate), p50: median(v.p50) };
  return medians;
}

// How often the server looks at the state file's metadata per tools/call: a read_file
// of a small shared file, `calls` times, under strace; the figure is the difference to a
// run without calls, divided by the calls.
function stateStats(server, calls) {
  const root = mkdtempSync(join(tmpdir(), 'tarvo-speed-stats-'));
  try {
    const shared = join(root, 'Geteilt');
    mkdirSync(shared);
    writeFileSync(join(shared, 'klein.txt'), 'a'.repeat(1024));
    mkdirSync(join(root, 'studio.velmar.zub'));
    mkdirSync(join(root, 'config'));
    writeFileSync(join(root, 'studio.velmar.zub', 'tarvo-state.json'),
      JSON.stringify({ items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }], tarvo_enabled: true }));
    const count = (n) => {
      let input = '{"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}\n';
      input += '{"jsonrpc":"2.0","method":"notifications/initialized"}\n';
      for (let i = 1; i <= n; ++i) {
        input += JSON.stringify({ jsonrpc: '2.0', id: i, method: 'tools/call', params: { name: 'tarvo_read_file', arguments: { path: join(shared, 'klein.txt') } } }) + '\n';
      }
      const trace = join(root, `trace-${n}`);
      const r = spawnSync('strace', ['-f', '-qq', '-e', 'trace=%stat,%fstat,access,faccessat,faccessat2', '-o', trace, server, '--mcp', '--ki=bench'], {
        input, env: { APPDATA: root, XDG_CONFIG_HOME: join(root, 'config'), HOME: root, PATH: process.env.PATH },
        maxBuffer: 64 << 20,
      });
      if (r.status !== 0 && r.status !== null) throw new Error(`strace ended with ${r.status}`);
      const answered = (r.stdout.toString().match(/"result"/g) ?? []).length;
      if (answered !== n + 1) throw new Error(`${answered - 1} of ${n} calls answered`);
      return readFileSync(trace, 'utf8').split('\n').filter((l) => l.includes('tarvo-state.json')).length;
    };
    return (count(calls) - count(0)) / calls;
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

// Each row: what is measured, the program, its two benchmarks (measured, floor), the kind
// of figure (time: ratio measured/floor, lower is better; rate: measured/floor, higher is
// better; p50: the difference of the p50_ms counters; count: a figure of its own), the
// issue's figure today and the goal.
const rows = [
  ['search narrowed to 3,000 files / `grep -rilF`', 'search_bench', 'BM_TarvoSearch/1/real_time', 'BM_GrepRilF/1/real_time', 'time', '1.25–1.56×', 1.2],
  ['search narrowed, 101 shares / 1 share', 'search_bench', 'BM_TarvoSearch/2/real_time', 'BM_TarvoSearch/1/real_time', 'time', '16×', 1.3],
  ['read_file 1 KB, 1,001 shares / 1 share', 'shares_bench', 'BM_ReadSmallFile/extra:1000/levels:0/real_time', 'BM_ReadSmallFile/extra:0/levels:0/real_time', 'time', '1.11×', 1.5],
  ['read_file 1 KB, 1,001 shares and 10,000 level entries / 1 share', 'shares_bench', 'BM_ReadSmallFile/extra:1000/levels:10000/real_time', 'BM_ReadSmallFile/extra:0/levels:0/real_time', 'time', '5.6×', 1.5],
  ['state file stats per tools/call (strace)', 'state_stats', null, null, 'count', '3.6', 3],
  ['tools/list / ping on one pipe', 'server_bench', 'BM_Server/tools_list/levels:520/items:52/real_time', 'BM_Server/ping/levels:520/items:52/real_time', 'rate', '0.11', 0.5],
  ['read_file 10 MiB / `cat`', 'read_file_bench', 'BM_TarvoReadFile/3/real_time', 'BM_Cat/3/real_time', 'time', '2.3×', 2],
  ['remote ping / the same HTTP library answering a fixed text', 'remote_bench', 'BM_Http/ping/real_time', 'BM_HttpFixedText/real_time', 'rate', '0.27', 0.7],
  ['list_files first page, 100k files / one walk that only counts', 'list_bench', 'BM_TarvoListFirstPage/100000/real_time', 'BM_CountingWalk/100000/real_time', 'time', '3.7×', 1.5],
  ['list_files first page, 300k files / one walk that only counts', 'list_bench', 'BM_TarvoListFirstPage/300000/real_time', 'BM_CountingWalk/300000/real_time', 'time', '5.4×', 1.5],
  ['list_files format=tree, 100k files / `find`', 'list_bench', 'BM_TarvoListTree/100000/real_time', 'BM_Find/100000/real_time', 'time', '4.1–8.8×', 2],
  ['tools/call forwarded to an app − the same call to the app, p50', 'apps_call_bench', 'BM_ForwardedCall/iterations:2000/manual_time', 'BM_DirectCall/iterations:2000/manual_time', 'p50', '+1.5 ms', 0.5],
  ['bild_zuschneiden 4000×3000 of a 24 Mpx JPEG / `vips crop`', 'image_crop_bench', 'BM_TarvoCrop/iterations:5/real_time', 'BM_VipsCrop/iterations:5/real_time', 'time', '1.1–1.5×', 0.8],
];

// Every program once per server binary; results[server][benchmark], loads[server][program].
const servers = before ? [['before', before], ['after', after]] : [['after', after]];
const results = {}, loads = {}, counts = {};
const byProgram = new Map();
const shown = only ? rows.filter((row) => only.has(row[1])) : rows;
for (const row of shown) byProgram.set(row[1], [...(byProgram.get(row[1]) ?? []), row[2], row[3]]);
for (const [program, names] of byProgram) {
  for (const [label, server] of servers) {
    process.stderr.write(`[speed] ${program} (${label})\n`);
    results[label] ??= {};
    loads[label] ??= {};
    const load = loadavg()[0];
    try {
      if (program === 'state_stats') counts[label] = stateStats(server, 50);
      else Object.assign(results[label], run(program, [...new Set(names)], server));
    } catch (e) {
      process.stderr.write(`[speed] ${program} failed: ${e.message.split('\n')[0]}\n`);
    }
    loads[label][program] = `${load.toFixed(1)}→${loadavg()[0].toFixed(1)}`;
  }
}

const figure = (r, kind) => (kind === 'rate' ? `${Math.round(r.rate)}/s` : kind === 'p50' ? `${r.p50.toFixed(2)} ms` : `${r.ms.toFixed(1)} ms`);
// The row's figure for one server: [text shown, goal met].
function cell(label, program, measured, floor, kind, goal) {
  if (kind === 'count') {
    const n = counts[label];
    return n === undefined ? ['not measured', false] : [n.toFixed(2), n <= goal];
  }
  const a = results[label][measured], b = results[label][floor];
  if (!a || !b) return ['not measured', false];
  if (kind === 'p50') {
    const d = a.p50 - b.p50;
    return [`${figure(a, kind)} − ${figure(b, kind)} = +${d.toFixed(2)} ms`, d <= goal];
  }
  const ratio = kind === 'time' ? a.ms / b.ms : a.rate / b.rate;
  const shown = kind === 'time' ? `${ratio.toFixed(2)}×` : ratio.toFixed(2);
  return [`${figure(a, kind)} / ${figure(b, kind)} = ${shown}`, kind === 'time' ? ratio <= goal : ratio >= goal];
}

const heads = servers.map(([label]) => `${label[0].toUpperCase()}${label.slice(1)} (load)`);
console.log(`| Work | ${heads.join(' | ')} | Today | Goal |`);
console.log(`|---|${heads.map(() => '---|').join('')}---|---|`);
for (const [work, program, measured, floor, kind, today, goal] of shown) {
  const cells = servers.map(([label]) => {
    const [text, met] = cell(label, program, measured, floor, kind, goal);
    return `${text} ${met ? '✔' : '✘'} (${loads[label][program]})`;
  });
  const wanted = kind === 'rate' ? `≥ ${goal}` : kind === 'p50' ? `≤ +${goal} ms` : kind === 'count' ? `≤ ${goal}` : `≤ ${goal}×`;
  console.log(`| ${work} | ${cells.join(' | ')} | ${today} | ${wanted} |`);
}
console.log(`\n${repetitions} repetitions, medians; load average (1 min) before→after each program run beside each figure.`);
if (before) console.log(`Before: ${before}; after: ${after}.`);
