// The accent colours of the main window in both themes, in headless Chromium over the
// bridge shim with the real commands: every filled button and pill on the pages that have
// them (Settings, the update card, the first-start steps, the Apps tab with its catalog,
// the AI drawer with its catalog, own-connection setup and ChatGPT assistant, the confirm
// dialog, the cloud dialog, the terms gate) keeps its text readable against its ground
// (WCAG 4.5:1, from the computed colours), and every switch that is on lies on the green of
// the theme with a knob that stands out from it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { makeAppData } from './harness.js';
import { startPageSession, stopPageSession, openMainPage, pageDir, shotDir, standIn, clickNow } from './bridge_shim.js';

let appData, shim, browser;

before(async () => {
  appData = makeAppData();
  ({ shim, browser } = await startPageSession(pageDir, appData));
});

after(() => stopPageSession({ browser, shim, appData }));

const THEMES = ['hell', 'dunkel'];

// In the page: every visible, enabled button-like element with a filled ground of its own
// (alpha ≥ .9) or an active pill, with a text, as [what, contrast, text colour, ground]; and
// every switch that is on, as [what, track, knob, knob contrast, the theme's green]. A ground
// that is not opaque is laid over the grounds below it, down to the theme's glass tint.
function measure() {
  const parse = (text) => {
    const m = String(text).match(/rgba?\(([^)]+)\)/);
    if (!m) return null;
    const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return { r: p[0], g: p[1], b: p[2], a: p.length > 3 ? p[3] : 1 };
  };
  const over = (top, ground) => ({
    r: top.r * top.a + ground.r * (1 - top.a), g: top.g * top.a + ground.g * (1 - top.a), b: top.b * top.a + ground.b * (1 - top.a), a: 1,
  });
  const lum = (c) => ['r', 'g', 'b'].map((k) => c[k] / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
    .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const ratio = (a, b) => {
    const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
    return Math.round(((x + 0.05) / (y + 0.05)) * 100) / 100;
  };
  const tint = getComputedStyle(document.documentElement).getPropertyValue('--glass-tint').split(',').map(Number);
  const groundOf = (el) => {
    const layers = [];
    for (let at = el; at; at = at.parentElement) {
      const layer = parse(getComputedStyle(at).backgroundColor);
      if (layer && layer.a > 0) layers.push(layer);
    }
    return layers.reverse().reduce((ground, layer) => over(layer, ground), { r: tint[0], g: tint[1], b: tint[2], a: 1 });
  };
  const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  const label = (el) => `${el.id ? '#' + el.id : el.tagName.toLowerCase()}.${String(el.className).trim().split(/\s+/).join('.')} "${el.textContent.trim().slice(0, 24)}"`;
  const pills = '.apps-pill.active, .kiw-cat.active, .kt-seg-btn.aktiv';
  const filled = [];
  for (const el of document.querySelectorAll('button, [role="button"], .apps-pill, .kiw-cat, .hint-num, .tkm-title')) {
    if (!shown(el) || el.disabled || el.getAttribute('aria-disabled') === 'true' || !el.textContent.trim()) continue;
    const style = getComputedStyle(el);
    const own = parse(style.backgroundColor);
    if (!el.matches(pills) && (!own || own.a < 0.9)) continue;
    const ground = groundOf(el);
    filled.push([label(el), ratio(over(parse(style.color), ground), ground), style.color, style.backgroundColor]);
  }
  const probe = document.createElement('div');
  probe.style.background = 'var(--green)';
  document.body.appendChild(probe);
  const green = getComputedStyle(probe).backgroundColor;
  probe.remove();
  const switches = [];
  const knobs = [['.ki-tog.on, .proj-ki-tog.on', '::after'], ['.apps-switch input:checked + span', '::after'],
    ['.tp-switch input:checked + .tp-slider', '::before'], ['#autostart-switch[aria-checked="true"]', '::after']];
  for (const [selector, part] of knobs) {
    for (const track of document.querySelectorAll(selector)) {
      if (!shown(track)) continue;
      const trackColour = getComputedStyle(track).backgroundColor;
      const knob = getComputedStyle(track, part).backgroundColor;
      switches.push([selector, trackColour, knob, ratio(parse(knob), parse(trackColour)), green]);
    }
  }
  return { filled, switches };
}

// Collects what `measure` finds on the page in its current state, under the name `where`,
// once no colour is changing any more (a switch eases into its new colour).
async function collect(page, where, into) {
  await page.waitForFunction(() => !document.getAnimations().some((a) => a instanceof CSSTransition && a.playState === 'running'));
  const { filled, switches } = await page.evaluate(measure);
  for (const row of filled) into.filled.push([where, ...row]);
  for (const row of switches) into.switches.push([where, ...row]);
}

async function openThemed(theme, state = {}) {
  await shim.invoke('set_autostart', { enabled: true });
  const { page, problems } = await openMainPage(browser, shim, appData, {
    items: [{ type: 'folder', name: 'Projekte', path: appData.root, kiActive: true }],
    apps: [{ name: 'Figma', command: 'npx', args: [], env: {}, enabled: true }],
    ...state,
  });
  await page.evaluate((t) => window.TarvoUI.setTheme(t), theme);
  return { page, problems };
}

test('filled buttons and pills keep their text readable and switches that are on are green, in both themes', async () => {
  const seen = {};
  for (const theme of THEMES) {
    const found = { filled: [], switches: [] };
    const { page, problems } = await openThemed(theme);
    await collect(page, 'files', found);

    // Settings, embedded in the menu, with the autostart switch on.
    await page.evaluate(() => window.TarvoUI.switchTab('menue'));
    await page.click('#kt-menu-view .kt-mv-tile');
    await page.waitForFunction(() => document.getElementById('autostart-switch')?.getAttribute('aria-checked') === 'true');
    await collect(page, 'settings', found);
    await page.screenshot({ path: join(shotDir, `page_accents_settings_${theme}.png`) });

    // The update card over the page.
    await standIn(page, { check_for_update: { available: true, version: '9.9.9' } });
    await page.evaluate(() => window.tarvoCheckForUpdate());
    await page.waitForSelector('#tarvo-update-go');
    await collect(page, 'update card', found);
    await page.evaluate(() => document.getElementById('tarvo-update-card').remove());

    // The first-start steps.
    await page.evaluate(() => { state.firstStart = true; window.showHints(); });
    await page.waitForSelector('#hints-overlay .hint-num');
    await collect(page, 'first-start hints', found);
    await page.evaluate(() => window.dismissHints());

    // The Apps tab: the category pills, my apps with their switches (with and without the
    // per-tool view), a catalog entry's detail page.
    await page.evaluate(() => window.TarvoUI.switchTab('apps'));
    await page.waitForSelector('#apps-body .apps-pill.active');
    await collect(page, 'apps', found);
    await page.screenshot({ path: join(shotDir, `page_accents_apps_${theme}.png`) });
    await page.evaluate(() => { window.__myApps = window._tarvoMyAppsV2; window._tarvoMyAppsV2 = undefined; return window._refreshAppsPanel(); });
    await page.waitForFunction(() => document.querySelector('#apps-body .apps-switch input:checked'));
    await collect(page, 'apps, plain list', found);
    await page.evaluate(() => { window._tarvoMyAppsV2 = window.__myApps; window._appsDetail('photoshop'); });
    await page.waitForSelector('#apps-connect-btn');
    await collect(page, 'apps detail', found);

    // The AI drawer: its rows, its catalog pills, an own connection's setup, the assistant.
    await page.evaluate(() => window.TarvoUI.switchTab('menue'));
    await page.evaluate(() => document.querySelectorAll('#kt-menu-view .kt-mv-tile')[1].click());
    await page.waitForSelector('#kcx-section .kiw-catalog .kiw-cat.active');
    await collect(page, 'ai drawer', found);
    await page.evaluate(() => { window._kcxStart(); window._kcxPick('jan'); });
    await page.waitForSelector('#kcx-write-btn');
    await collect(page, 'own connection setup', found);
    await page.evaluate(() => window._kcxCancel());
    await clickNow(page, '.ki-row-line[data-ki="chatgpt"]');
    await page.waitForSelector('.gpta .ip-btn.pri');
    await collect(page, 'chatgpt assistant', found);
    await page.screenshot({ path: join(shotDir, `page_accents_assistant_${theme}.png`) });

    // The confirm dialog and the cloud dialog.
    await page.evaluate(() => { window.__answer = window.tarvoConfirm('Weiter?', null, 'Fortfahren', 'var(--accent)'); });
    await page.waitForSelector('.tkm-ok');
    await collect(page, 'confirm dialog', found);
    await page.keyboard.press('Escape');
    await page.evaluate(() => window.openCloudBrowseDialog());
    await page.waitForSelector('#trv-cloud-dlg .trv-cd-prov button');
    await collect(page, 'cloud dialog', found);
    await page.screenshot({ path: join(shotDir, `page_accents_cloud_${theme}.png`) });
    assert.deepEqual(problems, [], theme);
    await page.close();

    // The terms gate once its box is ticked.
    const context = await browser.newContext({ termsAccepted: false, viewport: { width: 920, height: 620 } });
    await context.addInitScript((t) => localStorage.setItem('tarvo_theme', t), theme);
    const gate = await context.newPage();
    await gate.goto(shim.url);
    await gate.check('#_tarvo_consent_cb');
    await gate.waitForFunction(() => document.getElementById('_tarvo_consent_btn').getAttribute('aria-disabled') === 'false');
    await collect(gate, 'terms gate', found);
    await context.close();
    seen[theme] = found;
  }

  for (const theme of THEMES) {
    const { filled, switches } = seen[theme];
    // Each page had something to measure: the primary buttons the pages are known for.
    for (const [where, what] of [['settings', '#settings-save-btn'], ['update card', '#tarvo-update-go'], ['apps', '.apps-pill.active'],
      ['apps detail', '#apps-connect-btn'], ['ai drawer', '.kiw-cat.active'], ['own connection setup', '#kcx-write-btn'],
      ['chatgpt assistant', '.ip-btn.pri'], ['first-start hints', '.hint-num'], ['confirm dialog', '.tkm-ok'],
      ['cloud dialog', '.trv-cd-prov'], ['terms gate', '#_tarvo_consent_btn']]) {
      assert.ok(filled.some((row) => row[0] === where && row[1].includes(what.replace(/^\.trv-cd-prov$/, 'button'))),
        `${theme}: ${what} measured on ${where}`);
    }
    const unreadable = filled.filter((row) => row[2] < 4.5);
    assert.deepEqual(unreadable, [], `${theme}: filled controls below 4.5:1`);
    for (const kind of ['.ki-tog', '.apps-switch', '.tp-switch', '#autostart-switch']) {
      assert.ok(switches.some((row) => row[1].includes(kind)), `${theme}: a ${kind} that is on`);
    }
    for (const [where, kind, track, knob, contrast, green] of switches) {
      assert.equal(track, green, `${theme} ${where} ${kind}: on lies on the theme's green`);
      assert.ok(contrast >= 3, `${theme} ${where} ${kind}: knob ${knob} on ${track} at ${contrast}:1`);
    }
  }
});
