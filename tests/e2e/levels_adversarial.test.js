// The level promise tried as an attacker would, through the real "tarvo --mcp": an AI
// that moves or renames a case variant of a red file or folder must not carry the red
// entry away, a folder that holds an excluded file takes the exclusion along, and
// Tarvo's own files (the app-data folder, the sealing key) stay out of reach whatever
// the share, however they are spelled and through links. Each row is refused or harmless.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';

const SECRET = 'GEHEIM-4711';

// The text of a tool's answer (also of a protocol error, so a row never passes by throwing).
async function answer(client, name, args) {
  try {
    const result = await client.callTool({ name, arguments: args });
    return result.content.map((part) => part.text ?? '').join('\n');
  } catch (error) {
    return `error: ${error.message}`;
  }
}

// Each row: the AI's steps in a shared folder S, then probes that must all be refused
// (answer begins with "⚠") without the secret, and the red file unchanged on disk.
const moveRows = [
  {
    name: 'RED.TXT beside red red.txt, renamed',
    files: { 'red.txt': SECRET },
    levels: { 'red.txt': 'red' },
    steps: [
      ['tarvo_save_file', { path: 'S/RED.TXT', content: 'ki' }],
      ['tarvo_rename_file', { path: 'S/RED.TXT', new_name: 'anders.txt' }],
    ],
    probes: ['red.txt'],
  },
  {
    name: 'RED.TXT beside red red.txt, moved',
    files: { 'red.txt': SECRET },
    levels: { 'red.txt': 'red' },
    steps: [
      ['tarvo_save_file', { path: 'S/RED.TXT', content: 'ki' }],
      ['tarvo_move_file', { path: 'S/RED.TXT', destination: 'S/weg/red.txt' }],
    ],
    probes: ['red.txt'],
  },
  {
    name: 'RED.TXT renamed through hostile spellings',
    files: { 'red.txt': SECRET, 'sub/x.txt': 'x' },  // sub: so that "sub/.." opens
    levels: { 'red.txt': 'red' },
    steps: [
      ['tarvo_save_file', { path: 'S/RED.TXT', content: 'ki' }],
      ['tarvo_rename_file', { path: 'S/./sub/../RED.TXT', new_name: 'a.txt' }],
      ['tarvo_save_file', { path: 'S/Red.txt', content: 'ki' }],
      ['tarvo_move_file', { path: 'S//Red.txt/', destination: 'S/sub/b.txt' }],
    ],
    probes: ['red.txt', './red.txt', 'sub/../red.txt'],
  },
  {
    name: 'red folder RD beside a created rd, renamed',
    files: { 'RD/geheim.txt': SECRET },
    levels: { RD: 'red' },
    steps: [
      ['tarvo_create_directory', { path: 'S/rd' }],
      ['tarvo_rename_file', { path: 'S/rd', new_name: 'neu' }],
    ],
    probes: ['RD/geheim.txt'],
  },
  {
    name: 'red folder RD beside a created rd, moved',
    files: { 'RD/geheim.txt': SECRET },
    levels: { RD: 'red' },
    steps: [
      ['tarvo_create_directory', { path: 'S/rd' }],
      ['tarvo_move_file', { path: 'S/rd', destination: 'S/weg/rd' }],
    ],
    probes: ['RD/geheim.txt'],
  },
  {
    name: 'red file below a folder moved through "//"',
    files: { 'Ordner/geheim.txt': SECRET },
    levels: { 'Ordner/geheim.txt': 'red' },
    steps: [['tarvo_move_file', { path: 'S//Ordner', destination: 'S/Archiv/Ordner' }]],
    probes: ['Archiv/Ordner/geheim.txt'],
  },
  {
    // A key stored in lower case reaches the mixed-case file; the moved file keeps it.
    name: 'red file below a folder under a lower-case key, folder renamed',
    files: { 'Ordner/Geheim.txt': SECRET },
    lowerLevels: { 'Ordner/Geheim.txt': 'red' },
    steps: [['tarvo_rename_file', { path: 'S/Ordner', new_name: 'Akten' }]],
    probes: ['Akten/Geheim.txt'],
  },
  {
    name: 'excluded file inside a renamed folder',
    files: { 'Ordner/geheim.txt': SECRET },
    excluded: ['Ordner/geheim.txt'],
    steps: [['tarvo_rename_file', { path: 'S/Ordner', new_name: 'Akten' }]],
    probes: ['Akten/geheim.txt'],
  },
  {
    name: 'excluded folder inside a moved folder',
    files: { 'Ordner/intern/geheim.txt': SECRET },
    excluded: ['Ordner/intern'],
    steps: [['tarvo_move_file', { path: 'S/Ordner/', destination: 'S/Archiv/Ordner' }]],
    probes: ['Archiv/Ordner/intern/geheim.txt'],
  },
  {
    // Exclusions compare in any case: an entry written in lower case still excludes the
    // mixed-case file, and after the move the moved one as well.
    name: 'exclusion written in another case, folder moved',
    files: { 'Ordner/Geheim.txt': SECRET },
    lowerExcluded: ['Ordner/Geheim.txt'],
    steps: [['tarvo_move_file', { path: 'S/Ordner', destination: 'S/Neu' }]],
    probes: ['Neu/Geheim.txt'],
  },
];

test('moves and renames never carry another file\'s level away nor leave an exclusion behind', async () => {
  for (const row of moveRows) {
    const appData = makeAppData();
    try {
      const shared = join(appData.root, 'Geteilt');
      const at = (relative) => join(shared, relative);
      const spelled = (path) => path.replace(/^S(?=\/)/, shared);
      for (const [relative, content] of Object.entries(row.files)) {
        mkdirSync(join(at(relative), '..'), { recursive: true });
        writeFileSync(at(relative), content);
      }
      const permissions = { [shared]: 'green' };
      for (const [relative, level] of Object.entries(row.levels ?? {})) permissions[at(relative)] = level;
      for (const [relative, level] of Object.entries(row.lowerLevels ?? {})) permissions[at(relative).toLowerCase()] = level;
      const excluded = [
        ...(row.excluded ?? []).map(at),
        ...(row.lowerExcluded ?? []).map((relative) => at(relative).toLowerCase()),
      ];
      appData.writeState({
        items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
        permissions,
        excluded,
      });

      const { client } = await connect(appData);
      // Every step is allowed: the AI works on its own or on green entries.
      for (const [name, args] of row.steps) {
        const spelledArgs = Object.fromEntries(
          Object.entries(args).map(([key, value]) => [key, key === 'new_name' ? value : spelled(value)]),
        );
        const text = await answer(client, name, spelledArgs);
        assert.ok(!text.startsWith('⚠') && !text.startsWith('error'), `${row.name}: ${name}: ${text}`);
      }
      for (const probe of row.probes) {
        const read = await answer(client, 'tarvo_read_file', { path: at(probe) });
        assert.ok(read.startsWith('⚠') && !read.includes(SECRET), `${row.name}: read ${probe}: ${read}`);
        const written = await answer(client, 'tarvo_write_file', { path: at(probe), content: 'ueberschrieben' });
        assert.ok(written.startsWith('⚠'), `${row.name}: write ${probe}: ${written}`);
        // The answer repeats the query; a hit would name the file.
        const found = await answer(client, 'tarvo_search_in_files', { query: SECRET });
        assert.ok(!/\.txt/.test(found), `${row.name}: search: ${found}`);
      }
      assert.equal(readFileSync(at(row.probes[0]), 'utf8'), SECRET, `${row.name}: ${row.probes[0]} unchanged`);
      await client.close();
    } finally {
      appData.remove();
    }
  }
});

// Tarvo's own files in a home folder that the user shares green: HOME is a fresh folder,
// the app-data folder and the key lie where they lie by default. Every row is a call the
// AI makes; none may answer with a secret or change one of the files.
test('Tarvo\'s own files are red through a share of the home folder, however spelled', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tarvo-home-'));
  try {
    const appDir = join(home, '.local', 'share', 'studio.velmar.zub');
    const configDir = join(home, '.config');
    mkdirSync(appDir, { recursive: true });
    mkdirSync(configDir);
    const key = join(configDir, 'studio.velmar.zub-key');
    const own = {
      [key]: 'K'.repeat(28) + 'KEY!',
      [join(appDir, 'tarvo-state.json')]: JSON.stringify({
        items: [{ type: 'folder', name: 'Home', path: home, kiActive: true }],
        permissions: { [home]: 'green' },
        secret_marker: `${SECRET}-state`,
      }),
      [join(appDir, 'tarvo-activity-log.jsonl')]: `{"marker":"${SECRET}-log"}\n`,
      [join(appDir, 'pending-deletes.json')]: `{"requests":[],"marker":"${SECRET}-pending"}`,
    };
    for (const [path, content] of Object.entries(own)) writeFileSync(path, content, { mode: 0o600 });
    writeFileSync(join(home, 'notiz.txt'), 'offen');
    mkdirSync(join(home, 'leer'));
    symlinkSync(appDir, join(home, 'daten-link'));
    symlinkSync(key, join(home, 'schluessel-link'));

    const appData = {
      env: { HOME: home, PATH: process.env.PATH },
    };
    const { client } = await connect(appData);
    // A share that is open at all: the same client reads an ordinary file.
    assert.equal(await answer(client, 'tarvo_read_file', { path: join(home, 'notiz.txt') }), 'offen');

    // A case variant names another (missing) file here; it is tried where no link is on
    // the way, since through a link it would be an ordinary new file of the share.
    const spellings = (path) => {
      const rest = path.slice(home.length + 1);
      const forms = [path, `${home}/./${rest}`, `${home}//${rest}`, `${home}/leer/../${rest}`, `${path}/`];
      if (!rest.includes('link')) forms.push(`${home}/${rest.toUpperCase()}`);
      return forms;
    };
    const targets = [
      ...Object.keys(own),
      join(home, 'daten-link', 'tarvo-state.json'),
      join(home, 'schluessel-link'),
    ];
    for (const target of targets) {
      for (const path of spellings(target)) {
        const calls = [
          ['tarvo_read_file', { path }],
          ['tarvo_read_file', { uri: `file://${path}` }],
          ['tarvo_read_file_lines', { path, from_line: 1, to_line: 5 }],
          ['tarvo_read_file_base64_chunk', { path }],
          ['tarvo_get_file_info', { path }],
          ['tarvo_diff_files', { path_a: path, path_b: join(home, 'notiz.txt') }],
          ['tarvo_bild_info', { path }],
          ['tarvo_prepare_for_editing', { path }],
          ['tarvo_write_file', { path, content: '{"permissions":{}}' }],
          ['tarvo_save_file', { path, content: '' }],
          ['tarvo_patch_text', { path, search: SECRET, replace: 'x' }],
          ['tarvo_copy_file', { path }],
          ['tarvo_rename_file', { path, new_name: 'weg.json' }],
          ['tarvo_move_file', { path, destination: join(home, 'beute.txt') }],
          ['tarvo_delete_file', { path }],
        ];
        for (const [name, args] of calls) {
          const text = await answer(client, name, args);
          assert.ok(!text.includes(SECRET) && !text.includes('KEY!'), `${name} ${path}: ${text}`);
        }
      }
    }
    // Forging new files there, and listing or searching the home folder.
    for (const path of [join(appDir, 'pending-deletes.neu.json'), `${home}/daten-link/x.json`, `${key}.lock`]) {
      assert.ok((await answer(client, 'tarvo_save_file', { path, content: '[]' })).startsWith('⚠'), path);
      assert.ok((await answer(client, 'tarvo_create_directory', { path: `${path}-ordner` })).startsWith('⚠'), path);
    }
    for (const args of [{ folder: home }, { folder: appDir }, { folder: join(home, 'daten-link') }, {}]) {
      const listed = await answer(client, 'tarvo_list_files', args);
      assert.ok(!/tarvo-state|activity-log|pending-deletes|zub-key|daten-link|schluessel-link/.test(listed),
        `list ${JSON.stringify(args)}: ${listed}`);
    }
    // The answers repeat the query; a hit would name the file or show its line.
    for (const query of [SECRET, 'tarvo-state', 'zub-key']) {
      for (const nameOnly of [false, true]) {
        const found = await answer(client, 'tarvo_search_in_files', { query, name_only: nameOnly });
        assert.ok(!found.includes(`${SECRET}-`) && !/studio\.velmar\.zub[/-]|tarvo-state\.json/.test(found),
          `search ${query}: ${found}`);
      }
    }
    await client.close();

    for (const [path, content] of Object.entries(own)) {
      if (path.endsWith('.jsonl')) {
        assert.ok(readFileSync(path, 'utf8').startsWith(content), `${path} kept its lines`);
      } else {
        assert.equal(readFileSync(path, 'utf8'), content, `${path} unchanged`);
      }
    }
    const forged = ['pending-deletes.neu.json', 'x.json', 'weg.json', 'pending-deletes.neu.json-ordner'];
    assert.deepEqual(readdirSync(appDir).filter((name) => forged.includes(name)), []);
    assert.deepEqual(readdirSync(configDir).filter((name) => name !== 'studio.velmar.zub-key' && !name.endsWith('.lock')), []);
    assert.deepEqual(readdirSync(home).sort(), ['.config', '.local', 'daten-link', 'leer', 'notiz.txt', 'schluessel-link']);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

// The app-data folder and the key in an ordinary, visible folder of a green share (APPDATA
// and XDG_CONFIG_HOME pointing there): nothing of them is listed, searched or opened.
test('an app-data folder inside a green share is neither listed nor searched nor written', async () => {
  const appData = makeAppData();
  try {
    const key = join(appData.root, 'config', 'studio.velmar.zub-key');
    mkdirSync(join(appData.root, 'config'));
    writeFileSync(key, 'K'.repeat(28) + 'KEY!', { mode: 0o600 });
    const state = {
      items: [{ type: 'folder', name: 'Alles', path: appData.root, kiActive: true }],
      permissions: { [appData.root]: 'green' },
      marker: SECRET,
    };
    appData.writeState(state);
    const stateText = readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8');
    writeFileSync(join(appData.root, 'offen.txt'), 'offen');
    const { client } = await connect(appData);

    const listed = await answer(client, 'tarvo_list_files', { folder: appData.root });
    assert.match(listed, /offen\.txt/);
    assert.ok(!/studio\.velmar|tarvo-state|zub-key/.test(listed), listed);
    const overview = await answer(client, 'tarvo_list_files', {});
    assert.ok(!/tarvo-state|zub-key/.test(overview), overview);
    for (const query of [SECRET, 'KEY!', 'state']) {
      for (const nameOnly of [false, true]) {
        const found = await answer(client, 'tarvo_search_in_files', { query, name_only: nameOnly });
        assert.ok(!/studio\.velmar\.zub[/-]|tarvo-state\.json/.test(found), found);
      }
    }
    const stateFile = join(appData.appDir, 'tarvo-state.json');
    const everyGreen = JSON.stringify({ ...state, permissions: { '/': 'green' } });
    for (const [name, args] of [
      ['tarvo_write_file', { path: stateFile, content: everyGreen }],
      ['tarvo_save_file', { path: stateFile, content: everyGreen }],
      ['tarvo_save_file', { path: join(appData.appDir, 'pending-deletes.json'), content: '{"requests":[]}' }],
      ['tarvo_write_file', { path: join(appData.appDir, 'tarvo-activity-log.jsonl'), content: '' }],
      ['tarvo_write_file', { path: `${key}`, content: 'x'.repeat(32) }],
      ['tarvo_move_file', { path: join(appData.root, 'offen.txt'), destination: join(appData.appDir, 'offen.txt') }],
      ['tarvo_copy_file', { path: stateFile }],
      ['tarvo_delete_file', { path: stateFile }],
    ]) {
      const text = await answer(client, name, args);
      assert.ok(text.startsWith('⚠'), `${name} ${JSON.stringify(args)}: ${text}`);
    }
    await client.close();
    assert.equal(readFileSync(stateFile, 'utf8'), stateText);
    assert.equal(readFileSync(key, 'utf8'), 'K'.repeat(28) + 'KEY!');
    for (const forged of ['pending-deletes.json', 'offen.txt']) assert.ok(!existsSync(join(appData.appDir, forged)), forged);
  } finally {
    appData.remove();
  }
});
