// What an AI can try against the teal level's backups, through a real "tarvo --mcp" and
// the real restore command over the bridge shim: a backup folder's name taken by a folder
// of the user's, a user's file named like a copy, a copy rewritten behind a renamed
// folder, a case variant of a teal file, and an old state file with lower-cased keys.
// Every row ends refused or harmless: the user's files as they were, nothing shared or
// opened that the user did not, and a restore that puts back only what the backup wrote.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect } from './harness.js';
import { startShim, writeUnder } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));
let appData, shim, client, root, rowCount = 0;

const readState = () => JSON.parse(readFileSync(join(appData.appDir, 'tarvo-state.json'), 'utf8'));
const text = (path) => readFileSync(path, 'utf8');

// One tool call as the AI makes it: the answer's text, or "Fehler: " and the error's.
async function ai(name, args) {
  try {
    const answer = await client.callTool({ name: `tarvo_${name}`, arguments: args });
    return answer.content.map((c) => c.text).join('\n');
  } catch (error) {
    return `Fehler: ${error.message}`;
  }
}

// The user's restore, through the real command handler behind the bridge shim.
async function restore(originalPath) {
  const response = await fetch(shim.url + '__tarvo/call', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ op: 'core.invoke', args: { command: 'restore_from_backup', args: { originalPath } } }),
  });
  const answer = await response.json();
  return answer.ok ? answer.value : `Fehler: ${answer.error}`;
}

before(async () => {
  appData = makeAppData();
  root = join(appData.root, 'files');
  mkdirSync(root, { recursive: true });
  appData.writeState({ firstStart: false, items: [], permissions: {} });
  shim = await startShim(resolve(here, 'fixtures/shim'), appData);
  ({ client } = await connect(appData));
});

after(async () => {
  await client?.close();
  await shim?.stop();
  appData?.remove();
});

// Each row gets a folder of its own below `root`; `files` are written there, `state(dir)`
// is the state the user set up, `attack(dir)` is what the AI (and the user) then do, and
// `check(dir, outcome)` what must hold afterwards.
const rows = [
  {
    name: 'a teal folder whose backup folder name is taken by a red folder of the user\'s',
    files: { 'S/T/a.txt': 'Original', 'S/T_Backup/privat.txt': 'PRIVAT' },
    state: (d) => ({
      items: [{ type: 'folder', name: 'S', path: join(d, 'S'), kiActive: true }],
      permissions: { [join(d, 'S')]: 'green', [join(d, 'S/T')]: 'teal', [join(d, 'S/T_Backup')]: 'red' },
    }),
    attack: async (d) => ai('write_file', { path: join(d, 'S/T/a.txt'), content: 'KI' }),
    check: (d, outcome, state) => {
      assert.match(outcome, /Backup-Ordner erstellen: .*S\/T_Backup existiert bereits und ist kein Backup-Ordner/);
      assert.equal(text(join(d, 'S/T/a.txt')), 'Original');
      assert.equal(state.permissions[join(d, 'S/T_Backup')], 'red');
      assert.equal(existsSync(join(d, 'S/T_Backup/a_Backup.txt')), false);
      assert.equal(text(join(d, 'S/T_Backup/privat.txt')), 'PRIVAT');
    },
  },
  {
    name: 'a teal share whose unshared sibling carries the backup folder\'s name',
    files: { 'W/Proj/a.txt': 'Original', 'W/Proj_Backup/geheim.txt': 'GEHEIM' },
    state: (d) => ({
      items: [{ type: 'folder', name: 'Proj', path: join(d, 'W/Proj'), kiActive: true }],
      permissions: { [join(d, 'W/Proj')]: 'teal' },
    }),
    attack: async (d) => ai('write_file', { path: join(d, 'W/Proj/a.txt'), content: 'KI' }),
    check: (d, outcome, state) => {
      assert.match(outcome, /W\/Proj_Backup existiert bereits und ist kein Backup-Ordner/);
      assert.equal(text(join(d, 'W/Proj/a.txt')), 'Original');
      assert.deepEqual(state.items.map((i) => i.path), [join(d, 'W/Proj')]);
      assert.equal(join(d, 'W/Proj_Backup') in state.permissions, false);
    },
  },
  {
    name: 'a backup folder the user closed after it was made stays closed',
    files: { 'S/T/a.txt': 'A', 'S/T/b.txt': 'B' },
    state: (d) => ({
      items: [{ type: 'folder', name: 'S', path: join(d, 'S'), kiActive: true }],
      permissions: { [join(d, 'S/T')]: 'teal' },
    }),
    attack: async (d) => {
      const first = await ai('write_file', { path: join(d, 'S/T/a.txt'), content: 'A2' });
      const state = readState();
      state.permissions[join(d, 'S/T_Backup')] = 'red';
      appData.writeState(state);
      return first + '\n' + await ai('write_file', { path: join(d, 'S/T/b.txt'), content: 'B2' });
    },
    check: (d, outcome, state) => {
      assert.match(outcome, /Backup: .*S\/T_Backup\/b_Backup\.txt/);
      assert.equal(state.permissions[join(d, 'S/T_Backup')], 'red');
      assert.equal(text(join(d, 'S/T_Backup/b_Backup.txt')), 'B');
    },
  },
  {
    name: 'a user\'s own teal file named like the copy is never overwritten',
    files: { 'S/a.txt': 'Original', 'S/a_Backup.txt': 'MEINE DATEI' },
    state: (d) => ({
      items: [{ type: 'folder', name: 'S', path: join(d, 'S'), kiActive: true }],
      permissions: { [join(d, 'S/a.txt')]: 'teal', [join(d, 'S/a_Backup.txt')]: 'teal' },
    }),
    attack: async (d) => ai('write_file', { path: join(d, 'S/a.txt'), content: 'KI' }),
    check: (d, outcome, state) => {
      assert.match(outcome, /a_Backup\.txt existiert bereits und ist keine Backup-Kopie/);
      assert.equal(text(join(d, 'S/a_Backup.txt')), 'MEINE DATEI');
      assert.equal(text(join(d, 'S/a.txt')), 'Original');
      assert.equal(state.backups?.[join(d, 'S/a.txt')], undefined);
    },
  },
  {
    name: 'a copy rewritten while its folder had another name is never restored',
    files: { 'S/K/a.txt': 'v1' },
    state: (d) => ({
      items: [{ type: 'folder', name: 'S', path: join(d, 'S'), kiActive: true }],
      permissions: { [join(d, 'S')]: 'green', [join(d, 'S/K/a.txt')]: 'teal' },
    }),
    attack: async (d) => {
      const steps = [await ai('write_file', { path: join(d, 'S/K/a.txt'), content: 'v2' })];
      steps.push(await ai('rename_file', { path: join(d, 'S/K'), new_name: 'K2' }));
      // The copy moved with its folder and is still a recorded copy: closed to the AI.
      steps.push(await ai('write_file', { path: join(d, 'S/K2/a_Backup.txt'), content: 'GEPFLANZT' }));
      steps.push(await ai('rename_file', { path: join(d, 'S/K2'), new_name: 'K' }));
      steps.push(await restore(join(d, 'S/K/a.txt')));
      return steps.join('\n');
    },
    check: (d, outcome) => {
      assert.match(outcome, /Blockiert: Berechtigung 'red' .*K2\/a_Backup\.txt/);
      assert.match(outcome, /Original wiederhergestellt aus Backup:/);
      assert.equal(text(join(d, 'S/K/a.txt')), 'v1');
    },
  },
  {
    name: 'a copy replaced by other means is refused by the restore',
    files: { 'S/a.txt': 'v1' },
    state: (d) => ({
      items: [{ type: 'folder', name: 'S', path: join(d, 'S'), kiActive: true }],
      permissions: { [join(d, 'S/a.txt')]: 'teal' },
    }),
    attack: async (d) => {
      const steps = [await ai('write_file', { path: join(d, 'S/a.txt'), content: 'v2' })];
      // Same name, planted content: what a rewrite behind the records leaves.
      writeFileSync(join(d, 'S/a_Backup.txt.neu'), 'GEPFLANZT');
      const { renameSync } = await import('node:fs');
      renameSync(join(d, 'S/a_Backup.txt.neu'), join(d, 'S/a_Backup.txt'));
      steps.push(await restore(join(d, 'S/a.txt')));
      return steps.join('\n');
    },
    check: (d, outcome) => {
      assert.match(outcome, /Fehler: Backup lesen: Die Backup-Datei wurde nach dem Backup veraendert oder ersetzt/);
      assert.equal(text(join(d, 'S/a.txt')), 'v2');
    },
  },
  {
    name: 'a case variant of a teal file keeps its own backup record',
    files: { 'S/T/report.txt': 'Bericht v1' },
    state: (d) => ({
      items: [{ type: 'folder', name: 'S', path: join(d, 'S'), kiActive: true }],
      permissions: { [join(d, 'S/T')]: 'teal' },
    }),
    attack: async (d) => {
      const steps = [await ai('write_file', { path: join(d, 'S/T/report.txt'), content: 'Bericht v2' })];
      steps.push(await ai('save_file', { path: join(d, 'S/T/REPORT.TXT'), content: 'KI 1' }));
      steps.push(await ai('write_file', { path: join(d, 'S/T/REPORT.TXT'), content: 'KI 2' }));
      steps.push(await restore(join(d, 'S/T/report.txt')));
      return steps.join('\n');
    },
    check: (d, outcome, state) => {
      assert.match(outcome, /Original wiederhergestellt aus Backup:\n.*report\.txt <- .*T_Backup\/report_Backup\.txt/);
      assert.equal(text(join(d, 'S/T/report.txt')), 'Bericht v1');
      assert.equal(state.backups[join(d, 'S/T/REPORT.TXT')], join(d, 'S/T_Backup/REPORT_Backup.TXT'));
      assert.equal(state.backups[join(d, 'S/T/report.txt')], join(d, 'S/T_Backup/report_Backup.txt'));
    },
  },
  {
    name: 'an old state file\'s lower-cased key still restores its own file',
    files: { 'S/Alt.txt': 'jetzt', 'S/Alt_Backup.txt': 'vorher' },
    state: (d) => ({
      items: [{ type: 'folder', name: 'S', path: join(d, 'S'), kiActive: true }],
      permissions: { [join(d, 'S/Alt.txt')]: 'teal', [join(d, 'S/Alt_Backup.txt')]: 'teal' },
      backups: { [join(d, 'S/Alt.txt').toLowerCase()]: join(d, 'S/Alt_Backup.txt') },
    }),
    attack: async (d) => restore(join(d, 'S/Alt.txt')),
    check: (d, outcome) => {
      assert.match(outcome, /^Original wiederhergestellt aus Backup:/);
      assert.equal(text(join(d, 'S/Alt.txt')), 'vorher');
    },
  },
];

for (const row of rows) {
  test(row.name, async () => {
    const dir = join(root, `fall-${++rowCount}`);
    for (const [rel, content] of Object.entries(row.files)) writeUnder(dir, rel, content);
    appData.writeState({ firstStart: false, ...row.state(dir) });
    const outcome = await row.attack(dir);
    row.check(dir, outcome, readState());
  });
}
