// Driving an MCP server by plain JSON-RPC lines on pipes, for the benchmark scripts: a
// server is { command, args, env }; start() runs it, connect() also initializes it.
import { spawn } from 'node:child_process';

// A running server on pipes: request(line) resolves with the answer to that id.
export function start(server) {
  const child = spawn(server.command, server.args, { env: server.env, stdio: ['pipe', 'pipe', 'ignore'] });
  let buffer = '';
  const waiting = new Map();
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    buffer += chunk;
    let newline;
    while ((newline = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, newline);
      buffer = buffer.slice(newline + 1);
      if (!line.trim()) continue;
      const message = JSON.parse(line);
      waiting.get(message.id)?.(message);
      waiting.delete(message.id);
    }
  });
  let next = 1;
  return {
    child,
    request(method, params) {
      const id = next++;
      return new Promise((done) => {
        waiting.set(id, done);
        child.stdin.write(JSON.stringify({ jsonrpc: '2.0', id, method, params }) + '\n');
      });
    },
    notify(method) {
      child.stdin.write(JSON.stringify({ jsonrpc: '2.0', method }) + '\n');
    },
    async stop() {
      const ended = new Promise((done) => child.once('exit', done));
      child.stdin.end();
      await ended;
    },
  };
}

export const initialize = {
  protocolVersion: '2025-03-26',
  capabilities: {},
  clientInfo: { name: 'bench', version: '1.0.0' },
};

export async function connect(server) {
  const running = start(server);
  const answer = await running.request('initialize', initialize);
  if (!answer.result) throw new Error(`initialize failed: ${JSON.stringify(answer)}`);
  running.notify('notifications/initialized');
  return running;
}

export const median = (values) => {
  const sorted = [...values].sort((x, y) => x - y);
  return sorted[Math.floor(sorted.length / 2)];
};
