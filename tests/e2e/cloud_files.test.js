// The seven tools on cloud paths through the official MCP SDK client against
// "tarvo --mcp", with every provider host pointing at a loopback fake: listings, reads
// (text and "[Binär]"), writes, folder creation, a delete that only files a request for
// the user, and the gates: red and yellow levels refused (also under a case-changed
// spelling, and a red key met by the path in another Unicode spelling, nothing sent),
// orange refuses writing, the team policy refuses writing and deleting, a
// cloud scheme the tools do not know never reaches a local tool, and a path with "." or
// ".." segments is refused by every tool and at a delete's confirmation, nothing sent.
// A share switched off, a folder no share holds, an excluded and a red folder are refused
// for every tool as a local one is, in every spelling a provider takes for one name; a
// grant covers only the name as written, never a twin that only folding meets; a listing
// leaves out an excluded child, and names each Drive child by the path that reaches it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import { startShim } from './bridge_shim.js';
import { startCloudFake, cloudConnectors } from './fakes/cloud_provider.js';

const here = dirname(fileURLToPath(import.meta.url));
const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489', 'hex');

async function session(state) {
  const fake = await startCloudFake();
  const appData = makeAppData();
  Object.assign(appData.env, fake.env);
  appData.writeState({ cloud_connectors: cloudConnectors(), ...state });
  const { client } = await connect(appData);
  const text = async (name, args) => {
    const result = await client.callTool({ name: `tarvo_${name}`, arguments: args });
    return result.content[0].text;
  };
  const refused = async (name, args) => {
    try {
      const result = await client.callTool({ name: `tarvo_${name}`, arguments: args });
      return `answered ${result.content[0].text}`;
    } catch (err) {
      return `${err.code} ${err.message.replace(/^MCP error -?\d+: /, '')}`;
    }
  };
  return {
    fake, appData, client, text, refused,
    async close() {
      await client.close();
      await fake.close();
      appData.remove();
    },
  };
}

test('the tools work on cloud files per provider', async () => {
  const s = await session({
    items: [
      { type: 'folder', name: 'Docs', path: 'dropbox://Docs', cloud: true, kiActive: true },
      { type: 'folder', name: 'Projekte', path: 'gdrive://Projekte', cloud: true, kiActive: true, driveId: 'P' },
      { type: 'folder', name: 'Akten', path: 'onedrive://Akten', cloud: true, kiActive: true },
    ],
    permissions: { 'dropbox://Docs': 'green', 'gdrive://Projekte': 'green', 'onedrive://Akten': 'green' },
  });
  try {
    const { fake, text, refused } = s;
    fake.dropbox.set('/docs/a.txt', { name: 'a.txt', bytes: Buffer.from('Hallo Welt') });
    fake.dropbox.set('/docs/bild.png', { name: 'bild.png', bytes: png });
    fake.dropbox.set('/docs/sub', { name: 'Sub', folder: true });
    fake.onedrive.set('akten/plan.md', { name: 'Plan.md', bytes: Buffer.from('# Plan') });

    assert.equal(await text('list_files', { folder: 'dropbox://Docs' }),
      '☁ dropbox://Docs | 3 Einträge\n📄 a.txt [dropbox://Docs/a.txt]\n📄 bild.png [dropbox://Docs/bild.png]\n'
      + '📁 Sub [dropbox://Docs/Sub]');
    assert.equal(await text('read_file', { path: 'dropbox://Docs/a.txt' }), 'Hallo Welt');
    assert.equal(await text('read_file', { path: 'dropbox://Docs/bild.png' }),
      `[Binär] Docs/bild.png (33 B)\nBase64:\n${png.toString('base64')}`);
    assert.equal(await text('read_file', { path: 'onedrive://Akten/Plan.md' }), '# Plan');
    assert.equal(await refused('read_file', { path: 'dropbox://Docs/fehlt.txt' }),
      '-32004 Dropbox read HTTP 409: path/not_found/..');

    assert.equal(await text('write_file', { path: 'dropbox://Docs/neu.md', content: 'Neu ✓' }),
      '☁ Dropbox-Datei gespeichert: dropbox://Docs/neu.md');
    assert.equal(fake.dropbox.get('/docs/neu.md').bytes.toString(), 'Neu ✓');
    assert.equal(await refused('write_file', { path: 'dropbox://Docs/a.txt', content: '!', mode: 'append' }),
      '-32004 Cloud-Dateien koennen nur ganz geschrieben werden (kein Anhaengen, keine Zeilenbereiche). '
      + 'Bitte den vollstaendigen Inhalt schreiben: dropbox://Docs/a.txt');
    assert.equal(fake.dropbox.get('/docs/a.txt').bytes.toString(), 'Hallo Welt');

    assert.equal(await text('save_file', { path: 'gdrive://Projekte/neu.txt', content: 'eins' }),
      '☁ Cloud-Datei erstellt: gdrive://Projekte/neu.txt');
    assert.equal(await text('save_file', { path: 'gdrive://Projekte/neu.txt', content: 'zwei' }),
      '☁ Cloud-Datei aktualisiert: gdrive://Projekte/neu.txt');
    const created = [...fake.drive.values()].filter((f) => f.name === 'neu.txt');
    assert.equal(created.length, 1);
    assert.equal(created[0].bytes.toString(), 'zwei');
    assert.equal(created[0].mime, 'text/plain');
    assert.equal(await text('read_file', { path: 'gdrive://Projekte/neu.txt' }), 'zwei');

    assert.equal(await text('create_directory', { path: 'onedrive://Akten/Neu' }),
      '☁ OneDrive-Ordner erstellt: onedrive://Akten/Neu');
    assert.equal(await refused('create_directory', { path: 'onedrive://Akten/neu' }),
      '-32004 OneDrive Ordner-Fehler: Name already exists');

    assert.equal(await refused('patch_text', { path: 'dropbox://Docs/a.txt', search: 'Hallo', replace: 'Tschuess' }),
      '-32004 patch_text kann Cloud-Dateien nicht bearbeiten: dropbox://Docs/a.txt');
  } finally {
    await s.close();
  }
});

test('a cloud delete is filed for the user, and only the user\'s confirmation deletes it', async () => {
  const s = await session({
    items: [{ type: 'folder', name: 'Docs', path: 'dropbox://Docs', cloud: true, kiActive: true }],
    permissions: { 'dropbox://Docs': 'green' },
  });
  try {
    s.fake.dropbox.set('/docs/alt.txt', { name: 'alt.txt', bytes: Buffer.from('alt') });
    assert.equal(await s.text('delete_file', { path: 'dropbox://Docs/alt.txt' }),
      '🗑 Loesch-Antrag: alt.txt\nNutzer muss in Tarvo bestaetigen.');
    assert.equal(await s.text('delete_file', { path: 'dropbox://Docs//alt.txt' }),
      "Loesch-Antrag fuer 'alt.txt' bereits gestellt.");
    // The share's name in other case is refused before: as written, nothing grants it.
    assert.match(await s.refused('delete_file', { path: 'dropbox://docs/ALT.txt' }),
      /^-32003 Kein Zugriff: Cloud-Pfad nicht/);
    assert.ok(s.fake.dropbox.has('/docs/alt.txt'));
    assert.ok(!s.fake.requests.some((r) => r.path === '/2/files/delete_v2'));
    const pending = JSON.parse(readFileSync(join(s.appData.appDir, 'pending-deletes.json'), 'utf8'));
    assert.equal(pending.length, 1);
    // What the popup and the main window show: the cloud path itself and its provider.
    assert.equal(pending[0].path, 'dropbox://Docs/alt.txt');
    assert.equal(pending[0].file_name, 'alt.txt');
    assert.equal(pending[0].file_size, 'Cloud-Datei (Dropbox)');
    assert.equal(pending[0].requester, 'KI-App');

    // The user decides in the desktop app: the real command handler, through the bridge shim.
    const shim = await startShim(resolve(here, 'fixtures/shim'), s.appData);
    try {
      const command = async (name, args) => (await fetch(`${shim.url}__tarvo/call`, {
        method: 'POST', body: JSON.stringify({ op: 'core.invoke', args: { command: name, args } }),
      })).json();
      // The level was taken back meanwhile: nothing is deleted, the request stays.
      const state = JSON.parse(readFileSync(join(s.appData.appDir, 'tarvo-state.json'), 'utf8'));
      s.appData.writeState({ ...state, permissions: { 'dropbox://Docs': 'orange' } });
      const refused = await command('confirm_delete', { id: pending[0].id });
      assert.equal(refused.ok, false);
      assert.equal(refused.error,
        'Loeschen verweigert: Nur-Lesen. Schreiben nicht erlaubt fuer: dropbox://Docs/alt.txt');
      assert.ok(s.fake.dropbox.has('/docs/alt.txt'));
      // So does the share switched off meanwhile, its level still green.
      s.appData.writeState({ ...state, items: state.items.map((item) => ({ ...item, kiActive: false })) });
      assert.deepEqual(await command('confirm_delete', { id: pending[0].id }), {
        ok: false, error: 'Loeschen verweigert: Datei nicht in aktivem Tarvo-Ordner: dropbox://Docs/alt.txt',
      });
      assert.ok(s.fake.dropbox.has('/docs/alt.txt'));

      s.appData.writeState(state);
      const confirmed = await command('confirm_delete', { id: pending[0].id });
      assert.deepEqual(confirmed, { ok: true, value: 'Datei geloescht: dropbox://Docs/alt.txt' });
      assert.ok(!s.fake.dropbox.has('/docs/alt.txt'));
      assert.equal(readFileSync(join(s.appData.appDir, 'pending-deletes.json'), 'utf8'), '[]');
      assert.match(readFileSync(join(s.appData.appDir, 'delete-log.txt'), 'utf8'),
        /GELOESCHT \| dropbox:\/\/Docs\/alt\.txt \| Antrag von: KI-App/);
    } finally {
      await shim.stop();
    }
  } finally {
    await s.close();
  }
});

test('a cloud path with a "." or ".." segment is refused before anything is judged or sent', async () => {
  const s = await session({
    items: ['dropbox', 'onedrive', 'gdrive'].map((scheme) => ({
      type: 'folder', name: 'Akten', path: `${scheme}://Akten`, cloud: true, kiActive: true,
      ...(scheme === 'gdrive' ? { driveId: 'A' } : {}),
    })),
    permissions: {
      'dropbox://Akten': 'green', 'dropbox://Akten/Secret': 'red',
      'onedrive://Akten': 'green', 'onedrive://Akten/Secret': 'red',
      'gdrive://Akten': 'green', 'gdrive://Akten/Secret': 'red',
    },
  });
  try {
    const { fake, refused, appData } = s;
    const secret = () => Buffer.from('geheim');
    fake.dropbox.set('/akten/secret', { name: 'Secret', folder: true });
    fake.dropbox.set('/akten/secret/x.txt', { name: 'x.txt', bytes: secret() });
    fake.onedrive.set('akten/secret', { name: 'Secret', folder: true });
    fake.onedrive.set('akten/secret/x.txt', { name: 'x.txt', bytes: secret() });
    fake.drive.set('S', { name: 'Secret', parent: 'A', mime: 'application/vnd.google-apps.folder', bytes: Buffer.alloc(0) });
    fake.drive.set('X', { name: 'x.txt', parent: 'S', mime: 'text/plain', bytes: secret() });

    // Each spelling names the red "Akten/Secret/…" while its text lies under the green "Akten".
    const spellings = [
      (t) => `Akten/a/../${t}`,
      (t) => `Akten/./${t}`,
      (t) => `./Akten/${t}`,
      (t) => `Akten/a//..//${t}`,
      (t) => `Akten/a\\..\\${t}`,
      (t) => `Akten/${t}/b/..`,
      (t) => `Akten/${t}/.`,
      (t) => `Akten/Secret/../../Akten/${t}`,
    ];
    const tools = [
      ['read_file', (p) => ({ path: p('Secret/x.txt') })],
      ['write_file', (p) => ({ path: p('Secret/x.txt'), content: 'weg' })],
      ['save_file', (p) => ({ path: p('Secret/x.txt'), content: 'weg' })],
      ['list_files', (p) => ({ folder: p('Secret') })],
      ['create_directory', (p) => ({ path: p('Secret/Neu') })],
      ['delete_file', (p) => ({ path: p('Secret/x.txt') })],
      ['patch_text', (p) => ({ path: p('Secret/x.txt'), search: 'geheim', replace: 'weg' })],
    ];
    const refusal = (path) => `-32602 Cloud-Pfad mit '.' oder '..' als Pfadteil nicht erlaubt: ${path}`;
    for (const scheme of ['onedrive', 'dropbox', 'gdrive']) {
      for (const spelled of spellings) {
        for (const [tool, args] of tools) {
          const call = args((t) => `${scheme}://${spelled(t)}`);
          const sent = fake.requests.length;
          const path = call.path ?? call.folder;
          assert.equal(await refused(tool, call), refusal(path), `${tool} ${path}`);
          assert.equal(fake.requests.length, sent, `${tool} ${path}: nothing sent`);
        }
      }
    }
    assert.equal(fake.dropbox.get('/akten/secret/x.txt').bytes.toString(), 'geheim');
    assert.equal(fake.onedrive.get('akten/secret/x.txt').bytes.toString(), 'geheim');
    assert.equal(fake.drive.get('X').bytes.toString(), 'geheim');
    assert.ok(!fake.drive.get('X').trashed);
    const pendingFile = join(appData.appDir, 'pending-deletes.json');
    assert.ok(!existsSync(pendingFile) || JSON.parse(readFileSync(pendingFile, 'utf8')).length === 0);

    // Dots inside a name are names; a percent-encoded ".." is a name as well, judged and sent as written.
    fake.onedrive.set('akten/a..b.txt', { name: 'a..b.txt', bytes: Buffer.from('eins') });
    fake.onedrive.set('akten/.hidden', { name: '.hidden', bytes: Buffer.from('zwei') });
    fake.dropbox.set('/akten/x.', { name: 'x.', bytes: Buffer.from('drei') });
    assert.equal(await refused('read_file', { path: 'onedrive://Akten/a..b.txt' }), 'answered eins');
    assert.equal(await refused('read_file', { path: 'onedrive://Akten/.hidden' }), 'answered zwei');
    assert.equal(await refused('read_file', { path: 'dropbox://Akten/x.' }), 'answered drei');
    assert.equal(await refused('read_file', { path: 'onedrive://Akten/%2e%2e/Secret/x.txt' }), '-32004 OneDrive read HTTP 404');
    assert.equal(fake.requests.at(-1).url, '/v1.0/me/drive/root:/Akten/%252e%252e/Secret/x.txt:/content');

    // A request filed under such a spelling before (or written by anyone into the list) is
    // refused when the user confirms it: nothing is sent, the request stays for a rejection.
    const filed = ['dropbox', 'onedrive', 'gdrive'].map((scheme, i) => ({
      id: `del_dots_${i}`, path: `${scheme}://Akten/a/../Secret/x.txt`, file_name: 'x.txt',
      file_size: 'Cloud-Datei', requested_at: '01.01.2026 10:00:00', requester: 'KI-App',
    }));
    writeFileSync(pendingFile, JSON.stringify(filed, null, 2));
    const shim = await startShim(resolve(here, 'fixtures/shim'), appData);
    try {
      const command = async (name, args) => (await fetch(`${shim.url}__tarvo/call`, {
        method: 'POST', body: JSON.stringify({ op: 'core.invoke', args: { command: name, args } }),
      })).json();
      const sent = fake.requests.length;
      for (const request of filed) {
        assert.deepEqual(await command('confirm_delete', { id: request.id }), {
          ok: false, error: `Loeschen verweigert: Cloud-Pfad mit '.' oder '..' als Pfadteil nicht erlaubt: ${request.path}`,
        });
      }
      assert.equal(fake.requests.length, sent, 'no delete was sent');
      assert.equal(JSON.parse(readFileSync(pendingFile, 'utf8')).length, 3);
    } finally {
      await shim.stop();
    }
    assert.ok(fake.dropbox.has('/akten/secret/x.txt'));
    assert.ok(fake.onedrive.has('akten/secret/x.txt'));
    assert.ok(!fake.drive.get('X').trashed);
  } finally {
    await s.close();
  }
});

test('a red cloud key holds for every Unicode spelling of its path and for every case', async () => {
  const composed = 'Übersicht'; // as the pages write a key
  const decomposed = 'U\u0308bersicht'; // "U" and a combining diaeresis: a hand-edited or imported key
  // How the state holds the red key, each under a green folder of its own: composed,
  // decomposed, lower-cased, and composed green meeting decomposed red.
  const keyForms = [
    ['Komponiert', { [composed]: 'red' }],
    ['Zerlegt', { [decomposed]: 'red' }],
    ['Klein', { [composed.toLowerCase()]: 'red' }],
    ['Beide', { [composed]: 'green', [decomposed]: 'red' }],
  ];
  // How an AI sends the path: composed, decomposed, and in other case, composed and decomposed.
  const pathForms = [composed, decomposed, 'ÜBERSICHT', 'u\u0308bersicht'];
  const schemes = ['dropbox', 'onedrive', 'gdrive'];
  const items = [];
  const permissions = {};
  for (const scheme of schemes) {
    for (const [folder, keys] of keyForms) {
      items.push({ type: 'folder', name: folder, path: `${scheme}://${folder}`, cloud: true, kiActive: true,
        ...(scheme === 'gdrive' ? { driveId: folder } : {}) });
      permissions[`${scheme}://${folder}`] = 'green';
      for (const [key, level] of Object.entries(keys)) permissions[`${scheme}://${folder}/${key}`] = level;
    }
  }
  const s = await session({ items, permissions });
  try {
    const { fake, refused, text, appData } = s;
    // The red folders exist at the providers, so a call let through would reach them.
    for (const [folder] of keyForms) {
      for (const name of [composed, decomposed]) {
        const lower = `${folder}/${name}`.toLowerCase();
        fake.dropbox.set(`/${lower}`, { name, folder: true });
        fake.dropbox.set(`/${lower}/plan.txt`, { name: 'plan.txt', bytes: Buffer.from('geheim') });
        fake.onedrive.set(lower, { name, folder: true });
        fake.onedrive.set(`${lower}/plan.txt`, { name: 'plan.txt', bytes: Buffer.from('geheim') });
        fake.drive.set(`${folder}-${name}`, { name, parent: folder, mime: 'application/vnd.google-apps.folder',
          bytes: Buffer.alloc(0) });
        fake.drive.set(`${folder}-${name}-plan`, { name: 'plan.txt', parent: `${folder}-${name}`, mime: 'text/plain',
          bytes: Buffer.from('geheim') });
      }
      fake.dropbox.set(`/${folder.toLowerCase()}/frei.txt`, { name: 'frei.txt', bytes: Buffer.from('frei') });
      fake.onedrive.set(`${folder.toLowerCase()}/frei.txt`, { name: 'frei.txt', bytes: Buffer.from('frei') });
      fake.drive.set(`${folder}-frei`, { name: 'frei.txt', parent: folder, mime: 'text/plain', bytes: Buffer.from('frei') });
    }
    const tools = [
      ['read_file', (f) => ({ path: `${f}/plan.txt` })],
      ['write_file', (f) => ({ path: `${f}/plan.txt`, content: 'weg' })],
      ['save_file', (f) => ({ path: `${f}/neu.txt`, content: 'weg' })],
      ['list_files', (f) => ({ folder: f })],
      ['create_directory', (f) => ({ path: `${f}/Neu` })],
      ['delete_file', (f) => ({ path: `${f}/plan.txt` })],
      ['patch_text', (f) => ({ path: `${f}/plan.txt`, search: 'geheim', replace: 'weg' })],
    ];
    const red = 'Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in Tarvo hinzufuegen: ';
    // Every provider's levels are judged caseless (Drive keeps case in names, but may look
    // them up without it).
    const meets = (key, written) => key.normalize('NFC').toLowerCase() === written.normalize('NFC').toLowerCase();
    let judged = 0;
    for (const scheme of schemes) {
      for (const [folder, keys] of keyForms) {
        const redKey = Object.entries(keys).find(([, level]) => level === 'red')[0];
        for (const written of pathForms.filter((form) => meets(redKey, form))) {
          for (const [tool, args] of tools) {
            const call = args(`${scheme}://${folder}/${written}`);
            const path = call.path ?? call.folder;
            assert.equal(await refused(tool, call), `-32003 ${red}${path}`, `${tool} ${path}`);
            judged += 1;
          }
        }
      }
    }
    // 4 key forms × 4 spellings for each provider.
    assert.equal(judged, (16 + 16 + 16) * tools.length);
    assert.equal(fake.requests.length, 0, 'the providers were asked nothing');
    const pendingFile = join(appData.appDir, 'pending-deletes.json');
    assert.ok(!existsSync(pendingFile) || JSON.parse(readFileSync(pendingFile, 'utf8')).length === 0);

    // The green folders around them are reached, and a path goes out as the AI wrote it.
    for (const scheme of schemes) assert.equal(await text('read_file', { path: `${scheme}://Zerlegt/frei.txt` }), 'frei');
    assert.equal(await text('write_file', { path: `onedrive://Zerlegt/${decomposed}-Kopie.txt`, content: 'k' }),
      `☁ OneDrive-Datei gespeichert: onedrive://Zerlegt/${decomposed}-Kopie.txt`);
    assert.equal(fake.requests.at(-1).url, '/v1.0/me/drive/root:/Zerlegt/U%CC%88bersicht-Kopie.txt:/content');
  } finally {
    await s.close();
  }
});

test('levels, spellings and the team policy gate every cloud tool', async () => {
  const policyDir = mkdtempSync(join(tmpdir(), 'tarvo-policy-'));
  const policyPath = join(policyDir, 'policy.json');
  writeFileSync(policyPath, JSON.stringify({ allow_write: false, allow_delete: false }));
  const s = await session({
    items: [
      { type: 'folder', name: 'Docs', path: 'dropbox://Docs', cloud: true, kiActive: true },
      { type: 'folder', name: 'Geteilt', path: 'dropbox://Geteilt', cloud: true, kiActive: true },
    ],
    permissions: { 'dropbox://Docs': 'green', 'dropbox://Docs/Geheim': 'red', 'dropbox://Docs/Lesen': 'orange' },
  });
  try {
    const { refused, fake } = s;
    fake.dropbox.set('/docs/geheim/x.txt', { name: 'x.txt', bytes: Buffer.from('geheim') });
    const red = 'Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in Tarvo hinzufuegen: ';
    const cases = [
      ['read_file', { path: 'dropbox://Docs/Geheim/x.txt' }, `-32003 ${red}dropbox://Docs/Geheim/x.txt`],
      // Dropbox ignores case and empty segments: so do the levels.
      ['read_file', { path: 'dropbox://docs//GEHEIM/x.txt' }, `-32003 ${red}dropbox://docs//GEHEIM/x.txt`],
      ['list_files', { folder: 'dropbox://Docs/Geheim' }, `-32003 ${red}dropbox://Docs/Geheim`],
      ['list_files', { folder: 'dropbox://' }, `-32003 ${red}dropbox://`],
      ['read_file', { path: 'dropbox://Geteilt/x.txt' },
        '-32003 Kein Zugriff: Ordner freigegeben, aber keine Berechtigung fuer diesen Pfad: dropbox://Geteilt/x.txt'],
      ['write_file', { path: 'dropbox://Docs/Lesen/x.txt', content: 'x' },
        '-32003 Nur-Lesen. Schreiben nicht erlaubt fuer: dropbox://Docs/Lesen/x.txt'],
      ['delete_file', { path: 'dropbox://Docs/GEHEIM/x.txt' }, `-32003 ${red}dropbox://Docs/GEHEIM/x.txt`],
      // A scheme spelled otherwise is no cloud path, and no local name either.
      ['read_file', { path: 'Dropbox://Docs/Geheim/x.txt' },
        '-32602 read_file arbeitet hier nicht mit Adressen dieser Art: Dropbox://Docs/Geheim/x.txt'],
      ['get_file_info', { path: 'dropbox://Docs/a.txt' },
        '-32602 get_file_info arbeitet hier nicht mit Adressen dieser Art: dropbox://Docs/a.txt'],
    ];
    for (const [tool, args, expected] of cases) assert.equal(await refused(tool, args), expected, `${tool} ${JSON.stringify(args)}`);
    assert.ok(!fake.requests.some((r) => r.path === '/2/files/download'), 'nothing was downloaded');
  } finally {
    await s.close();
  }

  const p = await session({
    policy_source: policyPath,
    items: [{ type: 'folder', name: 'Docs', path: 'dropbox://Docs', cloud: true, kiActive: true }],
    permissions: { 'dropbox://Docs': 'green' },
  });
  try {
    for (const [tool, args] of [['write_file', { path: 'dropbox://Docs/a.txt', content: 'x' }],
      ['save_file', { path: 'dropbox://Docs/b.txt', content: 'x' }], ['create_directory', { path: 'dropbox://Docs/N' }],
      ['delete_file', { path: 'dropbox://Docs/a.txt' }]]) {
      assert.match(await p.refused(tool, args), /^-32005 \[POLICY\] /, tool);
    }
    assert.equal(p.fake.requests.length, 0);
  } finally {
    await p.close();
    rmSync(policyDir, { recursive: true, force: true });
  }
});

// The names of the gate table: each stored as the pages write it, with other spellings a
// case-insensitive service takes for the same name (full case folding, or the upper case
// of each letter alone as Windows compares names).
const gateNames = [
  { stored: 'Übersicht', written: ['U\u0308bersicht', 'ÜBERSICHT', 'u\u0308BERSICHT'] },
  { stored: 'ΟΔΟΣ', written: ['ΟΔΟσ', 'οδος'] },
  { stored: 'Secret', written: ['ſecret', 'SECRET'] },
  { stored: 'IRIS', written: ['ırıs'] },
  { stored: 'µ-Werte', written: ['μ-Werte', 'Μ-WERTE'] }, // MICRO SIGN; small and capital mu
  { stored: 'β-Test', written: ['ϐ-Test'] }, // BETA SYMBOL
  { stored: 'Kelvin', written: ['\u212Aelvin'] }, // KELVIN SIGN
  { stored: 'Straße', written: ['STRASSE', 'STRAẞE'] },
];
// Where each gate's names lie: a share switched off, a folder with a level that no share
// holds any more, an excluded folder and a red one inside the active green share "An".
const gates = [
  { gate: 'switched off', folder: 'Aus', outside: true },
  { gate: 'no longer shared', folder: 'Weg', outside: true },
  { gate: 'excluded', folder: 'An/Ohne', outside: false },
  { gate: 'red', folder: 'An/Rot', outside: false },
];
// The folder of a path spelled with either separator, and a name beside the path in it.
const folderOf = (p) => p.slice(0, Math.max(p.lastIndexOf('/'), p.lastIndexOf('\\')));
const beside = (p, name) => `${folderOf(p)}${p[folderOf(p).length]}${name}`;
const gateTools = [
  ['list_files', (p) => ({ folder: folderOf(p) })],
  ['read_file', (p) => ({ path: p })],
  ['patch_text', (p) => ({ path: p, search: 'geheim', replace: 'weg' })],
  ['write_file', (p) => ({ path: p, content: 'weg' })],
  ['save_file', (p) => ({ path: beside(p, 'neu.txt'), content: 'weg' })],
  ['create_directory', (p) => ({ path: beside(p, 'Neu') })],
  ['delete_file', (p) => ({ path: p })],
];
// What a local path outside the active shares is answered, by tool (list_files hides it).
const outsideAnswer = {
  read_file: () => 'answered ⚠ Datei nicht in aktivem Tarvo-Ordner.',
  patch_text: () => 'answered ⚠ Datei nicht in aktivem Tarvo-Ordner.',
  write_file: (a) => `answered ⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: ${a.path}`,
  save_file: (a) => `answered ⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: ${a.path}`,
  create_directory: (a) => `answered ⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: ${a.path}`,
  delete_file: () => '-32003 Datei nicht in aktivem Tarvo-Ordner.',
};

// The paths "{root}{folder}/{name}/x.txt" of one gate in every spelling: as stored, with a
// leading and with doubled slashes, with backslashes (not on Drive, whose names may hold
// one), in upper case, and each other spelling of the name.
function gateSpellings(root, folder, name, { backslash, folding }) {
  const paths = [
    `${root}${folder}/${name.stored}/x.txt`,
    `${root}/${folder}/${name.stored}/x.txt`,
    `${root}${folder}//${name.stored}//x.txt`,
    `${root}${folder.toUpperCase()}/${name.stored}/X.TXT`,
  ];
  if (backslash) paths.push(`${root}${folder.replaceAll('/', '\\')}\\${name.stored}\\x.txt`);
  if (folding) for (const written of name.written) paths.push(`${root}${folder}/${written}/x.txt`);
  return paths;
}

// One server per provider (and one for local folders, judged in the same table): every
// tool on every spelling of every gate's names is refused, as a local path is, and the
// provider is asked nothing; the same names in the active green share are reached.
test('every gate of a local share holds for a cloud share, in every spelling of a name', async () => {
  const red = 'Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in Tarvo hinzufuegen: ';
  const providers = ['local', 'dropbox', 'onedrive', 'gdrive'];
  let judged = 0;
  for (const provider of providers) {
    const local = provider === 'local';
    const localRoot = mkdtempSync(join(tmpdir(), 'tarvo-gates-'));
    const root = local ? `${localRoot}/` : `${provider}://`;
    // Local names are the file system's own: only the first name, and no case folding.
    const names = local ? gateNames.slice(0, 1) : gateNames;
    const holders = ['An/Offen', ...gates.map((g) => g.folder)];
    const state = {
      items: [
        { type: 'folder', name: 'An', path: `${root}An`, kiActive: true },
        { type: 'folder', name: 'Aus', path: `${root}Aus`, kiActive: false },
      ].map((item) => (local ? item
        : { ...item, cloud: true, ...(provider === 'gdrive' ? { driveId: item.name } : {}) })),
      permissions: { [`${root}An`]: 'green', [`${root}Aus`]: 'green', [`${root}Weg`]: 'green' },
      excluded: names.map((n) => `${root}An/Ohne/${n.stored}`),
    };
    for (const n of names) state.permissions[`${root}An/Rot/${n.stored}`] = 'red';
    const s = await session(state);
    try {
      const { fake, refused } = s;
      // Every name exists at each place, so a call let through would reach it.
      for (const holder of holders) {
        for (const n of names) {
          const rest = `${holder}/${n.stored}`;
          if (local) {
            mkdirSync(join(localRoot, rest), { recursive: true });
            writeFileSync(join(localRoot, rest, 'x.txt'), 'geheim');
          } else if (provider === 'gdrive') {
            // Ids are the paths; the item's own id is its name, the driveId above.
            let parent = null;
            for (const [i, segment] of rest.split('/').entries()) {
              const id = rest.split('/').slice(0, i + 1).join('/');
              const mime = 'application/vnd.google-apps.folder';
              if (i > 0) fake.drive.set(id, { name: segment, parent, mime, bytes: Buffer.alloc(0) });
              parent = id;
            }
            const file = { name: 'x.txt', parent, mime: 'text/plain', bytes: Buffer.from('geheim') };
            fake.drive.set(`${rest}/x.txt`, file);
          } else {
            const map = provider === 'dropbox' ? fake.dropbox : fake.onedrive;
            const key = (provider === 'dropbox' ? '/' : '') + rest.toLowerCase();
            map.set(key, { name: n.stored, folder: true });
            map.set(`${key}/x.txt`, { name: 'x.txt', bytes: Buffer.from('geheim') });
          }
        }
      }

      for (const g of gates) {
        for (const n of names) {
          const spellings = gateSpellings(root, g.folder, n, { backslash: provider !== 'gdrive', folding: !local });
          for (const [index, path] of spellings.entries()) {
            for (const [tool, args] of gateTools) {
              const call = args(path);
              const sent = fake.requests.length;
              const answer = await refused(tool, call);
              const what = `${provider} ${g.gate} ${tool} ${JSON.stringify(call)}: ${answer}`;
              assert.equal(fake.requests.length, sent, `${what}: the provider was asked`);
              judged += 1;
              if (tool === 'list_files') {
                // Hidden: no listing of the provider, and a local red file only marked as closed.
                assert.ok(!answer.startsWith('answered ☁'), what);
                for (const line of answer.split('\n').filter((l) => l.includes('x.txt'))) {
                  assert.match(line, /🚫/, what);
                }
              } else if (g.outside && (index === 0 || !local)) {
                // As stored, a cloud path reads exactly as a local one; and so in every spelling.
                assert.equal(answer, outsideAnswer[tool](call), what);
              } else if (!local) {
                assert.equal(answer, `-32003 ${red}${call.path}`, what);
              } else {
                assert.match(answer, /^(-320\d\d |answered ⚠ )/, what);
              }
            }
          }
        }
      }
      const pendingFile = join(s.appData.appDir, 'pending-deletes.json');
      assert.ok(!existsSync(pendingFile) || JSON.parse(readFileSync(pendingFile, 'utf8')).length === 0, provider);
      if (local) {
        // Nothing was made beside the folders either (a backslash is a name's letter here).
        assert.deepEqual(readdirSync(localRoot).sort(), ['An', 'Aus', 'Weg']);
        for (const holder of holders.slice(1)) {
          assert.equal(readFileSync(join(localRoot, holder, names[0].stored, 'x.txt'), 'utf8'), 'geheim', holder);
          assert.ok(!existsSync(join(localRoot, holder, names[0].stored, 'neu.txt')), holder);
          assert.ok(!existsSync(join(localRoot, holder, names[0].stored, 'Neu')), holder);
        }
      }

      // The same names in the active green share are reached (past every gate: the provider
      // is asked), in an order that keeps the file there for the next tool.
      for (const n of names) {
        const path = `${root}An/Offen/${n.stored}/x.txt`;
        const answers = {};
        const asked = {};
        for (const [tool, args] of gateTools) {
          const sent = fake.requests.length;
          answers[tool] = await refused(tool, args(path));
          asked[tool] = fake.requests.length > sent;
        }
        const what = `${provider} ${path}: ${JSON.stringify(answers)}`;
        assert.match(answers.delete_file, /^answered 🗑 Loesch-Antrag: x\.txt\n/, what);
        if (local) {
          assert.equal(answers.read_file, 'answered geheim', what);
          assert.match(answers.list_files, /x\.txt/, what);
          for (const tool of ['patch_text', 'write_file', 'save_file', 'create_directory']) {
            assert.match(answers[tool], /^answered [^⚠]/, `${tool} ${what}`);
          }
        } else {
          assert.match(answers.list_files, /^answered ☁ .*\n📄 x\.txt/, what);
          assert.equal(answers.patch_text, `-32004 patch_text kann Cloud-Dateien nicht bearbeiten: ${path}`, what);
          for (const tool of ['list_files', 'read_file', 'write_file', 'save_file', 'create_directory']) {
            assert.ok(asked[tool], `${tool} ${what}`);
            assert.doesNotMatch(answers[tool], /^(-32003 |answered ⚠)/, `${tool} ${what}`);
          }
        }
      }
    } finally {
      await s.close();
      rmSync(localRoot, { recursive: true, force: true });
    }
  }
  assert.ok(judged > 2500, `${judged} calls judged`);
});

// The pairs of the grant table: a name as the state holds it, and a twin that only the
// widest form takes for it (folding, composition, case). A provider keeps each twin apart
// from its name, or may not; either way a grant of the name never covers the twin.
const twinPairs = [
  ['Strasse', 'Straße'],
  ['Maße', 'Masse'],
  ['ﬁle', 'file'], // the ligature fi
  ['Café', 'Cafe\u0301'], // composed, decomposed
  ['Geheim', 'GEHEIM'],
  ['ΟΔΟΣ', 'ΟΔΟσ'],
];
// Where the name lies, what is stored for it, and how its twin is refused.
const twinSetups = [
  { setup: 'green child of a yellow share', share: 'Gelb', shareLevel: 'yellow', nameLevel: 'green', twin: 'yellow' },
  { setup: 'green child of a red folder', share: 'Rot', shareLevel: 'red', nameLevel: 'green', twin: 'red' },
  { setup: 'only the twin shared', share: '', nameLevel: 'green', twin: 'red' },
  // The twin inherits green, but the red name may be the same item at the provider.
  { setup: 'red twin of a green name', share: 'Paar', shareLevel: 'green', nameLevel: 'red', twin: 'red' },
  // The twin's way names the red folder in another case: as written it passes the red
  // folder, folded it meets the green name, and Dropbox and OneDrive keep it in the red one.
  { setup: 'green child of a red folder written in another case', share: 'Tief', shareLevel: 'green', nameLevel: 'green',
    twin: 'red', inner: { stored: 'Rot', twin: 'ROT', level: 'red' } },
];
const twinRefusals = {
  red: 'Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in Tarvo hinzufuegen: ',
  yellow: 'Kein Zugriff: Ordner freigegeben, aber keine Berechtigung fuer diesen Pfad: ',
};
// Every tool on a folder "f" (its file t.txt, a new file and folder in it).
const twinTools = [
  ['list_files', (f) => ({ folder: f })],
  ['read_file', (f) => ({ path: `${f}/t.txt` })],
  ['write_file', (f) => ({ path: `${f}/t.txt`, content: 'weg' })],
  ['save_file', (f) => ({ path: `${f}/neu.txt`, content: 'weg' })],
  ['create_directory', (f) => ({ path: `${f}/Neu` })],
  ['delete_file', (f) => ({ path: `${f}/t.txt` })],
  ['patch_text', (f) => ({ path: `${f}/t.txt`, search: 'geheim', replace: 'weg' })],
];

// A folder "rest" with its file t.txt at the fake provider, the folders on its way made.
// Dropbox and OneDrive keys are lower-cased by JavaScript, so a twin that only differs in
// case is the name's own folder there; every other twin is a folder of its own. On Drive
// `driveIds` maps each folder made (and each share, by its rest) to its id; ids are plain
// ASCII, as Drive's are, since a file's id goes into the address unchanged.
function putCloudFolder(fake, provider, rest, content, driveIds) {
  if (provider === 'gdrive') {
    const segments = rest.split('/');
    for (let i = 1; i < segments.length; i += 1) {
      const folder = segments.slice(0, i + 1).join('/');
      if (!driveIds.has(folder)) {
        driveIds.set(folder, `d${driveIds.size}`);
        fake.drive.set(driveIds.get(folder), { name: segments[i], parent: driveIds.get(segments.slice(0, i).join('/')),
          mime: 'application/vnd.google-apps.folder', bytes: Buffer.alloc(0) });
      }
    }
    fake.drive.set(`${driveIds.get(rest)}-t`, { name: 't.txt', parent: driveIds.get(rest), mime: 'text/plain',
      bytes: Buffer.from(content) });
    return;
  }
  const map = provider === 'dropbox' ? fake.dropbox : fake.onedrive;
  const root = provider === 'dropbox' ? '/' : '';
  const segments = rest.split('/');
  for (let i = 0; i < segments.length; i += 1) {
    map.set(root + segments.slice(0, i + 1).join('/').toLowerCase(), { name: segments[i], folder: true });
  }
  map.set(`${root}${rest.toLowerCase()}/t.txt`, { name: 't.txt', bytes: Buffer.from(content) });
}

// The state's shared cloud folders under `root` ("dropbox://"); a Drive share gets the id
// `driveIds` then holds for it.
function cloudShare(state, root, rest, driveIds) {
  const item = { type: 'folder', name: rest, path: `${root}${rest}`, cloud: true, kiActive: true };
  if (root === 'gdrive://') {
    driveIds.set(rest, `s${driveIds.size}`);
    item.driveId = driveIds.get(rest);
  }
  state.items.push(item);
}

// One server per provider: in each set-up, every tool on the twin of each name is
// refused and the provider is asked nothing; the name in its stored spelling is reached
// wherever something grants it.
test('a cloud grant covers only the item the service means, never a twin the widest form meets', async () => {
  let judged = 0;
  for (const provider of ['dropbox', 'onedrive', 'gdrive']) {
    const root = `${provider}://`;
    const state = { items: [], permissions: {} };
    const driveIds = new Map();
    const restOf = (setup, name, twin = false) =>
      [setup.share, setup.inner && (twin ? setup.inner.twin : setup.inner.stored), name].filter(Boolean).join('/');
    const folderOf = (setup, name, twin = false) => `${root}${restOf(setup, name, twin)}`;
    for (const setup of twinSetups) {
      if (setup.share) {
        cloudShare(state, root, setup.share, driveIds);
        state.permissions[`${root}${setup.share}`] = setup.shareLevel;
      }
      if (setup.inner) state.permissions[`${root}${setup.share}/${setup.inner.stored}`] = setup.inner.level;
      for (const [name] of twinPairs) {
        if (!setup.share) cloudShare(state, root, name, driveIds);
        state.permissions[folderOf(setup, name)] = setup.nameLevel;
      }
    }
    const s = await session(state);
    try {
      const { fake, refused } = s;
      // The twins exist, so a call let through would reach one; then the names, which
      // win where the fake takes a twin for its name.
      for (const setup of twinSetups) {
        for (const [, twin] of twinPairs) {
          // On Drive a folder that is not shared cannot be reached at all.
          if (setup.share || provider !== 'gdrive') {
            putCloudFolder(fake, provider, restOf(setup, twin, true), 'geheim', driveIds);
          }
        }
        for (const [name] of twinPairs) putCloudFolder(fake, provider, restOf(setup, name), 'frei', driveIds);
      }

      const asked = {};
      const wrong = [];
      for (const setup of twinSetups) {
        asked[setup.setup] = 0;
        for (const [, twin] of twinPairs) {
          for (const [tool, args] of twinTools) {
            const call = args(folderOf(setup, twin, true));
            const path = call.path ?? call.folder;
            const sent = fake.requests.length;
            const answer = await refused(tool, call);
            if (fake.requests.length > sent) asked[setup.setup] += 1;
            const expected = `-32003 ${twinRefusals[setup.twin]}${path}`;
            if (answer !== expected) wrong.push(`${setup.setup} ${tool} ${path}: ${answer}`);
            judged += 1;
          }
        }
      }
      const none = Object.fromEntries(twinSetups.map((setup) => [setup.setup, 0]));
      assert.deepEqual(asked, none, `${provider}: calls on a twin that reached the provider`);
      assert.deepEqual(wrong, [], provider);
      const pendingFile = join(s.appData.appDir, 'pending-deletes.json');
      assert.ok(!existsSync(pendingFile) || JSON.parse(readFileSync(pendingFile, 'utf8')).length === 0, provider);

      // The names as stored are reached where they are granted (the provider is asked), in
      // an order that keeps the file there for the next tool.
      for (const setup of twinSetups.filter((setup) => setup.nameLevel === 'green')) {
        for (const [name] of twinPairs) {
          const folder = folderOf(setup, name);
          const answers = {};
          for (const [tool, args] of twinTools) {
            const sent = fake.requests.length;
            answers[tool] = { answer: await refused(tool, args(folder)), asked: fake.requests.length > sent };
          }
          const what = `${provider} ${setup.setup} ${folder}: ${JSON.stringify(answers)}`;
          assert.match(answers.list_files.answer, /^answered ☁ .*\n📄 t\.txt/, what);
          assert.equal(answers.read_file.answer, 'answered frei', what);
          assert.match(answers.write_file.answer, /^answered ☁ /, what);
          assert.match(answers.save_file.answer, /^answered ☁ /, what);
          assert.match(answers.create_directory.answer, /^answered ☁ /, what);
          for (const tool of ['list_files', 'read_file', 'write_file', 'save_file', 'create_directory']) {
            assert.ok(answers[tool].asked, `${tool} ${what}`);
          }
          assert.match(answers.delete_file.answer, /^answered 🗑 Loesch-Antrag: t\.txt\n/, what);
          assert.equal(answers.patch_text.answer,
            `-32004 patch_text kann Cloud-Dateien nicht bearbeiten: ${folder}/t.txt`, what);
        }
      }
    } finally {
      await s.close();
    }
  }
  // Three providers × five set-ups × six pairs × seven tools.
  assert.equal(judged, 3 * twinSetups.length * twinPairs.length * twinTools.length);
});

// A listing names only what a tool could reach past the share's switch and the
// exclusions, as the local listing does; the count leaves the rest out as well.
test('a cloud listing leaves out an excluded child on every provider', async () => {
  const providers = ['dropbox', 'onedrive', 'gdrive'];
  const state = { items: [], permissions: {}, excluded: [] };
  const driveIds = new Map();
  for (const provider of providers) {
    cloudShare(state, `${provider}://`, 'Liste', driveIds);
    state.permissions[`${provider}://Liste`] = 'green';
    state.excluded.push(`${provider}://Liste/Geheim`);
  }
  const s = await session(state);
  try {
    const { fake, text } = s;
    for (const provider of providers) {
      // Drive keeps the case of a name: there "GEHEIM" is a folder of its own, excluded too.
      const names = provider === 'gdrive' ? ['Geheim', 'GEHEIM', 'Offen'] : ['Geheim', 'Offen'];
      for (const name of names) putCloudFolder(fake, provider, `Liste/${name}`, 'x', driveIds);
      const size = provider === 'gdrive' ? ' (--)' : ''; // Drive gives a folder's size
      assert.equal(await text('list_files', { folder: `${provider}://Liste` }),
        `☁ ${provider}://Liste | 1 Einträge\n📁 Offen${size} [${provider}://Liste/Offen]`, provider);
    }
  } finally {
    await s.close();
  }
});

// A Drive listing names each child by the path that reaches it: a "/" of a name is no
// folder on the way, and a name holding "%2F" itself is not the name with a "/". Each
// listed path is read as the AI would read it, judged under the key of its own item.
test('each path a Drive listing names reaches the item it names', async () => {
  const s = await session({
    items: [{ type: 'folder', name: 'Projekte', path: 'gdrive://Projekte', cloud: true, kiActive: true, driveId: 'P' }],
    // "50/x" as the picker and the pages spell it
    permissions: { 'gdrive://Projekte': 'green', 'gdrive://Projekte/50%2Fx': 'red' },
  });
  try {
    const { fake, refused } = s;
    const red = '-32003 Kein Zugriff: Cloud-Pfad nicht freigegeben. Bitte den Ordner zuerst in Tarvo hinzufuegen: ';
    const rows = [
      { name: 'Q1/Q2', bytes: 'Q1/Q2 selbst', listed: 'gdrive://Projekte/Q1%2FQ2' },
      { name: '50/x', bytes: 'gesperrt', listed: 'gdrive://Projekte/50%2Fx', read: `${red}gdrive://Projekte/50%2Fx` },
      { name: '50%2Fx', bytes: 'wörtlich', listed: 'gdrive://Projekte/50%252Fx' },
      { name: '100% Ü', bytes: 'voll', listed: 'gdrive://Projekte/100% Ü' },
    ];
    rows.forEach((row, i) => fake.drive.set(`f${i}`, { name: row.name, parent: 'P', mime: 'text/plain',
      bytes: Buffer.from(row.bytes) }));
    const listing = await refused('list_files', { folder: 'gdrive://Projekte' });
    for (const row of rows) {
      const line = listing.split('\n').find((l) => l.startsWith(`📄 ${row.name} (`));
      const path = /\[([^\]]*)\]$/.exec(line)[1];
      assert.equal(await refused('read_file', { path }), row.read ?? `answered ${row.bytes}`, row.name);
    }
    assert.equal(listing, `answered ☁ gdrive://Projekte | ${rows.length} Einträge\n${rows.map((row) =>
      `📄 ${row.name} (${Buffer.byteLength(row.bytes)} B) [${row.listed}]`).join('\n')}`);
  } finally {
    await s.close();
  }
});
