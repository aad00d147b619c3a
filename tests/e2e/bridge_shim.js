// Page tests in headless Chromium over the bridge shim: the shim serves a page folder
// with the same window.__TARVO__ as the desktop app, backed by the real command handler
// on a temporary app-data folder. startShim(), launchBrowser() and storedWhen() are for
// every page test; openMainPage() and standIn() for those of the main window, and
// recordToasts(), holdStateLock() and routeSaves() for those of its saves; textContrast()
// measures how a text reads on its ground.
//
// The tests hold on a busy machine: they wait for states (a selector, a command's answer,
// the bridge gone quiet, animations finished), never for fixed times, and drive the page's
// timers with Playwright's clock (pauseClock, runClock). A wait fails only on a fault; its
// limit grows with the machine's load (patience), so a loaded machine is slow, not red.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { lstatSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { afterEach, beforeEach } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { patience, until } from './harness.js';

export { patience, until };

const here = dirname(fileURLToPath(import.meta.url));
export const shimBinary = process.env.TARVO_BRIDGE_SHIM ?? resolve(here, '../../build/tests/tarvo_bridge_shim');
// The staged page folder, where screenshots go, and a name that is markup if drawn as such.
export const pageDir = process.env.TARVO_UI_DIR ?? resolve(here, '../../build/ui');
export const shotDir = process.env.TARVO_SHOT_DIR ?? resolve(here, '../../build');
export const HOSTILE = '<img src=x onerror=window.__pwned=1>';

// Writes `text` to `rel` below `root`, making its folders; returns the path.
export function writeUnder(root, rel, text = 'x') {
  const path = join(root, rel);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
  return path;
}

// What delete_file records of the entry at `path` (the entry itself, a link as the link),
// so that a request a test writes straight into pending-deletes.json can be confirmed.
// The numbers are BigInts: write the list with pendingDeletesText.
export function shownOf(path) {
  const st = lstatSync(path, { bigint: true });
  const kind = st.isFile() ? 'file' : st.isDirectory() ? 'folder' : st.isSymbolicLink() ? 'link' : 'other';
  const folder = kind === 'folder';
  return {
    kind, device: st.dev, inode: st.ino,
    // Node reports 0 where the file system keeps no birth time; the program then records none.
    ...(st.birthtimeNs > 0n ? { birth_ns: st.birthtimeNs } : {}),
    size: folder ? 0n : st.size, modified_ns: folder ? 0n : st.mtimeNs,
    entries: folder ? BigInt(readdirSync(path).length) : 0n,
  };
}

// pending-deletes.json's text for `requests`, BigInts written as plain JSON numbers.
export function pendingDeletesText(requests) {
  const text = JSON.stringify(requests, (key, value) => (typeof value === 'bigint' ? `\u0000${value}` : value), 2);
  return text.replace(/"\\u0000(\d+)"/g, '$1');
}

// Starts the shim on a free loopback port for `pageDir`; resolves to { url, pid, child, stderr(), calls(),
// invoke(), emit(), answer(), stop() }.
export function startShim(pageDir, appData) {
  const child = spawn(shimBinary, [pageDir], { env: appData.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  return new Promise((resolveStart, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.split('\n')[0];
      if (out.includes('\n')) {
        resolveStart({
          url: line,
          stderr: () => stderr,
          calls: async () => (await fetch(line + '__tarvo/calls')).json(),
          // Runs the desktop command `command` through the real handler; its value, or throws its error.
          invoke: async (command, args = {}) => {
            const res = await fetch(line + '__tarvo/call', {
              method: 'POST',
              body: JSON.stringify({ op: 'core.invoke', args: { command, args } }),
            });
            const answer = await res.json();
            if (!answer.ok) throw new Error(`${command}: ${answer.error}`);
            return answer.value;
          },
          emit: (event, payload) => fetch(line + '__tarvo/emit', { method: 'POST', body: JSON.stringify({ event, payload }) }),
          pid: child.pid,
          child,
          // The shell operation `op` (such as the save dialog) answers `value` from now on.
          answer: (op, value) => fetch(line + '__tarvo/answer', { method: 'POST', body: JSON.stringify({ op, value }) }),
          stop: () => new Promise((done) => {
            if (child.exitCode !== null || child.signalCode !== null) return done();
            child.once('exit', done);
            child.kill('SIGTERM');
          }),
        });
      }
    });
    child.once('exit', (code) => reject(new Error(`bridge shim ended (${code}): ${stderr}`)));
  });
}

// How the page tests' Chromium is started: Debian's, headless, on a German system unless
// a page asks for another locale (a first start takes the page's language from the system's).
export function browserOptions() {
  return {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--accept-lang=de-DE',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  };
}

// The browser that CTest's page tests share (page_browser.js), when TARVO_PAGE_BROWSER
// names its endpoint file and it answers; null otherwise.
async function sharedBrowser() {
  const file = process.env.TARVO_PAGE_BROWSER;
  if (!file) return null;
  let endpoint;
  try {
    endpoint = JSON.parse(readFileSync(file, 'utf8')).endpoint;
  } catch {
    return null;
  }
  try {
    return await chromium.connect(endpoint, { timeout: patience(30000) });
  } catch (e) {
    console.error(`page tests: the shared browser does not answer (${e.message.split('\n')[0]}), starting an own one`);
    return null;
  }
}

// The page's bridge calls as the page makes them, recorded before its scripts run:
// window.__tarvoBridge.calls holds the name of every call (a command, or a shell operation
// such as "dialog.save") in order, .running those whose answer has not been read yet.
// .saving counts the saves among them. Once .closing is set (closeQuietly, and a main
// page's close), a new call is never sent and never answered.
function recordBridgeCalls() {
  const bridge = window.__tarvoBridge = { running: 0, saving: 0, calls: [], closing: false };
  const realFetch = window.fetch;
  window.fetch = function (input, init) {
    const url = String(typeof input === 'string' ? input : (input && input.url) || '');
    if (!url.endsWith('/__tarvo/call')) return realFetch.apply(this, arguments);
    if (bridge.closing) return new Promise(() => { /* the page is being closed */ });
    let name = null;
    try {
      const message = JSON.parse(init.body);
      name = message.op === 'core.invoke' ? message.args.command : message.op;
    } catch { /* not a bridge message */ }
    bridge.calls.push(name);
    bridge.running += 1;
    const save = name === 'save_state';
    if (save) bridge.saving += 1;
    let open = true;
    const finish = () => {
      if (open) {
        bridge.running -= 1;
        if (save) bridge.saving -= 1;
      }
      open = false;
    };
    return realFetch.apply(this, arguments).then((response) => {
      const json = response.json.bind(response);
      response.json = () => json().finally(finish);
      return response;
    }, (error) => {
      finish();
      throw error;
    });
  };
}

// The contexts a test opens are closed after it, also when it failed before it closed them:
// a page left open goes on polling and saving into the app-data folder that the next test
// has written. Contexts made in a file's `before` hook are its own to close. (Only under
// the test runner, so that a script importing this file runs no tests.) The hooks run for
// subtests too, inside their test's: each test keeps its own set on a stack.
const contextStack = [];
let testContexts = null;
if (process.env.NODE_TEST_CONTEXT) {
  beforeEach(() => {
    testContexts = new Set();
    contextStack.push(testContexts);
  });
  afterEach(async () => {
    const left = contextStack.pop() ?? new Set();
    testContexts = contextStack.at(-1) ?? null;
    for (const context of left) await context.close().catch(() => { /* the browser is gone already */ });
  });
}

// The page tests' browser: the shared one under CTest, else one of its own. Every context
// it makes records the page's bridge calls (bridgeIdle, bridgeCalls), waits with limits
// that follow the load, and finds the current terms accepted in page storage, as on a
// machine where the user has started Tarvo before, unless it is made with
// { termsAccepted: false } (the terms gate's own tests). With { scrollBars: true } it is
// always an own one that draws scroll bars: headless Chromium hides them unless told, so a
// layout that a scroll bar narrows shows only there.
const TERMS_VERSION = '2.9';
export const ACCEPTED_TERMS = JSON.stringify({ v: TERMS_VERSION, ts: '2026-09-01T08:00:00.000Z', lang: 'de' });
export async function launchBrowser({ scrollBars = false } = {}) {
  const browser = scrollBars ? await chromium.launch({ ...browserOptions(), ignoreDefaultArgs: ['--hide-scrollbars'] })
    : (await sharedBrowser()) ?? (await chromium.launch(browserOptions()));
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async ({ termsAccepted = true, ...options } = {}) => {
    const context = await newContext(options);
    if (testContexts) {
      const mine = testContexts;
      mine.add(context);
      context.on('close', () => mine.delete(context));
    }
    context.setDefaultTimeout(patience(30000));
    context.setDefaultNavigationTimeout(patience(30000));
    await context.addInitScript(recordBridgeCalls);
    if (termsAccepted) {
      await context.addInitScript((accepted) => {
        try {
          if (!localStorage.getItem('tarvo_terms_accepted')) localStorage.setItem('tarvo_terms_accepted', accepted);
        } catch { /* a page without storage */ }
      }, ACCEPTED_TERMS);
    }
    return context;
  };
  // A page of its own context, made the same way; closing the page closes its context.
  browser.newPage = async (options = {}) => {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    page.on('close', () => { context.close().catch(() => { /* the browser is gone already */ }); });
    return page;
  };
  return browser;
}

// The shim and the browser that one page test file shares, started in its `before` hook
// on its app-data folder; stopPageSession ends them and removes the folder.
export async function startPageSession(pageDir, appData) {
  return { shim: await startShim(pageDir, appData), browser: await launchBrowser() };
}

export async function stopPageSession({ browser, shim, appData }) {
  await browser?.close();
  await shim?.stop();
  appData?.remove();
}

// The app-data folder's tarvo-state.json once `done` holds for it (the pages save 500 ms
// after a change; on a page whose clock stands still, run the clock first).
export async function storedWhen(appData, done) {
  let saved = null;
  try {
    return await until('the state file to match', () => {
      try { saved = JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8')); } catch { /* being written */ }
      return saved && done(saved) ? saved : null;
    });
  } catch {
    throw new Error(`state file never matched: ${JSON.stringify(saved)}`);
  }
}

// Waits until the page hears the shim's events (what shim.emit posts from then on).
export function eventsOpen(page) {
  return page.waitForFunction(() => window.__TARVO_EVENTS__?.readyState === 1);
}

// Waits until the page has no bridge call left unanswered.
export function bridgeIdle(page) {
  return page.waitForFunction(() => window.__tarvoBridge.running === 0);
}

// Closes `page` once the bridge calls it has sent are answered, sending no new one
// meanwhile: a save still under way when the page goes would otherwise land after the
// next test has written its state into the same app-data folder.
export async function closeQuietly(page) {
  await page.evaluate(() => { window.__tarvoBridge.closing = true; });
  await bridgeIdle(page);
  await page.close();
}

// The names of the page's bridge calls so far, in order.
export function bridgeCalls(page) {
  return page.evaluate(() => window.__tarvoBridge.calls.slice());
}

// Waits until the page has made its `count`-th call of `name` (a command or a shell
// operation) and every call is answered: the state after what the call brought about.
export async function afterCall(page, name, count = 1) {
  await page.waitForFunction(([n, c]) => window.__tarvoBridge.calls.filter((x) => x === n).length >= c, [name, count]);
  await bridgeIdle(page);
}

// Clicks the element `selector` once it is shown and enabled, within one turn of the page:
// a pointer's click is lost when the element under it is drawn anew between press and
// release, as the AI list draws its rows and the ChatGPT assistant anew on answers of its own.
export function clickNow(page, selector) {
  return page.waitForFunction((sel) => {
    const element = document.querySelector(sel);
    if (!element || element.disabled || element.getClientRects().length === 0) return false;
    element.click();
    return true;
  }, selector);
}

// Sets the text of the field `selector` as typing would (an "input" event), also where the
// field is not in view (the AI catalog shows the own-connection form inside its list).
export async function setField(page, selector, value) {
  await page.$eval(selector, (field, text) => {
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
}

// Waits until no animation or transition that ends is running under `selector` (the whole
// page when none): a drawer has slid in, a dialog faded in, before a look or a picture.
export function animationsDone(page, selector = null) {
  return page.waitForFunction((sel) => document.getAnimations().every((a) => {
    if (a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity) return true;
    const target = a.effect?.target;
    return sel !== null && !(target && target.closest && target.closest(sel));
  }), selector);
}

// Stops the page's clock (installed with page.clock.install before it loaded) just after
// the page's own now; returns that time. Timers then run only as runClock moves it on.
export async function pauseClock(page, aheadMs = 200) {
  for (;;) {
    const at = (await page.evaluate(() => Date.now())) + aheadMs;
    try {
      await page.clock.pauseAt(at);
      return at;
    } catch { /* a slow moment passed the aim: aim again */ }
  }
}

// Moves the stopped clock on by `ms` in steps of at most `stepMs`, letting the bridge answer
// the calls of each step before the next (as the page's timers meet answers in real time).
export async function runClock(page, ms, stepMs = 500) {
  for (let done = 0; done < ms; done += stepMs) {
    await page.clock.runFor(Math.min(stepMs, ms - done));
    await bridgeIdle(page);
  }
}

// A fresh main window page on `state` (stored first, with firstStart false), once start-up
// has drawn it. `problems` collects the page's uncaught errors, and with `consoleErrors`
// also what it logs as errors. With `clock: true` the page runs on Playwright's clock,
// stopped once drawn: its timers (the 3-second re-reads and the other polls among them) run
// only as the test moves the clock on with runClock. With `clock: 'running'` the clock goes
// at its own pace, and the test skips ahead with page.clock.runFor where it would wait.
export async function openMainPage(browser, shim, appData, state, { consoleErrors = false, clock = false } = {}) {
  appData.writeState({ firstStart: false, ...state });
  const page = await browser.newPage({ viewport: { width: 920, height: 620 } });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  if (consoleErrors) page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  if (clock) await page.clock.install();
  // A fresh start: the program keeps a save that a page before owed and gives it to the next
  // page that loads (a reload), which a test's new page is not.
  await shim.invoke('report_unsaved', { owed: false, parts: [], reason: '' });
  await page.goto(shim.url);
  // Drawn, and the start-up's choice of the language made (until then a late step of the
  // start-up may still redraw what a test has opened). The page says it has drawn its start
  // (data-tarvo-drawn, what the desktop shell waits for): before that, the regions may still
  // say that the state is loading.
  await page.waitForFunction(() => window.tarvoStateLoaded === true && document.querySelector('#content-area').children.length > 0 &&
    !document.querySelector('#content-area .loading-state') && window._appLang !== undefined &&
    document.documentElement.getAttribute('data-tarvo-drawn') === 'yes');
  await eventsOpen(page);
  if (clock === true) await pauseClock(page);
  // Closing the page waits for the saves it has sent and sends none after: one still under
  // way would land in the state the next test writes into the same app-data folder. Other
  // calls are not waited for (a sign-in may wait for its browser on purpose).
  const close = page.close.bind(page);
  page.close = async (options) => {
    if (!page.isClosed()) {
      await page.evaluate(() => { if (window.__tarvoBridge) window.__tarvoBridge.closing = true; });
      await page.waitForFunction(() => !window.__tarvoBridge || window.__tarvoBridge.saving === 0);
    }
    return close(options);
  };
  return { page, problems };
}

// Answers `answers[command]` on the page's side of the bridge instead of the program (an
// answer {reject} rejects), for what the shim cannot do, such as the system pickers.
// Records the stood-in calls in window.__stubbed and every command's name in window.__calls.
export function standIn(page, answers) {
  return page.evaluate((table) => {
    const real = window.tarvoInvoke;
    window.__stubbed = [];
    window.__calls = [];
    window.__answers = table;
    window.tarvoInvoke = function (command, args) {
      window.__calls.push(command);
      if (Object.prototype.hasOwnProperty.call(window.__answers, command)) {
        window.__stubbed.push({ command, args });
        const answer = window.__answers[command];
        return answer && answer.reject !== undefined ? Promise.reject(answer.reject) : Promise.resolve(answer);
      }
      return real(command, args);
    };
  }, answers);
}

// Every toast the page shows from now on, in window.__toasts.
export function recordToasts(page) {
  return page.evaluate(() => {
    window.__toasts = [];
    const shown = window.showToast;
    window.showToast = (text, isError) => {
      window.__toasts.push(String(text));
      return shown(text, isError);
    };
  });
}

// Holds tarvo-state.lock of `appData` from another process, as a Tarvo process that hangs
// does; resolves to the function that lets it go (once, however often it is called).
export async function holdStateLock(appData) {
  const lock = join(appData.appDir, 'tarvo-state.lock');
  writeFileSync(lock, '', { flag: 'a', mode: 0o600 });
  const holder = spawn('flock', ['--exclusive', lock, '-c', 'echo held; exec cat'], { stdio: ['pipe', 'pipe', 'inherit'] });
  await Promise.race([once(holder.stdout, 'data'), once(holder, 'exit').then(() => { throw new Error('flock ended'); })]);
  const exited = once(holder, 'exit');
  return async () => {
    holder.stdin.end();
    await exited;
  };
}

// The page's save_state calls answered by `answer(route)` while `on()` says so; the others,
// and every call after, reach the program.
export function routeSaves(page, on, answer) {
  return page.route('**/__tarvo/call', (route) => {
    const message = JSON.parse(route.request().postData() ?? '{}');
    if (on() && message.op === 'core.invoke' && message.args?.command === 'save_state') return answer(route);
    return route.continue();
  });
}

// The contrast (as WCAG reckons it, rounded to hundredths) of the text of the element
// `selector` with the ground it stands on: the grounds of the element and of every element
// around it, each laid over the ones below, down to the theme's glass tint, the window's
// own ground. A colour mixed by the style sheet comes as color(srgb …), in fractions.
export function textContrast(page, selector) {
  return page.$eval(selector, (element) => {
    const parse = (text) => {
      const mixed = String(text).match(/color\(srgb ([^)]+)\)/);
      const p = (mixed ? mixed[1] : String(text).match(/rgba?\(([^)]+)\)/)[1]).split(/[\s,/]+/).filter(Boolean).map(Number);
      const scale = mixed ? 255 : 1;
      return { r: p[0] * scale, g: p[1] * scale, b: p[2] * scale, a: p.length > 3 ? p[3] : 1 };
    };
    const over = (top, ground) => ({
      r: top.r * top.a + ground.r * (1 - top.a), g: top.g * top.a + ground.g * (1 - top.a), b: top.b * top.a + ground.b * (1 - top.a), a: 1,
    });
    const lum = (c) => ['r', 'g', 'b'].map((k) => c[k] / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
      .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
    const tint = getComputedStyle(document.documentElement).getPropertyValue('--glass-tint').split(',').map(Number);
    const layers = [];
    for (let at = element; at; at = at.parentElement) layers.push(parse(getComputedStyle(at).backgroundColor));
    const ground = layers.reverse().reduce((below, layer) => over(layer, below), { r: tint[0], g: tint[1], b: tint[2], a: 1 });
    const [x, y] = [lum(over(parse(getComputedStyle(element).color), ground)), lum(ground)].sort((p, q) => q - p);
    return Math.round(((x + 0.05) / (y + 0.05)) * 100) / 100;
  }, selector);
}

// The characters of the visible text under `selector` that the page draws as the box of a
// missing glyph: each is drawn on a canvas in the element's own font, as the page would draw
// it, and compared with the drawing of a code point no font holds (U+0378, unassigned).
export function boxedCharacters(page, selector) {
  return page.evaluate((sel) => {
    const root = document.querySelector(sel);
    if (!root) throw new Error(`no ${sel}`);
    const chars = new Map();
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const owner = node.parentElement;
      if (!owner || !owner.getClientRects().length || getComputedStyle(owner).visibility === 'hidden') continue;
      const font = getComputedStyle(owner).font;
      for (const ch of node.textContent) if (/\S/u.test(ch) && !chars.has(ch)) chars.set(ch, font);
    }
    const canvas = document.createElement('canvas');
    canvas.width = 48;
    canvas.height = 48;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const draw = (ch, font) => {
      ctx.clearRect(0, 0, 48, 48);
      ctx.font = font.replace(/\d+(\.\d+)?px/, '28px');
      ctx.fillText(ch, 4, 36);
      return ctx.getImageData(0, 0, 48, 48).data.join(',');
    };
    const boxed = [];
    for (const [ch, font] of chars) {
      if (draw(ch, font) === draw('\u0378', font)) boxed.push(ch);
    }
    return { checked: chars.size, boxed };
  }, selector);
}
