// The main window left alone with a big folder open, in headless Chromium over the bridge
// shim, on Playwright's clock: round after round of the page's polls (the folder refresh,
// approvals, delete requests, backups, the accessibility sync) changes nothing in the
// document, runs no style or layout work and no animation, and no timer wakes the page more
// often than the accessibility sync; a file added to the folder is still drawn.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, pageDir, pauseClock } from './bridge_shim.js';

const FILES = 2000;  // more rows than one chunk draws
const SYNC_MS = 1500;  // the accessibility sync, the page's shortest lasting timer
let appData, shim, browser, big;

before(async () => {
  appData = makeAppData();
  big = join(appData.root, 'Gross');
  mkdirSync(big);
  for (let i = 0; i < FILES; ++i) writeFileSync(join(big, `datei-${String(i).padStart(4, '0')}.txt`), 'x'.repeat(i % 50));
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

// The main page on Playwright's clock, standing still once drawn. Before the page's scripts
// run, the page gets a record of its lasting timers (window.__intervals: id -> {ms, body}),
// of its bridge calls in flight and made (window.__bridge), and of the document's changes
// once window.__watch.on is set.
async function openPage() {
  appData.writeState({ firstStart: false, items: [{ type: 'folder', name: 'Gross', path: big, kiActive: true }], permissions: {} });
  const context = await browser.newContext({ viewport: { width: 920, height: 620 } });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.clock.install({ time: new Date('2026-06-01T08:00:00Z') });
  await page.addInitScript(() => {
    const intervals = window.__intervals = new Map();
    const set = window.setInterval;
    const clear = window.clearInterval;
    window.setInterval = function (body, ms, ...rest) {
      const id = set.call(window, body, ms, ...rest);
      intervals.set(id, { ms: Number(ms) || 0, body: String(body).replace(/\s+/g, ' ').slice(0, 120) });
      return id;
    };
    window.clearInterval = function (id) {
      intervals.delete(id);
      return clear.call(window, id);
    };
    // The transport's send, wrapped as the transport sets it: a call counts as running until
    // its answer is read and parsed.
    const bridge = window.__bridge = { running: 0, calls: [] };
    let send;
    Object.defineProperty(window, '__TARVO_SEND__', {
      configurable: true,
      get: () => send,
      set: (transport) => {
        send = (message) => {
          if (message && message.op === 'core.invoke') bridge.calls.push(message.args.command);
          bridge.running += 1;
          return transport(message).finally(() => { bridge.running -= 1; });
        };
      },
    });
    const watch = window.__watch = { on: false, changes: [] };
    const name = (node) => !node ? '?' : node.id ? `#${node.id}` : node.nodeType === 1 ? `${node.tagName}.${node.className}` : node.nodeName;
    new MutationObserver((records) => {
      if (!watch.on) return;
      for (const r of records) watch.changes.push(`${r.type} ${name(r.target)}${r.attributeName ? `@${r.attributeName}` : ''}`);
    }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  });
  await page.goto(shim.url);
  await page.waitForFunction(() => window.tarvoStateLoaded === true && document.querySelector('#content-area').children.length > 0);
  await pauseClock(page, 1000);
  return { page, context, problems };
}

// Moves the page's clock on by `ms` in steps of half a second, letting the bridge answer
// every call made in a step before the next.
async function idle(page, ms) {
  for (let done = 0; done < ms; done += 500) {
    await page.clock.runFor(500);
    await page.waitForFunction(() => window.__bridge.running === 0);
  }
}

const runningAnimations = (page) => page.evaluate(() => document.getAnimations()
  .filter((a) => a.playState === 'running')
  .map((a) => `${a.effect && a.effect.target ? a.effect.target.className : '?'} ${a.animationName || a.transitionProperty || ''}`));

test('an idle window with a big folder open changes, styles and lays out nothing, and no timer wakes it more often than the accessibility sync', async () => {
  const { page, context, problems } = await openPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
    .filter((m) => ['LayoutCount', 'RecalcStyleCount'].includes(m.name)).map((m) => [m.name, m.value]));

  await page.evaluate(() => navigateTo(['Tarvo', 'Gross']));
  await page.waitForFunction(() => document.querySelector('#content-area .file-row .fr-name')?.textContent.startsWith('datei-'));
  // The start-up's one-off work (the update check 8 s after loading among it) is over.
  await idle(page, 25000);

  await page.evaluate(() => { window.__bridge.calls = []; window.__watch.on = true; });
  const start = await metrics();
  await idle(page, 30000);
  const { changes, calls, intervals } = await page.evaluate(() => ({
    changes: window.__watch.changes, calls: window.__bridge.calls, intervals: [...window.__intervals.values()],
  }));
  // The polls did run, ten times each...
  const counted = (command) => calls.filter((c) => c === command).length;
  for (const command of ['read_directory', 'get_app_approvals', 'get_pending_deletes', 'load_state']) {
    assert.ok(counted(command) >= 9, `${command}: ${counted(command)} calls`);
  }
  // ...and their unchanged answers left the document, its styles and its layout alone.
  assert.deepEqual(changes, []);
  assert.deepEqual(await metrics(), start);
  assert.deepEqual(await runningAnimations(page), []);
  assert.deepEqual(intervals.filter((i) => i.ms < SYNC_MS), []);

  // A file added to the folder is drawn by the next refresh: the watch sees real changes.
  writeFileSync(join(big, '0-neu.txt'), 'neu');
  await idle(page, 3500);
  assert.equal(await page.locator('#content-area .file-row .fr-name').first().textContent(), '0-neu.txt');
  assert.ok((await page.evaluate(() => window.__watch.changes.length)) > 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the assistant\'s watch runs only while the assistant is shown', async () => {
  const { page, context } = await openPage();
  const watches = () => page.evaluate(() => [...window.__intervals.values()].filter((i) => i.ms === 700).length);
  assert.equal(await watches(), 0);
  await page.evaluate(() => window.TARVO_GPT_ZEIGEN(true));
  assert.equal(await watches(), 1);
  await page.evaluate(() => window.TARVO_GPT_ZEIGEN(true));
  assert.equal(await watches(), 1);
  await page.evaluate(() => window.TARVO_GPT_ZEIGEN(false));
  assert.equal(await watches(), 0);
  await context.close();
});
