// The terms gate and the settings section "Rechtliches" in headless Chromium over the bridge
// shim. These pages start without the accepted terms the other page tests are given, so
// they meet the gate as on a first start; what a page storage holds is put there before
// the page's scripts run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, storedWhen, pageDir, shotDir, boxedCharacters, runClock, until,
  pauseClock, bridgeIdle, bridgeCalls, afterCall } from './bridge_shim.js';

const KEY = 'tarvo_terms_accepted';
const ISO = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;
let appData, shim, browser;

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

// A page on `state` (firstStart false unless given) whose storage holds `entry` under the
// terms key (none when null), on a system speaking `locale`; ready once the state loaded.
// The page runs on Playwright's clock: with `clock` its timers run only as the test moves
// the clock on, else the clock goes at its own pace and the test may skip ahead. The names
// of the commands the page sends collect in window.__sent from its first script on. With
// `full` the page storage takes nothing more once seeded. `theme` is the stored choice of
// theme ("hell" or "dunkel"), `size` the window's [width, height].
async function openPage({ entry = null, state = {}, locale = 'de-DE', clock = false, full = false, theme = null,
  size = [920, 620] } = {}) {
  appData.writeState({ firstStart: false, items: [], ...state });
  const context = await browser.newContext({ viewport: { width: size[0], height: size[1] }, locale, termsAccepted: false });
  await context.addInitScript(([key, value, full, theme]) => {
    window.__sent = [];
    let bridge;
    Object.defineProperty(window, '__TARVO__', {
      configurable: true,
      get: () => bridge,
      set: (given) => {
        const invoke = (command, args) => { window.__sent.push(command); return given.core.invoke(command, args); };
        bridge = Object.freeze({ ...given, core: Object.freeze({ invoke }) });
      },
    });
    if (!sessionStorage.getItem('__seeded')) {
      sessionStorage.setItem('__seeded', '1');
      if (value !== null) localStorage.setItem(key, value);
      if (theme !== null) localStorage.setItem('tarvo_theme', theme);
    }
    if (full) Storage.prototype.setItem = () => { throw new DOMException('Speicher voll', 'QuotaExceededError'); };
  }, [KEY, entry, full, theme]);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  // A date of today's kind when the test runs the clock: the quiet update check counts its
  // 20 hours from the epoch.
  await page.clock.install({ time: clock ? Date.parse('2026-10-01T08:00:00.000Z') : Date.now() });
  if (clock) await pauseClock(page, 1000);
  await page.goto(shim.url);
  await page.waitForFunction(() => window.tarvoStateLoaded === true);
  return { page, problems, close: () => context.close() };
}

const gateShown = (page) => page.evaluate(() => !!document.getElementById('_tarvo_consent_overlay'));
const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), KEY);
const openedAddresses = async () => (await shim.calls()).filter((c) => c.op === 'opener.open_url').map((c) => c.args.url);

// What the card shows, element by element, as the text a reader sees; the card is written
// once the page has chosen its language.
const cardText = async (page) => (await page.waitForSelector('#_tarvo_consent_modal')) && page.evaluate(() => {
  const card = document.getElementById('_tarvo_consent_modal');
  const label = card.querySelector('label[for="_tarvo_consent_cb"]');
  return {
    dir: card.dir,
    title: document.getElementById('_tarvo_consent_title').textContent,
    leads: [...card.querySelectorAll('li strong')].map((b) => b.textContent),
    links: [...card.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href'), a.hasAttribute('data-tarvo-link')]),
    label: label.textContent,
    button: document.getElementById('_tarvo_consent_btn').textContent,
    hint: document.getElementById('_tarvo_consent_hint').textContent,
    // Markup drawn as text, or an address placeholder left over, would show here.
    all: card.textContent,
    elements: [...new Set([...card.querySelectorAll('*')].map((e) => e.tagName))].sort(),
  };
});

test('a first start shows the gate; its texts are drawn as text, its links open outside', async () => {
  const { page, problems, close } = await openPage();
  assert.equal(await gateShown(page), true);
  const shown = await cardText(page);
  assert.equal(shown.dir, 'ltr');
  assert.equal(shown.title, 'Willkommen bei Tarvo');
  assert.deepEqual(shown.leads, ['Nutzung auf eigenes Risiko.', 'Schreibzugriff.', 'Änderungen an Konfigurationen.',
    'Bedingungen und Datenschutz.']);
  assert.deepEqual(shown.links, [
    ['\u2197 Nutzungsbedingungen (AGB)', 'https://tarvo.example.org/agb', true],
    ['\u2197 Datenschutzerklärung', 'https://tarvo.example.org/datenschutz', true],
    ['Nutzungsbedingungen', 'https://tarvo.example.org/agb', true],
    ['Datenschutzerklärung', 'https://tarvo.example.org/datenschutz', true],
  ]);
  assert.match(shown.label, /^Ich habe die Nutzungsbedingungen und die Datenschutzerklärung gelesen/);
  assert.equal(shown.button, 'Tarvo starten');
  assert.equal(shown.hint, 'Bitte bestätige zuerst die Nutzungsbedingungen – setze das Häkchen oben.');
  assert.doesNotMatch(shown.all, /[<>]|__AGB_URL__|__DS_URL__/);
  assert.deepEqual(shown.elements, ['A', 'BUTTON', 'DIV', 'INPUT', 'LABEL', 'LI', 'STRONG', 'UL']);
  assert.match(shown.all, /Version 2\.9/);
  // The gate starts below the 48 px title bar and lies over the page.
  assert.deepEqual(await page.$eval('#_tarvo_consent_overlay', (o) => [o.getBoundingClientRect().top, getComputedStyle(o).zIndex]),
    [48, '99999']);

  // Every link opens outside; the page stays where it is.
  const before = (await openedAddresses()).length;
  for (const link of await page.$$('#_tarvo_consent_modal a')) await link.click();
  await until('the four links opened', async () => (await openedAddresses()).length === before + 4);
  assert.deepEqual((await openedAddresses()).slice(before), ['https://tarvo.example.org/agb', 'https://tarvo.example.org/datenschutz',
    'https://tarvo.example.org/agb', 'https://tarvo.example.org/datenschutz']);
  assert.equal(page.url(), shim.url);
  // A link in the statement does not tick the control.
  assert.equal(await page.isChecked('#_tarvo_consent_cb'), false);

  // Beside the card and Escape: the gate stays, also once whatever they set going is over.
  await page.mouse.click(20, 600);
  await page.keyboard.press('Escape');
  await runClock(page, 1000);
  assert.equal(await gateShown(page), true);

  // Start without the tick: the hint, a red outline, nothing stored.
  assert.equal(await page.getAttribute('#_tarvo_consent_btn', 'aria-disabled'), 'true');
  await page.click('#_tarvo_consent_btn', { force: true });
  assert.equal(await page.isVisible('#_tarvo_consent_hint'), true);
  assert.deepEqual(await page.$eval('#_tarvo_consent_cb', (b) => [b.style.outlineColor, b.style.outlineStyle, b.style.outlineWidth]),
    ['rgb(185, 28, 28)', 'solid', '2px']);
  assert.equal(await stored(page), null);
  // Ticking by the statement's plain text hides the hint; unticking greys the button again.
  await page.click('label[for="_tarvo_consent_cb"]', { position: { x: 5, y: 5 } });
  assert.equal(await page.isChecked('#_tarvo_consent_cb'), true);
  assert.equal(await page.isVisible('#_tarvo_consent_hint'), false);
  assert.equal(await page.getAttribute('#_tarvo_consent_btn', 'aria-disabled'), 'false');
  await page.click('#_tarvo_consent_cb');
  assert.deepEqual(await page.$eval('#_tarvo_consent_btn', (b) => [b.getAttribute('aria-disabled'), b.style.background]),
    ['true', 'rgb(156, 163, 175)']);

  // Accepting closes the gate and keeps the acceptance in page storage and in the profile.
  await page.click('#_tarvo_consent_cb');
  await page.click('#_tarvo_consent_btn');
  await page.waitForFunction(() => !document.getElementById('_tarvo_consent_overlay'));
  const entry = await stored(page);
  assert.deepEqual(Object.keys(entry), ['v', 'ts', 'lang']);
  assert.equal(entry.v, '2.9');
  assert.match(entry.ts, ISO);
  assert.equal(entry.lang, 'de');
  const saved = await storedWhen(appData, (s) => s.profile && s.profile._termsVersion === '2.9');
  assert.deepEqual([saved.profile._termsAcceptedAt, saved.profile._termsLang], [entry.ts, 'de']);

  // The next start of the same window finds the acceptance: no gate (it would be there
  // before the document was parsed).
  await page.reload();
  await page.waitForFunction(() => window.tarvoStateLoaded === true);
  assert.equal(await gateShown(page), false);
  assert.deepEqual(problems, []);
  await close();
});

test('only an acceptance of version 2.9 with a time keeps the gate away', async () => {
  const cases = [
    { name: 'current version', entry: { v: '2.9', ts: '2026-09-01T08:00:00.000Z', lang: 'de' }, gate: false },
    { name: 'an earlier version', entry: { v: '2.8', ts: '2026-01-01T08:00:00.000Z', lang: 'de' }, gate: true },
    { name: 'a close spelling', entry: { v: '2.90', ts: '2026-09-01T08:00:00.000Z', lang: 'de' }, gate: true },
    { name: 'an empty time', entry: { v: '2.9', ts: '', lang: 'de' }, gate: true },
    { name: 'no time', entry: { v: '2.9', lang: 'de' }, gate: true },
    { name: 'not JSON', entry: '{v: 2.9', gate: true },
    { name: 'empty', entry: '', gate: true },
  ];
  // One window, started anew over each entry.
  const { page, close } = await openPage();
  for (const c of cases) {
    await page.evaluate(([key, value]) => localStorage.setItem(key, value), [KEY, typeof c.entry === 'string' ? c.entry : JSON.stringify(c.entry)]);
    await page.reload();
    await page.waitForFunction(() => window.tarvoStateLoaded === true);
    assert.equal(await gateShown(page), c.gate, c.name);
  }
  // After accepting over an earlier version, the entry holds the current one.
  await page.evaluate((key) => localStorage.setItem(key, JSON.stringify({ v: '2.8', ts: '2026-01-01T08:00:00.000Z', lang: 'en' })), KEY);
  await page.reload();
  await page.waitForFunction(() => window.tarvoStateLoaded === true);
  await page.click('#_tarvo_consent_cb');
  await page.click('#_tarvo_consent_btn');
  await page.waitForFunction(() => !document.getElementById('_tarvo_consent_overlay'));
  assert.equal((await stored(page)).v, '2.9');
  await storedWhen(appData, (s) => s.profile && s.profile._termsVersion === '2.9');
  await close();
});

test('the profile brings a cleared page storage back 3 s after start; an earlier version does not', async () => {
  const at = '2026-09-02T10:11:12.345Z';
  const cases = [
    { profile: { _termsVersion: '2.9', _termsAcceptedAt: at, _termsLang: 'en' }, entry: { v: '2.9', ts: at, lang: 'restored' } },
    { profile: { _termsVersion: '2.8', _termsAcceptedAt: at }, entry: null },
    { profile: { _termsVersion: '2.9', _termsAcceptedAt: '' }, entry: null },
  ];
  for (const c of cases) {
    const { page, close } = await openPage({ state: { profile: c.profile }, clock: true });
    const name = JSON.stringify(c.profile);
    await page.clock.runFor(2900);
    assert.equal(await gateShown(page), true, name);
    // The check at 3 s, and the gate's removal 220 ms after it.
    await page.clock.runFor(400);
    assert.equal(await gateShown(page), c.entry === null, name);
    assert.deepEqual(await stored(page), c.entry, name);
    // The page behind is held while the gate stands and given back when it closes.
    assert.equal(await page.evaluate(() => document.querySelectorAll('[inert]').length > 0), c.entry === null, name);
    await close();
  }
});

test('gate and page speak one language; nothing is stored or sent out before the terms are accepted', async () => {
  // A returning user who chose English, on a French system: the gate speaks English too.
  {
    const { page, problems, close } = await openPage({ locale: 'fr-FR', state: { profile: { sprache: 'English' } } });
    const shown = await cardText(page);
    assert.deepEqual([shown.title, shown.button, shown.links[0][1]], ['Welcome to Tarvo', 'Start Tarvo', 'https://tarvo.example.org/terms']);
    assert.deepEqual(await page.evaluate(() => [window._appLang, document.getElementById('tb-menu-settings').textContent]),
      ['en', 'Settings']);
    assert.deepEqual(problems, []);
    await close();
  }

  // A first start on a Japanese system: page and gate in Japanese, and ten seconds of the
  // page's timers (the language choice, the hints, the save, the update check) store nothing.
  const stateFile = join(appData.appDir, 'tarvo-state.json');
  const { page, problems, close } = await openPage({ locale: 'ja-JP', state: { firstStart: true }, clock: true });
  const before = readFileSync(stateFile, 'utf8');
  await page.clock.runFor(10000);
  const shown = await cardText(page);
  assert.deepEqual([shown.title, shown.button], ['Tarvo へようこそ', 'Tarvo を開始']);
  assert.deepEqual(await page.evaluate(() => [window._appLang, state.profile.sprache, !!document.getElementById('hints-overlay')]),
    ['ja', '日本語', true]);
  assert.deepEqual(await page.evaluate(() => window.__sent.filter((c) => c === 'save_state' || c === 'check_for_update')), []);
  assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)), []);
  assert.equal(readFileSync(stateFile, 'utf8'), before);

  // The acceptance stores what was chosen before it, with the terms, in one save.
  await page.click('#_tarvo_consent_cb');
  await page.click('#_tarvo_consent_btn');
  await page.clock.runFor(600);
  const saved = await storedWhen(appData, (s) => s.profile?._termsVersion === '2.9');
  assert.deepEqual([saved.firstStart, saved.profile.sprache, saved.profile._termsLang], [false, '日本語', 'ja']);
  assert.equal((await stored(page)).lang, 'ja');
  // The quiet update check waited for the acceptance.
  assert.ok(await page.evaluate(() => window.__sent.includes('check_for_update')));
  assert.deepEqual(problems, []);
  await close();
});

test('a page storage that takes nothing: the acceptance still closes the gate, and the page saves again', async () => {
  const { page, problems, close } = await openPage({ state: { firstStart: true }, full: true });
  await page.waitForSelector('#_tarvo_consent_modal');
  await page.click('#_tarvo_consent_cb');
  await page.click('#_tarvo_consent_btn');
  await page.waitForSelector('#_tarvo_consent_overlay', { state: 'detached' });
  const saved = await storedWhen(appData, (s) => s.profile?._termsVersion === '2.9');
  assert.deepEqual([saved.firstStart, saved.profile._termsLang], [false, 'de']);
  assert.deepEqual(problems, []);
  await close();
});

test('the start button keeps its place while the hint comes and goes, and when something is scrolled into view', async () => {
  const { page, problems, close } = await openPage();
  await page.waitForSelector('#_tarvo_consent_modal');
  const place = () => page.$eval('#_tarvo_consent_btn', (b) => { const r = b.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
  const first = await place();
  // The page holds more than the window shows (closed drawers, the folded sidebar buttons).
  // Scrolling the tick box into view, as a click may, moves neither the card nor the veil,
  // which still covers the window up to its rounded corners.
  const veilAtCorners = await page.evaluate(() => {
    document.getElementById('_tarvo_consent_cb').scrollIntoView({ block: 'start', inline: 'start' });
    const corners = [[24, 72], [innerWidth - 24, 72], [24, innerHeight - 24], [innerWidth - 24, innerHeight - 24]];
    return corners.map(([x, y]) => document.elementFromPoint(x, y)?.id);
  });
  assert.deepEqual(veilAtCorners, Array(4).fill('_tarvo_consent_overlay'));
  assert.deepEqual(await place(), first, 'after scrolling into view');
  await page.click('#_tarvo_consent_btn', { force: true });
  assert.equal(await page.isVisible('#_tarvo_consent_hint'), true);
  assert.deepEqual(await place(), first, 'after pressing without the tick');
  await page.click('#_tarvo_consent_cb');
  assert.equal(await page.isVisible('#_tarvo_consent_hint'), false);
  assert.deepEqual(await place(), first, 'after ticking');
  assert.deepEqual(problems, []);
  await close();
});

// What has the focus: an element's id, else its text.
const focused = (page) => page.evaluate(() => {
  const active = document.activeElement;
  return active === document.body ? 'nothing' : active.id || active.textContent.trim();
});

test('while the gate stands only its card takes the focus or a key, and a click only the card and the window controls; accepting gives the page back', async () => {
  const { page, problems, close } = await openPage();
  await page.waitForSelector('#_tarvo_consent_modal');
  const stops = await page.$$eval('#_tarvo_consent_modal a, #_tarvo_consent_modal input, #_tarvo_consent_modal button',
    (all) => all.map((e) => e.id || e.textContent.trim()));
  assert.equal(stops.length, 6, stops.join(' | '));
  const [first, last] = [stops[0], stops.at(-1)];
  // The card has the focus once it is there, so a reader starts at its title.
  assert.equal(await focused(page), '_tarvo_consent_modal');
  // What the page's own key listeners hear from now on, and what each click reaches.
  await page.evaluate(() => {
    window.__heard = [];
    window.__reached = [];
    document.addEventListener('keydown', (e) => window.__heard.push(e.key));
    document.addEventListener('click', (e) => {
      const control = e.target.closest('button, [role="tab"]');
      const bar = control && control.closest('.tb-controls');
      window.__reached.push(!control ? 'none' : control.id || (bar ? `window button ${[...bar.children].indexOf(control)}` : control.title));
    }, true);
  });

  // Round the card with Tab and back with Shift+Tab, twice over its ends.
  const walk = async (key, count) => {
    const seen = [];
    for (let i = 0; i < count; i++) {
      await page.keyboard.press(key);
      seen.push(await focused(page));
    }
    return seen;
  };
  await page.focus('#_tarvo_consent_modal');
  assert.deepEqual(await walk('Tab', stops.length * 2), [...stops, ...stops]);
  assert.deepEqual(await walk('Shift+Tab', stops.length * 2), [...stops.slice(0, -1).reverse(), last, ...stops.slice(0, -1).reverse(), last]);
  const ends = [
    { from: 'the card', key: 'Tab', to: first },
    { from: 'the card', key: 'Shift+Tab', to: last },
    { from: 'the last', key: 'Tab', to: first },
    { from: 'the first', key: 'Shift+Tab', to: last },
    { from: 'nowhere', key: 'Tab', to: first },
    { from: 'nowhere', key: 'Shift+Tab', to: last },
  ];
  for (const c of ends) {
    await page.evaluate(([from, index]) => {
      if (from === 'nowhere') document.activeElement.blur();
      else if (from === 'the card') document.getElementById('_tarvo_consent_modal').focus();
      else document.querySelectorAll('#_tarvo_consent_modal a, #_tarvo_consent_modal input, #_tarvo_consent_modal button')[index].focus();
    }, [c.from, c.from === 'the last' ? stops.length - 1 : 0]);
    await page.keyboard.press(c.key);
    assert.equal(await focused(page), c.to, `${c.key} from ${c.from}`);
  }

  // Nothing behind the veil takes the focus, neither in the title bar nor below it.
  const behind = ['#kt-tab-apps', '#kt-tab-dateien', '#tb-power-btn', '.tb-controls > button:nth-child(2)', '.tb-controls > button:nth-child(3)',
    '.tb-ctrl.close', '#sb-settings-btn', '#tarvo-search-input', '#drop-zone'];
  await page.focus('#_tarvo_consent_cb');
  for (const selector of behind) {
    await page.$eval(selector, (e) => e.focus());
    assert.equal(await focused(page), '_tarvo_consent_cb', selector);
  }
  // The page's shortcuts (the next tab, the apps tab, the search field) and Escape go unheard.
  for (const key of ['Control+Tab', 'Alt+a', 'Control+f', 'Escape', 'x']) await page.keyboard.press(key);
  assert.deepEqual(await page.evaluate(() => window.__heard), []);
  assert.equal(await focused(page), '_tarvo_consent_cb');
  // A click on a tab reaches nothing. The window buttons and the power pill do their work
  // under the gate, so one who will not accept can still close the window or switch Tarvo
  // off; the focus stays in the card, and a key pressed after the click (Enter would press
  // a focused button again) reaches none of them nor the page.
  const middle = (selector) => page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
  const windowCalls = (calls) => calls.filter((name) => /^window\.(minimize|toggle_maximize|close)$/.test(name));
  const pillSends = () => page.evaluate(() => window.__sent.filter((c) => c === 'toggle_tarvo_enabled').length);
  const windowControls = [
    { selector: '#tb-power-btn', reaches: 'tb-power-btn' },
    { selector: '.tb-controls > button:nth-child(2)', reaches: 'window button 1', call: 'window.minimize' },
    { selector: '.tb-controls > button:nth-child(3)', reaches: 'window button 2', call: 'window.toggle_maximize' },
    { selector: '.tb-ctrl.close', reaches: 'window button 3', call: 'window.close' },
  ];
  await page.mouse.click(...await middle('#kt-tab-apps'));
  assert.deepEqual(await page.evaluate(() => window.__reached), ['none']);
  for (const c of windowControls) {
    await page.evaluate(() => { window.__reached = []; });
    await page.mouse.click(...await middle(c.selector));
    assert.deepEqual(await page.evaluate(() => window.__reached), [c.reaches], c.selector);
    assert.equal(await focused(page), '_tarvo_consent_cb', `focus after a click on ${c.selector}`);
    for (const key of ['Enter', 'x']) await page.keyboard.press(key);
    assert.deepEqual(await page.evaluate(() => window.__reached), [c.reaches], `keys after a click on ${c.selector}`);
  }
  await afterCall(page, 'toggle_tarvo_enabled');
  await until('the window buttons answered', async () => windowCalls(await bridgeCalls(page)).length >= 3);
  await bridgeIdle(page);
  assert.deepEqual(windowCalls(await bridgeCalls(page)), windowControls.filter((c) => c.call).map((c) => c.call));
  assert.equal(await pillSends(), 1);
  await page.waitForSelector('#tb-power-btn.tarvo-off');
  assert.deepEqual(await page.evaluate(() => window.__heard), []);
  assert.equal(await page.getAttribute('#kt-tab-dateien', 'aria-selected'), 'true');
  assert.equal(await gateShown(page), true);
  // Tab goes on in the card from where the focus stayed; a click on the veil keeps it there.
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), stops[stops.indexOf('_tarvo_consent_cb') + 1]);
  await page.keyboard.press('Shift+Tab');
  await page.mouse.click(20, 600);
  assert.equal(await focused(page), '_tarvo_consent_cb');
  // A dialog laid in front of the gate keeps its keys: Escape answers it, and the gate
  // holds the keys again once it is gone.
  const answer = page.evaluate(() => tarvoConfirm({ message: 'Frage vor dem Tor' }));
  await page.waitForSelector('.tkm-backdrop');
  assert.equal(await page.$eval('.tkm-backdrop', (dialog) => dialog.closest('[inert]') === null), true);
  await page.keyboard.press('Escape');
  await page.waitForSelector('.tkm-backdrop', { state: 'detached' });
  assert.equal(await answer, false);
  await page.evaluate(() => { window.__heard = []; });
  await page.keyboard.press('Control+Tab');
  assert.deepEqual(await page.evaluate(() => window.__heard), []);

  // Accepted by keys alone: Space ticks, Enter starts. The focus goes on at the chosen tab,
  // and the page takes focus, keys and clicks again.
  await page.keyboard.press('Space');
  assert.equal(await page.isChecked('#_tarvo_consent_cb'), true);
  await page.focus('#_tarvo_consent_modal');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(page), '_tarvo_consent_btn');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#_tarvo_consent_overlay', { state: 'detached' });
  assert.equal(await focused(page), 'kt-tab-dateien');
  assert.equal(await page.evaluate(() => document.querySelectorAll('[inert]').length), 0);
  await page.$eval('#tarvo-search-input', (e) => e.focus());
  assert.equal(await focused(page), 'tarvo-search-input');
  await page.keyboard.press('Alt+a');
  assert.equal(await page.getAttribute('#kt-tab-apps', 'aria-selected'), 'true');
  assert.deepEqual(await page.evaluate(() => window.__heard), ['Alt', 'a']);
  // The pill and the window buttons now take the focus again.
  await page.$eval('#tb-power-btn', (e) => e.focus());
  assert.equal(await focused(page), 'tb-power-btn');
  for (const c of windowControls) await page.mouse.click(...await middle(c.selector));
  await afterCall(page, 'toggle_tarvo_enabled', 2);
  await until('the window buttons answered again', async () => windowCalls(await bridgeCalls(page)).length === 6);
  assert.deepEqual(windowCalls(await bridgeCalls(page)).slice(3), ['window.minimize', 'window.toggle_maximize', 'window.close']);
  assert.deepEqual(problems, []);
  await close();
});

// The box of the statement's text lines: each is seen where it stands, and none reaches
// the footer or the card's edge.
async function statementPlace(page) {
  return page.evaluate(() => {
    const card = document.getElementById('_tarvo_consent_modal').getBoundingClientRect();
    const label = document.querySelector('label[for="_tarvo_consent_cb"]');
    const footer = document.getElementById('_tarvo_consent_btn').parentElement;
    const range = document.createRange();
    range.selectNodeContents(label);
    const lines = [...range.getClientRects()].filter((r) => r.width > 0);
    const hidden = lines.filter((r) => !label.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)));
    const box = label.getBoundingClientRect();
    const last = footer.lastElementChild.getBoundingClientRect();
    return {
      lines: new Set(lines.map((r) => Math.round(r.y))).size,
      hidden: hidden.length,
      aboveFooter: box.bottom <= footer.getBoundingClientRect().top,
      insideCard: box.left >= card.left && box.right <= card.right && box.top >= card.top,
      footerWhole: last.bottom <= card.bottom && card.bottom <= innerHeight,
      theme: document.documentElement.getAttribute('data-tarvo-theme'),
    };
  });
}

// The smallest window the app allows is 680 × 420 (its default 920 × 620); Russian has the
// tallest header and footer there, so the least room between them.
test('the statement beside the tick box stands whole above the footer in long languages, light and dark (screenshots)', async () => {
  const cases = [
    { locale: 'ar-EG', theme: 'hell', size: [680, 420], shot: 'ar-hell' },
    { locale: 'ar-EG', theme: 'dunkel', size: [680, 420], shot: 'ar-dunkel' },
    { locale: 'ar-EG', theme: 'dunkel', size: [920, 620] },
    { locale: 'de-DE', theme: 'hell', size: [680, 420], shot: 'de-hell' },
    { locale: 'de-DE', theme: 'dunkel', size: [680, 420], shot: 'de-dunkel' },
    { locale: 'ru-RU', theme: 'hell', size: [680, 420] },
  ];
  for (const c of cases) {
    const { page, problems, close } = await openPage({ locale: c.locale, theme: c.theme, size: c.size, state: { firstStart: true } });
    await page.waitForSelector('#_tarvo_consent_modal');
    const name = `${c.locale} ${c.theme} ${c.size.join('×')}`;
    const place = await statementPlace(page);
    assert.deepEqual(place, { ...place, hidden: 0, aboveFooter: true, insideCard: true, footerWhole: true, theme: c.theme }, name);
    assert.ok(place.lines >= 2, `${name}: ${place.lines} lines`);
    if (c.shot) await page.screenshot({ path: join(shotDir, `page-consent-small-${c.shot}.png`) });
    assert.deepEqual(problems, [], name);
    await close();
  }
});

// The card in the system's language, one page per language. The English card comes first:
// none of its sentences and labels may stand in another language's card. The screenshots of
// German, English, Arabic, Hindi and Japanese are looked at: Arabic laid out right to left,
// Hindi and Japanese in their own script without boxes.
test('the gate speaks the system language in its own words and links to the matching pages (screenshots)', async () => {
  const english = { title: 'Welcome to Tarvo', button: 'Start Tarvo', terms: 'https://tarvo.example.org/terms' };
  const cases = [
    { locale: 'en-US', ...english, shot: 'en' },
    { locale: 'de-DE', title: 'Willkommen bei Tarvo', button: 'Tarvo starten', terms: 'https://tarvo.example.org/agb', shot: 'de' },
    { locale: 'es-ES', title: 'Bienvenido a Tarvo', button: 'Iniciar Tarvo', terms: english.terms },
    { locale: 'fr-FR', title: 'Bienvenue dans Tarvo', button: 'Démarrer Tarvo', terms: 'https://tarvo.example.org/fr/conditions' },
    { locale: 'it-IT', title: 'Benvenuto in Tarvo', button: 'Avvia Tarvo', terms: english.terms },
    { locale: 'nl-NL', title: 'Welkom bij Tarvo', button: 'Tarvo starten', terms: english.terms },
    { locale: 'pt-PT', title: 'Bem-vindo ao Tarvo', button: 'Iniciar o Tarvo', terms: english.terms },
    { locale: 'pl-PL', title: 'Witamy w Tarvo', button: 'Uruchom Tarvo', terms: english.terms,
      leads: ['Używasz na własne ryzyko.', 'Dostęp do zapisu.', 'Zmiany w konfiguracji.', 'Warunki i prywatność.'],
      label: /^Przeczytałem\(-am\) i akceptuję warunki użytkowania oraz politykę prywatności/ },
    { locale: 'ru-RU', title: 'Добро пожаловать в Tarvo', button: 'Запустить Tarvo', terms: english.terms },
    { locale: 'tr-TR', title: 'Tarvo’e hoş geldin', button: 'Tarvo’i başlat', terms: english.terms },
    { locale: 'ja-JP', title: 'Tarvo へようこそ', button: 'Tarvo を開始', terms: english.terms, shot: 'ja' },
    { locale: 'zh-CN', title: '欢迎使用 Tarvo', button: '启动 Tarvo', terms: english.terms },
    { locale: 'ko-KR', title: 'Tarvo에 오신 것을 환영합니다', button: 'Tarvo 시작', terms: english.terms },
    { locale: 'hi-IN', title: 'Tarvo में आपका स्वागत है', button: 'Tarvo शुरू करें', terms: english.terms, shot: 'hi' },
    { locale: 'ar-EG', title: 'مرحبًا بك في Tarvo', button: 'تشغيل Tarvo', terms: english.terms, dir: 'rtl', shot: 'ar' },
    // A language the gate does not speak: English.
    { locale: 'sv-SE', ...english, same: true },
  ];
  let englishTexts = [];
  for (const c of cases) {
    const { page, close } = await openPage({ locale: c.locale, state: { firstStart: true } });
    const shown = await cardText(page);
    assert.deepEqual([shown.title, shown.button, shown.links[0][1], shown.dir], [c.title, c.button, c.terms, c.dir ?? 'ltr'], c.locale);
    assert.equal(shown.leads.length, 4, c.locale);
    assert.equal(shown.links.length, 4, c.locale);
    if (c.locale === 'en-US') {
      assert.deepEqual(shown.leads, ['Use at your own risk.', 'Write access.', 'Configuration changes.', 'Terms and privacy.']);
      assert.match(shown.label, /^I have read and accept the Terms of Use and the Privacy Policy/);
      englishTexts = await page.evaluate(() => [...document.querySelectorAll('#_tarvo_consent_modal *')]
        .flatMap((e) => [...e.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent.trim()))
        .filter((text) => text.length > 3 && text !== 'Tarvo'));
      assert.ok(englishTexts.length >= 12, englishTexts.join(' | '));
    } else if (!c.same) {
      assert.deepEqual(englishTexts.filter((text) => shown.all.includes(text)), [], `${c.locale}: English left in the card`);
    }
    if (c.leads) assert.deepEqual(shown.leads, c.leads, c.locale);
    if (c.label) assert.match(shown.label, c.label, c.locale);
    if (c.shot) await screenshots(page, c.shot);
    await close();
  }
});

// The pictures of the card in the language `name`: the whole page after an attempt to
// start without the tick, and the card's lower part with the control ticked.
async function screenshots(page, name) {
  const { checked, boxed } = await boxedCharacters(page, '#_tarvo_consent_modal');
  assert.ok(checked > 30, `${name}: ${checked} characters checked`);
  assert.deepEqual(boxed, [], `${name}: characters drawn as boxes`);
  if (name === 'ar') {
    // Each point's bold lead-in opens its line at the right edge, the tick control stands
    // right of its statement.
    const sides = await page.evaluate(() => {
      const point = document.querySelector('#_tarvo_consent_modal li');
      const lead = point.querySelector('strong').getBoundingClientRect();
      const box = document.getElementById('_tarvo_consent_cb').getBoundingClientRect();
      const label = document.querySelector('label[for="_tarvo_consent_cb"]').getBoundingClientRect();
      return [point.getBoundingClientRect().right - lead.right < 2, box.left > label.left];
    });
    assert.deepEqual(sides, [true, true]);
  }
  await page.click('#_tarvo_consent_btn', { force: true });
  // The refused start shakes the control for a moment; the picture shows it at rest.
  await page.clock.runFor(400);
  await page.screenshot({ path: join(shotDir, `page-consent-${name}.png`) });
  // The card's lower part: the links and the statement with its ticked control.
  await page.$eval('#_tarvo_consent_cb', (box) => box.scrollIntoView({ block: 'end' }));
  await page.click('#_tarvo_consent_cb');
  await page.locator('#_tarvo_consent_modal').screenshot({ path: join(shotDir, `page-consent-${name}-ticked.png`) });
}

test('the settings section "Rechtliches" stands once, after the language and before the activity log', async () => {
  const { page, problems, close } = await openPage({ entry: JSON.stringify({ v: '2.9', ts: '2026-09-01T08:00:00.000Z', lang: 'de' }) });
  const sections = () => page.evaluate(() => [...document.querySelectorAll('#settings-body > .ip-section')].map((s) => s.id).filter(Boolean));
  for (let i = 0; i < 2; i++) {
    await page.evaluate(() => openPanel('settings'));
    await page.waitForSelector('#settings-body #update-entry');
  }
  const ids = await sections();
  assert.equal(ids.filter((id) => id === 'legal-section').length, 1);
  assert.ok(ids.indexOf('legal-section') < ids.indexOf('activitylog-entry'), ids.join());
  assert.ok(ids.indexOf('activitylog-entry') < ids.indexOf('autostart-entry'), ids.join());
  const entry = () => page.evaluate(() => ({
    heading: document.querySelector('#legal-section .ip-section-title').textContent,
    lines: [...document.querySelectorAll('#open-eula-btn .lg-txt > div')].map((d) => d.textContent),
  }));
  assert.deepEqual(await entry(), { heading: 'Rechtliches', lines: ['AGB / Nutzungsbedingungen', 'Endnutzer-Lizenzvertrag von Tarvo'] });
  let before = (await openedAddresses()).length;
  await page.click('#open-eula-btn');
  await until('the terms opened', async () => (await openedAddresses()).length > before);
  assert.deepEqual((await openedAddresses()).slice(before), ['https://tarvo.example.org/agb']);

  // Japanese: its own texts and the English page.
  await page.evaluate(() => onLangChange('日本語'));
  await page.waitForFunction(() => document.querySelector('#legal-section .ip-section-title')?.textContent === '法的事項');
  assert.deepEqual(await entry(), { heading: '法的事項', lines: ['利用規約 / EULA', 'Tarvo エンドユーザー使用許諾契約'] });
  before = (await openedAddresses()).length;
  await page.click('#open-eula-btn');
  await until('the terms opened', async () => (await openedAddresses()).length > before);
  assert.deepEqual((await openedAddresses()).slice(before), ['https://tarvo.example.org/terms']);
  assert.deepEqual(problems, []);
  await close();
});
