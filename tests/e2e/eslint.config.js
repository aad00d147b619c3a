// The linter of the page code (ui/**/*.js), run from the repository root by the CTest
// entry ui_lint:
//   tests/e2e/node_modules/.bin/eslint --config tests/e2e/eslint.config.js ui
// Every page script is a strict IIFE: its helpers stay private, and the names other files,
// inline handlers, the shell and the page tests call are published on window and listed
// at the top of the section that owns them ("// Published on window: a, b."; shared
// variables, which other files set, also on the line "// x, y are shared with …"). Those
// lists are the page's globals here, so a name used but published nowhere, or a new
// top-level name outside an IIFE, fails the lint.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// What the browser and the bridge give every page script.
const browser = [
  'window', 'document', 'console', 'navigator', 'location', 'localStorage', 'sessionStorage', 'history',
  'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'requestAnimationFrame', 'cancelAnimationFrame',
  'queueMicrotask', 'getComputedStyle', 'matchMedia', 'fetch', 'URL', 'URLSearchParams', 'Blob', 'File',
  'FileReader', 'Event', 'CustomEvent', 'KeyboardEvent', 'MouseEvent', 'MutationObserver', 'ResizeObserver',
  'IntersectionObserver', 'Node', 'Element', 'HTMLElement', 'DOMParser', 'CSS', 'TextEncoder', 'TextDecoder',
  'structuredClone', 'performance', 'alert', 'confirm', 'prompt', 'open', 'Intl', 'AbortController',
];

// The published names of every section, read from the lists at the top of its file:
// [{ name, file, shared }], in the order of the files and lists.
export function publishedNames() {
  const folder = path.join(root, 'ui', 'sections');
  const names = [];
  for (const stem of fs.readdirSync(folder).sort()) {
    for (const file of fs.readdirSync(path.join(folder, stem)).filter((f) => f.endsWith('.js')).sort()) {
      const text = fs.readFileSync(path.join(folder, stem, file), 'utf8');
      const listed = (re) => {
        const m = text.match(re);
        return m ? m[1].replace(/\s*\n\/\/\s*/g, ' ').split(',').map((n) => n.trim()).filter(Boolean) : [];
      };
      const shared = new Set(listed(/^\/\/ Variables \(assigned below; other files may set them too\): ([^.]*)\./m));
      for (const name of listed(/^\/\/ Published on window: ([^.]*)\./m)) {
        names.push({ name, file: `ui/sections/${stem}/${file}`, shared: shared.has(name) });
      }
    }
  }
  return names;
}

const globals = Object.fromEntries([
  ...browser.map((name) => [name, 'readonly']),
  ...publishedNames().map(({ name, shared }) => [name, shared ? 'writable' : 'readonly']),
]);

export default [
  {
    files: ['ui/**/*.js'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'script', globals },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      'no-undef': ['error', { typeof: false }],
      'no-redeclare': ['error', { builtinGlobals: true }],
      'no-implicit-globals': ['error', { lexicalBindings: true }],
      'no-unused-vars': ['error', { vars: 'all', args: 'none', caughtErrors: 'none' }],
    },
  },
];
