// The page code's text tables as data, for the language checks (text_coverage.test.mjs,
// text_forms.test.mjs). Three views:
// - codeTables(): every object literal in ui/ whose members are language codes (at least
//   German or English and one more), found in the parsed source and evaluated on its own,
//   so that tables private to a script are seen too. Names the literal refers to become
//   markers ("«name»") instead of failing.
// - loadPage(): the main page's scripts in their load order (the bundle as the manifest
//   joins it, then the scripts index.html lists) run in a small sandbox with a stand-in
//   document, for the tables that exist only once the scripts ran (translations, the
//   drawers' tables).
// - textsOf(lang): every text of one language, wherever ui/ writes it, as a list.
// Run directly (`node tests/ui/text_tables.mjs`) it prints, per table, the keys each
// language lacks.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { pageScripts as pageScriptSources } from './page_names.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const espree = createRequire(path.join(root, 'tests/e2e/package.json'))('espree');

export const LANGS = ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];
export const FURTHER = LANGS.slice(2);

// The page scripts of ui/ (the staged files and the bundle's sections), relative to ui/.
export function pageScripts() {
  const out = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(path.join(root, 'ui', dir), { withFileTypes: true })) {
      const rel = dir ? `${dir}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(rel);
      else if (rel.endsWith('.js')) out.push(rel);
    }
  };
  walk('');
  return out.sort();
}

function keyName(prop) {
  if (prop.type !== 'Property' || prop.computed) return null;
  if (prop.key.type === 'Identifier') return prop.key.name;
  if (prop.key.type === 'Literal') return String(prop.key.value);
  return null;
}

const markers = new Proxy({}, {
  has: (target, name) => typeof name === 'string' && !(name in globalThis),
  get: (target, name) => (name === Symbol.unscopables ? undefined : `«${String(name)}»`),
});

function evaluate(source) {
  const context = vm.createContext({ markers });
  return vm.runInContext(`with (markers) { (${source}); }`, context);
}

// Every language table of one file: { file, line, name, table } with `name` the variable or
// member it is assigned to (or the call it is passed to) and `table` code -> value.
export function tablesOf(file) {
  const source = fs.readFileSync(path.join(root, 'ui', file), 'utf8');
  const ast = espree.parse(source, { ecmaVersion: 2022, range: true, loc: true });
  const found = [];
  const visit = (node, parent) => {
    if (!node || typeof node.type !== 'string') return;
    if (node.type === 'ObjectExpression') {
      const names = node.properties.map(keyName);
      const codes = names.filter((n) => LANGS.includes(n));
      if (codes.length >= 2 && codes.length === names.length && (codes.includes('de') || codes.includes('en'))) {
        let table;
        try {
          table = evaluate(source.slice(node.range[0], node.range[1]));
        } catch (error) {
          table = { error: String(error) };
        }
        found.push({ file, line: node.loc.start.line, name: nameOf(parent, source), table });
        return;
      }
    }
    for (const [key, child] of Object.entries(node)) {
      if (key === 'parent') continue;
      if (Array.isArray(child)) child.forEach((c) => visit(c, node));
      else if (child && typeof child.type === 'string') visit(child, node);
    }
  };
  visit(ast, null);
  return found;
}

function nameOf(parent, source) {
  if (!parent) return '?';
  if (parent.type === 'VariableDeclarator') return parent.id.name;
  if (parent.type === 'AssignmentExpression') return source.slice(parent.left.range[0], parent.left.range[1]);
  if (parent.type === 'Property') return keyName(parent) || '?';
  if (parent.type === 'CallExpression') return `${source.slice(parent.callee.range[0], parent.callee.range[1])}(…)`;
  return parent.type;
}

export function codeTables(files = pageScripts()) {
  return files.flatMap(tablesOf);
}

// The plural categories a text may have forms for, and whether `value` is such a text (an
// object of forms, "other" among them).
export const PLURAL_CATEGORIES = ['zero', 'one', 'two', 'few', 'many', 'other'];
export function isPluralForms(value) {
  return Boolean(value) && typeof value === 'object' && !Array.isArray(value) && typeof value.other === 'string' &&
    Object.keys(value).every((k) => PLURAL_CATEGORIES.includes(k));
}

// A language's value as leaves: path -> text, function or other value. Arrays and objects
// are walked; a leaf's path is "member.0.1". A text of plural forms is one leaf.
export function leaves(value, prefix = '', out = {}) {
  if (!isPluralForms(value) && (Array.isArray(value) || (value && typeof value === 'object'))) {
    for (const [k, v] of Object.entries(value)) leaves(v, prefix ? `${prefix}.${k}` : k, out);
  } else {
    out[prefix] = value;
  }
  return out;
}

// The paths German (else English) has that `lang` lacks or holds empty, per table.
export function missingIn(table, lang) {
  const reference = leaves(table.de !== undefined ? table.de : table.en);
  const own = leaves(table[lang]);
  return Object.keys(reference).filter((k) => own[k] === undefined || own[k] === '' || own[k] === null);
}

// ---- The page in a sandbox

function standInElement(tag = 'div') {
  const element = {
    tagName: String(tag).toUpperCase(),
    style: { setProperty() {}, removeProperty() {}, getPropertyValue: () => '' }, dataset: {}, children: [], childNodes: [], attributes: {},
    classList: { add() {}, remove() {}, toggle() {}, contains: () => false },
    setAttribute(name, value) { this.attributes[name] = String(value); },
    getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; },
    removeAttribute(name) { delete this.attributes[name]; },
    hasAttribute(name) { return name in this.attributes; },
    appendChild(child) { this.children.push(child); return child; },
    insertBefore(child) { this.children.push(child); return child; },
    prepend() {}, append() {}, remove() {}, removeChild() {}, replaceWith() {},
    addEventListener() {}, removeEventListener() {}, dispatchEvent() { return true; },
    querySelector: () => null, querySelectorAll: () => [], getElementsByTagName: () => [],
    getBoundingClientRect: () => ({ top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0 }),
    closest: () => null, contains: () => false, focus() {}, blur() {}, click() {},
    textContent: '', innerHTML: '', title: '', id: '',
  };
  return element;
}

// Runs the main page's scripts and returns the sandbox's window. `textFiles` (code -> parsed
// JSON) replaces ui/texts/ when given.
export function loadPage({ textFiles } = {}) {
  const manifest = fs.readFileSync(path.join(root, 'ui/manifest.txt'), 'utf8');
  const members = [...manifest.matchAll(/^ +(\S+)$/gm)].map((m) => m[1]);
  const html = fs.readFileSync(path.join(root, 'ui/index.html'), 'utf8');
  const staged = [...html.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]);
  const errors = [];
  const documentElement = standInElement('html');
  const document = {
    readyState: 'complete', documentElement, head: standInElement('head'), body: standInElement('body'),
    getElementById: () => null, querySelector: () => null, querySelectorAll: () => [],
    getElementsByTagName: () => [], getElementsByClassName: () => [],
    createElement: standInElement, createElementNS: (ns, tag) => standInElement(tag),
    createTextNode: (text) => ({ textContent: text }), createDocumentFragment: () => standInElement('fragment'),
    addEventListener() {}, removeEventListener() {},
  };
  const storage = new Map();
  const window = {
    document, console: { log() {}, info() {}, debug() {}, warn() {}, error: (...a) => errors.push(a.join(' ')) },
    navigator: { language: 'de-DE', languages: ['de-DE'], userAgent: 'node' },
    localStorage: {
      getItem: (k) => (storage.has(k) ? storage.get(k) : null), setItem: (k, v) => storage.set(k, String(v)),
      removeItem: (k) => storage.delete(k),
    },
    location: { href: 'tarvo://localhost/index.html', protocol: 'tarvo:', search: '', hash: '' },
    setTimeout: () => 0, clearTimeout() {}, setInterval: () => 0, clearInterval() {},
    requestAnimationFrame: () => 0, cancelAnimationFrame() {}, queueMicrotask() {},
    addEventListener() {}, removeEventListener() {}, dispatchEvent() { return true; },
    matchMedia: () => ({ matches: false, addEventListener() {}, removeEventListener() {}, addListener() {} }),
    getComputedStyle: () => ({ getPropertyValue: () => '' }),
    MutationObserver: class { observe() {} disconnect() {} },
    ResizeObserver: class { observe() {} disconnect() {} },
    IntersectionObserver: class { observe() {} disconnect() {} },
    CustomEvent: class { constructor(type, init) { this.type = type; this.detail = init && init.detail; } },
    Event: class { constructor(type) { this.type = type; } },
    innerWidth: 1280, innerHeight: 800, devicePixelRatio: 1,
    __TARVO__: { invoke: () => Promise.resolve(null), listen: () => Promise.resolve(() => {}), open: () => Promise.resolve() },
  };
  window.window = window;
  window.self = window;
  window.top = window;
  window.globalThis = window;
  const context = vm.createContext(window);
  const run = (name, code) => {
    try {
      vm.runInContext(code, context, { filename: name });
    } catch (error) {
      errors.push(`${name}: ${error && error.stack ? error.stack.split('\n').slice(0, 2).join(' ') : error}`);
    }
  };
  // The head's own scripts run first, as in the page: the later scripts take the theme from them.
  [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].forEach((m, i) => run(`index.html, inline script ${i + 1}`, m[1]));
  for (const member of members) {
    const lang = /^texts\/([a-z][a-z-]*)\.json$/.exec(member);
    if (lang && textFiles) continue;
    const body = fs.readFileSync(path.join(root, 'ui', member), 'utf8');
    if (lang) {
      run(member, `window.tarvoTextFiles = window.tarvoTextFiles || {}; window.tarvoTextFiles['${lang[1]}'] = ${body};`);
    } else {
      if (textFiles && member === members.find((m) => !m.startsWith('texts/'))) {
        run('texts', `window.tarvoTextFiles = ${JSON.stringify(textFiles)};`);
      }
      run(member, body);
    }
  }
  for (const script of staged.filter((s) => !s.endsWith('.bundle.js'))) {
    run(script, fs.readFileSync(path.join(root, 'ui', script), 'utf8'));
  }
  return { window, errors };
}

// ---- Every text of one language

// A string the source writes as one: a literal, a template without values, or such parts
// joined with "+"; null for anything else.
function constantText(node) {
  if (node.type === 'Literal' && typeof node.value === 'string') return node.value;
  if (node.type === 'TemplateLiteral' && node.expressions.length === 0) return node.quasis[0].value.cooked;
  if (node.type === 'BinaryExpression' && node.operator === '+') {
    const left = constantText(node.left);
    const right = constantText(node.right);
    if (left !== null && right !== null) return left + right;
  }
  return null;
}

// Every text of language `lang` written in ui/: those of its text file and those of the
// page scripts (inline scripts of the .html pages included) that stand under its code: in
// a member named by the code (`fr: …`) or in a call that names it (`add('fr', {…})`). The
// first code on the way down decides, so a member "ja" ("yes") inside a French table stays
// French. A pipe layer is one text. Returns [{ where, text }]; the scripts are read once.
let scriptTexts = null;
export function textsOf(lang) {
  const out = [];
  const walkJson = (value, where) => {
    if (typeof value === 'string') out.push({ where, text: value });
    else if (value && typeof value === 'object') for (const [k, v] of Object.entries(value)) walkJson(v, `${where}.${k}`);
  };
  walkJson(JSON.parse(fs.readFileSync(path.join(root, 'ui/texts', `${lang}.json`), 'utf8')), `texts/${lang}.json`);
  if (!scriptTexts) scriptTexts = textsOfScripts();
  return out.concat(scriptTexts.filter((entry) => entry.lang === lang).map(({ where, text }) => ({ where, text })));
}

// The page scripts' texts that stand under a language code: [{ lang, where, text }].
function textsOfScripts() {
  const out = [];
  for (const { file, text } of pageScriptSources(root)) {
    const tree = espree.parse(text, { ecmaVersion: 'latest', sourceType: 'script', loc: true });
    const visit = (node, code) => {
      if (!node || typeof node.type !== 'string') return;
      const value = constantText(node);
      if (value !== null) {
        if (code) out.push({ lang: code, where: `${file}:${node.loc.start.line}`, text: value });
        return;
      }
      if (node.type === 'Property' && !code) {
        const name = keyName(node);
        if (LANGS.includes(name)) return visit(node.value, name);
      }
      let inner = code;
      if (node.type === 'CallExpression' && !code) {
        const named = node.arguments.map(constantText).filter((v) => LANGS.includes(v));
        if (named.length === 1) inner = named[0];
      }
      for (const [key, child] of Object.entries(node)) {
        if (key === 'loc') continue;
        if (Array.isArray(child)) child.forEach((c) => visit(c, inner));
        else if (child && typeof child.type === 'string') visit(child, inner);
      }
    };
    visit(tree, null);
  }
  return out;
}

// The text files of ui/texts/ (or of `dir`), code -> parsed JSON.
export function textFiles(dir = path.join(root, 'ui/texts')) {
  return Object.fromEntries(fs.readdirSync(dir).filter((f) => f.endsWith('.json'))
    .map((f) => [f.slice(0, -5), JSON.parse(fs.readFileSync(path.join(dir, f), 'utf8'))]));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  for (const { file, line, name, table } of codeTables()) {
    if (table.error) {
      console.log(`${file}:${line} ${name}: ${table.error}`);
      continue;
    }
    const size = Object.keys(leaves(table.de !== undefined ? table.de : table.en)).length;
    const lacking = LANGS.filter((lang) => lang !== 'de').map((lang) => [lang, missingIn(table, lang)])
      .filter(([, keys]) => keys.length);
    const summary = lacking.map(([lang, keys]) => `${lang}(${keys.length === size ? 'all' : keys.length})`).join(' ');
    console.log(`${file}:${line} ${name} [${Object.keys(table).length} langs, ${size} texts]: ${summary || 'complete'}`);
  }
}
