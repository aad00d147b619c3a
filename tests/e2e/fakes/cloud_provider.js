// One HTTP server on 127.0.0.1 standing in for Dropbox (api and content hosts), Microsoft
// Graph and the Google Drive API: files kept in memory per provider, answering the
// requests of the cloud tools. Dropbox and OneDrive paths are compared lower-cased, as
// those services do. The multipart create of Drive is checked byte for byte; what the
// fake cannot read is answered 400 with the reason.
import { createServer } from 'node:http';

function send(res, status, body, type = 'application/json') {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
  res.writeHead(status, { 'Content-Type': type, 'Content-Length': bytes.length });
  res.end(bytes);
}

export async function startCloudFake() {
  const dropbox = new Map(); // lower-cased "/path" -> { name, bytes } or { folder: true }
  const onedrive = new Map(); // lower-cased "path" -> { name, bytes } or { folder: true }
  const drive = new Map(); // id -> { name, parent, mime, bytes, trashed }
  const requests = [];
  let next = 0;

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
      if (p === '/2/files/download') {
        const arg = JSON.parse(req.headers['dropbox-api-arg']);
        const item = dropbox.get(arg.path.toLowerCase());
        if (!item || item.folder) return send(res, 409, { error_summary: 'path/not_found/..', error: {} });
        return send(res, 200, item.bytes, 'application/octet-stream');
      }
      if (p === '/2/files/upload') {
        const arg = JSON.parse(req.headers['dropbox-api-arg']);
        dropbox.set(arg.path.toLowerCase(), { name: arg.path.split('/').pop(), bytes: body });
        return send(res, 200, { name: arg.path.split('/').pop() });
      }
      if (p === '/2/files/list_folder') {
        const arg = JSON.parse(body.toString());
        const prefix = `${arg.path.toLowerCase()}/`;
        const entries = children(dropbox, prefix)
          .map((i) => (i.folder ? { '.tag': 'folder', name: i.name } : { '.tag': 'file', name: i.name, size: i.bytes.length }));
        return send(res, 200, { entries: entries.slice(0, arg.limit), has_more: entries.length > arg.limit });
      }
      if (p === '/2/files/create_folder_v2') {
        const arg = JSON.parse(body.toString());
        if (dropbox.has(arg.path.toLowerCase())) return send(res, 409, { error_summary: 'path/conflict/folder/' });
        dropbox.set(arg.path.toLowerCase(), { name: arg.path.split('/').pop(), folder: true });
        return send(res, 200, { metadata: {} });
      }
      if (p === '/2/files/delete_v2') {
        const arg = JSON.parse(body.toString());
        if (!dropbox.delete(arg.path.toLowerCase())) return send(res, 409, { error_summary: 'path_lookup/not_found/' });
        return send(res, 200, { metadata: {} });
      }
      // ---- Graph ----
      const graph = /^\/v1\.0\/me\/drive\/root(?::\/(.*?))?(?::?(\/content|\/children))?$/.exec(decodeURIComponent(p));
      if (graph) {
        const path = (graph[1] ?? '').toLowerCase();
        if (graph[2] === '/content' && req.method === 'GET') {
          const item = onedrive.get(path);
          if (!item || item.folder) return send(res, 404, { error: { message: 'Item not found' } });
          return send(res, 200, item.bytes, 'application/octet-stream');
        }
        if (graph[2] === '/content' && req.method === 'PUT') {
          onedrive.set(path, { name: path.split('/').pop(), bytes: body });
          return send(res, 201, { id: String(++next) });
        }
        if (graph[2] === '/children' && req.method === 'GET') {
          const values = children(onedrive, path ? `${path}/` : '')
            .map((i) => (i.folder ? { name: i.name, folder: {} } : { name: i.name, size: i.bytes.length, file: {} }));
          return send(res, 200, { value: values });
        }
        if (graph[2] === '/children' && req.method === 'POST') {
          const arg = JSON.parse(body.toString());
          const key = (path ? `${path}/` : '') + arg.name.toLowerCase();
          if (onedrive.has(key)) return send(res, 409, { error: { message: 'Name already exists' } });
          onedrive.set(key, { name: arg.name, folder: true });
          return send(res, 201, { id: String(++next) });
        }
      }
      // ---- Google Drive ----
      if (p === '/drive/v3/files' && req.method === 'GET') {
        const q = url.searchParams.get('q');
        const m = /^'([^']*)' in parents and name = '((?:[^'\\]|\\.)*)' and trashed = false$/.exec(q);
        if (m) {
          const name = m[2].replace(/\\(.)/g, '$1');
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
        return send(res, 400, { reason: `query ${q}` });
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
