// Every page text in all fifteen languages: each key of each text table exists in every
// language (or falls back to English by design, listed below), no text is empty, and the
// placeholders a language fills ($1, $2, … or {name}) are German's. Two views of the
// tables: the language tables written in the page scripts (found in the parsed source,
// so private ones count too) and the tables as they stand once the main page's scripts
// have run in a sandbox (t's table with the text files and every section's additions, and
// the drawers' tables).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { LANGS, codeTables, isPluralForms, leaves, loadPage, missingIn, root } from './text_tables.mjs';

// The placeholders of a text, or those a template fills: called with "$1", "$2", … as its
// arguments it shows where each one goes; those of plural forms are those of all its forms.
function placeholders(entry) {
  if (typeof entry === 'function') return placeholders(String(entry(...Array.from({ length: 9 }, (_, i) => `$${i + 1}`))));
  if (isPluralForms(entry)) return [...new Set(Object.values(entry).flatMap(placeholders))].sort();
  if (typeof entry !== 'string') return [];
  return [...new Set(entry.match(/\$[1-9]|\{[A-Za-z_]+\}/g) || [])].sort();
}

// Tables in the source that hold only some languages on purpose, with the reason.
const PARTIAL = [
  // The terms and privacy pages exist in German, English and French; the others open English.
  { file: 'sections/main/legal.js', name: 'TARVO_LEGAL_PAGES', langs: ['de', 'en', 'fr'] },
  // German and English here; the further languages are a compact table in the same file,
  // merged into t's table at load and checked below with it.
  { file: 'i18n-complete.js', name: 'completion', langs: ['de', 'en'] },
  // The AI catalog and the connection help: their modules register the further languages
  // at load from their language files.
  { file: 'ki-weltweit.js', name: 'KIW_TEXTS', langs: ['de', 'en'] },
  { file: 'ki-weltweit.js', name: 'GPTA_TEXTS', langs: ['de', 'en'] },
  { file: 'ki-weltweit.js', name: 'INFO_TEXTS', langs: ['de', 'en'] },
  { file: 'sections/main/ki-panel.js', name: 'LIST_TEXTS', langs: ['de', 'en'] },
  { file: 'verbindungs-hilfe.js', name: 'BLOCKS[key]', langs: ['de', 'en'] },
  // The social pages' texts and steps: German and English here, the further languages from
  // one table per language further down the same file, added at load (its page test holds
  // every language to German's keys).
  { file: 'sections/main/social-texts.js', name: 'window.SOC', langs: ['de', 'en'] },
  { file: 'sections/main/social-texts.js', name: 'window.SOCIAL_STEPS', langs: ['de', 'en'] },
  { file: 'sections/main/social-texts.js', name: 'telegram', langs: ['de', 'en'] },
  { file: 'sections/main/social-texts.js', name: 'bluesky', langs: ['de', 'en'] },
];

test('the language tables in the page scripts cover every language with German\'s placeholders', () => {
  const tables = codeTables();
  assert.ok(tables.length >= 10, `found ${tables.length} tables`);
  const gaps = [];
  for (const { file, line, name, table } of tables) {
    const where = `${file}:${line} ${name}`;
    assert.equal(table.error, undefined, `${where} evaluates`);
    const partial = PARTIAL.find((p) => p.file === file && p.name === name);
    const langs = partial ? partial.langs : LANGS;
    if (partial) assert.deepEqual(Object.keys(table).sort(), [...langs].sort(), `${where}: the languages it holds on purpose`);
    const reference = leaves(table.de !== undefined ? table.de : table.en);
    for (const lang of langs) {
      const missing = missingIn(table, lang);
      if (missing.length) gaps.push(`${where} ${lang}: ${missing.join(', ')}`);
      const own = leaves(table[lang]);
      for (const key of Object.keys(reference)) {
        if (own[key] === undefined) continue;
        if (typeof own[key] === 'string') assert.notEqual(own[key].trim(), '', `${where} ${lang}.${key} is empty`);
        assert.deepEqual(placeholders(own[key]), placeholders(reference[key]), `${where} ${lang}.${key}: placeholders`);
      }
    }
  }
  assert.deepEqual(gaps, [], 'keys a language lacks');
});

test('the page\'s tables, once its scripts ran, hold every key in every language', () => {
  const { window, errors } = loadPage();
  assert.deepEqual(Object.keys(window.tarvoTextFiles || {}).sort(), [...LANGS].sort(), 'a text file per language');
  const tables = {
    translations: window.translations, help: window._helpTexts, privacy: window._privacyTexts,
    protected: window._pfTexts, activitylog: window._activityLogTexts, team: window._teamTexts,
    teamadmin: window._teamAdminTexts,
  };
  const gaps = [];
  for (const [name, table] of Object.entries(tables)) {
    assert.ok(table && table.de && table.en, `${name} exists`);
    for (const key of Object.keys(table.de)) {
      for (const lang of LANGS) {
        const entry = table[lang] && table[lang][key];
        if (entry === undefined || entry === null || (typeof entry === 'string' && entry.trim() === '')) {
          gaps.push(`${name}.${key} ${lang}`);
          continue;
        }
        assert.deepEqual(placeholders(entry), placeholders(table.de[key]), `${name}.${key} ${lang}: placeholders`);
      }
    }
    for (const lang of LANGS) {
      const extra = Object.keys(table[lang] || {}).filter((key) => !(key in table.de));
      assert.deepEqual(extra, [], `${name} ${lang}: keys German lacks`);
    }
  }
  assert.deepEqual(gaps, [], 'keys without a text');
  // The markup's marked elements name keys of t's table.
  const markup = fs.readFileSync(path.join(root, 'ui/index.html'), 'utf8');
  const marked = [...markup.matchAll(/data-i18n(?:-title|-placeholder)?="([^"]+)"/g)].map((m) => m[1]);
  assert.ok(marked.length > 5);
  assert.deepEqual(marked.filter((key) => !(key in window.translations.de)), [], 'markup keys without a text');
  assert.deepEqual(errors, [], 'every script loaded');
});

test('a numbered template fills each language in its own order', () => {
  const { window } = loadPage();
  const say = (name, key, ...args) => {
    window.state = { profile: { sprache: name } };
    return window.t(key, ...args);
  };
  // Japanese and Turkish name the total before the active count.
  assert.equal(say('日本語', 'st_some_active', 3, 5), '5中3がアクティブ');
  assert.match(say('Türkçe', 'st_some_active', 3, 5), /^5 .*3/);
  assert.match(say('Deutsch', 'st_some_active', 3, 5), /^3 .*5/);
  for (const name of Object.keys(window.TARVO_LANG_MAP)) {
    const text = say(name, 'managed_by', 'Team Nord');
    assert.ok(text.includes('Team Nord') && !/\$\d/.test(text), `${name}: ${text}`);
  }
});

test('a count takes the plural form its language\'s rules give, by the first number among the arguments', () => {
  const { window } = loadPage();
  const say = (name, table, key, ...args) => {
    window.state = { profile: { sprache: name } };
    return table === 'page' ? window.t(key, ...args) : window.t(window[table], key, ...args);
  };
  const cases = [
    // [language, table, key, arguments, text]
    ['English', 'page', 'st_items', [1], '1 item'],
    ['English', 'page', 'st_items', [0], '0 items'],
    ['Deutsch', 'page', 'st_items', [1], '1 Element'],
    ['Deutsch', 'page', 'st_items', [21], '21 Elemente'],
    ['Deutsch', 'page', 'st_items', ['1'], '1 Element'],
    // French counts 0 with 1.
    ['Français', 'page', 'st_items', [0], '0 élément'],
    ['Русский', 'page', 'st_items', [21], '21 элемент'],
    ['Русский', 'page', 'st_items', [3], '3 элемента'],
    ['Русский', 'page', 'st_items', [11], '11 элементов'],
    ['Polski', 'page', 'st_items', [22], '22 elementy'],
    ['Polski', 'page', 'st_items', [25], '25 elementów'],
    ['العربية', 'page', 'st_items', [0], 'لا عناصر'],
    ['العربية', 'page', 'st_items', [2], 'عنصران'],
    ['العربية', 'page', 'st_items', [3], '3 عناصر'],
    ['العربية', 'page', 'st_items', [11], '11 عنصرًا'],
    ['العربية', 'page', 'st_items', [100], '100 عنصر'],
    ['日本語', 'page', 'st_items', [1], '1 個の項目'],
    // A size text before the count is no count.
    ['English', 'page', 'settings_kb_used', ['12 KB', 1], 'Used: 12 KB (1 entry)'],
    ['Deutsch', 'page', 'toast_files_added', [1], '1 Datei hinzugefügt'],
    ['Deutsch', '_teamTexts', 'age_days', [1], 'vor 1 Tag geladen'],
    ['Deutsch', '_teamTexts', 'age_days', [3], 'vor 3 Tagen geladen'],
    ['English', '_activityLogTexts', 'keep_n', [1], '1 day'],
    ['English', '_activityLogTexts', 'verify_broken', ['2026-01-02 10:00:00', 1],
      'Chain broken at the entry of 2026-01-02 10:00:00 (1 entry checked up to there).'],
    // Without a number the "other" form.
    ['English', 'page', 'st_items', [], '$1 items'],
  ];
  for (const [name, table, key, args, want] of cases) assert.equal(say(name, table, key, ...args), want, `${name} ${key} ${args}`);
});
