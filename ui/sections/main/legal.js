// The legal part of the page: the addresses of the terms and privacy pages, opening an
// address in the system browser, and the settings section "Rechtliches" whose entry opens
// the terms page. The terms gate (consent.js) takes its addresses and its opener from here.
(function () {
'use strict';

// Published on window: tarvoLegalAddress, tarvoOpenOutside.
window.tarvoLegalAddress = tarvoLegalAddress;
window.tarvoOpenOutside = tarvoOpenOutside;

// The terms page and the privacy page in German, English and French; every other language
// reads the English pages.
var TARVO_LEGAL_PAGES = {
  de: { terms: 'https://tarvo.example.org/agb', privacy: 'https://tarvo.example.org/datenschutz' },
  en: { terms: 'https://tarvo.example.org/terms', privacy: 'https://tarvo.example.org/privacy' },
  fr: { terms: 'https://tarvo.example.org/fr/conditions', privacy: 'https://tarvo.example.org/fr/confidentialite' },
};

// The address of `which` ("terms" or "privacy") for the language `code`.
function tarvoLegalAddress(code, which) {
  var pages = TARVO_LEGAL_PAGES[code] || TARVO_LEGAL_PAGES.en;
  return pages[which];
}

// Opens `url` in the system browser through the shell's opener; without an opener, or when
// its call fails, in a new window of the web view (which the desktop shell hands to the
// system browser as well).
function tarvoOpenOutside(url) {
  var fallback = function () {
    try {
      window.open(url, '_blank', 'noopener');
    } catch (error) {
      console.error('[TARVO] Adresse nicht geöffnet:', error);
    }
  };
  var bridge = window.__TARVO__;
  var opener = bridge && bridge.opener;
  var open = opener && (typeof opener.openUrl === 'function' ? opener.openUrl : typeof opener.open === 'function' ? opener.open : null);
  if (!open) {
    fallback();
    return Promise.resolve();
  }
  return Promise.resolve().then(function () { return open.call(opener, url); }).catch(fallback);
}

// The section's heading, the entry's title and its second line, in the page language _appLang.
var TARVO_LEGAL_TEXTS = tarvoTexts('legal', { follows: 'app' });

var TARVO_LEGAL_STYLE = [
  '#open-eula-btn{display:flex;align-items:center;gap:10px;padding:10px 12px;border:1px solid var(--border);',
  'border-radius:var(--radius);background:var(--surface);cursor:pointer;user-select:none;',
  'transition:background .12s,border-color .12s}',
  '#open-eula-btn:hover{background:var(--surface-hover);border-color:var(--accent)}',
  '#open-eula-btn .lg-ico{width:32px;height:32px;border-radius:7px;background:var(--accent-lt);display:flex;',
  'align-items:center;justify-content:center;flex-shrink:0}',
  '#open-eula-btn .lg-txt{flex:1;min-width:0}',
  '#open-eula-btn .lg-t1{font-size:13px;font-weight:600;color:var(--txt)}',
  '#open-eula-btn .lg-t2{font-size:11px;color:var(--txt2);margin-top:2px}',
  '#open-eula-btn .lg-chev{flex-shrink:0;color:var(--txt3)}',
  '[dir="rtl"] #open-eula-btn .lg-chev{transform:scaleX(-1)}',
].join('');

var tarvoLegalDocIcon = '<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="var(--accent)" stroke-width="2" ' +
  'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z"/>' +
  '<path d="M14 2v6h6M8 13h8M8 17h6"/></svg>';
var tarvoLegalChevron = '<svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" ' +
  'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M9 6l6 6-6 6"/></svg>';

function tarvoLegalEnsureStyle() {
  if (document.getElementById('tarvo-legal-style')) return;
  var style = document.createElement('style');
  style.id = 'tarvo-legal-style';
  style.textContent = TARVO_LEGAL_STYLE;
  document.head.appendChild(style);
}

function tarvoLegalDiv(className, text) {
  var element = document.createElement('div');
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

// The terms page in the page language: German also when no language is set yet.
function tarvoOpenTermsPage() {
  var code = String(window._appLang || 'de').slice(0, 2).toLowerCase();
  return tarvoOpenOutside(tarvoLegalAddress(code, 'terms'));
}

function tarvoLegalSection() {
  var body = document.getElementById('settings-body');
  if (!body || document.getElementById('legal-section')) return;
  tarvoLegalEnsureStyle();
  var section = tarvoLegalDiv('ip-section');
  section.id = 'legal-section';
  section.appendChild(tarvoLegalDiv('ip-section-title', t(TARVO_LEGAL_TEXTS, 'heading')));
  var entry = tarvoLegalDiv('');
  entry.id = 'open-eula-btn';
  entry.setAttribute('role', 'button');
  entry.setAttribute('tabindex', '0');
  var tile = tarvoLegalDiv('lg-ico');
  tile.innerHTML = tarvoLegalDocIcon;
  var words = tarvoLegalDiv('lg-txt');
  words.appendChild(tarvoLegalDiv('lg-t1', t(TARVO_LEGAL_TEXTS, 'title')));
  words.appendChild(tarvoLegalDiv('lg-t2', t(TARVO_LEGAL_TEXTS, 'sub')));
  var chevron = tarvoLegalDiv('lg-chev');
  chevron.innerHTML = tarvoLegalChevron;
  entry.appendChild(tile);
  entry.appendChild(words);
  entry.appendChild(chevron);
  entry.addEventListener('click', function () { tarvoOpenTermsPage(); });
  section.appendChild(entry);
  body.appendChild(section);
}

tarvoOn('renderSettingsPanel', function () { tarvoLegalSection(); });
})();
