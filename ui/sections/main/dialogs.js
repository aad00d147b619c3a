// The page's own dialogs: the confirmation dialog (tarvoConfirm, kept also as
// __tarvoConfirmRich), the one-line input dialog (tarvoPrompt) and the notice with one
// button (tarvoNotice). All draw every text they are given as plain text, so a caller can
// pass a file name as it is: a name such as "<img onerror=…>" is shown literally and
// never becomes markup.
(function () {
'use strict';

// Published on window: __tarvoConfirmRich, tarvoPrompt, tarvoNotice, tarvoConfirm,
// tarvoShowDialog, tarvoDialogElement, tarvoDialogBanner, tarvoDialogButton.
// The last four build a dialog of another section's own, which then takes its place among
// the open dialogs: only the top one answers keys.
// Variables (assigned below; other files may set them too): tarvoConfirm.
window.__tarvoConfirmRich = __tarvoConfirmRich;
window.tarvoPrompt = tarvoPrompt;
window.tarvoNotice = tarvoNotice;
window.tarvoShowDialog = tarvoShowDialog;
window.tarvoDialogElement = tarvoDialogElement;
window.tarvoDialogBanner = tarvoDialogBanner;
window.tarvoDialogButton = tarvoDialogButton;

// The further languages; German and English are in ui/texts/<lang>.json.
tarvoAddTexts({
  es: { km_cancel: 'Cancelar', km_ok: 'Aceptar', km_delete: 'Eliminar' },
  fr: { km_cancel: 'Annuler', km_ok: 'OK', km_delete: 'Supprimer' },
  it: { km_cancel: 'Annulla', km_ok: 'OK', km_delete: 'Elimina' },
  nl: { km_cancel: 'Annuleren', km_ok: 'OK', km_delete: 'Verwijderen' },
  pt: { km_cancel: 'Cancelar', km_ok: 'OK', km_delete: 'Apagar' },
  pl: { km_cancel: 'Anuluj', km_ok: 'OK', km_delete: 'Usuń' },
  ru: { km_cancel: 'Отмена', km_ok: 'OK', km_delete: 'Удалить' },
  tr: { km_cancel: 'İptal', km_ok: 'Tamam', km_delete: 'Sil' },
  ja: { km_cancel: 'キャンセル', km_ok: 'OK', km_delete: '削除' },
  zh: { km_cancel: '取消', km_ok: '确定', km_delete: '删除' },
  ko: { km_cancel: '취소', km_ok: '확인', km_delete: '삭제' },
  hi: { km_cancel: 'रद्द', km_ok: 'ठीक', km_delete: 'हटाएँ' },
  ar: { km_cancel: 'إلغاء', km_ok: 'موافق', km_delete: 'حذف' },
});

(function addDialogStyles() {
  if (document.getElementById('tarvo-dialog-styles')) return;
  var style = document.createElement('style');
  style.id = 'tarvo-dialog-styles';
  style.textContent = [
    '@keyframes tkmFade { from { opacity: 0 } to { opacity: 1 } }',
    '@keyframes tkmSlide { from { transform: translateY(-12px) } to { transform: none } }',
    '.tkm-backdrop { position: fixed; inset: 0; z-index: 2147483000; background: rgba(0,0,0,.45); display: flex;',
    '  align-items: center; justify-content: center; animation: tkmFade .15s ease-out; }',
    '.tkm-card { width: 380px; max-width: 90vw; background: #fff; border-radius: 8px; overflow: hidden;',
    '  box-shadow: 0 12px 40px rgba(0,0,0,.28); animation: tkmSlide .15s ease-out; font-size: 13px; color: #1a1a1a; }',
    '.tkm-title { height: 36px; display: flex; align-items: center; padding: 0 14px; background: var(--accent, #003c20);',
    '  color: var(--on-accent, #fff); font-weight: 600; font-size: 13px; }',
    '.tkm-banner { display: flex; align-items: flex-start; gap: 8px; padding: 10px 14px; font-size: 13px; line-height: 1.4; white-space: pre-wrap; }',
    '.tkm-banner svg { flex: none; width: 16px; height: 16px; margin-top: 1px; fill: none; stroke: currentColor; }',
    // A banner's words take the text shade of its colour, which reads on its pale ground;
    // the plain red and blue are for marks.
    '.tkm-warn { background: var(--red-bg, #fde7e9); color: var(--red-text, #a8262b); }',
    '.tkm-info { background: #e8f4fd; color: var(--blue-text, #005a9e); }',
    '.tkm-body { padding: 14px; }',
    '.tkm-msg { font-size: 13px; line-height: 1.5; white-space: pre-wrap; color: #1a1a1a; }',
    // The detail (a path, a name) is shown, not edited: a quoted block with a rule on its
    // leading side, nothing of the input field's look (a frame on all sides, a white ground).
    '.tkm-detail { margin-top: 10px; padding: 6px 10px; font-size: 12px; color: #616161; background: #f3f3f3;',
    '  border: none; border-inline-start: 3px solid #d0d0d0; border-radius: 0; cursor: default;',
    '  white-space: pre-wrap; word-break: break-all; overflow-wrap: anywhere; }',
    '.tkm-input { width: 100%; box-sizing: border-box; margin-top: 8px; padding: 6px 8px; font: inherit; font-size: 13px;',
    '  border: 1px solid #c8c8c8; border-radius: 4px; color: #1a1a1a; background: #fff; }',
    '.tkm-actions { display: flex; justify-content: flex-end; gap: 8px; padding: 0 14px 14px; }',
    '.tkm-btn { min-width: 80px; padding: 6px 14px; border-radius: 4px; font: inherit; font-size: 13px; cursor: pointer; border: 1px solid transparent; }',
    '.tkm-cancel { background: #f5f5f5; color: #616161; border-color: #e1e1e1; }',
    '.tkm-cancel:hover { background: #ebebeb; }',
    '.tkm-ok { background: var(--accent, #003c20); color: var(--on-accent, #fff); }',
    '.tkm-danger { background: #d13438; color: #fff; }',
    '.tkm-danger:hover { background: #b82c30; }',
    '.tkm-btn:disabled { opacity: .5; cursor: default; }',
    // A dialog at work says so below its field; a failure is said there whole, in as many
    // lines as it takes, the text on a red ground in the text colour.
    '.tkm-busy { display: flex; align-items: center; gap: 8px; margin-top: 10px; font-size: 12px; color: var(--txt2, #616161); }',
    '.tkm-failed { display: flex; align-items: flex-start; gap: 8px; margin-top: 10px; padding: 8px 10px; font-size: 12px;',
    '  line-height: 1.45; color: var(--txt, #1a1a1a); background: var(--red-bg, #fde7e9); border-inline-start: 3px solid var(--red, #d13438);',
    '  border-radius: 4px; white-space: pre-wrap; overflow-wrap: anywhere; }',
    '.tkm-failed svg { flex: none; width: 16px; height: 16px; margin-top: 1px; fill: none; stroke: var(--red, #d13438); }',
    '.tkm-failed-words { min-width: 0; }',
    '.tkm-failed-title { display: block; color: var(--red-text, #a8262b); }',
    '.tkm-failed-text { unicode-bidi: plaintext; }',
  ].join('\n');
  document.head.appendChild(style);
})();

var tarvoDialogIcons = {
  warn: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M8 1.8L15 14H1z" stroke-width="1.4" stroke-linejoin="round"/><path d="M8 6v4M8 11.6v.8" stroke-width="1.4" stroke-linecap="round"/></svg>',
  info: '<svg viewBox="0 0 16 16" aria-hidden="true"><circle cx="8" cy="8" r="6.5" stroke-width="1.4"/><path d="M8 7v4.5M8 4.6v.8" stroke-width="1.5" stroke-linecap="round"/></svg>',
};

// The open dialogs, innermost last: only the top one answers keys.
var tarvoOpenDialogs = [];

function tarvoDialogElement(tag, className, text) {
  var element = document.createElement(tag);
  if (className) element.className = className;
  if (text != null) element.textContent = String(text);
  return element;
}

// Shows a card with `parts` (elements, top to bottom) and the action row; `settle(value)`
// closes it. Enter calls onEnter, Escape onEscape; backdrop clicks do nothing.
function tarvoShowDialog(parts, buttons, onEnter, onEscape) {
  var backdrop = tarvoDialogElement('div', 'tkm-backdrop');
  backdrop.setAttribute('role', 'dialog');
  backdrop.setAttribute('aria-modal', 'true');
  var card = tarvoDialogElement('div', 'tkm-card');
  card.appendChild(tarvoDialogElement('div', 'tkm-title', 'Tarvo'));
  parts.forEach(function (part) { if (part) card.appendChild(part); });
  var row = tarvoDialogElement('div', 'tkm-actions');
  buttons.forEach(function (button) { row.appendChild(button); });
  card.appendChild(row);
  backdrop.appendChild(card);
  var entry = { backdrop: backdrop };
  var onKey = function (event) {
    if (tarvoOpenDialogs[tarvoOpenDialogs.length - 1] !== entry) return;
    if (event.key === 'Escape') { event.preventDefault(); event.stopImmediatePropagation(); onEscape(); }
    else if (event.key === 'Enter') { event.preventDefault(); event.stopImmediatePropagation(); onEnter(); }
  };
  entry.close = function () {
    document.removeEventListener('keydown', onKey, true);
    var at = tarvoOpenDialogs.indexOf(entry);
    if (at >= 0) tarvoOpenDialogs.splice(at, 1);
    if (backdrop.parentNode) backdrop.parentNode.removeChild(backdrop);
  };
  document.addEventListener('keydown', onKey, true);
  tarvoOpenDialogs.push(entry);
  document.body.appendChild(backdrop);
  return entry;
}

function tarvoDialogBanner(kind, text) {
  var banner = tarvoDialogElement('div', 'tkm-banner ' + (kind === 'warn' ? 'tkm-warn' : 'tkm-info'));
  banner.innerHTML = tarvoDialogIcons[kind];
  banner.appendChild(tarvoDialogElement('span', null, text));
  return banner;
}

function tarvoDialogButton(className, text) {
  var button = tarvoDialogElement('button', 'tkm-btn ' + className, text);
  button.type = 'button';
  button.tabIndex = -1;
  return button;
}

// The detail is the name or path the dialog is about, drawn left to right.
function tarvoAddDetail(body, text) {
  if (text == null || text === '') return;
  var detail = tarvoDialogElement('div', 'tkm-detail');
  detail.appendChild(tarvoLtrPiece(text));
  body.appendChild(detail);
}

// The confirmation dialog: resolves true on confirm or Enter, false on cancel or Escape.
function __tarvoConfirmRich(request) {
  var options = request && typeof request === 'object' ? request : { message: request };
  return new Promise(function (resolve) {
    var danger = options.danger === true;
    var body = tarvoDialogElement('div', 'tkm-body');
    body.appendChild(tarvoDialogElement('div', 'tkm-msg', options.message == null ? '' : options.message));
    tarvoAddDetail(body, options.detail);
    var cancel = tarvoDialogButton('tkm-cancel', t('km_cancel'));
    var ok = tarvoDialogButton(danger ? 'tkm-danger' : 'tkm-ok',
      typeof options.okLabel === 'string' && options.okLabel ? options.okLabel : t(danger ? 'km_delete' : 'km_ok'));
    if (typeof options.okColor === 'string' && options.okColor) ok.style.background = options.okColor;
    var dialog;
    var settle = function (answer) { dialog.close(); resolve(answer); };
    dialog = tarvoShowDialog([danger ? tarvoDialogBanner('warn', options.warnText || '') : null, body], [cancel, ok],
      function () { settle(true); }, function () { settle(false); });
    dialog.backdrop.classList.add('tkm-confirm');
    ok.addEventListener('click', function () { settle(true); });
    cancel.addEventListener('click', function () { settle(false); });
  });
}

window.tarvoConfirm = __tarvoConfirmRich;

// The input dialog: resolves the entered text without surrounding blanks, or null.
// With `run` (a function of that text answering a promise), the dialog stays open while
// the text is acted on, as long as that takes (a rename may wait for the state file's
// lock): it says `busyText`, and neither the field, the buttons nor Enter and Escape act
// meanwhile. It closes and resolves with what `run` answers once that settles; when `run`
// rejects (with the text to say), the dialog shows that text whole under the heading
// `failedTitle` until the user tries again or cancels (null).
function tarvoPrompt(request) {
  var options = request && typeof request === 'object' ? request : { message: request };
  return new Promise(function (resolve) {
    var body = tarvoDialogElement('div', 'tkm-body');
    if (options.detail != null && options.detail !== '') body.appendChild(tarvoDialogElement('div', 'tkm-msg', options.detail));
    var input = tarvoDialogElement('input', 'tkm-input');
    input.type = 'text';
    input.value = options.defaultValue == null ? '' : String(options.defaultValue);
    body.appendChild(input);
    var cancel = tarvoDialogButton('tkm-cancel', t('km_cancel'));
    var ok = tarvoDialogButton('tkm-ok', t('km_ok'));
    var dialog;
    var busy = false;
    var outcome = null;
    var settle = function (answer) { dialog.close(); resolve(answer); };
    // What the dialog says below the field while `run` runs, or after it failed.
    var say = function (element) {
      if (outcome) outcome.remove();
      outcome = element;
      if (element) body.appendChild(element);
    };
    var setBusy = function (on) {
      busy = on;
      input.readOnly = on;
      ok.disabled = on;
      cancel.disabled = on;
      dialog.backdrop.querySelector('.tkm-card').setAttribute('aria-busy', on ? 'true' : 'false');
    };
    var failed = function (text) {
      var note = tarvoDialogElement('div', 'tkm-failed');
      note.setAttribute('role', 'alert');
      note.innerHTML = tarvoDialogIcons.warn;
      var words = tarvoDialogElement('div', 'tkm-failed-words');
      if (options.failedTitle) words.appendChild(tarvoDialogElement('strong', 'tkm-failed-title', options.failedTitle));
      words.appendChild(tarvoDialogElement('div', 'tkm-failed-text', text));
      note.appendChild(words);
      return note;
    };
    var accept = function () {
      if (busy) return;
      var text = input.value.trim() || null;
      if (typeof options.run !== 'function' || text === null) return settle(text);
      var working = tarvoDialogElement('div', 'tkm-busy');
      working.setAttribute('role', 'status');
      working.appendChild(tarvoDialogElement('span', 'spinner'));
      working.appendChild(tarvoDialogElement('span', null, options.busyText || ''));
      say(working);
      setBusy(true);
      Promise.resolve().then(function () { return options.run(text); }).then(settle, function (reason) {
        setBusy(false);
        say(failed(String(reason)));
        input.focus();
        input.select();
      });
    };
    dialog = tarvoShowDialog([tarvoDialogBanner('info', options.message == null ? '' : options.message), body], [cancel, ok],
      accept, function () { if (!busy) settle(null); });
    dialog.backdrop.classList.add('tkm-prompt');
    ok.addEventListener('click', accept);
    cancel.addEventListener('click', function () { if (!busy) settle(null); });
    setTimeout(function () { input.focus(); input.select(); }, 50);
  });
}

// The notice: `message` as a warning, `detail` below it, and one button; resolves once it
// is closed (the button, Enter or Escape). For what the user must see although nothing
// is asked, such as a path too long for the toast's one line.
function tarvoNotice(request) {
  var options = request && typeof request === 'object' ? request : { message: request };
  return new Promise(function (resolve) {
    var body = tarvoDialogElement('div', 'tkm-body');
    tarvoAddDetail(body, options.detail);
    var ok = tarvoDialogButton('tkm-ok', t('km_ok'));
    var dialog;
    var settle = function () { dialog.close(); resolve(); };
    dialog = tarvoShowDialog([tarvoDialogBanner('warn', options.message == null ? '' : options.message),
      body.firstChild ? body : null], [ok], settle, settle);
    dialog.backdrop.classList.add('tkm-notice');
    ok.addEventListener('click', settle);
  });
}

// Makes tarvoConfirm take both calling forms: a request object, or a text with an optional
// callback for the confirmation, button text and colour. Runs once all page scripts have
// defined their dialogs; a second run leaves the unified form alone.
function tarvoUnifyConfirm() {
  var present = window.tarvoConfirm;
  if (typeof present !== 'function' || present.__tarvoDual) return;
  var renderer = typeof window.__tarvoConfirmRich === 'function' ? window.__tarvoConfirmRich
    : (present.length <= 1 ? present : null);
  var unified = function (first, onConfirm, label, color) {
    var request;
    if (first && typeof first === 'object') {
      request = first;
    } else {
      request = { message: first == null ? '' : String(first) };
    }
    if (typeof label === 'string' && request.okLabel === undefined) request.okLabel = label;
    if (typeof color === 'string' && request.okColor === undefined) request.okColor = color;
    var answer = renderer ? Promise.resolve(renderer(request)) : Promise.resolve(window.confirm(String(request.message)));
    return answer.then(function (yes) {
      yes = yes === true;
      if (yes && typeof onConfirm === 'function') onConfirm();
      return yes;
    });
  };
  unified.__tarvoDual = true;
  window.tarvoConfirm = unified;
}

tarvoUnifyConfirm();
document.addEventListener('DOMContentLoaded', tarvoUnifyConfirm);
})();
