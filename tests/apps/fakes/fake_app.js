// A small MCP server over stdio that behaves the way real apps rarely do, chosen by its
// first argument. Its tools are named by FAKE_TOOLS (comma-separated, default "echo"),
// and each tool's description carries the process id, so a test can find the process.
// A tools/call is appended to FAKE_CALL_LOG (when set) and behaves as its argument "do"
// says (see toolCall).
'use strict';
const { spawn } = require('node:child_process');
const readline = require('node:readline');

const mode = process.argv[2] || 'plain';
const tools = (process.env.FAKE_TOOLS || 'echo').split(',').map((name) => ({
  name,
  description: `pid ${process.pid}`,
  inputSchema: { type: 'object', properties: {} },
}));
const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');

// A forwarded tool call: true when it answered (or chose never to).
function toolCall(request) {
  const args = (request.params && request.params.arguments) || {};
  if (process.env.FAKE_CALL_LOG) {
    require('node:fs').appendFileSync(process.env.FAKE_CALL_LOG, `${process.pid} ${request.params.name} ${JSON.stringify(args)}\n`);
  }
  const result = { content: [{ type: 'text', text: `called ${request.params.name}` }], isError: false, extra: { kept: true } };
  switch (args.do) {
    case 'own-request':  // a request of the app's own under the same id, and a notification, before the reply
      send({ jsonrpc: '2.0', id: request.id, method: 'sampling/createMessage', params: {} });
      send({ jsonrpc: '2.0', method: 'notifications/message', params: { level: 'info', data: 'busy' } });
      send({ jsonrpc: '2.0', id: 5, result: { wrong: true } });
      break;
    case 'error': send({ jsonrpc: '2.0', id: request.id, error: { code: -1, message: 'kaputt' } }); return true;
    case 'tool-error':  // the tool's own failure, in its result
      send({ jsonrpc: '2.0', id: request.id, result: { content: [{ type: 'text', text: 'nicht gefunden' }], isError: true } });
      return true;
    case 'empty': send({ jsonrpc: '2.0', id: request.id }); return true;
    case 'late': setTimeout(() => send({ jsonrpc: '2.0', id: request.id, result }), args.ms || 1000); return true;
    case 'exit': process.exit(0);
    case 'never': return true;
    case 'huge':  // an answer line of one byte more than 64 MiB of text
      send({ jsonrpc: '2.0', id: request.id, result: { content: [{ type: 'text', text: 'x'.repeat(64 * 1024 * 1024) }] } });
      return true;
  }
  send({ jsonrpc: '2.0', id: request.id, result });
  return true;
}

function reply(request) {
  if (request.method === 'initialize') {
    if (mode === 'error') return { jsonrpc: '2.0', id: request.id, error: { code: -32600, message: 'nope' } };
    return { jsonrpc: '2.0', id: request.id, result: { protocolVersion: '2024-11-05', capabilities: { tools: {} }, serverInfo: { name: 'fake', version: '1' } } };
  }
  if (request.method === 'tools/list') {
    if (mode === 'notools') return { jsonrpc: '2.0', id: request.id, result: { tools: 'none' } };
    return { jsonrpc: '2.0', id: request.id, result: { tools } };
  }
  return { jsonrpc: '2.0', id: request.id, result: { content: [] } };
}

if (mode === 'exit') process.exit(0);
if (mode === 'tree') {
  // A helper of the app's own, in the app's process group, that would outlive it.
  spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)'], { stdio: 'ignore' });
}

const lines = readline.createInterface({ input: process.stdin });
lines.on('line', (line) => {
  if (!line.trim()) return;
  const request = JSON.parse(line);
  if (request.id === undefined) return;  // the initialized notification
  if (mode === 'silent') return;
  if (mode === 'logs') {
    process.stdout.write('starting up...\n\n   \n');
    send({ jsonrpc: '2.0', method: 'notifications/message', params: { level: 'info', data: 'hello' } });
    process.stdout.write('[1, 2, 3]\n"text"\n{not json\n');
  }
  if (mode === 'request') send({ jsonrpc: '2.0', id: 7, method: 'roots/list' });
  if (mode === 'chatty') {
    for (let i = 0; i < 250; i++) process.stdout.write(`log line ${i}\n`);
  }
  if (mode === 'long') process.stdout.write('x'.repeat(2 * 1024 * 1024) + '\n');
  if (mode === 'huge') process.stdout.write('x'.repeat(64 * 1024 * 1024 + 1) + '\n');
  if (request.method === 'tools/call' && toolCall(request)) return;
  if (mode === 'late') {
    setTimeout(() => send(reply(request)), 2500);
    return;
  }
  send(reply(request));
  // 'deaf': reads nothing more once started (and stays), so a large request fills its
  // input pipe.
  if (mode === 'deaf' && request.method === 'tools/list') {
    lines.pause();
    setInterval(() => {}, 1000);
  }
});
