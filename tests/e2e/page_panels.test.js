// The main window's drawers in headless Chromium over the bridge shim: the help drawer
// from the title bar's Help menu, the privacy drawer from the help drawer's button in
// German, English and a language without texts of its own, one drawer open at a time,
// closing by a click outside, and the title bar's word mark.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, animationsDone } from './bridge_shim.js';

const DRAWERS = ['help', 'ki', 'settings', 'privacy'];
let appData, shim, browser;

function openPage(profile = {}) {
  const folder = join(appData.root, 'Docs');
  mkdirSync(folder, { recursive: true });
  return openMainPage(browser, shim, appData, { items: [{ type: 'folder', name: 'Docs', path: folder, kiActive: true }], profile },
    { consoleErrors: true });
}

// The ids of the open drawers, in page order.
const openDrawers = (page) => page.evaluate(() => Array.from(document.querySelectorAll('.inner-panel.open'), (p) => p.id.slice(6)));

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

test('the Help menu opens the help drawer: its sections in order, the levels as entries, the closing block last', async () => {
  const { page, problems } = await openPage();
  assert.equal(await page.$eval('#panel-help', (p) => [p.querySelector('.ip-header h3'), p.querySelector('.ip-header .ip-close'),
    p.querySelector('.ip-body#help-body'), p.querySelector('.ip-footer .ip-btn')].every(Boolean)), true);
  await page.$eval('#tb-menu-help', (menu) => menu.click()); // hidden under the tab bar, kept for the Help tile
  assert.deepEqual(await openDrawers(page), ['help']);
  // The close button takes the focus while the drawer slides in, and the page stays in place.
  await page.waitForFunction(() => document.activeElement === document.querySelector('#panel-help .ip-close'));
  await animationsDone(page);
  assert.deepEqual(await page.evaluate(() => [document.scrollingElement.scrollLeft, document.scrollingElement.scrollTop]), [0, 0]);
  await page.waitForFunction(() => /\d/.test(document.querySelector('#help-body .help-version').textContent));
  const drawn = await page.evaluate(() => {
    const body = document.getElementById('help-body');
    const closing = Array.from(body.querySelectorAll('div')).find((d) => d.style.textAlign === 'center' && !d.querySelector('button'));
    return {
      heading: document.querySelector('#panel-help .ip-header h3').textContent,
      footer: document.querySelector('#panel-help .ip-footer .ip-btn').textContent,
      sections: Array.from(body.querySelectorAll('.ip-section-title'), (e) => e.textContent),
      levels: Array.from(body.querySelectorAll('.help-level'), (e) => [e.dataset.level, e.textContent.split(' – ')[0],
        getComputedStyle(e.querySelector('.help-ampel-dot')).backgroundColor]),
      levelsSection: Array.from(body.querySelectorAll('.help-level'), (e) => e.closest('.ip-section').firstChild.textContent),
      tips: Array.from(body.querySelectorAll('p'), (p) => p.textContent).filter((x) => x.startsWith('• ')).length,
      closing: closing && [closing.parentNode === body, closing === body.lastElementChild, closing.textContent],
    };
  });
  assert.equal(drawn.heading, 'Hilfe');
  assert.equal(drawn.footer, 'Schließen');
  assert.deepEqual(drawn.sections, ['Was ist Tarvo?', 'Erste Schritte', 'Die Ampel-Farben', 'Projekte', 'Wissensspeicher',
    'Deine Daten bleiben bei dir', 'Gut zu wissen']);
  // The four levels in their order, each in its own colour; a level added later may stand between.
  const colours = { red: 'rgb(209, 52, 56)', yellow: 'rgb(156, 126, 0)', orange: 'rgb(202, 80, 16)', green: 'rgb(10, 107, 58)' };
  const base = drawn.levels.filter(([level]) => level in colours);
  assert.deepEqual(base, [['red', 'Rot', colours.red], ['yellow', 'Gelb', colours.yellow], ['orange', 'Orange', colours.orange],
    ['green', 'Grün', colours.green]]);
  assert.ok(drawn.levelsSection.every((title) => title === 'Die Ampel-Farben'));
  assert.equal(drawn.tips, 5);
  const version = await page.evaluate(() => window.__TARVO__.app.getVersion());
  assert.deepEqual(drawn.closing, [true, true, `TarvoVersion ${version}`]);
  // The footer button closes the drawer.
  await page.click('#panel-help .ip-footer .ip-btn');
  assert.deepEqual(await openDrawers(page), []);
  assert.deepEqual(problems, []);
  await page.close();
});

test('opening any drawer, the apps drawer included, closes the others first', async () => {
  const { page, problems } = await openPage();
  for (const first of [...DRAWERS, 'apps']) {
    for (const second of [...DRAWERS, 'apps'].filter((id) => id !== first)) {
      await page.evaluate(([a, b]) => { openPanel(a); openPanel(b); }, [first, second]);
      assert.deepEqual(await openDrawers(page), [second], `${first} then ${second}`);
      await page.evaluate((b) => closePanel(b), second);
    }
  }
  assert.deepEqual(await openDrawers(page), []);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a click outside closes the open drawer; menus, sidebar buttons, the level popup and dialogs do not', async () => {
  const { page, problems } = await openPage();
  // Targets whose own click handler would open something else lose it, so that only the
  // outside-click rule decides.
  await page.evaluate(() => {
    for (const id of ['tb-menu-ki', 'sb-settings-btn']) document.getElementById(id).removeAttribute('onclick');
    document.getElementById('ap').classList.add('show');
  });
  const cases = [
    { drawer: 'help', click: '#tb-menu-ki', stays: true },
    { drawer: 'privacy', click: '#sb-settings-btn svg', stays: true },
    { drawer: 'settings', click: '#ap .ap-title', stays: true },
    { drawer: 'ki', click: '.tkm-ok', dialog: true, stays: true },
    { drawer: 'help', click: '#help-body', stays: true },
    { drawer: 'apps', click: '#breadcrumb', stays: true },
    ...DRAWERS.map((drawer) => ({ drawer, click: '#breadcrumb', stays: false })),
    { drawer: 'settings', click: '.statusbar', stays: false },
    { drawer: 'privacy', click: '.sb-label', stays: false },
  ];
  for (const c of cases) {
    await page.evaluate((id) => openPanel(id), c.drawer);
    if (c.dialog) await page.evaluate(() => { window.__asked = tarvoConfirm({ message: 'Weiter?' }); });
    await page.locator(c.click).first().dispatchEvent('click');
    assert.deepEqual(await openDrawers(page), c.stays ? [c.drawer] : [], `${c.drawer}, click on ${c.click}`);
    await page.evaluate((id) => closePanel(id), c.drawer);
  }
  // A real click on the file area closes it as well.
  await page.$eval('#tb-menu-help', (menu) => menu.click()); // hidden under the tab bar, kept for the Help tile
  await page.mouse.click(400, 300);
  assert.deepEqual(await openDrawers(page), []);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the privacy drawer from the help drawer\'s button: German, English, Portuguese and the fallback', async () => {
  const cases = [
    { sprache: 'Deutsch', help: 'Hilfe', button: 'Datenschutz', title: 'Datenschutz', close: 'Schließen',
      sections: ['Was Tarvo speichert', 'Was Tarvo nicht tut', 'Dateien, die eine KI liest', 'Wo deine Daten liegen', 'Daten löschen', 'Deine Rechte'],
      places: ['Daten:', 'Mit XDG_DATA_HOME:', 'Mit APPDATA:', 'Schlüssel:'], url: 'https://tarvo.example.org/datenschutz', shot: true },
    { sprache: 'English', help: 'Help', button: 'Privacy', title: 'Privacy', close: 'Close',
      sections: ['What Tarvo stores', 'What Tarvo does not do', 'Files an AI reads', 'Where your data lies', 'Deleting your data', 'Your rights'],
      places: ['Data:', 'With XDG_DATA_HOME:', 'With APPDATA:', 'Key:'], url: 'https://tarvo.example.org/privacy' },
    // Portuguese from its own text file; its statement is the English one.
    { sprache: 'Português', help: 'Ajuda', button: 'Privacidade', title: 'Privacidade', close: 'Fechar',
      sections: ['O que o Tarvo guarda', 'O que o Tarvo não faz', 'Ficheiros que uma IA lê', 'Onde estão os teus dados', 'Eliminar os teus dados', 'Os teus direitos'],
      places: ['Dados:', 'Com XDG_DATA_HOME:', 'Com APPDATA:', 'Chave:'], url: 'https://tarvo.example.org/privacy' },
    // An empty English text falls to German (the button names the drawer by its title), a key
    // without any text shows the key.
    { sprache: 'English', blank: true, help: 'Help', button: 'Datenschutz', title: 'Datenschutz', close: 'Close',
      sections: ['What Tarvo stores', 'What Tarvo does not do', 'Files an AI reads', 'Where your data lies', 'Deleting your data', 's6_title'],
      places: ['Data:', 'With XDG_DATA_HOME:', 'With APPDATA:', 'Key:'], url: 'https://tarvo.example.org/privacy' },
  ];
  const paths = ['~/.local/share/studio.velmar.zub/', '$XDG_DATA_HOME/studio.velmar.zub/', '$APPDATA/studio.velmar.zub/',
    '~/.config/studio.velmar.zub-key'];
  for (const c of cases) {
    const { page, problems } = await openPage({ sprache: c.sprache });
    if (c.blank) {
      await page.evaluate(() => { _privacyTexts.en.title = ''; delete _privacyTexts.en.s6_title; delete _privacyTexts.de.s6_title; });
    }
    await page.$eval('#tb-menu-help', (menu) => menu.click()); // hidden under the tab bar, kept for the Help tile
    assert.equal(await page.$eval('#panel-help .ip-header h3', (h) => h.textContent), c.help, c.sprache);
    // The button stands right above the help drawer's closing block.
    assert.equal(await page.$eval('#help-body .help-privacy', (b) => [b.textContent, b.nextElementSibling.textContent.startsWith('Tarvo'),
      b.style.textAlign].join('|')), `${c.button}|true|center`);
    await page.click('#help-body .help-privacy button');
    assert.deepEqual(await openDrawers(page), ['privacy'], c.sprache);
    const drawn = await page.evaluate(() => {
      const body = document.getElementById('privacy-body');
      return {
        title: document.querySelector('#panel-privacy .ip-header h3').textContent,
        close: document.querySelector('#panel-privacy .ip-footer .ip-btn').textContent,
        intro: [body.firstElementChild.style.textAlign, !!body.firstElementChild.querySelector('svg')],
        sections: Array.from(body.querySelectorAll('.ip-section-title'), (e) => e.textContent),
        refusals: Array.from(body.querySelectorAll('p'), (p) => p.textContent).filter((x) => x.startsWith('✖ ')).length,
        places: Array.from(body.querySelectorAll('.privacy-place'), (r) => [r.firstChild.textContent, r.querySelector('code').textContent]),
        url: body.lastElementChild.lastChild.textContent,
        text: body.textContent,
      };
    });
    assert.equal(drawn.title, c.title, c.sprache);
    assert.equal(drawn.close, c.close);
    assert.deepEqual(drawn.intro, ['center', true]);
    assert.deepEqual(drawn.sections, c.sections);
    assert.equal(drawn.refusals, 6);
    assert.deepEqual(drawn.places, c.places.map((label, i) => [label, paths[i]]));
    assert.equal(drawn.url, c.url);
    assert.doesNotMatch(drawn.text, /%APPDATA%|Library\/Application Support|\\studio/);
    if (c.shot) {
      // Scrolled to the folders, inside the drawer only.
      await page.evaluate(() => {
        const body = document.getElementById('privacy-body');
        const section = body.querySelector('.privacy-place').closest('.ip-section');
        body.scrollTop += section.getBoundingClientRect().top - body.getBoundingClientRect().top - 8;
      });
      await animationsDone(page);
      await page.screenshot({ path: join(shotDir, 'privacy-drawer.png') });
    }
    await page.click('#panel-privacy .ip-close');
    assert.deepEqual(await openDrawers(page), []);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test('the title bar shows the sharper word mark, served as a page file', async () => {
  const { page, problems } = await openPage();
  await page.waitForFunction(() => document.querySelector('.tb-logo-img').complete);
  const logo = await page.$eval('.tb-logo-img', (img) => ({
    src: img.getAttribute('src'), natural: [img.naturalWidth, img.naturalHeight], attrs: [img.hasAttribute('width'), img.hasAttribute('height')],
    box: [img.getBoundingClientRect().width, img.getBoundingClientRect().height], clip: getComputedStyle(img).clipPath,
  }));
  assert.equal(logo.src, 'tarvo_logo_titlebar.png');
  assert.deepEqual(logo.natural, [247, 87]);
  assert.deepEqual(logo.attrs, [false, false]);
  assert.equal(logo.box[1], 20);
  assert.ok(Math.abs(logo.box[0] - (20 * 247) / 87) < 0.5, `width ${logo.box[0]}`);
  assert.equal(logo.clip, 'none');
  const served = await fetch(new URL('tarvo_logo_titlebar.png', shim.url));
  assert.equal(served.status, 200);
  assert.match(served.headers.get('content-type'), /^image\/png/);
  assert.deepEqual(problems, []);
  await page.close();
});
