// Social bridges as an AI client meets them: `tarvo --mcp` runs from a folder of its own
// with "social-connectors/<family>/server.js" beside it (a fake bridge per family), and
// its first tools/list holds the tools of one bridge per family with a switched-on
// account that has a token. A switched-off account gets no bridge, an app entry that
// serves a family suppresses its bridge, a missing script is logged, and no token
// reaches a bridge's environment.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, linkSync, mkdirSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, connect, tarvoBinary, until } from './harness.js';

const here = dirname(fileURLToPath(import.meta.url));

// The executable in <root>/bin with a bridge script for each family named.
function installBeside(root, families) {
  const bin = join(root, 'bin');
  mkdirSync(bin);
  const exe = join(bin, 'tarvo');
  try {
    linkSync(tarvoBinary, exe);
  } catch {
    copyFileSync(tarvoBinary, exe);
  }
  for (const family of families) {
    mkdirSync(join(bin, 'social-connectors', family), { recursive: true });
    copyFileSync(resolve(here, 'fakes/fake_bridge.cjs'), join(bin, 'social-connectors', family, 'server.js'));
  }
  return { exe, folder: join(bin, 'social-connectors') };
}

test('one bridge per family with a switched-on account, and only those', async () => {
  const appData = makeAppData();
  const { exe, folder } = installBeside(appData.root, ['meta', 'linkedin', 'tiktok', 'reddit']);
  appData.writeState({
    apps: [
      // Serves the family "reddit" although switched off.
      { name: 'Reddit aus dem Katalog', command: 'node', args: ['x.js'], env: { TARVO_PROVIDER: 'reddit' }, enabled: false },
    ],
    social_connectors: [
      { provider: 'instagram', account_id: 'ig-1', access_token: 'TOKEN-IG' },
      { provider: 'facebook', account_id: 'fb-1', access_token: 'TOKEN-FB' },
      { provider: 'linkedin', account_id: 'li-empty', access_token: '' },
      { provider: 'linkedin', account_id: 'li-2', access_token: 'TOKEN-LI' },
      { provider: 'tiktok', account_id: 'tt-off', access_token: 'TOKEN-TT', enabled: false },
      { provider: 'reddit', account_id: 'rd', access_token: 'TOKEN-RD' },
      { provider: 'bluesky', account_id: 'bs', access_token: 'TOKEN-BS' },
      { provider: 'myspace', account_id: 'ms', access_token: 'TOKEN-MS' },
    ],
  });
  const { client, stderr } = await connect(appData, ['--ki=claude'], exe);
  try {
    const { tools } = await client.listTools();
    const bridged = tools.filter((tool) => tool.name.startsWith('tarvo_app_social_'));
    assert.deepEqual(bridged.map((tool) => tool.name).sort(),
      ['tarvo_app_social_linkedin_whoami', 'tarvo_app_social_meta_whoami'], stderr());
    const described = Object.fromEntries(bridged.map((tool) => [tool.name, tool.description]));
    assert.match(described.tarvo_app_social_meta_whoami, /instagram\/ig-1 token-in-env=false$/);
    assert.match(described.tarvo_app_social_linkedin_whoami, /linkedin\/li-2 token-in-env=false$/);

    const log = stderr();
    assert.match(log, /\[TARVO SOCIAL\] Pruefe 8 Connector\(en\) in State\n/);
    assert.match(log, /\[TARVO SOCIAL\] 'reddit' nicht gebrueckt - App-Eintrag aus dem Katalog ist zustaendig\n/);
    assert.ok(log.includes(`[TARVO SOCIAL] server.js fehlt: ${folder}/bluesky/server.js\n`), log);
    assert.match(log, /\[TARVO SOCIAL\] Bruecke fuer provider meta wird gestartet\n/);
    assert.match(log, /\[TARVO SOCIAL\] Bruecke fuer provider linkedin wird gestartet\n/);
    assert.doesNotMatch(log, /provider tiktok|social_tiktok/);
    assert.match(log, /\[TARVO APP\] social_meta connected — 1 tools/);
    assert.doesNotMatch(log, /TOKEN-/);
  } finally {
    await client.close().catch(() => {});
    appData.remove();
  }
});

test('an app entry that names a family\'s script takes the family; no bridge folder, no bridge', async () => {
  const appData = makeAppData();
  // The executable without any bridge folder beside it.
  const { exe, folder } = installBeside(appData.root, []);
  appData.writeState({
    apps: [
      { name: 'meta', command: 'node', args: ['C:\\Programme\\Social-Connectors\\META\\server.js'], env: {}, enabled: false },
    ],
    social_connectors: [
      { provider: 'threads', account_id: 't', access_token: 'TOKEN-TH' },
      { provider: 'linkedin', account_id: 'l', access_token: 'TOKEN-LI' },
    ],
  });
  const { client, stderr } = await connect(appData, ['--ki=claude'], exe);
  try {
    const { tools } = await client.listTools();
    assert.ok(!tools.some((tool) => tool.name.startsWith('tarvo_app_')), stderr());
    assert.match(stderr(), /'meta' nicht gebrueckt/);
    assert.ok(stderr().includes(`[TARVO SOCIAL] server.js fehlt: ${folder}/linkedin/server.js\n`), stderr());
  } finally {
    await client.close().catch(() => {});
    appData.remove();
  }
});

test('the watcher starts and stops bridges as their accounts change', async () => {
  const appData = makeAppData();
  const { exe } = installBeside(appData.root, ['meta', 'linkedin']);
  const linkedin = (enabled) => ({ provider: 'linkedin', account_id: 'li', access_token: 'TOKEN-LI', enabled });
  appData.writeState({ social_connectors: [linkedin(true)] });
  const { client, stderr } = await connect(appData, ['--ki=claude'], exe);
  const bridged = async () => (await client.listTools()).tools.map((tool) => tool.name)
    .filter((name) => name.startsWith('tarvo_app_social_')).sort();
  try {
    assert.deepEqual(await bridged(), ['tarvo_app_social_linkedin_whoami'], stderr());

    // Switched off: its bridge ends. A new account of another family gets its bridge.
    appData.writeState({
      social_connectors: [linkedin(false), { provider: 'facebook', account_id: 'fb', access_token: 'TOKEN-FB' }],
    });
    await until('the bridges to follow', async () => {
      const names = await bridged();
      // The stop's lines follow the tool list's change, once the ended bridge's threads are joined.
      return names.length === 1 && names[0] === 'tarvo_app_social_meta_whoami' && /App-Prozesse angepasst\n/.test(stderr());
    }).catch((error) => { throw new Error(`${error.message}\n${stderr()}`); });
    const log = stderr();
    assert.match(log, /\[TARVO SOCIAL\] Bruecke 'social_linkedin' beendet - kein freigegebenes Konto\n/);
    assert.match(log, /\[TARVO APP\] App-Prozesse angepasst\n/);
    assert.doesNotMatch(log, /TOKEN-/);
  } finally {
    await client.close().catch(() => {});
    appData.remove();
  }
});

// Only the bridge families get the bridge's rule: a user's app that merely begins
// "social_" publishes nothing until its switches are stored, and leaves when its entry
// does, while the bridge beside it keeps its tools without any switches.
test('an app named social_… is an app like any other, not a bridge', async () => {
  const appData = makeAppData();
  const { exe } = installBeside(appData.root, ['meta']);
  const fakeApp = resolve(here, '../apps/fakes/fake_app.js');
  const helper = { name: 'social_helper', command: 'node', args: [fakeApp, 'plain'], env: {}, enabled: true };
  const accounts = [{ provider: 'instagram', account_id: 'ig', access_token: 'TOKEN-IG' }];
  appData.writeState({ apps: [helper], social_connectors: accounts });
  const { client, stderr } = await connect(appData, ['--ki=claude'], exe);
  try {
    const names = (await client.listTools()).tools.map((tool) => tool.name).filter((name) => name.startsWith('tarvo_app_'));
    assert.deepEqual(names, ['tarvo_app_social_meta_whoami'], stderr());
    assert.match(stderr(), /\[TARVO APP\] social_helper connected — 1 tools/);

    appData.writeState({ apps: [], social_connectors: accounts });
    await until('the removed app to stop', () => stderr().includes('[TARVO APP] Live-stopped: social_helper\n'))
      .catch((error) => { throw new Error(`${error.message}\n${stderr()}`); });
    assert.doesNotMatch(stderr(), /Bruecke 'social_meta' beendet/);
  } finally {
    await client.close().catch(() => {});
    appData.remove();
  }
});
