// The cloud pages of the main window: the cloud section of the apps panel (connect and
// disconnect Google Drive, Dropbox and OneDrive), the sidebar's cloud button, the dialog
// that shares cloud content (Dropbox browsed folder by folder and ticked, Google Drive
// chosen in Google's picker in the browser, then a prompt per folder to choose its files),
// cloud entries in the file list (cloud icon, removal, opened in the browser instead of
// listed), the one-time notice for Drive entries shared before per-file access, and the
// refusal of the catalog entry "threads".
//
// It stores nothing itself: add_cloud_folder and remove_cloud_folder change the state
// file, and the page state is read back afterwards. Additions run one after the other,
// never side by side, since each command rewrites the whole state file. Account names,
// e-mails, file names and failure texts from outside reach markup only through htmlText
// and inline handlers only as encStr arguments; no token ever reaches the page (the
// picker gets its token from the program, in the system browser).
(function () {
'use strict';

if (window.__tarvoCloudPagesLoaded) return;
window.__tarvoCloudPagesLoaded = true;

// Published on window: openCloudBrowseDialog, updateCloudBtn, _trvSwitchProvider, _trvNavInto,
//   _trvToggle, _trvConnectProvider, _trvDisconnectProvider, _trvGdrivePickerFlow,
//   _trvGdriveReshare, _trvConfirm.
window.openCloudBrowseDialog = openCloudBrowseDialog;
window.updateCloudBtn = updateCloudBtn;
window._trvSwitchProvider = _trvSwitchProvider;
window._trvNavInto = _trvNavInto;
window._trvToggle = _trvToggle;
window._trvConnectProvider = _trvConnectProvider;
window._trvDisconnectProvider = _trvDisconnectProvider;
window._trvGdrivePickerFlow = _trvGdrivePickerFlow;
window._trvGdriveReshare = _trvGdriveReshare;
window._trvConfirm = _trvConfirm;

// ---- Texts

// The apps panel's cloud section (HTML as inserted) and the browse dialog with the removal
// question ($1: a number or a name), both in the page language _appLang.
var TARVO_CLOUD_PANEL_TEXTS = tarvoTexts('cloudpanel', { follows: 'app' });

var TARVO_CLOUD_TEXTS = tarvoTexts('cloud', { follows: 'app' });

// ---- Shared helpers

var PROVIDERS = {
  gdrive: { label: 'Google Drive', connector: 'google_drive', command: 'google' },
  dropbox: { label: 'Dropbox', connector: 'dropbox', command: 'dropbox' },
  onedrive: { label: 'OneDrive', connector: 'one_drive', command: 'onedrive' },
};

var ICONS = {
  cloud: '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><path d="M4.5 13a3.2 3.2 0 0 1-.3-6.4 4.3 4.3 0 0 1 8.2-1A3.2 3.2 0 0 1 12 13z" fill="#4a90d9"/></svg>',
  folder: '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><path d="M1 3.5C1 2.9 1.4 2.5 2 2.5h4l1.5 1.5H14c.6 0 1 .4 1 1V13c0 .6-.4 1-1 1H2c-.6 0-1-.4-1-1z" fill="#e6a817"/></svg>',
  file: '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><path d="M3.5 1.5h6l3 3v10h-9z" fill="#fff" stroke="#8a8a8a" stroke-width="1.1" stroke-linejoin="round"/><path d="M9.5 1.5v3h3" fill="none" stroke="#8a8a8a" stroke-width="1.1"/></svg>',
  gdrive: '<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true"><path d="M8.2 3h7.6l6.2 10.8h-7.6z" fill="#fbbc04"/><path d="M8.2 3L2 13.8l3.8 6.6L12 9.6z" fill="#0f9d58"/><path d="M5.8 20.4h12.4l3.8-6.6H9.6z" fill="#4285f4"/></svg>',
  dropbox: '<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true"><path d="M7 3l5 3.2-5 3.2-5-3.2zM17 3l5 3.2-5 3.2-5-3.2zM2 12.6l5-3.2 5 3.2-5 3.2zM17 9.4l5 3.2-5 3.2-5-3.2zM7 17l5-3.2 5 3.2-5 3.2z" fill="#0061ff"/></svg>',
  onedrive: '<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true"><path d="M9.5 8.2a5.2 5.2 0 0 1 9.6 1.9 4 4 0 0 1 .9 7.9H6.2a4.2 4.2 0 0 1-.9-8.3 5 5 0 0 1 4.2-1.5z" fill="#0364b8"/><path d="M9.5 8.2a5.2 5.2 0 0 1 9.6 1.9 4 4 0 0 1 .9 7.9h-9z" fill="#28a8ea"/></svg>',
};

function invoke(command, args) {
  try {
    return Promise.resolve(window.tarvoInvoke(command, args || {}));
  } catch (error) {
    return Promise.reject(error);
  }
}

function bridgeReady() {
  return !!(window.__TARVO__ && window.__TARVO__.core) && typeof window.tarvoInvoke === 'function';
}

function toast(text, isError) {
  if (typeof window.showToast === 'function') window.showToast(text, !!isError);
}

// The pages' cloud test: Drive and Dropbox paths are cloud items, OneDrive paths are not.
function isCloudPath(path) {
  return typeof path === 'string' && (path.indexOf('gdrive://') === 0 || path.indexOf('dropbox://') === 0);
}

function providerLabel(path) {
  return String(path).indexOf('gdrive://') === 0 ? 'Google Drive' : 'Dropbox';
}

function rootItems() {
  var items = window.state && Array.isArray(window.state.items) ? window.state.items : [];
  return items.filter(function (item) { return item && item.type !== 'project' && typeof item.path === 'string'; });
}

function cloudRootByName(name) {
  return rootItems().find(function (item) { return item.name === name && isCloudPath(item.path); }) || null;
}

function decoded(text) {
  try {
    return decodeURIComponent(String(text));
  } catch (e) {
    return null;
  }
}

function connectorRows(answer) {
  var rows = typeof answer === 'string' ? JSON.parse(answer) : answer;
  return Array.isArray(rows) ? rows.filter(function (row) { return row && typeof row === 'object'; }) : [];
}

function connectorOf(rows, connector) {
  return rows.find(function (row) { return row.provider === connector; }) || null;
}

// Asks with the shell's dialog (every text drawn as text), else with the browser's.
function ask(text) {
  if (typeof window.tarvoConfirm === 'function') {
    return Promise.resolve(window.tarvoConfirm({ message: text })).then(function (yes) { return yes === true; });
  }
  return Promise.resolve(window.confirm(text));
}

(function addCloudStyles() {
  if (document.getElementById('trv-cloud-styles')) return;
  var style = document.createElement('style');
  style.id = 'trv-cloud-styles';
  style.textContent = [
    '#cloud-apps-section { margin-top: 14px; }',
    '#cloud-apps-section .cloud-divider { height: 1px; background: var(--border, #e1e1e1); margin: 10px 0 12px; }',
    '#cloud-apps-section .cloud-title { font-weight: 700; font-size: 13px; margin-bottom: 4px; }',
    '#cloud-apps-section .cloud-desc { font-size: 12px; color: var(--txt2, #616161); line-height: 1.45; margin-bottom: 10px; }',
    '#cloud-apps-section .cloud-desc code { font-size: 11px; background: var(--surface2, #f3f3f3); padding: 0 3px; border-radius: 3px; }',
    '.cloud-card { border: 1px solid var(--border, #e1e1e1); border-radius: 8px; padding: 10px 12px; margin-bottom: 8px; background: var(--surface, #fff); }',
    '.cloud-card-head { display: flex; align-items: center; gap: 10px; }',
    '.cloud-card-logo { flex: none; width: 24px; height: 24px; }',
    '.cloud-card-main { flex: 1; min-width: 0; }',
    '.cloud-card-name { font-weight: 600; font-size: 13px; }',
    '.cloud-card-state { font-size: 12px; color: var(--txt2, #616161); overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }',
    '.cloud-card-state.on { color: var(--green, #2e7d32); font-weight: 700; }',
    '.cloud-card-btn { flex: none; padding: 5px 12px; border-radius: 4px; font: inherit; font-size: 12px; cursor: pointer;',
    '  border: 1px solid var(--accent, #003c20); background: var(--accent, #003c20); color: var(--on-accent, #fff); }',
    '.cloud-card-btn.off { background: var(--surface, #fff); color: var(--red, #c00); border-color: var(--red, #c00); }',
    '.cloud-card-btn:disabled { opacity: .6; cursor: default; }',
    '.cloud-card-msg { font-size: 12px; margin-top: 4px; min-height: 0; word-break: break-word; }',
    '#trv-cloud-dlg { position: fixed; inset: 0; background: rgba(0,0,0,.5); z-index: 2147482000; display: flex;',
    '  align-items: center; justify-content: center; }',
    '#trv-cloud-dlg .trv-cd-box { width: 460px; max-width: 94vw; max-height: 580px; background: var(--tarvo-popup, #fff); border-radius: 10px;',
    '  display: flex; flex-direction: column; overflow: hidden; box-shadow: 0 12px 40px rgba(0,0,0,.3); color: var(--txt, #1a1a1a); font-size: 13px; }',
    '#trv-cloud-dlg .trv-cd-head { display: flex; align-items: center; gap: 10px; padding: 12px 14px; border-bottom: 1px solid var(--border, #eee); }',
    '#trv-cloud-dlg .trv-cd-titles { flex: 1; min-width: 0; }',
    '#trv-cloud-dlg .trv-cd-title { font-weight: 700; font-size: 14px; }',
    '#trv-cd-sub { font-size: 12px; color: var(--txt2, #616161); }',
    '#trv-cd-x { border: none; background: none; font-size: 20px; line-height: 1; cursor: pointer; color: var(--txt2, #616161); }',
    '#trv-cd-bc { padding: 8px 14px 0; font-size: 12px; font-weight: 600; color: var(--accent, #1a5c35); word-break: break-all; }',
    '#trv-cd-hint { padding: 2px 14px 6px; font-size: 11px; color: var(--txt3, #8a8a8a); }',
    '#trv-cd-list { flex: 1; min-height: 200px; overflow-y: auto; padding: 6px 8px; }',
    '#trv-cd-list .trv-cd-heading { font-size: 12px; font-weight: 600; color: var(--txt2, #616161); padding: 6px 6px 8px; }',
    '#trv-cd-list .trv-cd-msg { padding: 16px 8px; color: var(--txt3, #8a8a8a); }',
    '#trv-cd-list .trv-cd-msg.err { color: var(--red, #c00); word-break: break-word; }',
    '.trv-cd-prov { display: flex; align-items: center; gap: 10px; padding: 10px; margin: 0 4px 6px; border: 1px solid var(--border, #e1e1e1); border-radius: 8px; }',
    '.trv-cd-prov.on { cursor: pointer; }',
    '.trv-cd-prov.on:hover { border-color: var(--accent, #1a5c35); background: var(--accent-lt, #f0f8f4); }',
    '.trv-cd-prov-main { flex: 1; min-width: 0; }',
    '.trv-cd-prov-name { font-weight: 600; }',
    '.trv-cd-prov-sub { font-size: 12px; color: var(--txt2, #616161); overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }',
    '.trv-cd-prov button { padding: 4px 10px; border-radius: 4px; font: inherit; font-size: 12px; cursor: pointer;',
    '  border: 1px solid var(--accent, #1a5c35); background: var(--accent, #1a5c35); color: var(--on-accent, #fff); }',
    '.trv-cd-prov button.off { background: var(--surface, #fff); color: var(--red, #c00); border-color: var(--red, #c00); }',
    '.trv-cd-arrow { color: var(--txt3, #8a8a8a); font-size: 16px; }',
    '.trv-cd-row { display: flex; align-items: center; gap: 8px; padding: 5px 6px; border-radius: 4px; }',
    '.trv-cd-row:hover { background: var(--surface-hover, #f5f5f5); }',
    '.trv-cd-row input { margin: 0; cursor: pointer; }',
    '.trv-cd-row .trv-cd-name { flex: 1; min-width: 0; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }',
    '.trv-cd-row.dir .trv-cd-name, .trv-cd-row.dir .trv-cd-arrow { cursor: pointer; }',
    '.trv-cd-foot { display: flex; align-items: center; gap: 8px; padding: 10px 14px; border-top: 1px solid var(--border, #eee); }',
    '#trv-cd-count { flex: 1; text-align: center; font-size: 12px; color: var(--txt2, #616161); }',
    '.trv-cd-foot button { padding: 6px 12px; border-radius: 4px; font: inherit; font-size: 12px; cursor: pointer; border: 1px solid var(--border, #e1e1e1); background: var(--surface2, #f5f5f5); color: var(--txt, #1a1a1a); }',
    '.trv-cd-foot button:disabled { opacity: .45; cursor: default; }',
    '#trv-cd-add { background: var(--accent, #1a5c35); border-color: var(--accent, #1a5c35); color: var(--on-accent, #fff); }',
    '#trv-cd-add:disabled { opacity: .5; }',
    '.trv-confirm { position: fixed; inset: 0; background: rgba(0,0,0,.5); z-index: 2147482500; display: flex;',
    '  align-items: center; justify-content: center; }',
    '.trv-confirm-box { width: 380px; max-width: 92vw; background: var(--tarvo-popup, #fff); border-radius: 8px; padding: 16px; box-shadow: 0 12px 40px rgba(0,0,0,.3); }',
    '.trv-confirm-msg { white-space: pre-wrap; font-size: 13px; line-height: 1.5; color: var(--txt, #1a1a1a); }',
    '.trv-confirm-actions { display: flex; justify-content: flex-end; gap: 8px; margin-top: 14px; }',
    '.trv-confirm-actions button { padding: 6px 14px; border-radius: 4px; font: inherit; font-size: 13px; cursor: pointer; border: 1px solid var(--border, #e1e1e1); }',
    '.trv-confirm-cancel { background: var(--surface2, #f5f5f5); color: var(--txt2, #616161); }',
    '.trv-confirm-ok { color: #fff; border-color: transparent !important; }',
    '.trv-confirm-ok.pri { color: var(--on-accent, #fff); }',
  ].join('\n');
  document.head.appendChild(style);
})();

// ---- The modal confirmation of the cloud flows

// Shows `message` (line breaks kept) with a cancel and an OK button; OK closes the box and
// then runs `onOk`; cancel, Escape and a click beside the box only close it.
function _trvConfirm(message, onOk, options) {
  var opts = options || {};
  var overlay = document.createElement('div');
  overlay.className = 'trv-confirm';
  overlay.setAttribute('role', 'dialog');
  overlay.setAttribute('aria-modal', 'true');
  var box = document.createElement('div');
  box.className = 'trv-confirm-box';
  var text = document.createElement('div');
  text.className = 'trv-confirm-msg';
  text.textContent = String(message == null ? '' : message);
  var actions = document.createElement('div');
  actions.className = 'trv-confirm-actions';
  var cancel = document.createElement('button');
  cancel.type = 'button';
  cancel.className = 'trv-confirm-cancel';
  cancel.textContent = opts.cancel || 'Abbrechen';
  var ok = document.createElement('button');
  ok.type = 'button';
  ok.className = 'trv-confirm-ok' + (opts.danger ? '' : ' pri');
  ok.textContent = opts.ok || 'OK';
  ok.style.background = opts.danger ? '#c00' : 'var(--accent, #1a5c35)';
  actions.appendChild(cancel);
  actions.appendChild(ok);
  box.appendChild(text);
  box.appendChild(actions);
  overlay.appendChild(box);
  var onKey = function (event) {
    if (event.key === 'Escape') {
      event.stopImmediatePropagation();
      close();
    }
  };
  function close() {
    document.removeEventListener('keydown', onKey, true);
    if (overlay.parentNode) overlay.parentNode.removeChild(overlay);
  }
  cancel.addEventListener('click', close);
  overlay.addEventListener('click', function (event) { if (event.target === overlay) close(); });
  ok.addEventListener('click', function () {
    close();
    if (typeof onOk === 'function') onOk();
  });
  document.addEventListener('keydown', onKey, true);
  document.body.appendChild(overlay);
  ok.focus();
  return overlay;
}

// ---- A. The cloud section of the apps panel

var CARD_ORDER = ['gdrive', 'dropbox', 'onedrive'];

function cardMarkup(key, row) {
  var provider = PROVIDERS[key];
  var on = !!(row && row.connected === true);
  var email = row && typeof row.user_email === 'string' ? row.user_email : '';
  var state = on ? '<div class="cloud-card-state on">✓ ' + htmlText(t(TARVO_CLOUD_PANEL_TEXTS, 'connected_as') + t('label_sep')) + tarvoLtrHtml(email) + '</div>'
    : '<div class="cloud-card-state">' + htmlText(t(TARVO_CLOUD_PANEL_TEXTS, 'not_connected')) + '</div>';
  var button = on
    ? '<button type="button" class="cloud-card-btn off" id="cloud-' + key + '-disconnect">' + t(TARVO_CLOUD_PANEL_TEXTS, 'disconnect_btn') + '</button>'
    : '<button type="button" class="cloud-card-btn" id="cloud-' + key + '-connect">' + t(TARVO_CLOUD_PANEL_TEXTS, 'connect_btn') + '</button>';
  return '<div class="cloud-card" data-provider="' + key + '"><div class="cloud-card-head"><span class="cloud-card-logo">' +
    ICONS[key] + '</span><div class="cloud-card-main"><div class="cloud-card-name">' + provider.label + '</div>' + state +
    '</div>' + button + '</div><div class="cloud-card-msg" id="cloud-' + key + '-status"></div></div>';
}

function drawCloudSection(section, rows) {
  section.innerHTML = '<div class="cloud-divider"></div><div class="cloud-title">' + t(TARVO_CLOUD_PANEL_TEXTS, 'cloud_section') +
    '</div><div class="cloud-desc">' + t(TARVO_CLOUD_PANEL_TEXTS, 'cloud_desc') + '</div>' +
    CARD_ORDER.map(function (key) { return cardMarkup(key, rows ? connectorOf(rows, PROVIDERS[key].connector) : null); }).join('');
  CARD_ORDER.forEach(function (key) {
    var connect = section.querySelector('#cloud-' + key + '-connect');
    var disconnect = section.querySelector('#cloud-' + key + '-disconnect');
    if (connect) connect.addEventListener('click', function () { cardConnect(key, connect); });
    if (disconnect) disconnect.addEventListener('click', function () { cardDisconnect(key); });
  });
}

function cardStatus(key, text, colour) {
  var line = document.getElementById('cloud-' + key + '-status');
  if (!line) return;
  line.textContent = text;
  line.style.color = colour || '';
}

// Asks the connectors again and redraws the section; a failure draws every card as not
// connected.
function redrawCloudSection() {
  var section = document.getElementById('cloud-apps-section');
  if (!section) return Promise.resolve();
  if (!bridgeReady()) return Promise.resolve();
  var draw = function (rows) {
    var now = document.getElementById('cloud-apps-section');
    if (now) drawCloudSection(now, rows);
  };
  return invoke('get_cloud_connectors').then(connectorRows).then(draw, function () { draw([]); });
}

function cardConnect(key, button) {
  button.disabled = true;
  button.textContent = t(TARVO_CLOUD_PANEL_TEXTS, 'connecting');
  cardStatus(key, t(TARVO_CLOUD_PANEL_TEXTS, 'connecting'), '');
  // The program takes the client registration from its own settings: the page sends none.
  return invoke('start_cloud_auth', { provider: PROVIDERS[key].command, clientId: '' }).then(function (text) {
    cardStatus(key, t(TARVO_CLOUD_PANEL_TEXTS, 'connect_ok') + String(text == null ? '' : text), '#2e7d32');
    setTimeout(redrawCloudSection, 1200);
  }, function (error) {
    button.disabled = false;
    button.textContent = t(TARVO_CLOUD_PANEL_TEXTS, 'connect_btn');
    cardStatus(key, t(TARVO_CLOUD_PANEL_TEXTS, 'err_prefix') + tarvoErrorText(error), '#c00');
  });
}

function cardDisconnect(key) {
  return invoke('disconnect_cloud', { provider: PROVIDERS[key].command }).then(function () {
    cardStatus(key, t(TARVO_CLOUD_PANEL_TEXTS, 'disconnect_ok'), '#2e7d32');
    setTimeout(redrawCloudSection, 600);
  }, function (error) {
    cardStatus(key, t(TARVO_CLOUD_PANEL_TEXTS, 'err_prefix') + tarvoErrorText(error), '#c00');
  });
}

// The panel's list view, recognised by its catalog list (either name it may carry).
function catalogShown() {
  return !!(document.getElementById('apps-catalog-list') || document.getElementById('apps-catalog-rows'));
}

// Appends the section when the panel body holds the catalog and no section yet: first
// without connector data, then with the answer.
function insertCloudSection() {
  var body = document.getElementById('apps-body');
  if (!body || !catalogShown() || document.getElementById('cloud-apps-section')) return;
  var section = document.createElement('div');
  section.id = 'cloud-apps-section';
  drawCloudSection(section, null);
  body.appendChild(section);
  if (!bridgeReady()) return;
  invoke('get_cloud_connectors').then(function (answer) {
    var now = document.getElementById('cloud-apps-section');
    if (now) drawCloudSection(now, connectorRows(answer));
  }, function () { /* the first drawing stays */ });
}

var cloudWatcherStarted = false;

function startCloudWatcher() {
  var body = document.getElementById('apps-body');
  if (cloudWatcherStarted || !body) return;
  cloudWatcherStarted = true;
  var pending = null;
  new MutationObserver(function () {
    if (pending !== null) clearTimeout(pending);
    pending = setTimeout(function () {
      pending = null;
      insertCloudSection();
    }, 30);
  }).observe(body, { childList: true });
  setTimeout(insertCloudSection, 80);
}

// ---- B. The sidebar button

var cloudBtnAsked = 0;

function updateCloudBtn() {
  var button = document.getElementById('sb-cloud-btn');
  if (!button) return Promise.resolve();
  var asked = ++cloudBtnAsked;
  var show = function (visible) {
    if (asked !== cloudBtnAsked) return;
    var now = document.getElementById('sb-cloud-btn');
    if (now) now.style.display = visible ? '' : 'none';
  };
  if (!bridgeReady()) {
    show(false);
    return Promise.resolve();
  }
  return invoke('get_cloud_connectors').then(function (answer) {
    show(connectorRows(answer).some(function (row) { return row.connected === true; }));
  }, function () { show(false); });
}

function startCloudBtnWatch() {
  var tries = 0;
  var poll = function () {
    if (bridgeReady() && typeof window.renderAll === 'function') {
      updateCloudBtn();
      return;
    }
    if (++tries < 40) setTimeout(poll, 300);
  };
  poll();
}

// ---- C. Cloud icons in the file list and the sidebar

var LABELS = '.tree-label, .tree-name, .f-name, .fr-name';
var ICON_CELLS = '.tree-ico, .f-ico, .fr-icon';

function markCloudRows() {
  var names = new Set(rootItems().filter(function (item) { return isCloudPath(item.path); }).map(function (item) { return item.name; }));
  if (!names.size) return;
  document.querySelectorAll('.tree-row, .file-row').forEach(function (row) {
    if (row.getAttribute('data-trv-cloud') === '1') return;
    var label = row.querySelector(LABELS);
    var icon = row.querySelector(ICON_CELLS);
    if (!label || !icon || !names.has(label.textContent)) return;
    icon.innerHTML = ICONS.cloud;
    row.setAttribute('data-trv-cloud', '1');
  });
}

// ---- D and E. Removing and opening cloud entries

function openInBrowser(path) {
  return invoke('open_cloud_in_browser', { path: path }).then(function () {}, function (error) {
    toast(t(TARVO_CLOUD_TEXTS, 'err') + tarvoErrorText(error), true);
  });
}

function removeCloudRoot(item) {
  // The backend forgets the share before the page does: while the stored state is not
  // loaded, neither is asked.
  if (tarvoChangeRefused()) return Promise.resolve(false);
  return ask(t(TARVO_CLOUD_TEXTS, 'remove_q', item.name)).then(function (yes) {
    if (!yes) return false;
    var scroll = typeof window.tarvoGrabScroll === 'function' ? window.tarvoGrabScroll() : null;
    return invoke('remove_cloud_folder', { path: item.path }).then(function () {
      return Promise.resolve(window.removeItemFromTarvo(item.path)).then(function () {
        if (typeof window.tarvoApplyScroll === 'function') window.tarvoApplyScroll(scroll);
        return true;
      });
    }, function (error) {
      toast(t(TARVO_CLOUD_TEXTS, 'err') + tarvoErrorText(error), true);
      return false;
    });
  });
}

// The name a removal handler was given: URI-encoded, or already decoded by the caller.
function cloudRootOfName(argument) {
  var plain = decoded(argument);
  return (plain !== null && cloudRootByName(plain)) || cloudRootByName(String(argument));
}

function wrapFileListHandlers() {
  tarvoInstead('_removeFolder', function (encodedName) {
    var item = cloudRootOfName(encodedName);
    return item ? tarvoTaken(removeCloudRoot(item)) : undefined;
  });

  tarvoInstead('_openFile', function (encodedPath) {
    var path = decoded(encodedPath);
    return isCloudPath(path) ? tarvoTaken(openInBrowser(path)) : undefined;
  });

  tarvoInstead('_nav', function (encodedViewPath) {
    var crumbs = null;
    try {
      crumbs = JSON.parse(decodeURIComponent(encodedViewPath));
    } catch (e) {
      crumbs = null;
    }
    var item = Array.isArray(crumbs) && crumbs.length >= 2 ? cloudRootByName(String(crumbs[1])) : null;
    if (!item) return undefined;
    if (typeof window.tarvoClickIsNavigation === 'function' && !window.tarvoClickIsNavigation()) return tarvoTaken(undefined);
    return tarvoTaken(openInBrowser(item.path));
  });

  // A cloud entry is no folder on this machine: its listing is never read from the disk
  // (the start-up reading of every shared folder, the sidebar's arrow).
  tarvoInstead('loadDirectoryContents', function (path) {
    return isCloudPath(path) ? tarvoTaken(Promise.resolve([])) : undefined;
  });

  // The sidebar's own click on a shared folder navigates without _nav.
  tarvoInstead('_sidebarFolderClick', function (encodedViewPath, encodedPath) {
    var path = decoded(encodedPath);
    var item = isCloudPath(path) ? rootItems().find(function (entry) { return entry.path === path; }) : null;
    if (!item) return undefined;
    if (typeof window.tarvoClickIsNavigation === 'function' && !window.tarvoClickIsNavigation()) return tarvoTaken(Promise.resolve());
    return tarvoTaken(openInBrowser(item.path));
  });
}

// ---- F. The browse dialog

var dlg = { stack: [], currentPath: 'dropbox://', entries: [], selected: {} };
var listingAsked = 0;

function dialogEl(id) {
  return document.getElementById(id);
}

function closeDialog() {
  var overlay = dialogEl('trv-cloud-dlg');
  if (overlay && overlay.parentNode) overlay.parentNode.removeChild(overlay);
  dlg.selected = {};
  listingAsked++;
}

function openCloudBrowseDialog() {
  if (!bridgeReady()) return Promise.resolve();
  return invoke('get_cloud_connectors').then(function (answer) {
    dlg = { stack: [], currentPath: 'dropbox://', entries: [], selected: {} };
    buildDialog();
    drawProviderScreen(connectorRows(answer), true);
  }, function (error) {
    toast(t(TARVO_CLOUD_TEXTS, 'err') + tarvoErrorText(error), true);
  });
}

function buildDialog() {
  var old = dialogEl('trv-cloud-dlg');
  if (old && old.parentNode) old.parentNode.removeChild(old);
  var overlay = document.createElement('div');
  overlay.id = 'trv-cloud-dlg';
  overlay.innerHTML = '<div class="trv-cd-box" role="dialog" aria-modal="true">' +
    '<div class="trv-cd-head"><span>' + ICONS.cloud + '</span><div class="trv-cd-titles"><div class="trv-cd-title">' +
    htmlText(t(TARVO_CLOUD_TEXTS, 'title')) + '</div><div id="trv-cd-sub">' + htmlText(t(TARVO_CLOUD_TEXTS, 'choose_first')) + '</div></div>' +
    '<button type="button" id="trv-cd-x" title="×">×</button></div>' +
    '<div id="trv-cd-bc" style="display:none"></div><div id="trv-cd-hint" style="display:none">' + t(TARVO_CLOUD_TEXTS, 'hint') + '</div>' +
    '<div id="trv-cd-list"></div>' +
    '<div class="trv-cd-foot"><button type="button" id="trv-cd-back" disabled>' + htmlText(t(TARVO_CLOUD_TEXTS, 'back')) + '</button>' +
    '<span id="trv-cd-count"></span><button type="button" id="trv-cd-add" disabled>' + htmlText(t(TARVO_CLOUD_TEXTS, 'add_selection')) +
    '</button></div></div>';
  overlay.addEventListener('click', function (event) { if (event.target === overlay) closeDialog(); });
  document.body.appendChild(overlay);
  dialogEl('trv-cd-x').addEventListener('click', closeDialog);
  dialogEl('trv-cd-back').addEventListener('click', goBackInDialog);
  dialogEl('trv-cd-add').addEventListener('click', addSelection);
  setBackEnabled(false);
  updateCount();
}

function setBackEnabled(enabled) {
  var back = dialogEl('trv-cd-back');
  if (!back) return;
  back.disabled = !enabled;
  back.style.opacity = enabled ? '' : '.45';
  back.style.cursor = enabled ? 'pointer' : 'default';
}

// The provider screen: with `buttons` (on opening) every provider with its connect or
// disconnect button; after going back only the connected ones, as rows to choose.
function drawProviderScreen(rows, buttons) {
  var list = dialogEl('trv-cd-list');
  if (!list) return;
  var parts = ['<div class="trv-cd-heading">' + htmlText(t(TARVO_CLOUD_TEXTS, 'choose_service')) + '</div>'];
  ['gdrive', 'dropbox'].forEach(function (key) {
    var provider = PROVIDERS[key];
    var row = connectorOf(rows, provider.connector);
    var on = !!(row && row.connected === true);
    if (!buttons && !on) return;
    var email = on && row && typeof row.user_email === 'string' && row.user_email ? row.user_email : '';
    var sub = on ? (email ? '<div class="trv-cd-prov-sub">' + tarvoLtrHtml(email) + '</div>' : '')
      : '<div class="trv-cd-prov-sub">Nicht verbunden</div>';
    var button = '';
    if (buttons) {
      button = on
        ? '<button type="button" class="off" onclick="event.stopPropagation(); _trvDisconnectProvider(\'' + provider.command + '\', \'' +
          encStr(provider.label) + '\')">Trennen</button>'
        : '<button type="button" onclick="event.stopPropagation(); _trvConnectProvider(\'' + provider.command + '\', \'' +
          encStr(provider.label) + '\')">Verbinden</button>';
    }
    parts.push('<div class="trv-cd-prov' + (on ? ' on' : '') + '" data-provider="' + key + '"' +
      (on ? ' onclick="_trvSwitchProvider(\'' + key + '\')"' : '') + '><span class="cloud-card-logo">' + ICONS[key] +
      '</span><div class="trv-cd-prov-main"><div class="trv-cd-prov-name">' + provider.label + '</div>' + sub + '</div>' + button +
      (on ? '<span class="trv-cd-arrow">›</span>' : '') + '</div>');
  });
  list.innerHTML = parts.join('');
}

function _trvSwitchProvider(word) {
  if (word === 'gdrive') return _trvGdrivePickerFlow();
  if (word !== 'dropbox') return Promise.resolve();
  dlg.stack = ['__providers__'];
  dlg.selected = {};
  updateCount();
  var bc = dialogEl('trv-cd-bc');
  var hint = dialogEl('trv-cd-hint');
  var sub = dialogEl('trv-cd-sub');
  if (bc) bc.style.display = '';
  if (hint) hint.style.display = '';
  if (sub) sub.textContent = 'Dropbox';
  return listFolder('dropbox://');
}

// The breadcrumb of a cloud path: the provider, then every segment after the scheme, a
// "%2F" inside a Drive name shown as the "/" it stands for.
function breadcrumbText(path) {
  var rest = String(path).replace(/^[a-z]+:\/\//, '');
  var segments = rest.split('/').filter(function (segment) { return segment !== ''; })
    .map(function (segment) { return segment.replace(/%2F/gi, '/'); });
  return [providerLabel(path)].concat(segments).join(' / ');
}

function listFolder(path) {
  dlg.currentPath = path;
  var bc = dialogEl('trv-cd-bc');
  if (bc) {
    bc.textContent = '';
    bc.appendChild(tarvoLtrPiece(breadcrumbText(path)));
  }
  setBackEnabled(dlg.stack.length > 0);
  var list = dialogEl('trv-cd-list');
  if (list) list.innerHTML = '<div class="trv-cd-msg">' + htmlText(t(TARVO_CLOUD_TEXTS, 'loading')) + '</div>';
  var asked = ++listingAsked;
  return invoke('browse_cloud_dir', { path: path }).then(function (answer) {
    if (asked !== listingAsked) return;
    var entries = typeof answer === 'string' ? JSON.parse(answer) : answer;
    dlg.entries = Array.isArray(entries) ? entries.filter(function (entry) { return entry && typeof entry.path === 'string'; }) : [];
    drawEntries();
  }).catch(function (error) {
    if (asked !== listingAsked) return;
    var now = dialogEl('trv-cd-list');
    if (now) now.innerHTML = '<div class="trv-cd-msg err">' + htmlText(t(TARVO_CLOUD_TEXTS, 'err') + tarvoErrorText(error)) + '</div>';
  });
}

function drawEntries() {
  var list = dialogEl('trv-cd-list');
  if (!list) return;
  if (!dlg.entries.length) {
    list.innerHTML = '<div class="trv-cd-msg">' + htmlText(t(TARVO_CLOUD_TEXTS, 'empty')) + '</div>';
    return;
  }
  var byName = function (a, b) { return String(a.name).localeCompare(String(b.name)); };
  var folders = dlg.entries.filter(function (entry) { return entry.is_dir === true; }).sort(byName);
  var files = dlg.entries.filter(function (entry) { return entry.is_dir !== true; }).sort(byName);
  list.innerHTML = folders.concat(files).map(function (entry) {
    var dir = entry.is_dir === true;
    var p = '\'' + encStr(entry.path) + '\'';
    var n = '\'' + encStr(entry.name) + '\'';
    var open = dir ? ' onclick="_trvNavInto(' + p + ', ' + n + ')"' : '';
    return '<div class="trv-cd-row' + (dir ? ' dir' : '') + '"><input type="checkbox"' +
      (Object.prototype.hasOwnProperty.call(dlg.selected, entry.path) ? ' checked' : '') +
      ' onclick="event.stopPropagation(); _trvToggle(' + p + ', ' + n + ', ' + dir + ')">' +
      '<span class="trv-cd-ico">' + (dir ? ICONS.folder : ICONS.file) + '</span><span class="trv-cd-name" title="' +
      pathAttr(entry.name) + '"' + open + '>' + tarvoLtrHtml(entry.name) + '</span>' +
      (dir ? '<span class="trv-cd-arrow"' + open + '>›</span>' : '') + '</div>';
  }).join('');
}

function _trvNavInto(encodedPath, encodedName) {
  var path = decoded(encodedPath);
  if (path === null) return Promise.resolve();
  dlg.stack.push(dlg.currentPath);
  return listFolder(path);
}

function goBackInDialog() {
  if (!dlg.stack.length) return Promise.resolve();
  var previous = dlg.stack.pop();
  if (previous !== '__providers__') return listFolder(previous);
  listingAsked++;
  var bc = dialogEl('trv-cd-bc');
  var hint = dialogEl('trv-cd-hint');
  var sub = dialogEl('trv-cd-sub');
  if (bc) bc.style.display = 'none';
  if (hint) hint.style.display = 'none';
  if (sub) sub.textContent = t(TARVO_CLOUD_TEXTS, 'choose_first');
  setBackEnabled(false);
  var list = dialogEl('trv-cd-list');
  if (list) list.innerHTML = '<div class="trv-cd-msg">' + htmlText(t(TARVO_CLOUD_TEXTS, 'loading')) + '</div>';
  return invoke('get_cloud_connectors').then(function (answer) {
    if (dialogEl('trv-cloud-dlg')) drawProviderScreen(connectorRows(answer), false);
  }, function (error) {
    var now = dialogEl('trv-cd-list');
    if (now) now.innerHTML = '<div class="trv-cd-msg err">' + htmlText(t(TARVO_CLOUD_TEXTS, 'err') + tarvoErrorText(error)) + '</div>';
  });
}

function _trvToggle(encodedPath, encodedName, isDir) {
  var path = decoded(encodedPath);
  var name = decoded(encodedName);
  if (path === null || name === null) return;
  if (Object.prototype.hasOwnProperty.call(dlg.selected, path)) delete dlg.selected[path];
  else dlg.selected[path] = { name: name, path: path, is_dir: isDir === true };
  updateCount();
}

function updateCount() {
  var count = Object.keys(dlg.selected).length;
  var label = dialogEl('trv-cd-count');
  var add = dialogEl('trv-cd-add');
  if (label) label.textContent = count ? t(TARVO_CLOUD_TEXTS, 'selected', count) : t(TARVO_CLOUD_TEXTS, 'none_selected');
  if (add) {
    add.disabled = count === 0;
    add.style.opacity = count === 0 ? '.5' : '';
  }
}

// Runs `step` for each of `list` strictly one after the other; collects "name: failure".
function oneAfterAnother(list, step) {
  var failures = [];
  return list.reduce(function (chain, entry) {
    return chain.then(function () {
      return step(entry).catch(function (error) { failures.push(entry.name + t('label_sep') + tarvoErrorText(error)); });
    });
  }, Promise.resolve()).then(function () { return failures; });
}

function reloadPage() {
  return Promise.resolve(typeof window.loadState === 'function' ? window.loadState() : null).catch(function () { /* loadState logged it; the page shows the state it has */ })
    .then(function () { if (typeof window.renderAll === 'function') window.renderAll(); });
}

function addSelection() {
  var add = dialogEl('trv-cd-add');
  var chosen = Object.keys(dlg.selected).map(function (path) { return dlg.selected[path]; });
  if (!chosen.length) return Promise.resolve();
  if (add) {
    add.disabled = true;
    add.textContent = t(TARVO_CLOUD_TEXTS, 'adding');
  }
  return oneAfterAnother(chosen, function (entry) {
    return invoke('add_cloud_folder', { path: entry.path, name: entry.name, isFile: !entry.is_dir });
  }).then(function (failures) {
    closeDialog();
    if (failures.length) toast(t(TARVO_CLOUD_TEXTS, 'err') + failures.join(' | '), true);
    else toast(t(TARVO_CLOUD_TEXTS, 'added_n', chosen.length));
    return reloadPage();
  }).catch(function (error) {
    var now = dialogEl('trv-cd-add');
    if (now) {
      now.disabled = false;
      now.textContent = t(TARVO_CLOUD_TEXTS, 'add_selection');
    }
    toast(t(TARVO_CLOUD_TEXTS, 'err') + tarvoErrorText(error), true);
  });
}

function _trvConnectProvider(command, label) {
  var name = decoded(label) || String(label);
  toast(name + ': Browser wird geöffnet…');
  return invoke('start_cloud_auth', { provider: command, clientId: '' }).then(function () {
    closeDialog();
    toast(name + ' verbunden.');
    updateCloudBtn();
    setTimeout(openCloudBrowseDialog, 400);
  }, function (error) {
    toast('Fehler: ' + tarvoErrorText(error), true);
  });
}

function _trvDisconnectProvider(command, label) {
  var name = decoded(label) || String(label);
  return ask('Verbindung zu ' + name + ' wirklich trennen?\n\nDeine Dateien bleiben in der Cloud erhalten.').then(function (yes) {
    if (!yes) return undefined;
    return invoke('disconnect_cloud', { provider: command }).then(function () {
      closeDialog();
      toast(name + ' getrennt.');
      if (typeof window.renderAll === 'function') window.renderAll();
    }, function (error) {
      toast('Fehler: ' + tarvoErrorText(error), true);
    });
  });
}

// ---- G. Google Drive through Google's picker

function pickedItems(answer) {
  var items = typeof answer === 'string' ? JSON.parse(answer) : answer;
  return Array.isArray(items) ? items.filter(function (item) { return item && typeof item.id === 'string'; }) : [];
}

function _trvGdrivePickerFlow() {
  toast('Google-Auswahlfenster wird im Browser geöffnet…');
  return invoke('start_gdrive_picker', { mode: 'all', parentId: null }).then(function (answer) {
    var picked = pickedItems(answer);
    if (!picked.length) {
      toast('Keine Auswahl übernommen.');
      return undefined;
    }
    return oneAfterAnother(picked, function (item) {
      var name = String(item.name == null ? '' : item.name);
      return invoke('add_cloud_folder', {
        path: 'gdrive://' + name.split('/').join('%2F'), name: name, driveId: item.id, isFile: item.is_folder !== true,
      });
    }).then(function (failures) {
      closeDialog();
      var folders = picked.filter(function (item) { return item.is_folder === true; });
      var files = picked.length - folders.length;
      var parts = [];
      if (folders.length) parts.push(folders.length + ' Ordner');
      if (files) parts.push(files + (files > 1 ? ' Dateien' : ' Datei'));
      toast(parts.join(' und ') + ' mit Tarvo verbunden.');
      if (failures.length) toast('Nicht verbunden: ' + failures.join(' | '), true);
      return reloadPage().then(function () { reshareSeries(folders, 0); });
    });
  }, function (error) {
    toast('Fehler: ' + tarvoErrorText(error), true);
  });
}

function reshareSeries(folders, at) {
  if (at >= folders.length) return;
  var folder = folders[at];
  _trvGdriveReshare(folder.id, String(folder.name == null ? '' : folder.name), function () { reshareSeries(folders, at + 1); });
}

// Asks to choose the files already inside a shared Drive folder; `next` runs once that
// is done. "Später" ends the series: `next` is not called.
function _trvGdriveReshare(folderId, folderName, next) {
  var message = 'Damit Tarvo die vorhandenen Dateien in „' + folderName + '" nutzen darf, wähle sie bitte gleich im Google-Fenster aus\n' +
    '(erste Datei anklicken, letzte mit gedrückter Shift-Taste — so ist alles markiert).\n\n' +
    'Neue Dateien kannst du später jederzeit auf demselben Weg freigeben.';
  return _trvConfirm(message, function () {
    invoke('start_gdrive_picker', { mode: 'files', parentId: folderId }).then(function (answer) {
      var count = pickedItems(answer).length;
      toast(count ? count + ' Dateien für Tarvo freigegeben.' : 'Keine Dateien ausgewählt.');
    }, function (error) {
      toast('Fehler: ' + tarvoErrorText(error), true);
    }).then(function () {
      if (typeof next === 'function') next();
    });
  }, { ok: 'Dateien auswählen', cancel: 'Später' });
}

// ---- H. The notice for Drive entries shared before per-file access

function oldDriveItems() {
  return rootItems().filter(function (item) {
    return item.cloud === true && item.path.indexOf('gdrive://') === 0 && !item.driveId &&
      item.path.slice('gdrive://'.length).indexOf('/') < 0;
  });
}

function checkDriveMigration() {
  if (!window.state || !Array.isArray(window.state.items) || window.tarvoStateLoaded !== true) {
    setTimeout(checkDriveMigration, 2000);
    return;
  }
  var old = oldDriveItems();
  if (!old.length || window.__trvGdriveMigShown) return;
  window.__trvGdriveMigShown = true;
  _trvConfirm('Google Drive nutzt jetzt ein sichereres Freigabe-System:\n' +
    'Tarvo sieht nur noch Ordner und Dateien, die du ausdrücklich freigibst.\n\n' +
    'Bitte verbinde Google Drive einmal neu und gib deine Ordner erneut frei.\n\n' +
    'Betroffen: ' + old.map(function (item) { return '„' + item.name + '"'; }).join(', '),
  function () { openCloudBrowseDialog(); }, { ok: 'Jetzt neu freigeben', cancel: 'Später' });
}

// ---- I. The catalog entry "threads"

function guardThreads() {
  var present = window._appsCatalogAdd;
  if (typeof present !== 'function' || present.__trvThreadsGuard) return;
  // The panel's rows pass the id URI-encoded.
  var guarded = function (id) {
    if (decoded(id) === 'threads') {
      var german = !window._appLang || window._appLang === 'de';
      toast(german
        ? 'Threads ist noch nicht fertig: Die KI bekommt danach kein einziges Threads-Werkzeug und könnte weder posten noch lesen. Bitte solange Instagram oder Facebook nutzen.'
        : 'Threads is not ready yet: the AI would get no Threads tools at all and could neither post nor read. Please use Instagram or Facebook in the meantime.', true);
      return undefined;
    }
    return present.apply(this, arguments);
  };
  guarded.__trvThreadsGuard = true;
  window._appsCatalogAdd = guarded;
}

// ---- Hooks into the shell

tarvoOn('openPanel', function (result, id) {
  if (id === 'apps') {
    guardThreads();
    setTimeout(startCloudWatcher, 150);
  }
});

tarvoOn('renderAll', function () {
  markCloudRows();
  updateCloudBtn();
});

tarvoOn('renderContent', markCloudRows);

wrapFileListHandlers();
guardThreads();

function onPageLoaded() {
  setTimeout(startCloudBtnWatch, 500);
  setTimeout(function () {
    guardThreads();
    startCloudWatcher();
  }, 300);
  setTimeout(checkDriveMigration, 2500);
}

if (document.readyState === 'complete') onPageLoaded();
else window.addEventListener('load', onPageLoaded);
})();
