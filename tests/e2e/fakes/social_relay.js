// One HTTP server on 127.0.0.1 standing in for the maker's sign-in relay and LinkedIn's
// REST API, and a stand-in "xdg-open" that plays the user's browser. The relay's start
// page sends the browser on to the program's callback listener with the sign-in's state
// and a ticket, as the real relay does after the platform's consent; the fetch answers
// the record the test set (`relay.record`, or {error}). LinkedIn answers the
// administrator list `relay.orgs` (organisation URNs) and each organisation's name from
// `relay.orgNames`; a name missing there is answered 404.
import { createServer } from 'node:http';
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

function send(res, status, body, headers = {}) {
  const bytes = Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': bytes.length, ...headers });
  res.end(bytes);
}

export async function startSocialRelay() {
  const relay = {
    record: null,
    orgs: [],
    orgNames: {},
    requests: [],
  };
  let tickets = 0;
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    relay.requests.push({ method: req.method, path: url.pathname, url: req.url, headers: req.headers });
    const p = url.pathname;
    if (p === '/api/connect/start.php') {
      const back = `http://127.0.0.1:${url.searchParams.get('port')}/callback?ticket=T${++tickets}` +
        `&state=${encodeURIComponent(url.searchParams.get('state'))}`;
      return send(res, 302, '', { Location: back });
    }
    if (p === '/api/connect/fetch.php') return send(res, 200, relay.record ?? { error: 'kein Konto vorbereitet' });
    if (p === '/rest/organizationAcls') return send(res, 200, { elements: relay.orgs.map((urn) => ({ organization: urn })) });
    if (p.startsWith('/rest/organizations/')) {
      const id = decodeURIComponent(p.slice('/rest/organizations/'.length));
      const name = relay.orgNames[id];
      return name === undefined ? send(res, 404, { message: 'not found' }) : send(res, 200, { localizedName: name });
    }
    return send(res, 404, { message: `unknown ${p}` });
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  relay.base = `http://127.0.0.1:${server.address().port}`;
  relay.stop = () => new Promise((done) => server.close(done));
  return relay;
}

// Writes <dir>/xdg-open: it fetches the address it is given and follows the redirects, as
// the browser does with the relay's start page. Returns the folder to put first on PATH.
export function fakeBrowserOpener(dir) {
  mkdirSync(dir, { recursive: true });
  const script = join(dir, 'xdg-open');
  writeFileSync(script, `#!${process.execPath}\nfetch(process.argv[2]).then((r) => r.text()).catch(() => {});\n`);
  chmodSync(script, 0o755);
  return dir;
}
