// The settings panel's core: profile, display, the connected AI apps, the knowledge store
// with its fill bar, and the notes on the MCP server. Later page code adds its own sections
// through the hook list of renderSettingsPanel.
(function () {
'use strict';

// Published on window: _settingsOpenKi, renderSettingsPanel, saveProfile, disconnectKi, tarvoAddSettingsEntry,
//   tarvoRedrawKiChips.
window._settingsOpenKi = _settingsOpenKi;
window.tarvoAddSettingsEntry = tarvoAddSettingsEntry;
window.renderSettingsPanel = tarvoHooked('renderSettingsPanel', renderSettingsPanel, true);
window.saveProfile = saveProfile;
window.disconnectKi = disconnectKi;
window.tarvoRedrawKiChips = tarvoRedrawKiChips;

// The store's limit shown in the panel, in MB of 1,048,576 bytes.
var TARVO_KB_LIMIT_MB = 500;

// The markup of the AI section as last drawn.
var tarvoKiSectionDrawn = '';

var tarvoIconLink = '<svg class="tarvo-icon" viewBox="0 0 16 16" aria-hidden="true"><path d="M6.8 9.2a3 3 0 0 0 4.2 0l2.1-2.1a3 3 0 0 0-4.2-4.2l-.9.9M9.2 6.8a3 3 0 0 0-4.2 0L2.9 8.9a3 3 0 0 0 4.2 4.2l.9-.9" stroke-width="1.4" stroke-linecap="round"/></svg>';

// The pause and resume symbols, drawn: not every system font has the pause sign.
var tarvoIconPause = '<svg viewBox="0 0 10 10" width="9" height="9" aria-label="⏸"><path d="M2.5 1.5v7M7.5 1.5v7" stroke="currentColor" stroke-width="2"/></svg>';
var tarvoIconResume = '<svg viewBox="0 0 10 10" width="9" height="9" aria-label="▶"><path d="M2.5 1.2l6 3.8-6 3.8z" fill="currentColor"/></svg>';

function tarvoSettingsSection(title, inner, id) {
  return '<div class="ip-section set-section"' + (id ? ' id="' + id + '"' : '') + '><div class="ip-section-title">' + htmlText(title) +
    '</div>' + inner + '</div>';
}

function tarvoSettingsExplain(text) {
  return '<p class="set-explain">' + htmlText(text) + '</p>';
}

function tarvoProfileSection() {
  var profile = state.profile || {};
  var field = function (label, id, value) {
    return '<label class="set-field"><span>' + htmlText(label) + '</span><input type="text" id="' + id + '" placeholder="' +
      pathAttr(t(id === 'pf-name' ? 'settings_name_placeholder' : 'settings_role_placeholder')) + '" value="' +
      pathAttr(value || '') + '"></label>';
  };
  var languages = ['Deutsch', 'English'];
  var options = languages.map(function (name) {
    return '<option value="' + pathAttr(name) + '"' + (profile.sprache === name ? ' selected' : '') + '>' + htmlText(name) + '</option>';
  }).join('');
  return tarvoSettingsSection(t('settings_profile_title'), tarvoSettingsExplain(t('settings_profile_explain')) +
    field(t('settings_name'), 'pf-name', profile.name) + field(t('settings_role'), 'pf-beruf', profile.beruf) +
    '<label class="set-field"><span>' + htmlText(t('settings_lang')) + '</span><select id="pf-sprache" ' +
    'onchange="if (typeof onLangChange === \'function\') onLangChange(this.value)">' + options + '</select></label>');
}

function tarvoDisplaySection() {
  return tarvoSettingsSection(t('settings_display_title'), tarvoSettingsExplain(t('settings_tooltips_explain')) +
    '<label class="set-check"><input type="checkbox" id="pf-tooltips"' + (state.tooltipsEnabled !== false ? ' checked' : '') +
    '> <span>' + htmlText(t('settings_tooltips_label')) + '</span></label>');
}

// The AI apps set up, one chip each (tarvoKiClients of the AI drawer's code).
function tarvoKiSection() {
  var apps = window.tarvoKiClients();
  var inner;
  if (apps.length) {
    var chips = apps.map(function (app) {
      var id = app.id;
      var name = app.name;
      var paused = !!id && (state.disabledKi || []).indexOf(id) >= 0;
      // Green only while the AI drawer's row says "verbunden"; otherwise grey with that
      // row's status as its tooltip.
      var status = app.status;
      var waiting = !paused && !(status && status.key === 'ki_connected_label');
      return '<span class="ki-chip' + (paused ? ' paused' : waiting ? ' waiting' : '') + '"' +
        (waiting && status ? ' title="' + pathAttr(status.text) + '"' : '') + '><span class="ki-chip-dot"></span><span class="ki-chip-name">' +
        htmlText(name) + '</span><button class="ki-chip-btn" title="' + pathAttr(t(paused ? 'ki_app_enable' : 'ki_app_pause')) +
        '" onclick="event.stopPropagation(); if (typeof toggleKiEnabled === \'function\') toggleKiEnabled(decodeURIComponent(\'' +
        encStr(id) + '\'))">' + (paused ? tarvoIconResume : tarvoIconPause) + '</button></span>';
    }).join('');
    inner = '<div class="ki-chips">' + chips + '</div><p class="set-hint">' + htmlText(t('settings_ki_status_hint')) + '</p>' +
      '<div class="set-actions"><button class="btn" onclick="_settingsOpenKi()">' + tarvoIconLink + ' ' +
      htmlText(t('settings_ki_change')) + '</button><button class="btn set-danger" onclick="disconnectKi()">' +
      htmlText(t('settings_ki_disconnect')) + '</button></div>';
  } else {
    inner = '<p class="set-explain">' + htmlText(t('settings_ki_none')) + '</p><button class="btn primary" onclick="_settingsOpenKi()">' +
      tarvoIconLink + ' ' + htmlText(t('settings_ki_connect_now')) + '</button>';
  }
  tarvoKiSectionDrawn = tarvoSettingsSection(t('settings_ki_title'), inner, 'set-ki-section');
  return tarvoKiSectionDrawn;
}

// The chips of a drawn settings panel, drawn anew when what they say has changed (after a
// load of the handshakes, while the panel may be open); unchanged, a chip's button keeps
// its focus.
function tarvoRedrawKiChips() {
  var section = document.getElementById('set-ki-section');
  if (!section) return;
  var before = tarvoKiSectionDrawn;
  var html = tarvoKiSection();
  if (html !== before) section.outerHTML = html;
}

function tarvoKnowledgeSection(stats) {
  var size = Number(stats.db_size_bytes) || 0;
  var share = Math.min(100, size / (TARVO_KB_LIMIT_MB * 1048576) * 100);
  var categories = (stats.categories || []).map(function (pair) {
    return Array.isArray(pair) ? pair[0] + ' (' + pair[1] + ')' : String(pair);
  });
  var inner = tarvoSettingsExplain(t('settings_kb_explain')) +
    '<div class="kb-usage"><span id="kb-stats-line">' +
    htmlText(t('settings_kb_used', formatSize(size), Number(stats.total_entries) || 0)) + '</span><span>' +
    htmlText(t('settings_kb_limit', TARVO_KB_LIMIT_MB)) + '</span></div>' +
    '<div class="kb-bar"><div class="kb-bar-fill" id="kb-bar-fill" style="width:' + share.toFixed(2) + '%"></div></div>' +
    (categories.length ? '<div class="kb-cats">' + htmlText(t('settings_kb_categories', categories.join(', '))) + '</div>' : '') +
    '<div class="kb-tools"><input type="text" id="kb-search-input" placeholder="' + pathAttr(t('settings_kb_search_placeholder')) +
    '" onkeydown="if (event.key === \'Enter\' && typeof _searchKbEntries === \'function\') _searchKbEntries()">' +
    '<button class="btn" id="kb-toggle-btn" onclick="if (typeof _toggleKbEntries === \'function\') _toggleKbEntries()">' +
    htmlText(t(kbEntriesVisible ? 'settings_kb_hide_entries' : 'settings_kb_show_entries')) + '</button></div>' +
    '<div id="kb-entries-container" style="display:' + (kbEntriesVisible ? 'block' : 'none') + '"><div class="kb-entries" id="kb-entries">' +
    htmlText(t('settings_kb_no_entries')) + '</div></div>';
  return tarvoSettingsSection(t('settings_kb_title'), inner);
}

// The MCP lines name the program as it runs here: the last part of the running executable's
// path, "tarvo" when the shell cannot tell it.
function tarvoExeName() {
  return tarvoInvoke('get_tarvo_exe').then(function (path) {
    return String(path || '').split(/[\\/]/).pop() || 'tarvo';
  }, function () {
    return 'tarvo';
  });
}

function tarvoMcpSection(exe) {
  return tarvoSettingsSection(t('settings_mcp_title'), tarvoSettingsExplain(t('settings_mcp_explain')) +
    '<div class="set-code-line">' + htmlText(t('settings_mcp_diagnose')) + ' <code>' + tarvoLtrHtml(exe + ' --mcp-test') + '</code></div>' +
    '<div class="set-code-line">' + htmlText(t('settings_mcp_start')) + ' <code>' + tarvoLtrHtml(exe + ' --mcp') + '</code></div>');
}

function _settingsOpenKi() {
  closePanel('settings');
  setTimeout(function () { openPanel('ki'); }, 100);
}

function renderSettingsPanel() {
  var panel = document.getElementById('panel-settings');
  var body = document.getElementById('settings-body');
  if (!body) return Promise.resolve();
  var heading = panel && panel.querySelector('.ip-header h3');
  if (heading) heading.textContent = t('settings_title');
  var buttons = panel ? panel.querySelectorAll('.ip-footer .ip-btn') : [];
  if (buttons[0]) buttons[0].textContent = t('settings_close');
  if (buttons[1]) buttons[1].textContent = t('settings_save');
  var stats = tarvoInvoke('knowledge_stats').then(function (answer) {
    return answer && typeof answer === 'object' ? answer : {};
  }, function () {
    return {};
  });
  return Promise.all([stats, tarvoExeName()]).then(function (found) {
    body.innerHTML = tarvoProfileSection() + tarvoDisplaySection() + tarvoKiSection() + tarvoKnowledgeSection(found[0]) +
      tarvoMcpSection(found[1]);
    if (kbEntriesVisible && typeof window._loadKnowledgeEntries === 'function') return window._loadKnowledgeEntries('');
  });
}

function saveProfile() {
  if (tarvoChangeRefused()) return;
  var tick = document.getElementById('pf-tooltips');
  if (tick) state.tooltipsEnabled = tick.checked;
  state.profile = state.profile || {};
  var fields = [['pf-name', 'name'], ['pf-beruf', 'beruf'], ['pf-sprache', 'sprache']];
  fields.forEach(function (pair) {
    var element = document.getElementById(pair[0]);
    if (element) state.profile[pair[1]] = element.value;
  });
  // "Gespeichert" only once the profile is in the file.
  scheduleSave(t('toast_saved'));
}

function disconnectKi() {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  state.kiConnected = false;
  state.connectedApps = [];
  updateStatus();
  scheduleSave(t('ki_disconnected'));
  return window.renderSettingsPanel();
}
// Adds to the end of the settings drawer, each time it is drawn, a section `id` with a
// title, an explanation and a button `buttonId` that opens the drawer `panel`; the texts are
// asked anew at every drawing (functions returning them).
function tarvoAddSettingsEntry(id, buttonId, panel, texts) {
  tarvoOn('renderSettingsPanel', function () {
    var body = document.getElementById('settings-body');
    if (body && !document.getElementById(id)) {
      body.insertAdjacentHTML('beforeend', '<div class="ip-section set-section" id="' + id + '"><div class="ip-section-title">' +
        htmlText(texts.title()) + '</div>' + tarvoSettingsExplain(texts.explain()) + '<button class="btn" type="button" id="' +
        buttonId + '" onclick="openPanel(\'' + panel + '\')">' + htmlText(texts.button()) + '</button></div>');
    }
  });
}
})();
