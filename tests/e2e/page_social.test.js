// The social entries' block on the apps panel's detail page, in headless Chromium over the
// bridge shim with the real account commands, a relay and LinkedIn stand-in on 127.0.0.1
// and a stand-in browser opener: the connector path and the hidden token and client rows,
// one row per account of the platform with its switch, selection and removal, the dimmed
// switched-off account, the marker in the token field, LinkedIn's company-page button
// (absent for organisation-only accounts) and its organisation list, signing in through
// the relay, the texts per language with the English fall-back, and the catalog texts of
// the further languages. Outside names (accounts, organisations, relay errors) are drawn
// as text, and no answer the page receives holds a token.
//
// The detail page here is a stand-in with the ids and classes the panel draws (steps
// list, field rows, connect button, required-field test) for the catalog entries given
// below; the panel's own drawing is checked with the panel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, freePort } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, bridgeIdle, pageDir, shotDir, HOSTILE } from './bridge_shim.js';
import { startSocialRelay, fakeBrowserOpener } from './fakes/social_relay.js';

let appData, shim, browser, relay;

before(async () => {
  appData = makeAppData();
  relay = await startSocialRelay();
  appData.env.PATH = `${fakeBrowserOpener(join(appData.root, 'bin'))}:${appData.env.PATH}`;
  appData.env.TARVO_SOCIAL_RELAY_BASE = `${relay.base}/api/connect`;
  appData.env.TARVO_LINKEDIN_API_HOST = relay.base;
  appData.env.TARVO_SOCIAL_CALLBACK_PORT = String(await freePort());
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(async () => {
  await stopPageSession({ browser, shim, appData });
  await relay?.stop();
});

const oauthFields = (token) => [
  { id: 'path', label_de: 'Connector-Datei', placeholder: 'social-connectors/meta/server.js', required: true, arg_index: 0 },
  { id: 'client_id', label_de: 'Client-ID', placeholder: '', required: false },
  { id: 'client_secret', label_de: 'Client-Secret', placeholder: '', required: false },
  { id: 'token', label_de: 'Access Token', placeholder: '', required: true, env: token },
];
// The social entries as the catalog holds them (the fields matter here).
const CATALOG = [
  { id: 'instagram', name: 'Instagram', cat: 'social', fields: oauthFields('META_ACCESS_TOKEN') },
  { id: 'linkedin', name: 'LinkedIn', cat: 'social', fields: oauthFields('LINKEDIN_ACCESS_TOKEN') },
  { id: 'tiktok', name: 'TikTok', cat: 'social', fields: oauthFields('TIKTOK_ACCESS_TOKEN') },
  { id: 'telegram', name: 'Telegram', cat: 'social', fields: [
    { id: 'path', placeholder: 'social-connectors/telegram/server.js', required: true },
    { id: 'token', label_de: 'Bot-Token', required: true, env: 'TELEGRAM_BOT_TOKEN' }] },
  { id: 'mastodon', name: 'Mastodon', cat: 'social', fields: [
    { id: 'path', placeholder: 'social-connectors/mastodon/server.js', required: true },
    { id: 'url', required: true }, { id: 'token', required: true }] },
  { id: 'rss', name: 'RSS-Nachrichten', cat: 'browser', fields: [
    { id: 'path', placeholder: 'social-connectors/rss/server.js', required: true }, { id: 'feeds', required: false }] },
];

// The main page with `accounts` stored, the catalog stand-in published before the page's
// scripts run (the panel's own catalog replaces it where loaded), every command answer
// recorded in window.__answers, and a stand-in detail page: drawDetail(id) draws the
// entry's steps, field rows and connect button into the apps drawer and hands the entry
// to _socialAfterRender.
async function openSocial(accounts, { lang } = {}) {
  const state = { items: [], social_connectors: accounts };
  if (lang) state.profile = { name: '', beruf: '', sprache: lang };
  const context = await browser.newContext({ viewport: { width: 920, height: 720 } });
  await context.addInitScript((catalog) => {
    if (!window.CATALOG) window.CATALOG = catalog;
    window.TARVO_APPS_TEXTS = window.TARVO_APPS_TEXTS || {};
  }, CATALOG);
  const opened = await openMainPage({ newPage: () => context.newPage() }, shim, appData, state, { consoleErrors: true });
  const { page } = opened;
  const realPanel = await page.evaluate(() => {
    window.__answers = [];
    window.__detailCalls = [];
    const real = window.tarvoInvoke;
    window.tarvoInvoke = (command, args) => Promise.resolve(real(command, args)).then((value) => {
      window.__answers.push({ command, value: JSON.stringify(value) });
      return value;
    });
    const entryOf = (id) => window.CATALOG.find((entry) => entry.id === id);
    if (typeof window._appsDetail === 'function') {
      // The real panel draws the detail page and hands the entry on; its promise is kept.
      const after = window._socialAfterRender;
      window._socialAfterRender = (entry) => (window.__lastAfterRender = after(entry));
      window.drawDetail = (id) => {
        window.__lastAfterRender = undefined;
        window.__detailCalls.push(id);
        window._appsDetail(id);
        return window.__lastAfterRender;
      };
      openPanel('apps');
      return true;
    }
    window.drawDetail = (id) => {
      const entry = entryOf(id);
      const body = document.getElementById('apps-body');
      body.innerHTML = '<h3>' + entry.name + '</h3><ol class="apps-detail-steps"><li>Schritt</li></ol>' +
        entry.fields.map((f) => '<div class="apps-detail-field" id="apps-dfrow-' + f.id + '"><label>' + f.id + '</label>' +
          '<input id="apps-df-' + f.id + '" oninput="_appsCheckFields()"></div>').join('') +
        '<button id="apps-connect-btn" disabled>App verbinden</button>';
      return entry.cat === 'social' ? window._socialAfterRender(entry) : window._connAutoPath(entry);
    };
    if (typeof window._appsCheckFields !== 'function') {
      window._appsCheckFields = () => {
        const entry = entryOf(document.querySelector('#apps-body h3').textContent.toLowerCase());
        const ready = entry.fields.every((f) => !f.required || document.getElementById('apps-df-' + f.id).value.trim() !== '');
        document.getElementById('apps-connect-btn').disabled = !ready;
      };
    }
    if (typeof window._appsDetail !== 'function') {
      window._appsDetail = (id) => { window.__detailCalls.push(id); return window.drawDetail(id); };
    }
    openPanel('apps');
    return false;
  });
  // Opening the drawer draws the panel's list once the program has answered: a test that
  // opened a detail page before that answer would see it drawn anew under its feet.
  if (realPanel) {
    await page.waitForSelector('#apps-social-rows .apps-row');
    await bridgeIdle(page);
  }
  return opened;
}

// What the drawn account block shows: per row its account id, name text, tint, opacity,
// switch title and label, pick label (null without) and remove label.
const drawnRows = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#apps-social-accounts .apps-social-row'), (row) => ({
  id: row.dataset.account,
  name: row.querySelector('.apps-social-name').textContent,
  selected: row.classList.contains('selected') && row.style.background !== '',
  dimmed: row.style.opacity === '0.6',
  switchTitle: row.querySelector('.apps-social-switch').getAttribute('data-tip'),
  switchText: row.querySelector('.apps-social-switch').textContent.trim(),
  pick: row.querySelector('.apps-social-pick')?.textContent ?? null,
  remove: row.querySelector('.apps-social-remove').textContent,
})));

const detailState = (page) => page.evaluate(() => ({
  path: document.getElementById('apps-df-path').value,
  pathHidden: document.getElementById('apps-dfrow-path').style.display === 'none',
  hidden: ['token', 'client_id', 'client_secret'].filter((id) => document.getElementById('apps-dfrow-' + id)?.style.display === 'none'),
  token: document.getElementById('apps-df-token')?.value,
  connectDisabled: document.getElementById('apps-connect-btn').disabled,
  block: !!document.getElementById('apps-social-accounts'),
  blockAfterSteps: document.querySelector('.apps-detail-steps').nextElementSibling?.id === 'apps-social-accounts',
  orgButton: !!document.querySelector('.apps-li-org-add'),
  selected: { ...window._socialSel },
  labels: JSON.parse(JSON.stringify(window._socialAcc)),
  toast: document.getElementById('toast').textContent,
  toastError: document.getElementById('toast').classList.contains('error'),
}));

const storedAccounts = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8')).social_connectors ?? [];

// No answer of an account command carries a stored token. (load_state hands the page
// the state file's text, where the program keeps them sealed; this test writes them open.)
async function assertNoTokenReachedPage(page) {
  const answers = await page.evaluate(() => window.__answers);
  assert.ok(answers.some(({ command }) => command === 'get_social_connectors'));
  for (const { command, value } of answers) {
    if (command !== 'load_state') assert.doesNotMatch(value, /TOKEN-|secret-/, command);
  }
}

test('rows per account: selection, dimmed switched-off account, marker, switching and removing', async () => {
  const { page, problems } = await openSocial([
    { provider: 'instagram', account_id: 'ig-1', account: 'anna.fotos', access_token: 'TOKEN-1', client_secret: 'secret-1' },
    { provider: 'facebook', account_id: 'fb-1', account: 'Nicht Instagram', access_token: 'TOKEN-FB' },
    { provider: 'instagram', account_id: 'ig-2', account: HOSTILE, access_token: 'TOKEN-2', enabled: false, token_expiry: 1000 },
    { provider: 'instagram', account_id: 'ig-3', access_token: 'TOKEN-3' },
  ]);
  await page.evaluate(() => window.drawDetail('instagram'));
  const dir = await shim.invoke('social_connectors_dir');
  let shown = await detailState(page);
  assert.equal(shown.path, `${dir}/meta/server.js`);
  assert.deepEqual([shown.pathHidden, shown.hidden, shown.token, shown.connectDisabled, shown.block, shown.blockAfterSteps, shown.orgButton],
    [true, ['token', 'client_id', 'client_secret'], 'via-tarvo-oauth', false, true, true, false]);
  assert.deepEqual(shown.selected, { instagram: 'ig-1' });
  assert.deepEqual(shown.labels, { instagram: { 'ig-1': 'anna.fotos', 'ig-2': HOSTILE, 'ig-3': 'ig-3' } });
  assert.deepEqual(await drawnRows(page), [
    { id: 'ig-1', name: 'anna.fotos', selected: true, dimmed: false, switchTitle: 'KI-Zugriff für dieses Konto sperren (Token bleibt)',
      switchText: 'An', pick: 'aktiv', remove: 'Trennen' },
    { id: 'ig-2', name: `${HOSTILE} (abgelaufen – neu anmelden) (KI gesperrt)`, selected: false, dimmed: true,
      switchTitle: 'KI-Zugriff für dieses Konto wieder erlauben', switchText: 'Aus', pick: 'auswählen', remove: 'Trennen' },
    { id: 'ig-3', name: 'ig-3', selected: false, dimmed: false, switchTitle: 'KI-Zugriff für dieses Konto sperren (Token bleibt)',
      switchText: 'An', pick: 'auswählen', remove: 'Trennen' },
  ]);
  const colours = await page.evaluate(() => Array.from(document.querySelectorAll('.apps-social-switch'), (b) => getComputedStyle(b).color));
  assert.deepEqual(colours, ['rgb(26, 127, 55)', 'rgb(198, 40, 40)', 'rgb(26, 127, 55)']);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  // Selecting the third account by its button.
  await page.click('.apps-social-row[data-account="ig-3"] .apps-social-pick');
  await page.waitForFunction(() => document.querySelector('.apps-social-row.selected')?.dataset.account === 'ig-3');
  assert.deepEqual((await drawnRows(page)).map((r) => [r.id, r.selected, r.pick]), [['ig-1', false, 'auswählen'],
    ['ig-2', false, 'auswählen'], ['ig-3', true, 'aktiv']]);

  // The switched-off account switched on again, through the stored record.
  await page.click('.apps-social-row[data-account="ig-2"] .apps-social-switch');
  await page.waitForFunction(() => !document.querySelector('.apps-social-row[data-account="ig-2"]').classList.contains('off'));
  assert.equal(storedAccounts().find((a) => a.account_id === 'ig-2').enabled, true);
  shown = await detailState(page);
  assert.deepEqual([shown.toast, shown.toastError], ['KI-Zugriff erlaubt (Grün).', false]);
  // ... and off again.
  await page.click('.apps-social-row[data-account="ig-2"] .apps-social-switch');
  await page.waitForFunction(() => document.querySelector('.apps-social-row[data-account="ig-2"]').classList.contains('off'));
  assert.equal(storedAccounts().find((a) => a.account_id === 'ig-2').enabled, false);
  assert.equal((await detailState(page)).toast, 'KI-Zugriff gesperrt (Rot) – Token bleibt gespeichert.');

  await page.locator('#panel-apps').screenshot({ path: join(shotDir, 'page-social-accounts.png') });

  // Removing the selected account drops the selection; the next draw takes the first.
  await page.click('.apps-social-row[data-account="ig-3"] .apps-social-remove');
  await page.waitForFunction(() => document.querySelectorAll('.apps-social-row').length === 2);
  shown = await detailState(page);
  assert.deepEqual([shown.toast, shown.selected], ['Konto getrennt.', { instagram: 'ig-1' }]);
  assert.deepEqual(storedAccounts().map((a) => a.account_id), ['ig-1', 'fb-1', 'ig-2']);
  // With one account left there is no selection button.
  await page.click('.apps-social-row[data-account="ig-2"] .apps-social-remove');
  await page.waitForFunction(() => document.querySelectorAll('.apps-social-row').length === 1);
  assert.deepEqual((await drawnRows(page)).map((r) => [r.id, r.pick]), [['ig-1', null]]);
  // The last one gone: no block, and the marker no longer lets the connect button through.
  await page.click('.apps-social-row[data-account="ig-1"] .apps-social-remove');
  await page.waitForFunction(() => !document.getElementById('apps-social-accounts'));
  shown = await detailState(page);
  assert.deepEqual([shown.token, shown.connectDisabled, shown.selected], ['', true, {}]);
  assert.deepEqual(storedAccounts().map((a) => a.account_id), ['fb-1']);

  // A failing command only shows its toast.
  await page.evaluate(() => window._socialToggle('instagram', 'weg', 'true'));
  shown = await detailState(page);
  assert.deepEqual([shown.toast, shown.toastError], ['Umschalten fehlgeschlagen: Instagram: Konto nicht gefunden.', true]);

  await assertNoTokenReachedPage(page);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('no signed-in account, other connectors, a stale selection, and quotes in account ids and names', async () => {
  const oddId = `tt'\\"</x`;
  const oddName = `D'Arcy \\ "Co" & <Söhne>`;
  const { page, problems } = await openSocial([{ provider: 'tiktok', account_id: 'tt-9', account: 'tt', access_token: 'TOKEN-TT' },
    { provider: 'tiktok', account_id: oddId, account: oddName, access_token: 'TOKEN-ODD' }]);
  const dir = await shim.invoke('social_connectors_dir');
  await page.evaluate(() => window.drawDetail('instagram'));
  let shown = await detailState(page);
  assert.deepEqual([shown.path, shown.pathHidden, shown.hidden, shown.token, shown.connectDisabled, shown.block],
    [`${dir}/meta/server.js`, true, ['token', 'client_id', 'client_secret'], '', true, false]);

  // A local connector: only the path; its token row stays.
  await page.evaluate(() => window.drawDetail('telegram'));
  shown = await detailState(page);
  assert.deepEqual([shown.path, shown.pathHidden, shown.hidden, shown.block], [`${dir}/telegram/server.js`, true, [], false]);

  // Another connector entry keeps a path already typed, and fills an empty one.
  await page.evaluate(() => window.drawDetail('rss'));
  await page.waitForFunction(() => document.getElementById('apps-dfrow-path').style.display === 'none');
  assert.equal((await detailState(page)).path, `${dir}/rss/server.js`);
  await page.evaluate(async () => {
    window.drawDetail('rss');
    document.getElementById('apps-df-path').value = '/eigener/server.js';
    await window._connAutoPath(window.CATALOG.find((e) => e.id === 'rss'));
  });
  assert.equal((await detailState(page)).path, '/eigener/server.js');

  // A selection of an account that is gone counts as none.
  await page.evaluate(() => { window._socialSel.tiktok = 'weg'; return window.drawDetail('tiktok'); });
  shown = await detailState(page);
  assert.deepEqual([shown.selected.tiktok, shown.token, shown.connectDisabled], ['tt-9', 'via-tarvo-oauth', false]);

  // The odd account: its name drawn as text, its buttons reach it by its exact id.
  const odd = page.locator('.apps-social-row').nth(1);
  assert.equal(await odd.locator('.apps-social-name').textContent(), oddName);
  await odd.locator('.apps-social-pick').click();
  await page.waitForFunction((id) => document.querySelector('.apps-social-row.selected')?.dataset.account === id, oddId);
  assert.equal(await page.locator('.apps-social-row.selected .apps-social-name').textContent(), oddName);
  assert.deepEqual((await detailState(page)).labels.tiktok, { 'tt-9': 'tt', [oddId]: oddName });
  await page.locator('.apps-social-row').nth(1).locator('.apps-social-switch').click();
  await page.waitForFunction(() => document.querySelectorAll('.apps-social-row.off').length === 1);
  assert.equal(storedAccounts().find((a) => a.account_id === oddId).enabled, false);
  await page.locator('.apps-social-row').nth(1).locator('.apps-social-remove').click();
  await page.waitForFunction(() => document.querySelectorAll('.apps-social-row').length === 1);
  assert.deepEqual(storedAccounts().map((a) => a.account_id), ['tt-9']);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('LinkedIn: company-page button for a person only, the organisation list and adding a page', async () => {
  const odd = `O'Brien \\ "Partner" & <b>Co</b>`;
  relay.orgs = ['urn:li:organization:42', 'urn:li:organization:7'];
  relay.orgNames = { 42: odd };
  const { page, problems } = await openSocial([
    { provider: 'linkedin', account_id: 'org:5', account: 'Alt (Unternehmensseite)', access_token: 'TOKEN-ORG', org_id: '5' },
    { provider: 'linkedin', account_id: 'li-person', account: 'Lena Berg', access_token: 'TOKEN-LI' },
  ]);
  await page.evaluate(() => window.drawDetail('linkedin'));
  assert.equal((await detailState(page)).orgButton, true);
  assert.equal(await page.textContent('.apps-li-org-add'), '+ Unternehmensseite hinzufügen (z. B. Tarvo-Seite)');
  await page.click('.apps-li-org-add');
  await page.waitForFunction(() => document.querySelectorAll('#apps-li-orgs .apps-li-org').length === 2);
  const typographic = 'O\u2019Brien \\ \u201DPartner\u201D & <b>Co</b>';
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#apps-li-orgs .apps-li-org'), (b) => b.textContent)),
    [typographic, 'Seite 7']);
  assert.match(await page.textContent('#apps-li-orgs'), /^Seite wählen – sie erscheint danach als eigenes Konto:/);
  // The LinkedIn request carried the person's token, read by the program.
  assert.equal(relay.requests.find((r) => r.path === '/rest/organizationAcls').headers.authorization, 'Bearer TOKEN-LI');

  await page.click('#apps-li-orgs .apps-li-org >> nth=0');
  await page.waitForFunction(() => document.querySelectorAll('.apps-social-row').length === 3);
  const stored = storedAccounts().find((a) => a.account_id === 'org:42');
  assert.deepEqual([stored.account, stored.org_id, stored.org_name], [`${typographic} (Unternehmensseite)`, '42', typographic]);
  let shown = await detailState(page);
  assert.deepEqual([shown.selected.linkedin, shown.toast],
    ['org:42', 'Unternehmensseite hinzugefügt – jetzt auf „Verbinden“ klicken, um sie als App anzulegen.']);
  assert.deepEqual((await drawnRows(page)).filter((r) => r.selected).map((r) => r.name), [`${typographic} (Unternehmensseite)`]);
  assert.equal(shown.labels.linkedin['org:42'], `${typographic} (Unternehmensseite)`);
  await page.locator('#panel-apps').screenshot({ path: join(shotDir, 'page-social-linkedin.png') });

  // No organisation: the hint. A failure: its text in red, as text.
  relay.orgs = [];
  await page.click('.apps-li-org-add');
  await page.waitForFunction(() => /^Keine Unternehmensseite gefunden\./.test(document.getElementById('apps-li-orgs').textContent));
  await page.evaluate(() => window._socialToggle('linkedin', 'li-person', false));
  await page.click('.apps-li-org-add');
  await page.waitForFunction(() => /gesperrt/.test(document.getElementById('apps-li-orgs').textContent));
  assert.deepEqual(await page.evaluate(() => {
    const error = document.querySelector('#apps-li-orgs div');
    return [error.textContent, getComputedStyle(error).color];
  }), ['LinkedIn: Zugriff in Tarvo gesperrt (Ampel Rot) – bitte das Konto in Tarvo wieder auf Grün schalten.', 'rgb(198, 40, 40)']);

  // Organisation records only: no company-page button.
  await page.evaluate(() => window._socialDisconnect('linkedin', 'li-person'));
  shown = await detailState(page);
  assert.deepEqual([shown.block, shown.orgButton], [true, false]);
  await assertNoTokenReachedPage(page);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('signing in through the relay selects the new account and draws the page again', async () => {
  relay.record = { provider: 'tiktok', account_id: 'tt-new', account: '<i>Neu</i>', access_token: 'TOKEN-NEW', refresh_token: 'TOKEN-R' };
  const { page, problems } = await openSocial([]);
  await page.evaluate(() => window.drawDetail('tiktok'));
  await page.evaluate(() => window._appsSocialLogin('tiktok'));
  let shown = await detailState(page);
  assert.deepEqual([shown.toast, shown.toastError, shown.selected], ['Angemeldet als <i>Neu</i>. Jetzt auf „Verbinden“ klicken.', false,
    { tiktok: 'tt-new' }]);
  assert.deepEqual(await page.evaluate(() => window.__detailCalls), ['tiktok']);
  await page.waitForFunction(() => document.querySelectorAll('.apps-social-row').length === 1);
  shown = await detailState(page);
  assert.deepEqual([shown.token, shown.connectDisabled], ['via-tarvo-oauth', false]);
  assert.equal((await drawnRows(page))[0].name, '<i>Neu</i>');
  const start = relay.requests.find((r) => r.path === '/api/connect/start.php');
  assert.equal(new URL(start.url, relay.base).searchParams.get('provider'), 'tiktok');

  // The relay refuses: the toast names its text.
  relay.record = { error: 'Ticket <abgelaufen>' };
  await page.evaluate(() => window._appsSocialLogin('tiktok'));
  shown = await detailState(page);
  assert.deepEqual([shown.toast, shown.toastError],
    ['Anmeldung fehlgeschlagen: Verbindung fehlgeschlagen: Ticket <abgelaufen>', true]);
  await assertNoTokenReachedPage(page);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('texts per language, the English fall-back, steps and the catalog texts of the further languages', async () => {
  const { page, problems } = await openSocial([
    { provider: 'instagram', account_id: 'ig-1', account: 'anna', access_token: 'TOKEN-1', enabled: false },
  ], { lang: 'Français' });
  await page.evaluate(() => window.drawDetail('instagram'));
  await page.waitForSelector('.apps-social-row');
  assert.deepEqual(await page.evaluate(() => [window._appLang, document.querySelector('.apps-social-title').textContent,
    document.querySelector('.apps-social-switch').getAttribute('data-tip')]), ['fr', 'Comptes connectés', 'Autoriser à nouveau l’accès de l’IA à ce compte']);
  // A language whose table lacks a key shows the English text; a region suffix is dropped.
  const fallback = await page.evaluate(async () => {
    window.TARVO_SOCIAL_ADD('xx', { acc_off: 'AUS-XX' });
    window._appLang = 'xx-YY';
    await window.drawDetail('instagram');
    return [document.querySelector('.apps-social-title').textContent, document.querySelector('.apps-social-switch').textContent.trim()];
  });
  assert.deepEqual(fallback, ['Connected accounts', 'AUS-XX']);

  // Every language has its steps and social texts; no key missing, placeholders kept.
  const tables = await page.evaluate(() => ({ soc: window.SOC, steps: window.SOCIAL_STEPS, local: window.LOCAL_STEPS,
    katalog: window.TARVO_SOCIAL_KATALOG, catalog: window.CATALOG, panel: window.TARVO_APPS_TEXTS }));
  const langs = ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];
  const further = langs.slice(2);
  for (const code of langs) {
    assert.deepEqual(Object.keys(tables.soc[code]).sort(), Object.keys(tables.soc.de).sort(), code);
    for (const [key, text] of Object.entries(tables.soc.de)) {
      assert.equal(tables.soc[code][key].includes('{0}'), text.includes('{0}'), `${code} ${key}`);
    }
    assert.equal(tables.steps[code].length, 3, code);
    assert.equal(tables.local.telegram[code].length, 4, code);
    assert.equal(tables.local.bluesky[code].length, 3, code);
  }
  for (const code of further) {
    assert.equal(tables.local.threads[code].length, 3, code);
    assert.equal(tables.local.mastodon[code].length, 3, code);
    for (const table of ['UI', 'DESC', 'FL', 'FH', 'TOKL', 'TOKH']) {
      assert.deepEqual(Object.keys(tables.katalog[table][code]).sort(), Object.keys(tables.katalog[table].es).sort(), `${table} ${code}`);
    }
    // The panel's labels of the language are all there (its own, or these).
    for (const key of Object.keys(tables.katalog.UI.es)) assert.ok(tables.panel[code][key], `${code} ${key}`);
  }
  assert.deepEqual(Object.keys(tables.katalog.UI.es).sort(), ['already_added', 'back', 'connect', 'custom_add', 'important', 'social_login',
    'success', 'unverified', 'unverified_hint', 'what_you_need']);
  assert.deepEqual(Object.keys(tables.katalog.DESC.es).sort(), ['bluesky', 'facebook', 'instagram', 'linkedin', 'reddit', 'telegram',
    'threads', 'tiktok']);
  assert.deepEqual([tables.katalog.UI.es.back, tables.katalog.UI.es.what_you_need, tables.katalog.UI.es.connect],
    ['Atrás', 'Qué necesitas', 'Conectar app']);

  // Applied to the social entries at load: description, token label by platform, field labels and hints.
  const instagram = tables.catalog.find((e) => e.id === 'instagram');
  const token = instagram.fields.find((f) => f.id === 'token');
  const path = instagram.fields.find((f) => f.id === 'path');
  for (const code of further) {
    assert.equal(instagram[code], tables.katalog.DESC[code].instagram, code);
    assert.equal(token[`label_${code}`], tables.katalog.TOKL[code].instagram, code);
    assert.equal(path[`hint_${code}`], tables.katalog.FH[code].path, code);
  }
  assert.equal(token.label_ja, 'アクセストークン');
  const mastodon = tables.catalog.find((e) => e.id === 'mastodon');
  assert.equal(mastodon.fields.find((f) => f.id === 'url').label_nl, 'Adres van de server');
  // The German texts of the catalog are never touched.
  assert.equal(path.label_de, 'Connector-Datei');
  assert.deepEqual(problems, []);
  await page.context().close();
});
