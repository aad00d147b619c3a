// Counts how the page scripts say their texts: the private text lookups and HTML escapers
// besides t and htmlText, and the placeholder forms the texts hold ($1, {0}, {name}), per
// text entry in the scripts' language tables and in ui/texts/. Run
// `node tests/ui/text_figures.mjs`; prints one line per figure and the names found.
import fs from 'node:fs';
import path from 'node:path';
import { codeTables, leaves, pageScripts, root, textFiles } from './text_tables.mjs';

// A function reads texts when its body picks an entry of a table by a language code; it
// escapes markup when it replaces "<" by "&lt;".
const lookups = [];
const escapers = [];
const bodies = [];
for (const file of pageScripts()) {
  const source = fs.readFileSync(path.join(root, 'ui', file), 'utf8');
  for (const m of source.matchAll(/function\s+([\w$]+)\s*\(([^)]*)\)\s*\{/g)) {
    const name = m[1];
    let depth = 0;
    let end = m.index + m[0].length - 1;
    for (; end < source.length; end++) {
      if (source[end] === '{') depth++;
      else if (source[end] === '}' && --depth === 0) break;
    }
    const body = source.slice(m.index, end + 1);
    if (name !== 'htmlText' && /&lt;/.test(body)) escapers.push(`${file}:${name}`);
    const readsLang = /getLang\(\)|_appLang|[lL]ang\(\)|currentLang|langCode\(|\blang\b|codes\[/.test(body);
    const picksText = /tarvoTextIn|tarvoSectionText|\[key\]|\[index\]|\[id\]|window\.at\(|\b_ht\(|\bt\(key/.test(body);
    const takesKey = /\b(key|index|code|id)\b/.test(m[2]);
    if (file !== 'sections/main/texts.js' && takesKey) bodies.push({ file, name, body });
    if (file !== 'sections/main/texts.js' && takesKey && readsLang && picksText) lookups.push(`${file}:${name}`);
  }
}
// Wrappers: a function taking a key that hands it to one of the lookups found, or to t
// with a table.
const names = new Set(lookups.map((l) => l.split(':')[1]).concat(['tarvoTextIn']));
for (const { file, name, body } of bodies) {
  if (lookups.includes(`${file}:${name}`)) continue;
  const calls = [...body.matchAll(/([\w$.]+)\([^()]*\bkey\b/g)].map((c) => c[1].replace(/^window\./, ''));
  if (calls.some((c) => names.has(c)) || /\bt\([\w$.]+, key\b/.test(body)) lookups.push(`${file}:${name}`);
}

const forms = { numbered: /\$[1-9]/, braced: /\{[0-9]\}/, named: /\{[A-Za-z_][A-Za-z_0-9]*\}/ };
function countForms(entries) {
  const counts = { entries: 0, numbered: 0, braced: 0, named: 0 };
  for (const value of entries) {
    const text = typeof value === 'string' ? value : value && typeof value === 'object' ? Object.values(value).join('\n') : '';
    if (!text) continue;
    counts.entries++;
    for (const [form, re] of Object.entries(forms)) if (re.test(text)) counts[form]++;
  }
  return counts;
}
const jsEntries = codeTables().filter((t) => !t.table.error).flatMap(({ table }) =>
  Object.values(table).flatMap((lang) => Object.values(leaves(lang))));
const jsonEntries = Object.values(textFiles()).flatMap((file) =>
  Object.values(file).flatMap((table) => Object.values(table)));

console.log(`text lookups besides t: ${lookups.length}`);
console.log(`  ${lookups.join(' ')}`);
console.log(`HTML escapers besides htmlText: ${escapers.length}`);
console.log(`  ${escapers.join(' ')}`);
for (const [where, entries] of [['JS tables', jsEntries], ['JSON tables', jsonEntries]]) {
  const c = countForms(entries);
  console.log(`${where}: ${c.entries} texts; with $n ${c.numbered}, with {0} ${c.braced}, with {name} ${c.named}`);
}
