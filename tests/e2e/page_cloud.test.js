// The cloud pages in headless Chromium over the bridge shim with the real commands, every
// provider host pointing at the loopback cloud fake and the system browser replaced by a
// fake xdg-open that records what it is given and answers Google's picker as scripted:
// the sidebar button per connected account, the apps panel's cloud cards, the browse
// dialog (folders first, ticks across folders, one addition after the other), the Drive
// picker flow with its toasts, its "%2F" names and the per-folder prompts, cloud entries
// in the file list (icon, opened in the browser instead of listed, removal), the notice
// for old Drive entries, the refusal of the catalog entry "threads", and a cloud folder
// shared and given its level in the page, then read by a real "tarvo --mcp".
// Screenshots of the cloud cards and the browse dialog go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import {
  startPageSession, stopPageSession, openMainPage, pauseClock, runClock, pageDir, shotDir, storedWhen, HOSTILE, until,
} from './bridge_shim.js';
import { startCloudFake, cloudConnectors } from './fakes/cloud_provider.js';

const here = dirname(fileURLToPath(import.meta.url));
let appData, shim, browser, fake, browserDir;

before(async () => {
  fake = await startCloudFake();
  appData = makeAppData();
  browserDir = join(appData.root, 'browser');
  const bin = join(appData.root, 'bin');
  mkdirSync(browserDir);
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nexec "${process.execPath}" "${resolve(here, 'fakes/fake_browser.cjs')}" "$@"\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  Object.assign(appData.env, fake.env, {
    PATH: `${bin}:${process.env.PATH}`, TARVO_FAKE_BROWSER_DIR: browserDir, TARVO_GOOGLE_PICKER_KEY: 'picker-key',
  });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(async () => {
  await stopPageSession({ browser, shim, appData });
  await fake.close();
});

const connectors = (...providers) => cloudConnectors().filter((c) => providers.includes(c.provider));

// The addresses the fake browser was given so far, in order.
function opened() {
  const file = join(browserDir, 'opened.jsonl');
  return existsSync(file) ? readFileSync(file, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];
}

async function openedWhen(count) {
  try {
    await until('the fake browser opened', () => opened().length >= count);
  } catch {
    throw new Error(`the browser was given ${JSON.stringify(opened())}`);
  }
  return opened();
}

// The row whose name reads exactly `name`. Found by its text: the page's tooltips take a
// name's title away while the pointer rests on it, as it does after a click that redraws
// the list under it.
function rowNamed(page, rows, nameSelector, name) {
  const exact = new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  return page.locator(rows).filter({ has: page.locator(nameSelector, { hasText: exact }) });
}

// A main page on `state`; the page's toasts are recorded in window.__toasts. `options` as
// openMainPage's (consoleErrors always on).
async function openCloudPage(state, options = {}) {
  writeFileSync(join(browserDir, 'opened.jsonl'), '');
  const opened = await openMainPage(browser, shim, appData, { items: [], ...state }, { ...options, consoleErrors: true });
  await opened.page.evaluate(() => {
    window.__toasts = [];
    window.showToast = (function (kept) {
      return function (text, isError) {
        window.__toasts.push([String(text), !!isError]);
        return kept.apply(this, arguments);
      };
    })(window.showToast);
  });
  return opened;
}

const toasts = (page) => page.evaluate(() => window.__toasts);
const toastWhen = (page, text) => page.waitForFunction((t) => window.__toasts.some(([shown]) => shown === t), text);
const stored = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));

async function buttonShown(page) {
  await page.evaluate(() => updateCloudBtn());
  return page.$eval('#sb-cloud-btn', (b) => b.style.display !== 'none');
}

test('the sidebar button and the apps panel cards follow the connected accounts', async () => {
  let { page, problems } = await openCloudPage({ cloud_connectors: [] });
  assert.equal(await buttonShown(page), false, 'no account: hidden');
  await page.close();

  const withHostile = connectors('google_drive', 'dropbox').map((c) => (c.provider === 'dropbox' ? { ...c, user_email: HOSTILE } : c));
  ({ page, problems } = await openCloudPage({ cloud_connectors: withHostile }, { clock: 'running' }));
  assert.equal(await buttonShown(page), true, 'two accounts: shown');

  // The panel's own list view holds the catalog list; the section follows it once.
  await page.evaluate(() => {
    document.getElementById('apps-body').innerHTML = '<div id="apps-catalog-list"></div>';
    openPanel('apps');
    openPanel('apps');
  });
  await page.waitForFunction(() => document.querySelector('#cloud-gdrive-disconnect'));
  const cards = () => page.$$eval('#apps-body #cloud-apps-section .cloud-card', (all) => all.map((card) => [
    card.querySelector('.cloud-card-name').textContent, card.querySelector('.cloud-card-state').textContent,
    card.querySelector('button').id, card.querySelector('button').textContent]));
  assert.deepEqual(await cards(), [
    ['Google Drive', '✓ Verbunden als: u@x', 'cloud-gdrive-disconnect', 'Trennen'],
    ['Dropbox', `✓ Verbunden als: ${HOSTILE}`, 'cloud-dropbox-disconnect', 'Trennen'],
    ['OneDrive', 'Nicht verbunden', 'cloud-onedrive-connect', 'Verbinden'],
  ]);
  assert.equal(await page.$$eval('#cloud-apps-section', (all) => all.length), 1);
  assert.match(await page.$eval('#cloud-apps-section .cloud-desc', (d) => d.innerHTML), /<code>gdrive:\/\/<\/code>/);
  await page.$eval('#panel-apps', (panel) => panel.scrollIntoView());
  await page.screenshot({ path: join(shotDir, 'cloud-cards.png') });

  // A rebuilt panel body gets the section again (the list view's catalog under its other name).
  await page.evaluate(() => { document.getElementById('apps-body').innerHTML = '<div id="apps-catalog-rows"></div>'; });
  await page.waitForFunction(() => document.querySelector('#cloud-dropbox-disconnect'));
  assert.equal(await page.$$eval('#cloud-apps-section', (all) => all.length), 1);

  // OneDrive has no registered client here: the program's refusal is shown, the button usable again.
  await page.click('#cloud-onedrive-connect');
  await page.waitForFunction(() => document.querySelector('#cloud-onedrive-status').textContent.startsWith('Fehler: '));
  assert.equal(await page.$eval('#cloud-onedrive-status', (s) => s.style.color), 'rgb(204, 0, 0)');
  assert.deepEqual(await page.$eval('#cloud-onedrive-connect', (b) => [b.disabled, b.textContent]), [false, 'Verbinden']);

  // Disconnecting Dropbox, then Google Drive: the cards redraw and the button goes with the last account.
  // "Getrennt." stands until the cards are drawn again 600 ms later: the clock is held
  // while the test looks, so a busy machine cannot let the redraw pass first.
  await pauseClock(page);
  await page.click('#cloud-dropbox-disconnect');
  await page.waitForFunction(() => document.querySelector('#cloud-dropbox-status')?.textContent === 'Getrennt.');
  await runClock(page, 600);
  await page.waitForFunction(() => document.querySelector('#cloud-dropbox-connect'));
  await page.clock.resume();
  assert.deepEqual(stored().cloud_connectors.map((c) => c.provider), ['google_drive']);
  await page.evaluate(() => renderAll());
  assert.equal(await buttonShown(page), true);
  await page.click('#cloud-gdrive-disconnect');
  await page.waitForFunction(() => document.querySelector('#cloud-gdrive-connect'));
  await page.evaluate(() => renderAll());
  await page.waitForFunction(() => document.querySelector('#sb-cloud-btn').style.display === 'none');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  // The texts of every page language fill their placeholders.
  const filled = await page.evaluate(() => {
    const cloud = tarvoTexts('cloud', { follows: 'app' });
    const panel = tarvoTexts('cloudpanel', { follows: 'app' });
    return ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'].map((code) => {
      window._appLang = code;
      return [code, t(cloud, 'selected', 7).includes('7'), t(cloud, 'added_n', 3).includes('3'),
        t(cloud, 'remove_q', 'Q$&').includes('Q$&'), t(panel, 'cloud_desc').includes('<code>dropbox://</code>')];
    });
  });
  for (const [code, ...checks] of filled) assert.deepEqual(checks, [true, true, true, true], code);
  await page.evaluate(() => { window._appLang = 'en'; });
  assert.equal(await page.evaluate(() => [t(tarvoTexts('cloud', { follows: 'app' }), 'title'),
    t(tarvoTexts('cloudpanel', { follows: 'app' }), 'connect_ok')].join('|')), 'Add Cloud content|Connected! ');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the browse dialog lists folders first, keeps ticks across folders and adds one entry after the other', async () => {
  for (const [key, item] of [['/b', { name: 'b', folder: true }], ['/a', { name: 'A', folder: true }],
    ['/z.txt', { name: 'z.txt', bytes: Buffer.from('z') }], ['/a.txt', { name: 'a.txt', bytes: Buffer.from('a') }],
    [`/${HOSTILE.toLowerCase()}`, { name: HOSTILE, bytes: Buffer.from('x') }], ['/a/x.md', { name: 'x.md', bytes: Buffer.from('x') }]]) {
    fake.dropbox.set(key, item);
  }
  const noMail = connectors('dropbox').map((c) => ({ ...c, user_email: null }));
  const { page, problems } = await openCloudPage({ cloud_connectors: noMail });
  await page.evaluate(() => openCloudBrowseDialog());
  await page.waitForSelector('#trv-cloud-dlg .trv-cd-prov');
  const providers = await page.$$eval('#trv-cd-list .trv-cd-prov', (rows) => rows.map((r) => [r.dataset.provider,
    r.querySelector('.trv-cd-prov-sub')?.textContent ?? null, r.querySelector('button').textContent, r.classList.contains('on')]));
  assert.deepEqual(providers, [['gdrive', 'Nicht verbunden', 'Verbinden', false], ['dropbox', null, 'Trennen', true]]);
  assert.deepEqual(await page.$eval('#trv-cd-back', (b) => [b.disabled, b.style.cursor]), [true, 'default']);
  assert.equal(await page.$eval('#trv-cd-add', (b) => b.disabled), true);

  await page.click('.trv-cd-prov[data-provider="dropbox"]');
  await page.waitForSelector('#trv-cd-list .trv-cd-row');
  const names = () => page.$$eval('#trv-cd-list .trv-cd-row .trv-cd-name', (all) => all.map((n) => n.textContent));
  assert.deepEqual(await names(), ['A', 'b', HOSTILE, 'a.txt', 'z.txt']);
  assert.deepEqual(await page.$eval('#trv-cd-bc', (b) => [b.textContent, b.style.display]), ['Dropbox', '']);
  assert.equal(await page.$eval('#trv-cd-sub', (s) => s.textContent), 'Dropbox');
  assert.equal(await page.$eval('#trv-cd-count', (c) => c.textContent), 'Nichts ausgewählt');

  const tick = (name) => rowNamed(page, '#trv-cd-list .trv-cd-row', '.trv-cd-name', name).locator('input').click();
  await tick('a.txt');
  await tick('z.txt');
  await rowNamed(page, '#trv-cd-list .trv-cd-row.dir', '.trv-cd-name', 'A').locator('.trv-cd-name').click();
  await page.waitForFunction(() => document.querySelector('#trv-cd-bc').textContent === 'Dropbox / A' &&
    document.querySelector('#trv-cd-list .trv-cd-row'));
  assert.deepEqual(await names(), ['x.md']);
  await tick('x.md');
  assert.equal(await page.$eval('#trv-cd-count', (c) => c.textContent), '3 ausgewählt');
  await page.click('#trv-cd-back');
  await page.waitForFunction(() => document.querySelector('#trv-cd-bc').textContent === 'Dropbox' &&
    document.querySelectorAll('#trv-cd-list .trv-cd-row').length === 5);
  await page.screenshot({ path: join(shotDir, 'cloud-browse-dialog.png') });
  assert.deepEqual(await page.$$eval('#trv-cd-list input:checked', (all) => all.map((i) => i.parentNode.textContent)), ['a.txt', 'z.txt']);

  // Each addition waits for the one before; a failure is collected and the others still go in.
  await page.evaluate(() => {
    window.__adds = [];
    const real = window.tarvoInvoke;
    window.tarvoInvoke = function (command, args) {
      if (command !== 'add_cloud_folder') return real(command, args);
      window.__adds.push(`start ${args.path} ${args.isFile}`);
      return new Promise((settle) => setTimeout(settle, 60))
        .then(() => (args.path === 'dropbox://z.txt' ? Promise.reject('Platte voll') : real(command, args)))
        .finally(() => window.__adds.push(`end ${args.path}`));
    };
  });
  await page.click('#trv-cd-add');
  await page.waitForFunction(() => !document.getElementById('trv-cloud-dlg'));
  await toastWhen(page, 'Fehler: z.txt: Platte voll');
  assert.deepEqual(await page.evaluate(() => window.__adds), ['start dropbox://a.txt true', 'end dropbox://a.txt',
    'start dropbox://z.txt true', 'end dropbox://z.txt', 'start dropbox://A/x.md true', 'end dropbox://A/x.md']);
  assert.deepEqual(stored().items.map((i) => [i.path, i.type, i.cloud]),
    [['dropbox://a.txt', 'file', true], ['dropbox://A/x.md', 'file', true]]);
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row[data-trv-cloud="1"]').length === 2);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(problems, []);
  await page.close();
});

test('Google Drive: the picker in the browser, its toasts, "%2F" names and a prompt per folder', async () => {
  fake.drive.set('F1', { name: 'Q1/Q2', parent: 'root', mime: 'application/vnd.google-apps.folder', bytes: Buffer.alloc(0) });
  fake.drive.set('k1', { name: 'Kapitel.txt', parent: 'F1', mime: 'text/plain', bytes: Buffer.from('k') });
  writeFileSync(join(browserDir, 'answers.json'), JSON.stringify([
    [{ id: 'F1', name: 'Q1/Q2', is_folder: true }, { id: 'F2', name: 'Berichte', is_folder: true },
      { id: 'D1', name: 'Plan.txt', is_folder: false }],
    [{ id: 'k1', name: 'Kapitel.txt', is_folder: false }, { id: 'k2', name: 'Anhang.pdf', is_folder: false }],
    'cancel',
  ]));
  const { page, problems } = await openCloudPage({ cloud_connectors: connectors('google_drive') });
  await page.evaluate(() => openCloudBrowseDialog());
  await page.click('.trv-cd-prov[data-provider="gdrive"]');
  await toastWhen(page, '2 Ordner und 1 Datei mit Tarvo verbunden.');
  assert.equal(await page.$('#trv-cloud-dlg'), null, 'the dialog closed after adding');
  assert.deepEqual(stored().items.map((i) => [i.path, i.name, i.driveId, i.type]), [
    ['gdrive://Q1%2FQ2', 'Q1/Q2', 'F1', 'folder'], ['gdrive://Berichte', 'Berichte', 'F2', 'folder'],
    ['gdrive://Plan.txt', 'Plan.txt', 'D1', 'file']]);

  // The first folder's prompt; its files are chosen in a second picker on that folder.
  await page.waitForSelector('.trv-confirm');
  assert.equal(await page.$eval('.trv-confirm-msg', (m) => m.textContent),
    'Damit Tarvo die vorhandenen Dateien in „Q1/Q2" nutzen darf, wähle sie bitte gleich im Google-Fenster aus\n' +
    '(erste Datei anklicken, letzte mit gedrückter Shift-Taste — so ist alles markiert).\n\n' +
    'Neue Dateien kannst du später jederzeit auf demselben Weg freigeben.');
  await page.click('.trv-confirm-ok >> text=Dateien auswählen');
  await toastWhen(page, '2 Dateien für Tarvo freigegeben.');
  // "Später" at the second folder ends the series.
  await page.waitForFunction(() => document.querySelector('.trv-confirm-msg')?.textContent.includes('„Berichte"'));
  await page.click('.trv-confirm-cancel >> text=Später');
  assert.equal(await page.$('.trv-confirm'), null);
  const pickers = (await openedWhen(2)).map(({ url, mode, parent }) => [/\/picker\?n=[0-9a-f]{32}$/.test(url), mode, parent]);
  assert.deepEqual(pickers, [[true, 'all', ''], [true, 'files', 'F1']]);
  assert.deepEqual((await toasts(page)).slice(0, 3), [['Google-Auswahlfenster wird im Browser geöffnet…', false],
    ['2 Ordner und 1 Datei mit Tarvo verbunden.', false], ['2 Dateien für Tarvo freigegeben.', false]]);

  // The "/" of a Drive name: "%2F" in the path, "/" in the breadcrumb; its listing comes from Drive.
  await page.evaluate(() => openCloudBrowseDialog());
  await page.waitForSelector('.trv-cd-prov');
  await page.evaluate(() => _trvNavInto(encodeURIComponent('gdrive://Q1%2FQ2'), encodeURIComponent('Q1/Q2')));
  await page.waitForFunction(() => document.querySelector('#trv-cd-list .trv-cd-row'));
  assert.equal(await page.$eval('#trv-cd-bc', (b) => b.textContent), 'Google Drive / Q1/Q2');
  assert.deepEqual(await page.$$eval('#trv-cd-list .trv-cd-name', (all) => all.map((n) => n.textContent)), ['Kapitel.txt']);

  // A cancelled choice adds nothing and leaves the dialog open.
  await page.click('#trv-cd-x');
  await page.evaluate(() => openCloudBrowseDialog());
  await page.waitForSelector('.trv-cd-prov[data-provider="gdrive"]');
  await page.click('.trv-cd-prov[data-provider="gdrive"]');
  await toastWhen(page, 'Keine Auswahl übernommen.');
  assert.ok(await page.$('#trv-cloud-dlg'));
  assert.equal(stored().items.length, 3);
  assert.deepEqual(problems, []);
  await page.close();
});

test('cloud entries in the file list: cloud icon, opened in the browser instead of listed, removed from Tarvo only', async () => {
  fake.dropbox.set('/docs', { name: 'Docs', folder: true });
  fake.dropbox.set('/docs/a.txt', { name: 'a.txt', bytes: Buffer.from('Hallo') });
  fake.drive.set('P', { name: 'Projekte', parent: 'root', mime: 'application/vnd.google-apps.folder', bytes: Buffer.alloc(0) });
  const { page, problems } = await openCloudPage({
    cloud_connectors: connectors('dropbox', 'google_drive'),
    items: [
      { type: 'folder', name: 'Docs', path: 'dropbox://Docs', cloud: true, kiActive: true },
      { type: 'folder', name: 'Projekte', path: 'gdrive://Projekte', cloud: true, kiActive: true, driveId: 'P' },
      { type: 'folder', name: 'Alt', path: 'gdrive://Alt', cloud: true, kiActive: true },
    ],
  });
  await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row[data-trv-cloud="1"]').length === 3 &&
    document.querySelectorAll('#sb-items .tree-row[data-trv-cloud="1"]').length === 3);

  // The notice about the Drive entry shared before per-file access, once per page.
  await page.waitForSelector('.trv-confirm');
  assert.equal(await page.$eval('.trv-confirm-msg', (m) => m.textContent),
    'Google Drive nutzt jetzt ein sichereres Freigabe-System:\nTarvo sieht nur noch Ordner und Dateien, die du ausdrücklich freigibst.\n\n' +
    'Bitte verbinde Google Drive einmal neu und gib deine Ordner erneut frei.\n\nBetroffen: „Alt"');
  await page.click('.trv-confirm-cancel');
  assert.equal(await page.evaluate(() => window.__trvGdriveMigShown), true);
  await page.screenshot({ path: join(shotDir, 'cloud-file-list.png') });

  // Opening from the list, from the sidebar and by name: the browser gets the web page, the list stays.
  await rowNamed(page, '#content-area .file-row', '.fr-name', 'Docs').dblclick();
  await rowNamed(page, '#sb-items .tree-row', '.tree-name', 'Projekte').click();
  await page.evaluate(() => _nav(encPath(['Tarvo', 'Docs', 'Sub'])));
  // (Each fake browser is its own process: the order they write in is not the order they were started in.)
  const urls = (await openedWhen(3)).map((o) => o.url).sort();
  assert.deepEqual(urls, ['https://drive.google.com/drive/folders/P', 'https://www.dropbox.com/home%2FDocs',
    'https://www.dropbox.com/home%2FDocs']);
  assert.deepEqual(await page.evaluate(() => state.currentPath), ['Tarvo']);

  // Removal asks, then takes the entry and its levels out of Tarvo; nothing in the cloud is touched.
  await rowNamed(page, '#content-area .file-row', '.fr-name', 'Docs').locator('.row-btn').click();
  await page.waitForSelector('.tkm-backdrop');
  assert.equal(await page.$eval('.tkm-msg', (m) => m.textContent),
    'Cloud-Eintrag "Docs" aus Tarvo entfernen?\n(Dateien bleiben in der Cloud erhalten.)');
  await page.click('.tkm-backdrop .tkm-ok');
  await storedWhen(appData, (s) => !s.items.some((i) => i.path === 'dropbox://Docs'));
  assert.ok(fake.dropbox.has('/docs/a.txt'));
  assert.ok(!fake.requests.some((r) => r.path === '/2/files/delete_v2'));
  await page.waitForFunction(() => !Array.from(document.querySelectorAll('#content-area .fr-name')).some((n) => n.textContent === 'Docs'));

  // The catalog entry "threads" is refused in the page's language; every other id goes through.
  await page.evaluate(() => {
    window._appsCatalogAdd = (id) => { window.__added = id; };
    openPanel('apps');
    _appsCatalogAdd(encodeURIComponent('threads'));
  });
  assert.equal(await page.evaluate(() => window.__added), undefined);
  await toastWhen(page, 'Threads ist noch nicht fertig: Die KI bekommt danach kein einziges Threads-Werkzeug und könnte weder posten noch lesen. Bitte solange Instagram oder Facebook nutzen.');
  await page.evaluate(() => { window._appLang = 'fr'; _appsCatalogAdd('threads'); _appsCatalogAdd('slack'); });
  await toastWhen(page, 'Threads is not ready yet: the AI would get no Threads tools at all and could neither post nor read. Please use Instagram or Facebook in the meantime.');
  assert.equal(await page.evaluate(() => window.__added), 'slack');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a Dropbox folder shared and given its level in the page is what a real tarvo --mcp reads', async () => {
  fake.dropbox.set('/docs', { name: 'Docs', folder: true });
  fake.dropbox.set('/docs/a.txt', { name: 'a.txt', bytes: Buffer.from('Hallo') });
  const { page, problems } = await openCloudPage({ cloud_connectors: connectors('dropbox'), items: [], permissions: {} });
  await page.evaluate(() => openCloudBrowseDialog());
  await page.click('.trv-cd-prov[data-provider="dropbox"]');
  await rowNamed(page, '#trv-cd-list .trv-cd-row', '.trv-cd-name', 'Docs').locator('input').click();
  await page.click('#trv-cd-add');
  await toastWhen(page, '1 Cloud-Element hinzugefügt');
  await page.waitForSelector('#content-area .file-row[data-trv-cloud="1"] .ampel');

  const { client } = await connect(appData);
  const read = async () => {
    try {
      return (await client.callTool({ name: 'tarvo_read_file', arguments: { path: 'dropbox://Docs/a.txt' } })).content[0].text;
    } catch (err) {
      return `refused ${err.message}`;
    }
  };
  const setLevel = async (level) => {
    await page.click('#content-area .file-row[data-trv-cloud="1"] .ampel');
    await page.click(`#ap .ap-opt[data-l="${level}"]`);
    await storedWhen(appData, (s) => s.permissions?.['dropbox://Docs'] === level);
  };
  try {
    assert.match(await read(), /^refused /, 'a new entry is yellow: no cloud read');
    await setLevel('orange');
    assert.equal(await read(), 'Hallo');
    await setLevel('red');
    assert.match(await read(), /^refused .*Kein Zugriff/);
  } finally {
    await client.close();
  }
  assert.deepEqual(problems, []);
  await page.close();
});
