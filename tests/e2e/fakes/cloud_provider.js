// One HTTP server on 127.0.0.1 standing in for Dropbox (api and content hosts), Microsoft
// Graph and the Google Drive API: files kept in memory per provider, answering the
// requests of the cloud tools. Dropbox and OneDrive paths are compared lower-cased, as
// those services do. The multipart create of Drive is checked byte for byte; what the
// fake cannot read is answered 400 with the reason.
// Each part reads a name as its service documents it and refuses what the service
// refuses, so a request that only a lenient server would take fails here first: Dropbox's
// argument header takes ASCII only (anything above 0x7E written as a \uXXXX escape);
// a Graph path segment holds only RFC 3986 path characters, everything else
// percent-encoded, and a OneDrive name none of " * : < > ? / \ | nor a blank at either
// end; a Drive query's string literal writes a quote and a backslash as \' and \\.
import { createServer } from 'node:http';

function send(res, status, body, type = 'application/json') {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
  res.writeHead(status, { 'Content-Type': type, 'Content-Length': bytes.length });
  res.end(bytes);
}

// Dropbox's answer to an argument it cannot read (its own wording, as text).
function dropboxCannotDecode(res, call, where) {
  return send(res, 400, `Error in call to API function "${call}": ${where}: could not decode input as JSON`, 'text/plain');
}

// The "Dropbox-API-Arg" header of a content call, read as Dropbox reads it, or null when
// Dropbox refuses it: Node hands header bytes above 0x7F over as single characters.
function dropboxHeaderArg(req) {
  const raw = req.headers['dropbox-api-arg'];
  if (typeof raw !== 'string' || /[^\x20-\x7e]/.test(raw)) return null;
  try {
    const arg = JSON.parse(raw);
    return arg && typeof arg.path === 'string' ? arg : null;
  } catch {
    return null;
  }
}

// A Dropbox file path: "/" and the path (list_folder also takes "" for the root).
const dropboxPathOk = (path, rootAllowed) => typeof path === 'string' && (path.startsWith('/') || (rootAllowed && path === ''));

// A Graph address's item path, as Graph reads the part between "root:" and the next ":":
// its segments decoded, or a refusal. Only RFC 3986 path characters may stand unencoded.
const PCHARS = /^(?:[A-Za-z0-9\-._~!$&'()*+,;=:@]|%[0-9A-Fa-f]{2})*$/;
const ONEDRIVE_FORBIDDEN = /["*:<>?/\\|]/;
function graphNames(rawPath) {
  const names = [];
  for (const segment of rawPath.split('/').filter(Boolean)) {
    if (!PCHARS.test(segment)) return { refusal: `unencoded character in path segment ${segment}` };
    let name;
    try {
      name = decodeURIComponent(segment);
    } catch {
      return { refusal: `path segment ${segment} is not UTF-8` };
    }
    names.push(name);
  }
  return { names };
}
const onedriveNameOk = (name) => !ONEDRIVE_FORBIDDEN.test(name) && name.trim() === name && name !== '';
const graphRefusal = (res, message) => send(res, 400, { error: { code: 'invalidRequest', message } });

// A Drive query's string literal: within the quotes only \' and \\ are escapes.
const DRIVE_LITERAL = "'((?:[^'\\\\]|\\\\['\\\\])*)'";
const driveUnquote = (literal) => literal.replace(/\\(['\\])/g, '$1');

export async function startCloudFake() {
  const dropbox = new Map(); // lower-cased "/path" -> { name, bytes } or { folder: true }
  const onedrive = new Map(); // lower-cased "path" -> { name, bytes } or { folder: true }
  const drive = new Map(); // id -> { name, parent, mime, bytes, trashed }
  const requests = [];
  let next = 0;

  // Dropbox makes the folders on the way to an upload or a new folder.
  const addDropboxParents = (key, path) => {
    const names = path.split('/');
    for (let i = 2; i < names.length; i += 1) {
      const folder = key.split('/').slice(0, i).join('/');
      if (!dropbox.has(folder)) dropbox.set(folder, { name: names[i - 1], folder: true });
    }
  };
  const children = (map, prefix) => [...map.entries()]
    .filter(([key]) => key.startsWith(prefix) && !key.slice(prefix.length).includes('/') && key !== prefix.slice(0, -1))
    .map(([, item]) => item);

  const server = createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      const url = new URL(req.url, 'http://127.0.0.1');
      requests.push({ method: req.method, path: url.pathname, url: req.url, headers: req.headers, body });
      const p = url.pathname;
      // ---- Dropbox ----
      if (p === '/2/files/download' || p === '/2/files/upload') {
        const arg = dropboxHeaderArg(req);
        if (!arg) return dropboxCannotDecode(res, p.slice(3), 'HTTP header "Dropbox-API-Arg"');
        if (!dropboxPathOk(arg.path, false)) return send(res, 400, `path: '${arg.path}' did not match pattern`, 'text/plain');
        const key = arg.path.toLowerCase();
        if (p === '/2/files/download') {
          const item = dropbox.get(key);
          if (!item || item.folder) return send(res, 409, { error_summary: 'path/not_found/..', error: {} });
          return send(res, 200, item.bytes, 'application/octet-stream');
        }
        addDropboxParents(key, arg.path);
        dropbox.set(key, { name: arg.path.split('/').pop(), bytes: body });
        return send(res, 200, { name: arg.path.split('/').pop() });
      }
      let rpc = null;
      if (p.startsWith('/2/files/')) {
        try {
          rpc = JSON.parse(body.toString());
        } catch {
          return dropboxCannotDecode(res, p.slice(3), 'request body');
        }
        if (!dropboxPathOk(rpc.path, p === '/2/files/list_folder')) {
          return send(res, 400, `path: '${rpc.path}' did not match pattern`, 'text/plain');
        }
      }
      if (p === '/2/files/list_folder') {
        const arg = rpc;
        const prefix = `${arg.path.toLowerCase()}/`;
        const entries = children(dropbox, prefix)
          .map((i) => (i.folder ? { '.tag': 'folder', name: i.name } : { '.tag': 'file', name: i.name, size: i.bytes.length }));
        return send(res, 200, { entries: entries.slice(0, arg.limit), has_more: entries.length > arg.limit });
      }
      if (p === '/2/files/create_folder_v2') {
        const arg = rpc;
        if (dropbox.has(arg.path.toLowerCase())) return send(res, 409, { error_summary: 'path/conflict/folder/' });
        addDropboxParents(arg.path.toLowerCase(), arg.path);
        dropbox.set(arg.path.toLowerCase(), { name: arg.path.split('/').pop(), folder: true });
        return send(res, 200, { metadata: {} });
      }
      if (p === '/2/files/delete_v2') {
        const arg = rpc;
        if (!dropbox.delete(arg.path.toLowerCase())) return send(res, 409, { error_summary: 'path_lookup/not_found/' });
        return send(res, 200, { metadata: {} });
      }
      // ---- Graph ----
      // The path as sent (URL parsing would mend what the service refuses), then the item
      // path between "root:" and the next ":", and what follows it.
      const rawPath = req.url.split('?')[0];
      const graph = /^\/v1\.0\/me\/drive\/root(?::\/([^:]*))?(?::?(\/content|\/children))?$/.exec(rawPath);
      if (rawPath.startsWith('/v1.0/') && !graph) return graphRefusal(res, `cannot read address ${rawPath}`);
      if (graph) {
        const read = graphNames(graph[1] ?? '');
        if (read.refusal) return graphRefusal(res, read.refusal);
        const written = req.method === 'PUT' || req.method === 'POST';
        if (written && !read.names.every(onedriveNameOk)) return graphRefusal(res, 'The name contains invalid characters.');
        const path = read.names.join('/').toLowerCase();
        if (graph[2] === '/content' && req.method === 'GET') {
          const item = onedrive.get(path);
          if (!item || item.folder) return send(res, 404, { error: { message: 'Item not found' } });
          return send(res, 200, item.bytes, 'application/octet-stream');
        }
        if (graph[2] === '/content' && req.method === 'PUT') {
          // Graph creates the folders on the way, as Dropbox does.
          for (let i = 1; i < read.names.length; i += 1) {
            const folder = read.names.slice(0, i).join('/').toLowerCase();
            if (!onedrive.has(folder)) onedrive.set(folder, { name: read.names[i - 1], folder: true });
          }
          onedrive.set(path, { name: read.names.at(-1), bytes: body });
          return send(res, 201, { id: String(++next) });
        }
        if (graph[2] === '/children' && req.method === 'GET') {
          const values = children(onedrive, path ? `${path}/` : '')
            .map((i) => (i.folder ? { name: i.name, folder: {} } : { name: i.name, size: i.bytes.length, file: {} }));
          return send(res, 200, { value: values });
        }
        if (graph[2] === '/children' && req.method === 'POST') {
          const arg = JSON.parse(body.toString());
          if (typeof arg.name !== 'string' || !onedriveNameOk(arg.name)) {
            return graphRefusal(res, 'The name contains invalid characters.');
          }
          const key = (path ? `${path}/` : '') + arg.name.toLowerCase();
          if (onedrive.has(key)) return send(res, 409, { error: { message: 'Name already exists' } });
          onedrive.set(key, { name: arg.name, folder: true });
          return send(res, 201, { id: String(++next) });
        }
        if (!graph[2] && req.method === 'DELETE' && path) {
          if (!onedrive.has(path)) return send(res, 404, { error: { code: 'itemNotFound', message: 'Item not found' } });
          for (const key of [...onedrive.keys()]) if (key === path || key.startsWith(`${path}/`)) onedrive.delete(key);
          return send(res, 204, '');
        }
      }
      // ---- Google Drive ----
      if (p === '/drive/v3/files' && req.method === 'GET') {
        const q = url.searchParams.get('q');
        const m = new RegExp(`^'([^']*)' in parents and name = ${DRIVE_LITERAL} and trashed = false$`).exec(q);
        if (m) {
          const name = driveUnquote(m[2]);
          const files = [...drive.entries()].filter(([, f]) => f.parent === m[1] && f.name === name && !f.trashed)
            .map(([id]) => ({ id }));
          return send(res, 200, { files });
        }
        const all = /^'([^']*)' in parents and trashed = false$/.exec(q);
        if (all) {
          const files = [...drive.entries()].filter(([, f]) => f.parent === all[1] && !f.trashed)
            .map(([id, f]) => ({ id, name: f.name, mimeType: f.mime, size: String(f.bytes.length) }));
          return send(res, 200, { files });
        }
        return send(res, 400, { error: { code: 400, message: 'Invalid Value' }, reason: `query ${q}` });
      }
      if (p === '/drive/v3/files' && req.method === 'POST') {
        const meta = JSON.parse(body.toString());
        const id = `d${++next}`;
        drive.set(id, { name: meta.name, parent: meta.parents[0], mime: meta.mimeType, bytes: Buffer.alloc(0) });
        return send(res, 200, { id });
      }
      if (p.startsWith('/drive/v3/files/')) {
        const id = p.slice('/drive/v3/files/'.length);
        const file = drive.get(id);
        if (!file) return send(res, 404, { error: { code: 404 } });
        if (req.method === 'PATCH') {
          file.trashed = JSON.parse(body.toString()).trashed === true;
          return send(res, 200, {});
        }
        if (url.searchParams.get('alt') === 'media') return send(res, 200, file.bytes, file.mime);
        return send(res, 200, { mimeType: file.mime, size: String(file.bytes.length) });
      }
      if (p === '/upload/drive/v3/files' && req.method === 'POST') {
        const type = /^multipart\/related; boundary=(tarvo_[0-9a-f]{32})$/.exec(req.headers['content-type'] ?? '');
        if (!type) return send(res, 400, { reason: 'content type' });
        const b = type[1];
        const text = body.toString('latin1');
        const head = `--${b}\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n`;
        const mid = text.indexOf(`\r\n--${b}\r\n`);
        const tail = `\r\n--${b}--`;
        if (!text.startsWith(head) || mid < 0 || !text.endsWith(tail)) return send(res, 400, { reason: 'multipart' });
        const meta = JSON.parse(Buffer.from(text.slice(head.length, mid), 'latin1').toString());
        const part = text.slice(mid + b.length + 6, text.length - tail.length);
        const split = part.indexOf('\r\n\r\n');
        const id = `n${++next}`;
        drive.set(id, { name: meta.name, parent: meta.parents[0], mime: part.slice(14, split),
          bytes: Buffer.from(part.slice(split + 4), 'latin1') });
        return send(res, 200, { id });
      }
      if (p.startsWith('/upload/drive/v3/files/') && req.method === 'PATCH') {
        const file = drive.get(p.slice('/upload/drive/v3/files/'.length));
        if (!file) return send(res, 404, { error: { code: 404 } });
        file.bytes = body;
        return send(res, 200, {});
      }
      return send(res, 404, {});
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    base, dropbox, onedrive, drive, requests,
    // The host settings that send every cloud request here.
    env: {
      TARVO_DROPBOX_API_HOST: base, TARVO_DROPBOX_CONTENT_HOST: base, TARVO_GRAPH_HOST: base,
      TARVO_GOOGLE_API_HOST: base, TARVO_GOOGLE_OAUTH_HOST: base, TARVO_MICROSOFT_LOGIN_HOST: base,
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Connectors for the three providers with plain tokens valid for an hour (the state file
// takes plain values where sealed ones are expected).
export function cloudConnectors() {
  const expiry = Math.floor(Date.now() / 1000) + 3600;
  return ['google_drive', 'one_drive', 'dropbox'].map((provider) => ({
    provider, client_id: 'id', access_token: `tok-${provider}`, refresh_token: 'r', token_expiry: expiry,
    user_email: 'u@x',
  }));
}
