// The text files ui/texts/<lang>.json: every language holds German's tables and keys, no
// text is empty, and each key takes German's placeholders ($1, $2, …), in whatever order the
// language needs them, so t('key', a, b) fills every language alike. A text that names a
// count holds one form per plural category of its language.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const texts = (lang) => JSON.parse(fs.readFileSync(path.join(root, 'ui/texts', `${lang}.json`), 'utf8'));
const isPlural = (entry) => Boolean(entry) && typeof entry === 'object' && !Array.isArray(entry);
const forms = (entry) => (isPlural(entry) ? Object.values(entry) : [entry]);
const placeholders = (entry) => [...new Set(forms(entry).flatMap((text) => String(text).match(/\$[1-9]/g) || []))].sort();
const categories = (lang) => new Intl.PluralRules(lang).resolvedOptions().pluralCategories;

// An entry is a text or, for a count, its plural forms: exactly the categories of the
// language's rules ("other" among them). A language with several categories gives forms
// wherever German does. Forms for zero, one and two may leave a placeholder out (Arabic
// writes "عنصر واحد", one item, without the number); the other forms hold German's.
function checkEntry(lang, where, entry, german) {
  const wanted = placeholders(german);
  if (!isPlural(entry)) {
    assert.equal(typeof entry, 'string', `${lang} ${where} is a text`);
    assert.notEqual(entry.trim(), '', `${lang} ${where} is empty`);
    assert.deepEqual(placeholders(entry), wanted, `${lang} ${where}: placeholders`);
    if (isPlural(german)) assert.equal(categories(lang).length, 1, `${lang} ${where}: a count needs plural forms`);
    return;
  }
  assert.deepEqual(Object.keys(entry).sort(), [...categories(lang)].sort(), `${lang} ${where}: the plural categories`);
  for (const [category, text] of Object.entries(entry)) {
    assert.equal(typeof text, 'string', `${lang} ${where}.${category} is a text`);
    assert.notEqual(text.trim(), '', `${lang} ${where}.${category} is empty`);
    const own = placeholders(text);
    if (['zero', 'one', 'two'].includes(category)) {
      assert.deepEqual(own.filter((p) => !wanted.includes(p)), [], `${lang} ${where}.${category}: placeholders German lacks`);
    } else {
      assert.deepEqual(own, wanted, `${lang} ${where}.${category}: placeholders`);
    }
  }
}

test('every language file is listed in the manifest, German and English first', () => {
  const manifest = fs.readFileSync(path.join(root, 'ui/manifest.txt'), 'utf8');
  const listed = [...manifest.matchAll(/^ +texts\/([a-z-]+)\.json$/gm)].map((m) => m[1]);
  const files = fs.readdirSync(path.join(root, 'ui/texts')).filter((f) => f.endsWith('.json')).map((f) => f.slice(0, -5));
  assert.deepEqual([...listed].sort(), [...files].sort());
  assert.deepEqual(listed.slice(0, 2), ['de', 'en']);
});

test('German and English cover the same keys with the same placeholders', () => {
  const de = texts('de');
  const en = texts('en');
  assert.deepEqual(Object.keys(en).sort(), Object.keys(de).sort(), 'the same tables');
  for (const table of Object.keys(de)) {
    const missing = (a, b) => Object.keys(a).filter((k) => !(k in b));
    assert.deepEqual(missing(de[table], en[table]), [], `${table}: keys only in German`);
    assert.deepEqual(missing(en[table], de[table]), [], `${table}: keys only in English`);
    for (const [lang, values] of [['de', de[table]], ['en', en[table]]]) {
      for (const [key, entry] of Object.entries(values)) checkEntry(lang, `${table}.${key}`, entry, de[table][key]);
    }
  }
});

test('every further language holds exactly German\'s keys, each a text (or plural forms) with German\'s placeholders', () => {
  const de = texts('de');
  const further = fs.readdirSync(path.join(root, 'ui/texts')).filter((f) => f.endsWith('.json'))
    .map((f) => f.slice(0, -5)).filter((lang) => lang !== 'de' && lang !== 'en');
  for (const lang of further) {
    const file = texts(lang);
    assert.deepEqual(Object.keys(file).sort(), Object.keys(de).sort(), `${lang}: the same tables as German`);
    for (const table of Object.keys(de)) {
      const keys = Object.keys(de[table]);
      assert.deepEqual(keys.filter((k) => !(k in file[table])), [], `${lang} ${table}: keys missing`);
      assert.deepEqual(Object.keys(file[table]).filter((k) => !(k in de[table])), [], `${lang} ${table}: keys German lacks`);
      for (const key of keys) checkEntry(lang, `${table}.${key}`, file[table][key], de[table][key]);
    }
  }
});
