// The settings drawer's autostart switch and the update notice in headless Chromium over
// the bridge shim, whose commands run for real: autostart on the test's own XDG folder,
// updates against a loopback release server (the shim is started with the test switch
// that admits http on 127.0.0.1). The page's clock is Playwright's, so the quiet check 8 s
// after start and the 20 hours between checks are run on, never waited for. No test
// installs a good update here: that would replace the shim itself (the C++ tests do it on
// a copy).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, startShim, standIn, pageDir, shotDir, HOSTILE, bridgeIdle, pauseClock, until } from './bridge_shim.js';

const HOUR = 3600 * 1000;
let appData, shim, browser, server, port;
let manifest = { version: '1.1.2' };
let manifestStatus = 200;
const requests = [];

before(async () => {
  server = createServer((req, res) => {
    requests.push(req.url);
    if (req.url === '/bin') {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      res.end('#!/bin/sh\nexit 0\n');
      return;
    }
    if (req.url === '/releases/latest.json') {
      res.writeHead(manifestStatus, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(manifest));
      return;
    }
    res.writeHead(404);
    res.end();
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  port = server.address().port;
  appData = makeAppData();
  Object.assign(appData.env, {
    TARVO_UPDATE_ENDPOINT: `http://127.0.0.1:${port}/releases/latest.json`,
    TARVO_UPDATE_TEST_LOOPBACK: '1',
  });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(async () => {
  await stopPageSession({ browser, shim, appData });
  await new Promise((done) => server.close(done));
});

const announce = (version, extra = {}) => { manifest = { version, ...extra, url: `http://127.0.0.1:${port}/gone`, signature: 'x' }; };
const checks = () => requests.filter((r) => r === '/releases/latest.json').length;

// The main page on a paused clock, stopped before the page loads (however long the load
// takes, its timers start from one moment). `storage` is put into local storage before the
// page's scripts run. Answers the page and the page's time when it was drawn.
async function openPage({ storage = {}, lang } = {}) {
  appData.writeState({ firstStart: false, items: [], profile: lang ? { sprache: lang } : {} });
  const context = await browser.newContext({ viewport: { width: 920, height: 620 }, locale: 'de-DE' });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  const start = new Date('2026-06-01T08:00:00Z').getTime();
  await page.clock.install({ time: start });
  const drawnAt = await pauseClock(page);
  await page.addInitScript((entries) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, storage);
  await page.goto(shim.url);
  await page.waitForFunction(() => window.tarvoStateLoaded === true);
  return { page, context, problems, start, drawnAt };
}

// Runs the clock on to `time` and lets the calls it set going be answered.
async function runTo(page, time) {
  const now = await page.evaluate(() => Date.now());
  if (time > now) await page.clock.runFor(time - now);
  await bridgeIdle(page);
}

const card = (page) => page.evaluate(() => {
  const c = document.getElementById('tarvo-update-card');
  return c && { title: c.querySelector('#tarvo-update-sub').previousSibling.textContent, sub: c.querySelector('#tarvo-update-sub').textContent,
    buttons: [...c.querySelectorAll('button')].map((b) => [b.textContent, b.disabled]), dir: c.dir };
});

test('the quiet check runs 8 s after start, at most once in 20 hours, and shows the card for a newer version', async () => {
  announce('1.2.0');
  // No earlier check: one 8 s after the page is ready, none before.
  let { page, context, start, drawnAt } = await openPage();
  const before = checks();
  await runTo(page, start + 7900);
  assert.equal(checks(), before);
  await runTo(page, drawnAt + 8100);
  assert.equal(checks(), before + 1);
  assert.deepEqual(await card(page), { title: 'Version 1.2.0 ist verfügbar',
    sub: 'Das Update wird heruntergeladen und installiert. Tarvo startet danach neu.',
    buttons: [['Später', false], ['Jetzt aktualisieren', false]], dir: 'ltr' });
  // The time of the answer is kept (the clock stands still while the answer travels).
  assert.equal(await page.evaluate(() => localStorage.getItem('tarvo_update_lastcheck')), String(drawnAt + 8100));
  await context.close();

  // The last check 19 hours ago: none; 21 hours ago or not a number: one.
  for (const [stored, expected] of [[String(start - 19 * HOUR), 0], [String(start - 21 * HOUR), 1], ['kaputt', 1]]) {
    ({ page, context, drawnAt } = await openPage({ storage: { tarvo_update_lastcheck: stored } }));
    const count = checks();
    await runTo(page, drawnAt + 9000);
    assert.equal(checks() - count, expected, stored);
    await context.close();
  }
});

test('"later" silences the quiet check for that version only; a manual check still shows it', async () => {
  announce('1.2.0');
  let { page, context, drawnAt } = await openPage();
  await runTo(page, drawnAt + 8100);
  await page.click('#tarvo-update-later');
  assert.equal(await card(page), null);
  assert.equal(await page.evaluate(() => localStorage.getItem('tarvo_update_skipped')), '1.2.0');
  // A new page (storage kept, last check forgotten): the quiet check stays silent for 1.2.0...
  await page.evaluate(() => localStorage.removeItem('tarvo_update_lastcheck'));
  await page.reload();
  await page.waitForFunction(() => window.tarvoStateLoaded === true);
  const count = checks();
  await runTo(page, (await page.evaluate(() => Date.now())) + 9000);
  assert.equal(checks(), count + 1);
  assert.equal(await card(page), null);
  // ...the manual check shows it at once...
  await page.evaluate(() => window.tarvoCheckForUpdate());
  assert.equal((await card(page)).title, 'Version 1.2.0 ist verfügbar');
  await context.close();
  // ...and a newer announcement shows the card on the quiet check again.
  announce('1.2.1', { notes: '<b>neu</b>' });
  ({ page, context, drawnAt } = await openPage({ storage: { tarvo_update_skipped: '1.2.0' } }));
  await runTo(page, drawnAt + 8100);
  assert.equal((await card(page)).title, 'Version 1.2.1 ist verfügbar');
  await context.close();
});

test('the card\'s install button: a failed download shows the text and enables the buttons again; a saved copy is named', async () => {
  announce('1.2.0');
  const { page, context, problems } = await openPage({ lang: 'English' });
  await page.evaluate(() => window.tarvoCheckForUpdate());
  await page.click('#tarvo-update-go');
  await page.waitForFunction(() => !document.getElementById('tarvo-update-go').disabled);
  assert.deepEqual(await card(page), { title: 'Version 1.2.0 is available',
    sub: 'Update failed: The download failed. Nothing was installed. (404 Not Found)',
    buttons: [['Later', false], ['Update now', false]], dir: 'ltr' });
  assert.ok(requests.includes('/gone'));
  // Where the program could not replace itself, the card names the saved file.
  await standIn(page, { install_update: { saved: '/home/ada/Downloads/tarvo-1.2.0' } });
  await page.click('#tarvo-update-go');
  await page.waitForFunction(() => document.getElementById('tarvo-update-go').style.display === 'none');
  assert.equal((await card(page)).sub, 'Tarvo could not replace itself. The new version is now in /home/ada/Downloads/tarvo-1.2.0.');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the Settings "Version" section: the running version, a manual check up to date, newer, failing; texts as text', async () => {
  announce('1.1.2');
  manifestStatus = 200;
  const { page, context, problems } = await openPage();
  await page.evaluate(() => openPanel('settings'));
  await page.waitForSelector('#update-entry');
  const section = () => page.evaluate(() => ({
    title: document.querySelector('#update-entry .ip-section-title').textContent,
    line: document.querySelector('#update-entry-status').previousSibling.textContent,
    status: document.getElementById('update-entry-status').textContent,
    button: document.getElementById('update-entry-btn').textContent,
    last: document.getElementById('settings-body').lastElementChild.id,
    toast: document.querySelector('.toast, #toast')?.textContent ?? '',
  }));
  const version = await page.evaluate(() => window.__TARVO__.app.getVersion());
  const click = async () => {
    await page.click('#update-entry-btn');
    await page.waitForFunction(() => !document.getElementById('update-entry-btn').disabled);
  };
  await click();
  let drawn = await section();
  assert.deepEqual([drawn.title, drawn.line, drawn.status, drawn.button, drawn.last],
    ['Version', `Tarvo ${version}`, 'Tarvo ist aktuell.', 'Nach Updates suchen', 'update-entry']);
  announce('1.3.0');
  await click();
  assert.equal((await section()).status, 'Version 1.3.0 ist verfügbar');
  assert.equal((await card(page)).title, 'Version 1.3.0 ist verfügbar');
  // The card stands over the drawer's corner (a click on it would close the drawer).
  await page.evaluate(() => document.getElementById('tarvo-update-card').remove());
  manifestStatus = 500;
  await click();
  assert.equal((await section()).status, 'Update fehlgeschlagen: Der Update-Server ist nicht erreichbar. Es wurde nichts installiert.');
  manifestStatus = 200;
  // A version from the program is drawn as text.
  await standIn(page, { check_for_update: { available: true, version: HOSTILE } });
  await click();
  assert.equal((await card(page)).title, `Version ${HOSTILE} ist verfügbar`);
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the autostart switch: on and off through the entry, a stale entry renewed silently, failures as notes', async () => {
  const entry = join(appData.env.XDG_CONFIG_HOME, 'autostart', 'studio.velmar.zub.desktop');
  rmSync(entry, { force: true });
  mkdirSync(join(appData.env.XDG_CONFIG_HOME, 'autostart'), { recursive: true });
  // An entry that names a program that is gone: renewed when the drawer is drawn.
  writeFileSync(entry, '[Desktop Entry]\nType=Application\nExec=/nowhere/tarvo --hintergrund\n');
  const { page, context, problems } = await openPage();
  const sw = () => page.evaluate(() => {
    const s = document.getElementById('autostart-switch');
    return { checked: s.getAttribute('aria-checked'), disabled: s.disabled, shown: s.style.display !== 'none',
      label: s.getAttribute('aria-label'), note: document.getElementById('autostart-note').textContent };
  });
  await page.evaluate(() => openPanel('settings'));
  await page.waitForFunction(() => document.getElementById('autostart-switch')?.getAttribute('aria-checked') === 'true');
  await until('the entry renewed', () => existsSync(entry) && /\nExec=\S*tarvo_bridge_shim --hintergrund\n/.test(readFileSync(entry, 'utf8')));
  assert.deepEqual(await sw(), { checked: 'true', disabled: false, shown: true, label: 'Tarvo mit Linux starten',
    note: 'Tarvo läuft dann unsichtbar im Hintergrund. Die KI findet Tarvo sofort – auch direkt nach dem Hochfahren.' });
  assert.equal(await page.$eval('#autostart-entry .ip-section-title', (e) => e.textContent), 'Automatisch starten');
  assert.ok(await page.$('#tarvo-autostart-style'));

  // Off and on again.
  await page.click('#autostart-switch');
  await page.waitForFunction(() => document.getElementById('autostart-switch').getAttribute('aria-checked') === 'false' &&
    !document.getElementById('autostart-switch').disabled);
  assert.equal(existsSync(entry), false);
  await page.click('#autostart-switch');
  await page.waitForFunction(() => document.getElementById('autostart-switch').getAttribute('aria-checked') === 'true');
  assert.equal(existsSync(entry), true);

  // A failure becomes the note; a store answer hides the switch.
  await standIn(page, { set_autostart: { reject: 'Autostart konnte nicht entfernt werden: Permission denied (os error 13)' } });
  await page.click('#autostart-switch');
  await page.waitForFunction(() => !document.getElementById('autostart-switch').disabled);
  assert.equal((await sw()).note, 'Konnte nicht geändert werden: Autostart konnte nicht entfernt werden: Permission denied (os error 13)');
  await standIn(page, { set_autostart: { reject: 'STORE: nein' } });
  await page.click('#autostart-switch');
  await page.waitForFunction(() => document.getElementById('autostart-switch').style.display === 'none');
  assert.equal((await sw()).note, 'Microsoft-Store-Fassung: bitte in den Windows-Einstellungen unter „Apps → Autostart“ schalten.');
  problems.splice(0);

  // Without an answer the switch stays off and disabled with the "soon" note; pt-BR takes the pt texts.
  await standIn(page, { get_autostart: { reject: 'kaputt' } });
  await page.evaluate(() => { window._appLang = 'pt-BR'; return renderSettingsPanel(); });
  assert.deepEqual(await sw(), { checked: 'false', disabled: true, shown: true, label: 'Iniciar o Tarvo com Linux',
    note: 'Disponível após a próxima atualização do programa.' });
  await context.close();
});

test('every text key stands in all fifteen languages with the placeholders of German', async () => {
  const { page, context } = await openPage();
  const tables = await page.evaluate(() => ({ autostart: window.TARVO_AUTOSTART_TEXTS, update: window.TARVO_UPDATE_TEXTS }));
  const langs = ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];
  for (const [name, table] of Object.entries(tables)) {
    assert.deepEqual(Object.keys(table).sort(), [...langs].sort(), name);
    for (const key of Object.keys(table.de)) {
      const holes = (text) => (text.match(/\$[1-9]/g) ?? []).sort().join();
      for (const lang of langs) {
        // "saved" exists only in German and English so far; the others fall back to English.
        if (key === 'saved' && !['de', 'en'].includes(lang)) continue;
        assert.ok(table[lang][key], `${name} ${lang} ${key}`);
        assert.equal(holes(table[lang][key]), holes(table.de[key]), `${name} ${lang} ${key}`);
      }
    }
  }
  await context.close();
});

// A failed update says why and that nothing was installed, in the page's language: a
// check against a closed loopback port (a second shim, whose endpoint is the closed port
// every page session uses), and an install whose download does not match its signature.
test('a failed update names the reason and that nothing was installed', async () => {
  const closed = makeAppData();
  const offline = await startShim(pageDir, closed);
  try {
    closed.writeState({ firstStart: false, items: [], profile: { sprache: 'Français' } });
    const context = await browser.newContext({ viewport: { width: 920, height: 620 } });
    const page = await context.newPage();
    await page.goto(offline.url);
    await page.waitForFunction(() => window.tarvoStateLoaded === true);
    await page.evaluate(() => openPanel('settings'));
    await page.waitForSelector('#update-entry-btn');
    await page.click('#update-entry-btn');
    await page.waitForFunction(() => !document.getElementById('update-entry-btn').disabled);
    assert.equal(await page.$eval('#update-entry-status', (e) => e.textContent),
      'Échec de la mise à jour\u00a0: Le serveur de mises à jour est injoignable. Rien n’a été installé.');
    await page.screenshot({ path: join(shotDir, 'update-failed-offline-fr.png') });
    await context.close();
  } finally {
    await offline.stop();
    closed.remove();
  }

  manifest = { version: '1.4.0', url: `http://127.0.0.1:${port}/bin`, signature: 'x' };
  const { page, context, problems } = await openPage({ lang: 'English' });
  await page.evaluate(() => window.tarvoCheckForUpdate());
  await page.click('#tarvo-update-go');
  await page.waitForFunction(() => !document.getElementById('tarvo-update-go').disabled);
  assert.equal((await card(page)).sub, 'Update failed: The update’s signature does not match; it was discarded. ' +
    'Nothing was installed.');
  assert.ok(requests.includes('/bin'));
  await page.screenshot({ path: join(shotDir, 'update-failed-signature-en.png') });
  assert.deepEqual(problems, []);
  await context.close();
});
