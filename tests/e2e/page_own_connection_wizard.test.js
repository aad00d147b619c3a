// The own-connection wizard in the AI drawer, in headless Chromium over the bridge shim with
// the real commands: opened from the AI catalog's "Andere App" and filled in, it stays where
// it is on screen while it is drawn anew (the program's late answers, the field left), and
// the warning that a file's entry will be replaced is drawn in view; and the question
// before removing a connection says what happens to the app's file. Screenshots of the
// warning in view go to the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, bridgeIdle } from './bridge_shim.js';

let appData, shim, browser, home;

before(async () => {
  appData = makeAppData();
  home = join(appData.root, 'home');
  mkdirSync(home, { recursive: true });
  appData.env.HOME = home;
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

async function openDrawer(stored) {
  const opened = await openMainPage(browser, shim, appData, { items: [] }, { consoleErrors: true });
  // The desktop window's WebKit keeps no anchor when content above the visible part is
  // drawn anew; Chromium does, and would hide a drawer that falls back to its top.
  await opened.page.addStyleTag({ content: '* { overflow-anchor: none !important; }' });
  await opened.page.evaluate((list) => {
    localStorage.setItem('tarvo_custom_ki_v1', JSON.stringify(list));
    window.tarvoCustomKi.reload();
    openPanel('ki');
  }, stored);
  await opened.page.waitForSelector('#kcx-section');
  return opened;
}

// Where `selector` stands in the drawer's scrolled body (.ip-body): its top and bottom
// against the visible part's, and how far the body is scrolled.
const place = (page, selector) => page.evaluate((sel) => {
  const element = document.querySelector(sel);
  const scroller = element.closest('.ip-body');
  const box = element.getBoundingClientRect();
  const view = scroller.getBoundingClientRect();
  return { top: box.top, bottom: box.bottom, viewTop: view.top, viewBottom: view.bottom, scrollTop: scroller.scrollTop };
}, selector);

const inView = (p) => p.top >= p.viewTop - 1 && p.bottom <= p.viewBottom + 1;

// Waits until `selector` stands in the drawer's visible part and nothing scrolls any more.
async function settledInView(page, selector) {
  let last = null;
  for (;;) {
    await page.waitForFunction((sel) => {
      const element = document.querySelector(sel);
      if (!element) return false;
      const scroller = element.closest('.ip-body');
      const box = element.getBoundingClientRect();
      const view = scroller.getBoundingClientRect();
      return box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
    }, selector);
    // Two frames in a row at one place: a smooth scroll has ended.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const now = await place(page, selector);
    if (last && now.scrollTop === last.scrollTop) return now;
    last = now;
  }
}

test('the wizard opened from "Andere App" stays in view, and the warning of a replaced entry is drawn in view', async () => {
  // A file that holds Tarvo's entry of an earlier connection.
  const file = join(home, 'geteilt', 'mcp.json');
  mkdirSync(join(home, 'geteilt'), { recursive: true });
  writeFileSync(file, JSON.stringify({ mcpServers: { tarvo: { command: '/usr/bin/tarvo', args: ['--mcp', '--ki=custom_jan'] } } }));
  const { page, problems } = await openDrawer([{ id: 'custom_jan', name: 'Jan A', tpl: 'jan', path: file, fmt: 'json', key: 'mcpServers', wrote: true }]);
  await page.waitForSelector('#kcx-section .kiw-row[data-id="other"]');
  await bridgeIdle(page);

  await page.click('#kcx-section .kiw-row[data-id="other"]');
  await page.waitForSelector('#kcx-wizard #kcx-path');
  // The program's late answers (the folders, the program's path) draw the wizard anew.
  await bridgeIdle(page);
  const opened = await settledInView(page, '#kcx-wizard #kcx-path');
  assert.ok(inView(opened), `the path field in view after the click: ${JSON.stringify(opened)}`);

  // The path typed and the field left: whose entry the file holds is asked, and said.
  await page.fill('#kcx-path', file);
  await page.press('#kcx-path', 'Tab');
  await page.waitForSelector('#kcx-wizard .kcx-warn');
  await bridgeIdle(page);
  const warned = await settledInView(page, '#kcx-wizard .kcx-warn');
  assert.equal(await page.textContent('#kcx-wizard .kcx-warn'), 'Diese Datei enthält bereits Tarvos Eintrag von Jan A; er wird ersetzt');
  assert.ok(inView(warned), `the warning in view: ${JSON.stringify(warned)}`);
  assert.ok(inView(await place(page, '#kcx-wizard #kcx-path')), 'the path field stays in view');
  // Not back at the list: the drawer stays scrolled down to the wizard.
  assert.ok(warned.scrollTop >= opened.scrollTop - 1, `scrolled ${warned.scrollTop}, was ${opened.scrollTop}`);
  await page.screenshot({ path: join(shotDir, 'ki-own-connection-warning-in-view.png') });
  assert.deepEqual(problems, []);
  await page.close();
});

test('the question before removing a connection says what happens to the app\'s file', async () => {
  const file = join(home, 'jan.json');
  const entries = [
    { id: 'custom_jan', name: 'Jan A', tpl: 'jan', path: file, fmt: 'json', key: 'mcpServers', wrote: true },
    { id: 'custom_jan2', name: 'Jan B', tpl: 'jan', path: file, fmt: 'json', key: 'mcpServers', wrote: false, replaced: true },
    { id: 'custom_other', name: 'Eigene', tpl: 'other', path: '', fmt: 'json', key: 'mcpServers', wrote: false },
  ];
  const cases = [
    // [id, language, question]
    ['custom_jan', 'Deutsch', '„Jan A“ entfernen? Tarvo nimmt seinen Eintrag aus der Einstellungsdatei der App wieder heraus.'],
    ['custom_jan2', 'Deutsch', '„Jan B“ entfernen? Sein Eintrag steht nicht mehr in der Einstellungsdatei der App; Tarvo lässt die Datei, wie sie ist.'],
    ['custom_other', 'Deutsch', '„Eigene“ entfernen? Den Eintrag hast du selbst in die Einstellungsdatei der App eingefügt; Tarvo ändert die Datei nicht – nimm ihn dort selbst wieder heraus.'],
    ['custom_jan2', 'English', 'Remove “Jan B”? Its entry is no longer in the app’s settings file; Tarvo leaves the file as it is.'],
  ];
  const { page, problems } = await openDrawer(entries);
  for (const [id, sprache, question] of cases) {
    await page.evaluate((name) => window.onLangChange(name), sprache);
    const removed = page.evaluate((which) => _kcxRemove(which), id);
    await page.waitForSelector('.tkm-backdrop .tkm-msg');
    assert.equal(await page.textContent('.tkm-backdrop .tkm-msg'), question, `${id}, ${sprache}`);
    await page.keyboard.press('Escape');
    assert.equal(await removed, false);
    await page.waitForSelector('.tkm-backdrop', { state: 'detached' });
  }
  assert.equal(await page.evaluate(() => window.tarvoCustomKi.list().length), 3);
  assert.deepEqual(problems, []);
  await page.close();
});
