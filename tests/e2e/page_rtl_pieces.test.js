// The main window in Arabic, right to left, in headless Chromium over the bridge shim with
// the real commands, measured on the drawn glyphs and boxes: file names, name patterns,
// paths and addresses read left to right wherever they are drawn (".env" with its dot
// before "env"), so do an app's arguments, commands, the log's times and paths and code,
// each set apart from the page's direction, the ways back point to the right, a closed row's arrow points the reading
// way, the level popup opens on its row's side of the button, the AI tile's warning mark
// keeps off the tile's symbol, a connected app's name stands beside its dot, and
// breadcrumbs (the address bar's, a search hit's place) run the reading way.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, animationsDone, standIn } from './bridge_shim.js';
import { decodePng } from './png.js';

let appData, shim, browser, shared, dotted;

before(async () => {
  appData = makeAppData();
  shared = join(appData.root, 'Projekte');
  mkdirSync(join(shared, '.config'), { recursive: true });
  writeFileSync(join(shared, 'bericht (Entwurf).txt'), 'x');
  mkdirSync(join(shared, 'Unter'));
  writeFileSync(join(shared, 'Unter', 'notiz.txt'), 'x');
  dotted = join(appData.root, '.dotfiles');
  mkdirSync(dotted);
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const ARABIC = 'العربية';

async function openIn(sprache, extra = {}) {
  const { page, problems } = await openMainPage(browser, shim, appData, {
    profile: { sprache },
    items: [{ type: 'folder', name: 'Projekte', path: shared, kiActive: true },
      { type: 'folder', name: '.dotfiles', path: dotted, kiActive: true }],
    protected_files: { patterns: ['geheim-*.txt'], useDefaults: true, ignored: ['.env.example'] },
    ...extra,
  });
  await page.waitForFunction((dir) => document.documentElement.dir === dir, sprache === ARABIC ? 'rtl' : 'ltr');
  // Whatever was drawn before the direction was known is drawn again.
  await page.evaluate(() => window.renderAll());
  return { page, problems };
}

// In the page: the text of `element` (outside buttons within it) that does not read left to
// right as drawn: each character's glyph box must stand right of the one before it on its
// line (a line break of the text starts again). Gives the text and the characters out of
// place, or null when it reads left to right.
function notLeftToRight(element) {
  const glyphs = [];
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.parentElement.closest('button') && node.parentElement.closest('button') !== element.closest('button')) continue;
    for (let i = 0; i < node.data.length; i++) {
      if (node.data[i] === '\n') glyphs.push({ ch: '\n', x: -Infinity });
      if (/\s|[\u2066-\u2069]/.test(node.data[i])) continue;
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const box = range.getBoundingClientRect();
      if (box.width > 0) glyphs.push({ ch: node.data[i], x: box.left + box.width / 2 });
    }
  }
  const wrong = glyphs.filter((g, i) => i > 0 && g.ch !== '\n' && g.x <= glyphs[i - 1].x).map((g) => g.ch);
  return wrong.length ? `${glyphs.map((g) => g.ch).join('')} (${wrong.join(' ')})` : null;
}

// Which side of the drawing in `box` (a region of the page) is its tallest column of ink:
// an arrow "←" is tallest at its head, a chevron "<" at its open end; a drawing that is
// turned round has it on the other side.
async function tallSide(page, box) {
  const shot = decodePng(await page.screenshot({ clip: box }));
  const ground = shot.at(0, 0);
  const ink = (p) => Math.abs(p[0] - ground[0]) + Math.abs(p[1] - ground[1]) + Math.abs(p[2] - ground[2]) > 120;
  let first = -1;
  let last = -1;
  let tallest = { x: -1, extent: 0 };
  for (let x = 0; x < shot.width; x++) {
    let top = -1;
    let bottom = -1;
    for (let y = 0; y < shot.height; y++) {
      if (!ink(shot.at(x, y))) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    if (top < 0) continue;
    if (first < 0) first = x;
    last = x;
    if (bottom - top > tallest.extent) tallest = { x, extent: bottom - top };
  }
  assert.ok(tallest.x >= 0, `ink in ${JSON.stringify(box)}`);
  return tallest.x < (first + last) / 2 ? 'left' : 'right';
}

// The box of the first `char` in the text of `selector`, or of the element itself, once
// nothing moves any more (a drawer slides in).
async function glyphBox(page, selector, char) {
  await page.waitForFunction(() => !document.getAnimations().some((a) => a instanceof CSSTransition && a.playState === 'running'));
  return page.evaluate(([sel, ch]) => {
    const element = document.querySelector(sel);
    let box = element.getBoundingClientRect();
    if (ch) {
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.data.indexOf(ch);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + ch.length);
        box = range.getBoundingClientRect();
        break;
      }
    }
    return { x: Math.floor(box.left) - 1, y: Math.floor(box.top) - 1, width: Math.ceil(box.width) + 2, height: Math.ceil(box.height) + 2 };
  }, [selector, char]);
}

test('right to left, file names, patterns, paths and addresses read left to right where they are drawn', async () => {
  const { page, problems } = await openIn(ARABIC);
  const wrong = {};
  await page.evaluate(`window.__notLeftToRight = ${notLeftToRight.toString()}`);
  const check = async (where, selector) => {
    const found = await page.$$eval(selector, (all) => all.map((e) => [e.textContent.trim(), window.__notLeftToRight(e)]));
    assert.ok(found.length > 0, `${where}: ${selector} drawn`);
    for (const [text, problem] of found) if (problem) wrong[`${where}: ${text}`] = problem;
    return found.map(([text]) => text);
  };

  // The overview and the sidebar: a shared folder whose name starts with a dot.
  await check('overview', '#content-area .fr-name');
  await check('sidebar', '#sb-items .tree-name');
  // Inside a folder: a name with brackets, and a hidden folder as the current crumb.
  await page.evaluate(() => window.navigateTo(['Tarvo', 'Projekte']));
  await page.waitForSelector('#content-area .file-row');
  assert.ok((await check('folder', '#content-area .fr-name')).includes('bericht (Entwurf).txt'));
  await page.screenshot({ path: join(shotDir, 'page_rtl_files_ar.png') });
  await page.evaluate(() => window.navigateTo(['Tarvo', 'Projekte', '.config']));
  await page.waitForFunction(() => document.querySelector('#breadcrumb .crumb.current')?.textContent === '.config');
  await check('breadcrumb', '#breadcrumb .crumb:not(:first-child)');

  // The protected files: built-in and own patterns, ignored names.
  await page.evaluate(() => window.pfOpenPanel());
  await page.waitForSelector('#pf-pattern-list .pf-chip');
  const chips = await check('protected files', '#panel-protected .pf-chip');
  for (const pattern of ['.env', '*.key', '.htpasswd', 'geheim-*.txt', '.env.example']) assert.ok(chips.some((c) => c.startsWith(pattern)), pattern);
  // Patterns named inside the drawer's Arabic sentences read left to right too.
  const inSentences = await page.evaluate(() => ['*.kdbx', 'salary*.xlsx'].map((piece) => {
    const walker = document.createTreeWalker(document.getElementById('panel-protected'), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(piece);
      if (at < 0) continue;
      const xs = [...piece].map((_, i) => {
        const range = document.createRange();
        range.setStart(node, at + i);
        range.setEnd(node, at + i + 1);
        const box = range.getBoundingClientRect();
        return box.left + box.width / 2;
      });
      return [piece, xs.every((x, i) => i === 0 || x > xs[i - 1])];
    }
    return [piece, 'not drawn'];
  }));
  assert.deepEqual(inSentences, [['*.kdbx', true], ['salary*.xlsx', true]]);
  await page.screenshot({ path: join(shotDir, 'page_rtl_protected_ar.png') });
  await page.evaluate(() => window.pfClosePanel());

  // A confirmation about a path, the settings' program lines.
  await page.evaluate((path) => { window.__asked = window.tarvoConfirm({ message: 'حذف؟', detail: path }); }, join(shared, '.env'));
  await check('confirm dialog', '.tkm-detail');
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.openPanel('settings'));
  await page.waitForSelector('#settings-body .set-code-line code');
  await check('settings', '#settings-body .set-code-line code');
  await page.evaluate(() => window.closePanel('settings'));

  // An own connection's entry to paste.
  await page.evaluate(() => { window.openPanel('ki'); });
  await page.waitForFunction(() => typeof window._kcxStart === 'function' && document.getElementById('kcx-section'));
  await page.evaluate(() => { window._kcxStart(); window._kcxPick('jan'); window._kcxManual(); });
  await page.waitForSelector('#kcx-snip');
  const snippet = await page.$eval('#kcx-snip', (e) => [getComputedStyle(e).direction, e.textContent.trim().startsWith('{')]);
  assert.deepEqual(snippet, ['ltr', true], 'the entry to paste is laid out left to right');

  assert.deepEqual(wrong, {}, 'pieces that do not read left to right');
  assert.deepEqual(problems, []);
  await page.close();
});

test('right to left, commands, arguments, times, paths and code read left to right, each set apart from the page\'s direction', async () => {
  const { page, problems } = await openIn(ARABIC);
  await page.evaluate(`window.__notLeftToRight = ${notLeftToRight.toString()}`);
  const args = { channel: '#allgemein', text: 'Hallo, Welt!', datei: '/home/anna/Berichte/q1 (neu).txt', n: [1, 2] };
  await standIn(page, {
    get_app_approvals: [{ id: 'a1', kind: 'ask', status: 'pending', app: 'Slack', tool: 'send_message', args }],
    get_activity_log: [{ ts: '2026-01-02 10:01:00', tool: 'move_file', level: 'yellow', status: 'ok', ki: 'claude',
      path: '/home/anna/a (1).txt', ziel: '/home/anna/b.txt' }],
  });
  const seen = {};
  const wrong = {};
  // Each element drawn: its computed direction and isolation, and, where it holds text,
  // whether that reads left to right line by line.
  const look = async (where, selector) => {
    const found = await page.$$eval(selector, (all) => all.map((e) => ({ style: [getComputedStyle(e).direction, getComputedStyle(e).unicodeBidi],
      problem: e.matches('input') ? null : window.__notLeftToRight(e) })));
    assert.ok(found.length > 0, `${where}: ${selector} drawn`);
    seen[where] = found.map((f) => f.style.join(' ')).filter((v, i, all) => all.indexOf(v) === i).join(', ');
    for (const f of found) if (f.problem) wrong[where] = f.problem;
  };

  // The approval of an app's call: its arguments, whole.
  await page.waitForSelector('.tp-approval .tp-args');
  await look('approval arguments', '.tp-approval .tp-args');
  await page.screenshot({ path: join(shotDir, 'page_rtl_approval_ar.png') });
  await page.click('.tp-approval .tp-deny');
  // The log's times, tools and paths.
  await page.evaluate(() => window.openPanel('activitylog'));
  await page.waitForSelector('#al-list .al-entry .al-path');
  for (const part of ['al-ts', 'al-tool', 'al-path']) await look(`log ${part}`, `#al-list .${part}`);
  await animationsDone(page);
  await page.screenshot({ path: join(shotDir, 'page_rtl_log_ar.png') });
  await page.evaluate(() => window.closePanel('activitylog'));
  // The settings' program lines, the privacy drawer's folders.
  await page.evaluate(() => window.openPanel('settings'));
  await page.waitForSelector('#settings-body .set-code-line code');
  await look('settings program lines', '#settings-body .set-code-line code');
  await page.evaluate(() => { window.closePanel('settings'); window.openPanel('privacy'); });
  await page.waitForSelector('#privacy-body code');
  await look('privacy folders', '#privacy-body code');
  await page.evaluate(() => window.closePanel('privacy'));
  // An own connection's file and the entry to paste.
  await page.evaluate(() => window.openPanel('ki'));
  await page.waitForFunction(() => typeof window._kcxStart === 'function' && document.getElementById('kcx-section'));
  await page.evaluate(() => { window._kcxStart(); window._kcxPick('jan'); window._kcxManual(); });
  await look('own connection file', '#kcx-path');
  await look('own connection entry', '#kcx-snip');
  await page.evaluate(() => window.closePanel('ki'));
  // An own app's command and arguments, as typed.
  await page.evaluate(() => window.TarvoUI.switchTab('apps'));
  await page.waitForSelector('#apps-body');
  await page.evaluate(() => window._appsShowAddPage());
  await page.fill('#apps-f-cmd', 'npx -y @modelcontextprotocol/server-slack');
  await page.fill('#apps-f-args', '--team=T01 "a b"');
  await look('own app command', '#apps-f-cmd');
  await look('own app arguments', '#apps-f-args');

  const every = Object.fromEntries(Object.keys(seen).map((where) => [where, 'ltr isolate']));
  assert.deepEqual(seen, every);
  assert.deepEqual(wrong, {}, 'pieces that do not read left to right');
  assert.deepEqual(problems, []);
  await page.close();
});

test('right to left, the ways back point to the right', async () => {
  const sides = {};
  for (const sprache of ['Deutsch', ARABIC]) {
    const { page, problems } = await openIn(sprache);
    const side = {};
    side.toolbar = await tallSide(page, await glyphBox(page, '#btn-back svg'));
    // The sidebar's way back to the overview, inside a folder.
    await page.evaluate(() => window.navigateTo(['Tarvo', 'Projekte']));
    await page.waitForSelector('#sb-back-row .sb-back-arrow', { state: 'visible' });
    side.overview = await tallSide(page, await glyphBox(page, '#sb-back-row .sb-back-arrow', '‹'));
    // The log's way back to the settings.
    await page.evaluate(() => window.openPanel('activitylog'));
    await page.waitForSelector('#panel-activitylog.open .al-back');
    side.log = await tallSide(page, await glyphBox(page, '#panel-activitylog .al-back', '‹'));
    await page.evaluate(() => window.closePanel('activitylog'));
    // The apps catalog's link back to the list.
    await page.evaluate(() => { window.TarvoUI.switchTab('apps'); window._appsDetail('photoshop'); });
    await page.waitForSelector('#apps-body .apps-back');
    side.apps = await tallSide(page, await glyphBox(page, '#apps-body .apps-back', '←'));
    if (sprache === ARABIC) await page.screenshot({ path: join(shotDir, 'page_rtl_apps_ar.png') });
    // The menu's embedded pages.
    await page.evaluate(() => window.TarvoUI.switchTab('menue'));
    await page.click('#kt-menu-view .kt-mv-tile');
    await page.waitForSelector('#panel-settings .kt-back svg');
    side.menu = await tallSide(page, await glyphBox(page, '#panel-settings .kt-back svg'));
    sides[sprache] = side;
    assert.deepEqual(problems, [], sprache);
    await page.close();
  }
  // Each arrow is drawn the other way round.
  const flip = { left: 'right', right: 'left' };
  assert.deepEqual(sides[ARABIC], Object.fromEntries(Object.entries(sides.Deutsch).map(([k, v]) => [k, flip[v]])),
    JSON.stringify(sides));
  // "←" has its head on the left in German, "‹" its open end on the right.
  assert.deepEqual([sides.Deutsch.apps, sides.Deutsch.overview, sides.Deutsch.log], ['left', 'right', 'right']);
});

test('right to left, the AI drawer\'s closed rows point their arrow the reading way', async () => {
  const sides = {};
  for (const sprache of ['Deutsch', ARABIC]) {
    const { page, problems } = await openIn(sprache);
    await page.evaluate(() => window.openPanel('ki'));
    await page.waitForSelector('#panel-ki.open .ki-row:not(.open) .ki-arrow');
    sides[sprache] = await tallSide(page, await glyphBox(page, '#panel-ki .ki-row:not(.open) .ki-arrow', '▸'));
    if (sprache === ARABIC) await page.screenshot({ path: join(shotDir, 'page_rtl_ki_rows_ar.png') });
    assert.deepEqual(problems, [], sprache);
    await page.close();
  }
  // "▸" stands on its base at the left and points right; turned round, the base is right.
  assert.deepEqual(sides, { Deutsch: 'left', [ARABIC]: 'right' });
});

test('the level popup opens beside its button, on the row\'s side, and inside the window', async () => {
  for (const sprache of ['Deutsch', ARABIC]) {
    const { page, problems } = await openIn(sprache);
    await page.evaluate(() => window.navigateTo(['Tarvo', 'Projekte']));
    await page.waitForSelector('#content-area .file-row .ampel');
    await page.click('#content-area .file-row .ampel');
    await page.waitForFunction(() => document.getElementById('ap').classList.contains('show'));
    // The button grows under the pointer; its box is measured at rest.
    await page.mouse.move(460, 20);
    await animationsDone(page);
    const { button, popup, width } = await page.evaluate(() => {
      const plain = (r) => ({ left: r.left, right: r.right });
      return { button: plain(document.querySelector('#content-area .file-row .ampel').getBoundingClientRect()),
        popup: plain(document.getElementById('ap').getBoundingClientRect()), width: window.innerWidth };
    });
    const where = `${sprache}: button ${JSON.stringify(button)}, popup ${JSON.stringify(popup)}`;
    // Left to right the level column is the last one and the popup hangs to the left of
    // its button's right edge; right to left it is the first and the popup mirrors that.
    // (Within a pixel: the button may sit on half a pixel, the popup on whole ones.)
    const apart = sprache === ARABIC ? popup.left - button.left : popup.right - button.right;
    assert.ok(Math.abs(apart) < 1, where);
    assert.ok(popup.left >= 4 && popup.right <= width - 4, where);
    if (sprache === ARABIC) await page.screenshot({ path: join(shotDir, 'page_rtl_level_popup_ar.png') });
    assert.deepEqual(problems, [], sprache);
    await page.close();
  }
});

test('the AI tile\'s warning mark stands in the tile\'s far top corner, clear of its symbol, in both directions', async () => {
  for (const [sprache, theme] of [['Deutsch', 'hell'], [ARABIC, 'hell'], [ARABIC, 'dunkel']]) {
    const { page, problems } = await openIn(sprache);
    await page.evaluate((t) => {
      window.TarvoUI.setTheme(t);
      window.TARVO_KI_ACHTUNG = () => [{ id: 'chatgpt', name: 'ChatGPT', text: 'x' }];
      window.TarvoUI.switchTab('menue');
    }, theme);
    await page.waitForSelector('#kt-menu-view .kt-mv-warn .kt-mv-mark');
    const boxes = await page.evaluate(() => {
      const tile = document.querySelector('#kt-menu-view .kt-mv-warn');
      const range = document.createRange();
      range.selectNodeContents(tile.querySelector('.kt-mv-mark'));
      const plain = (r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom });
      return { tile: plain(tile.getBoundingClientRect()), chip: plain(tile.querySelector('.kt-mv-chip').getBoundingClientRect()),
        mark: plain(range.getBoundingClientRect()) };
    });
    const { tile, chip, mark } = boxes;
    const apart = mark.right <= chip.left || mark.left >= chip.right || mark.bottom <= chip.top || mark.top >= chip.bottom;
    assert.ok(apart, `${sprache}: the mark ${JSON.stringify(mark)} keeps off the symbol ${JSON.stringify(chip)}`);
    // The symbol at the start of the line, the mark in the top corner at its end.
    const rtl = sprache === ARABIC;
    assert.ok(rtl ? tile.right - chip.right < 24 && mark.left - tile.left < 24 : chip.left - tile.left < 24 && tile.right - mark.right < 24,
      `${sprache}: ${JSON.stringify(boxes)}`);
    assert.ok(mark.top - tile.top < 24, `${sprache}: the mark at the top`);
    if (rtl) await page.screenshot({ path: join(shotDir, `page_rtl_menu_ar_${theme}.png`) });
    assert.deepEqual(problems, [], sprache);
    await page.close();
  }
});

test('a connected app\'s name stands beside its dot and clear of the next status item, in both directions', async () => {
  for (const sprache of ['Deutsch', ARABIC]) {
    const { page, problems } = await openIn(sprache);
    // The layout of a named app, whichever rule named it.
    await page.evaluate(() => {
      document.getElementById('st-dot').className = 'st-dot on';
      document.getElementById('st-conn').textContent = 'Claude Desktop';
    });
    const { dot, name, text, next } = await page.evaluate(() => {
      const plain = (r) => ({ left: r.left, right: r.right });
      const conn = document.getElementById('st-conn');
      const range = document.createRange();
      range.selectNodeContents(conn);
      return { dot: plain(document.getElementById('st-dot').getBoundingClientRect()), name: plain(conn.getBoundingClientRect()),
        text: plain(range.getBoundingClientRect()), next: plain(document.querySelector('.statusbar .st-right').getBoundingClientRect()) };
    });
    const where = `${sprache}: dot ${JSON.stringify(dot)}, name ${JSON.stringify(name)}, text ${JSON.stringify(text)}, next ${JSON.stringify(next)}`;
    const rtl = sprache === ARABIC;
    // The name's box and its text start at the dot, a gap of the bar's 8 px away.
    for (const box of [name, text]) {
      const gap = rtl ? dot.left - box.right : box.left - dot.right;
      assert.ok(gap >= 4 && gap <= 12, where);
    }
    // And the rest of the bar keeps its distance.
    assert.ok(rtl ? text.left - next.right >= 8 : next.left - text.right >= 8, where);
    if (rtl) await page.screenshot({ path: join(shotDir, 'page_rtl_statusbar_ar.png'), clip: { x: 0, y: 590, width: 920, height: 30 } });
    assert.deepEqual(problems, [], sprache);
    await page.close();
  }
});

test('right to left, breadcrumbs run the reading way: the address bar\'s and a search hit\'s place', async () => {
  const seen = {};
  for (const sprache of ['Deutsch', ARABIC]) {
    const { page, problems } = await openIn(sprache);
    await page.evaluate(() => window.navigateTo(['Tarvo', 'Projekte', '.config']));
    await page.waitForFunction(() => document.querySelectorAll('#breadcrumb .crumb-sep').length === 2);
    const bar = await tallSide(page, await glyphBox(page, '#breadcrumb .crumb-sep', '›'));
    // Searched from the top level, a hit's place names the shared folder and the folders
    // below it.
    await page.evaluate(() => window.navigateTo(['Tarvo']));
    await page.fill('#tarvo-search-input', 'notiz');
    await page.waitForSelector('#content-area .search-row .fr-place');
    const place = await page.$eval('#content-area .search-row .fr-place', (e) => {
      const boxes = Array.from(e.querySelectorAll('bdi'), (b) => [b.textContent, b.getBoundingClientRect().left]);
      return boxes.sort((x, y) => x[1] - y[1]).map(([text]) => text);
    });
    const hit = await tallSide(page, await glyphBox(page, '#content-area .search-row .fr-place .crumb-sep', '›'));
    seen[sprache] = { bar, hit, place };
    if (sprache === ARABIC) await page.screenshot({ path: join(shotDir, 'page_rtl_search_place_ar.png') });
    assert.deepEqual(problems, [], sprache);
    await page.close();
  }
  // "›" opens to the left, its tallest column; turned round, it opens to the right. The
  // names stand from left to right as drawn.
  assert.deepEqual(seen, {
    Deutsch: { bar: 'left', hit: 'left', place: ['Projekte', 'Unter'] },
    [ARABIC]: { bar: 'right', hit: 'right', place: ['Unter', 'Projekte'] },
  });
});
