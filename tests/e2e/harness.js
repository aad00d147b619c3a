// Shared set-up for the end-to-end suites: a temporary app-data folder, the tarvo
// binary under test, and an MCP SDK client connected to "tarvo --mcp" over stdio.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const here = dirname(fileURLToPath(import.meta.url));
export const tarvoBinary = process.env.TARVO_BINARY ?? resolve(here, '../../build/app/tarvo');

// `ms` as it would be on a quiet machine, stretched by the load now: the load average per
// core, at least 1. For the limits of waits, which a passing test never reaches: the
// suites run on machines busy with other work, where they are to be slow, not red.
export function patience(ms) {
  return Math.round(ms * Math.max(1, loadavg()[0] / availableParallelism()));
}

// Waits until `check()` (sync or async) gives a true value and returns it; `what` names the
// state in the failure. For states outside a page (files, processes, a shim's records).
export async function until(what, check, limitMs = 15000) {
  const end = Date.now() + patience(limitMs);
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`never reached: ${what}`);
    await new Promise((wake) => setTimeout(wake, 25));
  }
}

// The delete popups started for the folder `root`: the program itself with "--delete-popup",
// which a server on the folder starts for each delete it files (a page's open_delete_popup
// too), detached and with the starter's environment, in which a variable (APPDATA, HOME)
// names `root` or a folder below it. A popup outlives its starter and writes its heartbeat
// and popup-debug.log into the data folder while it runs (without a display it ends by
// itself a moment later).
function popupsOf(root) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (!readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0').includes('--delete-popup')) continue;
      const values = readFileSync(`/proc/${name}/environ`, 'utf8').split('\0').map((entry) => entry.slice(entry.indexOf('=') + 1));
      if (values.some((value) => value === root || value.startsWith(`${root}/`))) found.push(Number(name));
    } catch {
      // Ended meanwhile, or another user's process whose environment is closed to us.
    }
  }
  return found;
}

// Whether the process `pid` has ended: gone, or a zombie no one reaped yet, which writes
// nothing more.
function hasEnded(pid) {
  let stat;
  try {
    stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return true;
  }
  const state = stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3);
  return state === 'Z' || state === 'X';
}

// Ends the delete popups started for `root` and waits until each has ended, so nothing
// writes into the folder any more: before a test looks at every entry of the data folder
// after a delete was filed, and before the folder goes (remove()). Synchronous, as
// remove() is called from `finally` blocks that do not wait.
export function endPopups(root) {
  const popups = popupsOf(root);
  for (const pid of popups) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // It ended by itself meanwhile.
    }
  }
  const end = Date.now() + patience(10000);
  const pause = new Int32Array(new SharedArrayBuffer(4));
  for (const pid of popups) {
    while (!hasEnded(pid)) {
      if (Date.now() > end) throw new Error(`never reached: the delete popup ${pid} of ${root} ended`);
      Atomics.wait(pause, 0, 0, 10);
    }
  }
}

// A fresh APPDATA (and configuration folder for the sealing key); remove() ends the delete
// popups started for it and then removes it.
export function makeAppData() {
  const root = mkdtempSync(join(tmpdir(), 'tarvo-e2e-'));
  const appDir = join(root, 'studio.velmar.zub');
  const configDir = join(root, 'config');
  // As the program makes it: the user's alone, so a start finds nothing to put right.
  mkdirSync(appDir, { recursive: true, mode: 0o700 });
  return {
    root,
    appDir,
    // The pages' quiet update check asks a closed port of this machine, never the web.
    env: { APPDATA: root, XDG_CONFIG_HOME: configDir, HOME: process.env.HOME ?? root, PATH: process.env.PATH,
      TARVO_UPDATE_ENDPOINT: 'http://127.0.0.1:9/releases/latest.json', TARVO_UPDATE_TEST_LOOPBACK: '1' },
    writeState(state) {
      writeFileSync(join(appDir, 'tarvo-state.json'), JSON.stringify(state, null, 2));
    },
    remove() {
      endPopups(root);
      rmSync(root, { recursive: true, force: true });
    },
  };
}

// Makes the folder "Geteilt" in the app-data root and writes a state that shares it,
// active, at `level`; returns its path.
export function shareOneFolder(appData, level = 'green') {
  const shared = join(appData.root, 'Geteilt');
  mkdirSync(shared);
  appData.writeState({
    items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
    permissions: { [shared]: level },
  });
  return shared;
}

// Starts "tarvo --mcp" (the binary under test, or `binary`) with the given extra
// arguments and connects the SDK client (initialize plus the initialized notification).
// Returns { client, transport, stderr }.
export async function connect(appData, args = ['--ki=claude'], binary = tarvoBinary) {
  const transport = new StdioClientTransport({
    command: binary,
    args: ['--mcp', ...args],
    env: appData.env,
    stderr: 'pipe',
  });
  const stderr = [];
  transport.stderr?.on('data', (chunk) => stderr.push(chunk.toString()));
  const client = new Client({ name: 'tarvo-e2e', version: '1.0.0' });
  await client.connect(transport);
  return { client, transport, stderr: () => stderr.join('') };
}

// A port on 127.0.0.1 that was free a moment ago.
export async function freePort() {
  const { createServer } = await import('node:net');
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

// Starts "tarvo --mcp-remote" on a free port with `token` in the environment (as the
// desktop app hands it over) and waits until it is ready; `cwd` is its working folder
// (this process's when absent). Returns { port, url, stderr, stop }; url is
// http://127.0.0.1:PORT/mcp/TOKEN.
export async function startRemote(appData, token, args = [], { cwd } = {}) {
  const { spawn } = await import('node:child_process');
  const port = await freePort();
  const child = spawn(tarvoBinary, ['--mcp-remote', `--port=${port}`, ...args], {
    env: { ...appData.env, TARVO_REMOTE_TOKEN: token },
    stdio: ['ignore', 'ignore', 'pipe'],
    cwd,
  });
  let stderr = '';
  await new Promise((ready, fail) => {
    const timer = setTimeout(() => fail(new Error(`remote mode did not start:\n${stderr}`)), patience(20000));
    child.stderr.on('data', (chunk) => {
      stderr += chunk.toString();
      if (stderr.includes('Waiting for connections')) {
        clearTimeout(timer);
        ready();
      }
    });
    child.once('exit', () => {
      clearTimeout(timer);
      fail(new Error(`remote mode ended:\n${stderr}`));
    });
  });
  child.removeAllListeners('exit');
  return {
    port,
    url: `http://127.0.0.1:${port}/mcp/${token}`,
    stderr: () => stderr,
    stop: () =>
      new Promise((done) => {
        if (child.exitCode !== null || child.signalCode !== null) return done();
        child.once('exit', () => done());
        child.kill('SIGKILL');
      }),
  };
}
