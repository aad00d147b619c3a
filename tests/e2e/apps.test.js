// Apps as an AI client meets them: the official SDK's stdio client starts
// `tarvo --mcp --ki=claude` with the two reference servers configured as apps, and its
// very first tools/list already holds their tools, after Tarvo's own, under their
// published names. When the client goes, the server ends every app process. An app's
// secrets, added through the desktop's commands, stay sealed in the state file and
// masked for the pages and the logs, and reach only the app itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, mkdirSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect, until } from './harness.js';
import { startShim, pageDir } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
const peer = (name) => resolve(here, 'node_modules/@modelcontextprotocol', name, 'dist/index.js');
const toolApp = resolve(here, 'fakes/tool_app.cjs');
const oneOffApp = resolve(here, '../apps/fakes/one_off_app.js');

// Every process as [pid, ppid, pgrp], from /proc (zombies included).
function processes() {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [, ppid, pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      out.push([Number(name), Number(ppid), Number(pgrp)]);
    } catch { /* gone meanwhile */ }
  }
  return out;
}
const childrenOf = (pid) => processes().filter(([, ppid]) => ppid === pid).map(([child]) => child);
const groupMembers = (group) => processes().filter(([, , pgrp]) => pgrp === group).map(([pid]) => pid);

test('the first tools/list holds the tools of two apps, and the end of the client ends them', async () => {
  const appData = makeAppData();
  const shared = join(appData.root, 'Geteilt');
  mkdirSync(shared);
  appData.writeState({
    apps: [
      { name: 'Every Thing', command: 'node', args: [peer('server-everything')], env: {}, enabled: true },
      { name: 'files', command: 'node', args: [peer('server-filesystem'), shared], env: {}, enabled: true },
      { name: 'off', command: 'node', args: [peer('server-everything')], env: {}, enabled: false },
    ],
    // Switches stored for both (an app without any publishes nothing), every tool left on.
    app_permissions: { 'Every Thing': {}, files: {} },
  });
  const { client, transport, stderr } = await connect(appData);
  try {
    const { tools } = await client.listTools();
    const names = tools.map((tool) => tool.name);
    const firstApp = names.findIndex((name) => name.startsWith('tarvo_app_'));
    assert.ok(firstApp > 0, names.join(' '));
    assert.ok(names.slice(firstApp).every((name) => name.startsWith('tarvo_app_')), 'app tools come after Tarvo\'s own');
    for (const name of ['tarvo_app_every_thing_echo', 'tarvo_app_every_thing_get-sum', 'tarvo_app_files_read_text_file',
      'tarvo_app_files_list_directory']) {
      assert.ok(names.includes(name), name);
    }
    assert.ok(!names.some((name) => name.startsWith('tarvo_app_off_')));
    const echo = tools.find((tool) => tool.name === 'tarvo_app_every_thing_echo');
    assert.match(echo.description, /^\[Tarvo · Every Thing\] /);

    const apps = childrenOf(transport.pid);
    assert.equal(apps.length, 2, stderr());
    for (const pid of apps) assert.deepEqual(groupMembers(pid).includes(pid), true);
    await client.close();
    // The server stops its apps when its input ends; each group is empty once it has.
    await until('the app groups empty', () => apps.every((pid) => groupMembers(pid).length === 0)).catch(() => {});
    for (const pid of apps) assert.deepEqual(groupMembers(pid), [], `group ${pid}`);
    assert.match(stderr(), /\[TARVO APP\] Every Thing connected — \d+ tools/);
    assert.match(stderr(), /\[TARVO APP\] Stopped \(all\): Every Thing/);
    assert.match(stderr(), /\[TARVO APP\] Stopped \(all\): files/);
  } finally {
    await client.close().catch(() => {});
    appData.remove();
  }
});

// The catalog puts secrets into arguments ("--figma-api-key={v}", the value after
// "--access-token", a database address with a password), and remote-server bridges take
// headers in many spellings (curl's "-HAuthorization: …", a blank before the colon, a
// scheme alone, "authorization=…", a JSON argument of headers); other credentials stand
// inside a value (curl's "-u user:password", an address's query, a connection string, a
// variable passed through "--env=", a JSON header list), and env values hold headers by
// their content. Added through the desktop's command they are stored sealed and shown
// masked; the page storing the app again as it read it changes nothing, a mask under a
// changed header name or followed by a NUL is refused; and the app started by the stdio
// server gets them as given, byte for byte, while its start line shows the mask.
test('secret arguments are stored sealed, shown masked, and reach only the app', async () => {
  const appData = makeAppData();
  const argvFile = join(appData.root, 'argv.json');
  const envFile = join(appData.root, 'env.json');
  const stateFile = join(appData.appDir, 'tarvo-state.json');
  const headers = '{"headers": {"Authorization": "Bearer tok-json-43"}, "timeout": 5}';
  const args = [toolApp, '--figma-api-key=figd_abc123', '--access-token', 'sbp_token_456',
    'postgresql://alice:pa55word@db.example/mydb', '--port=8080', '-HAuthorization: Bearer tok-short-17',
    '-H', 'Authorization : Bearer tok-blank-23', '-H', 'Bearer tok-alone-29', 'authorization=Bearer tok-equals-31',
    '--headers', headers, '-u', 'alice:pw-user-47', '--user=bob:pw-joined-53', 'https://h/mcp?v=1&token=tok-query-59',
    'Server=db;User Id=sa;Password="pw;conn-61";', '--env=GITHUB_TOKEN=tok-env-67', '[["Authorization", "tok-pair-71"]]'];
  const shownArgs = [toolApp, '********', '--access-token', '********', '********', '--port=8080',
    '-HAuthorization: ********', '-H', 'Authorization : ********', '-H', '********', '********',
    '--headers', '{"headers": {"Authorization": "********"}, "timeout": 5}', '-u', 'alice:********',
    '--user=bob:********', 'https://h/mcp?v=1&token=********', 'Server=db;User Id=sa;Password="********";',
    '--env=GITHUB_TOKEN=********', '[["Authorization", "********"]]'];
  const secrets = ['figd_abc123', 'sbp_token_456', 'pa55word', 'tok-789', 'tok-short-17', 'tok-blank-23',
    'tok-alone-29', 'tok-equals-31', 'tok-json-43', 'pw-user-47', 'pw-joined-53', 'tok-query-59', 'pw;conn-61',
    'tok-env-67', 'tok-pair-71', 'tok-env-json-73', 'tok-env-header-79', 'tok-env-83'];
  // Env values secret by what they hold (AUTHORIZATION also by its name).
  const secretEnv = { MCP_HEADERS: '{"Authorization": "Bearer tok-env-json-73"}',
    HEADERS: 'Authorization: Bearer tok-env-header-79', AUTHORIZATION: 'Bearer tok-env-83' };
  const shownEnv = { MCP_HEADERS: '{"Authorization": "********"}', HEADERS: 'Authorization: ********',
    AUTHORIZATION: '********' };
  const env = { FIGMA_TOKEN: 'tok-789', ...secretEnv, FAKE_ARGV_FILE: argvFile, FAKE_ENV_FILE: envFile,
    FAKE_TOOL_LIST: JSON.stringify([{ name: 'read', description: 'liest' }]) };
  const shim = await startShim(pageDir, appData);
  try {
    assert.equal(await shim.invoke('add_app', { name: 'Figma', command: 'node', args, env }), null);
    const stored = readFileSync(stateFile, 'utf8');
    for (const secret of secrets) assert.ok(!stored.includes(secret), `${secret} in ${stored}`);
    const [shown] = await shim.invoke('get_apps');
    assert.deepEqual(shown.args, shownArgs);
    assert.equal(shown.env.FIGMA_TOKEN, '********');
    for (const [name, value] of Object.entries(shownEnv)) assert.equal(shown.env[name], value, name);

    const before = JSON.parse(stored).apps[0];
    await shim.invoke('add_app', { name: 'Figma', command: 'node', args: shown.args, env: shown.env });
    const after = JSON.parse(readFileSync(stateFile, 'utf8')).apps[0];
    assert.deepEqual(after.args, before.args);
    assert.deepEqual(after.env, before.env);
    // The mask is no value: under another header name it is refused, and nothing changes.
    const renamed = shown.args.map((arg) => arg === 'Authorization : ********' ? 'X-Api-Key: ********' : arg);
    await assert.rejects(shim.invoke('add_app', { name: 'Figma', command: 'node', args: renamed, env: shown.env }),
      (error) => String(error.message || error).includes('Bitte gib den Wert für „X-Api-Key: ********“ ein'));
    assert.deepEqual(JSON.parse(readFileSync(stateFile, 'utf8')).apps[0], after);
    // Nor is it a value with a NUL or a carriage return after it.
    for (const trail of ['\u0000', '\r']) {
      const trailed = shown.args.map((arg) => arg === 'Authorization : ********' ? `Authorization : ********${trail}` : arg);
      await assert.rejects(shim.invoke('add_app', { name: 'Figma', command: 'node', args: trailed, env: shown.env }),
        (error) => String(error.message || error).includes('Bitte gib den Wert für „Authorization : ********“ ein'));
    }
    assert.deepEqual(JSON.parse(readFileSync(stateFile, 'utf8')).apps[0], after);
    await shim.invoke('set_app_permissions', { name: 'Figma', perms: {} });
    for (const secret of secrets) assert.ok(!shim.stderr().includes(secret), secret);
  } finally {
    await shim.stop();
  }

  const { client, stderr } = await connect(appData);
  try {
    const names = (await client.listTools()).tools.map((tool) => tool.name);
    assert.ok(names.includes('tarvo_app_figma_read'), stderr());
    assert.deepEqual(JSON.parse(readFileSync(argvFile, 'utf8')), args.slice(1));
    const childEnv = JSON.parse(readFileSync(envFile, 'utf8'));
    for (const [name, value] of Object.entries({ FIGMA_TOKEN: 'tok-789', ...secretEnv })) {
      assert.equal(childEnv[name], value, name);
    }
    const quoted = shownArgs.map((arg) => '"' + arg.replace(/"/g, '\\"') + '"').join(', ');
    assert.ok(stderr().includes('[TARVO APP] Starting: Figma (node [' + quoted + '])\n'), stderr());
    for (const secret of secrets) assert.ok(!stderr().includes(secret), secret);
  } finally {
    await client.close().catch(() => {});
    appData.remove();
  }
});

// A real server echoes a rejected key in its error output. The self-test's answer and its
// log lines show that output with the app's own secrets masked (values of at least four
// characters; shorter ones, which occur everywhere, stay).
test('the self-test masks the app\'s own secrets in what the app says', async () => {
  const appData = makeAppData();
  const shim = await startShim(pageDir, appData);
  const rows = [
    { args: [], env: { API_KEY: 'sk-live-abcdef' }, say: 'Error: invalid API key sk-live-abcdef (401)',
      answer: 'Error: invalid API key ******** (401)', secrets: ['sk-live-abcdef'] },
    { args: ['--figma-api-key=figd_abc123', '--token', 'tok-98765'], env: {}, say: 'bad key figd_abc123, token tok-98765',
      answer: 'bad key ********, token ********', secrets: ['figd_abc123', 'tok-98765'] },
    { args: [], env: { TOKEN: 'abc', HOST: 'db.example' }, say: 'token abc rejected by db.example',
      answer: 'token abc rejected by db.example', secrets: [] },
  ];
  try {
    for (const row of rows) {
      const env = { ...row.env, FAKE_SAY: row.say, TARVO_SELFTEST: '1' };
      await assert.rejects(shim.invoke('test_app', { command: 'node', args: [oneOffApp, 'say', ...row.args], env }),
        (error) => error.message === `test_app: ${row.answer}`);
      assert.ok(shim.stderr().includes(`| stderr: ${row.answer}\n`), shim.stderr());
    }
    for (const secret of rows.flatMap((row) => row.secrets)) assert.ok(!shim.stderr().includes(secret), secret);
  } finally {
    await shim.stop();
    appData.remove();
  }
});
