// The apps panel in headless Chromium over the bridge shim with the real commands: the
// catalog (six rows, then "Alle Apps anzeigen"; search over names and descriptions; the
// social list apart; "already connected" in any letter case), the detail page's fields
// (required fields gate the button, prefilled values, the connector path filled in), the
// connect flow's order and arguments (preparation first, TARVO_SELFTEST only in the
// test, each value its own argument or variable), the custom-app form, a list read late
// that never draws over a page opened meanwhile, the language fallbacks, and
// server-everything connected through the panel end to end, whose tools a real
// "tarvo --mcp" then lists. Screenshots of the catalog and of a detail page go to the
// build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, standIn, HOSTILE, until, bridgeIdle } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
const everything = resolve(here, 'node_modules/@modelcontextprotocol/server-everything/dist/index.js');

let appData, shim, browser;

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const storedApps = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8')).apps ?? [];

async function openApps(state = {}) {
  const opened = await openMainPage(browser, shim, appData, { items: [], ...state }, { consoleErrors: true });
  await opened.page.evaluate(() => { localStorage.clear(); });
  await opened.page.evaluate(() => openPanel('apps'));
  await opened.page.waitForFunction(() => document.querySelector('#apps-catalog-rows .apps-row'));
  // Every drawing the opening set going is done, so none redraws what the test opens next.
  await bridgeIdle(opened.page);
  return opened;
}

const catalogRows = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#apps-catalog-rows .apps-row'), (r) => r.dataset.id));
const socialRows = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#apps-social-rows .apps-row'), (r) => r.dataset.id));
const moreButton = (page) => page.evaluate(() => document.querySelector('#apps-catalog-rows .apps-more')?.textContent ?? null);

async function typeSearch(page, text) {
  await page.fill('#apps-search', text);
}

test('catalog: six rows then "Alle Apps anzeigen", search over descriptions, social apart, categories', async () => {
  const { page, problems } = await openApps();
  const counts = await page.evaluate(() => {
    const by = {};
    CATALOG.forEach((e) => { by[e.cat] = (by[e.cat] ?? 0) + 1; });
    return { total: CATALOG.length, by, npx: CATALOG.filter((e) => e.cmd === 'npx').length };
  });
  assert.deepEqual(counts, { total: 88, npx: 37, by: { creative: 4, productivity: 39, dev: 11, browser: 4, data: 15, ai: 6, social: 9 } });

  assert.deepEqual(await catalogRows(page), ['photoshop', 'figma', 'blender', 'unity', 'slack', 'notion']);
  assert.equal(await moreButton(page), 'Alle Apps anzeigen');
  await page.click('#apps-catalog-rows .apps-more');
  assert.equal((await catalogRows(page)).length, 79);
  assert.equal(await moreButton(page), 'Weniger anzeigen');
  await page.click('#apps-catalog-rows .apps-more');
  assert.equal((await catalogRows(page)).length, 6);
  const social = ['instagram', 'facebook', 'threads', 'tiktok', 'linkedin', 'reddit', 'bluesky', 'telegram', 'mastodon'];
  assert.deepEqual(await socialRows(page), social);
  await page.evaluate(() => { document.getElementById('apps-body').scrollTop = document.querySelector('#apps-body .apps-beta').offsetTop - 60; });
  await page.screenshot({ path: join(shotDir, 'page-apps-catalog.png') });

  // [search text, expected catalog rows (or a check), expected social rows]
  const cases = [
    ['f', (rows) => rows.length > 6, (rows) => rows.includes('facebook')],
    ['DESIGNS', ['figma'], []],                             // "Figma-Designs lesen …", any case
    ['wissensgraph', ['memory'], []],                       // description only
    ['bot', [], ['telegram']],                              // the Telegram bot
    ['zzzz-nichts', [], []],
  ];
  for (const [text, rows, socials] of cases) {
    await typeSearch(page, text);
    const got = await catalogRows(page);
    if (typeof rows === 'function') assert.ok(rows(got), `${text}: ${got}`);
    else assert.deepEqual(got, rows, text);
    const gotSocial = await socialRows(page);
    if (typeof socials === 'function') assert.ok(socials(gotSocial), text);
    else assert.deepEqual(gotSocial, socials, text);
    assert.equal(await moreButton(page), null, text);
    assert.equal(await page.isVisible('#apps-search-clear'), true);
  }
  assert.equal(await page.textContent('#apps-catalog-rows'), 'Keine Apps gefunden.');
  await page.click('#apps-search-clear');
  assert.equal(await page.inputValue('#apps-search'), '');
  assert.equal(await page.isVisible('#apps-search-clear'), false);
  assert.equal((await catalogRows(page)).length, 6);

  // A category shows all of its entries, never a social one; the social list stays.
  await page.click('.apps-pill[data-cat="dev"]');
  assert.equal((await catalogRows(page)).length, 11);
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.apps-pill.active'), (p) => p.dataset.cat)), ['dev']);
  assert.deepEqual(await socialRows(page), social);
  assert.equal(await moreButton(page), null);
  await typeSearch(page, 'git');
  assert.deepEqual(await catalogRows(page), ['github', 'gitlab']);
  await page.click('.apps-pill[data-cat="all"]');
  assert.equal(await page.inputValue('#apps-search'), '');
  assert.equal((await catalogRows(page)).length, 6);

  // Badges: "Nicht geprüft" for unverified entries, the soon badges on social rows.
  const badges = await page.evaluate(() => ({
    figma: !!document.querySelector('.apps-row[data-id="figma"] .apps-unverified'),
    slack: !!document.querySelector('.apps-row[data-id="slack"] .apps-unverified'),
    linkedin: document.querySelector('.apps-row[data-id="linkedin"] .apps-soon')?.textContent,
    reddit: document.querySelector('.apps-row[data-id="reddit"] .apps-soon')?.textContent,
    telegram: !!document.querySelector('.apps-row[data-id="telegram"] .apps-unverified'),
    verified: CATALOG.filter((e) => tarvoAppVerified(e)).map((e) => e.id),
  }));
  assert.deepEqual(badges.verified, ['slack', 'excel', 'github', 'gitlab', 'postgres', 'supabase', 'redis', 'playwright', 'puppeteer',
    'filesystem', 'memory', 'sequential', 'websearch', 'instagram', 'facebook', 'linkedin', 'telegram']);
  assert.deepEqual([badges.figma, badges.slack, badges.telegram], [true, false, false]);
  assert.equal(badges.linkedin, 'Unternehmensseiten: coming soon');
  assert.equal(badges.reddit, 'coming soon');

  // The banners go for good once closed.
  await page.click('.apps-compat .apps-banner-close');
  await page.click('.apps-beta-hint .apps-banner-close');
  await page.evaluate(() => _refreshAppsPanel());
  await page.waitForFunction(() => document.querySelector('#apps-catalog-rows .apps-row'));
  assert.deepEqual(await page.evaluate(() => [!!document.querySelector('.apps-compat'), !!document.querySelector('.apps-beta-hint'),
    localStorage.getItem('tarvo_apps_compat_dismissed'), localStorage.getItem('tarvo_apps_beta_dismissed')]), [false, false, '1', '1']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('my apps: hostile names drawn as text, "already connected" in any case but not for social entries', async () => {
  const { page, problems } = await openApps({
    apps: [
      { name: 'FIGMA', command: 'npx', args: [], env: {}, enabled: true },
      { name: 'telegram', command: 'node', args: [], env: {}, enabled: false },
      { name: HOSTILE, command: 'x', args: [], env: {}, enabled: false },
    ],
  });
  // The panel's own list, as it draws it without the permission view.
  await page.evaluate(() => { window._tarvoMyAppsV2 = undefined; return _refreshAppsPanel(); });
  const mine = await page.evaluate(() => Array.from(document.querySelectorAll('.apps-my-row'), (r) => [
    r.querySelector('.apps-my-name').textContent, r.querySelector('.apps-my-desc').textContent, r.querySelector('input').checked]));
  assert.deepEqual(mine, [['FIGMA', 'Figma-Designs lesen und analysieren', true], ['telegram', 'Nachrichten über einen Telegram-Bot senden und empfangen', false],
    [HOSTILE, '', false]]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  await page.evaluate(() => _appsDetail('figma'));
  assert.equal(await page.textContent('#apps-action'), 'App ist bereits verbunden');
  assert.equal(await page.isDisabled('#apps-action button'), true);
  await page.evaluate(() => _appsDetail('telegram'));
  assert.equal(await page.isVisible('#apps-connect-btn'), true);

  // Switching and removing through the real commands, the hostile name passed whole.
  await page.evaluate(() => _appsBack());
  const rows = page.locator('.apps-my-row');
  await rows.nth(2).locator('.apps-switch span').click();
  await page.waitForFunction(() => document.getElementById('toast').textContent.includes('neu starten'));
  assert.equal(storedApps().find((a) => a.name === HOSTILE).enabled, true);
  await rows.nth(2).locator('.apps-remove').click();
  await page.click('.apps-confirm-ok');
  await page.waitForFunction(() => document.querySelectorAll('.apps-my-row').length === 2);
  assert.deepEqual(storedApps().map((a) => a.name), ['FIGMA', 'telegram']);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(problems, []);
  await page.close();
});

test('detail: required fields gate the button, prefilled values count, the connector path is filled in', async () => {
  const { page, problems } = await openApps();
  await page.evaluate(() => _appsDetail('slack'));
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.apps-dlabel'), (l) => l.textContent)),
    ['Slack Bot-Token *', 'Slack Team-ID *']);
  // [token, team, enabled]
  for (const [token, team, enabled] of [['', '', false], ['xoxb-1', '', false], ['xoxb-1', '   ', false], ['  ', 'T1', false], ['xoxb-1', 'T1', true]]) {
    await page.fill('#apps-df-token', token);
    await page.fill('#apps-df-team', team);
    assert.equal(await page.isEnabled('#apps-connect-btn'), enabled, `${JSON.stringify([token, team])}`);
  }

  // A connector entry: the path comes from social_connectors_dir and its row is hidden;
  // the provider's address is prefilled, so two typed values open the button.
  const folder = await page.evaluate(() => tarvoInvoke('social_connectors_dir'));
  await page.evaluate(() => _appsDetail('kalender_gmx'));
  await page.waitForFunction(() => document.getElementById('apps-df-path').value !== '');
  assert.equal(await page.inputValue('#apps-df-path'), `${folder}/kalender/server.js`);
  assert.equal(await page.isVisible('#apps-dfrow-path'), false);
  assert.equal(await page.inputValue('#apps-df-url'), 'https://caldav.gmx.net');
  assert.equal(await page.textContent('#apps-dfrow-url .apps-dhint'), 'Ist schon richtig eingetragen.');
  assert.equal(await page.isEnabled('#apps-connect-btn'), false);
  await page.fill('#apps-df-benutzer', 'ich@gmx.de');
  await page.fill('#apps-df-token', 'geheim');
  assert.equal(await page.isEnabled('#apps-connect-btn'), true);
  assert.ok(await page.locator('#apps-body .tarvo-trouble').count() <= 1);
  await page.screenshot({ path: join(shotDir, 'page-apps-detail.png') });

  // An entry without required fields starts enabled; an optional field does not gate.
  await page.evaluate(() => _appsDetail('wetter'));
  await page.waitForFunction(() => document.getElementById('apps-df-path').value !== '');
  assert.equal(await page.isEnabled('#apps-connect-btn'), true);
  await page.evaluate(() => _appsDetail('memory'));
  assert.equal(await page.isEnabled('#apps-connect-btn'), true);
  assert.deepEqual(problems, []);
  await page.close();
});

// Runs the connect flow of `id` with the commands stood in by `answers` (the confirm
// dialog answered yes) and returns the stood-in calls in order.
async function connectWith(page, id, fill, answers) {
  await page.evaluate(() => { window.tarvoConfirm = () => Promise.resolve(true); });
  await page.evaluate((entry) => { _appsBack(); _appsDetail(entry); }, id);
  // A connector entry's path is filled in from the program's folder first, its row hidden
  // (a social entry's always, over what stands in the field).
  await page.waitForFunction(() => {
    const input = document.getElementById('apps-df-path');
    return !input?.placeholder.startsWith('social-connectors/') || document.getElementById('apps-dfrow-path').style.display === 'none';
  });
  // Set as typing would.
  await page.evaluate((values) => {
    for (const [field, value] of Object.entries(values)) document.getElementById(`apps-df-${field}`).value = value;
    _appsCheckFields();
  }, fill);
  await standIn(page, answers);
  await page.evaluate((entry) => _appsCatalogAdd(entry), id);
  return page.evaluate(() => window.__stubbed);
}

test('connect flow: the order of the commands, TARVO_SELFTEST only in the test, values as whole arguments', async () => {
  const { page, problems } = await openApps();
  const ok = { run_setup: null, test_app: 'Verbindung erfolgreich! Server: x', add_app: null, toggle_app: null, get_apps: [] };

  // Playwright: the preparation step first, pinned; then test, store, switch on.
  let calls = await connectWith(page, 'playwright', {}, ok);
  assert.deepEqual(calls.map((c) => c.command), ['run_setup', 'test_app', 'add_app', 'toggle_app', 'get_apps']);
  assert.equal(calls[0].args.command, 'npx');
  assert.match(calls[0].args.args.join(' '), /^-y playwright@\d+\.\d+\.\d+\S* install chromium$/);
  assert.deepEqual(calls[1].args.env, { TARVO_SELFTEST: '1' });
  assert.deepEqual(calls[2].args.env, {});
  assert.deepEqual(calls[3].args, { name: 'Playwright', enabled: true });
  await page.waitForSelector('#apps-action .apps-success');
  assert.match(await page.textContent('#apps-action .apps-success'), /Verbindung erfolgreich! Die App wurde hinzugefügt und ist bereit\.Verbindung erfolgreich! Server: x/);

  // A failing preparation step stops the flow: no test, nothing stored, a readable error.
  calls = await connectWith(page, 'playwright', {}, { ...ok, run_setup: { reject: 'npx: Download fehlgeschlagen' } });
  assert.deepEqual(calls.map((c) => c.command), ['run_setup']);
  assert.match(await page.textContent('#apps-test-result'), /Download fehlgeschlagen/);
  assert.equal(await page.textContent('#apps-connect-btn'), 'App verbinden');
  assert.equal(await page.isEnabled('#apps-connect-btn'), true);

  // A failing test stores nothing.
  calls = await connectWith(page, 'memory', {}, { ...ok, test_app: { reject: 'App hat sich sofort beendet.' } });
  assert.deepEqual(calls.map((c) => c.command), ['test_app']);

  // [entry, typed values, expected args, expected stored env]. A typed connector path counts
  // for an entry of another kind; a social entry's connector is always the shipped one.
  const connectors = await page.evaluate(() => tarvoInvoke('social_connectors_dir'));
  const hostile = 'a b; rm -rf ~ && $(x) "q"';
  const cases = [
    ['figma', { api_key: hostile }, ['-y', /^figma-developer-mcp@\d/, `--figma-api-key=${hostile}`], {}],
    ['postgres', { url: hostile }, ['-y', /^@modelcontextprotocol\/server-postgres@\d/, hostile], {}],
    ['supabase', { token: 'sbp_1' }, ['-y', /^@supabase\/mcp-server-supabase@\d/, '--access-token', 'sbp_1'], {}],
    ['slack', { token: ` ${hostile} `, team: 'T1' }, ['-y', /^@modelcontextprotocol\/server-slack@\d/], { SLACK_BOT_TOKEN: hostile, SLACK_TEAM_ID: 'T1' }],
    ['wetter', { path: '/opt/c/wetter/server.js' }, ['/opt/c/wetter/server.js'], { TARVO_WETTER_ORT: '' }],
    ['bluesky', { handle: 'a.bsky.social', token: 'pw' }, [`${connectors}/bluesky/server.js`],
      { BLUESKY_HANDLE: 'a.bsky.social', BLUESKY_APP_PASSWORD: 'pw' }],
  ];
  for (const [id, fill, args, env] of cases) {
    // Connector scripts are checked with check_path first; here they "exist".
    calls = await connectWith(page, id, fill, { ...ok, check_path: { exists: true, is_file: true, is_dir: false, readable: true } });
    const test = calls.find((c) => c.command === 'test_app').args;
    const add = calls.find((c) => c.command === 'add_app').args;
    assert.equal(add.args.length, args.length, id);
    args.forEach((want, i) => (want instanceof RegExp ? assert.match(add.args[i], want, id) : assert.equal(add.args[i], want, id)));
    assert.deepEqual(test.args, add.args, id);
    assert.deepEqual(add.env, env, id);
    assert.deepEqual(test.env, { ...env, TARVO_SELFTEST: '1' }, id);
    assert.ok(!calls.some((c) => c.command === 'run_setup'), id);
  }

  // An empty required field stops before anything runs.
  await page.evaluate(() => _appsDetail('github'));
  await standIn(page, ok);
  await page.evaluate(() => _appsCatalogAdd('github'));
  assert.deepEqual(await page.evaluate(() => window.__stubbed), []);
  assert.equal(await page.textContent('#toast'), 'Bitte fülle die markierten Felder aus.');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a connector script that is not there fails with a plain message and stores nothing', async () => {
  const { page, problems } = await openApps();
  await page.evaluate(() => { window.tarvoConfirm = () => Promise.resolve(true); });
  await page.evaluate(() => _appsDetail('email_gmx'));
  await page.waitForFunction(() => document.getElementById('apps-df-path').value !== '');
  const script = await page.inputValue('#apps-df-path');
  await page.fill('#apps-df-adresse', 'ich@gmx.de');
  await page.fill('#apps-df-token', 'geheim');
  await page.evaluate(() => _appsCatalogAdd('email_gmx'));
  await page.waitForSelector('#apps-test-result');
  assert.match(await page.textContent('#apps-test-result'), new RegExp(`Die Connector-Datei „${script.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}“ wurde nicht gefunden`));
  assert.equal(await page.isVisible('#apps-dfrow-path'), true);
  assert.deepEqual(storedApps(), []);
  assert.deepEqual(problems, []);
  await page.close();
});

test('custom app and own software: trimmed arguments, required name and command, the info overlays', async () => {
  const { page, problems } = await openApps();
  await page.click('#apps-custom-btn');
  await page.click('#apps-f-add');
  assert.equal(await page.textContent('#toast'), 'Bitte einen Namen eingeben.');
  await page.fill('#apps-f-name', '  Mein Server ');
  await page.click('#apps-f-add');
  assert.equal(await page.textContent('#toast'), 'Bitte einen Befehl eingeben.');
  await page.fill('#apps-f-cmd', ' node ');
  await page.fill('#apps-f-args', ' a , , b');
  await page.click('#apps-f-add');
  await page.waitForFunction(() => document.getElementById('toast').textContent === '"Mein Server" verbunden!');
  assert.deepEqual(storedApps(), [{ name: 'Mein Server', command: 'node', args: ['a', 'b'], env: {}, enabled: true }]);
  assert.ok(await page.isVisible('#apps-catalog-rows'));

  // The mask copied from a list or a log line stands for no stored value here: the page
  // asks for the value, keeps what was typed, stores nothing and reports no fault.
  await page.click('#apps-custom-btn');
  await page.fill('#apps-f-name', 'Mein Server');
  await page.fill('#apps-f-cmd', 'node');
  await page.fill('#apps-f-args', 'a, Authorization: ********');
  await page.click('#apps-f-add');
  await page.waitForFunction(() => document.getElementById('toast').textContent.includes('Wert'));
  assert.equal(await page.textContent('#toast'),
    'Fehler: Bitte gib den Wert für „Authorization: ********“ ein: ******** steht nur für einen schon gespeicherten Wert.');
  assert.equal(await page.inputValue('#apps-f-args'), 'a, Authorization: ********');
  assert.equal(await page.locator('.tp-reporter').count(), 0);
  await page.screenshot({ path: join(shotDir, 'page-apps-mask-refused.png') });
  assert.deepEqual(storedApps(), [{ name: 'Mein Server', command: 'node', args: ['a', 'b'], env: {}, enabled: true }]);
  await page.evaluate(() => _appsBack());

  await page.click('#apps-guide-btn');
  assert.equal(await page.getAttribute('#apps-f-name', 'placeholder'), 'z. B. Unser CRM, SAP-Connector…');
  assert.equal(await page.getAttribute('#apps-f-cmd', 'placeholder'), 'node, python, meinprogramm.exe…');
  await page.evaluate(() => _appsBack());
  for (const [button, title] of [['_appsShowCustomInfo', 'Eigene App einbinden – so geht’s'], ['_appsShowSoftwareInfo', 'Eigene Software verbinden – so geht’s']]) {
    await page.evaluate((name) => window[name](), button);
    assert.equal(await page.textContent('.apps-info-title'), title);
    assert.equal(await page.locator('.apps-info-item').count(), 3);
    await page.click('.apps-info-backdrop', { position: { x: 5, y: 300 } });
    assert.equal(await page.locator('.apps-info-backdrop').count(), 0);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('a list read before the user opened a form or a detail page is not drawn over it', async () => {
  const { page, problems } = await openApps();
  // The panel's reading of the apps answers only when released: a slow machine.
  await page.evaluate(() => {
    const real = window.tarvoInvoke;
    window.__held = [];
    window.tarvoInvoke = (command, args) => command !== 'get_apps' ? real(command, args)
      : new Promise((resolve) => window.__held.push(() => resolve(real(command, args))));
  });
  const opens = [
    { name: 'the custom app form', open: () => _appsShowAddPage(), shown: '#apps-f-cmd' },
    { name: 'the own software form', open: () => _appsShowSoftwareForm(), shown: '#apps-f-cmd' },
    { name: 'a detail page', open: () => _appsDetail('slack'), shown: '#apps-body .apps-detail-name' },
  ];
  for (const o of opens) {
    await page.evaluate(() => { _refreshAppsPanel(); });
    await page.waitForFunction(() => window.__held.length === 1);
    await page.evaluate(o.open);
    if (o.shown === '#apps-f-cmd') await page.fill('#apps-f-cmd', 'node server.js');
    await page.evaluate(() => window.__held.splice(0).forEach((answer) => answer()));
    await bridgeIdle(page);
    assert.ok(await page.isVisible(o.shown), o.name);
    assert.equal(await page.locator('#apps-catalog-rows').count(), 0, o.name);
    if (o.shown === '#apps-f-cmd') assert.equal(await page.inputValue('#apps-f-cmd'), 'node server.js', o.name);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('languages: text, description and step fallbacks, the catalog translations, missing social tables', async () => {
  const { page, problems } = await openApps();
  const got = await page.evaluate(() => {
    const out = {};
    // Spanish as if it lacked two texts, which then come in English.
    TARVO_APPS_TEXTS.es = Object.assign(TARVO_APPS_TEXTS.es || {}, { back: 'Atrás' });
    delete TARVO_APPS_TEXTS.es.connect; delete TARVO_APPS_TEXTS.es.app_added;
    window._appLang = 'es';
    out.at = [at('back'), at('connect'), at('nur_de_test'), at('app_added', 'X')];
    TARVO_APPS_TEXTS.de.nur_de_test = 'nur deutsch';
    out.atDe = at('nur_de_test');
    // Japanese: own text, then the built-in table, then English.
    window._appLang = 'ja';
    const figma = CATALOG.find((e) => e.id === 'figma');
    const slack = CATALOG.find((e) => e.id === 'slack');
    TARVO_APPS_CJK_DESC.ja = Object.assign(TARVO_APPS_CJK_DESC.ja || {}, { slack: 'Slackのメッセージ' });
    delete slack.ja;
    delete figma.ja;
    if (TARVO_APPS_CJK_DESC.ja) delete TARVO_APPS_CJK_DESC.ja.figma;
    out.desc = [tarvoAppDescription(slack), tarvoAppDescription(figma)];
    figma.ja = 'Figmaのデザイン';
    out.own = tarvoAppDescription(figma);
    // Translations: every step block or none; nothing set is overwritten.
    const notion = CATALOG.find((e) => e.id === 'notion');
    delete notion.steps_ja; delete notion.steps_fr; delete notion.fr;
    delete notion.fields[0].label_fr; delete notion.fields[0].hint_fr;
    notion.it = 'già presente';
    window.TARVO_KATALOG_SPRACHEN = {
      texte: {
        d_n: { fr: 'Notion en français', it: 'sovrascritto' },
        s_1: { fr: 'un', ja: 'いち' }, s_2: { fr: 'deux' },
        l_t: { fr: 'Jeton Notion' }, h_t: { fr: '' },
      },
      apps: { notion: { d: 'd_n', s: ['s_1', 's_2'], f: { token: ['l_t', 'h_t'] } } },
    };
    out.applied = TARVO_KATALOG_ANWENDEN();
    out.notion = [notion.fr, notion.it, notion.steps_fr, notion.steps_ja, notion.fields[0].label_fr, notion.fields[0].hint_fr];
    out.stepsJa = tarvoAppSteps(notion)[0];
    window._appLang = 'fr';
    out.stepsFr = tarvoAppSteps(notion);
    out.label = notion.fields[0].label_fr;
    out.noTable = (() => { const kept = window.TARVO_KATALOG_SPRACHEN; window.TARVO_KATALOG_SPRACHEN = { texte: {} }; const r = TARVO_KATALOG_ANWENDEN(); window.TARVO_KATALOG_SPRACHEN = kept; return r; })();
    // Social entries without the social pages' tables: English; with them, theirs first.
    delete window.LOCAL_STEPS; delete window.SOCIAL_STEPS;
    const insta = CATALOG.find((e) => e.id === 'instagram');
    const bluesky = CATALOG.find((e) => e.id === 'bluesky');
    // As if the social pages had added no French either.
    for (const entry of [insta, bluesky]) { delete entry.fr; delete entry.steps_fr; }
    out.socialBare = [tarvoAppSteps(insta)[0], tarvoAppSteps(bluesky)[0], tarvoAppDescription(insta)];
    window.SOCIAL_STEPS = { fr: ['Un compte', 'Se connecter', 'Fini'] };
    window.LOCAL_STEPS = { bluesky: { en: ['English local'] }, instagram: { fr: ['Local d’abord'] } };
    out.socialTables = [tarvoAppSteps(insta)[0], tarvoAppSteps(bluesky)[0], tarvoAppSteps(CATALOG.find((e) => e.id === 'facebook'))[0]];
    delete window.LOCAL_STEPS; delete window.SOCIAL_STEPS;
    return out;
  });
  assert.deepEqual(got.at, ['Atrás', 'Connect app', 'nur_de_test', '"X" connected!']);
  assert.equal(got.atDe, 'nur deutsch');
  assert.deepEqual(got.desc, ['Slackのメッセージ', 'Read and analyse Figma designs']);
  assert.equal(got.own, 'Figmaのデザイン');
  assert.equal(got.applied, true);
  assert.deepEqual(got.notion, ['Notion en français', 'già presente', ['un', 'deux'], undefined, 'Jeton Notion', undefined]);
  assert.equal(got.stepsJa, 'An account with Notion.');
  assert.deepEqual(got.stepsFr, ['un', 'deux']);
  assert.equal(got.noTable, false);
  assert.deepEqual(got.socialBare, ['A suitable account on the platform (Business/Creator where required).', 'A Bluesky account, no developer account needed.',
    'Read and publish Instagram posts']);
  assert.deepEqual(got.socialTables, ['Local d’abord', 'English local', 'Un compte']);

  // The social detail page draws in French without the social tables.
  await page.evaluate(() => { window._appLang = 'fr'; delete TARVO_APPS_TEXTS.fr.connect; _appsDetail('tiktok'); });
  assert.equal(await page.textContent('#apps-connect-btn'), 'Connect app');
  assert.match(await page.textContent('.apps-detail-name'), /TikTok Publier en public: coming soon/);
  await page.evaluate(() => { window._appLang = 'de'; });
  assert.deepEqual(problems, []);
  await page.close();
});

test('server-everything connected through the panel is listed by a real "tarvo --mcp"', async () => {
  const { page, problems } = await openApps();
  // A catalog entry for the reference server beside this test: node with the script as
  // its one argument, like the connector entries.
  await page.evaluate((script) => {
    // The permission view has seen the (empty) app list before, so the app is new to it.
    localStorage.setItem('tarvo_known_apps_v1', '[]');
    CATALOG.push({ id: 'e2e_everything', name: 'Every Thing', cat: 'dev', cmd: 'node', args: ['{v}'], de: 'Referenzserver', en: 'Reference server',
      steps_de: ['Nichts.'], steps_en: ['Nothing.'], fields: [{ id: 'path', label_de: 'Skript', label_en: 'Script', hint_de: '', hint_en: '',
        placeholder: 'server.js', required: true, arg_index: 0 }] });
    window.__order = [];
    const real = window.tarvoInvoke;
    window.tarvoInvoke = (command, args) => { window.__order.push([command, args]); return real(command, args); };
    _appsDetail('e2e_everything');
    document.getElementById('apps-df-path').value = script;
    _appsCheckFields();
  }, everything);
  await page.click('#apps-connect-btn');
  await page.click('.tkm-ok');
  await page.waitForSelector('#apps-action .apps-success');
  assert.match(await page.textContent('#apps-action .apps-success b'), /^Verbindung erfolgreich! Server: /);
  const apps = ['check_path', 'run_setup', 'test_app', 'add_app', 'toggle_app', 'get_apps'];
  const order = (await page.evaluate(() => window.__order)).filter(([c]) => apps.includes(c));
  assert.deepEqual(order.map(([c]) => c), ['check_path', 'test_app', 'add_app', 'toggle_app', 'get_apps']);
  assert.deepEqual(order[1][1], { command: 'node', args: [everything], env: { TARVO_SELFTEST: '1' } });
  assert.deepEqual(storedApps(), [{ name: 'Every Thing', command: 'node', args: [everything], env: {}, enabled: true }]);

  // The list shows it through the permission view, whose first look at the new app lists its
  // tools and stores their defaults; the detail page of the entry now says it is connected.
  await page.evaluate(() => _appsBack());
  await page.waitForFunction(() => document.getElementById('apps-body').textContent.includes('Every Thing'));
  const switches = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8')).app_permissions?.['Every Thing'];
  await until('the new app\'s defaults stored', switches, 60000);
  await page.evaluate(() => _appsDetail('e2e_everything'));
  assert.equal(await page.textContent('#apps-action'), 'App ist bereits verbunden');
  assert.deepEqual(problems, []);
  await page.close();

  const { client, stderr } = await connect(appData);
  try {
    const { tools } = await client.listTools();
    const names = tools.map((tool) => tool.name);
    // A reading tool is on by default, any other stays off until the user switches it on.
    assert.ok(names.includes('tarvo_app_every_thing_get-sum'), stderr());
    assert.ok(!names.includes('tarvo_app_every_thing_echo'), stderr());
  } finally {
    await client.close();
  }
});
