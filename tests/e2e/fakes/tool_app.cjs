// A small MCP server over stdio whose tools/list answers the tools given as JSON in
// FAKE_TOOL_LIST (an array of {name, description}); a tools/call answers "called <name>".
// With FAKE_ARGV_FILE set it writes its arguments there (a JSON array) as it starts, with
// FAKE_ENV_FILE its environment (a JSON object).
'use strict';
const fs = require('node:fs');
const readline = require('node:readline');

if (process.env.FAKE_ARGV_FILE) fs.writeFileSync(process.env.FAKE_ARGV_FILE, JSON.stringify(process.argv.slice(2)));
if (process.env.FAKE_ENV_FILE) fs.writeFileSync(process.env.FAKE_ENV_FILE, JSON.stringify(process.env));

const tools = JSON.parse(process.env.FAKE_TOOL_LIST || '[]')
  .map((tool) => ({ inputSchema: { type: 'object', properties: {} }, ...tool }));
const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  let request;
  try { request = JSON.parse(line); } catch { return; }
  if (request.id === undefined) return;
  if (request.method === 'initialize') {
    send({ jsonrpc: '2.0', id: request.id, result: { protocolVersion: '2024-11-05', capabilities: { tools: {} }, serverInfo: { name: 'tool-app', version: '1' } } });
  } else if (request.method === 'tools/list') {
    send({ jsonrpc: '2.0', id: request.id, result: { tools } });
  } else {
    send({ jsonrpc: '2.0', id: request.id, result: { content: [{ type: 'text', text: `called ${request.params && request.params.name}` }] } });
  }
});
