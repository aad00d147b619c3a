// The apps panel's small confirmation dialog, removing an app and its add form. The
// dialog draws its text as plain text; its keys are taken before any other handler.
(function () {
'use strict';

// Published on window: _appsRemove, _appsShowAdd, _appsHideAdd.
window._appsRemove = tarvoHooked('_appsRemove', _appsRemove);
// The add form's buttons call these two from the apps panel's markup.
window._appsShowAdd = _appsShowAdd;
window._appsHideAdd = _appsHideAdd;

function _appsConfirm(text, onConfirm, okLabel, okColor) {
  var backdrop = document.createElement('div');
  backdrop.className = 'apps-confirm-backdrop';
  backdrop.style.cssText = 'position:fixed;inset:0;z-index:2147482000;background:rgba(0,0,0,.35);display:flex;align-items:center;justify-content:center';
  var card = document.createElement('div');
  card.className = 'apps-confirm-card';
  card.style.cssText = 'background:var(--surface,#fff);color:var(--txt,#1a1a1a);border-radius:10px;padding:24px;min-width:280px;max-width:360px;box-shadow:0 12px 40px rgba(0,0,0,.25)';
  var message = document.createElement('div');
  message.style.cssText = 'font-size:14px;white-space:pre-wrap;margin-bottom:18px';
  message.textContent = String(text == null ? '' : text);
  var row = document.createElement('div');
  row.style.cssText = 'display:flex;justify-content:flex-end;gap:8px';
  var cancel = document.createElement('button');
  cancel.className = 'ip-btn';
  cancel.textContent = t(window.TARVO_APPS_TEXTS, 'cancel');
  var ok = document.createElement('button');
  ok.className = 'ip-btn apps-confirm-ok';
  ok.textContent = okLabel || t(window.TARVO_APPS_TEXTS, 'remove');
  ok.style.cssText = 'background:' + (okColor || '#c62828') + ';color:#fff;border-color:transparent';
  row.appendChild(cancel);
  row.appendChild(ok);
  card.appendChild(message);
  card.appendChild(row);
  backdrop.appendChild(card);
  var close = function (confirmed) {
    document.removeEventListener('keydown', onKey, true);
    if (backdrop.parentNode) backdrop.parentNode.removeChild(backdrop);
    if (confirmed && typeof onConfirm === 'function') onConfirm();
  };
  var onKey = function (event) {
    if (event.key !== 'Enter' && event.key !== 'Escape') return;
    event.preventDefault();
    event.stopImmediatePropagation();
    close(event.key === 'Enter');
  };
  ok.addEventListener('click', function () { close(true); });
  cancel.addEventListener('click', function () { close(false); });
  backdrop.addEventListener('click', function (event) { if (event.target === backdrop) close(false); });
  document.addEventListener('keydown', onKey, true);
  document.body.appendChild(backdrop);
  ok.focus();
}

function _appsRemove(name) {
  _appsConfirm(t(window.TARVO_APPS_TEXTS, 'remove_confirm', name), function () {
    tarvoInvoke('remove_app', { name: name }).then(function () {
      return tarvoInvoke('get_apps');
    }).then(function () {
      showToast(t(window.TARVO_APPS_TEXTS, 'app_removed', name));
      if (document.getElementById('apps-body') && typeof window._refreshAppsPanel === 'function') window._refreshAppsPanel();
    }).catch(function (error) {
      var text = tarvoErrorText(error);
      showToast(t(window.TARVO_APPS_TEXTS, 'error_prefix') + text, true);
      if (typeof window.tarvoReportErrorAuto === 'function') window.tarvoReportErrorAuto(text);
    });
  });
}

function _appsShowAdd() {
  var form = document.getElementById('apps-add-form');
  if (form) form.style.display = '';
}

function _appsHideAdd() {
  var form = document.getElementById('apps-add-form');
  if (form) form.style.display = 'none';
  ['apps-f-name', 'apps-f-cmd', 'apps-f-args'].forEach(function (id) {
    var field = document.getElementById(id);
    if (field) field.value = '';
  });
}
})();
