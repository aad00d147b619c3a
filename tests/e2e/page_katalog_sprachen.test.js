// The app catalog's and the apps panel's texts in the thirteen further languages, read in
// headless Chromium from the page as it loads them (the bundle, then katalog-sprachen.js):
// every mapping names blocks that exist and every block is used, every block and every
// panel table holds all thirteen languages with the German table's keys and placeholders,
// every catalog entry outside the social ones has a mapping that fits its German steps,
// fields and hints, and once loaded the catalog shows the translations.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir } from './bridge_shim.js';

const LANGS = ['es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];
const KINDS = { d: 'description', s: 'step', l: 'label', h: 'hint' };

// The catalog ids outside the social entries, as the apps panel names them; compared with
// the panel's own catalog whenever the page has one.
const CATALOG_IDS = ['photoshop', 'figma', 'blender', 'unity', 'slack', 'notion', 'obsidian', 'todoist', 'linear', 'asana', 'monday',
  'trello', 'excel', 'email_gmx', 'email_webde', 'email_gmail', 'email_tonline', 'email_yahoo', 'email_icloud', 'email_mailbox',
  'email_posteo', 'email_ionos', 'email_freenet', 'email', 'kalender_gmx', 'kalender_nextcloud', 'kalender_mailbox',
  'kalender_posteo', 'kalender_icloud', 'kalender', 'kontakte_gmx', 'kontakte_nextcloud', 'kontakte_mailbox', 'kontakte_posteo',
  'kontakte_icloud', 'kontakte', 'aufgaben_nextcloud', 'aufgaben_mailbox', 'aufgaben', 'wetter', 'boerse', 'feiertage',
  'bahn', 'github', 'gitlab', 'postgres', 'sqlite', 'mysql', 'docker', 'supabase', 'vercel', 'npm', 'redis', 'mongodb', 'playwright',
  'puppeteer', 'firecrawl', 'rss', 'filesystem', 'memory', 'everything', 's3', 'cloud_gmx', 'cloud_webde', 'cloud_magenta',
  'cloud_nextcloud', 'cloud_owncloud', 'cloud_hetzner', 'cloudspeicher', 'homeassistant', 'warnungen', 'pollen', 'tanken',
  'sequential', 'context7', 'taskmaster', 'websearch', 'exa', 'zapier'];

// The entries whose descriptions Japanese, Chinese and Korean have built in.
const CJK_IDS = ['photoshop', 'figma', 'blender', 'unity', 'slack', 'notion', 'obsidian', 'todoist', 'linear', 'asana', 'monday',
  'trello', 'excel', 'github', 'gitlab', 'postgres', 'sqlite', 'mysql', 'docker', 'supabase', 'vercel', 'npm', 'redis', 'mongodb',
  'playwright', 'puppeteer', 'firecrawl', 'filesystem', 'exa', 'zapier'];

const placeholders = (text) => String(text).match(/\{[a-z0-9_]+\}/g)?.sort() ?? [];

let appData, shim, browser, page, problems, loaded;

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
  ({ page, problems } = await openMainPage(browser, shim, appData, { items: [] }, { consoleErrors: true }));
  loaded = await page.evaluate(() => ({
    table: window.TARVO_KATALOG_SPRACHEN,
    panel: window.TARVO_APPS_TEXTS,
    cjk: window.TARVO_APPS_CJK_DESC,
    catalog: Array.isArray(window.CATALOG) ? window.CATALOG : null,
  }));
});

after(async () => {
  assert.deepEqual(problems, []);
  await stopPageSession({ browser, shim, appData });
});

test('every mapping names existing blocks of its kind, every block is used and has all thirteen languages', () => {
  const { texte, apps } = loaded.table;
  const used = new Set();
  const use = (id, key, kind, nullable = false) => {
    if (key === null && nullable) return;
    assert.ok(typeof key === 'string' && key.startsWith(kind + '_'), `${id}: ${KINDS[kind]} block ${key}`);
    assert.ok(Object.hasOwn(texte, key), `${id}: ${key} is no block`);
    used.add(key);
  };
  for (const [id, map] of Object.entries(apps)) {
    use(id, map.d, 'd');
    assert.ok(Array.isArray(map.s) && map.s.length > 0, `${id}: steps`);
    map.s.forEach((key) => use(id, key, 's'));
    for (const [field, pair] of Object.entries(map.f)) {
      assert.ok(Array.isArray(pair) && pair.length === 2, `${id}.${field}`);
      use(`${id}.${field}`, pair[0], 'l', true);
      use(`${id}.${field}`, pair[1], 'h', true);
    }
  }
  assert.deepEqual(Object.keys(texte).filter((key) => !used.has(key)), [], 'blocks no entry uses');
  for (const [key, texts] of Object.entries(texte)) {
    assert.deepEqual(Object.keys(texts).sort(), [...LANGS].sort(), key);
    for (const lang of LANGS) {
      const text = texts[lang];
      assert.ok(typeof text === 'string' && text.trim() === text && text !== '', `${key}.${lang}`);
      // The catalog's German texts hold no placeholders, so no translation may.
      assert.deepEqual(placeholders(text), [], `${key}.${lang}`);
    }
  }
  // Nothing above may hide a table that lost its blocks.
  assert.equal(Object.keys(apps).length, CATALOG_IDS.length);
});

test('the panel tables hold every key of the German table in all thirteen languages, with its placeholders', (t) => {
  const { panel, cjk } = loaded;
  // Without the panel's own German table in this tree, the Spanish one stands for it.
  const reference = panel.de ?? panel.es;
  if (!panel.de) t.diagnostic('the panel is not in this tree: the Spanish table stands in for the German one');
  for (const lang of LANGS) {
    const table = panel[lang];
    assert.deepEqual(Object.keys(table).sort(), Object.keys(reference).sort(), lang);
    for (const [key, german] of Object.entries(reference)) {
      assert.ok(table[key].trim() !== '', `${lang}.${key}`);
      assert.deepEqual(placeholders(table[key]), placeholders(german), `${lang}.${key}`);
    }
  }
  for (const lang of ['ja', 'zh', 'ko']) {
    assert.deepEqual(Object.keys(cjk[lang]).sort(), [...CJK_IDS].sort(), lang);
    CJK_IDS.forEach((id) => assert.ok(cjk[lang][id].trim() !== '', `${lang}.${id}`));
  }
});

test('every catalog entry outside the social ones has a mapping that fits its steps, fields and hints', (t) => {
  const { apps } = loaded.table;
  const catalog = loaded.catalog;
  if (!catalog) {
    t.diagnostic('the panel is not in this tree: the mappings are compared with the catalog ids it names');
    assert.deepEqual(Object.keys(apps).sort(), [...CATALOG_IDS].sort());
    return;
  }
  const entries = catalog.filter((entry) => entry.cat !== 'social');
  assert.deepEqual(Object.keys(apps).sort(), entries.map((entry) => entry.id).sort());
  assert.deepEqual(entries.map((entry) => entry.id).sort(), [...CATALOG_IDS].sort());
  for (const entry of entries) {
    const map = apps[entry.id];
    assert.equal(map.s.length, entry.steps_de.length, `${entry.id}: one block per German step`);
    const fields = Object.fromEntries((entry.fields || []).map((field) => [field.id, field]));
    assert.deepEqual(Object.keys(map.f).sort(), Object.keys(fields).sort(), `${entry.id}: fields`);
    for (const [id, [label, hint]] of Object.entries(map.f)) {
      assert.equal(label !== null, Boolean(fields[id].label_de), `${entry.id}.${id}: label`);
      assert.equal(hint !== null, Boolean(fields[id].hint_de), `${entry.id}.${id}: hint`);
    }
  }
});

test('once loaded, the catalog shows the translations and keeps German and English', async (t) => {
  if (!loaded.catalog) {
    t.skip('the panel is not in this tree');
    return;
  }
  const { texte, apps } = loaded.table;
  for (const entry of loaded.catalog.filter((e) => Object.hasOwn(apps, e.id))) {
    const map = apps[entry.id];
    assert.notEqual(entry.de, '', entry.id);
    assert.notEqual(entry.en, '', entry.id);
    for (const lang of LANGS) {
      assert.equal(entry[lang], texte[map.d][lang], `${entry.id}.${lang}`);
      assert.deepEqual(entry['steps_' + lang], map.s.map((key) => texte[key][lang]), `${entry.id}.steps_${lang}`);
      for (const field of entry.fields || []) {
        const [label, hint] = map.f[field.id];
        if (label) assert.equal(field['label_' + lang], texte[label][lang], `${entry.id}.${field.id}.label_${lang}`);
        if (hint) assert.equal(field['hint_' + lang], texte[hint][lang], `${entry.id}.${field.id}.hint_${lang}`);
      }
    }
  }
  // What the detail page draws in Japanese and Arabic.
  const shown = await page.evaluate(() => ['ja', 'ar'].map((lang) => {
    window._appLang = lang;
    const entry = window.CATALOG.find((e) => e.id === 'email_gmx');
    return [window.tarvoAppDescription(entry), window.tarvoAppSteps(entry)];
  }));
  const gmx = apps.email_gmx;
  assert.deepEqual(shown, ['ja', 'ar'].map((lang) => [texte[gmx.d][lang], gmx.s.map((key) => texte[key][lang])]));
});
