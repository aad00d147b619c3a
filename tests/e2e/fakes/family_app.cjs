// A small MCP server over stdio with a family of its own: at start it runs `sleep 1000`
// in its process group, as apps run helpers, and writes the helper's process id to
// FAKE_HELPER_PID_FILE. Its tools: "echo" answers "called echo"; "huge" answers one line
// of FAKE_HUGE_BYTES bytes (more than any reader should keep).
'use strict';
const { spawn } = require('node:child_process');
const { writeFileSync } = require('node:fs');
const readline = require('node:readline');

const helper = spawn('sleep', ['1000'], { stdio: 'ignore' });
if (process.env.FAKE_HELPER_PID_FILE) writeFileSync(process.env.FAKE_HELPER_PID_FILE, String(helper.pid));

const tools = ['echo', 'huge'].map((name) => ({ name, description: name, inputSchema: { type: 'object', properties: {} } }));
const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  let request;
  try { request = JSON.parse(line); } catch { return; }
  if (request.id === undefined) return;
  if (request.method === 'initialize') {
    send({ jsonrpc: '2.0', id: request.id, result: { protocolVersion: '2024-11-05', capabilities: { tools: {} }, serverInfo: { name: 'family', version: '1' } } });
  } else if (request.method === 'tools/list') {
    send({ jsonrpc: '2.0', id: request.id, result: { tools } });
  } else if (request.params && request.params.name === 'huge') {
    const text = 'x'.repeat(Number(process.env.FAKE_HUGE_BYTES || 70 * 1024 * 1024));
    send({ jsonrpc: '2.0', id: request.id, result: { content: [{ type: 'text', text }] } });
  } else {
    send({ jsonrpc: '2.0', id: request.id, result: { content: [{ type: 'text', text: `called ${request.params && request.params.name}` }] } });
  }
});
