// The one headless Chromium that the page test files share when CTest runs them: the
// fixture e2e_page_browser_start starts it, e2e_page_browser_stop ends it, and each page
// file connects to it through the endpoint written to the file that TARVO_PAGE_BROWSER
// names (launchBrowser in bridge_shim.js; a file run alone launches its own browser).
//
//   node page_browser.js start FILE   starts the server in the background; returns once FILE names it
//   node page_browser.js stop FILE    ends the server that FILE names and removes FILE
//   node page_browser.js serve FILE   the server itself (what start runs)
//
// The server lives in its own process group, outside CTest's reach, so it ends by itself
// when FILE is removed or replaced (a stop, or the start of the next run) and after six
// hours in any case: an interrupted run leaves nothing behind for long.
import { spawn } from 'node:child_process';
import { existsSync, openSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { browserOptions } from './bridge_shim.js';

const [mode, file] = process.argv.slice(2);
if (!['start', 'stop', 'serve'].includes(mode) || !file) {
  console.error('usage: node page_browser.js start|stop|serve FILE');
  process.exit(2);
}

const pause = (ms) => new Promise((wake) => setTimeout(wake, ms));
const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};
const written = () => {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
};

// Ends the server that FILE names, if it still runs, and removes FILE.
async function stop() {
  const server = written();
  rmSync(file, { force: true });
  if (!server || !alive(server.pid)) return;
  process.kill(server.pid, 'SIGTERM');
  while (alive(server.pid)) await pause(50);
}

if (mode === 'stop') {
  await stop();
} else if (mode === 'start') {
  await stop();
  // No pipe of CTest's may reach the server: CTest would wait for it to close. Its stderr
  // goes to FILE.log.
  const log = openSync(`${file}.log`, 'w');
  const child = spawn(process.execPath, [fileURLToPath(import.meta.url), 'serve', file],
    { detached: true, stdio: ['ignore', 'ignore', log] });
  let ended = false;
  child.once('exit', () => { ended = true; });
  // Chromium's start takes a second on a quiet machine, much longer on a loaded one: the
  // server says when it is there, or ends with its reason on stderr.
  while (!written()) {
    if (ended) {
      console.error(`page_browser: the browser server ended before it was ready:\n${readFileSync(`${file}.log`, 'utf8')}`);
      process.exit(1);
    }
    await pause(50);
  }
  child.unref();
  console.log(`page_browser: ${written().endpoint}`);
} else {
  const server = await chromium.launchServer(browserOptions());
  const me = { endpoint: server.wsEndpoint(), pid: process.pid };
  writeFileSync(`${file}.${process.pid}`, JSON.stringify(me));
  renameSync(`${file}.${process.pid}`, file);
  const end = async () => {
    await server.close().catch(() => {});
    process.exit(0);
  };
  process.on('SIGTERM', end);
  process.on('SIGINT', end);
  const until = Date.now() + 6 * 3600 * 1000;
  for (;;) {
    await pause(1000);
    const now = written();
    if (!existsSync(file) || !now || now.pid !== process.pid || Date.now() > until) await end();
  }
}
