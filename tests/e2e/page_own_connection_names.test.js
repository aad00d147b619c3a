// The AI drawer's catalog of connectable apps and the name of an own connection, in
// headless Chromium over the bridge shim with the real commands: the name field stays
// hidden for a template whose name is free, shows for the free template, and shows for a
// template whose name is taken already, so that a second connection from the same
// template (Jan, then "Jan 2") can be made through the page and gets an id of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir } from './bridge_shim.js';

let appData, shim, browser;

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const nameShown = (page) => page.$eval('#kcx-name', (field) => field.getClientRects().length > 0);

// Opens the setup of catalog row `id` under its row.
async function openSetup(page, id) {
  await page.click(`.kiw-row[data-id="${id}"]`);
  await page.waitForFunction((want) => document.getElementById('kcx-wizard')?.previousElementSibling?.dataset.id === want &&
    document.querySelector('#kcx-wizard .kiw-head'), id);
}

test('a second connection from the same template: the name field shows when the template\'s name is taken', async () => {
  const first = join(appData.root, 'jan-1', 'mcp_config.json');
  const second = join(appData.root, 'jan-2', 'mcp_config.json');
  mkdirSync(join(appData.root, 'jan-2'), { recursive: true });
  const { page, problems } = await openMainPage(browser, shim, appData, { items: [] });
  // Jan is connected already.
  await page.evaluate((path) => {
    localStorage.setItem('tarvo_custom_ki_v1', JSON.stringify([{ id: 'custom_jan', name: 'Jan', tpl: 'jan', path, fmt: 'json', key: 'mcpServers', wrote: true }]));
    window.openPanel('ki');
  }, first);
  await page.waitForSelector('#kcx-section .kiw-catalog .kiw-row[data-id="jan"]');

  // A template whose name is free keeps the field hidden; the free template shows it.
  await openSetup(page, 'hermes');
  assert.equal(await nameShown(page), false, 'Hermes Agent');
  await openSetup(page, 'other');
  assert.equal(await nameShown(page), true, 'the free template');

  // Jan's name is taken: the field shows with it, writing asks for another name, and the
  // user can give one.
  await openSetup(page, 'jan');
  assert.equal(await nameShown(page), true, 'Jan a second time');
  assert.equal(await page.inputValue('#kcx-name'), 'Jan');
  await page.fill('#kcx-path', second);
  await page.click('#kcx-write-btn');
  await page.waitForSelector('#kcx-wizard .kcx-error');
  assert.equal(await page.textContent('#kcx-wizard .kcx-error'), 'Diesen Namen gibt es schon. Bitte einen anderen wählen.');
  assert.equal(await nameShown(page), true, 'the name to change stays in view');
  await page.fill('#kcx-name', 'Jan 2');
  await page.click('#kcx-write-btn');
  await page.waitForFunction(() => window.tarvoCustomKi.list().length === 2);
  assert.deepEqual(await page.evaluate(() => window.tarvoCustomKi.list().map((e) => [e.id, e.name])),
    [['custom_jan', 'Jan'], ['custom_jan2', 'Jan 2']]);
  assert.deepEqual(JSON.parse(readFileSync(second, 'utf8')).mcpServers.tarvo.args, ['--mcp', '--ki=custom_jan2']);
  assert.deepEqual(problems, []);
  await page.close();
});
