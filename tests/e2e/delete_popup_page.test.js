// The delete popup's page in headless Chromium over the bridge shim, with the real
// commands on a temporary app-data folder: one request against several, the shortened
// paths and the icons, names that look like markup, the choice of language, deciding one
// and all, and what a failing confirmation leaves. The page's clock is Playwright's, so
// the 2-second refresh runs only when a test lets it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, pageDir, shotDir, shownOf, pendingDeletesText, boxedCharacters, bridgeIdle,
  pauseClock } from './bridge_shim.js';

let appData, shim, browser, shared;

before(async () => {
  appData = makeAppData();
  shared = join(appData.root, 'Geteilt');
  mkdirSync(shared);
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

function setState({ language = 'Deutsch', red = [] } = {}) {
  const permissions = { [shared]: 'green' };
  for (const path of red) permissions[path] = 'red';
  appData.writeState({ items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }], permissions,
    profile: { sprache: language } });
}

let serial = 0;
function request(path, extra = {}) {
  serial += 1;
  const name = path.replace(/\\/g, '/').split('/').pop();
  return { id: `del_20260101_120000_${String(serial).padStart(3, '0')}`, path, file_name: name, file_size: '1 B',
    requested_at: '2026-01-01 12:00:00', requester: 'KI-App', ...extra };
}

// Real files in the shared folder, each with its request.
function files(...names) {
  return names.map((name) => {
    writeFileSync(join(shared, name), 'x');
    return request(join(shared, name), { shown: shownOf(join(shared, name)) });
  });
}

const pendingPath = () => join(appData.appDir, 'pending-deletes.json');
const writePending = (requests) => writeFileSync(pendingPath(), pendingDeletesText(requests));
const readPending = () => (existsSync(pendingPath()) ? JSON.parse(readFileSync(pendingPath(), 'utf8')) : []);

// The popup page once its first list is drawn. Options: locale, a query, a replacement
// for the language placeholder, and whether get_popup_lang fails.
async function openPopup({ locale = 'de-DE', query = '', placeholder, failLang = false } = {}) {
  const context = await browser.newContext({ locale, viewport: { width: 380, height: 220 } });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  // The page's time stands still until a test runs it on.
  await page.clock.install({ time: new Date('2026-01-01T12:00:00Z') });
  await pauseClock(page, 1000);
  if (placeholder !== undefined) {
    await page.route('**/delete-popup.html*', async (route) => {
      const answer = await route.fetch();
      const body = (await answer.text()).replace('"%TARVO_LANG%"', JSON.stringify(placeholder));
      await route.fulfill({ response: answer, body });
    });
  }
  if (failLang) {
    await page.route('**/__tarvo/call', async (route) => {
      const message = JSON.parse(route.request().postData() ?? '{}');
      if (message.args?.command === 'get_popup_lang') {
        return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'kaputt' }) });
      }
      return route.continue();
    });
  }
  await page.goto(`${shim.url}delete-popup.html${query}`);
  await page.waitForFunction(() => document.getElementById('banner-text').textContent !== 'Lade...');
  return { page, context, problems };
}

const view = (page) => page.evaluate(() => ({
  banner: document.getElementById('banner-text').textContent,
  cards: [...document.querySelectorAll('.card')].map((c) => ({
    name: c.querySelector('.name').textContent,
    path: c.querySelector('.path').textContent,
    tooltip: c.querySelector('.path').title,
    icon: c.querySelector('.icon').dataset.kind,
    detail: c.querySelector('.detail').textContent,
    small: [...c.querySelectorAll('.small button')].map((b) => `${b.textContent} ${b.title}`),
  })),
  actions: [...document.querySelectorAll('#actions button')].map((b) => b.textContent),
  list: document.getElementById('list').textContent,
}));

// Lets the page's timers run for `ms` and its command calls settle.
async function advance(page, ms) {
  await page.clock.runFor(ms);
  await bridgeIdle(page);
}

test('one request and several: banner, cards, small buttons and the action row', async () => {
  setState();
  const cases = [
    { name: 'one', requests: files('eins.txt'), banner: 'Eine KI-App möchte eine Datei löschen',
      actions: ['Ablehnen', 'Löschen bestätigen'], small: [] },
    { name: 'three', requests: files('a.txt', 'b.txt', 'c.txt'), banner: 'KI-Apps möchten Dateien löschen',
      actions: ['Alle ablehnen', 'Alle löschen'], small: ['✓ Löschen bestätigen', '✗ Ablehnen'] },
  ];
  for (const c of cases) {
    writePending(c.requests);
    const { page, context, problems } = await openPopup();
    const seen = await view(page);
    assert.equal(seen.banner, c.banner, c.name);
    assert.deepEqual(seen.actions, c.actions, c.name);
    assert.deepEqual(seen.cards.map((card) => card.name), c.requests.map((r) => r.file_name), c.name);
    for (const card of seen.cards) {
      assert.deepEqual(card.small, c.small, c.name);
      assert.equal(card.detail, 'Größe: 1 B · Angefragt: 2026-01-01 12:00:00', c.name);
    }
    assert.deepEqual(problems, [], c.name);
    await context.close();
  }
});

test('paths are shortened after four parts, icons follow the extension, markup stays text', async () => {
  setState();
  const rows = [
    // [path, shown, icon]
    ['C:\\Daten\\Kunden\\2026\\Work\\Report.docx', 'C:/Daten/…/Work/Report.docx', 'document'],
    ['C:\\Daten\\Work\\a.PNG', 'C:\\Daten\\Work\\a.PNG', 'image'],  // four parts: unchanged
    ['/home/ana/urlaub.jpeg', '/home/ana/urlaub.jpeg', 'image'],
    // The empty part before the leading "/" counts: five parts.
    ['/home/ana/Bilder/urlaub.jpeg', '/home/…/Bilder/urlaub.jpeg', 'image'],
    ['/home/ana/Geteilt/src/app/main.ts', '/home/…/app/main.ts', 'code'],
    ['/srv/a/b/c/Sicherung.tar.GZ', '/srv/…/c/Sicherung.tar.GZ', 'archive'],
    ['/srv/a/b/c/Makefile', '/srv/…/c/Makefile', 'document'],  // no dot: the whole name
    ['/srv/a/b/c/config.yaml', '/srv/…/c/config.yaml', 'code'],
    ['/srv/a/b/c/notes.md', '/srv/…/c/notes.md', 'document'],
    // A cloud request names its cloud path; the scheme stays in front.
    ['dropbox://Docs/Kunden/2026/Plan.pdf', 'dropbox://…/2026/Plan.pdf', 'document'],
    ['gdrive://Projekte/alt.txt', 'gdrive://Projekte/alt.txt', 'document'],
    ['/srv/a/b/c/<img src=x onerror=alert(1)>.txt', '/srv/…/c/<img src=x onerror=alert(1)>.txt', 'document'],
  ];
  const hostile = request('/srv/"a\'&/b/c/d/x.zip', {
    id: 'del_"><img src=x onerror=window.__pwned=1>', file_size: '<b>5 B</b>', requested_at: '"\'&<>',
  });
  writePending([...rows.map(([path]) => request(path)), hostile]);
  const { page, context, problems } = await openPopup();
  const seen = await view(page);
  rows.forEach(([path, shown, icon], i) => {
    assert.equal(seen.cards[i].path, shown, path);
    assert.equal(seen.cards[i].tooltip, path, path);
    assert.equal(seen.cards[i].icon, icon, path);
  });
  assert.equal(seen.cards[11].name, '<img src=x onerror=alert(1)>.txt');
  const last = seen.cards[rows.length];
  assert.equal(last.path, '/srv/…/d/x.zip');
  assert.equal(last.tooltip, '/srv/"a\'&/b/c/d/x.zip');
  assert.equal(last.detail, 'Größe: <b>5 B</b> · Angefragt: "\'&<>');
  assert.equal(await page.locator('#list img').count(), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  // The id is reduced to its plain characters before it reaches an attribute.
  const ids = await page.$$eval('.card', (cards) => cards.map((c) => c.dataset.id));
  assert.equal(ids.at(-1), 'del_imgsrcxonerrorwindow__pwned1');
  assert.deepEqual(problems, []);
  await context.close();
});

test('language: the program\'s answer wins; without it the start language decides', async () => {
  writePending(files('sprache.txt'));
  const cases = [
    { name: 'program answers es', language: 'Español', locale: 'fr-FR', banner: 'Una app de IA quiere eliminar un archivo' },
    { name: 'placeholder left: browser', failLang: true, locale: 'fr-FR', banner: 'Une app d’IA veut supprimer un fichier' },
    { name: 'unknown browser language', failLang: true, locale: 'sv-SE', banner: 'An AI app wants to delete a file' },
    { name: 'placeholder replaced', failLang: true, placeholder: 'nl', query: '?lang=it', locale: 'fr-FR',
      banner: 'Een AI-app wil een bestand verwijderen' },
    { name: 'empty placeholder: query', failLang: true, placeholder: '', query: '?lang=it', locale: 'fr-FR',
      banner: 'Un’app di IA vuole eliminare un file' },
    { name: 'placeholder left, query ignored', failLang: true, query: '?lang=it', locale: 'pl-PL',
      banner: 'Aplikacja AI chce usunąć plik' },
  ];
  for (const c of cases) {
    setState({ language: c.language ?? 'Deutsch' });
    const { page, context } = await openPopup(c);
    assert.equal((await view(page)).banner, c.banner, c.name);
    await context.close();
  }
});

// The screenshots are looked at: the longer texts of Russian and Hindi fit their buttons, and
// Hindi and Arabic draw every character.
test('the popup in Russian, Hindi and Arabic: every text fits and is drawn', async () => {
  writePending(files('a.txt', 'b.txt'));
  for (const [language, code] of [['Русский', 'ru'], ['हिन्दी', 'hi'], ['العربية', 'ar']]) {
    setState({ language });
    const { page, context, problems } = await openPopup();
    await page.waitForFunction(() => document.querySelectorAll('#actions button').length === 2);
    const cut = await page.evaluate(() => [...document.querySelectorAll('button, #banner-text')]
      .filter((e) => e.getClientRects().length && e.scrollWidth > e.clientWidth + 1).map((e) => e.textContent));
    assert.deepEqual(cut, [], `${code}: texts cut off`);
    assert.deepEqual((await boxedCharacters(page, 'body')).boxed, [], `${code}: characters drawn as boxes`);
    await page.screenshot({ path: join(shotDir, `delete-popup-${code}.png`) });
    assert.deepEqual(problems, [], code);
    await context.close();
  }
});

test('deciding one request, then the last: the list empties and the window closes 2 s later', async () => {
  setState();
  const [keep, drop] = files('behalten.txt', 'weg.txt');
  writePending([keep, drop]);
  const { page, context, problems } = await openPopup();
  await page.click(`.card[data-id="${drop.id}"] button[data-action="ok"]`);
  await page.waitForFunction(() => document.querySelectorAll('.card').length === 1);
  assert.equal(existsSync(drop.path), false);
  assert.deepEqual((await view(page)).actions, ['Ablehnen', 'Löschen bestätigen']);

  await page.click('#actions button[data-action="no"]');
  await page.waitForFunction(() => document.getElementById('banner-text').textContent === 'Wird geschlossen...');
  assert.equal(existsSync(keep.path), true);  // rejected: left on disk
  assert.deepEqual(readPending(), []);
  assert.equal((await view(page)).list, 'Keine offenen Lösch-Anträge.');
  const closes = async () => (await shim.calls()).filter((c) => c.op === 'window.close').length;
  const before = await closes();
  await advance(page, 1900);
  assert.equal(await closes(), before);
  await advance(page, 200);
  assert.equal(await closes(), before + 1);
  assert.deepEqual(problems, []);
  await context.close();
});

test('confirm all takes only the requests on screen; one that arrives meanwhile stays', async () => {
  setState();
  const shown = files('eins.txt', 'zwei.txt');
  writePending(shown);
  const { page, context } = await openPopup();
  assert.equal((await view(page)).cards.length, 2);
  // A third request is filed after the list was drawn; the page has not refreshed.
  const [late] = files('spaet.txt');
  writePending([...shown, late]);
  await page.click('#actions button[data-action="okAll"]');
  await page.waitForFunction(() => document.querySelectorAll('.card').length === 1);
  assert.deepEqual(shown.map((r) => existsSync(r.path)), [false, false]);
  assert.equal(existsSync(late.path), true);
  assert.deepEqual(readPending().map((r) => r.id), [late.id]);
  await context.close();

  // Reject all takes what the list holds when it is read again.
  const more = files('x1.txt', 'x2.txt');
  writePending([late, more[0]]);
  const second = await openPopup();
  writePending([late, ...more]);
  await second.page.click('#actions button[data-action="noAll"]');
  await second.page.waitForFunction(() => document.getElementById('banner-text').textContent === 'Wird geschlossen...');
  assert.deepEqual(readPending(), []);
  assert.deepEqual([late, ...more].map((r) => existsSync(r.path)), [true, true, true]);
  await second.context.close();
});

test('a failing confirmation stops confirm all; the rest stays pending and is drawn again', async () => {
  const [first, refused, after] = files('erst.txt', 'rot.txt', 'danach.txt');
  // The middle file turned red after it was requested: confirming it is refused.
  setState({ red: [refused.path] });
  writePending([first, refused, after]);
  const { page, context } = await openPopup();
  const logged = [];
  page.on('console', (m) => logged.push(m.text()));
  await page.click('#actions button[data-action="okAll"]');
  await page.waitForFunction(() => !document.querySelector('#actions button:disabled'));
  await bridgeIdle(page);
  assert.deepEqual([first, refused, after].map((r) => existsSync(r.path)), [false, true, true]);
  assert.deepEqual(readPending().map((r) => r.id), [refused.id, after.id]);
  assert.ok(logged.some((line) => line.includes('fehlgeschlagen')), logged.join('\n'));
  // The list on screen is the last one drawn until the next refresh.
  assert.equal((await view(page)).cards.length, 3);
  await advance(page, 2000);
  assert.deepEqual((await view(page)).cards.map((c) => c.name), ['rot.txt', 'danach.txt']);
  await context.close();
});
