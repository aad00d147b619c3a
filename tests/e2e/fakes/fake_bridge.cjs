// A stand-in for a social bridge's server.js: a small MCP server over stdio whose one
// tool "whoami" tells, in its description, the account it was started for
// (TARVO_PROVIDER/TARVO_ACCOUNT) and whether any variable of its environment carries one
// of the test's tokens (they all begin "TOKEN-").
'use strict';
const readline = require('node:readline');

const leaked = Object.values(process.env).some((value) => value.includes('TOKEN-'));
const who = `${process.env.TARVO_PROVIDER}/${process.env.TARVO_ACCOUNT} token-in-env=${leaked}`;
const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (!line.trim()) return;
  const request = JSON.parse(line);
  if (request.id === undefined) return;  // the initialized notification
  if (request.method === 'initialize') {
    send({ jsonrpc: '2.0', id: request.id, result: { protocolVersion: '2024-11-05', capabilities: { tools: {} },
      serverInfo: { name: 'fake-bridge', version: '1' } } });
  } else if (request.method === 'tools/list') {
    send({ jsonrpc: '2.0', id: request.id, result: { tools: [
      { name: 'whoami', description: who, inputSchema: { type: 'object', properties: {} } }] } });
  } else {
    send({ jsonrpc: '2.0', id: request.id, result: { content: [{ type: 'text', text: who }] } });
  }
});
