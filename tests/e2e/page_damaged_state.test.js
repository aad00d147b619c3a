// A state file that another program cut while the window was open, in headless Chromium
// over the bridge shim with the real commands and files and a real `tarvo --mcp` session:
// the next level chosen in the window is stored with what the pages do not own kept from
// what the window last read (the pause, an app with its secret sealed and its ask-first
// switch, an own connection's id), the cut text is kept beside the file, and the window
// says where.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, storedWhen, animationsDone } from './bridge_shim.js';

let appData, shim, browser, shared;

before(async () => {
  appData = makeAppData();
  shared = join(appData.root, 'Ablage');
  mkdirSync(shared, { recursive: true });
  writeFileSync(join(shared, 'notiz.txt'), 'inhalt der notiz');
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const statePath = () => join(appData.appDir, 'tarvo-state.json');

test('a level chosen over a cut state file keeps the pause, the apps and the ids, and the window names the kept copy', async () => {
  const askFirst = { __ask_first: true, lesen: true };
  const { page, problems } = await openMainPage(browser, shim, appData, {
    items: [{ type: 'folder', name: 'Ablage', path: shared, kiActive: true }],
    permissions: { [shared]: 'yellow' },
    tarvo_enabled: false,
    app_permissions: { Notizen: askFirst },
    custom_ki_names: { custom_7f3a: 'Meine KI' },
  });
  try {
    // The app as the apps panel adds it: its token sealed by the program.
    await page.evaluate(() => tarvoInvoke('add_app', { name: 'Notizen', command: 'node', args: ['server.js'], env: { API_TOKEN: 'tok-geheim-1' } }));
    await page.waitForFunction(() => document.getElementById('tb-power-btn').classList.contains('tarvo-off'));

    const whole = readFileSync(statePath(), 'utf8');
    const cut = whole.slice(0, Math.floor(whole.length / 2));
    writeFileSync(statePath(), cut);

    await page.evaluate(() => navigateTo(['Tarvo', 'Ablage']));
    await page.waitForFunction(() => document.querySelectorAll('#content-area .file-row').length === 1);
    await page.locator('#content-area .file-row .ampel').click();
    await page.waitForFunction(() => document.getElementById('ap').classList.contains('show'));
    await page.click('#ap .ap-opt[data-l="green"]');

    // The notice names the copy whole, which the toast's one line could not.
    const copy = join(appData.appDir, 'tarvo-state.json.corrupt');
    await page.waitForSelector('.tkm-notice .tkm-detail');
    assert.deepEqual(await page.evaluate(() => {
      const notice = document.querySelector('.tkm-notice');
      return [notice.querySelector('.tkm-banner').textContent, notice.querySelector('.tkm-detail').textContent];
    }), [await page.evaluate(() => t('state_damaged_set_aside')), copy]);
    await animationsDone(page);
    await page.screenshot({ path: join(shotDir, 'page-damaged-state-notice.png') });
    await page.click('.tkm-notice .tkm-ok');
    assert.equal(await page.$('.tkm-notice'), null);
    assert.equal(readFileSync(copy, 'utf8'), cut);

    const stored = await storedWhen(appData, (s) => s.permissions?.[join(shared, 'notiz.txt')] === 'green');
    assert.equal(stored.tarvo_enabled, false);
    assert.deepEqual(stored.app_permissions, { Notizen: askFirst });
    assert.deepEqual(stored.custom_ki_names, { custom_7f3a: 'Meine KI' });
    assert.deepEqual(stored.apps.map((app) => [app.name, app.command]), [['Notizen', 'node']]);
    assert.match(stored.apps[0].env.API_TOKEN, /^enc:v1:/);
    assert.equal(readFileSync(statePath(), 'utf8').includes('tok-geheim-1'), false);
    assert.equal(await page.$eval('#tb-power-btn', (pill) => pill.classList.contains('tarvo-off')), true);

    // Still paused for the AI.
    const mcp = await connect(appData);
    try {
      await assert.rejects(mcp.client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, 'notiz.txt') } }),
        /Tarvo ist deaktiviert/);
    } finally {
      await mcp.client.close();
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
