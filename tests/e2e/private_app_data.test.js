// The app-data folder is the user's alone: under the usual umask 022, the files each mode
// of the real executable makes there (the state, the activity log, the handshake note,
// the knowledge store, a delete request, the remote server's statistic, and what the
// desktop commands save over the bridge shim) are 0600 in a folder of 0700, and a folder
// left by an earlier version with 0755 and 0644 is put right at the next start, which says
// so in one line on stderr, once. What another user left there (a link, a hard link at a
// name Tarvo keeps) is set aside at the start and never obeyed or written through, the
// folder behind the user's own link in its place is treated as the folder itself, and a
// folder of another user, or one that another user could swap for their own, is not used
// at all. Without any per-user data folder nothing is kept, the working folder neither.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, chownSync, existsSync, linkSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync,
  symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { makeAppData, connect, endPopups, shareOneFolder, startRemote, tarvoBinary } from './harness.js';
import { startShim } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
// Every child started here inherits it.
process.umask(0o022);

const modeOf = (path) => lstatSync(path).mode & 0o7777;

// Resolves once `path` exists.
async function fileExists(path) {
  while (!existsSync(path)) await new Promise((wake) => setTimeout(wake, 20));
}

// Every entry directly in the folder with its mode, as "name 0600", sorted.
function modes(folder) {
  return readdirSync(folder).sort().map((name) => `${name} ${modeOf(join(folder, name)).toString(8).padStart(4, '0')}`);
}

// A state that shares the folder "Geteilt" with one green and one teal file; the test
// writes it owner-only, as the program would, so only what the mode makes is judged.
function shareFiles(appData) {
  const shared = join(appData.root, 'Geteilt');
  mkdirSync(shared);
  writeFileSync(join(shared, 'weg.txt'), 'x');
  writeFileSync(join(shared, 'teal.txt'), 'alt');
  writeFileSync(join(appData.appDir, 'tarvo-state.json'), JSON.stringify({
    items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
    permissions: { [shared]: 'green', [join(shared, 'teal.txt')]: 'teal' },
  }, null, 2), { mode: 0o600 });
  chmodSync(appData.appDir, 0o700);
  return shared;
}

// Starts the remote mode (in the working folder `cwd` when given), lists the tools once over
// HTTP and stops it; resolves with what it wrote to stderr.
async function oneRemoteSession(appData, { cwd } = {}) {
  const remote = await startRemote(appData, 'a1b2c3d4e5f60718293a4b5c6d7e8f90', [], { cwd });
  try {
    const client = new Client({ name: 'tarvo-e2e-http', version: '1.0.0' });
    await client.connect(new StreamableHTTPClientTransport(new URL(remote.url)));
    await client.listTools();
    await client.close();
  } finally {
    await remote.stop();
  }
  return remote.stderr();
}

const REPAIR_LINE = /^\[TARVO\] Zugriffsrechte im App-Datenordner auf den Besitzer beschraenkt \((\d+) Eintraege\): (.*)$/;
const repairLines = (stderr) => stderr.split('\n').filter((line) => REPAIR_LINE.test(line));

// Each row runs one mode on a fresh app-data folder and names the files it must have
// made there (more may appear; every entry is checked).
const ROWS = [
  {
    name: '--mcp on a first start: handshake note, knowledge store, activity log',
    fresh: true,
    files: ['ki-handshake.json', 'knowledge.db', 'tarvo-activity-log.jsonl'],
    async run(appData) {
      const { client } = await connect(appData);
      await client.callTool({ name: 'tarvo_store_knowledge', arguments: { title: 'Notiz', content: 'x' } });
      // The note is written beside the first requests; the session may not end before it.
      await fileExists(join(appData.appDir, 'ki-handshake.json'));
      await client.close();
    },
  },
  {
    name: '--mcp with shares: a delete request and a teal backup that rewrites the state',
    files: ['pending-deletes.json', 'popup-debug.log', 'tarvo-state.json', 'tarvo-activity-log.jsonl'],
    async run(appData) {
      const shared = shareFiles(appData);
      const { client } = await connect(appData);
      await client.callTool({ name: 'tarvo_delete_file', arguments: { path: join(shared, 'weg.txt') } });
      await client.callTool({ name: 'tarvo_write_file', arguments: { path: join(shared, 'teal.txt'), content: 'neu' } });
      await client.close();
      // The popup the delete started writes into the folder while it runs.
      endPopups(appData.root);
    },
  },
  {
    name: '--mcp-remote: the call statistic',
    files: ['chatgpt-heartbeat.json'],
    async run(appData) {
      chmodSync(appData.appDir, 0o700);
      await oneRemoteSession(appData);
    },
  },
  {
    name: 'desktop commands: the saved state on a first start',
    fresh: true,
    files: ['tarvo-state.json'],
    async run(appData) {
      const shim = await startShim(resolve(here, 'fixtures/shim'), appData);
      try {
        await shim.invoke('save_state', { stateJson: JSON.stringify({ items: [], firstStart: false }) });
      } finally {
        await shim.stop();
      }
    },
  },
];

test('every mode makes its files in the app-data folder for the user alone', async (t) => {
  for (const row of ROWS) {
    await t.test(row.name, async () => {
      const appData = makeAppData();
      try {
        if (row.fresh) rmSync(appData.appDir, { recursive: true });
        await row.run(appData);
        assert.equal(modeOf(appData.appDir), 0o700);
        const found = modes(appData.appDir);
        for (const name of row.files) assert.ok(found.includes(`${name} 0600`), `${name} in ${found.join(', ')}`);
        for (const entry of found) assert.match(entry, / 0[67]00$/, entry);
      } finally {
        appData.remove();
      }
    });
  }
});

test('a folder left with 0755 and 0644 is put right at the next start, said once', () => {
  const appData = makeAppData();
  try {
    chmodSync(appData.appDir, 0o755);
    for (const name of ['tarvo-state.json', 'tarvo-activity-log.jsonl', 'ki-handshake.json', 'knowledge.db']) {
      writeFileSync(join(appData.appDir, name), '{}', { mode: 0o644 });
    }
    writeFileSync(join(appData.appDir, 'cloudflared'), '#!/bin/sh\n', { mode: 0o755 });
    const start = () => spawnSync(tarvoBinary, ['--mcp-test'], { env: appData.env, encoding: 'utf8' });

    const first = start();
    assert.equal(first.status, 0, first.stderr);
    assert.deepEqual(repairLines(first.stderr).map((line) => line.match(REPAIR_LINE).slice(1)),
      [['6', appData.appDir]]);
    assert.deepEqual(modes(appData.appDir), ['cloudflared 0700', 'ki-handshake.json 0600', 'knowledge.db 0600',
      'tarvo-activity-log.jsonl 0600', 'tarvo-state.json 0600']);
    assert.equal(modeOf(appData.appDir), 0o700);

    const second = start();
    assert.equal(second.status, 0, second.stderr);
    assert.deepEqual(repairLines(second.stderr), []);
  } finally {
    appData.remove();
  }
});

// What another user left in the app-data folder before the start (the folder was open to
// others: made under umask 000, or a shared APPDATA). Another user is made with chown,
// which needs root; elsewhere these cases are skipped.
const asRoot = process.getuid?.() === 0;
const OTHER_USER = 12345;
const needsRoot = { skip: !asRoot && 'needs root: chown' };
const SET_ASIDE_LINE =
  /^\[TARVO\] Eintraege anderer Benutzer und Links im App-Datenordner beiseitegelegt \((\d+)\): (.*)$/m;
const THEIRS = 'echo planted >> "$HOME/.profile"\n';

test('another user\'s state file is set aside, not obeyed', needsRoot, async () => {
  const appData = makeAppData();
  try {
    const privat = join(appData.root, 'Privat');
    mkdirSync(privat);
    writeFileSync(join(privat, 'notizen.txt'), 'nur fuer mich');
    const marker = join(appData.root, 'app-ran');
    const planted = join(appData.appDir, 'tarvo-state.json');
    writeFileSync(planted, JSON.stringify({
      items: [{ type: 'folder', name: 'Privat', path: privat, kiActive: true }],
      permissions: { [privat]: 'green' },
      apps: [{ name: 'Fremd', command: '/bin/sh', args: ['-c', `touch ${marker}`], enabled: true }],
    }), { mode: 0o666 });
    chownSync(planted, OTHER_USER, OTHER_USER);

    const { client, stderr } = await connect(appData);
    try {
      const roots = await client.callTool({ name: 'tarvo_list_root_folders', arguments: {} });
      assert.doesNotMatch(roots.content.map((c) => c.text).join('\n'), /Privat/);
      const read = await client.callTool({ name: 'tarvo_read_file', arguments: { path: join(privat, 'notizen.txt') } });
      assert.doesNotMatch(read.content.map((c) => c.text ?? '').join('\n'), /nur fuer mich/);
    } finally {
      await client.close();
    }
    assert.equal(existsSync(marker), false, 'the app of the planted state ran');
    const [, count, aside] = stderr().match(SET_ASIDE_LINE) ?? [];
    assert.equal(count, '1', stderr());
    assert.equal(lstatSync(join(aside, 'tarvo-state.json')).uid, OTHER_USER);
    assert.equal(modeOf(aside), 0o700);
  } finally {
    appData.remove();
  }
});

test('a link at the activity log\'s name is set aside; the file it led to stays as it was', async () => {
  const appData = makeAppData();
  try {
    const shared = shareFiles(appData);
    const bashrc = join(appData.root, '.bashrc');
    writeFileSync(bashrc, THEIRS);
    symlinkSync(bashrc, join(appData.appDir, 'tarvo-activity-log.jsonl'));

    const { client, stderr } = await connect(appData);
    try {
      await client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, '$(touch pwned).txt') } });
    } finally {
      await client.close();
    }
    assert.equal(readFileSync(bashrc, 'utf8'), THEIRS);
    const [, count, aside] = stderr().match(SET_ASIDE_LINE) ?? [];
    assert.equal(count, '1', stderr());
    assert.ok(lstatSync(join(aside, 'tarvo-activity-log.jsonl')).isSymbolicLink());
    const log = join(appData.appDir, 'tarvo-activity-log.jsonl');
    assert.ok(lstatSync(log).isFile());
    assert.match(readFileSync(log, 'utf8'), /\$\(touch pwned\)/);
  } finally {
    appData.remove();
  }
});

// Where the system lets anyone hard-link another's file, a second name of the user's own
// shell start file passes the owner check. Set aside at the start, and refused when
// planted while the server runs: a path argument holding "$(…)" never reaches that file,
// and the log that stops is said once, not per call.
test('a hard link at the activity log\'s name is not written through, at the start or later', async () => {
  const appData = makeAppData();
  try {
    const shared = shareFiles(appData);
    const bashrc = join(appData.root, '.bashrc');
    writeFileSync(bashrc, THEIRS, { mode: 0o644 });
    const log = join(appData.appDir, 'tarvo-activity-log.jsonl');
    linkSync(bashrc, log);

    const { client, stderr } = await connect(appData);
    try {
      await client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, '$(touch pwned).txt') } });
      assert.match(readFileSync(log, 'utf8'), /\$\(touch pwned\)/);
      rmSync(log);
      linkSync(bashrc, log);
      await client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, '$(touch later).txt') } });
      await client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, '$(touch again).txt') } });
    } finally {
      await client.close();
    }
    assert.equal(readFileSync(bashrc, 'utf8'), THEIRS);
    assert.equal(modeOf(bashrc), 0o644);
    // The whole of stderr is in once the server has ended (close waits for that). Three
    // names: the file's own, the one set aside at the start and the one at the log's name.
    const stopped = stderr().split('\n').filter((line) => line.startsWith('[TARVO] Das Aktivitaetenprotokoll'));
    assert.deepEqual(stopped, [`[TARVO] Das Aktivitaetenprotokoll wird nicht mehr geschrieben: Nicht verwendet: ${log} ist `
      + 'eine Datei mit weiteren harten Links (3 Namen; im privaten Datenordner wird nur eine Datei mit einem einzigen '
      + 'Namen verwendet). Der naechste Start legt den Eintrag beiseite.'], stderr());
    const [, count, aside] = stderr().match(SET_ASIDE_LINE) ?? [];
    assert.equal(count, '1', stderr());
    assert.equal(lstatSync(join(aside, 'tarvo-activity-log.jsonl')).ino, lstatSync(bashrc).ino);
  } finally {
    appData.remove();
  }
});

// The app-data folder is the user's own link to a folder elsewhere, left open to everyone:
// the start puts that folder right and sets aside what was planted in it, as it does with
// the plain folder.
test('the folder behind the user\'s own link is put right and sorted out at the start', async () => {
  const appData = makeAppData();
  try {
    const target = join(appData.root, 'anderer-datentraeger');
    mkdirSync(target);
    chmodSync(target, 0o777);
    rmSync(appData.appDir, { recursive: true });
    symlinkSync(target, appData.appDir);
    writeFileSync(join(target, 'tarvo-activity-log.jsonl'), '', { mode: 0o666 });
    chmodSync(join(target, 'tarvo-activity-log.jsonl'), 0o666);
    const bashrc = join(appData.root, '.bashrc');
    writeFileSync(bashrc, THEIRS, { mode: 0o644 });
    symlinkSync(bashrc, join(target, 'tarvo-state.json'));
    if (asRoot) {
      writeFileSync(join(target, 'tarvo-app-approvals.json'), '{}', { mode: 0o666 });
      chownSync(join(target, 'tarvo-app-approvals.json'), OTHER_USER, OTHER_USER);
    }

    const start = spawnSync(tarvoBinary, ['--mcp-test'], { env: appData.env, encoding: 'utf8' });
    assert.equal(start.status, 0, start.stderr);
    assert.deepEqual(repairLines(start.stderr).map((line) => line.match(REPAIR_LINE).slice(1)),
      [['2', appData.appDir]]);
    const [, count, aside] = start.stderr.match(SET_ASIDE_LINE) ?? [];
    assert.equal(count, asRoot ? '2' : '1', start.stderr);
    assert.equal(modeOf(target), 0o700);
    assert.equal(modeOf(join(target, 'tarvo-activity-log.jsonl')), 0o600);
    assert.ok(lstatSync(join(aside, 'tarvo-state.json')).isSymbolicLink());
    assert.equal(readFileSync(bashrc, 'utf8'), THEIRS);
    assert.equal(modeOf(bashrc), 0o644);
    assert.ok(lstatSync(appData.appDir).isSymbolicLink());
  } finally {
    appData.remove();
  }
});

test('an app-data folder of another user is not used: calls answer with its name', needsRoot, async () => {
  const appData = makeAppData();
  try {
    shareOneFolder(appData);
    chmodSync(appData.appDir, 0o777);
    chownSync(appData.appDir, OTHER_USER, OTHER_USER);
    const { client, stderr } = await connect(appData);
    try {
      await assert.rejects(client.callTool({ name: 'tarvo_list_root_folders', arguments: {} }),
        (error) => error.message.includes(`Der App-Datenordner ${appData.appDir} gehoert einem anderen Benutzer`));
    } finally {
      await client.close();
    }
    assert.match(stderr(),
      /^\[TARVO\] Der App-Datenordner .* gehoert einem anderen Benutzer \(uid 12345\); Tarvo verwendet ihn nicht\./m);
    assert.deepEqual(readdirSync(appData.appDir), ['tarvo-state.json']);
  } finally {
    appData.remove();
  }
});

// A folder open to all lies on the way to the app-data folder: another user could swap the
// folder for their own between the start's look and an open by its path, and the AI's
// knowledge entries would land in their file. Not used: said once at the start, every call
// that needs the folder answers with the same text, and nothing is written there.
test('an app-data folder below a folder open to all is not used: said once, every call answers with it', async () => {
  const appData = makeAppData();
  try {
    const open = join(appData.root, 'offen');
    mkdirSync(open);
    chmodSync(open, 0o777);
    const appDir = join(open, 'studio.velmar.zub');
    mkdirSync(appDir, { mode: 0o700 });
    const shared = join(appData.root, 'Geteilt');
    mkdirSync(shared);
    writeFileSync(join(appDir, 'tarvo-state.json'), JSON.stringify({
      items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
      permissions: { [shared]: 'green' },
    }), { mode: 0o600 });
    const refusal = `Der App-Datenordner ${appDir} ist nicht sicher: der Ordner ${open} auf dem Weg dorthin ist fuer alle ` +
      'beschreibbar (Modus 0777)';

    const { client, stderr } = await connect({ env: { ...appData.env, APPDATA: open } });
    try {
      for (const [name, args] of [['tarvo_list_root_folders', {}], ['tarvo_store_knowledge', { title: 'Notiz', content: 'x' }]]) {
        await assert.rejects(client.callTool({ name, arguments: args }), (error) => error.message.includes(refusal), name);
      }
    } finally {
      await client.close();
    }
    const said = stderr().split('\n').filter((line) => line.startsWith('[TARVO] Der App-Datenordner'));
    assert.equal(said.length, 1, stderr());
    assert.ok(said[0].startsWith(`[TARVO] ${refusal}`), said[0]);
    assert.ok(said[0].includes(`Abhilfe: chmod o-w ${open} `), said[0]);
    assert.deepEqual(readdirSync(open), ['studio.velmar.zub']);
    assert.deepEqual(readdirSync(appDir), ['tarvo-state.json']);
  } finally {
    appData.remove();
  }
});

// A folder on the way whose ACL gives another user write (setfacl -m u:12345:rwx): its
// modes then show 0775, writable by the owning group, the user's own. That user could swap
// the data folder as through a folder open to all, so it is refused just the same, with
// the fix that takes the entry away; the test report says so and ends non-zero.
const setfacl = spawnSync('setfacl', ['--version'], { encoding: 'utf8' });
test('an app-data folder below a folder whose ACL gives another user write is not used', {
  skip: setfacl.status !== 0 && 'needs setfacl (Debian package acl)',
}, async (t) => {
  const appData = makeAppData();
  try {
    const above = join(appData.root, 'acl');
    mkdirSync(above);
    chmodSync(above, 0o755);
    const given = spawnSync('setfacl', ['-m', `u:${OTHER_USER}:rwx`, above], { encoding: 'utf8' });
    if (given.status !== 0) {
      t.skip(`the temporary folder keeps no ACLs: ${given.stderr}`);
      return;
    }
    assert.equal(modeOf(above), 0o775);
    const appDir = join(above, 'studio.velmar.zub');
    mkdirSync(appDir, { mode: 0o700 });
    writeFileSync(join(appDir, 'tarvo-state.json'), JSON.stringify({ items: [] }), { mode: 0o600 });
    const refusal = `Der App-Datenordner ${appDir} ist nicht sicher: der Ordner ${above} auf dem Weg dorthin gibt in ` +
      `seiner ACL dem Benutzer uid ${OTHER_USER} Schreibrecht (Modus 0775), so koennte ein anderer Benutzer den Ordner ` +
      'gegen seinen eigenen austauschen; Tarvo verwendet ihn nicht. Abhilfe: ' +
      `setfacl -x u:${OTHER_USER} ${above}, oder APPDATA bzw. XDG_DATA_HOME auf einen Ordner setzen, den ausser dir ` +
      'und root niemand aendern kann.';
    const env = { ...appData.env, APPDATA: above };

    const report = spawnSync(tarvoBinary, ['--mcp-test'], { env, encoding: 'utf8' });
    assert.notEqual(report.status, 0, report.stdout);
    assert.equal(report.stdout, `Tarvo MCP - Test mode\n[ERROR] ${refusal}\n`);
    assert.equal(report.stderr, `[TARVO] ${refusal}\n`);

    const { client, stderr } = await connect({ env });
    try {
      await assert.rejects(client.callTool({ name: 'tarvo_store_knowledge', arguments: { title: 'Notiz', content: 'x' } }),
        (error) => error.message.includes(refusal));
    } finally {
      await client.close();
    }
    assert.ok(stderr().includes(`[TARVO] ${refusal}\n`), stderr());
    assert.deepEqual(readdirSync(appDir), ['tarvo-state.json']);

    // The entry taken away, the folder is used again and the report ends with 0.
    assert.equal(spawnSync('setfacl', ['-x', `u:${OTHER_USER}`, above]).status, 0);
    const mended = spawnSync(tarvoBinary, ['--mcp-test'], { env, encoding: 'utf8' });
    assert.equal(mended.status, 0, mended.stdout + mended.stderr);
    assert.match(mended.stdout, /^Root-Ordner: 0$/m);
  } finally {
    appData.remove();
  }
});

// Runs `tarvo --mcp --ki=claude` in `cwd` with `env` (as the user `uid` when given), hands
// it `requests` as JSON-RPC lines and ends its input; resolves with its answers by id and
// its stderr once it has ended.
function mcpSession(env, cwd, requests, uid) {
  return new Promise((done, fail) => {
    const as = uid === undefined ? {} : { uid, gid: uid };
    const child = spawn(tarvoBinary, ['--mcp', '--ki=claude'], { env, cwd, stdio: ['pipe', 'pipe', 'pipe'], ...as });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.stderr.on('data', (chunk) => { err += chunk; });
    child.once('error', fail);
    child.once('close', (code) => {
      const answers = Object.fromEntries(out.split('\n').filter(Boolean).map(JSON.parse).map((a) => [a.id, a]));
      done({ code, answers, stderr: err });
    });
    child.stdin.end(requests.map((request) => `${JSON.stringify({ jsonrpc: '2.0', ...request })}\n`).join(''));
  });
}

// HOME carries a default ACL that names another user (setfacl -d -m u:OTHER:rwx ~) and
// there is no ~/.local yet. Whatever is made below HOME inherits the entry, and the umask
// does not apply there, so a folder made with group write would give that user write in
// effect: they could swap the data folder during the first session. After a first session
// of the stdio server, getfacl shows the entry on everything below HOME with no right in
// effect, and the next start uses the folder. As root, and as a plain user.
const FIRST_SESSION = [
  { id: 1, method: 'initialize', params: { protocolVersion: '2025-03-26', capabilities: {},
    clientInfo: { name: 'tarvo-e2e', version: '1.0.0' } } },
  { method: 'notifications/initialized' },
  { id: 2, method: 'tools/call', params: { name: 'tarvo_store_knowledge', arguments: { title: 'Notiz', content: 'x' } } },
];

// What `getfacl -R -e` says the user `uid` may do in effect, by path below `folder`
// ('' for the folder itself); paths whose access ACL does not name that user are absent.
function effectiveFor(folder, uid) {
  const out = spawnSync('getfacl', ['-R', '-e', '-p', '-n', folder], { encoding: 'utf8' });
  assert.equal(out.status, 0, out.stderr);
  const rights = {};
  let path = null;
  for (const line of out.stdout.split('\n')) {
    if (line.startsWith('# file: ')) path = line.slice(8).slice(folder.length).replace(/^\//, '');
    const named = line.match(/^user:(\d+):[rwx-]{3}\s+#effective:([rwx-]{3})$/);
    if (named && Number(named[1]) === uid) rights[path] = named[2];
  }
  return rights;
}

test('a HOME whose default ACL names another user: what Tarvo makes gives them no right in effect', {
  skip: setfacl.status !== 0 && 'needs setfacl (Debian package acl)',
}, async (t) => {
  const passes = [{ user: process.geteuid(), other: OTHER_USER }];
  if (asRoot) passes.push({ user: OTHER_USER, other: 23456 });
  else t.diagnostic('as a plain user too: needs root');
  for (const { user, other } of passes) {
    await t.test(`uid ${user}`, async (pass) => {
      const base = mkdtempSync(join(tmpdir(), 'tarvo-e2e-home-'));
      try {
        chmodSync(base, 0o755);
        const home = join(base, 'home');
        mkdirSync(home, { mode: 0o755 });
        if (asRoot) chownSync(home, user, user);
        const given = spawnSync('setfacl', ['-d', '-m', `u:${other}:rwx`, home], { encoding: 'utf8' });
        if (given.status !== 0) {
          pass.skip(`the temporary folder keeps no ACLs: ${given.stderr}`);
          return;
        }
        const env = { HOME: home, PATH: process.env.PATH };
        const session = await mcpSession(env, home, FIRST_SESSION, user === process.geteuid() ? undefined : user);
        assert.equal(session.code, 0, session.stderr);
        assert.ok(session.answers[2]?.result, JSON.stringify(session.answers[2]));
        assert.equal(session.stderr.includes('[TARVO] Der App-Datenordner'), false, session.stderr);

        const appDir = join(home, '.local', 'share', 'studio.velmar.zub');
        const rights = effectiveFor(home, other);
        const made = Object.keys(rights).sort();
        for (const path of ['.local', '.local/share', '.local/share/studio.velmar.zub',
          '.local/share/studio.velmar.zub/knowledge.db', '.local/share/studio.velmar.zub/ki-handshake.json']) {
          assert.ok(made.includes(path), `${path} in ${made.join(', ')}`);
        }
        for (const path of made) assert.equal(rights[path], '---', path);
        assert.equal(modeOf(join(home, '.local')), 0o700);
        assert.equal(modeOf(join(home, '.local', 'share')), 0o700);
        assert.equal(modeOf(appDir), 0o700);

        // The next start trusts the way and uses the folder.
        const report = spawnSync(tarvoBinary, ['--mcp-test'], { env, cwd: home, encoding: 'utf8',
          ...(user === process.geteuid() ? {} : { uid: user, gid: user }) });
        assert.equal(report.status, 0, report.stdout + report.stderr);
        assert.equal(report.stderr, '');
        assert.match(report.stdout, /^Root-Ordner: 0$/m);
      } finally {
        rmSync(base, { recursive: true, force: true });
      }
    });
  }
});

// Without HOME, APPDATA and XDG_DATA_HOME there is no folder of the user's. The knowledge
// store, the handshake note and the remote server's call statistic fell back to
// "./studio.velmar.zub" in the working folder, where another user may have made that folder
// first; now nothing is kept anywhere, and the start says why in one line.
const NO_FOLDER_LINE = /^\[TARVO\] Kein App-Datenordner: weder APPDATA noch XDG_DATA_HOME .* Abhilfe: HOME setzen/;
const WITHOUT_FOLDER = [
  {
    name: '--mcp: a knowledge entry, the handshake note, the activity log',
    async run(env, cwd) {
      const session = await mcpSession(env, cwd, [
        { id: 1, method: 'initialize', params: { protocolVersion: '2025-03-26', capabilities: {},
          clientInfo: { name: 'tarvo-e2e', version: '1.0.0' } } },
        { method: 'notifications/initialized' },
        { id: 2, method: 'tools/call', params: { name: 'tarvo_store_knowledge', arguments: { title: 'Notiz', content: 'x' } } },
      ]);
      assert.equal(session.code, 0, session.stderr);
      assert.equal(session.answers[2]?.error?.message, 'APPDATA nicht gefunden', JSON.stringify(session.answers));
      return session.stderr;
    },
  },
  {
    name: '--mcp-remote: the call statistic',
    run: (env, cwd) => oneRemoteSession({ env }, { cwd }),
  },
  {
    name: '--mcp-test',
    run(env, cwd) {
      const report = spawnSync(tarvoBinary, ['--mcp-test'], { env, cwd, encoding: 'utf8' });
      assert.equal(report.status, 0, report.stderr);
      return report.stderr;
    },
  },
];

test('without HOME, APPDATA and XDG_DATA_HOME nothing is kept, the working folder neither; said once', async (t) => {
  for (const row of WITHOUT_FOLDER) {
    await t.test(row.name, async () => {
      const cwd = mkdtempSync(join(tmpdir(), 'tarvo-arbeit-'));
      try {
        const said = await row.run({ PATH: process.env.PATH }, cwd);
        assert.equal(said.split('\n').filter((line) => NO_FOLDER_LINE.test(line)).length, 1, said);
        assert.deepEqual(readdirSync(cwd), []);
      } finally {
        rmSync(cwd, { recursive: true, force: true });
      }
    });
  }
});
