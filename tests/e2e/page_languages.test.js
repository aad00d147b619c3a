// The main window's languages in headless Chromium over the bridge shim: the lookup's
// fallback, the compact layers of the further languages, switching without a reload
// (texts, marked elements, status bar, direction, the code other scripts read), the choice
// at start from the system's language or the stored one, the settings' language list (which
// covers what lies under it), and the completion script that only fills what nobody defined.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, until } from './harness.js';
import { startPageSession, stopPageSession, storedWhen, pageDir, shotDir, boxedCharacters, bridgeIdle, pauseClock, animationsDone } from './bridge_shim.js';
import { decodePng } from './png.js';

let appData, shim, browser, docs, notes;

before(async () => {
  appData = makeAppData();
  docs = join(appData.root, 'files', 'Docs');
  mkdirSync(docs, { recursive: true });
  writeFileSync(join(docs, 'a.txt'), 'abc');
  notes = join(appData.root, 'files', 'notes.txt');
  writeFileSync(notes, 'n');
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

// One shared folder the AI may use and one file it may not: "1 of 2" in the status bar.
function sharedState(extra = {}) {
  return {
    items: [
      { type: 'folder', name: 'Docs', path: docs, kiActive: true },
      { type: 'file', name: 'notes.txt', path: notes, kiActive: false },
    ],
    firstStart: false,
    ...extra,
  };
}

function readState() {
  return JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));
}

// A fresh page on `stored` (written as it is), once the state has loaded and the start-up
// choice of the language has been made. `locale` is the system's language the page sees.
// The page runs on Playwright's clock at its own pace; a test skips ahead to the page's
// periodic synchronisation with page.clock.runFor. With `paused` the clock stands still
// from before the load and moves on only in steps of 100 ms, each once the bridge has
// answered: the page's time (window.__parsedAt, __langSetAt) then counts its own timers,
// not how busy the machine is.
async function openPage(stored, locale = 'de-DE', { paused = false } = {}) {
  appData.writeState(stored);
  const page = await browser.newPage({ viewport: { width: 920, height: 620 }, locale });
  await page.clock.install();
  if (paused) await pauseClock(page);
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  // When the code other scripts read is first set, after the document was parsed.
  await page.addInitScript(() => {
    let code;
    window.__parsedAt = null;
    document.addEventListener('DOMContentLoaded', () => { window.__parsedAt = Date.now(); });
    Object.defineProperty(window, '_appLang', {
      configurable: true,
      get: () => code,
      set: (value) => { if (window.__langSetAt === undefined) window.__langSetAt = Date.now(); code = value; },
    });
  });
  await page.goto(shim.url);
  const ready = () => window.tarvoStateLoaded === true && window._appLang !== undefined &&
    document.querySelector('#content-area').children.length > 0 && !document.querySelector('#content-area .loading-state');
  if (paused) {
    for (let step = 0; !(await page.evaluate(ready)); step++) {
      assert.ok(step < 300, 'the page was not ready 30 s into its own time');
      await page.waitForFunction(() => window.__parsedAt !== null);
      await bridgeIdle(page);
      if (!(await page.evaluate(ready))) await page.clock.runFor(100);
    }
  } else {
    await page.waitForFunction(ready);
  }
  return { page, problems };
}

const texts = (page) => page.evaluate(() => ({
  lang: window._appLang,
  dir: document.documentElement.dir,
  menu: document.getElementById('tb-menu-settings').textContent,
  active: document.getElementById('st-active').textContent,
  files: document.getElementById('st-files').textContent,
  popup: document.getElementById('ap-title-h').textContent,
  search: document.getElementById('tarvo-search-input').placeholder,
  sbTitle: tarvoHintOf(document.getElementById('sb-apps-btn')),
  header: document.querySelector('#content-area .file-header')?.textContent ?? '',
}));

test('lookup: the language, then English, then German, then the key; an empty text counts as missing', async () => {
  const { page, problems } = await openPage(sharedState({ profile: { sprache: 'Français' } }));
  const found = await page.evaluate(() => {
    tarvoAddTexts({
      fr: { x_all: 'fr', x_fr_empty: '', x_both_empty: '', x_tpl_en: '' },
      en: { x_all: 'en', x_fr_empty: 'en', x_en_de: 'en', x_both_empty: '', x_tpl_en: (a, b) => `${b}+${a}` },
      de: { x_all: 'de', x_fr_empty: 'de', x_en_de: 'de', x_both_empty: 'de', x_de: 'de' },
    });
    return ['x_all', 'x_fr_empty', 'x_en_de', 'x_both_empty', 'x_de', 'x_nowhere'].map((key) => t(key))
      .concat([t('x_tpl_en', 1, 2), getLang()]);
  });
  assert.deepEqual(found, ['fr', 'en', 'en', 'de', 'de', 'x_nowhere', '2+1', 'fr']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('further languages: pipe layers skip empty values, numbered templates take their arguments in any order', async () => {
  const { page, problems } = await openPage(sharedState({ profile: { sprache: '한국어' } }));
  const found = await page.evaluate(() => {
    tarvoAddTexts({ ko: { x_kept: 'before' } });
    // Fewer keys than values and an empty value: the extra value is ignored, the empty one keeps the text.
    tarvoPipeLayer('x_one|x_kept|x_three', { ko: 'eins||drei|zu viel', xx: 'neu' });
    tarvoNumberedTemplates({ ko: { x_order: '$2 / $1 / $1 / $3' } });
    return {
      one: t('x_one'), kept: t('x_kept'), three: t('x_three'), fresh: translations.xx.x_one,
      order: t('x_order', 'a$2', 'b'),
      missing: t('x_order'),
    };
  });
  assert.deepEqual(found, { one: 'eins', kept: 'before', three: 'drei', fresh: 'neu', order: 'b / a$2 / $1 / $3', missing: '$2 / $1 / $1 / $3' });
  // The language files: Japanese and Turkish put the total first; the file-type words that
  // read the same everywhere stay as they are.
  const shipped = await page.evaluate(() => ['日本語', 'Türkçe', 'Español'].map((name) => {
    state.profile.sprache = name;
    return [t('st_some_active', 3, 5), t('ft_sql'), t('menu_settings')];
  }));
  assert.deepEqual(shipped, [['5中3がアクティブ', 'SQL', '設定'], ['5 içinden 3', 'SQL', 'Ayarlar'], ['3 de 5 carpetas activas', 'SQL', 'Configuración']]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('switching the language redraws texts, marked elements, status bar and direction without a reload', async () => {
  const { page, problems } = await openPage(sharedState());
  await page.evaluate(() => {
    window.__samePage = true;
    const keep = document.createElement('span');
    keep.id = 'x-keep';
    keep.setAttribute('data-i18n', 'x_no_such_key');
    keep.textContent = 'Bleibt deutsch';
    document.body.appendChild(keep);
  });
  assert.deepEqual(await texts(page), {
    lang: 'de', dir: 'ltr', menu: 'Einstellungen', active: '1 von 2 Ordnern aktiv', files: '2 Elemente', popup: 'Zugriff für die KI',
    search: 'Tarvo durchsuchen', sbTitle: 'MCP-Apps verwalten – externe Tools für die KI registrieren und steuern.', header: 'NameGeändertTypGrößeZugriff',
  });
  const cases = [
    { name: 'English', want: { lang: 'en', dir: 'ltr', menu: 'Settings', active: '1 of 2 folders active', files: '2 items', popup: 'Access for the AI',
      search: 'Search Tarvo', sbTitle: 'Manage MCP apps – register and control external tools for AI.', header: 'NameModifiedTypeSizeAccess' } },
    { name: '日本語', want: { lang: 'ja', dir: 'ltr', menu: '設定', active: '2中1がアクティブ', files: '2 個の項目', popup: 'AI のアクセス',
      search: 'Tarvo を検索', sbTitle: 'MCP アプリを管理 – AI 用の外部ツールを登録して制御します。', header: '名前更新日時種類サイズアクセス' } },
    { name: 'العربية', want: { lang: 'ar', dir: 'rtl', menu: 'إعدادات', active: 'المجلدات النشطة: \u20681\u2069 من \u20682\u2069', files: 'عنصران',
      popup: 'وصول الذكاء الاصطناعي', search: 'ابحث في Tarvo', sbTitle: 'إدارة تطبيقات MCP – تسجيل الأدوات الخارجية للذكاء الاصطناعي والتحكم فيها.',
      header: 'الاسمتاريخ التعديلالنوعالحجمالوصول' } },
    { name: 'Deutsch', want: { lang: 'de', dir: 'ltr', menu: 'Einstellungen', active: '1 von 2 Ordnern aktiv', files: '2 Elemente', popup: 'Zugriff für die KI',
      search: 'Tarvo durchsuchen', sbTitle: 'MCP-Apps verwalten – externe Tools für die KI registrieren und steuern.', header: 'NameGeändertTypGrößeZugriff' } },
  ];
  const german = await texts(page);
  for (const { name, want, notGerman = [] } of cases) {
    await page.evaluate((n) => onLangChange(n), name);
    const shown = await texts(page);
    assert.deepEqual(Object.fromEntries(Object.keys(want).map((k) => [k, shown[k]])), want, name);
    for (const key of notGerman) assert.notEqual(shown[key], german[key], `${name} ${key}`);
    if (name === 'العربية') {
      // Under right to left the file list runs right to left and the sidebar's border changes sides.
      assert.deepEqual(await page.evaluate(() => [getComputedStyle(document.querySelector('#content-area .file-list')).direction,
        getComputedStyle(document.getElementById('sidebar')).borderLeftWidth]), ['rtl', '1px']);
    }
  }
  assert.equal(await page.$eval('#x-keep', (e) => e.textContent), 'Bleibt deutsch');
  assert.equal(await page.evaluate(() => window.__samePage), true);
  // The choice reaches the state file with the next save, as the own name.
  await page.evaluate(() => onLangChange('English'));
  assert.equal((await storedWhen(appData, (saved) => saved.profile?.sprache === 'English')).profile.sprache, 'English');
  assert.deepEqual(problems, []);
  await page.close();
});

// A language other than German is stored at once, so that the tray, which reads the stored
// language, speaks it from the first start; German, the stored default, waits for the next save.
test('first start takes the system language; another than German is stored at once, German with the next save', async () => {
  const cases = [
    { locale: 'fr-CA', name: 'Français', code: 'fr', welcome: 'Bienvenue dans Tarvo' },
    { locale: 'sv-SE', name: 'English', code: 'en', welcome: 'Welcome to Tarvo' },
    { locale: 'de-AT', name: 'Deutsch', code: 'de', welcome: 'Willkommen bei Tarvo' },
  ];
  for (const { locale, name, code, welcome } of cases) {
    const { page, problems } = await openPage({ items: [] }, locale);
    await page.waitForFunction((want) => window._appLang === want, code);
    // What was drawn before the choice follows it.
    assert.deepEqual(await page.evaluate(() => [state.profile.sprache, t('welcome_title'),
      document.getElementById('content-area').textContent.includes(t('welcome_title'))]), [name, welcome, true], locale);
    if (code === 'de') {
      assert.equal(readState().profile, undefined, locale);
      await page.evaluate(() => saveState());
    }
    assert.equal((await storedWhen(appData, (saved) => saved.profile !== undefined)).profile.sprache, name, locale);
    assert.deepEqual(problems, [], locale);
    await page.close();
  }
});

test('start: a stored language is taken as soon as the state has loaded; an unknown one gives German', async () => {
  // Timed on the page's own clock: the start-up's waits, not the machine's speed.
  const { page: spanish } = await openPage(sharedState({ firstStart: undefined, profile: { sprache: 'Español' } }), 'fr-FR', { paused: true });
  const timing = await spanish.evaluate(() => [window._appLang, state.profile.sprache, window.__langSetAt - window.__parsedAt]);
  assert.deepEqual(timing.slice(0, 2), ['es', 'Español']);
  assert.ok(timing[2] < 1500, `the language came ${timing[2]} ms after parsing`);
  assert.equal(await spanish.$eval('#tb-menu-settings', (e) => e.textContent), 'Configuración');
  await spanish.close();

  const { page: unknown, problems } = await openPage(sharedState({ profile: { sprache: 'Klingonisch' } }), 'en-US');
  assert.deepEqual(await texts(unknown), {
    lang: 'de', dir: 'ltr', menu: 'Einstellungen', active: '1 von 2 Ordnern aktiv', files: '2 Elemente', popup: 'Zugriff für die KI',
    search: 'Tarvo durchsuchen', sbTitle: 'MCP-Apps verwalten – externe Tools für die KI registrieren und steuern.', header: 'NameGeändertTypGrößeZugriff',
  });
  assert.equal(await unknown.evaluate(() => state.profile.sprache), 'Klingonisch');
  assert.deepEqual(problems, []);
  await unknown.close();
});

test('the language list: own order, the stored language marked, outside click closes, a row switches', async () => {
  const { page, problems } = await openPage(sharedState({ profile: { sprache: 'Italiano' } }));
  await page.evaluate(() => openPanel('settings'));
  await page.waitForSelector('#lang-dropdown-btn');
  const list = () => page.evaluate(() => {
    const box = document.getElementById('lang-dropdown-list');
    return {
      shown: getComputedStyle(box).display !== 'none',
      label: document.getElementById('lang-dropdown-label').textContent,
      marked: [...box.querySelectorAll('.lang-dropdown-row.current')].map((r) => r.textContent),
      choice: document.getElementById('pf-sprache') !== null,
    };
  });
  assert.deepEqual(await list(), { shown: false, label: 'Italiano', marked: ['Italiano'], choice: false });
  assert.deepEqual(await page.$$eval('#lang-dropdown-list .lang-dropdown-row', (rows) => rows.map((r) => r.textContent)), [
    'Deutsch', 'English', 'العربية', 'Español', 'Français', 'हिन्दी', 'Italiano', '日本語', '한국어', 'Nederlands', 'Polski', 'Português',
    'Русский', 'Türkçe', '中文']);
  await page.click('#lang-dropdown-btn');
  assert.equal((await list()).shown, true);
  await page.click('#lang-dropdown-btn');
  assert.equal((await list()).shown, false);
  // A click elsewhere closes the list and changes nothing.
  await page.click('#lang-dropdown-btn');
  await page.click('#panel-settings .ip-section-title');
  assert.deepEqual(await list(), { shown: false, label: 'Italiano', marked: ['Italiano'], choice: false });
  assert.equal(await page.evaluate(() => state.profile.sprache), 'Italiano');

  await page.click('#lang-dropdown-btn');
  await page.click('#lang-dropdown-list .lang-dropdown-row:nth-child(2)');
  await page.waitForFunction(() => document.querySelector('#panel-settings .ip-header h3').textContent === 'Settings');
  assert.deepEqual(await page.evaluate(() => [window._appLang, state.profile.sprache]), ['en', 'English']);
  // The list is drawn again after the panel's title; under load that can take a moment.
  await page.waitForFunction(() => document.querySelector('#lang-dropdown-list .lang-dropdown-row.current')?.textContent === 'English');
  assert.deepEqual(await list(), { shown: false, label: 'English', marked: ['English'], choice: false });
  // The list stays inside the window, above the panel's other sections.
  await page.click('#lang-dropdown-btn');
  const inside = await page.evaluate(() => {
    const box = document.getElementById('lang-dropdown-list').getBoundingClientRect();
    const button = document.getElementById('lang-dropdown-btn').getBoundingClientRect();
    return [box.height <= 200, box.top - button.bottom, box.width === button.width, box.bottom <= window.innerHeight];
  });
  assert.deepEqual(inside, [true, 2, true, true]);
  await page.screenshot({ path: join(shotDir, 'settings-language-list-en.png') });
  // Saving the panel keeps the chosen language.
  await page.click('#settings-save-btn');
  assert.equal((await storedWhen(appData, (saved) => saved.profile?.sprache === 'English')).profile.sprache, 'English');
  assert.deepEqual(problems, []);
  await page.close();
});

// The open list lies over the settings' own text. Its picture with that text under it and
// its picture with that text hidden must be the same: nothing shows through.
test('the language list covers the settings under it, light and dark', async () => {
  const { page, problems } = await openPage(sharedState());
  for (const theme of ['hell', 'dunkel']) {
    await page.evaluate((t) => { window.TarvoUI.setTheme(t); openPanel('settings'); }, theme);
    await page.waitForSelector('#panel-settings.open #lang-dropdown-btn');
    await page.click('#lang-dropdown-btn');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('lang-dropdown-list')).display !== 'none');
    // No row under the pointer, nothing sliding.
    await page.mouse.move(5, 300);
    await animationsDone(page);
    const { clip, under } = await page.evaluate(() => {
      const list = document.getElementById('lang-dropdown-list');
      const box = list.getBoundingClientRect();
      // Texts of the settings (not of the list) whose box meets the list's.
      const under = [...document.querySelectorAll('#settings-body *')].filter((e) => !list.contains(e) && !e.contains(list) &&
        e.children.length === 0 && e.textContent.trim() && (() => {
        const r = e.getBoundingClientRect();
        return r.width > 0 && r.left < box.right && r.right > box.left && r.top < box.bottom && r.bottom > box.top;
      })()).map((e) => e.textContent.trim());
      return { clip: { x: Math.ceil(box.left) + 2, y: Math.ceil(box.top) + 2, width: Math.floor(box.width) - 4, height: Math.floor(box.height) - 4 }, under };
    });
    assert.ok(under.length > 0, `${theme}: the list lies over some of the settings' text`);
    await page.screenshot({ path: join(shotDir, `settings-language-list-over-text-${theme}.png`) });
    const over = decodePng(await page.screenshot({ clip }));
    await page.evaluate(() => {
      document.getElementById('settings-body').style.visibility = 'hidden';
      document.getElementById('lang-dropdown-list').style.visibility = 'visible';
    });
    const alone = decodePng(await page.screenshot({ clip }));
    let most = 0;
    for (let y = 0; y < over.height; y++) {
      for (let x = 0; x < over.width; x++) {
        const [a, b] = [over.at(x, y), alone.at(x, y)];
        most = Math.max(most, Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]), Math.abs(a[2] - b[2]));
      }
    }
    assert.ok(most <= 2, `${theme}: the settings' text shows through the list (a pixel differs by ${most})`);
    await page.evaluate(() => {
      document.getElementById('settings-body').style.visibility = '';
      closePanel('settings');
    });
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('completion fills only undefined keys, warns without a table, and applies the marked elements', async () => {
  const { page, problems } = await openPage(sharedState());
  await page.evaluate(async () => {
    translations.de.search_close = '';
    translations.en.menu = 'Own menu';
    delete translations.en.glass;
    delete translations.de.glass;
    const tip = document.createElement('button');
    tip.id = 'x-tip';
    tip.setAttribute('data-i18n-title', 'search_close');
    tip.setAttribute('data-i18n-placeholder', 'x_none');
    document.body.appendChild(tip);
    await new Promise((done) => {
      const again = document.createElement('script');
      again.src = 'i18n-complete.js';
      again.onload = done;
      document.body.appendChild(again);
    });
  });
  // The script applies the marked elements once more, 100 ms after its load.
  await page.clock.runFor(150);
  const after = await page.evaluate(() => {
    const tip = document.getElementById('x-tip');
    return [translations.de.search_close, translations.en.menu, translations.en.glass, translations.de.glass, tarvoHintOf(tip), tip.hasAttribute('placeholder'),
      typeof translations.de.managed_by === 'function' ? translations.de.managed_by('Team Nord') : null];
  });
  assert.deepEqual(after, ['', 'Own menu', 'Frosted glass', 'Milchglas', 'Close search', false, 'Verwaltet von Team Nord']);
  assert.deepEqual(problems, []);
  await page.close();

  const bare = await browser.newPage();
  const warnings = [];
  bare.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
  await bare.goto(shim.url + 'i18n-complete.js');
  await bare.setContent(`<html><body><script src="${shim.url}i18n-complete.js"></script></body></html>`);
  await bare.waitForFunction(() => document.readyState === 'complete');
  assert.equal(warnings.length, 1);
  assert.match(warnings[0], /i18n-complete/);
  assert.equal(await bare.evaluate(() => typeof window.applyDataI18n), 'undefined');
  await bare.close();
});

// Every text the main page shows (own text of visible elements, their hints, placeholders
// and accessible names and descriptions), as "text" or "@attribute:text".
const visibleTexts = (page) => page.evaluate(() => {
  const out = new Set();
  for (const element of document.body.querySelectorAll('*')) {
    const style = getComputedStyle(element);
    if (style.display === 'none' || style.visibility === 'hidden' || !element.getClientRects().length) continue;
    for (const node of element.childNodes) if (node.nodeType === 3 && node.textContent.trim()) out.add(node.textContent.trim());
    for (const name of ['title', 'data-tip', 'placeholder', 'aria-label', 'aria-description']) {
      if (element.getAttribute(name)) out.add(`@${name}:${element.getAttribute(name).trim()}`);
    }
  }
  return [...out];
});

// Names (the shared entries and their paths, the product, the shim's command lines), numbers,
// dates and signs, and the words German shares with the other languages' texts.
const SAME_IN_GERMAN = /^(@[a-z-]+:)?(Docs|notes\.txt|a\.txt|\/.*|Tarvo|Tarvo [\d.]+|Apps|Name|Team|Version|Optional|Limit: \d+ MB|[\d.,]+ (B|KB)|tarvo_bridge_shim .*|[^\p{L}]*)$/u;

test('a switch redraws every visible text: no German is left on the main page, in a folder, the settings or the menu page', async () => {
  const { page, problems } = await openPage(sharedState());
  const seen = async () => {
    // The search field's accessible name follows the page's periodic synchronisation, every 1.5 s.
    await page.clock.runFor(1500);
    await page.waitForFunction(() => {
      const search = document.getElementById('tarvo-search-input');
      return search.getAttribute('aria-label') === search.placeholder;
    });
    return visibleTexts(page);
  };
  const views = [
    ['main page', 'Dateien oder Ordner hierher ziehen', async () => {}],
    ['settings', 'Sprache', async () => {
      await page.evaluate(() => openPanel('settings'));
      // The panel's body is drawn once its answers (the knowledge store's figures) are in.
      await bridgeIdle(page);
    }],
    ['menu page', 'Milchglas', async () => {
      await page.evaluate(() => closePanel('settings'));
      await page.click('#kt-tab-menue');
      // The menu tab's tooltip on screen while the language changes.
      await page.mouse.move(0, 300);
      await page.hover('#kt-tab-menue');
      await page.clock.runFor(400);
      await page.waitForSelector('#tarvo-tooltip.visible');
    }],
    ['a folder', '@placeholder:Docs durchsuchen', async () => {
      await page.click('#kt-tab-dateien');
      await page.evaluate(() => navigateTo(['Tarvo', 'Docs']));
    }],
  ];
  for (const [view, sample, open] of views) {
    await page.evaluate(() => onLangChange('Deutsch'));
    await open();
    const german = await seen();
    assert.ok(german.includes(sample), `${view}: German first`);
    for (const name of ['Français', '日本語']) {
      await page.evaluate((n) => onLangChange(n), name);
      // A panel may be drawn anew a moment after the switch: the state waited for is none left.
      const germanLeft = async (texts) => texts.filter((text) => german.includes(text) && !SAME_IN_GERMAN.test(text));
      let left = await germanLeft(await seen());
      if (left.length) {
        await until(`${view} in ${name} without German`, async () => (left = await germanLeft(await visibleTexts(page))).length === 0)
          .catch(() => { /* what is left is said below */ });
      }
      assert.deepEqual(left, [], `${view} in ${name}: German left`);
    }
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// The screenshots are looked at: Arabic mirrored, Hindi and Japanese in their own script.
test('Arabic runs right to left; Hindi and Japanese draw every character (screenshots)', async () => {
  const { page, problems } = await openPage(sharedState());
  const cases = [['العربية', 'ar', 'rtl'], ['हिन्दी', 'hi', 'ltr'], ['日本語', 'ja', 'ltr'], ['中文', 'zh', 'ltr'], ['한국어', 'ko', 'ltr']];
  for (const [name, code, dir] of cases) {
    await page.evaluate((n) => onLangChange(n), name);
    await page.waitForFunction((c) => document.documentElement.lang === c, code);
    const layout = await page.evaluate(() => {
      const sidebar = document.getElementById('sidebar').getBoundingClientRect();
      const files = document.getElementById('file-area').getBoundingClientRect();
      const header = document.querySelector('#content-area .col-header, #content-area .file-header');
      return { dir: document.documentElement.dir, sidebarRight: sidebar.left > files.left, headerDir: header ? getComputedStyle(header).direction : null };
    });
    assert.deepEqual(layout, { dir, sidebarRight: dir === 'rtl', headerDir: dir }, name);
    await page.screenshot({ path: join(shotDir, `page-language-${code}.png`) });
    // The settings drawer adds the language list, with every language's own name.
    await page.evaluate(() => openPanel('settings'));
    await page.waitForSelector('#lang-dropdown-btn');
    const { checked, boxed } = await boxedCharacters(page, 'body');
    assert.ok(checked > 20, `${name}: ${checked} characters checked`);
    assert.deepEqual(boxed, [], `${name}: characters drawn as boxes`);
    await page.evaluate(() => closePanel('settings'));
  }
  assert.deepEqual(problems, []);
  await page.close();
});
