// The AI clients' entries as the clients meet them: the files written by the commands are
// read by real parsers (JSON.parse in a separate node, smol-toml, yaml), the official SDK's
// stdio client starts exactly the "command" and "args" of the written Claude entry and
// lists the program's tools, pausing the client makes that server refuse its calls, and
// Codex's file is changed only where the edit reads back as intended, and an entry written
// by an app that runs with folders of its own carries them in its "env", so that a client
// starting it with a small environment reaches the same shares.
// The commands run in a small stand-in for the desktop app (TARVO_CLIENT_ENTRY_TOOL) that
// is also the MCP server its entries name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parse as parseToml } from 'smol-toml';
import { parse as parseYaml } from 'yaml';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const here = dirname(fileURLToPath(import.meta.url));
const tool = process.env.TARVO_CLIENT_ENTRY_TOOL ?? resolve(here, '../../build/tests/tarvo_client_entry_tool');

// A temporary home. The app's folders are the ones a server started with HOME alone
// computes (so entries carry no "env"), or with `ownFolders` an app-data folder and a
// configuration folder outside the home folder.
function makeHome({ ownFolders = false } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'tarvo-ki-'));
  const home = join(root, 'home');
  const appdata = ownFolders ? join(root, 'appdata') : join(home, '.local/share');
  const config = ownFolders ? join(root, 'config') : join(home, '.config');
  mkdirSync(join(appdata, 'studio.velmar.zub'), { recursive: true });
  mkdirSync(home, { recursive: true });
  const env = { HOME: home, APPDATA: appdata, XDG_CONFIG_HOME: config, PATH: process.env.PATH };
  return {
    root,
    home,
    appDir: join(appdata, 'studio.velmar.zub'),
    config,
    env,
    run(command, args = {}) {
      const out = execFileSync(tool, [command, JSON.stringify(args)], { env, encoding: 'utf8' });
      return JSON.parse(out);
    },
    remove() {
      rmSync(root, { recursive: true, force: true });
    },
  };
}

function put(path, text) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

test('written client files are accepted by real parsers', () => {
  const t = makeHome();
  try {
    put(join(t.home, '.cursor/mcp.json'), '{"mcpServers": {"velmar-zub": {}, "other": {"command": "o"}}, "z": "ü"}');
    put(join(t.home, '.codex/config.toml'),
      'model = "o3"\r\n\r\n[mcp_servers.tarvo]\r\ncommand = "old"\r\n[mcp_servers.tarvo.env]\r\nK = "v"\r\n' +
      '[mcp_servers.fs]\r\ncommand = "npx"\r\nargs = ["-y", "x"]\r\n');
    for (const id of ['claude', 'codex', 'copilot', 'cursor', 'gemini']) {
      const answer = t.run('generate_mcp_config', { kiId: id });
      assert.ok(answer.ok, JSON.stringify(answer));
    }
    const jsonFiles = {
      claude: join(t.home, '.config/Claude/claude_desktop_config.json'),
      copilot: join(t.home, '.config/Code/User/mcp.json'),
      cursor: join(t.home, '.cursor/mcp.json'),
      gemini: join(t.home, '.gemini/settings.json'),
    };
    for (const [id, path] of Object.entries(jsonFiles)) {
      // A separate node reads it, as the client would.
      execFileSync(process.execPath, ['-e', 'JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"))', path]);
      const root = JSON.parse(readFileSync(path, 'utf8'));
      const section = id === 'copilot' ? root.servers : root.mcpServers;
      assert.deepEqual(section.tarvo.args, ['--mcp', `--ki=${id}`]);
      assert.equal(section.tarvo.command, tool);
      assert.equal(section.tarvo.type, id === 'copilot' || id === 'cursor' ? 'stdio' : undefined);
    }
    const cursor = JSON.parse(readFileSync(jsonFiles.cursor, 'utf8'));
    assert.deepEqual(Object.keys(cursor.mcpServers), ['other', 'tarvo']);
    assert.equal(cursor.z, 'ü');

    const codex = parseToml(readFileSync(join(t.home, '.codex/config.toml'), 'utf8'));
    assert.equal(codex.model, 'o3');
    assert.deepEqual({ ...codex.mcp_servers.tarvo }, { command: tool, args: ['--mcp', '--ki=codex'] });
    assert.deepEqual({ ...codex.mcp_servers.fs }, { command: 'npx', args: ['-y', 'x'] });
    assert.match(readFileSync(join(t.home, '.codex/config.toml.tarvo-backup'), 'utf8'), /\r\n\[mcp_servers\.tarvo\.env\]/);

    // Own connections in YAML, both forms, around comments and other servers.
    const hermes = join(t.home, '.hermes/config.yaml');
    put(hermes, '# my settings\nmodel: x\nmcp_servers:\n  # a comment\n  web:\n    command: web-mcp\n  tarvo:\n    command: old\nlater: 1\n');
    assert.ok(t.run('write_custom_mcp_config',
      { configPath: '~/.hermes/config.yaml', kiId: "custom_it's", fmt: 'yaml', serverKey: 'mcp_servers', extra: 'stdio' }).ok);
    const map = parseYaml(readFileSync(hermes, 'utf8'));
    assert.deepEqual(map.mcp_servers.tarvo, { type: 'stdio', command: tool, args: ['--mcp', "--ki=custom_it's"] });
    assert.deepEqual(map.mcp_servers.web, { command: 'web-mcp' });
    assert.equal(map.later, 1);

    const cont = join(t.home, '.continue/config.yaml');
    put(cont, 'name: mine\nmcpServers:\n  - name: files\n    command: fs\n  - name: TARVO\n    command: old\n    args:\n      - a\n');
    assert.ok(t.run('write_custom_mcp_config',
      { configPath: '$HOME/.continue/config.yaml', kiId: 'custom_c', fmt: 'yamlList', serverKey: 'mcpServers', extra: '' }).ok);
    const list = parseYaml(readFileSync(cont, 'utf8'));
    assert.deepEqual(list.mcpServers, [
      { name: 'Tarvo', type: 'stdio', command: tool, args: ['--mcp', '--ki=custom_c'] },
      { name: 'files', command: 'fs' },
    ]);
    assert.ok(t.run('remove_custom_mcp_config', { configPath: cont, fmt: 'yamlList', serverKey: 'mcpServers' }).ok);
    assert.deepEqual(parseYaml(readFileSync(cont, 'utf8')).mcpServers, [{ name: 'files', command: 'fs' }]);
  } finally {
    t.remove();
  }
});

test("the SDK client starts the written Claude entry, and pausing Claude makes the gate refuse", async () => {
  const t = makeHome();
  let client;
  try {
    assert.ok(t.run('generate_mcp_config', { kiId: 'claude' }).ok);
    const config = JSON.parse(readFileSync(join(t.home, '.config/Claude/claude_desktop_config.json'), 'utf8'));
    const entry = config.mcpServers.tarvo;
    const transport = new StdioClientTransport({ command: entry.command, args: entry.args, env: t.env, stderr: 'pipe' });
    client = new Client({ name: 'claude-like', version: '1.0.0' });
    await client.connect(transport);
    const names = (await client.listTools()).tools.map((x) => x.name);
    for (const name of ['tarvo_read_file', 'tarvo_list_files', 'tarvo_write_file']) assert.ok(names.includes(name), names.join(','));

    assert.deepEqual(t.run('toggle_ki_enabled', { kiId: 'claude', enabled: false }), { ok: null });
    const paused = (await client.listTools()).tools.map((x) => x.name);
    assert.deepEqual(paused, ['tarvo_ki_pausiert']);
    await assert.rejects(client.callTool({ name: 'tarvo_list_files', arguments: { path: t.home } }), (e) => e.code === -32001);
    // The entry is still there; resuming gives the tools back.
    assert.ok(JSON.parse(readFileSync(join(t.home, '.config/Claude/claude_desktop_config.json'), 'utf8')).mcpServers.tarvo);
    assert.deepEqual(t.run('toggle_ki_enabled', { kiId: 'claude', enabled: true }), { ok: null });
    assert.ok((await client.listTools()).tools.map((x) => x.name).includes('tarvo_read_file'));
  } finally {
    await client?.close();
    t.remove();
  }
});

// Codex's config.toml through the command, read back by smol-toml: the user's tables and
// keys stay and our entry is set; an edit that would break or change the file (found by
// the program's own TOML reader) is refused with "MANUELL:" and the file stays byte for
// byte, without a backup.
test("Codex's file is written only where a TOML reader finds the edit sound", () => {
  const t = makeHome();
  try {
    const path = join(t.home, '.codex/config.toml');
    const tarvo = { command: tool, args: ['--mcp', '--ki=codex'] };
    const rows = [
      ['multi-line basic string holding our header',
        'model = "o3"\ninstructions = """\nBeispiel:\n[mcp_servers.tarvo]\ncommand = "x"\n"""\n\n[mcp_servers.fs]\ncommand = "npx"\n'],
      ['multi-line literal string holding our header', "instructions = '''\n[mcp_servers.tarvo.env]\nKEY = 1\n'''\nmodel = \"o3\"\n"],
      ['old own section holding a multi-line string with a bracket line',
        '[mcp_servers.tarvo]\ncommand = "old"\nnotes = """\n[siehe unten]\nerste Zeile\n"""\n\n[other]\nx = 1\n'],
      ['our entry as dotted keys', 'mcp_servers.tarvo.command = "old"\nmodel = "o3"\n'],
      ['our entry as an inline table', '[mcp_servers]\ntarvo = { command = "old" }\n'],
      ['our name as an array of tables', '[[mcp_servers.tarvo]]\ncommand = "old"\n'],
      ['not TOML', 'model = \n'],
      ['old own section holding a multi-line string',
        'a = 1\n[mcp_servers.tarvo]\ncommand = "old"\nnotes = """\nerste Zeile\n"""\n[b]\nc = 2\n',
        { a: 1, b: { c: 2 }, mcp_servers: { tarvo } }],
      ['another server as an inline table', '[mcp_servers]\nfs = { command = "npx", args = ["-y"] } # mine\n',
        { mcp_servers: { fs: { command: 'npx', args: ['-y'] }, tarvo } }],
      ['another server as dotted keys', 'mcp_servers.fs.command = "npx"\n', { mcp_servers: { fs: { command: 'npx' }, tarvo } }],
      ['arrays of tables around our section',
        '[[profiles]]\nname = "a"\n[mcp_servers.tarvo]\ncommand = "old"\n[[profiles]]\nname = "b"\n',
        { profiles: [{ name: 'a' }, { name: 'b' }], mcp_servers: { tarvo } }],
      ['CRLF lines with a multi-line string', 'a = """x\r\ny"""\r\n[mcp_servers.tarvo]\r\ncommand = "old"\r\n',
        { a: 'x\ny', mcp_servers: { tarvo } }],
    ];
    for (const [name, text, expected] of rows) {
      put(path, text);
      rmSync(`${path}.tarvo-backup`, { force: true });
      const answer = t.run('generate_mcp_config', { kiId: 'codex' });
      if (expected === undefined) {
        assert.match(answer.error ?? '', /^MANUELL: .*Tarvo aendert sie nicht\.$/, `${name}: ${JSON.stringify(answer)}`);
        assert.equal(readFileSync(path, 'utf8'), text, name);
        assert.throws(() => readFileSync(`${path}.tarvo-backup`), /ENOENT/, name);
      } else {
        assert.ok(answer.ok, `${name}: ${JSON.stringify(answer)}`);
        assert.deepEqual(JSON.parse(JSON.stringify(parseToml(readFileSync(path, 'utf8')))), expected, name);
        assert.equal(readFileSync(`${path}.tarvo-backup`, 'utf8'), text, name);
      }
    }
  } finally {
    t.remove();
  }
});

// The desktop app runs with its own APPDATA and XDG_CONFIG_HOME; a client starts the
// servers of its file with HOME and PATH only (plus the entry's "env"). Every entry form
// names exactly those two variables, and the server started from each written file finds
// the app's shared folder instead of "Keine Tarvo-Ordner konfiguriert.".
test('an entry written by an app with folders of its own carries them, and its server reaches the same shares', async () => {
  const t = makeHome({ ownFolders: true });
  try {
    const shared = join(t.root, 'Projekte');
    mkdirSync(shared);
    writeFileSync(join(t.appDir, 'tarvo-state.json'), JSON.stringify({
      items: [{ type: 'folder', name: 'Projekte', path: shared, kiActive: true }], permissions: { [shared]: 'yellow' },
    }));
    const wanted = { APPDATA: t.env.APPDATA, XDG_CONFIG_HOME: t.config };
    for (const id of ['claude', 'codex']) assert.ok(t.run('generate_mcp_config', { kiId: id }).ok, id);
    const own = (configPath, fmt, extra) => assert.ok(t.run('write_custom_mcp_config',
      { configPath, kiId: 'custom_x', fmt, serverKey: fmt === 'json' ? 'context_servers' : 'mcpServers', extra }).ok, configPath);
    own('~/.zed/settings.json', 'json', '');
    own('~/.jan/mcp.json', 'json', 'jan');
    own('~/.hermes/config.yaml', 'yaml', 'stdio');
    own('~/.continue/config.yaml', 'yamlList', '');
    const read = (rel) => readFileSync(join(t.home, rel), 'utf8');
    const entries = {
      claude: JSON.parse(readFileSync(join(t.config, 'Claude/claude_desktop_config.json'), 'utf8')).mcpServers.tarvo,
      codex: parseToml(read('.codex/config.toml')).mcp_servers.tarvo,
      zed: JSON.parse(read('.zed/settings.json')).context_servers.tarvo,
      jan: JSON.parse(read('.jan/mcp.json')).context_servers.tarvo,
      hermes: parseYaml(read('.hermes/config.yaml')).mcpServers.tarvo,
      continue: parseYaml(read('.continue/config.yaml')).mcpServers[0],
    };
    assert.equal(entries.jan.active, true);
    for (const [name, entry] of Object.entries(entries)) {
      assert.deepEqual({ ...entry.env }, wanted, name);
      const transport = new StdioClientTransport({
        command: entry.command, args: entry.args, env: { HOME: t.home, PATH: process.env.PATH, ...entry.env }, stderr: 'pipe',
      });
      const client = new Client({ name: `${name}-like`, version: '1.0.0' });
      try {
        await client.connect(transport);
        const answer = await client.callTool({ name: 'tarvo_list_root_folders', arguments: {} });
        assert.match(answer.content.map((c) => c.text).join('\n'), /Projekte/, name);
      } finally {
        await client.close();
      }
    }
  } finally {
    t.remove();
  }
});
