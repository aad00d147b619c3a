// The server's speed beside its floors, in one run: each row's two benchmarks run in the
// same program run (medians of the repetitions), and the table prints their ratio beside
// the goal. Run by hand on a quiet machine (the figures are relative, the machines shared):
//   node bench/speed_table.mjs [build] [repetitions]
// `build` is the CMake build folder holding bench/ and app/tarvo (default: build).
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { median } from './mcp_pipes.mjs';

const build = resolve(process.argv[2] ?? 'build');
const repetitions = Number(process.argv[3] ?? 5);

// One program run: the named benchmarks' medians by name (time in ms, or items per
// second where `rate` is asked for).
function run(program, names, extra = []) {
  const filter = names.map((n) => n.replace(/[/:]/g, '.')).join('|');
  const out = execFileSync(
    `${build}/bench/${program}`,
    [`--benchmark_filter=^(${filter})$`, `--benchmark_repetitions=${repetitions}`, '--benchmark_format=json', ...extra],
    { env: { ...process.env, TARVO_BIN: process.env.TARVO_BIN ?? `${build}/app/tarvo` }, maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'inherit'] },
  );
  const found = {};
  for (const b of JSON.parse(out).benchmarks) {
    if (b.run_type !== 'iteration' || b.error_occurred) continue;
    const ms = b.real_time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
    (found[b.run_name] ??= { ms: [], rate: [] }).ms.push(ms);
    found[b.run_name].rate.push(b.items_per_second ?? NaN);
  }
  const medians = {};
  for (const [name, v] of Object.entries(found)) medians[name] = { ms: median(v.ms), rate: median(v.rate) };
  return medians;
}

// Each row: what is measured, the program, its two benchmarks (measured, floor), whether
// the figure is a time (ratio measured/floor, lower is better) or a rate (measured/floor,
// higher is better), the figure today and the goal.
const rows = [
  ['search narrowed to 3,000 files / `grep -rlF`', 'search_bench', 'BM_TarvoSearch/1/real_time', 'BM_GrepRlF/1/real_time', 'time', '3.4–3.6×', 1.5],
  ['search narrowed, 101 shares / 1 share', 'search_bench', 'BM_TarvoSearch/2/real_time', 'BM_TarvoSearch/1/real_time', 'time', '16×', 1.3],
  ['read_file 1 KB, 1,001 shares / 1 share', 'shares_bench', 'BM_ReadSmallFile/1000/real_time', 'BM_ReadSmallFile/0/real_time', 'time', '12.5×', 1.5],
  ['tools/list / ping on one pipe', 'server_bench', 'BM_Server/tools_list/levels:520/items:52/real_time', 'BM_Server/ping/levels:520/items:52/real_time', 'rate', '0.11', 0.5],
  ['read_file 10 MiB / `cat`', 'read_file_bench', 'BM_TarvoReadFile/3/real_time', 'BM_Cat/3/real_time', 'time', '5×', 2],
  ['remote ping / the same HTTP library answering a fixed text', 'remote_bench', 'BM_Http/ping/real_time', 'BM_HttpFixedText/real_time', 'rate', '0.27', 0.7],
  ['list_files first page, 100k files / one walk that only counts', 'list_bench', 'BM_TarvoListFirstPage/100000/real_time', 'BM_CountingWalk/100000/real_time', 'time', '3.7×', 1.5],
  ['list_files first page, 300k files / one walk that only counts', 'list_bench', 'BM_TarvoListFirstPage/300000/real_time', 'BM_CountingWalk/300000/real_time', 'time', '5.4×', 1.5],
  ['bild_zuschneiden 4000×3000 of a 24 Mpx JPEG / `vips crop`', 'image_crop_bench', 'BM_TarvoCrop/iterations:5/real_time', 'BM_VipsCrop/iterations:5/real_time', 'time', '1.1–1.5×', 0.8],
];

const loadBefore = loadavg()[0];
const byProgram = new Map();
for (const row of rows) byProgram.set(row[1], [...(byProgram.get(row[1]) ?? []), row[2], row[3]]);
const results = {};
for (const [program, names] of byProgram) {
  process.stderr.write(`[speed] ${program}\n`);
  try {
    Object.assign(results, run(program, [...new Set(names)]));
  } catch (e) {
    process.stderr.write(`[speed] ${program} failed: ${e.message.split('\n')[0]}\n`);
  }
}

const figure = (r, kind) => (kind === 'time' ? `${r.ms.toFixed(1)} ms` : `${Math.round(r.rate)}/s`);
console.log('| Work | Measured | Floor | Ratio | Today | Goal |');
console.log('|---|---|---|---|---|---|');
for (const [work, , measured, floor, kind, today, goal] of rows) {
  const a = results[measured], b = results[floor];
  if (!a || !b) {
    console.log(`| ${work} | – | – | not measured | ${today} | – |`);
    continue;
  }
  const ratio = kind === 'time' ? a.ms / b.ms : a.rate / b.rate;
  const met = kind === 'time' ? ratio <= goal : ratio >= goal;
  const shown = kind === 'time' ? `${ratio.toFixed(2)}×` : ratio.toFixed(2);
  const wanted = kind === 'time' ? `≤ ${goal}×` : `≥ ${goal}`;
  console.log(`| ${work} | ${figure(a, kind)} | ${figure(b, kind)} | ${shown} | ${today} | ${wanted} ${met ? '✔' : '✘'} |`);
}
console.log(`\n${repetitions} repetitions, medians; load average ${loadBefore.toFixed(1)} before, ${loadavg()[0].toFixed(1)} after.`);
