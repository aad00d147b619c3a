// The text files ui/texts/<lang>.json: every language holds German's tables and keys, no
// text is empty, and each key takes German's placeholders ($1, $2, …), in whatever order the
// language needs them, so t('key', a, b) fills every language alike.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const texts = (lang) => JSON.parse(fs.readFileSync(path.join(root, 'ui/texts', `${lang}.json`), 'utf8'));
const placeholders = (text) => [...new Set(text.match(/\$[1-9]/g) || [])].sort();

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
      for (const [key, text] of Object.entries(values)) {
        assert.equal(typeof text, 'string', `${lang} ${table}.${key} is a text`);
        assert.notEqual(text.trim(), '', `${lang} ${table}.${key} is empty`);
      }
    }
    for (const key of Object.keys(de[table])) {
      assert.deepEqual(placeholders(en[table][key]), placeholders(de[table][key]), `${table}.${key}: placeholders`);
    }
  }
});

test('every further language holds exactly German\'s keys, each a text with German\'s placeholders', () => {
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
      for (const key of keys) {
        const text = file[table][key];
        assert.equal(typeof text, 'string', `${lang} ${table}.${key} is a text`);
        assert.notEqual(text.trim(), '', `${lang} ${table}.${key} is empty`);
        assert.deepEqual(placeholders(text), placeholders(de[table][key]), `${lang} ${table}.${key}: placeholders`);
      }
    }
  }
});
