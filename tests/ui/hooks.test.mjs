// The hook lists of ui/sections/main/hooks.js, run without a browser: hooks added in any mix
// of kinds nest exactly as wrappers put around the name at the same moments did, a hook
// that throws is logged while the others still run, fault hooks see failures without
// stopping them, and the waiting mode waits for the call and for the hooks after it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const source = fs.readFileSync(path.join(root, 'ui/sections/main/hooks.js'), 'utf8');

// A fresh window with hooks.js loaded; `errors` holds what it logged with console.error.
function loadHooks() {
  const errors = [];
  const window = { console: { error: (...args) => errors.push(args.map(String).join(' ')) }, Promise, TypeError };
  window.window = window;
  vm.runInNewContext(source, window);
  return { window, errors };
}

// The same extensions once as wrappers of a global (the old way) and once as hooks. Each
// step writes to `trace`; an "instead" step takes the call when the first argument is its
// own label.
function asWrapper(kind, label, trace) {
  return (kept) => function (...args) {
    if (kind === 'before') {
      trace.push(`${label}:before`);
      return kept.apply(this, args);
    }
    if (kind === 'instead') {
      trace.push(`${label}:instead`);
      return args[0] === label ? `taken by ${label}` : kept.apply(this, args);
    }
    const result = kept.apply(this, args);
    trace.push(`${label}:${kind}(${result})`);
    return kind === 'then' ? `${result}+${label}` : result;
  };
}

function addHook(window, kind, label, trace) {
  const run = {
    before: () => window.tarvoBefore('op', () => { trace.push(`${label}:before`); }),
    instead: () => window.tarvoInstead('op', (first) => {
      trace.push(`${label}:instead`);
      return first === label ? window.tarvoTaken(`taken by ${label}`) : undefined;
    }),
    on: () => window.tarvoOn('op', (result) => { trace.push(`${label}:on(${result})`); }),
    then: () => window.tarvoThen('op', (result) => {
      trace.push(`${label}:then(${result})`);
      return `${result}+${label}`;
    }),
  };
  run[kind]();
}

test('hooks nest as the wrappers they replace: newest outermost, in any mix of kinds', () => {
  const orders = [
    ['on', 'on', 'on'],
    ['before', 'on', 'before'],
    ['instead', 'on', 'then'],
    ['then', 'instead', 'before', 'on'],
    ['before', 'instead', 'instead', 'then', 'on'],
    ['on', 'then', 'then', 'instead'],
    ['instead', 'instead'],
  ];
  for (const kinds of orders) {
    const labels = kinds.map((kind, i) => `h${i}`);
    for (const first of ['none', ...labels]) {
      const wrappedTrace = [];
      let wrapped = function (a) { wrappedTrace.push(`body(${a})`); return 'r'; };
      kinds.forEach((kind, i) => { wrapped = asWrapper(kind, labels[i], wrappedTrace)(wrapped); });
      const expected = wrapped(first);

      const { window, errors } = loadHooks();
      const hookedTrace = [];
      const published = window.tarvoHooked('op', function (a) { hookedTrace.push(`body(${a})`); return 'r'; });
      kinds.forEach((kind, i) => addHook(window, kind, labels[i], hookedTrace));
      assert.equal(published(first), expected, `${kinds} called with ${first}`);
      assert.deepEqual(hookedTrace, wrappedTrace, `${kinds} called with ${first}`);
      assert.deepEqual(errors, []);
    }
  }
});

test('the call keeps its this and arguments, and a hook added later counts from the next call', () => {
  const { window } = loadHooks();
  const seen = [];
  const owner = { name: 'owner', op: window.tarvoHooked('op', function (a, b) { seen.push(['body', this.name, a, b]); return a + b; }) };
  window.tarvoBefore('op', function (a, b) { seen.push(['before', this.name, a, b]); });
  window.tarvoOn('op', function (result, a, b) { seen.push(['on', this.name, result, a, b]); });
  assert.equal(owner.op(2, 3), 5);
  assert.deepEqual(seen, [['before', 'owner', 2, 3], ['body', 'owner', 2, 3], ['on', 'owner', 5, 2, 3]]);
  seen.length = 0;
  window.tarvoThen('op', (result) => result * 10);
  assert.equal(owner.op(1, 1), 20);
});

test('a hook that throws is logged by list and name, and the others still run', () => {
  const { window, errors } = loadHooks();
  const trace = [];
  const op = window.tarvoHooked('renderThing', () => { trace.push('body'); return 'drawn'; });
  window.tarvoBefore('renderThing', function brokenBefore() { throw new Error('before broke'); });
  window.tarvoOn('renderThing', () => { trace.push('first after'); });
  window.tarvoThen('renderThing', function brokenThen() { throw new Error('then broke'); });
  window.tarvoInstead('renderThing', function brokenInstead() { throw new Error('instead broke'); });
  window.tarvoOn('renderThing', () => { trace.push('last after'); });
  assert.equal(op(), 'drawn');
  assert.deepEqual(trace, ['body', 'first after', 'last after']);
  assert.equal(errors.length, 3);
  assert.match(errors[0], /instead hook brokenInstead of renderThing failed:.*instead broke/);
  assert.match(errors[1], /before hook brokenBefore of renderThing failed:.*before broke/);
  assert.match(errors[2], /then hook brokenThen of renderThing failed:.*then broke/);
  // The body's own failure is the caller's, as it was through the wrappers.
  const failing = window.tarvoHooked('failing', () => { throw new Error('body broke'); });
  assert.throws(() => failing(), /body broke/);
});

test('fault hooks see a thrown or rejected failure, which goes on to the caller', async () => {
  const { window, errors } = loadHooks();
  const seen = [];
  const thrown = window.tarvoHooked('toggle', () => { throw new Error('thrown'); });
  const rejected = window.tarvoHooked('remove', () => Promise.reject(new Error('rejected')));
  const fine = window.tarvoHooked('fine', () => Promise.resolve('ok'));
  for (const name of ['toggle', 'remove', 'fine']) window.tarvoOnFault(name, (error) => { seen.push(`${name}: ${error.message}`); });
  window.tarvoOnFault('toggle', () => { throw new Error('reporter broke'); });
  assert.throws(() => thrown(), /thrown/);
  await assert.rejects(rejected(), /rejected/);
  assert.equal(await fine(), 'ok');
  assert.deepEqual(seen, ['toggle: thrown', 'remove: rejected']);
  assert.equal(errors.length, 1);
  assert.match(errors[0], /fault hook .* of toggle failed:.*reporter broke/);
});

test('waiting lists run the hooks after the call has settled and wait for theirs', async () => {
  const { window, errors } = loadHooks();
  const trace = [];
  let finish;
  const panel = window.tarvoHooked('renderPanel', () => new Promise((done) => { finish = done; }), true);
  window.tarvoOn('renderPanel', (result) => { trace.push(`section(${result})`); });
  window.tarvoOn('renderPanel', () => new Promise((done) => setTimeout(() => { trace.push('slow section'); done(); }, 5)));
  window.tarvoOn('renderPanel', () => { trace.push('last section'); });
  const drawn = panel();
  await Promise.resolve();
  assert.deepEqual(trace, []);
  finish('body');
  assert.equal(await drawn, 'body');
  assert.deepEqual(trace, ['section(body)', 'slow section', 'last section']);

  // A failing drawing is logged, and the sections after it are still drawn.
  trace.length = 0;
  const broken = window.tarvoHooked('renderBroken', () => Promise.reject(new Error('no drawer')), true);
  window.tarvoOn('renderBroken', () => { trace.push('section'); });
  window.tarvoOn('renderBroken', () => Promise.reject(new Error('section broke')));
  window.tarvoOn('renderBroken', () => { trace.push('another section'); });
  assert.equal(await broken(), undefined);
  assert.deepEqual(trace, ['section', 'another section']);
  assert.equal(errors.length, 2);
  assert.match(errors[0], /The call renderBroken failed:.*no drawer/);
  assert.match(errors[1], /on hook .* of renderBroken failed:.*section broke/);

  // A waiting call taken over answers a promise of the value.
  window.tarvoInstead('renderPanel', () => window.tarvoTaken('stood in'));
  assert.equal(await panel(), 'stood in');
});
