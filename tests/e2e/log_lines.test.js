// Values from outside cannot forge a diagnostic line: an app's name and command from the
// state file (through "tarvo --mcp", which starts the app and logs both), and an account
// id or an error text that the social sign-in relay sends (through the real sign-in
// command over the bridge shim, with the relay and the browser played on 127.0.0.1). Each
// value holds a line break followed by a "[TARVO …]" tag; stderr must show it escaped
// inside our own line, and no line of its own may begin with the forged tag.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect, freePort } from './harness.js';
import { startShim } from './bridge_shim.js';
import { startSocialRelay, fakeBrowserOpener } from './fakes/social_relay.js';

const here = dirname(fileURLToPath(import.meta.url));
const FORGED = 'GEFAELSCHT';

// The lines of stderr, cut wherever a terminal or viewer may start a new one, that begin
// with a tag and carry the forged word right after it.
const forgedLines = (stderr) =>
  stderr.split(/\r\n|[\r\n\u0085\u2028\u2029]/).filter((line) => /^\[TARVO[^\]]*\] GEFAELSCHT/.test(line));

const ROWS = [
  {
    name: 'an app command and app name from the state file',
    escaped: ['nicht-da\\n[TARVO] GEFAELSCHT', 'notizen\\r\\n[TARVO APP] GEFAELSCHT'],
    async stderr() {
      const appData = makeAppData();
      try {
        appData.writeState({
          items: [],
          apps: [{ name: 'notizen\r\n[TARVO APP] GEFAELSCHT', command: 'nicht-da\n[TARVO] GEFAELSCHT', args: [], enabled: true }],
        });
        const session = await connect(appData);
        await session.client.close();
        return session.stderr();
      } finally {
        appData.remove();
      }
    },
  },
  {
    name: 'an account id the relay sends',
    escaped: ['account_id=konto\\n[TARVO SOCIAL-AUTH] GEFAELSCHT\\u2028[TARVO] GEFAELSCHT,'],
    record: { provider: 'tiktok', account_id: `konto\n[TARVO SOCIAL-AUTH] ${FORGED}\u2028[TARVO] ${FORGED}`, account: 'K',
      access_token: 'TOKEN-NEU' },
  },
  {
    name: 'an error text the relay sends',
    escaped: ['fehlgeschlagen: abgelaufen\\r[TARVO] GEFAELSCHT'],
    record: { error: `abgelaufen\r[TARVO] ${FORGED}` },
  },
];

// Signs in to "tiktok" through the shim once with the relay answering `record`.
async function signInStderr(record) {
  const appData = makeAppData();
  const relay = await startSocialRelay();
  let shim;
  try {
    relay.record = record;
    appData.env.PATH = `${fakeBrowserOpener(join(appData.root, 'bin'))}:${appData.env.PATH}`;
    appData.env.TARVO_SOCIAL_RELAY_BASE = `${relay.base}/api/connect`;
    appData.env.TARVO_SOCIAL_CALLBACK_PORT = String(await freePort());
    appData.writeState({ items: [] });
    shim = await startShim(resolve(here, 'fixtures/shim'), appData);
    // The outcome does not matter here, only what was logged on the way.
    await shim.invoke('start_social_auth', { provider: 'tiktok' }).catch(() => {});
    return shim.stderr();
  } finally {
    await shim?.stop();
    await relay.stop();
    appData.remove();
  }
}

test('no value from outside starts a diagnostic line of its own', async (t) => {
  for (const row of ROWS) {
    await t.test(row.name, async () => {
      const stderr = row.record ? await signInStderr(row.record) : await row.stderr();
      assert.deepEqual(forgedLines(stderr), [], stderr);
      for (const text of row.escaped) assert.ok(stderr.includes(text), `${text} in\n${stderr}`);
    });
  }
});
