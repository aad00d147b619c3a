// Answers a user can act on, in headless Chromium over the bridge shim with the real
// commands, on a temporary HOME where no AI client is installed: connecting a client
// that was not found says so instead of asking for a restart; an own connection is
// "eingetragen" until its program reports, like the built-in rows; backend errors that
// reach the page (a cloud provider without a client id, the tunnel without its checksum
// setting, a team-policy source that cannot be read) appear in the page's language, once,
// without the backend's German; and a social sign-in that waits for the browser shows that it
// waits and can be cancelled, which frees the callback port. The browser is the recording
// stand-in (fakes/fake_browser.cjs), the relay the loopback fake. Screenshots of the new
// states go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createConnection, createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, freePort, until } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, closeQuietly, bridgeCalls, afterCall } from './bridge_shim.js';
import { startSocialRelay } from './fakes/social_relay.js';

const here = dirname(fileURLToPath(import.meta.url));
let appData, shim, browser, relay, home, browserDir, callbackPort;

before(async () => {
  appData = makeAppData();
  home = join(appData.root, 'home');
  mkdirSync(home);
  browserDir = join(appData.root, 'browser');
  mkdirSync(browserDir);
  const bin = join(appData.root, 'bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nexec "${process.execPath}" "${resolve(here, 'fakes/fake_browser.cjs')}" "$@"\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  relay = await startSocialRelay();
  callbackPort = await freePort();
  Object.assign(appData.env, {
    HOME: home, PATH: `${bin}:${process.env.PATH}`, TARVO_FAKE_BROWSER_DIR: browserDir,
    TARVO_SOCIAL_RELAY_BASE: `${relay.base}/api/connect`, TARVO_SOCIAL_CALLBACK_PORT: String(callbackPort),
  });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(async () => {
  await stopPageSession({ browser, shim, appData });
  await relay?.stop();
});

const open = (profile = {}, extra = {}) => openMainPage(browser, shim, appData, { items: [], profile, ...extra }, { consoleErrors: true });
const toast = (page) => page.evaluate(() => ({ text: document.getElementById('toast').textContent,
  error: document.getElementById('toast').classList.contains('error') }));

test('connecting a client that is not installed says it was not found instead of asking for a restart', async () => {
  const { page, problems } = await open();
  await page.evaluate(() => openPanel('ki'));
  await page.waitForFunction(() => document.querySelectorAll('#ki-liste .ki-row').length === 6 && window.kiAppInfo.claude);
  await page.click('#ki-row-claude .ki-row-line');
  await page.waitForSelector('#ki-body-claude .ki-not-found');
  assert.equal(await page.textContent('#ki-body-claude .ki-not-found'),
    'Claude Desktop wurde auf diesem PC nicht gefunden. Du kannst den Eintrag trotzdem anlegen – er wirkt, sobald Claude Desktop installiert ist.');
  await page.screenshot({ path: join(shotDir, 'ki-client-not-found.png') });
  await page.click('#ki-body-claude [data-act="connect"]');
  await page.waitForFunction(() => /eingetragen/.test(document.getElementById('toast').textContent));
  const shown = await toast(page);
  assert.equal(shown.text, 'Claude Desktop eingetragen. Claude Desktop wurde auf diesem PC nicht gefunden – sobald du Claude Desktop ' +
    'installierst, startet es Tarvo selbst.');
  assert.doesNotMatch(shown.text, /neu starten/);
  assert.ok(existsSync(join(appData.env.XDG_CONFIG_HOME, 'Claude', 'claude_desktop_config.json')));
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('an own connection is "eingetragen" until its program reports, then "verbunden", like the built-in rows', async () => {
  const zed = { id: 'custom_zed', name: 'Zed', tpl: 'zed', path: join(home, '.config/zed/settings.json'), fmt: 'json',
    key: 'context_servers', wrote: true };
  const { page, problems } = await open({}, { connectedApps: ['Zed'], kiConnected: true });
  await page.evaluate((entry) => localStorage.setItem('tarvo_custom_ki_v1', JSON.stringify([entry])), zed);
  await page.reload();
  await page.waitForFunction(() => window.tarvoStateLoaded === true);
  const status = () => page.evaluate(() => {
    const line = document.querySelector('.kcx-entry[data-id="custom_zed"] .ki-row-status');
    return line && [line.dataset.status, line.textContent, line.style.color];
  });
  await page.evaluate(() => openPanel('ki'));
  await page.waitForFunction(() => document.querySelector('.kcx-entry[data-id="custom_zed"] .ki-row-status')?.dataset.status);
  assert.deepEqual(await status(), ['st_eingetragen', 'eingetragen – noch keine Rückmeldung', 'var(--txt3)']);
  await page.screenshot({ path: join(shotDir, 'ki-own-connection-entered.png') });

  // The program reports (the handshake note the server writes): now "verbunden" in green.
  writeFileSync(join(appData.appDir, 'ki-handshake.json'), JSON.stringify({ custom_zed: Math.floor(Date.now() / 1000) }));
  await page.evaluate(() => renderKiPanel());
  await page.waitForFunction(() => document.querySelector('.kcx-entry[data-id="custom_zed"] .ki-row-status')?.dataset.status ===
    'ki_connected_label');
  assert.deepEqual(await status(), ['ki_connected_label', 'verbunden', 'var(--green)']);
  writeFileSync(join(appData.appDir, 'ki-handshake.json'), '{}');
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('backend errors appear in the page language without their German text: cloud client id and the tunnel checksum', async () => {
  const { page, problems } = await open({ sprache: 'English' });
  // OneDrive has no client id set up here.
  await page.evaluate(() => openPanel('apps'));
  await page.waitForSelector('#cloud-onedrive-connect');
  await page.click('#cloud-onedrive-connect');
  await page.waitForFunction(() => document.querySelector('#cloud-onedrive-status').textContent.startsWith('Error: '));
  assert.match(await page.textContent('#cloud-onedrive-status'), /^Error: Sign-in for OneDrive is not set up: the setting \S+ is missing\.$/);
  await page.$eval('#cloud-apps-section', (section) => section.scrollIntoView());
  await page.screenshot({ path: join(shotDir, 'error-cloud-client-id-en.png') });

  // The tunnel without its expected checksum: the setting is named, the network is not blamed.
  await page.evaluate(() => openPanel('ki'));
  await page.waitForFunction(() => document.querySelectorAll('#ki-liste .ki-row').length === 6);
  await page.click('#ki-row-chatgpt .ki-row-line');
  await page.waitForFunction(() => typeof window.tarvoGptaAdresse === 'function' && document.querySelector('#ki-body-chatgpt .gpta, #ki-body-chatgpt *'));
  await page.evaluate(() => window.tarvoGptaAdresse(false));
  await page.waitForSelector('#ki-body-chatgpt .gpta-err');
  const line = await page.textContent('#ki-body-chatgpt .gpta-err');
  assert.equal(line, 'The address could not be prepared. The tunnel is not set up: the expected checksum of the tunnel program ' +
    '(setting cloudflared_sha256) is missing. Your internet connection is not the cause.');
  assert.doesNotMatch(line, /Internetverbindung\?|Is there an internet connection/);
  await page.$eval('#ki-body-chatgpt .gpta-err', (e) => e.scrollIntoView());
  await page.screenshot({ path: join(shotDir, 'error-tunnel-checksum-en.png') });
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('a team-policy source that cannot be read is said at once, and the team tab shows the reason once', async () => {
  const missing = join(appData.root, 'nirgends', 'richtlinie.json');
  const { page, problems } = await open({ sprache: 'Français' });
  // The drawer is drawn at once and again with the get_team_policy_info answer: what is
  // typed before that answer is drawn away.
  const asked = (await bridgeCalls(page)).filter((name) => name === 'get_team_policy_info').length;
  await page.evaluate(() => openPanel('teamadmin'));
  await afterCall(page, 'get_team_policy_info', asked + 1);
  await page.waitForSelector('#panel-teamadmin.open #ta-source-input');
  await page.fill('#ta-source-input', missing);
  await page.click('#ta-set-source');
  await page.waitForSelector('#ta-source-problem');
  assert.deepEqual(await page.$$eval('#ta-source-problem > div', (lines) => lines.map((l) => l.textContent)), [
    'La source est enregistrée, mais elle ne peut pas être lue. Tant que cela dure, aucune politique ne s’applique.',
    'La politique n’a pas pu être lue depuis sa source.',
  ]);
  assert.deepEqual(await toast(page), {
    text: 'La source est enregistrée, mais elle ne peut pas être lue. Tant que cela dure, aucune politique ne s’applique.', error: true });
  await page.screenshot({ path: join(shotDir, 'team-source-unreadable-fr.png') });
  await page.evaluate(() => closePanel('teamadmin'));
  await page.evaluate(() => window.TarvoUI.switchTab('team'));
  await page.waitForSelector('#kt-team-view .kt-team-error');
  assert.equal(await page.textContent('#kt-team-view .kt-team-error'),
    'La politique n’a pas pu être lue depuis sa source.');
  await page.screenshot({ path: join(shotDir, 'team-tab-unreadable-fr.png') });
  assert.deepEqual(problems, []);
  await closeQuietly(page);
  appData.writeState({ firstStart: false, items: [] });
});

// Whether something listens on the callback port.
const listening = (port) => new Promise((answer) => {
  const socket = createConnection({ host: '127.0.0.1', port });
  socket.once('connect', () => { socket.destroy(); answer(true); });
  socket.once('error', () => answer(false));
});

test('a social sign-in shows that it waits for the browser, and cancelling ends the wait and frees the port', async () => {
  const { page, problems } = await open();
  await page.evaluate(() => { openPanel('apps'); window._appsDetail('linkedin'); });
  await page.waitForSelector('#apps-body .apps-social-login');
  await page.click('#apps-body .apps-social-login');
  await page.waitForSelector('#apps-social-wait');
  assert.deepEqual(await page.evaluate(() => ({
    text: document.querySelector('#apps-social-wait strong').textContent,
    hint: document.querySelector('#apps-social-wait .set-hint').textContent,
    cancel: document.getElementById('apps-social-cancel').textContent,
    login: document.querySelector('.apps-social-login').disabled,
  })), { text: 'Warte auf die Anmeldung im Browser …', hint: 'Melde dich im Browserfenster an, das sich geöffnet hat. Tarvo wartet bis ' +
    'zu 10 Minuten.', cancel: 'Abbrechen', login: true });
  // The browser was sent to the relay's start page; the program listens for its return.
  const opened = () => (existsSync(join(browserDir, 'opened.jsonl')) ? readFileSync(join(browserDir, 'opened.jsonl'), 'utf8') : '');
  await until('the browser opened', () => opened().includes('/api/connect/start.php?provider=linkedin'));
  assert.ok(opened().startsWith(`{"url":"${relay.base}/api/connect/start.php?provider=linkedin&port=${callbackPort}&state=`));
  assert.equal(await listening(callbackPort), true);
  await page.$eval('#apps-social-wait', (e) => e.scrollIntoView());
  await page.screenshot({ path: join(shotDir, 'social-sign-in-waiting.png') });

  await page.click('#apps-social-cancel');
  await page.waitForFunction(() => !document.getElementById('apps-social-wait'));
  assert.deepEqual(await toast(page), { text: 'Anmeldung abgebrochen.', error: false });
  assert.equal(await page.$eval('.apps-social-login', (b) => b.disabled), false);
  // The listener is gone: the port can be bound again.
  const server = createServer();
  await new Promise((bound, failed) => { server.once('error', failed); server.listen(callbackPort, '127.0.0.1', bound); });
  await new Promise((done) => server.close(done));
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});
