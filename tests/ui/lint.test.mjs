// The page code's lint (tests/e2e/eslint.config.js) over ui/: clean today, and it fails on
// a new implicit global or a name published nowhere. Also the published lists themselves:
// each name listed once, and each listed operation put on window at the top of its file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const configFile = path.join(root, 'tests/e2e/eslint.config.js');
const { ESLint } = createRequire(path.join(root, 'tests/e2e/package.json'))('eslint');
const { publishedNames } = await import(configFile);
const { scanPages, scanScript } = await import('./page_names.mjs');

function linter() {
  return new ESLint({ cwd: root, overrideConfigFile: configFile });
}

function problems(results) {
  return results.flatMap((r) => r.messages.map((m) => `${path.relative(root, r.filePath)}:${m.line} ${m.ruleId} ${m.message}`));
}

test('the page code lints clean', async () => {
  const results = await linter().lintFiles(['ui']);
  assert.ok(results.length > 20, 'the lint reached the page scripts');
  assert.deepEqual(problems(results), []);
  const names = publishedNames();
  console.log(`published globals: ${names.length} (${names.filter((n) => n.shared).length} shared variables)`);
});

test('new globals and unpublished names fail the lint', async () => {
  const cases = [
    { name: 'top-level function', text: 'function leaked() {}\n', rule: 'no-implicit-globals' },
    { name: 'top-level var', text: 'var leaked = 1;\nleaked += 1;\n', rule: 'no-implicit-globals' },
    { name: 'top-level let', text: 'let leaked = 1;\nleaked += 1;\n', rule: 'no-implicit-globals' },
    { name: 'assignment to an undeclared name', text: "(function () {\n'use strict';\nleaked = 1;\n})();\n", rule: 'no-undef' },
    { name: 'call of a name published nowhere', text: "(function () {\n'use strict';\nnotPublished();\n})();\n", rule: 'no-undef' },
    { name: 'private helper nobody calls', text: "(function () {\n'use strict';\nfunction unused() {}\n})();\n", rule: 'no-unused-vars' },
    { name: 'a published name declared again', text: "(function () {\n'use strict';\nvar t = 1;\nvar t = 2;\nwindow.x = t;\n})();\n", rule: 'no-redeclare' },
  ];
  for (const c of cases) {
    const results = await linter().lintText(c.text, { filePath: path.join(root, 'ui/sections/main/new-section.js') });
    const rules = results[0].messages.map((m) => m.ruleId);
    assert.ok(rules.includes(c.rule), `${c.name}: expected ${c.rule}, got ${JSON.stringify(rules)}`);
  }
});

test('each published name is listed once and put on window at the top of its section', () => {
  const seen = new Map();
  for (const { name, file, shared } of publishedNames()) {
    assert.ok(!seen.has(name), `${name} is published by ${seen.get(name)} and ${file}`);
    seen.set(name, file);
    const text = fs.readFileSync(path.join(root, file), 'utf8');
    const body = text.slice(text.indexOf("'use strict';"));
    if (shared) {
      assert.match(body, new RegExp(`^window\\.${name.replace(/\$/g, '\\$')} = `, 'm'), `${file} sets ${name}`);
    } else {
      const head = body.slice(0, body.search(/\n(function|var|let|const) /));
      const published = head.includes(`window.${name} = ${name};`) || head.includes(`window.${name} = tarvoHooked('${name}', ${name}`);
      assert.ok(published, `${file} publishes ${name} at its top`);
    }
  }
});

// The inline handlers in index.html and in the sections' markup strings call page code by
// name, which the lint cannot see: each name must be published, installed by another page
// script (window.x = …, a stand-in), or guarded by typeof in the handler itself.
test('inline handlers call only names that are on window', () => {
  const provided = new Set(publishedNames().map((n) => n.name));
  const scripts = [...fs.readdirSync(path.join(root, 'ui')).filter((f) => f.endsWith('.js')).map((f) => `ui/${f}`),
    ...fs.readdirSync(path.join(root, 'ui/sections/main')).map((f) => `ui/sections/main/${f}`)];
  for (const file of scripts) {
    const text = fs.readFileSync(path.join(root, file), 'utf8');
    for (const m of text.matchAll(/window\.([A-Za-z_$][\w$]*) = |tarvoDefault\('([\w$]+)'/g)) provided.add(m[1] || m[2]);
  }
  const unknown = [];
  for (const file of ['ui/index.html', ...scripts.filter((f) => f.startsWith('ui/sections/'))]) {
    const text = fs.readFileSync(path.join(root, file), 'utf8');
    for (const m of text.matchAll(/\son[a-z]+=(\\?["'])(.*?)\1/g)) {
      // Pieces joined in from code (' + encStr(path) + ') are not part of the handler.
      const handler = m[2].replace(/'\s*\+.*?\+\s*\\?'/g, '');
      for (const call of handler.matchAll(/(^|[^\w$.'])([A-Za-z_$][\w$]*)\s*\(/g)) {
        const name = call[2];
        if (name === 'if' || provided.has(name)) continue;
        if (new RegExp(`typeof ${name.replace(/\$/g, '\\$')} === \\\\?'function`).test(handler)) continue;
        unknown.push(`${file}: ${name}`);
      }
    }
  }
  assert.deepEqual(unknown, []);
});

// One owner per name: other files extend an operation through its hook list (hooks.js), so
// a name on window is assigned by one file unless a file declares it as set by others too,
// and only the stand-ins assign through window[name]. A failure is logged or its catch says
// why it may pass unseen.
test('each name on window has one owner, and no catch drops a failure without a word', () => {
  const { shared, declared, computed, silent } = scanPages(root);
  assert.deepEqual(shared.filter((s) => !declared.has(s.name)).map((s) => `${s.name}: ${s.files.join(' ')}`), []);
  assert.deepEqual(computed.map((c) => c.file).filter((f) => f !== 'ui/sections/main/stand-ins.js'), []);
  assert.deepEqual(silent.map((s) => `${s.file}:${s.line} ${s.kind}`), []);
});

test('the owner and catch rules see what they are meant to', () => {
  const cases = [
    { name: 'wrapper of a published name', text: 'window.openPanel = (function (kept) { return kept; })(window.openPanel);',
      assigned: ['openPanel'] },
    { name: 'assignment by computed name', text: "var name = 'x';\nwindow[name] = 1;\nwindow['y'] = 2;", assigned: [null, 'y'] },
    { name: 'a comparison is no assignment', text: 'if (window.x === 1) window.y += 0;', assigned: ['y'] },
    { name: 'empty .catch', text: 'p.catch(function () {});', silent: ['.catch'] },
    { name: 'empty arrow .catch', text: 'p.catch(() => {});', silent: ['.catch'] },
    { name: 'empty rejection handler', text: 'p.then(function (v) { use(v); }, function () {});', silent: ['rejection handler'] },
    { name: 'empty catch block', text: 'try { f(); } catch (e) {}', silent: ['catch block'] },
    { name: 'catch block without binding', text: 'try { f(); } catch {}', silent: ['catch block'] },
    { name: 'a catch that says why', text: 'p.catch(function () { /* the next poll asks again */ });\ntry { f(); } catch (e) { /* best effort */ }',
      silent: [] },
    { name: 'a catch that logs', text: 'p.catch(function (e) { console.error(e); });', silent: [] },
    { name: 'an empty fulfilment handler is no catch', text: 'p.then(function () {});', silent: [] },
  ];
  for (const c of cases) {
    const found = scanScript(c.text);
    if (c.assigned) assert.deepEqual(found.assigned.map((a) => a.name), c.assigned, c.name);
    if (c.silent) assert.deepEqual(found.silent.map((s) => s.kind), c.silent, c.name);
  }
});

// Markup is escaped in one place: htmlText (and pathAttr, its form for a path inside an
// attribute) in state.js. Another escaper drifts from it, as the six the scripts once had did
// (some left "'" as it was).
test('the page scripts escape markup only through htmlText', () => {
  const own = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(path.join(root, dir), { withFileTypes: true })) {
      const rel = `${dir}/${entry.name}`;
      if (entry.isDirectory()) walk(rel);
      else if (rel.endsWith('.js') && rel !== 'ui/sections/main/state.js') {
        const text = fs.readFileSync(path.join(root, rel), 'utf8');
        if (/&lt;|&amp;|replace\(\/<\/g/.test(text)) own.push(rel);
      }
    }
  };
  walk('ui');
  assert.deepEqual(own, []);
});
