// The connection help and the readable self-test failures in headless Chromium over the
// bridge shim: every help id resolves to existing blocks in every language the page holds,
// the catalog entries without help get none, Arabic is drawn right to left, texts are
// escaped, and the failure text's marker, cause word, 300-character cut and language
// fallbacks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, HOSTILE } from './bridge_shim.js';

const LANGS = ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'hi', 'ar', 'ja', 'zh', 'ko'];
// A language's text file (the tables the bundle joins in as window.tarvoTextFiles).
const textFile = (lang) => JSON.parse(readFileSync(join(dirname(fileURLToPath(import.meta.url)), `../../ui/texts/${lang}.json`), 'utf8'));
let appData, shim, browser, page, problems;

// The help ids and their block counts, as the script lists them.
const source = readFileSync(join(pageDir, 'verbindungs-hilfe.js'), 'utf8');
const assignment = Object.fromEntries([...source.match(/var ASSIGN = \{([\s\S]*?)\n\};/)[1].matchAll(/([a-z0-9_]+): '([^']*)'/g)]
  .map((m) => [m[1], m[2].split(' ')]));

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
  ({ page, problems } = await openMainPage(browser, shim, appData, { items: [] }, { consoleErrors: true }));
});

after(async () => {
  assert.deepEqual(problems, []);
  await stopPageSession({ browser, shim, appData });
});

test('every help id resolves to its blocks in every language; catalog entries without help get none', async () => {
  assert.equal(Object.keys(assignment).length, 90);
  assert.equal(Object.keys(assignment).filter((id) => id.startsWith('ki_')).length, 7);
  const drawn = await page.evaluate(([ids, langs]) => {
    const out = {};
    for (const lang of langs) {
      window._appLang = lang;
      for (const id of ids) {
        const holder = document.createElement('div');
        holder.innerHTML = TARVO_TROUBLE_HTML(id);
        const details = holder.querySelector('details.tarvo-trouble');
        out[`${lang}/${id}`] = details && [details.open, details.dir, details.querySelector('summary').textContent,
          Array.from(details.querySelectorAll('li'), (li) => li.textContent.trim().length > 0)];
      }
    }
    window._appLang = 'de';
    return out;
  }, [Object.keys(assignment), LANGS]);
  const titles = new Set();
  for (const lang of LANGS) {
    for (const [id, blocks] of Object.entries(assignment)) {
      const got = drawn[`${lang}/${id}`];
      assert.ok(got, `${lang}/${id} has a section`);
      const [open, dir, title, items] = got;
      assert.equal(open, false, `${lang}/${id} is closed`);
      assert.equal(dir, lang === 'ar' ? 'rtl' : '', `${lang}/${id} direction`);
      assert.equal(items.length, blocks.length, `${lang}/${id} shows all its blocks`);
      assert.ok(items.every(Boolean), `${lang}/${id} has no empty block`);
      titles.add(`${lang}:${title}`);
    }
  }
  assert.equal(titles.size, LANGS.length, 'one title per language');
  assert.ok(titles.has('de:Wenn es nicht klappt') && titles.has('en:If it doesn’t work'));
  // Every block has a text of its own in every language.
  const own = await page.evaluate(([langs, ids]) => langs.map((lang) => {
    const items = (code, id) => {
      window._appLang = code;
      const holder = document.createElement('div');
      holder.innerHTML = TARVO_TROUBLE_HTML(id);
      return Array.from(holder.querySelectorAll('li'), (li) => li.textContent);
    };
    const english = ids.flatMap((id) => items('en', id));
    const mine = ids.flatMap((id) => items(lang, id));
    window._appLang = 'de';
    return [lang, mine.filter((text, i) => text === english[i]).length, mine.filter((text) => text.includes('{APP}')).length];
  }), [LANGS.filter((lang) => lang !== 'en'), Object.keys(assignment)]);
  for (const [lang, same, placeholders] of own) {
    assert.equal(same, 0, `${lang}: no block falls back to English`);
    assert.ok(placeholders >= 6, `${lang}: the AI blocks keep {APP}`);
  }
  const none = await page.evaluate(() => ['mastodon', 'homeassistant', 'warnungen', 'pollen', 'tanken', 'nope', '__proto__', 'constructor']
    .map((id) => TARVO_TROUBLE_HTML(id)));
  assert.deepEqual(none, ['', '', '', '', '', '', '', '']);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#tarvo-trouble-css').length), 1);
});

test('block texts: the German ones quoted, English as the fallback, additions escaped and only for known blocks', async () => {
  const texts = await page.evaluate(() => {
    const items = (id) => {
      const holder = document.createElement('div');
      holder.innerHTML = TARVO_TROUBLE_HTML(id);
      return Array.from(holder.querySelectorAll('li'), (li) => li.textContent);
    };
    window._appLang = 'de';
    const german = items('npm');
    window._appLang = 'xx';
    const unknown = items('npm');
    TARVO_TROUBLE_ADD('fr', { kein_konto: 'Aucun compte <b>&</b> nécessaire.', no_such_block: 'x' });
    TARVO_TROUBLE_ADD(null, { kein_konto: 'ignored' });
    TARVO_TROUBLE_ADD('fr');
    window._appLang = 'fr';
    const french = items('npm');
    const markup = TARVO_TROUBLE_HTML('npm');
    window._appLang = 'ar';
    const arabic = Object.fromEntries(['ki_codex', 'ki_gemini', 'email_gmx', 'cloud_nextcloud', 'rss'].map((id) => [id, items(id)]));
    window._appLang = 'de';
    return { german, unknown, french, markup, arabic, kiClaude: items('ki_claude')[0] };
  });
  assert.deepEqual(texts.german, [
    'Kein Konto und kein Passwort nötig. Wenn es trotzdem nicht klappt, liegt es fast immer an der Internetverbindung oder an einer Firewall.',
    'Beim ersten Verbinden lädt Tarvo ein Zusatzpaket aus dem Internet. Ohne Internet, hinter einem Firmen-Proxy oder bei blockiertem npm schlägt das mit einer Download-Meldung fehl.',
  ]);
  assert.match(texts.unknown[0], /^No account and no password needed/);
  assert.equal(texts.french[0], 'Aucun compte <b>&</b> nécessaire.');
  assert.ok(texts.markup.includes('Aucun compte &lt;b&gt;&amp;&lt;/b&gt; nécessaire.'));
  // Right to left, a path, a command, an address, "POP3/IMAP" or ".rss" keeps its own order
  // as one piece: isolating only the part from the slash on would move it beside the rest, a
  // guillemet inside would turn round, a leading dot stand on the wrong side.
  // [help id, block, isolated piece]
  const isolated = [
    ['ki_codex', 0, '\u2066~/.codex/config.toml\u2069'],
    ['ki_gemini', 0, '«\u2066/mcp\u2069»'],
    ['email_gmx', 0, '(\u2066POP3/IMAP\u2069)'],
    ['cloud_nextcloud', 1, ' \u2066https://cloud.example.com\u2069 '],
    ['cloud_nextcloud', 1, '«\u2066/index.php\u2069»'],
    ['rss', 1, ' \u2066.rss\u2069 '],
  ];
  for (const [id, index, piece] of isolated) assert.ok(texts.arabic[id][index].includes(piece), `${id}: ${texts.arabic[id][index]}`);
  // The placeholder stays for the AI page, and Linux is what the texts describe.
  assert.match(texts.kiClaude, /\{APP\}.*Tray/);
  assert.doesNotMatch(source, /neben der Uhr|beside the clock|%APPDATA%|%USERPROFILE%/);
});

test('own AI connections: every further language holds all texts', () => {
  const keys = Object.keys(textFile('de').kicustom);
  assert.equal(keys.length, 50);
  for (const lang of LANGS.filter((l) => l !== 'de' && l !== 'en')) {
    const table = textFile(lang).kicustom;
    assert.deepEqual(Object.keys(table), keys, lang);
    assert.ok(Object.values(table).every((text) => text.trim().length > 0), lang);
    for (const key of ['cx_written', 'cx_saved', 'cx_remove_q', 'cx_removed', 'cx_replaces', 'cx_gone_named', 'cx_gone_id']) assert.ok(table[key].includes('$1'), `${lang} ${key}`);
  }
});

// Every text of the connection pages in one further language, read without a browser: the
// help blocks, the self-test causes, the catalog, its descriptions, the assistant and the AI
// list, the own connections and the security notice.
function furtherTexts() {
  const texts = {};
  const keep = (lang, table) => { texts[lang] = (texts[lang] ?? []).concat(Object.values(table)); };
  const window = {
    TARVO_TROUBLE_ADD: keep, TARVO_KIW_ADD: keep, TARVO_KIW_INFO_ADD: keep, TARVO_GPTA_ADD: keep, TARVO_KILISTE_ADD: keep,
  };
  const context = vm.createContext({ window });
  for (const file of ['verbindungs-hilfe-lang2.js', 'verbindungs-hilfe-lang3.js', 'verbindungs-hilfe-lang4.js',
    'ki-weltweit-lang2.js', 'ki-weltweit-lang3.js', 'ki-weltweit-lang4.js']) {
    vm.runInContext(readFileSync(join(pageDir, file), 'utf8'), context, { filename: file });
  }
  const table = (file, name) => {
    const source = readFileSync(join(pageDir, file), 'utf8');
    return new Function(`return ${source.match(new RegExp(`var ${name} = (\\{[\\s\\S]*?\\n\\});`))[1]};`)();
  };
  for (const [lang, causes] of Object.entries(table('verbindungs-test.js', 'TEXTS'))) keep(lang, causes);
  for (const lang of LANGS) keep(lang, { ...textFile(lang).kicustom, ...textFile(lang).kisecurity });
  return texts;
}

test('every further language quotes in its own style throughout the connection pages', () => {
  // [language, the quotation marks it uses]: a German „…“ or an English “…” left in a
  // translation shows here.
  const styles = [['es', '«»'], ['fr', '«»'], ['it', '«»'], ['pt', '«»'], ['ru', '«»'], ['ar', '«»'], ['nl', '"'],
    ['pl', '„”'], ['tr', '“”'], ['hi', '“”'], ['zh', '“”'], ['ja', '「」'], ['ko', '"']];
  const texts = furtherTexts();
  assert.deepEqual(styles.map(([lang]) => lang).sort(), LANGS.filter((l) => l !== 'de' && l !== 'en').sort());
  for (const [lang, marks] of styles) {
    assert.ok(texts[lang].length > 300, `${lang}: ${texts[lang].length} texts`);
    const foreign = texts[lang].filter((text) => [...text].some((c) => '«»„“”"「」'.includes(c) && !marks.includes(c)));
    assert.deepEqual(foreign, [], lang);
  }
});

test('self-test failures: marker, cause word, raw message cut at 300 characters, escaped, in the page language', async () => {
  const anmeldung = 'Der Anbieter hat die Anmeldung abgelehnt.';
  const unbekannt = 'Der Test ist fehlgeschlagen.';
  const long = 'x'.repeat(299) + '😀' + 'y'.repeat(50);
  // [failure text, language, bold line starts with, raw message or null]
  const cases = [
    ['Fehler beim Start. TARVO-SELBSTTEST:ANMELDUNG: Invalid credentials', 'de', anmeldung, 'Invalid credentials'],
    ['TARVO-SELBSTTEST:xyz:   something odd', 'de', unbekannt, 'something odd'],
    ['TARVO-SELBSTTEST:roh: label is no cause', 'de', unbekannt, 'label is no cause'],
    ['TARVO-SELBSTTEST:erreichbar:', 'de', 'Der Server war nicht erreichbar.', null],
    ['TARVO-SELBSTTEST: daten: no letters first', 'de', unbekannt, 'TARVO-SELBSTTEST: daten: no letters first'],
    ['one TARVO-SELBSTTEST:rechte: first\nTARVO-SELBSTTEST:daten: second', 'de', 'Die Anmeldung hat geklappt',
      'first\nTARVO-SELBSTTEST:daten: second'],
    ['   \n\t ', 'de', unbekannt, null],
    [null, 'de', unbekannt, null],
    [`TARVO-SELBSTTEST:daten: ${long}`, 'de', 'Es fehlen noch Angaben.', 'x'.repeat(299) + '😀'],
    [`plain <img src=x onerror=window.__pwned=1> & more`, 'de', unbekannt, 'plain <img src=x onerror=window.__pwned=1> & more'],
    ['TARVO-SELBSTTEST:anmeldung: nope', 'en', 'The provider rejected the sign-in.', 'nope'],
    ['TARVO-SELBSTTEST:anmeldung: nope', 'ja', 'プロバイダーがサインインを拒否しました。', 'nope'],
    ['TARVO-SELBSTTEST:anmeldung: nope', 'pt-BR', 'O fornecedor recusou o início de sessão.', 'nope'],
    ['TARVO-SELBSTTEST:anmeldung: nope', 'xx', 'The provider rejected the sign-in.', 'nope'],
  ];
  for (const [failure, lang, sentence, raw] of cases) {
    const got = await page.evaluate(([text, code]) => {
      window._appLang = code;
      const holder = document.createElement('div');
      holder.innerHTML = TARVO_TEST_FEHLER(text);
      window._appLang = 'de';
      const line = holder.querySelector('.tarvo-test-roh');
      return { bold: holder.querySelector('strong').textContent, raw: line && line.textContent, markup: holder.querySelectorAll('img').length };
    }, [failure, lang]);
    const label = failure == null ? 'null' : failure.slice(0, 40);
    assert.ok(got.bold.startsWith(sentence), `${label}: ${got.bold}`);
    assert.equal(got.markup, 0, label);
    if (raw === null) assert.equal(got.raw, null, label);
    else {
      const labels = { en: 'Message from the provider:', ja: 'プロバイダーからのメッセージ:', 'pt-BR': 'Mensagem do fornecedor:', xx: 'Message from the provider:' };
      assert.equal(got.raw, `${labels[lang] ?? 'Meldung des Anbieters:'} ${raw}`, label);
    }
  }
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
});
