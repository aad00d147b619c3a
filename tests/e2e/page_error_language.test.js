// Errors of the backend on the pages, in headless Chromium over the bridge shim with the
// real commands: a known error is said in the page's language with only its detail from
// outside (curl's message, a path, the system's text) as it came, and no German of the
// backend beside it; an error on screen follows a change of language (the folder view, the
// ChatGPT assistant), and a toast is closed by one. The tunnel's download fails for real
// here, against a loopback port where nothing listens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, freePort, tarvoBinary } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, closeQuietly } from './bridge_shim.js';

let appData, shim, browser;

// German words of the backend's error texts that no other language shares.
const GERMAN = /Pfad existiert|fehlgeschlagen|Hilfsprogramm|Internetverbindung|Verzeichnis|Konnte |nicht geladen/;

before(async () => {
  appData = makeAppData();
  // No tunnel client in place and a download host where nothing listens.
  Object.assign(appData.env, {
    TARVO_BINARY: tarvoBinary,
    TARVO_SHIM_REMOTE_PORT: String(await freePort()),
    TARVO_QUICK_TUNNEL_DOMAIN: 'tunnel.test',
    TARVO_CLOUDFLARED_SHA256: '0'.repeat(64),
    TARVO_CLOUDFLARED_HOST: `http://127.0.0.1:${await freePort()}`,
  });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(async () => {
  for (const command of ['stop_chatgpt_tunnel', 'stop_chatgpt_local']) await shim?.invoke(command).catch(() => {});
  await stopPageSession({ browser, shim, appData });
});

const open = (sprache, extra = {}) => openMainPage(browser, shim, appData, { items: [], profile: { sprache }, ...extra }, { consoleErrors: true });

test('known backend errors in French: the page text, and only the detail from outside as it came', async () => {
  const { page, problems } = await open('Français');
  const cases = [
    // [backend text, what a French page shows]
    ['Das Cloudflare-Hilfsprogramm konnte nicht geladen werden (Internetverbindung?): Download fehlgeschlagen: Could not resolve host: dl.example',
      'Le programme de tunnel n’a pas pu être téléchargé. Y a-t-il une connexion internet ? Le téléchargement a échoué. ' +
      '(Could not resolve host: dl.example)'],
    // The backend's own German between the two says nothing more: it is left out.
    ['Das Cloudflare-Hilfsprogramm konnte nicht geladen werden (Internetverbindung?): Hash-Mismatch: erwartet=ab, tatsaechlich=cd. Datei geloescht.',
      'Le programme de tunnel n’a pas pu être téléchargé. Y a-t-il une connexion internet ? Le programme de tunnel téléchargé ne ' +
      'correspond pas à sa somme de contrôle attendue ; il a été supprimé.'],
    ['Das Cloudflare-Hilfsprogramm konnte nicht geladen werden (Internetverbindung?): Download fehlgeschlagen: Verbindung stockt: weniger als 1024 Bytes in 30 s',
      'Le programme de tunnel n’a pas pu être téléchargé. Y a-t-il une connexion internet ? Le téléchargement a échoué. La connexion ne progresse plus.'],
    ['Cloudflare Tunnel konnte nicht gestartet werden: Permission denied', 'Le programme de tunnel n’a pas pu être démarré. (Permission denied)'],
    ['Tunnel-Worker abgebrochen: std::bad_alloc', 'La tâche a été interrompue par une erreur inattendue. (std::bad_alloc)'],
    ['Pfad existiert nicht: /home/ada/Projekt – alt', 'Le chemin n’existe pas : /home/ada/Projekt – alt'],
    // A path with the separator in it: the system's text is what follows the last one.
    ['Konnte Verzeichnis nicht lesen: /srv/a – b – Permission denied', 'Impossible de lire le dossier : /srv/a – b (Permission denied)'],
    ['Konnte Datei nicht öffnen: Pfad existiert nicht: /x/y.txt', 'Le fichier n’a pas pu être ouvert. Le chemin n’existe pas : /x/y.txt'],
    ['Konnte Datei nicht öffnen: Oeffnen fehlgeschlagen: No such file or directory', 'Le fichier n’a pas pu être ouvert. (No such file or directory)'],
    ['Umbenennen fehlgeschlagen: Permission denied\nPfad: /a/b', 'Échec du renommage : Permission denied (chemin : /a/b)'],
    ['Download request failed with status: 404 Not Found', 'Le téléchargement a échoué. (404 Not Found)'],
    ['Download mit unplausibler Groesse: 1234 Bytes', 'Le téléchargement a une taille invraisemblable (1234 octets).'],
    // An error the page does not know stays as it came.
    ['Etwas ganz anderes', 'Etwas ganz anderes'],
  ];
  for (const [backend, shown] of cases) {
    assert.equal(await page.evaluate((text) => tarvoErrorText(text), backend), shown, backend);
    if (backend !== 'Etwas ganz anderes') assert.doesNotMatch(shown, GERMAN, backend);
  }
  // In a right-to-left page the detail keeps its own direction.
  await page.evaluate(() => onLangChange('العربية'));
  assert.equal(await page.evaluate(() => tarvoErrorText('Cloudflare Tunnel konnte nicht gestartet werden: Permission denied')),
    'تعذّر تشغيل برنامج النفق. (\u2068Permission denied\u2069)');
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});

test('a shared folder that has gone: its error in the page language, and in the next one after a switch; a toast closes', async () => {
  const gone = join(appData.root, 'files', 'Verschwunden');
  mkdirSync(join(appData.root, 'files'), { recursive: true });
  const { page, problems } = await open('Français', { items: [{ type: 'folder', name: 'Verschwunden', path: gone, kiActive: true }] });
  await page.evaluate(() => navigateTo(['Tarvo', 'Verschwunden']));
  await page.waitForSelector('#content-area .error-state');
  const view = () => page.evaluate(() => [document.querySelector('#content-area .error-state h3').textContent,
    document.querySelector('#content-area .error-text').textContent]);
  assert.deepEqual(await view(), ['Le dossier n’a pas pu être chargé', `Le chemin n’existe pas : ${gone}`]);
  await page.screenshot({ path: join(shotDir, 'error-folder-gone-fr.png') });

  // A file that has gone, opened: the toast in French, closed by the switch.
  await page.evaluate((path) => openFile(path), join(gone, 'a.txt'));
  const toast = await page.evaluate(() => [document.getElementById('toast').textContent, document.getElementById('toast').classList.contains('show')]);
  assert.deepEqual(toast, [`${await page.evaluate(() => t('error_prefix'))}Le fichier n’a pas pu être ouvert. Le chemin n’existe pas : ${join(gone, 'a.txt')}`, true]);
  assert.doesNotMatch(toast[0], GERMAN);

  await page.evaluate(() => onLangChange('English'));
  assert.deepEqual(await view(), ['The folder could not be loaded', `Path does not exist: ${gone}`]);
  assert.equal(await page.evaluate(() => document.getElementById('toast').classList.contains('show')), false);
  await page.evaluate(() => onLangChange('Deutsch'));
  assert.deepEqual(await view(), ['Ordner konnte nicht geladen werden', `Pfad existiert nicht: ${gone}`]);
  // The page logs the folder it cannot list (for the developer's console, not shown).
  assert.deepEqual(problems.filter((line) => !line.startsWith('[Tarvo] Ordner nicht lesbar:')), []);
  await closeQuietly(page);
});

test('the tunnel\'s failed download in the ChatGPT assistant: curl\'s message stays, the rest is French, then English', async () => {
  const { page, problems } = await open('Français');
  await page.evaluate(() => openPanel('ki'));
  await page.waitForFunction(() => document.querySelectorAll('#ki-liste .ki-row').length === 6);
  await page.click('#ki-row-chatgpt .ki-row-line');
  await page.waitForFunction(() => typeof window.tarvoGptaAdresse === 'function' && document.querySelector('#ki-body-chatgpt .gpta'));
  await page.evaluate(() => window.tarvoGptaAdresse(false));
  await page.waitForSelector('#ki-body-chatgpt .gpta-err');
  const french = await page.textContent('#ki-body-chatgpt .gpta-err');
  assert.match(french, /Le programme de tunnel n’a pas pu être téléchargé\. Y a-t-il une connexion internet \? Le téléchargement a échoué\. \(.*127\.0\.0\.1.*\)$/);
  assert.doesNotMatch(french, GERMAN);
  await page.$eval('#ki-body-chatgpt .gpta-err', (e) => e.scrollIntoView({ block: 'center' }));
  await page.screenshot({ path: join(shotDir, 'error-tunnel-download-fr.png') });
  const detail = french.slice(french.lastIndexOf(' ('));

  // The language is switched in the settings; the assistant, opened again, says the same in English.
  await page.evaluate(() => { openPanel('settings'); onLangChange('English'); openPanel('ki'); });
  await page.waitForFunction(() => document.querySelectorAll('#ki-liste .ki-row').length === 6);
  await page.click('#ki-row-chatgpt .ki-row-line');
  await page.waitForSelector('#ki-body-chatgpt .gpta-err');
  const english = await page.textContent('#ki-body-chatgpt .gpta-err');
  assert.ok(english.endsWith(`The tunnel program could not be downloaded. Is there an internet connection? The download failed.${detail}`), english);
  assert.doesNotMatch(english, /Le programme/);
  assert.doesNotMatch(english, GERMAN);
  assert.deepEqual(problems, []);
  await closeQuietly(page);
});
