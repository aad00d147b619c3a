// The drawers over the program's shared state in headless Chromium over the bridge shim,
// with the real commands and files and a real `tarvo --mcp` session beside the page: the
// protected files (listed, a pattern added and removed, an AI's read refused, the badge),
// the activity log (an AI's entries newest first, the chain check before and after an edit
// of the file, clearing after a question, locked under a team policy that forces it), the
// team view and console (the tab only with a policy source, the team name, the source
// locked under a policy, a policy file written where the save dialog points), and the
// knowledge list in Settings (listed, searched, deleted). Every drawer is kept as a
// screenshot; names that look like markup are drawn as text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, storedWhen, HOSTILE, animationsDone, afterCall } from './bridge_shim.js';

let appData, shim, browser, shared;

before(async () => {
  appData = makeAppData();
  shared = join(appData.root, 'Geteilt');
  mkdirSync(shared, { recursive: true });
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const sharedState = (extra = {}) => ({
  items: [{ type: 'folder', name: 'Geteilt', path: shared, kiActive: true }],
  permissions: { [shared]: 'yellow' },
  ...extra,
});

const textOf = (result) => (result.content || []).map((part) => part.text || '').join('\n');
const logFile = () => join(appData.appDir, 'tarvo-activity-log.jsonl');

test('protected files: built-in and own patterns listed, a new pattern stored and an AI read of it refused, the badge counts', async () => {
  writeFileSync(join(shared, 'gehalt-liste.txt'), 'geheimer-inhalt');
  const { page, problems } = await openMainPage(browser, shim, appData, sharedState({ protected_files: { patterns: ['*.intern'], useDefaults: true, ignored: [] } }));
  const mcp = await connect(appData);
  try {
    const read = () => mcp.client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, 'gehalt-liste.txt') } });
    assert.match(textOf(await read()), /geheimer-inhalt/);

    // The sidebar button sits before the AI button; the badge before the item count.
    assert.equal(await page.$eval('#sb-protected-btn', (b) => b.nextElementSibling.id), 'sb-ki-btn');
    assert.deepEqual(await page.$eval('#st-protected', (b) => [b.nextElementSibling.id, b.nextElementSibling.nextElementSibling.id]),
      ['st-protected-sep', 'st-files']);
    await page.waitForFunction(() => document.getElementById('st-protected').textContent === '35 geschützt');
    await page.$eval('#sb-protected-btn', (b) => b.click());
    await page.waitForFunction(() => document.querySelector('#panel-protected.open #pf-pattern-list .pf-chip'));
    await animationsDone(page); // the slide in
    const chips = (list) => page.$$eval(`#${list} .pf-chip`, (all) => all.map((c) => c.firstChild.textContent));
    assert.deepEqual(await chips('pf-pattern-list'), ['*.intern']);
    const builtIn = await chips('pf-builtin-list');
    assert.equal(builtIn.length, 34);
    assert.ok(builtIn.includes('*.pem') && builtIn.includes('.env'));

    // Adding a pattern stores it; the AI's next read of a matching file is refused.
    await page.fill('#pf-pattern-input', 'GEHALT*');
    await page.click('#pf-pattern-add');
    await storedWhen(appData, (s) => s.protected_files?.patterns?.includes('GEHALT*'));
    await page.waitForFunction(() => document.getElementById('st-protected').textContent === '36 geschützt');
    const refused = await read();
    assert.doesNotMatch(textOf(refused), /geheimer-inhalt/);
    assert.match(textOf(refused), /Zugriff verweigert/);

    // A pattern that looks like markup is a pattern like any other, drawn as text.
    await page.fill('#pf-pattern-input', HOSTILE);
    await page.press('#pf-pattern-input', 'Enter');
    await storedWhen(appData, (s) => s.protected_files?.patterns?.includes(HOSTILE));
    await page.waitForFunction((h) => Array.from(document.querySelectorAll('#pf-pattern-list .pf-chip'), (c) => c.firstChild.textContent).includes(h), HOSTILE);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    // Typing in the drawer left the window's page where it was.
    assert.deepEqual(await page.evaluate(() => [window.scrollX, document.documentElement.scrollLeft, document.body.scrollLeft]), [0, 0, 0]);
    await page.screenshot({ path: join(shotDir, 'drawer-protected-files.png') });

    // Removing it and switching the built-in patterns off: stored, counted, and readable again.
    await page.click('#pf-pattern-list .pf-chip:nth-child(2) .pf-chip-del');
    await storedWhen(appData, (s) => s.protected_files?.patterns?.length === 2 && !s.protected_files.patterns.includes('GEHALT*'));
    await page.click('#pf-use-defaults');
    const stored = await storedWhen(appData, (s) => s.protected_files?.useDefaults === false);
    assert.deepEqual(stored.protected_files, { patterns: ['*.intern', HOSTILE], useDefaults: false, ignored: [] });
    await page.waitForFunction(() => document.getElementById('st-protected').textContent === '2 geschützt');
    assert.match(textOf(await read()), /geheimer-inhalt/);
    assert.deepEqual(problems, []);
  } finally {
    await mcp.client.close();
    await page.close();
  }
});

test('activity log: an AI session\'s entries newest first, the chain checked before and after an edit, cleared after a question', async () => {
  writeFileSync(join(shared, 'erste.txt'), 'eins');
  writeFileSync(join(shared, 'zweite.txt'), 'zwei');
  const { page, problems } = await openMainPage(browser, shim, appData, sharedState());
  const mcp = await connect(appData);
  try {
    for (const name of ['erste.txt', 'zweite.txt']) {
      await mcp.client.callTool({ name: 'tarvo_read_file', arguments: { path: join(shared, name) } });
    }
  } finally {
    await mcp.client.close();
  }
  const lines = () => readFileSync(logFile(), 'utf8').split('\n').filter(Boolean);
  assert.ok(lines().length >= 2, 'the session wrote its entries');

  await page.evaluate(() => openPanel('activitylog'));
  await page.waitForFunction(() => document.querySelectorAll('#panel-activitylog.open #al-list .al-entry').length >= 2);
  const paths = await page.$$eval('#al-list .al-path', (all) => all.map((p) => p.textContent));
  assert.ok(paths[0].endsWith('zweite.txt') && paths[1].endsWith('erste.txt'), paths.join(' | '));

  // The chain is intact; a line edited in the file breaks it at that entry.
  await page.click('#al-verify-btn');
  await page.waitForSelector('#al-verify-result.al-ok');
  assert.match(await page.textContent('#al-verify-result'), /^Kette intakt/);
  const all = lines();
  const edited = JSON.parse(all[all.length - 1]);
  edited.path = edited.path.replace('zweite.txt', 'andere.txt');
  writeFileSync(logFile(), [...all.slice(0, -1), JSON.stringify(edited)].join('\n') + '\n');
  await page.click('#al-verify-btn');
  await page.waitForSelector('#al-verify-result.al-bad');
  assert.equal(await page.textContent('#al-verify-result'), `Kette unterbrochen beim Eintrag vom ${edited.ts} (${all.length - 1} Einträge bis dahin geprüft).`);
  await page.screenshot({ path: join(shotDir, 'drawer-activity-log.png') });

  // Clearing asks first: cancelled, the log stays; confirmed, it is gone.
  await page.click('#al-clear-btn');
  await page.click('.tkm-backdrop .tkm-cancel');
  assert.ok(existsSync(logFile()));
  await page.click('#al-clear-btn');
  await page.click('.tkm-backdrop .tkm-danger');
  await page.waitForFunction(() => document.querySelector('#al-list .al-empty'));
  assert.equal(existsSync(logFile()), false);
  assert.deepEqual(problems, []);
  await page.close();
});

test('activity log under a team policy that forces it: switches locked, clearing refused with the program\'s answer', async () => {
  const policy = join(appData.root, 'policy-forced.json');
  writeFileSync(policy, JSON.stringify({ policy_version: 1, team_name: 'Revision', force_activity_log: true }));
  writeFileSync(logFile(), JSON.stringify({ ts: '2026-01-02 03:04:05', tool: 'read_file', path: '/x', status: 'ok', h: '' }) + '\n');
  const { page } = await openMainPage(browser, shim, appData, sharedState({ policy_source: policy, policy_cache: '', policy_cache_time: '0' }));
  await page.evaluate(() => openPanel('activitylog'));
  await page.waitForSelector('#panel-activitylog.open #al-forced');
  assert.deepEqual(await page.$$eval('#al-enabled, #al-logreads, #al-keepdays', (all) => all.map((e) => e.disabled)), [true, true, true]);
  await page.click('#al-clear-btn');
  await page.click('.tkm-backdrop .tkm-danger');
  await page.waitForFunction(() => /\(forced\)$/.test(document.getElementById('toast').textContent));
  assert.ok(existsSync(logFile()));
  await page.screenshot({ path: join(shotDir, 'drawer-activity-log-forced.png') });
  await page.close();
});

test('team: no tab without a policy source; with a local policy file the tab appears once and shows the team name as text', async () => {
  const plain = await openMainPage(browser, shim, appData, sharedState());
  await plain.page.evaluate(() => window.tarvoTeamRefresh());
  assert.equal(await plain.page.$('#kt-tab-team'), null);
  await plain.page.close();

  const name = `Vertrieb ${HOSTILE}`;
  const policy = join(appData.root, 'policy-team.json');
  writeFileSync(policy, JSON.stringify({ policy_version: 1, team_name: name, allow_delete: false, admins: ['Chefin'] }));
  const { page, problems } = await openMainPage(browser, shim, appData, sharedState({ policy_source: policy, policy_cache: '', policy_cache_time: '0' }));
  await page.waitForSelector('#kt-tab-team');
  await page.evaluate(() => Promise.all([window.tarvoTeamRefresh(), window.tarvoTeamRefresh()]));
  assert.equal(await page.$$eval('#kt-tab-team', (all) => all.length), 1);
  await page.click('#kt-tab-team');
  await page.waitForSelector('#kt-team-view #kt-team-name');
  assert.equal(await page.textContent('#kt-team-name'), name);
  assert.equal(await page.evaluate(() => document.body.classList.contains('kt-view-team')), true);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.screenshot({ path: join(shotDir, 'team-view.png') });

  // The console: the source of a policy in force is locked for someone it does not name as admin.
  await page.evaluate(() => openPanel('teamadmin'));
  await page.waitForSelector('#panel-teamadmin.open #ta-source-locked');
  assert.equal(await page.$('#ta-source-input'), null);
  assert.deepEqual(problems, []);
  await page.close();
});

test('team console: the source set where none is in force, and a policy file written only where the save dialog points', async () => {
  const { page, problems } = await openMainPage(browser, shim, appData, sharedState({ profile: { name: 'Chefin' } }));
  await page.evaluate(() => openPanel('teamadmin'));
  await page.waitForSelector('#panel-teamadmin.open #ta-source-input');
  await animationsDone(page); // the slide in

  // Cancelled dialog: nothing written.
  const picked = join(appData.root, 'neu', 'richtlinie.json');
  await page.fill('#ta-team-name', 'Einkauf');
  await page.click('#ta-rule-allow_delete');
  await page.fill('#ta-admins', 'Chefin, Vize');
  await page.click('#ta-write');
  await afterCall(page, 'dialog.save');
  assert.equal(existsSync(picked), false);

  await shim.answer('dialog.save', picked);
  try {
    await page.click('#ta-write');
    await page.waitForFunction(() => /richtlinie\.json$/.test(document.getElementById('toast').textContent));
  } finally {
    await shim.answer('dialog.save', null);
  }
  const written = JSON.parse(readFileSync(picked, 'utf8'));
  assert.equal(written.team_name, 'Einkauf');
  assert.equal(written.allow_delete, false);
  assert.deepEqual(written.admins, ['Chefin', 'Vize']);
  await page.screenshot({ path: join(shotDir, 'drawer-team-console.png') });

  // The written file as the source: stored, loaded, and the team tab appears.
  await page.fill('#ta-source-input', picked);
  await page.click('#ta-set-source');
  await storedWhen(appData, (s) => s.policy_source === picked);
  await page.waitForSelector('#kt-tab-team');
  await page.waitForFunction(() => /Einkauf/.test(document.getElementById('ta-current').parentNode.textContent));
  // The user is named as admin, so the source stays open to change.
  assert.notEqual(await page.$('#ta-source-input'), null);
  assert.deepEqual(problems, []);
  await page.close();
});

test('knowledge list: an AI session\'s entries listed, searched in full text and deleted; a title that looks like markup drawn as text', async () => {
  const mcp = await connect(appData);
  try {
    await mcp.client.callTool({ name: 'tarvo_store_knowledge', arguments: { title: 'Rezept Apfelkuchen', content: 'Mehl, Zucker und Äpfel', category: 'kueche' } });
    await mcp.client.callTool({ name: 'tarvo_store_knowledge', arguments: { title: HOSTILE, content: 'Vertragslaufzeit drei Jahre', category: 'recht' } });
  } finally {
    await mcp.client.close();
  }
  const { page, problems } = await openMainPage(browser, shim, appData, sharedState());
  await page.evaluate(() => openPanel('settings'));
  await page.waitForSelector('#kb-toggle-btn');
  await animationsDone(page); // the slide in
  assert.equal(await page.$eval('#kb-entries-container', (c) => c.style.display), 'none');
  await page.click('#kb-toggle-btn');
  await page.waitForFunction(() => document.querySelectorAll('#kb-entries .kb-entry').length === 2);
  const titles = await page.$$eval('#kb-entries .kb-entry-title', (all) => all.map((t) => t.textContent).sort());
  assert.deepEqual(titles, [HOSTILE, 'Rezept Apfelkuchen'].sort());
  assert.equal(await page.textContent('#kb-toggle-btn'), 'Einträge verbergen');
  assert.equal(await page.$eval('.kb-del-btn', (b) => b.getAttribute('data-tip')), 'Eintrag löschen');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await page.screenshot({ path: join(shotDir, 'settings-knowledge-list.png') });

  await page.fill('#kb-search-input', 'Zucker');
  await page.press('#kb-search-input', 'Enter');
  await page.waitForFunction(() => document.querySelectorAll('#kb-entries .kb-entry').length === 1);
  assert.equal(await page.textContent('#kb-entries .kb-entry-title'), 'Rezept Apfelkuchen');

  await page.click('#kb-entries .kb-del-btn');
  await page.waitForFunction(() => document.querySelectorAll('#kb-entries .kb-entry').length === 0);
  const left = await page.evaluate(() => window.__TARVO__.core.invoke('knowledge_query', { search: '', category: null, limit: 100 }));
  assert.deepEqual(left.map((e) => e.title), [HOSTILE]);
  assert.match(await page.textContent('#kb-stats-line'), /\(1 Eintrag\)/);
  assert.deepEqual(problems, []);
  await page.close();
});
