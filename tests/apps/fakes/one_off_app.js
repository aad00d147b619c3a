// A child for the desktop's one-off app commands (set-up, tool probe, self-test), whose
// behaviour is chosen by its first argument. It writes its process id to FAKE_PID_FILE
// when that is set, so a test can check that no process of its group is left behind.
'use strict';
const fs = require('node:fs');
const readline = require('node:readline');

const mode = process.argv[2] || 'ok';
if (process.env.FAKE_PID_FILE) fs.writeFileSync(process.env.FAKE_PID_FILE, String(process.pid));

const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');
// What the app says: FAKE_SAY, or FAKE_SAY_BASE64 decoded, so that a text that holds a
// secret (an address with a password) need not be an env value that is secret itself.
const say = () => (process.env.FAKE_SAY_BASE64 !== undefined
  ? Buffer.from(process.env.FAKE_SAY_BASE64, 'base64').toString('utf8') : process.env.FAKE_SAY);
const initializeReply = (id, serverInfo) => ({
  jsonrpc: '2.0', id, result: { protocolVersion: '2024-11-05', capabilities: { tools: {} }, ...(serverInfo ? { serverInfo } : {}) },
});

// ---- set-up commands: run to their end ----
const setups = {
  'setup-ok': () => { process.stdout.write('installing...\n'); process.stderr.write('npm warn deprecated thing\n'); process.exit(0); },
  'setup-fail': () => { process.stderr.write('Authorization: Bearer sk-live-1234567890 refused\n'); process.exit(1); },
  'setup-quiet-fail': () => process.exit(1),
  'setup-exit3': () => { process.stderr.write('x'.repeat(400)); process.exit(3); },
  'setup-signal': () => process.kill(process.pid, 'SIGKILL'),
  // Far more than a pipe holds on both streams: must neither block nor be kept whole.
  'setup-flood': () => {
    const block = 'y'.repeat(1024 * 1024);
    for (let i = 0; i < 8; i++) { fs.writeSync(1, block); fs.writeSync(2, block); }
    process.exit(0);
  },
  'setup-hang': () => setInterval(() => {}, 1000),
  // Prints its arguments, one per line, on standard error and fails, so the test sees them.
  'setup-args': () => { process.stderr.write(process.argv.slice(3).join('\n')); process.exit(2); },
};
if (setups[mode]) {
  setups[mode]();
} else {
  // ---- MCP children: initialize (and tools/list for the probe) ----
  const selftestLine = 'TARVO-SELBSTTEST:auth:Kein Zugang, Authorization: Bearer abcdefghijklmnop';
  const early = {
    'exit3': () => { process.stderr.write('npm error could not determine executable to run\n\n  \n'); process.exit(3); },
    'exit3-quiet': () => process.exit(3),
    // What a shell would say for a missing program: only a failed start picks the install text.
    'notfound-words': () => { process.stderr.write('sh: 1: foo: not found\n'); process.exit(127); },
    'signal': () => { process.stderr.write('about to crash\n'); process.kill(process.pid, 'SIGKILL'); },
    'silent-talking': () => process.stderr.write('warte auf den Browser...\nnoch nicht bereit\n'),
    'logfirst': () => process.stdout.write('Server is starting\n'),
    // A server that rejects its key at start and says so, key and all (FAKE_SAY).
    'say': () => { process.stderr.write(`${say()}\n`); process.exit(1); },
  };
  if (early[mode]) early[mode]();
  readline.createInterface({ input: process.stdin }).on('line', (line) => {
    if (!line.trim()) return;
    const request = JSON.parse(line);
    if (request.id === undefined) return;  // the initialized notification
    if (mode.startsWith('silent')) return;
    if (request.method === 'initialize') {
      if (mode === 'rpc-error') return send({ jsonrpc: '2.0', id: request.id, error: { code: -32000, message: 'Token fehlt' } });
      if (mode === 'rpc-say') return send({ jsonrpc: '2.0', id: request.id, error: { code: -32000, message: say() } });
      if (mode === 'error-without-message') return send({ jsonrpc: '2.0', id: request.id, error: { code: 1 }, result: { serverInfo: { name: 'odd' } } });
      if (mode === 'selftest') {
        process.stderr.write(`starting\n${selftestLine}\nlater line\n`);
        // The reply only once the error output is on its way.
        return setTimeout(() => send(initializeReply(request.id, { name: 'fake', version: '1' })), 100);
      }
      if (mode === 'no-server-info') return send(initializeReply(request.id, null));
      // The client name and TARVO_SELFTEST come back in the server's name.
      const client = request.params.clientInfo.name;
      return send(initializeReply(request.id, { name: `fake for ${client} ${process.env.TARVO_SELFTEST || '-'}`, version: '1' }));
    }
    if (request.method === 'tools/list') {
      if (mode === 'tools-error') return send({ jsonrpc: '2.0', id: request.id, error: { code: -32601, message: 'no' } });
      if (mode === 'tools-not-array') return send({ jsonrpc: '2.0', id: request.id, result: { tools: { odd: true } } });
      // The env (and for "ok-args" the further arguments) as the probe passed them, in the
      // tool's description.
      if (mode === 'ok-args') {
        const description = `key=${process.env.API_KEY} args=${process.argv.slice(3).join(' ')}`;
        return send({ jsonrpc: '2.0', id: request.id, result: { tools: [{ name: 'echo', description, inputSchema: { type: 'object' } }] } });
      }
      return send({ jsonrpc: '2.0', id: request.id, result: { tools: [{ name: 'echo', description: `key=${process.env.API_KEY}`, inputSchema: { type: 'object' } }] } });
    }
  });
}
