// The terms gate: until the current terms version is accepted, a veil below the title bar
// covers the page with a card of the terms' main points, a tick control and a start button.
// The acceptance is kept in page storage (tarvo_terms_accepted) and in the profile of the
// stored state; when page storage was cleared, the profile's acceptance closes the gate 3 s
// after load and repairs the entry. The backend never asks for it.
// The settings section "Rechtliches", the terms addresses and the opener are the main
// bundle's (sections/main/legal.js).
(function () {
'use strict';

var TERMS_VERSION = '2.9';
var STORAGE_KEY = 'tarvo_terms_accepted';
var LANGS = ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];

// One text set per language. `points` are [bold lead-in, sentences]; in `checkLabel` the two
// document names are links whose addresses "__AGB_URL__" and "__DS_URL__" are filled in
// when the gate is built. A member a language lacks is taken from English.
var CONSENT_TEXTS = {
  de: {
    title: 'Willkommen bei Tarvo',
    subtitle: 'Vor der Nutzung musst du unsere Nutzungsbedingungen lesen und akzeptieren.',
    h2: 'Nutzungsbedingungen & Haftungsausschluss',
    points: [
      ['Nutzung auf eigenes Risiko.', 'Tarvo gibt KI-Anwendungen Zugriff auf die Ordner und Dateien, die du freigibst. ' +
        'Was eine KI mit ihrem Inhalt macht, liegt außerhalb von Tarvo.'],
      ['Schreibzugriff.', 'Auf Grün ändert eine KI Dateien direkt, auf Orange eine Kopie und auf Türkis erst nach einer ' +
        'Sicherung; gelöscht wird nur nach deiner Bestätigung. Sichere wichtige Dateien, bevor du diese Stufen vergibst.'],
      ['Änderungen an Konfigurationen.', 'Wenn du eine KI-App verbindest, trägt Tarvo sich in deren Konfigurationsdatei ' +
        'ein; trennst du sie, nimmt Tarvo den Eintrag wieder heraus.'],
      ['Bedingungen und Datenschutz.', 'Deine Dateien, das Aktivitätsprotokoll und der Wissensspeicher bleiben auf diesem ' +
        'Computer, es gibt keine Telemetrie, und ins Internet geht Tarvo nur für eine Team-Richtlinie, die Suche nach ' +
        'Updates und Verbindungen, die du selbst einrichtest. Es gelten die vollständigen Nutzungsbedingungen und die ' +
        'Datenschutzerklärung; mit „Tarvo starten“ akzeptierst du sie.'],
    ],
    agbLink: 'Nutzungsbedingungen (AGB)',
    dsLink: 'Datenschutzerklärung',
    checkLabel: 'Ich habe die <a href="__AGB_URL__" data-tarvo-link>Nutzungsbedingungen</a> und die ' +
      '<a href="__DS_URL__" data-tarvo-link>Datenschutzerklärung</a> gelesen, akzeptiere sie und weiß, dass ich Tarvo ' +
      'auf eigenes Risiko nutze.',
    btnText: 'Tarvo starten',
    consentHint: 'Bitte bestätige zuerst die Nutzungsbedingungen – setze das Häkchen oben.',
    bindingNote: 'Verbindlich ist die deutsche Fassung der Nutzungsbedingungen.',
    versionNote: 'Version 2.9 · Stand September 2026 · Velmar, Deutschland',
  },
  en: {
    title: 'Welcome to Tarvo',
    subtitle: 'You must read and accept our Terms of Use before using the app.',
    h2: 'Terms of Use & Liability Disclaimer',
    points: [
      ['Use at your own risk.', 'Tarvo gives AI applications access to the folders and files you share. ' +
        'What an AI does with their content lies outside Tarvo.'],
      ['Write access.', 'At green an AI changes files directly, at orange a copy, and at teal only after a backup; ' +
        'nothing is deleted without your confirmation. Back up important files before you give these levels.'],
      ['Configuration changes.', 'When you connect an AI app, Tarvo adds itself to that app\'s configuration file; ' +
        'when you disconnect it, Tarvo takes the entry out again.'],
      ['Terms and privacy.', 'Your files, the activity log and the knowledge store stay on this computer, there is no ' +
        'telemetry, and Tarvo goes online only for a team policy, the update check and connections you set up yourself. ' +
        'The full Terms of Use and Privacy Policy apply; pressing "Start Tarvo" accepts them.'],
    ],
    agbLink: 'Terms of Use',
    dsLink: 'Privacy Policy',
    checkLabel: 'I have read and accept the <a href="__AGB_URL__" data-tarvo-link>Terms of Use</a> and the ' +
      '<a href="__DS_URL__" data-tarvo-link>Privacy Policy</a>, and I know that I use Tarvo at my own risk.',
    btnText: 'Start Tarvo',
    consentHint: 'Please confirm the Terms of Use first – tick the box above.',
    bindingNote: 'The German version of the Terms of Use is binding; this English version is a translation.',
    versionNote: 'Version 2.9 · September 2026 · Velmar, Germany',
  },
  es: { title: 'Bienvenido a Tarvo', btnText: 'Iniciar Tarvo',
    consentHint: 'Confirma primero las condiciones de uso: marca la casilla de arriba.' },
  fr: { title: 'Bienvenue dans Tarvo', btnText: 'Démarrer Tarvo',
    consentHint: 'Confirmez d’abord les conditions d’utilisation : cochez la case ci-dessus.' },
  it: { title: 'Benvenuto in Tarvo', btnText: 'Avvia Tarvo',
    consentHint: 'Conferma prima le condizioni d’uso: spunta la casella qui sopra.' },
  nl: { title: 'Welkom bij Tarvo', btnText: 'Tarvo starten',
    consentHint: 'Bevestig eerst de gebruiksvoorwaarden – vink het vakje hierboven aan.' },
  pt: { title: 'Bem-vindo ao Tarvo', btnText: 'Iniciar o Tarvo',
    consentHint: 'Confirma primeiro as condições de utilização — marca a caixa acima.' },
  pl: { title: 'Witamy w Tarvo', btnText: 'Uruchom Tarvo',
    consentHint: 'Najpierw potwierdź warunki użytkowania – zaznacz pole powyżej.' },
  ru: { title: 'Добро пожаловать в Tarvo', btnText: 'Запустить Tarvo',
    consentHint: 'Сначала подтвердите условия использования — поставьте галочку выше.' },
  tr: { title: 'Tarvo’e hoş geldin', btnText: 'Tarvo’i başlat',
    consentHint: 'Önce kullanım koşullarını onayla – yukarıdaki kutuyu işaretle.' },
  ja: { title: 'Tarvo へようこそ', btnText: 'Tarvo を開始',
    consentHint: 'まず利用規約に同意してください – 上のチェックボックスにチェックを入れます。' },
  zh: { title: '欢迎使用 Tarvo', btnText: '启动 Tarvo', consentHint: '请先确认使用条款——勾选上方的复选框。' },
  ko: { title: 'Tarvo에 오신 것을 환영합니다', btnText: 'Tarvo 시작',
    consentHint: '먼저 이용 약관을 확인하세요 – 위의 체크박스를 선택하세요.' },
  hi: { title: 'Tarvo में आपका स्वागत है', btnText: 'Tarvo शुरू करें',
    consentHint: 'पहले उपयोग की शर्तें स्वीकार करें – ऊपर का चेकबॉक्स चुनें।' },
  ar: { title: 'مرحبًا بك في Tarvo', btnText: 'تشغيل Tarvo', consentHint: 'أكِّد شروط الاستخدام أولًا – ضع علامة في المربع أعلاه.' },
};

function textSet(code) {
  return Object.assign({}, CONSENT_TEXTS.en, CONSENT_TEXTS[code] || {});
}

function storage() {
  try {
    return window.localStorage;
  } catch (e) {
    return null;
  }
}

function isAccepted() {
  var store = storage();
  var raw = store ? store.getItem(STORAGE_KEY) : null;
  if (!raw) return false;
  var entry;
  try {
    entry = JSON.parse(raw);
  } catch (e) {
    return false;
  }
  return !!entry && entry.v === TERMS_VERSION && typeof entry.ts === 'string' && entry.ts !== '';
}

function writeEntry(version, time, lang) {
  var store = storage();
  if (store) store.setItem(STORAGE_KEY, JSON.stringify({ v: version, ts: time, lang: lang }));
}

function pick(code) {
  var two = String(code || '').slice(0, 2).toLowerCase();
  return LANGS.indexOf(two) >= 0 ? two : '';
}

function detectLang() {
  return pick(window._appLang) || pick(navigator.language || 'de') || 'en';
}

// ---- The gate

var gateLang = 'en';
var overlay = null;
var card = null;
var bodyOverflow = '';

function el(tag, style, text) {
  var element = document.createElement(tag);
  if (style) element.style.cssText = style;
  if (text !== undefined) element.textContent = text;
  return element;
}

// Draws the acceptance statement into `label` as text, its two link markers as links.
function fillStatement(label, statement, addresses) {
  var link = /<a href="(__AGB_URL__|__DS_URL__)" data-tarvo-link>([^<]*)<\/a>/g;
  var from = 0;
  var found;
  while ((found = link.exec(statement)) !== null) {
    label.appendChild(document.createTextNode(statement.slice(from, found.index)));
    var anchor = el('a', 'color:var(--accent,#003C20);text-decoration:underline', found[2]);
    anchor.href = addresses[found[1]];
    anchor.setAttribute('data-tarvo-link', '');
    label.appendChild(anchor);
    from = link.lastIndex;
  }
  label.appendChild(document.createTextNode(statement.slice(from)));
}

function setTicked(ticked) {
  var button = document.getElementById('_tarvo_consent_btn');
  var hint = document.getElementById('_tarvo_consent_hint');
  if (!button) return;
  button.setAttribute('aria-disabled', ticked ? 'false' : 'true');
  button.style.background = ticked ? 'var(--accent,#003C20)' : '#9ca3af';
  button.style.boxShadow = ticked ? '0 2px 8px rgba(0,0,0,.22)' : 'none';
  button.style.cursor = ticked ? 'pointer' : 'default';
  if (ticked && hint) hint.style.display = 'none';
}

var shaking = false;
function refuse() {
  var hint = document.getElementById('_tarvo_consent_hint');
  var box = document.getElementById('_tarvo_consent_cb');
  if (hint) hint.style.display = 'block';
  if (!box || shaking) return;
  shaking = true;
  box.style.outline = '2px solid #b91c1c';
  box.style.outlineOffset = '2px';
  box.style.position = 'relative';
  var steps = [3, -3, 3, -3, 3, 0];
  var tick = 0;
  var timer = setInterval(function () {
    box.style.left = steps[tick] + 'px';
    tick += 1;
    if (tick < steps.length) return;
    clearInterval(timer);
    shaking = false;
    setTimeout(function () { box.style.outline = ''; box.style.outlineOffset = ''; }, 1500);
  }, 60);
}

function releasePage(fade, removeAfter) {
  var veil = overlay;
  overlay = null;
  card = null;
  if (!veil) return;
  document.body.style.overflow = bodyOverflow;
  veil.style.transition = 'opacity ' + fade + 's';
  veil.style.opacity = '0';
  veil.style.pointerEvents = 'none';
  setTimeout(function () { if (veil.parentNode) veil.parentNode.removeChild(veil); }, removeAfter);
}

function markAccepted() {
  var time = new Date().toISOString();
  writeEntry(TERMS_VERSION, time, gateLang);
  try {
    var page = window.state;
    page.profile = page.profile || {};
    page.profile._termsAcceptedAt = time;
    page.profile._termsVersion = TERMS_VERSION;
    page.profile._termsLang = gateLang;
    if (typeof window.scheduleSave === 'function') window.scheduleSave();
    else if (typeof window.saveState === 'function') window.saveState();
  } catch (e) { /* the page-storage entry stands */ }
}

function pulse() {
  if (!card) return;
  var shown = card;
  shown.style.transition = 'transform .06s';
  shown.style.transform = 'scale(1.012)';
  setTimeout(function () { shown.style.transform = 'scale(1)'; }, 120);
}

function injectOverlay(texts, addresses) {
  if (overlay || !document.body) return;
  overlay = el('div', 'position:fixed;top:48px;left:0;right:0;bottom:0;z-index:99999;background:rgba(0,0,0,.55);' +
    'backdrop-filter:blur(10px);-webkit-backdrop-filter:blur(10px);display:flex;align-items:center;justify-content:center;' +
    'pointer-events:auto');
  overlay.id = '_tarvo_consent_overlay';
  card = el('div', 'background:var(--tarvo-popup,#F7F4EF);backdrop-filter:blur(30px) saturate(1.5);' +
    '-webkit-backdrop-filter:blur(30px) saturate(1.5);border:1px solid var(--border,#d4d0c8);border-radius:12px;' +
    'width:calc(100vw - 48px);max-width:560px;max-height:88vh;display:flex;flex-direction:column;overflow:hidden;' +
    'box-shadow:0 12px 48px rgba(0,0,0,.45);font-family:Manrope,system-ui,sans-serif;color:var(--txt,#1a1a1a)');
  card.id = '_tarvo_consent_modal';
  card.setAttribute('role', 'dialog');
  card.setAttribute('aria-modal', 'true');
  card.setAttribute('aria-labelledby', '_tarvo_consent_title');
  card.dir = gateLang === 'ar' ? 'rtl' : 'ltr';
  card.lang = gateLang;

  var header = el('div', 'background:var(--accent,#003C20);color:var(--on-accent,#fff);padding:16px 20px;flex-shrink:0');
  var title = el('div', 'font-size:18px;font-weight:700', texts.title);
  title.id = '_tarvo_consent_title';
  header.appendChild(title);
  header.appendChild(el('div', 'font-size:12px;opacity:.75;margin-top:3px', texts.subtitle));

  var body = el('div', 'padding:14px 20px;overflow-y:auto;flex:1;min-height:0');
  body.appendChild(el('div', 'font-size:12px;font-weight:700;color:var(--accent,#003C20);letter-spacing:.4px;' +
    'text-transform:uppercase;margin-bottom:8px', texts.h2));
  var list = el('ul', 'font-size:13px;line-height:1.5;margin:0;padding-inline-start:18px');
  texts.points.forEach(function (point) {
    var item = el('li', 'margin-bottom:6px');
    item.appendChild(el('strong', '', point[0]));
    item.appendChild(document.createTextNode(' ' + point[1]));
    list.appendChild(item);
  });
  body.appendChild(list);
  var links = el('div', 'display:flex;gap:16px;flex-wrap:wrap;margin:10px 0 12px;font-size:12px');
  [[addresses.__AGB_URL__, texts.agbLink], [addresses.__DS_URL__, texts.dsLink]].forEach(function (pair) {
    var anchor = el('a', 'color:var(--accent,#003C20);text-decoration:underline', '\u2197 ' + pair[1]);
    anchor.href = pair[0];
    anchor.setAttribute('data-tarvo-link', '');
    links.appendChild(anchor);
  });
  body.appendChild(links);
  var row = el('div', 'display:flex;gap:10px;align-items:flex-start;border-top:1px solid var(--border,#d4d0c8);padding-top:12px');
  var box = el('input', 'width:15px;height:15px;margin:2px 0 0;flex-shrink:0;accent-color:var(--accent,#003C20);cursor:pointer');
  box.type = 'checkbox';
  box.id = '_tarvo_consent_cb';
  var label = el('label', 'font-size:13px;line-height:1.5;cursor:pointer');
  label.htmlFor = '_tarvo_consent_cb';
  fillStatement(label, texts.checkLabel, addresses);
  row.appendChild(box);
  row.appendChild(label);
  body.appendChild(row);

  var footer = el('div', 'background:var(--tarvo-popup2,#edeae3);padding:12px 20px 10px;flex-shrink:0;text-align:center');
  var button = el('button', 'width:100%;font-size:14px;font-weight:600;color:#fff;background:#9ca3af;border:none;' +
    'border-radius:6px;padding:10px 12px;font-family:inherit', texts.btnText);
  button.type = 'button';
  button.id = '_tarvo_consent_btn';
  button.setAttribute('aria-disabled', 'true');
  var hint = el('div', 'display:none;font-size:12px;font-weight:700;color:#b91c1c;margin-top:8px', texts.consentHint);
  hint.id = '_tarvo_consent_hint';
  hint.setAttribute('role', 'alert');
  footer.appendChild(button);
  footer.appendChild(hint);
  footer.appendChild(el('div', 'font-size:12px;font-weight:700;margin-top:8px', texts.bindingNote));
  footer.appendChild(el('div', 'font-size:10px;opacity:.6;margin-top:3px', texts.versionNote));

  card.appendChild(header);
  card.appendChild(body);
  card.appendChild(footer);
  overlay.appendChild(card);

  box.addEventListener('change', function () { setTicked(box.checked); });
  button.addEventListener('click', function () {
    if (!box.checked) {
      refuse();
      return;
    }
    markAccepted();
    releasePage(0.25, 260);
  });
  overlay.addEventListener('click', function (event) {
    var target = event.target;
    var anchor = target && target.closest ? target.closest('a[data-tarvo-link]') : null;
    if (anchor) {
      event.preventDefault();
      window.tarvoOpenOutside(anchor.getAttribute('href'));
      return;
    }
    if (target === overlay) pulse();
  });

  document.body.appendChild(overlay);
  bodyOverflow = document.body.style.overflow;
  document.body.style.overflow = 'hidden';
}

// Once, 3 s after load: an acceptance of the current version in the loaded profile closes
// the gate and repairs page storage.
function tryRestoreFromStateProfile() {
  try {
    if (isAccepted()) return;
    var profile = window.state && window.state.profile;
    if (!profile || profile._termsVersion !== TERMS_VERSION || typeof profile._termsAcceptedAt !== 'string' ||
        profile._termsAcceptedAt === '') return;
    writeEntry(profile._termsVersion, profile._termsAcceptedAt, 'restored');
    releasePage(0.2, 220);
  } catch (e) { /* the gate stays */ }
}

if (isAccepted()) return;
gateLang = detectLang();
var gateTexts = textSet(gateLang);
var gateAddresses = {
  __AGB_URL__: window.tarvoLegalAddress(gateLang, 'terms'),
  __DS_URL__: window.tarvoLegalAddress(gateLang, 'privacy'),
};
if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', function () { injectOverlay(gateTexts, gateAddresses); });
} else {
  injectOverlay(gateTexts, gateAddresses);
}
setTimeout(tryRestoreFromStateProfile, 3000);
})();
