// Own AI connections in the AI drawer: MCP programs outside the built-in list (Hermes
// Agent, Cline, Windsurf, LM Studio, Continue, Zed, Jan, LibreChat or any other). The
// section "Weitere KI-Apps" below the AI list shows each connection with pause, guide and
// remove; the wizard picks a template, asks for the program's configuration file and
// writes the entry through write_custom_mcp_config; when that cannot be done it shows the
// entry to paste by hand. A file holds one entry "tarvo": before writing, the wizard says
// whose entry it replaces (custom_mcp_config_ki_ids), and once written that connection is
// marked as no longer in its file ("replaced"), so the drawer shows what the file holds.
// The list lives only in this page's local storage ("tarvo_custom_ki_v1"), which keeps
// the mark over a restart; the executable's path last found under "tarvo_exe_path_v1".
// The handshake note and the activity log know a connection only by its AI id, so a new
// connection never gets an id an earlier one had: every id given out is recorded in the
// state with its connection's name (custom_ki_names, remember_custom_ki), which also names
// a removed connection's calls in the log; an id the handshake note or the pause list
// holds is taken as well.
// Names, paths and the entry text are drawn as text; the handlers are window globals
// (_kcxStart … _kcxToggle) with hook lists, so that the catalog module can follow them.
(function () {
'use strict';

var STORE_KEY = 'tarvo_custom_ki_v1';
var EXE_KEY = 'tarvo_exe_path_v1';
var EXE_PLACEHOLDER = '/usr/bin/tarvo';
var EXE_CANDIDATES = ['/usr/bin/tarvo', '/usr/local/bin/tarvo', '/opt/tarvo/tarvo'];

// The templates, the free one last. Paths: "~" and "$HOME" stand for the home folder,
// "$XDG_CONFIG_HOME" for the configuration folder (the backend expands them the same way).
var TEMPLATES = [
  { id: 'hermes', name: 'Hermes Agent', vendor: 'Nous Research', fmt: 'yaml', key: 'mcp_servers', extra: '', after: 'reload',
    path: '~/.hermes/config.yaml', note: 'cx_note_yaml' },
  { id: 'cline', name: 'Cline', vendor: 'Cline', fmt: 'json', key: 'mcpServers', extra: 'cline', after: 'restart',
    path: '$XDG_CONFIG_HOME/Code/User/globalStorage/saoudrizwan.claude-dev/settings/cline_mcp_settings.json', note: 'cx_note_ui' },
  { id: 'windsurf', name: 'Windsurf', vendor: 'Cognition', fmt: 'json', key: 'mcpServers', extra: '', after: 'window',
    path: '~/.codeium/windsurf/mcp_config.json' },
  { id: 'lmstudio', name: 'LM Studio', vendor: 'Element Labs', fmt: 'json', key: 'mcpServers', extra: '', after: 'none',
    path: '~/.lmstudio/mcp.json' },
  { id: 'continue', name: 'Continue', vendor: 'Continue', fmt: 'yamlList', key: 'mcpServers', extra: '', after: 'none',
    path: '~/.continue/config.yaml', note: 'cx_note_yaml' },
  { id: 'zed', name: 'Zed', vendor: 'Zed Industries', fmt: 'json', key: 'context_servers', extra: 'env', after: 'none',
    path: '$XDG_CONFIG_HOME/zed/settings.json' },
  { id: 'jan', name: 'Jan', vendor: 'Menlo Research', fmt: 'json', key: 'mcpServers', extra: 'jan', after: 'restart',
    path: '$XDG_CONFIG_HOME/Jan/data/mcp_config.json' },
  { id: 'librechat', name: 'LibreChat', vendor: 'LibreChat', fmt: 'yaml', key: 'mcpServers', extra: 'stdio', after: 'restart',
    path: 'librechat.yaml', note: 'cx_note_selfhost' },
  { id: 'other', name: '', vendor: '', fmt: 'json', key: 'mcpServers', extra: '', after: 'restart', path: '' },
];

// ---- Texts

// The texts (ui/texts/<lang>.json, table "kicustom") in the profile's language; a name set
// into one keeps its own direction in a right-to-left page, as in the page's own texts.
var TEXTS = tarvoTexts('kicustom', { isolate: true });

function invoke(command, args) {
  try {
    return typeof window.tarvoInvoke === 'function' ? Promise.resolve(window.tarvoInvoke(command, args || {}))
      : Promise.reject('Keine Verbindung zum Programm');
  } catch (error) {
    return Promise.reject(error);
  }
}

function toast(text, isError) {
  if (typeof window.showToast === 'function') window.showToast(text, isError);
}

// A backend error as the page shows it (tarvoErrorText: a known one in the page's language,
// with only its detail from outside as it came).
function errorText(error) {
  if (typeof window.tarvoErrorText === 'function') return window.tarvoErrorText(error);
  return String(error && error.message ? error.message : error);
}

// ---- Storage

function readList() {
  try {
    var list = JSON.parse(localStorage.getItem(STORE_KEY) || '[]');
    return Array.isArray(list) ? list.filter(function (entry) {
      return entry && typeof entry.id === 'string' && /^custom_[a-z0-9]+$/.test(entry.id) && typeof entry.name === 'string';
    }) : [];
  } catch (e) {
    return [];
  }
}

function writeList(list) {
  try { localStorage.setItem(STORE_KEY, JSON.stringify(list)); } catch (e) { /* storage full or off: kept for this session */ }
  entries = list;
}

var entries = readList();

function storedExe() {
  try { return localStorage.getItem(EXE_KEY) || ''; } catch (e) { return ''; }
}

// Page storage keeps nothing before the terms are accepted (consent.js); until then the
// path is kept for this session only.
function storeExe(path) {
  exePath = path;
  var keep = function () {
    try { localStorage.setItem(EXE_KEY, path); } catch (e) { /* kept for this session */ }
  };
  if (typeof window.tarvoWhenTermsAccepted === 'function') window.tarvoWhenTermsAccepted(keep);
  else keep();
}

var exePath = storedExe();

function template(id) {
  var list = window.tarvoCustomKi.templates;
  for (var i = 0; i < list.length; i++) if (list[i].id === id) return list[i];
  return list[list.length - 1] || TEMPLATES[TEMPLATES.length - 1];
}

function templateName(tpl) {
  return tpl.id === 'other' ? t(TEXTS, 'cx_other') : tpl.name;
}

// ---- The AI ids given out

// id -> name of every AI id an own connection was given (the state's record), and the ids
// of the handshake note, as last asked.
var given = {};
var reported = {};
var hasOwn = Object.prototype.hasOwnProperty;

function keepGiven(record) {
  if (record && typeof record === 'object' && !Array.isArray(record)) given = record;
}

// Whether AI id `id` was had by a connection: one in the list, one recorded in the state,
// one a client started with (the handshake note keeps every id that ever reported, also
// from before the record was kept), or one in the pause list.
function idTaken(id) {
  var paused = typeof state !== 'undefined' && Array.isArray(state.disabledKi) ? state.disabledKi : [];
  return !!findEntry(id) || hasOwn.call(given, id) || hasOwn.call(reported, id) ||
    (window.kiHandshake ? hasOwn.call(window.kiHandshake, id) : false) || paused.indexOf(id) >= 0;
}

// "custom_" + the template id with everything but letters and digits removed; 2, 3, … when taken.
function makeId(tplId) {
  var base = 'custom_' + (String(tplId).replace(/[^A-Za-z0-9]/g, '').toLowerCase() || 'app');
  if (!idTaken(base)) return base;
  for (var n = 2; ; n++) if (!idTaken(base + n)) return base + n;
}

// Asks for the record and the handshake note; a connection of the list that the record
// lacks (one made before the record was kept) is recorded with its id as it is. Resolves
// when known; a failure leaves what was known.
var givenLoaded = Promise.resolve();
function loadGiven() {
  var record = invoke('custom_ki_names').then(keepGiven, function () { /* an unreadable state says so when a connection is recorded */ });
  var note = invoke('ki_handshakes').then(function (answer) {
    if (answer && typeof answer === 'object' && !Array.isArray(answer)) reported = answer;
  }, function () { /* without the note the record and the list still hold */ });
  givenLoaded = Promise.all([record, note]).then(function () {
    return entries.filter(function (entry) { return given[entry.id] !== entry.name; }).reduce(function (chain, entry) {
      return chain.then(function () { return remember(entry.id, entry.name).catch(function () { /* recorded at the next start */ }); });
    }, Promise.resolve());
  }).then(function () {
    // A wizard opened before the answer may hold an id that turned out taken; one whose id
    // is being recorded keeps it (the record then holds it for this connection).
    if (wizard && !wizard.lookup && !wizard.claimed && idTaken(wizard.id)) {
      keepName();
      wizard.id = makeId(wizard.tpl);
      redraw();
    }
  });
  return givenLoaded;
}

// Records AI id `id` as given, with `name`; resolves when the state holds it.
function remember(id, name) {
  return invoke('remember_custom_ki', { kiId: id, name: name }).then(keepGiven);
}

function registerNames() {
  if (!window.kiNames) return;
  entries.forEach(function (entry) { window.kiNames[entry.id] = entry.name; });
}

// ---- Paths

var homeDir = '';
var configDir = '';

function learnFolders(apps) {
  (Array.isArray(apps) ? apps : []).forEach(function (app) {
    var path = app && typeof app.config_path === 'string' ? app.config_path : '';
    var m = /^(.*)\/\.(codex|cursor|gemini)\/[^/]+$/.exec(path);
    if (m && !homeDir) homeDir = m[1];
    m = /^(.*)\/(Claude|Code\/User)\/[^/]+$/.exec(path);
    if (m && !configDir) configDir = m[1];
  });
  if (!configDir && homeDir) configDir = homeDir + '/.config';
}

function learnFoldersOnce() {
  if (homeDir) return Promise.resolve();
  var info = window.kiAppInfo ? Object.keys(window.kiAppInfo).map(function (id) { return window.kiAppInfo[id]; }) : [];
  if (info.length) {
    learnFolders(info);
    return Promise.resolve();
  }
  return invoke('detect_ki_apps').then(learnFolders, function () { /* without the list of AI apps the wizard offers the manual path */ });
}

// A template path with "~", "$HOME" and "$XDG_CONFIG_HOME" filled in where the folders are known.
function expandPath(path) {
  var text = String(path || '');
  var m = /^(~|\$HOME|\$\{HOME\}|\$XDG_CONFIG_HOME|\$\{XDG_CONFIG_HOME\})(\/.*)?$/.exec(text);
  if (!m) return text;
  var base = m[1].indexOf('XDG') >= 0 ? configDir : homeDir;
  return base ? base + (m[2] || '') : text;
}

// The program's path: the running program's, as the backend tells it (a written entry
// names that one too); when it cannot tell, the stored one, else the first candidate that
// is there. A stored path may be old: the program may have moved since it was stored.
function findExe() {
  return invoke('get_tarvo_exe').then(function (path) {
    if (typeof path === 'string' && path) return path;
    throw new Error('none');
  }).catch(function () {
    if (exePath) return exePath;
    return learnFoldersOnce().then(function () {
      var candidates = EXE_CANDIDATES.concat(homeDir ? [homeDir + '/.local/bin/tarvo'] : []);
      return candidates.reduce(function (chain, candidate) {
        return chain.then(function (found) {
          if (found) return found;
          return invoke('check_path', { path: candidate }).then(function (answer) {
            return answer && answer.is_file === true ? candidate : '';
          }, function () { return ''; });
        });
      }, Promise.resolve(''));
    });
  }).then(function (found) {
    if (found && found !== exePath) storeExe(found);
    return found;
  });
}

// Each time the entry to paste comes into view (in a wizard, or again after it was
// hidden), the running program's path is asked again, and the entry is drawn anew when it
// names another: the stored path stands in only until the answer is there, and the entry
// cannot be copied until then.
var snippetShownIn = null;
var exeWaiting = false;
var exeAsks = 0;

// The wizard may stand outside the section (the catalog moves it under its row).
function letCopy() {
  var button = document.querySelector('#kcx-manual [data-kcx="copy"]');
  if (button) button.disabled = exeWaiting;
}

function askExeWhenShown(section) {
  var shownIn = section.querySelector('#kcx-manual:not([hidden]) #kcx-snip') ? wizard : null;
  if (shownIn && shownIn !== snippetShownIn) {
    var before = exePath;
    var ask = ++exeAsks;
    exeWaiting = true;
    var answered = function (found) {
      // Only the latest ask's answer lets the entry be copied.
      if (ask !== exeAsks) return;
      exeWaiting = false;
      if (found && found !== before && wizard) { keepName(); redraw(); return; }
      letCopy();
    };
    findExe().then(answered, function () {
      // No program found: the entry names the placeholder and offers the picker.
      answered('');
    });
  }
  snippetShownIn = shownIn;
  letCopy();
}

// ---- The entry to paste by hand

function yamlQuote(text) {
  return "'" + String(text).split("'").join("''") + "'";
}

function buildSnippet(fmt, key, extra, kiId, exe) {
  var command = exe || EXE_PLACEHOLDER;
  var args = ['--mcp', '--ki=' + kiId];
  if (fmt === 'yaml' || fmt === 'yamlList') {
    var lines = [key + ':'];
    if (fmt === 'yamlList') lines.push('  - name: Tarvo', '    type: stdio');
    else {
      lines.push('  tarvo:');
      if (extra === 'stdio') lines.push('    type: stdio');
    }
    lines.push('    command: ' + yamlQuote(command), '    args:');
    args.forEach(function (arg) { lines.push('      - ' + yamlQuote(arg)); });
    return lines.join('\n');
  }
  var entry = { command: command, args: args };
  if (extra === 'env') entry.env = {};
  if (extra === 'jan') { entry.env = {}; entry.active = true; }
  if (extra === 'cline') { entry.disabled = false; entry.autoApprove = []; }
  var root = {};
  root[key] = { tarvo: entry };
  return JSON.stringify(root, null, 2);
}

// ---- Drawing

// { tpl, id: the AI id the connection gets, claimed: that id is being recorded or was,
// name, path, fmt, manual, lookup: entry or null, error: text key, busy, holders: { sig,
// ids } the AI ids whose entry the file named by sig holds, warned: the warning drawn last }
var wizard = null;

function fmtOfPath(path, fallback) {
  if (/\.ya?ml$/i.test(path)) return 'yaml';
  if (/\.jsonc?$/i.test(path)) return 'json';
  return fallback;
}

function isPaused(id) {
  return typeof state !== 'undefined' && (state.disabledKi || []).indexOf(id) >= 0;
}

// { key, text, colour, warn } of an entry's row: the mark of an entry that a later one
// replaced in its file, "⏸ KI aus" while paused, else the built-in rows' rules
// ("verbunden" only once the program has reported).
function entryStatus(entry) {
  var status = function (key, text) { return { key: key, text: text, colour: 'grey', warn: false }; };
  if (entry.replaced === true) return status('cx_replaced', t(TEXTS, 'cx_replaced'));
  if (isPaused(entry.id)) return status('ki_off', '⏸ ' + (typeof window.t === 'function' ? window.t('ki_off') : 'KI aus'));
  if (typeof window.kiStatusText === 'function') return window.kiStatusText(entry.id);
  return status('st_eingetragen', typeof window.TARVO_KIL_T === 'function' ? window.TARVO_KIL_T('st_eingetragen') : 'eingetragen');
}

function entryRow(entry) {
  var tpl = template(entry.tpl);
  var paused = isPaused(entry.id);
  var status = entryStatus(entry);
  var colour = status.colour === 'green' ? 'var(--green)' : 'var(--txt3)';
  return '<div class="ki-row kcx-entry" data-id="' + htmlText(entry.id) + '"><div class="ki-row-line"><span class="ki-arrow"></span>' +
    '<span class="ki-row-names"><span class="ki-row-name">' + htmlText(entry.name) + '</span><span class="ki-row-sub">' +
    htmlText(tpl.id === 'other' || tpl.id !== entry.tpl ? t(TEXTS, 'cx_other_sub') : tpl.vendor) + '</span><span class="ki-row-status" style="color:' +
    colour + '" data-status="' + htmlText(status.key) + '">' + htmlText(status.text) +
    '</span></span><span class="ki-row-btns">' +
    '<button type="button" class="btn" data-kcx="toggle" data-id="' + htmlText(entry.id) + '">' + htmlText(t(TEXTS, paused ? 'cx_resume' : 'cx_pause')) +
    '</button><button type="button" class="btn" data-kcx="guide" data-id="' + htmlText(entry.id) + '">' + htmlText(t(TEXTS, 'cx_guide')) +
    '</button><button type="button" class="btn" data-kcx="remove" data-id="' + htmlText(entry.id) + '">' + htmlText(t(TEXTS, 'cx_remove')) +
    '</button></span></div></div>';
}

function wizardHtml() {
  var w = wizard;
  var tpl = template(w.tpl);
  var html = '<div id="kcx-wizard" class="kcx-wizard">';
  if (w.lookup) {
    html += '<h4 class="kcx-head">' + htmlText(w.lookup.name) + '</h4>';
  } else {
    html += '<div class="kcx-tiles">' + window.tarvoCustomKi.templates.map(function (item) {
      return '<button type="button" class="kcx-tile' + (item.id === w.tpl ? ' sel' : '') + '" data-kcx="pick" data-id="' + htmlText(item.id) +
        '">' + htmlText(templateName(item)) + '</button>';
    }).join('') + '</div><label class="kcx-name-row">' + htmlText(t(TEXTS, 'cx_name')) +
      ' <input type="text" id="kcx-name" maxlength="60" value="' + htmlText(w.name) + '"></label>' +
      (w.error ? '<div class="kcx-error error-text">' + htmlText(t(TEXTS, w.error)) + '</div>' : '');
  }
  var note = tpl.note ? t(TEXTS, tpl.note) : '';
  if (w.fmt === 'yaml' && tpl.fmt !== 'yaml' && !note) note = t(TEXTS, 'cx_note_yaml');
  html += '<div class="kcx-step"><div class="kcx-step-title">' + htmlText(t(TEXTS, 'cx_step1')) + '</div>' +
    '<input type="text" id="kcx-path" class="tarvo-ltr" spellcheck="false" value="' + htmlText(w.path) + '"' + (w.lookup ? ' readonly' : '') + '>' +
    '<div class="kcx-actions">' + (w.lookup ? '' : '<button type="button" class="btn" data-kcx="file">' + htmlText(t(TEXTS, 'cx_pick_file')) + '</button>') +
    '<button type="button" class="btn" data-kcx="copypath">' + htmlText(t(TEXTS, 'cx_copy_path')) + '</button></div>' +
    (note ? '<p class="set-hint kcx-note">' + htmlText(note) + '</p>' : '') + replacesHtml() + '</div>' +
    '<div class="kcx-step"><div class="kcx-step-title">' + htmlText(t(TEXTS, 'cx_step2')) + '</div><p>' + htmlText(t(TEXTS, 'cx_after_' + (tpl.after || 'restart'))) +
    '</p><p class="set-hint">' + htmlText(t(TEXTS, 'cx_backup_note')) + '</p></div>';
  if (!w.lookup) {
    html += '<div class="kcx-actions"><button type="button" class="btn primary" id="kcx-write-btn" data-kcx="write"' +
      (tpl.uiOnly ? ' hidden' : '') + (w.busy ? ' disabled' : '') + '>' + htmlText(t(TEXTS, w.busy ? 'cx_writing' : 'cx_write')) +
      '</button><button type="button" class="btn" data-kcx="cancel">' + htmlText(t(TEXTS, 'cx_cancel')) + '</button></div>' +
      '<a href="#" id="kcx-manual-link" data-kcx="manual"' + (w.manual || tpl.uiOnly ? ' hidden' : '') + '>' + htmlText(t(TEXTS, 'cx_manual')) + '</a>';
  } else {
    html += '<div class="kcx-actions"><button type="button" class="btn" data-kcx="cancel">' + htmlText(t(TEXTS, 'cx_cancel')) + '</button></div>';
  }
  var showManual = w.manual || w.lookup || tpl.uiOnly;
  html += '<div id="kcx-manual" class="kcx-manual"' + (showManual ? '' : ' hidden') + '>';
  if (!exePath) {
    html += '<div class="kcx-exe"><p><strong>' + htmlText(t(TEXTS, 'cx_exe_missing')) + '</strong> ' + htmlText(t(TEXTS, 'cx_exe_hint')) + '</p>' +
      '<button type="button" class="btn" data-kcx="exe">' + htmlText(t(TEXTS, 'cx_exe_pick')) + '</button></div>';
  }
  var id = w.lookup ? w.lookup.id : w.id;
  html += '<p>' + htmlText(t(TEXTS, 'cx_step_paste')) + '</p><pre id="kcx-snip" class="kcx-snip">' +
    htmlText(buildSnippet(w.fmt, sectionOf(tpl), tpl.extra || '', id, exePath)) + '</pre><div class="kcx-actions">' +
    '<button type="button" class="btn" data-kcx="copy">' + htmlText(t(TEXTS, 'cx_copy')) + '</button>' +
    (w.lookup ? '' : '<button type="button" class="btn" id="kcx-save-btn" data-kcx="save">' + htmlText(t(TEXTS, 'cx_save')) + '</button>') + '</div></div>';
  return html + '</div>';
}

// The section a template's or a connection's entry goes under.
function sectionOf(item) {
  return item.key || 'mcpServers';
}

// What the wizard writes to: the file, the form and the section, in one text.
function target() {
  var tpl = template(wizard.tpl);
  return [wizard.path.trim(), wizard.fmt, sectionOf(tpl)].join('\n');
}

// The name of AI id `id`: an own connection's, a built-in app's, a removed own connection's
// as removed (with the name it had where the state recorded one), or the id itself.
function nameOf(id) {
  var entry = findEntry(id);
  if (entry) return entry.name;
  var names = window.kiNames;
  if (names && hasOwn.call(names, id) && typeof names[id] === 'string' && names[id]) return names[id];
  if (hasOwn.call(given, id) && typeof given[id] === 'string' && given[id]) return t(TEXTS, 'cx_gone_named', given[id]);
  return /^custom_[a-z0-9]+$/.test(String(id)) ? t(TEXTS, 'cx_gone_id', id) : id;
}

// The warning that writing replaces an entry the file holds ('' when none), while the file
// asked about is the one the wizard names.
function replacesText() {
  var held = wizard.holders;
  if (wizard.lookup || !held || held.sig !== target() || !held.ids.length) return '';
  return t(TEXTS, 'cx_replaces', held.ids.map(nameOf).join(', '));
}

function replacesHtml() {
  wizard.warned = replacesText();
  return wizard.warned ? '<p class="kcx-warn" role="alert">' + htmlText(wizard.warned) + '</p>' : '';
}

// Asks whose entries the wizard's file holds; draws the warning anew when that changed.
// Answers the ids (none for no file or one that cannot be read: writing then says why).
function askHolders() {
  if (!wizard || wizard.lookup) return Promise.resolve([]);
  keepName();
  var sig = target();
  var tpl = template(wizard.tpl);
  var path = wizard.path.trim();
  var asked = path ? invoke('custom_mcp_config_ki_ids', { configPath: path, fmt: wizard.fmt, serverKey: sectionOf(tpl) })
    : Promise.resolve([]);
  return asked.then(function (ids) {
    return Array.isArray(ids) ? ids.filter(function (id) { return typeof id === 'string' && id !== ''; }) : [];
  }, function () {
    return [];
  }).then(function (ids) {
    if (!wizard || wizard.lookup) return ids;
    keepName();
    if (target() !== sig) return ids;
    wizard.holders = { sig: sig, ids: ids };
    if (replacesText() !== wizard.warned) redraw();
    return ids;
  });
}

function sectionHtml() {
  return '<div class="ip-section-title">' + htmlText(t(TEXTS, 'cx_title')) + '</div><p class="set-hint">' + htmlText(t(TEXTS, 'cx_explain')) + '</p>' +
    '<div class="kcx-list">' + (entries.length ? entries.map(entryRow).join('') : '<p class="set-hint kcx-none">' + htmlText(t(TEXTS, 'cx_none')) + '</p>') +
    '</div><button type="button" class="btn" id="kcx-add-btn" data-kcx="start">' + htmlText(t(TEXTS, 'cx_add')) + '</button>' +
    (wizard ? wizardHtml() : '');
}

function keepName() {
  var field = document.getElementById('kcx-name');
  if (field && wizard && !wizard.lookup) wizard.name = field.value;
  var path = document.getElementById('kcx-path');
  if (path && wizard && !wizard.lookup) wizard.path = path.value;
}

var HANDLERS = {
  start: function () { window._kcxStart(); },
  pick: function (id) { window._kcxPick(id); },
  manual: function () { window._kcxManual(); },
  guide: function (id) { window._kcxGuide(id); },
  cancel: function () { window._kcxCancel(); },
  file: function () { window._kcxPickFile(); },
  exe: function () { window._kcxPickExe(); },
  save: function () { window._kcxSave(); },
  remove: function (id) { window._kcxRemove(id); },
  toggle: function (id) { window._kcxToggle(id); },
  write: function () { window._kcxWrite(); },
  copy: function () {
    var snip = document.getElementById('kcx-snip');
    copyText(snip ? snip.textContent : '', this);
  },
  copypath: function () {
    var path = document.getElementById('kcx-path');
    copyText(path ? path.value : '', this);
  },
};

// The element the drawer scrolls in, or null.
function scrollerOf(element) {
  for (var node = element.parentElement; node; node = node.parentElement) {
    var overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

function redraw() {
  var body = document.getElementById('ki-body');
  if (!body) return;
  var section = document.getElementById('kcx-section');
  if (!section) {
    section = document.createElement('div');
    section.id = 'kcx-section';
    section.className = 'ip-section kcx-section';
    body.appendChild(section);
  }
  // Drawn anew, the section (and the catalog the AI catalog builds around the wizard) is
  // out of the page for a moment, and a web view without scroll anchoring lets the drawer
  // fall back towards its top: it keeps where it was scrolled to, and a warning that
  // appears is scrolled into view.
  var scroller = scrollerOf(section);
  var scrolled = scroller ? scroller.scrollTop : 0;
  var warned = !!section.querySelector('#kcx-wizard .kcx-warn');
  // The fields are drawn anew; the one being typed in gets its focus and selection back, or
  // the next keys would go nowhere.
  var field = document.activeElement;
  var typing = field && field.id && section.contains(field) && typeof field.selectionStart === 'number'
    ? { id: field.id, start: field.selectionStart, end: field.selectionEnd, direction: field.selectionDirection } : null;
  section.innerHTML = sectionHtml();
  var again = typing ? document.getElementById(typing.id) : null;
  if (again && section.contains(again) && typeof again.selectionStart === 'number') {
    again.focus({ preventScroll: true });
    var end = again.value.length;
    again.setSelectionRange(Math.min(typing.start, end), Math.min(typing.end, end), typing.direction || 'none');
  }
  var pathField = section.querySelector('#kcx-path');
  if (pathField && !pathField.readOnly) pathField.addEventListener('change', function () { askHolders(); });
  section.querySelectorAll('[data-kcx]').forEach(function (element) {
    element.addEventListener('click', function (event) {
      event.preventDefault();
      event.stopPropagation();
      var handler = HANDLERS[element.getAttribute('data-kcx')];
      if (handler) handler.call(element, element.getAttribute('data-id'));
    });
  });
  // Drawn anew, also on an answer long after the step that asked: the AI catalog places
  // the setup again (ki-weltweit.js).
  section.dispatchEvent(new CustomEvent('kcx-drawn', { bubbles: true }));
  askExeWhenShown(section);
  // Written only when the drawing moved it: a smooth scroll under way goes on.
  if (scroller && scroller.scrollTop !== scrolled) scroller.scrollTop = scrolled;
  var warning = section.querySelector('#kcx-wizard .kcx-warn');
  if (warning && !warned) warning.scrollIntoView({ block: 'nearest' });
}

function copyText(text, buttonElement) {
  var done = function () {
    if (!buttonElement) return;
    var label = buttonElement.textContent;
    buttonElement.textContent = t(TEXTS, 'cx_copied');
    setTimeout(function () { buttonElement.textContent = label; }, 1400);
  };
  var fallback = function () {
    var area = document.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    try { document.execCommand('copy'); } catch (e) { /* nothing more to try */ }
    area.remove();
    done();
  };
  if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, fallback);
  else fallback();
}

(function addStyles() {
  if (document.getElementById('kcx-css')) return;
  var style = document.createElement('style');
  style.id = 'kcx-css';
  style.textContent = [
    '.kcx-section { margin-top: 18px; }',
    '.kcx-wizard { border: 1px solid var(--border); border-radius: var(--radius); padding: 10px 12px; margin-top: 10px; font-size: 12px; }',
    '.kcx-tiles { display: flex; flex-wrap: wrap; gap: 6px; margin-bottom: 10px; }',
    '.kcx-tile { border: 1px solid var(--border); background: var(--surface); border-radius: var(--radius); padding: 4px 10px; cursor: pointer; }',
    '.kcx-tile.sel { border-color: var(--accent); background: var(--accent-lt); font-weight: 600; }',
    '.kcx-name-row { display: flex; gap: 8px; align-items: center; margin-bottom: 8px; }',
    '.kcx-step { margin: 10px 0; } .kcx-step-title { font-weight: 600; margin-bottom: 4px; }',
    '#kcx-path, #kcx-name { flex: 1; width: 100%; box-sizing: border-box; font: inherit; padding: 4px 6px; }',
    '.kcx-actions { display: flex; gap: 6px; flex-wrap: wrap; margin: 6px 0; }',
    '.kcx-actions .btn.primary { background: var(--accent); border-color: var(--accent); color: var(--on-accent); }',
    '.kcx-warn { color: var(--red); font-weight: 600; margin: 6px 0 0; }',
    '.kcx-snip { background: var(--surface-hover); padding: 8px; border-radius: var(--radius); white-space: pre; overflow-x: auto; }',
  ].join('\n');
  document.head.appendChild(style);
})();

// ---- Handlers

function openWizard(tplId, lookup) {
  var tpl = template(tplId);
  // The id a new connection gets is fixed while its template is chosen: the entry to paste
  // shows it, and writing and saving use it.
  wizard = { tpl: tpl.id, id: lookup ? lookup.id : makeId(tpl.id), name: lookup ? lookup.name : tpl.name || '',
    path: lookup ? lookup.path || '' : expandPath(tpl.path), fmt: lookup ? lookup.fmt || 'json' : tpl.fmt, manual: false,
    lookup: lookup || null, error: '', busy: false, holders: null, warned: '' };
  redraw();
  learnFoldersOnce().then(function () {
    if (!wizard || wizard.lookup || wizard.tpl !== tpl.id) return undefined;
    keepName();
    if (wizard.path === tpl.path && expandPath(tpl.path) !== tpl.path) {
      wizard.path = expandPath(tpl.path);
      redraw();
    }
    return askHolders();
  });
}

function findEntry(id) {
  for (var i = 0; i < entries.length; i++) if (entries[i].id === id) return entries[i];
  return null;
}

// Whether `name` is, in any case, the name of an own connection or of a built-in AI app.
function nameTaken(name) {
  var lower = String(name == null ? '' : name).trim().toLowerCase();
  var builtIn = window.kiNames ? Object.keys(window.kiNames).map(function (id) { return window.kiNames[id]; }) : [];
  return entries.map(function (entry) { return entry.name; }).concat(builtIn).some(function (other) {
    return String(other).toLowerCase() === lower;
  });
}

// The name field's text, or '' after showing why it cannot be used.
function checkedName() {
  keepName();
  var name = String(wizard.name || '').trim();
  wizard.error = !name ? 'cx_name_empty' : nameTaken(name) ? 'cx_name_taken' : '';
  if (wizard.error) {
    redraw();
    return '';
  }
  return name;
}

// Adds the wizard's connection; the own connections whose AI ids are in `replaced` are no
// longer in their file (the new entry took its place there) and are marked so.
function addEntry(name, wrote, replaced) {
  var tpl = template(wizard.tpl);
  var entry = { id: wizard.id, name: name, tpl: tpl.id, path: wizard.path.trim(), fmt: wizard.fmt, key: sectionOf(tpl), wrote: wrote };
  var gone = replaced || [];
  writeList(entries.map(function (other) {
    return gone.indexOf(other.id) >= 0 && other.id !== entry.id ? Object.assign({}, other, { wrote: false, replaced: true }) : other;
  }).concat([entry]));
  registerNames();
  if (typeof state !== 'undefined') {
    if (state.connectedApps.indexOf(name) < 0) state.connectedApps.push(name);
    state.kiConnected = true;
    if (typeof window.updateStatus === 'function') window.updateStatus();
    if (typeof window.scheduleSave === 'function') window.scheduleSave();
  }
  return entry;
}

window._kcxStart = tarvoHooked('_kcxStart', function () { openWizard('hermes', null); });

window._kcxPick = tarvoHooked('_kcxPick', function (id) {
  if (!wizard || wizard.lookup) return openWizard(id, null);
  keepName();
  var tpl = template(id);
  var oldTpl = template(wizard.tpl);
  var keepTypedName = wizard.name && wizard.name !== oldTpl.name;
  wizard.tpl = tpl.id;
  wizard.id = makeId(tpl.id);
  wizard.claimed = false;
  wizard.name = keepTypedName ? wizard.name : tpl.name || '';
  wizard.path = expandPath(tpl.path);
  wizard.fmt = tpl.fmt;
  wizard.manual = false;
  wizard.error = '';
  redraw();
  return askHolders();
});

window._kcxManual = tarvoHooked('_kcxManual', function () {
  if (!wizard) return;
  keepName();
  wizard.manual = true;
  redraw();
});

window._kcxGuide = tarvoHooked('_kcxGuide', function (id) {
  var entry = findEntry(id);
  if (entry) openWizard(entry.tpl, entry);
});

window._kcxCancel = tarvoHooked('_kcxCancel', function () {
  wizard = null;
  redraw();
});

window._kcxPickFile = tarvoHooked('_kcxPickFile', function () {
  if (!wizard) return Promise.resolve();
  keepName();
  return invoke('select_files').then(function (paths) {
    var path = Array.isArray(paths) && typeof paths[0] === 'string' ? paths[0] : '';
    if (!path || !wizard) return;
    wizard.path = path;
    wizard.fmt = fmtOfPath(path, wizard.fmt);
    redraw();
    return askHolders();
  }, function () { /* the picker was closed: the wizard keeps its path */ });
});

window._kcxPickExe = tarvoHooked('_kcxPickExe', function () {
  return invoke('select_files').then(function (paths) {
    var path = Array.isArray(paths) && typeof paths[0] === 'string' ? paths[0] : '';
    if (!path) return;
    var base = path.split('/').pop();
    if (base.toLowerCase() !== 'tarvo') {
      toast(t(TEXTS, 'cx_exe_wrong'), true);
      return;
    }
    storeExe(path);
    toast(t(TEXTS, 'cx_exe_ok'));
    if (wizard) { keepName(); redraw(); }
  }, function () { /* the picker was closed: the stored program stays */ });
});

window._kcxSave = tarvoHooked('_kcxSave', function () {
  if (!wizard || wizard.lookup || wizard.busy) return Promise.resolve();
  var name = checkedName();
  if (!name) return Promise.resolve();
  var saving = wizard;
  saving.busy = true;
  // Recorded first: a connection the state does not record could hand its id on.
  return givenLoaded.then(function () {
    saving.claimed = true;
    return remember(saving.id, name);
  }).then(function () {
    if (wizard !== saving) return;
    addEntry(name, false);
    wizard = null;
    redraw();
    toast(t(TEXTS, 'cx_saved', name));
  }, function (error) {
    saving.busy = false;
    toast(errorText(error), true);
  });
});

window._kcxWrite = function () {
  if (!wizard || wizard.lookup || wizard.busy) return Promise.resolve();
  var name = checkedName();
  if (!name) return Promise.resolve();
  var path = wizard.path.trim();
  if (!path) {
    toast(t(TEXTS, 'cx_file_needed'), true);
    return window._kcxPickFile();
  }
  var tpl = template(wizard.tpl);
  var sig = target();
  // The warning counts as said when it stood in the wizard for this file before the click.
  var said = wizard.holders && wizard.holders.sig === sig ? wizard.holders.ids.join('\n') : null;
  var replaced = [];
  wizard.busy = true;
  redraw();
  return askHolders().then(function (ids) {
    if (!wizard) return undefined;
    replaced = ids;
    // Said now (or the file was changed meanwhile): the next click writes.
    if (target() !== sig || (ids.length && said !== ids.join('\n'))) {
      wizard.busy = false;
      redraw();
      return undefined;
    }
    // The id is recorded before any file holds it: one the state does not record could be
    // given again. A state that cannot take it stops here, with its own words.
    var writing = wizard;
    return givenLoaded.then(function () {
      writing.claimed = true;
      return remember(writing.id, name);
    }).then(function () {
      return invoke('write_custom_mcp_config', { configPath: path, kiId: writing.id, fmt: writing.fmt, serverKey: sectionOf(tpl),
        extra: tpl.extra || '' }).then(written, failed);
    }, function (error) {
      if (wizard) {
        wizard.busy = false;
        redraw();
      }
      toast(errorText(error), true);
    });
  });

  function written() {
    addEntry(name, true, replaced);
    wizard = null;
    redraw();
    toast(t(TEXTS, 'cx_written', name));
    setTimeout(function () { toast(t(TEXTS, 'cx_after_' + (tpl.after || 'restart'))); }, 2400);
  }

  function failed(error) {
    var text = String(error && error.message ? error.message : error);
    if (wizard) {
      wizard.busy = false;
      wizard.manual = true;
      redraw();
    }
    toast(text.indexOf('MANUELL') >= 0 ? t(TEXTS, 'cx_manual_hint') : errorText(error), true);
  }
};

// The removal question says what happens to the app's file: only an entry that Tarvo wrote
// and that is still there is taken out; a replaced one is no longer in it, and one pasted
// by hand is left for the user to take out.
function removeQuestion(entry) {
  if (entry.replaced === true) return 'cx_remove_q_replaced';
  return entry.wrote && entry.path ? 'cx_remove_q' : 'cx_remove_q_manual';
}

window._kcxRemove = tarvoHooked('_kcxRemove', function (id) {
  var entry = findEntry(id);
  if (!entry) return Promise.resolve(false);
  var confirmed = typeof window.tarvoConfirm === 'function' ? Promise.resolve(window.tarvoConfirm({ message: t(TEXTS, removeQuestion(entry), entry.name) }))
    : Promise.resolve(true);
  return confirmed.then(function (ok) {
    if (!ok) return false;
    var removing = entry.wrote && entry.path
      ? invoke('remove_custom_mcp_config', { configPath: entry.path, fmt: entry.fmt || 'json', serverKey: sectionOf(entry) }).catch(function () { /* an entry no longer in the file is gone already; the list drops it all the same */ })
      : Promise.resolve();
    return removing.then(function () {
      writeList(entries.filter(function (other) { return other.id !== id; }));
      if (window.kiNames) delete window.kiNames[id];
      if (typeof state !== 'undefined') {
        state.connectedApps = state.connectedApps.filter(function (name) { return name !== entry.name; });
        if (!state.connectedApps.length) state.kiConnected = false;
        if (typeof window.updateStatus === 'function') window.updateStatus();
        if (typeof window.scheduleSave === 'function') window.scheduleSave();
      }
      if (wizard && wizard.lookup && wizard.lookup.id === id) wizard = null;
      redraw();
      toast(t(TEXTS, 'cx_removed', entry.name));
      return true;
    });
  });
});

window._kcxToggle = tarvoHooked('_kcxToggle', function (id) {
  if (typeof window.toggleKiEnabled === 'function') return window.toggleKiEnabled(id);
  return undefined;
});

// The AI drawer's pause switch redraws this section too.
window.tarvoCustomKiRedraw = function () {
  if (!document.getElementById('kcx-section')) return;
  keepName();
  redraw();
};

window.tarvoCustomKi = {
  list: function () { return entries.slice(); },
  // The name of an AI id as the log shows it: a removed connection's says so.
  name: nameOf,
  // The drawer row's status of own connection `id` (null for any other id).
  status: function (id) {
    var entry = findEntry(id);
    return entry ? entryStatus(entry) : null;
  },
  exePath: function () { return exePath; },
  isCustom: function (id) { return !!findEntry(id); },
  nameTaken: nameTaken,
  buildSnippet: buildSnippet,
  templates: TEMPLATES,
  reload: function () {
    entries = readList();
    loadGiven();
    exePath = storedExe();
    findExe().catch(function () { /* no program found: the wizard asks for it when it needs it */ });
    registerNames();
    wizard = null;
    var old = document.getElementById('kcx-section');
    if (old) old.remove();
    redraw();
  },
};

registerNames();
loadGiven();
// Asked once at load; the answer changes nothing here, the entry is built on the page.
invoke('get_tarvo_startbefehl', { kiId: 'tarvo' }).catch(function () { /* the answer is not used; the entry is built on the page */ });
findExe().catch(function () { /* no program found: the wizard asks for it when it needs it */ });
})();
