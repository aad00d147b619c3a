// Page tests in headless Chromium over the bridge shim: the shim serves a page folder
// with the same window.__TARVO__ as the desktop app, backed by the real command handler
// on a temporary app-data folder. startShim(), launchBrowser() and storedWhen() are for
// every page test; openMainPage() and standIn() for those of the main window.
import { spawn } from 'node:child_process';
import { lstatSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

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

// Debian's Chromium, headless, on a German system unless a page asks for another locale:
// a first start takes the page's language from the system's.
// Every page it opens finds the current terms accepted in page storage, as on a machine
// where the user has started Tarvo before, unless its context is made with
// { termsAccepted: false } (the terms gate's own tests).
const TERMS_VERSION = '2.9';
export const ACCEPTED_TERMS = JSON.stringify({ v: TERMS_VERSION, ts: '2026-09-01T08:00:00.000Z', lang: 'de' });
export async function launchBrowser() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--accept-lang=de-DE',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async ({ termsAccepted = true, ...options } = {}) => {
    const context = await newContext(options);
    if (termsAccepted) {
      await context.addInitScript((accepted) => {
        try {
          if (!localStorage.getItem('tarvo_terms_accepted')) localStorage.setItem('tarvo_terms_accepted', accepted);
        } catch { /* a page without storage */ }
      }, ACCEPTED_TERMS);
    }
    return context;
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

// The app-data folder's tarvo-state.json once `done` holds for it; fails after five
// seconds (the pages save 500 ms after a change).
export async function storedWhen(appData, done) {
  const until = Date.now() + 5000;
  for (;;) {
    let saved = null;
    try { saved = JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8')); } catch { /* being written */ }
    if (saved && done(saved)) return saved;
    if (Date.now() >= until) throw new Error(`state file never matched: ${JSON.stringify(saved)}`);
    await new Promise((wake) => setTimeout(wake, 50));
  }
}

// A fresh main window page on `state` (stored first, with firstStart false), once start-up
// has drawn it. `problems` collects the page's uncaught errors, and with `consoleErrors`
// also what it logs as errors.
export async function openMainPage(browser, shim, appData, state, { consoleErrors = false } = {}) {
  appData.writeState({ firstStart: false, ...state });
  const page = await browser.newPage({ viewport: { width: 920, height: 620 } });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  if (consoleErrors) page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  await page.goto(shim.url);
  await page.waitForFunction(() => window.tarvoStateLoaded === true && document.querySelector('#content-area').children.length > 0 &&
    !document.querySelector('#content-area .loading-state'));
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
