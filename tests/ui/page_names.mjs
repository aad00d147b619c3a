// What the page scripts put on window and how they handle failures, read from their syntax
// trees: every `window.x = …` (and `window[…] = …`) by file, the names a file declares as
// set by other files too, and the catches that drop a failure without a word. The lint
// (lint.test.mjs) holds the rules on these; `node tests/ui/page_names.mjs [ROOT]` prints
// the counts for a tree.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const espree = createRequire(path.join(here, '../e2e/package.json'))('espree');

// The page scripts under `root`/ui with their text: the .js files of ui/ and ui/sections/*/,
// and the inline scripts of the .html pages (one entry per page, the scripts joined).
export function pageScripts(root) {
  const ui = path.join(root, 'ui');
  const files = [];
  for (const f of fs.readdirSync(ui).sort()) {
    if (f.endsWith('.js')) files.push({ file: `ui/${f}`, text: fs.readFileSync(path.join(ui, f), 'utf8') });
    if (f.endsWith('.html')) {
      const html = fs.readFileSync(path.join(ui, f), 'utf8');
      const inline = [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
      if (inline.length) files.push({ file: `ui/${f}`, text: inline.join('\n;\n') });
    }
  }
  for (const stem of fs.readdirSync(path.join(ui, 'sections')).sort()) {
    for (const f of fs.readdirSync(path.join(ui, 'sections', stem)).filter((n) => n.endsWith('.js')).sort()) {
      files.push({ file: `ui/sections/${stem}/${f}`, text: fs.readFileSync(path.join(ui, 'sections', stem, f), 'utf8') });
    }
  }
  return files;
}

function parse(text) {
  return espree.parse(text, { ecmaVersion: 'latest', sourceType: 'script', comment: true, loc: true, range: true });
}

function walk(node, visit) {
  if (!node || typeof node.type !== 'string') return;
  visit(node);
  for (const key of Object.keys(node)) {
    if (key === 'parent') continue;
    const value = node[key];
    if (Array.isArray(value)) value.forEach((child) => walk(child, visit));
    else if (value && typeof value.type === 'string') walk(value, visit);
  }
}

const isFunction = (node) => node && (node.type === 'FunctionExpression' || node.type === 'ArrowFunctionExpression');
const emptyBlock = (node) => node && node.type === 'BlockStatement' && node.body.length === 0;

// One file's findings: assigned [{ name, line }] (name null for window[expr] = …),
// declared (names listed as set by other files too) and silent [{ line, kind }].
export function scanScript(text) {
  const tree = parse(text);
  const assigned = [];
  const silent = [];
  // A catch whose braces hold a comment says why the failure may pass.
  const explained = (block) => tree.comments.some((c) => c.range[0] >= block.range[0] && c.range[1] <= block.range[1]);
  walk(tree, (node) => {
    if (node.type === 'AssignmentExpression' && node.left.type === 'MemberExpression' &&
        node.left.object.type === 'Identifier' && node.left.object.name === 'window') {
      const { property, computed } = node.left;
      let name = null;
      if (!computed) name = property.name;
      else if (property.type === 'Literal' && typeof property.value === 'string') name = property.value;
      assigned.push({ name, line: node.loc.start.line });
    }
    if (node.type === 'CatchClause' && emptyBlock(node.body) && !explained(node.body)) {
      silent.push({ line: node.loc.start.line, kind: 'catch block' });
    }
    if (node.type === 'CallExpression' && node.callee.type === 'MemberExpression' && !node.callee.computed) {
      const method = node.callee.property.name;
      const handler = method === 'catch' ? node.arguments[0] : method === 'then' ? node.arguments[1] : null;
      if (isFunction(handler) && emptyBlock(handler.body) && !explained(handler.body)) {
        silent.push({ line: handler.loc.start.line, kind: method === 'catch' ? '.catch' : 'rejection handler' });
      }
    }
  });
  const declared = [];
  const list = text.match(/^\/\/ Variables \(assigned below; other files may set them too\): ([^.]*)\./m);
  if (list) declared.push(...list[1].replace(/\s*\n\/\/\s*/g, ' ').split(',').map((n) => n.trim()).filter(Boolean));
  return { assigned, declared, silent };
}

// The whole tree: by name the files that assign it, the declared names, the silent catches
// ({ file, line, kind }) and the files that assign through window[expr].
export function scanPages(root) {
  const byName = new Map();
  const declared = new Set();
  const silent = [];
  const computed = [];
  for (const { file, text } of pageScripts(root)) {
    const found = scanScript(text);
    for (const { name, line } of found.assigned) {
      if (name === null) {
        computed.push({ file, line });
        continue;
      }
      if (!byName.has(name)) byName.set(name, new Set());
      byName.get(name).add(file);
    }
    found.declared.forEach((n) => declared.add(n));
    silent.push(...found.silent.map((s) => ({ file, ...s })));
  }
  const shared = [...byName].filter(([, files]) => files.size > 1).map(([name, files]) => ({ name, files: [...files] }));
  return { byName, declared, shared, silent, computed };
}

// The names on the main window's `window` that an empty page of the same origin lacks.
async function windowNames(root) {
  process.env.TARVO_UI_DIR ??= path.join(root, 'build/ui');
  process.env.TARVO_BRIDGE_SHIM ??= path.join(root, 'build/tests/tarvo_bridge_shim');
  const { makeAppData } = await import('../e2e/harness.js');
  const { startPageSession, stopPageSession, openMainPage, pageDir } = await import('../e2e/bridge_shim.js');
  const appData = makeAppData();
  const session = await startPageSession(pageDir, appData);
  try {
    const own = () => Object.getOwnPropertyNames(window);
    const { page } = await openMainPage(session.browser, session.shim, appData, { items: [] });
    const main = await page.evaluate(own);
    await page.goto(session.shim.url + '__tarvo/calls');
    const empty = new Set(await page.evaluate(own));
    return main.filter((n) => !empty.has(n));
  } finally {
    await stopPageSession({ ...session, appData });
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const root = path.resolve(args.find((a) => !a.startsWith('--')) ?? path.join(here, '../..'));
  if (args.includes('--window')) console.log(`names on window in Chromium (beyond an empty page): ${(await windowNames(root)).length}`);
  const { byName, declared, shared, silent, computed } = scanPages(root);
  console.log(`names assigned on window: ${byName.size}`);
  console.log(`names assigned in more than one file: ${shared.length} (declared: ${shared.filter((s) => declared.has(s.name)).length})`);
  for (const s of shared) console.log(`  ${s.name}${declared.has(s.name) ? ' (declared)' : ''}: ${s.files.join(' ')}`);
  console.log(`assignments through window[expr]: ${computed.length} (${[...new Set(computed.map((c) => c.file))].join(' ')})`);
  console.log(`silent catches: ${silent.length}`);
  for (const s of silent) console.log(`  ${s.file}:${s.line} ${s.kind}`);
}
