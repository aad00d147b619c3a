// A confirmation deletes only what the user was shown: requests are filed through the
// real server ("tarvo --mcp" with the SDK client), the AI then changes what stands at the
// path, and the user's confirm_delete runs through the bridge shim on the real command
// handler. A swapped or refilled entry is refused, stays pending and can be rejected; an
// unchanged one is deleted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync, appendFileSync, utimesSync, statSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect, shareOneFolder } from './harness.js';
import { startShim } from './bridge_shim.js';

const here = dirname(fileURLToPath(import.meta.url));

test('confirm refuses an entry that is no longer the one filed, and deletes one that is', async () => {
  const appData = makeAppData();
  const shared = shareOneFolder(appData);
  const at = (name) => join(shared, name);
  const { client } = await connect(appData);
  const shim = await startShim(resolve(here, 'fixtures/shim'), appData);
  try {
    // The page's window.__TARVO__.core.invoke(command, args), as the shim carries it.
    const command = async (name, args) => (await fetch(shim.url + '__tarvo/call', {
      method: 'POST', body: JSON.stringify({ op: 'core.invoke', args: { command: name, args } }),
    })).json();
    const pending = () => JSON.parse(readFileSync(join(appData.appDir, 'pending-deletes.json'), 'utf8'));
    const refusal = (path) => `Loeschen verweigert: ${path} ist nicht mehr der Eintrag, den der Antrag gezeigt hat ` +
      '(inzwischen ersetzt, veraendert oder anders befuellt). Der Antrag bleibt offen und kann abgelehnt werden.';

    const rows = [
      {
        name: 'an empty folder, then an important file moved into it',
        setup: () => mkdirSync(at('leer')), filed: at('leer'), shows: 'Ordner (0 Eintraege)',
        change: () => { writeFileSync(at('wichtig.txt'), 'WICHTIG'); renameSync(at('wichtig.txt'), at('leer/wichtig.txt')); },
        refused: true, survivor: at('leer/wichtig.txt'),
      },
      {
        name: 'junk.txt, then important.txt renamed onto it',
        setup: () => writeFileSync(at('junk.txt'), 'junk'), filed: at('junk.txt'), shows: '4 B',
        change: () => { writeFileSync(at('important.txt'), 'WICHTIG'); renameSync(at('important.txt'), at('junk.txt')); },
        refused: true, survivor: at('junk.txt'),
      },
      {
        name: 'a look-alike of the same size and modification time',
        setup: () => writeFileSync(at('gleich.txt'), 'AAAA'), filed: at('gleich.txt'), shows: '4 B',
        change: () => {
          writeFileSync(at('anders.txt'), 'WICH');
          const { atime, mtime } = statSync(at('gleich.txt'));
          utimesSync(at('anders.txt'), atime, mtime);
          renameSync(at('anders.txt'), at('gleich.txt'));
        },
        refused: true, survivor: at('gleich.txt'), survivorText: 'WICH',
      },
      {
        name: 'the filed file, grown meanwhile',
        setup: () => writeFileSync(at('waechst.txt'), 'alt'), filed: at('waechst.txt'), shows: '3 B',
        change: () => appendFileSync(at('waechst.txt'), ' und WICHTIG'),
        refused: true, survivor: at('waechst.txt'), survivorText: 'alt und WICHTIG',
      },
      {
        name: 'an unchanged file',
        setup: () => writeFileSync(at('weg.txt'), 'weg'), filed: at('weg.txt'), shows: '3 B',
        change: () => {}, refused: false,
      },
      {
        name: 'an unchanged folder with entries',
        setup: () => { mkdirSync(at('voll/innen'), { recursive: true }); writeFileSync(at('voll/a.txt'), 'a'); },
        filed: at('voll'), shows: 'Ordner (2 Eintraege)', change: () => {}, refused: false,
      },
    ];
    for (const row of rows) {
      row.setup();
      const filed = await client.callTool({ name: 'tarvo_delete_file', arguments: { path: row.filed } });
      assert.match(filed.content[0].text, /^🗑 Loesch-Antrag: /, row.name);
      const request = pending().find((r) => r.path === row.filed);
      assert.equal(request.file_size, row.shows, row.name);
      row.change();

      const confirmed = await command('confirm_delete', { id: request.id });
      if (row.refused) {
        assert.deepEqual(confirmed, { ok: false, error: refusal(row.filed) }, row.name);
        assert.equal(readFileSync(row.survivor, 'utf8'), row.survivorText ?? 'WICHTIG', row.name);
        assert.ok(pending().some((r) => r.id === request.id), `${row.name}: still pending`);
        const rejected = await command('reject_delete', { id: request.id });
        assert.deepEqual(rejected, { ok: true, value: `Loesch-Antrag abgelehnt: ${row.filed}` }, row.name);
        assert.ok(existsSync(row.survivor), row.name);
      } else {
        assert.deepEqual(confirmed, { ok: true, value: `Datei geloescht: ${row.filed}` }, row.name);
        assert.ok(!existsSync(row.filed), row.name);
      }
      assert.ok(!pending().some((r) => r.id === request.id), `${row.name}: decided`);
    }
  } finally {
    await client.close();
    await shim.stop();
    appData.remove();
  }
});
