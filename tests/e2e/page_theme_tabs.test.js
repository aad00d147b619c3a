// The tab bar, the menu page, the themes and the glass of the main window, in headless
// Chromium over the bridge shim with the real commands: the glass densities per theme and
// slider value (with the older stored words), the theme set before anything is drawn, the
// remembered tab, tab registration, the tiles borrowing their buttons, the embedded pages'
// ways back, the protected-files view left on a tab switch, links in the theme's accent, and
// hover tooltips readable in both themes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, ACCEPTED_TERMS, pauseClock, runClock } from './bridge_shim.js';

let appData, shim, browser;

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

// A page whose storage writes are recorded in window.__writes from the very start, and
// which notes the theme attribute when parsing ends and when content is first drawn. With
// `clock` the page runs on Playwright's clock (at its own pace until a test stops it).
async function openPage(stored = {}, { clock = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 920, height: 620 } });
  // Page storage starts with `stored` only, besides the accepted terms of a returning user.
  await context.addInitScript((entries) => {
    if (!sessionStorage.getItem('__seeded')) {
      sessionStorage.setItem('__seeded', '1');
      localStorage.clear();
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }
    window.__writes = [];
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (this === window.localStorage) window.__writes.push([key, String(value)]);
      return set.call(this, key, value);
    };
    // Before any listener of the page runs at the end of parsing, and before the content
    // area is first filled, the theme must be in place.
    const theme = () => document.documentElement.getAttribute('data-tarvo-theme');
    document.addEventListener('DOMContentLoaded', () => {
      window.__parsedTheme = theme();
      new MutationObserver((changes, observer) => {
        if (window.__drawnTheme === undefined) window.__drawnTheme = theme();
        observer.disconnect();
      }).observe(document.getElementById('content-area'), { childList: true });
    });
  }, { tarvo_terms_accepted: ACCEPTED_TERMS, ...stored });
  const page = await context.newPage();
  if (clock) await page.clock.install();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  appData.writeState({ firstStart: false, items: [] });
  await page.goto(shim.url);
  // Ready once the start-up's choice of the language is made: it draws the menu page anew.
  await page.waitForFunction(() => window.tarvoStateLoaded === true && document.getElementById('kt-tabs') && window._appLang !== undefined);
  return { page, problems, close: () => context.close() };
}

const bodyClasses = (page) => page.evaluate(() => Array.from(document.body.classList).filter((c) => c.startsWith('kt-')).sort());
const activeTab = (page) => page.$eval('#kt-tabs [aria-selected="true"]', (b) => b.id);

test('the glass densities follow the slider per theme, with the older words and the clamp', async () => {
  const { page, problems, close } = await openPage({}, { clock: true });
  const cases = [
    // theme, stored value, band, area, content, tab, title bar, blur, txt2, txt3
    ['hell', '0', '.050', '.408', '.260', '.402', '.010', '16px', null, null],
    ['hell', '55', '.415', '.780', '.552', '.760', '.083', '26px', null, null],
    ['hell', '100', '.713', '.950', '.790', '.942', '.143', '35px', null, null],
    ['dunkel', '0', '.195', '.577', '.376', '.345', '.355', '20px', 'rgb(205,208,212)', 'rgb(185,188,192)'],
    ['dunkel', '55', '.480', '.827', '.604', '.520', '.640', '28px', 'rgb(184,187,191)', 'rgb(162,165,169)'],
    ['dunkel', '100', '.713', '.950', '.790', '.607', '.873', '35px', 'rgb(167,170,174)', 'rgb(143,146,150)'],
    // The older stage words, the default for absent, empty and non-numbers, the clamp.
    ['hell', 'aus', '.713', '.950', '.790', '.942', '.143', '35px', null, null],
    ['hell', 'mittel', '.415', '.780', '.552', '.760', '.083', '26px', null, null],
    ['hell', null, '.415', '.780', '.552', '.760', '.083', '26px', null, null],
    ['hell', '', '.415', '.780', '.552', '.760', '.083', '26px', null, null],
    ['hell', 'viel', '.415', '.780', '.552', '.760', '.083', '26px', null, null],
    ['hell', '150', '.713', '.950', '.790', '.942', '.143', '35px', null, null],
    ['hell', '-5', '.050', '.408', '.260', '.402', '.010', '16px', null, null],
    ['dunkel', '-5', '.195', '.577', '.376', '.345', '.355', '20px', 'rgb(205,208,212)', 'rgb(185,188,192)'],
  ];
  for (const [theme, stored, ...want] of cases) {
    const got = await page.evaluate(([t, value]) => {
      if (value === null) localStorage.removeItem('tarvo_glass');
      else localStorage.setItem('tarvo_glass', value);
      window.TarvoUI.setTheme(t);
      const s = document.documentElement.style;
      const trim = (v) => v.replace(/^0\./, '.');
      return [...['--a-band', '--a-area', '--a-content', '--a-tab', '--a-balken'].map((n) => trim(s.getPropertyValue(n))),
        s.getPropertyValue('--glass-blur'), s.getPropertyValue('--txt2') || null, s.getPropertyValue('--txt3') || null];
    }, [theme, stored]);
    assert.deepEqual(got, want, `${theme} ${stored}`);
  }
  // "dick" and "duenn" map to 85 and 25: the same as storing the numbers.
  const same = await page.evaluate(() => {
    const of = (value) => { localStorage.setItem('tarvo_glass', value); window.TarvoUI.setTheme('dunkel'); return document.documentElement.style.cssText; };
    return [of('dick') === of('85'), of('duenn') === of('25')];
  });
  assert.deepEqual(same, [true, true]);
  // The slider stores its value as text and changes the glass without redrawing the menu.
  await page.evaluate(() => window.TarvoUI.switchTab('menue'));
  // The start's answers and its one-off timers (the AI watchdog's first look, 2.5 s after
  // loading) draw the menu once more: the clock stops once they are past and answered, so
  // nothing but the slider's own input can redraw the menu while it is judged.
  await pauseClock(page);
  await runClock(page, 3000);
  const slider = await page.$('#kt-menu-view input[type="range"]');
  await slider.evaluate((s) => { s.value = '0'; s.dispatchEvent(new Event('input')); });
  assert.equal(await page.evaluate(() => localStorage.getItem('tarvo_glass')), '0');
  assert.equal(await slider.evaluate((s) => s.isConnected), true);
  assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--a-balken')), '0.355');
  assert.deepEqual(problems, []);
  await close();
});

test('the theme is set before the page is parsed and drawn, and follows the system only for "system"', async () => {
  for (const [stored, scheme, want] of [['dunkel', 'light', 'dunkel'], ['hell', 'dark', 'hell'], [null, 'dark', 'dunkel'], ['quatsch', 'light', 'hell']]) {
    const { page, close } = await openPage(stored === null ? {} : { tarvo_theme: stored });
    await page.emulateMedia({ colorScheme: scheme });
    await page.reload();
    await page.waitForFunction(() => document.getElementById('kt-tabs'));
    await page.waitForFunction(() => window.__drawnTheme !== undefined);
    assert.deepEqual(await page.evaluate(() => [window.__parsedTheme, window.__drawnTheme]), [want, want], `stored ${stored}, system ${scheme}`);
    const other = scheme === 'dark' ? 'light' : 'dark';
    await page.emulateMedia({ colorScheme: other });
    const follows = stored === null || stored === 'quatsch';
    const next = follows ? (want === 'hell' ? 'dunkel' : 'hell') : want;
    // The change reaches the page as an event, sent before the frame after the media query
    // changed is drawn; a theme that does not follow stays put.
    await page.waitForFunction((dark) => matchMedia('(prefers-color-scheme: dark)').matches === dark, other === 'dark');
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-tarvo-theme')), next, `stored ${stored}, system ${other}`);
    await close();
  }
  // One picture per theme for a look at it.
  for (const theme of ['hell', 'dunkel']) {
    const { page, close } = await openPage({ tarvo_theme: theme, tarvo_tab: 'menue' });
    await page.waitForFunction(() => document.querySelector('#kt-menu-view .kt-mv-tile'));
    await page.screenshot({ path: join(shotDir, `page_theme_${theme}.png`) });
    await close();
  }
});

test('the remembered tab is restored without being stored; a choice is stored', async () => {
  let { page, problems, close } = await openPage({ tarvo_tab: 'apps' });
  assert.equal(await activeTab(page), 'kt-tab-apps');
  assert.deepEqual(await bodyClasses(page), ['kt-view-apps']);
  assert.equal(await page.$eval('#panel-apps', (p) => p.classList.contains('open')), true);
  assert.deepEqual(await page.evaluate(() => window.__writes.filter(([k]) => k === 'tarvo_tab')), []);

  // A click stores the choice; Files leaves the apps drawer closed.
  await page.click('#kt-tab-dateien');
  assert.deepEqual(await bodyClasses(page), []);
  assert.equal(await page.$eval('#panel-apps', (p) => p.classList.contains('open')), false);
  assert.deepEqual(await page.evaluate(() => window.__writes.filter(([k]) => k === 'tarvo_tab')), [['tarvo_tab', 'dateien']]);
  await page.evaluate(() => window.TarvoUI.switchTab('menue', false));
  assert.equal(await page.evaluate(() => localStorage.getItem('tarvo_tab')), 'dateien');

  // Keys: arrows wrap, Alt+letter by the physical key, Ctrl+Tab wraps to the first tab.
  await page.focus('#kt-tab-menue');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await activeTab(page), 'kt-tab-apps');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'kt-tab-apps');
  await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'µ', code: 'KeyM', altKey: true, bubbles: true })));
  assert.equal(await activeTab(page), 'kt-tab-menue');
  await page.keyboard.press('Alt+d');
  assert.equal(await activeTab(page), 'kt-tab-dateien');
  await page.evaluate(() => window.TarvoUI.switchTab('apps'));
  await page.keyboard.press('Control+Tab');
  assert.equal(await activeTab(page), 'kt-tab-menue');
  assert.deepEqual(problems, []);
  await close();

  // An id that is not registered at start (a tab added later) starts on Files.
  ({ page, close } = await openPage({ tarvo_tab: 'team' }));
  assert.equal(await activeTab(page), 'kt-tab-dateien');
  await close();
});

test('addTab registers an id once, at the end, with a label function and an empty symbol', async () => {
  const { page, problems, close } = await openPage();
  const tabs = await page.evaluate(() => {
    const shown = [];
    window.TarvoUI.addTab({ id: 'team', label: 'Team', taste: 't', an: () => shown.push('an'), aus: () => {} });
    window.TarvoUI.addTab({ id: 'team', label: 'Zweites Team' });
    window.TarvoUI.addTab({ label: 'ohne id' });
    window.TarvoUI.addTab();
    const record = window.TarvoUI.tabs[window.TarvoUI.tabs.length - 1];
    window.TarvoUI.switchTab('team');
    return {
      ids: window.TarvoUI.tabs.map((t) => t.id), label: typeof record.label === 'function' ? record.label() : null,
      bar: Array.from(document.querySelectorAll('#kt-tabs .kt-tab'), (b) => [b.id, b.textContent]),
      icon: document.querySelector('#kt-tab-team svg') !== null, shown,
    };
  });
  assert.deepEqual(tabs, {
    ids: ['menue', 'dateien', 'apps', 'team'], label: 'Team',
    bar: [['kt-tab-menue', ''], ['kt-tab-dateien', 'Dateien'], ['kt-tab-apps', 'Apps'], ['kt-tab-team', 'Team']],
    icon: true, shown: ['an'],
  });
  assert.equal(await page.$eval('#kt-tab-menue', (b) => [b.getAttribute('data-tip'), b.getAttribute('aria-label')].join('|')), 'Menü|Menü');
  assert.deepEqual(problems, []);
  await close();
});

test('menu tiles borrow text, tooltip and click of their buttons and carry the AI warning', async () => {
  const { page, problems, close } = await openPage({ tarvo_tab: 'menue' });
  const tiles = () => page.$$eval('#kt-menu-view .kt-mv-tile', (all) => all.map((t) => [
    t.querySelector('.kt-mv-title').textContent, t.querySelector('.kt-mv-sub')?.textContent ?? null, t.classList.contains('kt-mv-warn')]));
  const conn = await page.$eval('#st-conn', (s) => s.textContent.trim());
  assert.deepEqual(await tiles(), [
    ['Einstellungen', 'Sprache, Profil und weitere Optionen anpassen.', false],
    ['KI verbinden', conn, false],
    ['Protokoll', 'Was die KI gelesen und geändert hat', false],
    ['Geschützte Dateien', '34 geschützt', false],
    ['Hilfe ↗', '', false],
    ['Ansicht', null, false],
    ['Milchglas', null, false],
  ]);

  // A changed label and an AI connection that needs attention show on the next refresh; the
  // protected-files tile's subtitle is the status bar's badge and its click the button's.
  await page.evaluate(() => {
    document.getElementById('sb-protected-btn').addEventListener('click', () => { window.__protectedClicks = (window.__protectedClicks || 0) + 1; });
    document.getElementById('sb-btn-settings').textContent = 'Optionen';
    window.TARVO_KI_ACHTUNG = () => [{ id: 'a', name: 'Claude', text: 'x' }, { id: 'b', name: '<b>Cursor</b>', text: 'y' }];
    window.TARVO_MENU_REFRESH();
  });
  const now = await tiles();
  assert.deepEqual(now[0], ['Optionen', 'Sprache, Profil und weitere Optionen anpassen.', false]);
  assert.deepEqual(now[1], ['KI verbinden', 'Claude, <b>Cursor</b> muss neu verbunden werden', true]);
  assert.deepEqual(now[3], ['Geschützte Dateien', '34 geschützt', false]);
  assert.equal(await page.$eval('#kt-menu-view .kt-mv-warn', (t) => t.getAttribute('aria-label')),
    'KI verbinden — Claude, <b>Cursor</b> muss neu verbunden werden');
  await page.click('#kt-menu-view .kt-mv-tile:nth-child(4)');
  assert.equal(await page.evaluate(() => window.__protectedClicks), 1);
  await page.waitForSelector('#panel-protected.open');
  await page.evaluate(() => window.pfClosePanel());
  await page.evaluate(() => { window.TARVO_KI_ACHTUNG = () => []; window.TARVO_MENU_REFRESH(); });
  assert.equal((await tiles())[1][2], false);

  // The theme buttons: the stored wish is pressed; a click changes theme and wish.
  await page.click('#kt-menu-view .kt-seg-btn[data-theme="dunkel"]');
  assert.equal(await page.evaluate(() => [localStorage.getItem('tarvo_theme'), window.TarvoUI.theme()].join()), 'dunkel,dunkel');
  assert.equal(await page.$eval('#kt-menu-view .kt-seg-btn.aktiv', (b) => [b.dataset.theme, b.getAttribute('aria-pressed')].join()), 'dunkel,true');
  assert.deepEqual(problems, []);
  await close();
});

test('embedded pages return to the menu by their back button, close button and Escape; a tab switch leaves the protected view', async () => {
  const { page, problems, close } = await openPage({ tarvo_tab: 'menue' });
  const openSettings = async () => {
    await page.click('#kt-menu-view .kt-mv-tile:nth-child(1)');
    assert.deepEqual(await bodyClasses(page), ['kt-mp', 'kt-mp-settings', 'kt-view-menu']);
    await page.waitForSelector('#panel-settings .ip-header > .kt-back');
  };
  const atOverview = () => page.waitForFunction(() => !document.body.classList.contains('kt-mp') &&
    !document.getElementById('panel-settings').classList.contains('open'));

  await openSettings();
  assert.equal(await page.$eval('#panel-settings', (p) => p.classList.contains('open')), true);
  assert.equal(await page.$eval('#panel-settings .kt-back', (b) => b.textContent), 'Menü');
  await page.click('#panel-settings .kt-back');
  await atOverview();

  await openSettings();
  await page.click('#panel-settings .ip-close');
  await atOverview();
  assert.equal(await page.$eval('#kt-menu-view', (v) => getComputedStyle(v).display), 'block');

  await openSettings();
  await page.keyboard.press('Escape');
  await atOverview();

  // The protected-files view ends with any tab switch, through pfClosePanel.
  await page.evaluate(() => {
    window.__pfClosed = 0;
    window.pfClosePanel = () => { window.__pfClosed += 1; };
    document.body.classList.add('kt-vp');
    window.TarvoUI.switchTab('dateien');
  });
  assert.deepEqual(await bodyClasses(page), []);
  assert.equal(await page.evaluate(() => window.__pfClosed), 1);
  assert.deepEqual(problems, []);
  await close();
});

// A link in the pages (the own connection's "paste it myself") takes the theme's accent in
// both themes, as the rest of the pages' links and controls do, never the browser's blue.
test('links take the theme\'s accent, light and dark, not the browser\'s blue', async () => {
  const { page, problems, close } = await openPage({ tarvo_tab: 'dateien' });
  await page.evaluate(() => onLangChange('Français'));
  for (const [theme, wish] of [['light', 'hell'], ['dark', 'dunkel']]) {
    await page.evaluate((w) => { window.TarvoUI.setTheme(w); window.openPanel('ki'); }, wish);
    await page.waitForFunction(() => typeof window._kcxStart === 'function' && document.getElementById('kcx-section'));
    await page.evaluate(() => { window._kcxStart(); window._kcxPick('jan'); });
    await page.waitForSelector('#kcx-manual-link');
    const link = await page.$eval('#kcx-manual-link', (a) => {
      const accent = document.createElement('span');
      accent.style.color = 'var(--accent)';
      a.parentNode.appendChild(accent);
      const shown = { text: a.textContent, colour: getComputedStyle(a).color, accent: getComputedStyle(accent).color };
      accent.remove();
      return shown;
    });
    assert.equal(link.text, 'Je préfère le coller moi-même');
    assert.notEqual(link.colour, 'rgb(0, 0, 238)', `${theme}: the browser's blue`);
    assert.equal(link.colour, link.accent, `${theme}: the link's colour`);
    await page.$eval('#kcx-manual-link', (a) => a.scrollIntoView({ block: 'center' }));
    await page.screenshot({ path: join(shotDir, `page_link_accent_${theme}.png`) });
    await page.evaluate(() => { window._kcxCancel(); window.closePanel('ki'); });
  }
  assert.deepEqual(problems, []);
  await close();
});

// The tooltip on screen: its text, and the contrast of its text with its ground, the lowest
// of three: its sheet laid over the theme's glass tint, over black and over white, since the
// sheet lets whatever lies beneath it show through.
function tooltipContrast() {
  const parse = (text) => {
    const m = String(text).match(/rgba?\(([^)]+)\)/);
    const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return { r: p[0], g: p[1], b: p[2], a: p.length > 3 ? p[3] : 1 };
  };
  const over = (top, ground) => ({
    r: top.r * top.a + ground.r * (1 - top.a), g: top.g * top.a + ground.g * (1 - top.a), b: top.b * top.a + ground.b * (1 - top.a), a: 1,
  });
  const lum = (c) => ['r', 'g', 'b'].map((k) => c[k] / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
    .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const ratio = (a, b) => {
    const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
  };
  const tip = document.getElementById('tarvo-tooltip');
  const style = getComputedStyle(tip);
  const tint = getComputedStyle(document.documentElement).getPropertyValue('--glass-tint').split(',').map(Number);
  const sheet = parse(style.backgroundColor);
  const lowest = Math.min(...[{ r: tint[0], g: tint[1], b: tint[2], a: 1 }, { r: 0, g: 0, b: 0, a: 1 }, { r: 255, g: 255, b: 255, a: 1 }]
    .map((beneath) => {
      const ground = over(sheet, beneath);
      return ratio(over(parse(style.color), ground), ground);
    }));
  return { text: tip.textContent, contrast: Math.round(lowest * 100) / 100, colour: style.color, ground: style.backgroundColor };
}

test('every kind of tooltip reads at 4.5:1 or more in the light and the dark theme', async () => {
  // A shared folder with files held red for each reason a level tooltip gives.
  const shared = join(appData.root, 'Ablage');
  mkdirSync(shared, { recursive: true });
  for (const name of ['notizen.txt', 'server.pem', 'notizen_Backup.txt']) writeFileSync(join(shared, name), name);
  symlinkSync('server.pem', join(shared, 'zertifikat'));
  const { page, problems } = await openMainPage(browser, shim, appData, {
    items: [{ type: 'folder', name: 'Ablage', path: shared, kiActive: true }],
    backups: { [join(shared, 'notizen.txt')]: join(shared, 'notizen_Backup.txt') },
  }, { consoleErrors: true });
  await page.evaluate(() => navigateTo(['Tarvo', 'Ablage']));
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row .ampel.locked').length === 3);
  const rowAmpel = (name) => `#content-area .file-row:has(.fr-name[data-tip="${name}"]) .ampel`;
  // [what, the element hovered, the key of its tooltip]
  const owners = [
    ['level reason: protected', rowAmpel('server.pem'), 'level_locked_protected'],
    ['level reason: backup', rowAmpel('notizen_Backup.txt'), 'level_locked_backup'],
    ['level reason: link to a protected item', rowAmpel('zertifikat'), 'level_locked_link_protected'],
    ['level button', rowAmpel('notizen.txt'), 'tooltip_ampel'],
    ['button hint', '#btn-up', 'tt_up'],
    ['status: AI connection', '#st-dot', 'tt_ai_status'],
    ['status: connected AI', '#st-conn', 'tt_connected_ai'],
  ];
  for (const theme of ['hell', 'dunkel']) {
    await page.evaluate((wish) => window.TarvoUI.setTheme(wish), theme);
    for (const [what, selector, key] of owners) {
      const text = await page.evaluate((k) => t(k), key);
      await page.hover(selector);
      // Shown with the owner's text, faded in and placed.
      await page.waitForFunction((want) => {
        const tip = document.getElementById('tarvo-tooltip');
        return tip.classList.contains('visible') && tip.textContent === want && getComputedStyle(tip).opacity === '1' && tip.style.left !== '0px';
      }, text);
      const seen = await page.evaluate(tooltipContrast);
      assert.ok(seen.contrast >= 4.5, `${theme}, ${what}: ${seen.colour} on ${seen.ground} at ${seen.contrast}:1`);
      if (key === 'level_locked_backup') await page.screenshot({ path: join(shotDir, `page_tooltip_${theme}.png`) });
    }
  }
  assert.deepEqual(problems, []);
  await page.close();
});
