// The remote and tunnel commands through the real command handler of the shell (the
// bridge shim), with a fake tunnel client whose digest is the expected one: every command
// answers, the official SDK's Streamable-HTTP client reaches the remote mode through the
// fake tunnel's forwarding, stop ends and reaps the children, and the tray's quit ends
// them before the process ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { chmodSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { makeAppData, freePort, tarvoBinary } from './harness.js';
import { startShim } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));

// The live children of `pid`: [{ pid, cmdline }].
function childrenOf(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) !== pid || fields[0] === 'Z') continue;
      out.push({ pid: Number(entry), cmdline: readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0') });
    } catch {
      // ended meanwhile
    }
  }
  return out;
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

test('remote and tunnel commands over the shell, the SDK through the tunnel, quit from the tray', async () => {
  const appData = makeAppData();
  const script = readFileSync(resolve(here, 'fakes/fake_tunnel_client.cjs'));
  const client = join(appData.appDir, 'cloudflared');
  writeFileSync(client, script);
  chmodSync(client, 0o755);
  const argsFile = join(appData.root, 'client-args.json');
  const remotePort = await freePort();
  const shim = await startShim(resolve(here, 'fixtures/shim'), {
    env: {
      ...appData.env,
      TARVO_BINARY: tarvoBinary,
      TARVO_SHIM_REMOTE_PORT: String(remotePort),
      TARVO_QUICK_TUNNEL_DOMAIN: 'tunnel.test',
      TARVO_CLOUDFLARED_SHA256: createHash('sha256').update(script).digest('hex'),
      // Nothing may be fetched: the client in place is the checked one.
      TARVO_CLOUDFLARED_HOST: 'http://127.0.0.1:9',
      FAKE_CLIENT_ARGS: argsFile,
    },
  });
  const { invoke } = shim;
  try {
    assert.equal(await invoke('check_cloudflared'), true);
    assert.equal(await invoke('download_cloudflared'), null);
    assert.equal(await invoke('get_chatgpt_tunnel_url'), null);
    assert.equal(await invoke('is_chatgpt_tunnel_active'), false);
    assert.equal(await invoke('get_chatgpt_local_url'), null);
    assert.equal(await invoke('is_chatgpt_local_active'), false);
    const stable = await invoke('get_chatgpt_stable_url');
    const token = stable.match(/^http:\/\/localhost:9801\/mcp\/([0-9a-f]{32})$/)[1];

    const address = await invoke('start_chatgpt_tunnel');
    const match = address.match(/^https:\/\/fake-tunnel-(\d+)\.tunnel\.test\/mcp\/([0-9a-f]{32})$/);
    assert.ok(match, address);
    assert.equal(match[2], token);
    assert.equal(await invoke('get_chatgpt_tunnel_url'), address);
    assert.equal(await invoke('is_chatgpt_tunnel_active'), true);
    assert.deepEqual(JSON.parse(readFileSync(argsFile, 'utf8')), [
      'tunnel', '--url', `http://localhost:${remotePort}`, '--no-autoupdate', '--http-host-header', 'localhost',
    ]);
    // The remote server and the tunnel client, neither with the token on its command line.
    const started = childrenOf(shim.pid);
    assert.equal(started.length, 2, JSON.stringify(started));
    for (const child of started) assert.ok(!child.cmdline.join(' ').includes(token), child.cmdline.join(' '));
    assert.ok(!shim.stderr().includes(token));

    // The local mode shares the running server.
    assert.equal(await invoke('start_chatgpt_local'), `http://localhost:${remotePort}/mcp/${token}`);
    assert.equal(await invoke('get_chatgpt_local_url'), `http://localhost:${remotePort}/mcp/${token}`);
    assert.equal(await invoke('is_chatgpt_local_active'), true);
    assert.equal(childrenOf(shim.pid).length, 2);

    // The SDK client through the fake tunnel's forwarded address: the public name stands
    // for the fake's loopback port, and the fake sends "Host: localhost" on.
    const sdk = new Client({ name: 'tunnel-e2e', version: '1.0.0' });
    await sdk.connect(new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${match[1]}/mcp/${token}`)));
    const { tools } = await sdk.listTools();
    assert.ok(tools.some((t) => t.name === 'tarvo_read_file'), JSON.stringify(tools.map((t) => t.name)));
    await sdk.close();
    const status = await invoke('get_chatgpt_handshake_status');
    assert.equal(status.handshake_ok, true);
    assert.equal(status.server_active, true);

    // Stopping the tunnel ends its client and keeps the server for the local mode.
    const [server] = childrenOf(shim.pid).filter((c) => c.cmdline.includes('--mcp-remote'));
    const [tunnel] = childrenOf(shim.pid).filter((c) => !c.cmdline.includes('--mcp-remote'));
    assert.equal(await invoke('stop_chatgpt_tunnel'), null);
    assert.ok(!alive(tunnel.pid));
    assert.ok(alive(server.pid));
    assert.equal(await invoke('get_chatgpt_tunnel_url'), null);
    assert.equal(await invoke('stop_chatgpt_local'), null);
    assert.ok(!alive(server.pid));
    assert.deepEqual(childrenOf(shim.pid), []);

    const reset = await invoke('reset_chatgpt_token');
    assert.notEqual(reset, stable);
    assert.equal(await invoke('get_chatgpt_stable_url'), reset);

    // Quit from the tray with both running: the children end before the process does.
    await invoke('start_chatgpt_tunnel');
    await invoke('start_chatgpt_local');
    const running = childrenOf(shim.pid);
    assert.equal(running.length, 2, JSON.stringify(running) + shim.stderr());
    const exited = new Promise((done) => shim.child.once('exit', (code) => done(code)));
    const res = await fetch(shim.url + '__tarvo/tray', { method: 'POST', body: JSON.stringify({ id: 'quit' }) });
    assert.equal(await res.json(), 'quit');
    for (const child of running) assert.ok(!alive(child.pid), `still running: ${child.cmdline.join(' ')}`);
    assert.equal(await exited, 0);
    assert.match(shim.stderr(), /\[TARVO\] ChatGPT Tunnel gestoppt\.\n(.*\n)*\[TARVO\] ChatGPT Local Mode gestoppt\./);
  } finally {
    await shim.stop();
    appData.remove();
  }
});
