// Names as each cloud service reads them: for every provider, a folder and a file whose
// names hold umlauts, an emoji, "#", "%", "?", "'", '"', "\", "+" or runs of blanks go
// through every request that carries a name (folder creation, upload, the Drive walk
// from the shared folder, download, listing, the pages' browsing, the confirmed delete),
// "tarvo --mcp" and the desktop's commands against the loopback fakes, which read each
// request as the service documents it and refuse what it refuses. A call succeeds only
// when what was sent names exactly the item meant: the fake holds the file under that
// name, lists it there and deletes it there. Dropbox and OneDrive take a backslash for a
// separator, as the levels do, so there "a\b.txt" is the file "b.txt" in the folder "a";
// OneDrive names hold no '"' and no "?", and the service's refusal reaches the AI.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import { startShim } from './bridge_shim.js';
import { startCloudFake, cloudConnectors } from './fakes/cloud_provider.js';

const here = dirname(fileURLToPath(import.meta.url));

// [what the row holds, folder name, file name]
const rows = [
  ['umlauts', 'Übersicht', 'Übersicht-neu.txt'],
  ['emoji', 'Ideen 💡', 'Notiz 📝.txt'],
  ['hash', 'Nr #1', '#2 Liste.txt'],
  // "%41" would be "A" to a decoder run once too often.
  ['percent', '100%', '50% von %41.txt'],
  ['question mark', 'Warum?', 'Was?.txt'],
  ['apostrophe', "O'Neil", "Plan's.txt"],
  ['double quote', 'Der "Plan"', '"Zitat".txt'],
  // Dropbox and OneDrive: "Zurück/Schritt" and "a/b.txt"; Drive: names with a backslash.
  ['backslash', 'Zurück\\Schritt', 'a\\b.txt'],
  ['plus', 'C++', 'a+b=c.txt'],
  ['blanks', 'Q1  Plan', 'Stand  vom 1. Mai.txt'],
];

const providers = {
  dropbox: { folded: true, label: 'Dropbox' },
  onedrive: { folded: true, label: 'OneDrive' },
  gdrive: { folded: false },
};

// The names of a path as the service holds them.
const names = (scheme, rel) => rel.split(providers[scheme].folded ? /[\\/]/ : /\//).filter(Boolean);
const onedriveRefuses = (text) => /["?]/.test(text);

test('every request that carries a name names that item as its service reads it', async () => {
  const fake = await startCloudFake();
  const appData = makeAppData();
  Object.assign(appData.env, fake.env);
  appData.writeState({
    cloud_connectors: cloudConnectors(),
    items: Object.keys(providers).map((scheme) => ({
      type: 'folder', name: 'Akten', path: `${scheme}://Akten`, cloud: true, kiActive: true,
      ...(scheme === 'gdrive' ? { driveId: 'A' } : {}),
    })),
    permissions: Object.fromEntries(Object.keys(providers).map((scheme) => [`${scheme}://Akten`, 'green'])),
  });
  fake.dropbox.set('/akten', { name: 'Akten', folder: true });
  fake.onedrive.set('akten', { name: 'Akten', folder: true });
  const { client } = await connect(appData);
  const shim = await startShim(resolve(here, 'fixtures/shim'), appData);
  const answer = async (name, args) => {
    try {
      const result = await client.callTool({ name: `tarvo_${name}`, arguments: args });
      return result.content[0].text;
    } catch (err) {
      return `${err.code} ${err.message.replace(/^MCP error -?\d+: /, '')}`;
    }
  };
  const command = async (name, args) => (await fetch(`${shim.url}__tarvo/call`, {
    method: 'POST', body: JSON.stringify({ op: 'core.invoke', args: { command: name, args } }),
  })).json();

  // The file's bytes at the item the names lead to, or undefined.
  const stored = (scheme, rel) => {
    const parts = names(scheme, rel);
    if (scheme === 'dropbox') return fake.dropbox.get(`/${parts.join('/').toLowerCase()}`)?.bytes?.toString();
    if (scheme === 'onedrive') return fake.onedrive.get(parts.join('/').toLowerCase())?.bytes?.toString();
    let id = 'A';
    for (const name of parts.slice(1)) {
      id = [...fake.drive.entries()].find(([, f]) => f.parent === id && f.name === name && !f.trashed)?.[0];
      if (!id) return undefined;
    }
    return fake.drive.get(id).bytes.toString();
  };

  try {
    for (const [what, folder, name] of rows) {
      for (const scheme of Object.keys(providers)) {
        const where = `${scheme} ${what}`;
        const rest = `Akten/${folder}`;
        const dir = `${scheme}://${rest}`;
        const path = `${dir}/${name}`;
        const content = `Inhalt von ${name}`;
        const { label } = providers[scheme];

        if (scheme === 'onedrive' && onedriveRefuses(folder + name)) {
          const known = fake.onedrive.size;
          const refusal = 'The name contains invalid characters.';
          assert.equal(await answer('create_directory', { path: dir }), `-32004 OneDrive Ordner-Fehler: ${refusal}`, where);
          assert.equal(await answer('write_file', { path, content }), `-32004 OneDrive Upload Fehler: ${refusal}`, where);
          assert.equal(await answer('read_file', { path }), '-32004 OneDrive read HTTP 404', where);
          assert.equal(fake.onedrive.size, known, `${where}: nothing stored under another name`);
          continue;
        }

        assert.equal(await answer('create_directory', { path: dir }),
          scheme === 'gdrive' ? `☁ Cloud-Ordner erstellt: ${dir}` : `☁ ${label}-Ordner erstellt: ${dir}`, where);
        assert.equal(await answer('write_file', { path, content }),
          scheme === 'gdrive' ? `☁ Cloud-Datei erstellt: ${path}` : `☁ ${label}-Datei gespeichert: ${path}`, where);
        assert.equal(stored(scheme, `${rest}/${name}`), content, `${where}: stored as that item`);
        assert.equal(await answer('read_file', { path }), content, where);

        // The folder's one child: the file, or on Dropbox and OneDrive the first folder of a
        // file name with a backslash.
        const [first, ...deeper] = names(scheme, name);
        const isDir = deeper.length > 0;
        const size = isDir || scheme === 'dropbox' ? '' : ` (${Buffer.byteLength(content)} B)`;
        assert.equal(await answer('list_files', { folder: dir }),
          `☁ ${dir} | 1 Einträge\n${isDir ? '📁' : '📄'} ${first}${size} [${dir}/${first}]`, where);
        assert.deepEqual(await command('browse_cloud_dir', { path: dir }),
          { ok: true, value: [{ name: first, path: `${dir}/${first}`, is_dir: isDir }] }, where);

        assert.match(await answer('delete_file', { path }), /^🗑 Loesch-Antrag: /, where);
        const pending = JSON.parse(readFileSync(join(appData.appDir, 'pending-deletes.json'), 'utf8'));
        const filed = pending.find((request) => request.path === path);
        assert.ok(filed, `${where}: delete filed`);
        assert.deepEqual(await command('confirm_delete', { id: filed.id }),
          { ok: true, value: `Datei geloescht: ${path}` }, where);
        assert.equal(stored(scheme, `${rest}/${name}`), undefined, `${where}: deleted there`);
      }
    }
  } finally {
    await shim.stop();
    await client.close();
    await fake.close();
    appData.remove();
  }
});
