// A small MCP server over stdio that behaves the way real apps rarely do, chosen by its
// first argument. Its tools are named by FAKE_TOOLS (comma-separated, default "echo"),
// and each tool's description carries the process id, so a test can find the process.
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

readline.createInterface({ input: process.stdin }).on('line', (line) => {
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
  if (mode === 'late') {
    setTimeout(() => send(reply(request)), 2500);
    return;
  }
  send(reply(request));
});
