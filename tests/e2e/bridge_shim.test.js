// The bridge shim round trip: a page in headless Chromium calls the program's commands
// through window.__TARVO__ and hears the program's events, as in the desktop window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData } from './harness.js';
import { startShim, launchBrowser, eventsOpen } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
let appData, shim, browser;

before(async () => {
  appData = makeAppData();
  shim = await startShim(resolve(here, 'fixtures/shim'), appData);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await shim?.stop();
  appData?.remove();
});

test('a page calls commands and hears events through the shim', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(shim.url);
  await page.waitForFunction(() => !!window.__TARVO__);
  await eventsOpen(page);

  const outcome = await page.evaluate(async () => {
    const T = window.__TARVO__;
    const failure = (p) => p.then(() => null, (e) => e);
    // Listening is a call of its own: the listener stands once it is answered.
    let hear;
    const heard = new Promise((done) => { hear = done; });
    await T.event.listen('tarvo-enabled-changed', (e) => hear(e.payload));
    return {
      config: await T.core.invoke('get_activity_log_config'),
      unknown: await failure(T.core.invoke('nope')),
      badArgs: await failure(T.core.invoke('knowledge_delete', { id: 'x' })),
      toggled: await T.core.invoke('toggle_tarvo_enabled', { enabled: false }),
      event: await heard,
      opener: await failure(T.opener.openUrl('file:///etc/passwd')),
      version: await T.app.getVersion(),
    };
  });

  assert.deepEqual(outcome.config, { enabled: true, forced: false, keep_days: 0, log_lang: '', log_reads: true });
  assert.equal(outcome.unknown, 'Command nope not found');
  assert.equal(outcome.badArgs, 'invalid args `id` for command `knowledge_delete`: invalid type: string "x", expected i64');
  assert.equal(outcome.toggled, false);
  assert.equal(outcome.event, false);
  assert.equal(outcome.opener, 'Nicht erlaubt: Adresse file:///etc/passwd passt zu keinem erlaubten Muster');
  assert.equal(outcome.version, '1.1.2');
  // The command wrote the temporary app-data folder, not the user's.
  const state = JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));
  assert.equal(state.tarvo_enabled, false);
  // A test can post events and read what the page asked of the shell.
  await page.evaluate(() => {
    let post;
    window.__posted = new Promise((done) => { post = done; });
    return window.__TARVO__.event.listen('drop', (e) => post(e.payload)).then(() => null);
  });
  await shim.emit('drop', { paths: ['/tmp/a'] });
  assert.deepEqual(await page.evaluate(() => window.__posted), { paths: ['/tmp/a'] });
  await page.evaluate(() => window.__TARVO__.window.getCurrent().minimize());
  assert.ok((await shim.calls()).some((c) => c.op === 'window.minimize'));
  assert.deepEqual(errors, []);
});
