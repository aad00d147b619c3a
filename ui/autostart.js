// The autostart section of the settings drawer: one switch that adds or removes the
// autostart entry (get_autostart, set_autostart), with a note beside it. An entry that
// names a missing program or another copy is renewed without asking, once per drawing.
// It hooks into renderSettingsPanel; the version section (update-notice.js) hooks in next
// and so follows this one. Messages go to the console only, never to a dialog.
(function () {
'use strict';

// The section's texts (ui/texts/<lang>.json, table "autostart"; $1 is the system's name) in
// the page language _appLang.
var AUTOSTART_TEXTS = tarvoTexts('autostart', { follows: 'app' });
window.TARVO_AUTOSTART_TEXTS = AUTOSTART_TEXTS;

var STYLE = [
  '#autostart-entry .as-row{display:flex;align-items:center;gap:10px;padding:10px 12px;border:1px solid var(--border);',
  'border-radius:var(--radius);background:var(--surface)}',
  '#autostart-entry .as-ico{width:32px;height:32px;border-radius:7px;background:var(--accent-lt);display:flex;',
  'align-items:center;justify-content:center;flex-shrink:0}',
  '#autostart-entry .as-txt{flex:1;min-width:0}',
  '#autostart-entry .as-t1{font-size:13px;font-weight:600;color:var(--txt)}',
  '#autostart-entry .as-t2{font-size:11px;color:var(--txt2);margin-top:2px;line-height:1.45}',
  '#autostart-entry .as-sw{position:relative;width:40px;height:22px;border:none;border-radius:11px;background:var(--border);',
  'cursor:pointer;transition:background .15s;flex-shrink:0;padding:0}',
  '#autostart-entry .as-sw::after{content:"";position:absolute;top:3px;left:3px;width:16px;height:16px;border-radius:50%;',
  'background:#fff;box-shadow:0 1px 3px rgba(0,0,0,.25);transition:transform .15s}',
  '#autostart-entry .as-sw[aria-checked="true"]{background:var(--green)}',
  '#autostart-entry .as-sw[aria-checked="true"]::after{transform:translateX(18px)}',
  '#autostart-entry .as-sw:disabled{opacity:.45;cursor:default}',
].join('');

var POWER_ICON = '<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="var(--accent)" stroke-width="2.4" ' +
  'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M12 2v10"/>' +
  '<path d="M18.4 6.6a9 9 0 1 1-12.8 0"/></svg>';

function langCode() {
  var code = window._appLang;
  if (!code && typeof window.getLang === 'function') {
    try { code = window.getLang(); } catch (e) { code = ''; }
  }
  return String(code || 'de');
}

function osName() {
  var agent = navigator.userAgent || '';
  if (/Mac OS X|Macintosh/i.test(agent)) return 'macOS';
  if (/Windows/i.test(agent)) return 'Windows';
  return 'Linux';
}

function invoke(command, args) {
  return Promise.resolve().then(function () { return window.tarvoInvoke(command, args); });
}

function ensureStyle() {
  if (document.getElementById('tarvo-autostart-style')) return;
  var style = document.createElement('style');
  style.id = 'tarvo-autostart-style';
  style.textContent = STYLE;
  document.head.appendChild(style);
}

function sw() { return document.getElementById('autostart-switch'); }
function note() { return document.getElementById('autostart-note'); }

function setNote(text) {
  var element = note();
  if (element) element.textContent = text;
}

// The state, or null when there is none.
function readState() {
  return invoke('get_autostart').then(function (answer) {
    return answer && typeof answer === 'object' ? answer : null;
  }, function (error) {
    console.warn('[TARVO AUTOSTART] get_autostart:', error);
    return null;
  });
}

function paint(state) {
  var button = sw();
  if (!button) return;
  if (!state) {
    button.style.display = '';
    button.setAttribute('aria-checked', 'false');
    button.disabled = true;
    setNote(t(AUTOSTART_TEXTS, 'soon', osName()));
  } else if (state.supported === false) {
    button.style.display = 'none';
    setNote(state.reason === 'store' ? t(AUTOSTART_TEXTS, 'store', osName()) : t(AUTOSTART_TEXTS, 'unsupported', osName()));
  } else {
    button.style.display = '';
    button.disabled = false;
    button.setAttribute('aria-checked', state.enabled ? 'true' : 'false');
    setNote(t(AUTOSTART_TEXTS, 'hint', osName()));
  }
}

function toggle() {
  var button = sw();
  if (!button || button.disabled) return Promise.resolve();
  var want = button.getAttribute('aria-checked') !== 'true';
  button.disabled = true;
  return invoke('set_autostart', { enabled: want }).then(function (answer) {
    if (answer && typeof answer === 'object') {
      paint(answer);
      return;
    }
    return readState().then(function (state) {
      if (state) paint(state);
      else if (sw()) sw().disabled = false;
    });
  }, function (error) {
    var message = String(error);
    var current = sw();
    if (message.indexOf('STORE:') === 0) {
      if (current) current.style.display = 'none';
      setNote(t(AUTOSTART_TEXTS, 'store', osName()));
    } else {
      if (current) current.disabled = false;
      setNote(t(AUTOSTART_TEXTS, 'failed', osName()) + t('label_sep') + message);
    }
    console.error('[TARVO AUTOSTART] set_autostart:', error);
  });
}

// An entry that names a missing program or another copy is renewed without asking.
function repair(state) {
  if (!state || state.supported === false || !state.enabled || !state.stale) return Promise.resolve();
  return invoke('set_autostart', { enabled: true }).then(function (answer) {
    console.log('[TARVO AUTOSTART] Eintrag erneuert:', state.exe);
    if (answer && typeof answer === 'object') {
      paint(answer);
      return;
    }
    return readState().then(paint);
  }).catch(function (error) { console.warn('[TARVO AUTOSTART] Eintrag erneuern:', error); });
}

function buildSection() {
  var body = document.getElementById('settings-body');
  if (!body || document.getElementById('autostart-entry')) return null;
  ensureStyle();
  var section = document.createElement('div');
  section.id = 'autostart-entry';
  section.className = 'ip-section';
  section.setAttribute('dir', langCode() === 'ar' ? 'rtl' : 'ltr');
  var label = htmlText(t(AUTOSTART_TEXTS, 'label', osName()));
  section.innerHTML = '<div class="ip-section-title">' + htmlText(t(AUTOSTART_TEXTS, 'entry', osName())) + '</div>' +
    '<div class="as-row"><div class="as-ico">' + POWER_ICON + '</div>' +
    '<div class="as-txt"><div class="as-t1">' + label + '</div>' +
    '<div class="as-t2" id="autostart-note">' + htmlText(t(AUTOSTART_TEXTS, 'hint', osName())) + '</div></div>' +
    '<button type="button" class="as-sw" id="autostart-switch" role="switch" aria-checked="false" aria-label="' + label +
    '" disabled></button></div>';
  body.appendChild(section);
  sw().addEventListener('click', function () { toggle(); });
  return readState().then(function (state) {
    paint(state);
    return repair(state);
  });
}

// The section is drawn also when the drawer's own drawing failed (the hook list logs that).
tarvoOn('renderSettingsPanel', function () { return buildSection(); });
})();
