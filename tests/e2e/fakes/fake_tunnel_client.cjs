#!/usr/bin/env node
// A stand-in for the tunnel client in the tests: started as
//   <client> tunnel --url http://localhost:PORT --no-autoupdate --http-host-header HOST
// it writes its arguments (JSON) to $FAKE_CLIENT_ARGS, listens on a free port of
// 127.0.0.1 and forwards every request to the --url address with the Host header
// replaced by HOST, as the real client does at the tunnel's far end. Its "public"
// address, printed to stderr between bars and blanks like the real client's, is
// https://fake-tunnel-<port>.tunnel.test, which the test maps back to that port.
'use strict';
const fs = require('node:fs');
const http = require('node:http');

const args = process.argv.slice(2);
if (process.env.FAKE_CLIENT_ARGS) fs.writeFileSync(process.env.FAKE_CLIENT_ARGS, JSON.stringify(args));
const option = (name) => args[args.indexOf(name) + 1];
const target = new URL(option('--url'));
const hostHeader = option('--http-host-header');

const server = http.createServer((req, res) => {
  const headers = { ...req.headers, host: hostHeader };
  const forward = http.request(
    { hostname: '127.0.0.1', port: target.port, path: req.url, method: req.method, headers },
    (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    },
  );
  forward.on('error', () => {
    res.writeHead(502);
    res.end('bad gateway');
  });
  req.pipe(forward);
});
server.listen(0, '127.0.0.1', () => {
  const { port } = server.address();
  process.stderr.write('INF Requesting new quick Tunnel on tunnel.test...\n');
  process.stderr.write('INF +--------------------------------------------+\n');
  process.stderr.write(`INF |  https://fake-tunnel-${port}.tunnel.test   |\n`);
  process.stderr.write('INF +--------------------------------------------+\n');
});
