// The settings panel's core: profile, display, the connected AI apps, the knowledge store
// with its fill bar, and the notes on the MCP server. Later page code adds its own sections
// by wrapping renderSettingsPanel.
(function () {
'use strict';

// Published on window: _settingsOpenKi, renderSettingsPanel, saveProfile, disconnectKi.
window._settingsOpenKi = _settingsOpenKi;
window.renderSettingsPanel = renderSettingsPanel;
window.saveProfile = saveProfile;
window.disconnectKi = disconnectKi;

tarvoAddTexts({
  de: {
    settings_title: 'Einstellungen', settings_close: 'Schließen', settings_save: 'Speichern',
    settings_profile_title: 'Dein Profil',
    settings_profile_explain: 'Diese Angaben sind freiwillig. Sie helfen der KI, dich besser zu verstehen. Die Daten bleiben auf deinem PC.',
    settings_name: 'Name', settings_role: 'Beruf / Rolle', settings_name_placeholder: 'Optional',
    settings_role_placeholder: 'Optional', settings_lang: 'Sprache',
    settings_display_title: 'Anzeige',
    settings_tooltips_explain: 'Zeigt kurze Erklärungen wenn du mit der Maus über Buttons fährst. Hilfreich zum Kennenlernen der App.',
    settings_tooltips_label: 'Hinweise bei Buttons anzeigen',
    settings_ki_title: 'Verbundene KI-Apps', ki_app_pause: 'KI pausieren', ki_app_enable: 'KI aktivieren',
    settings_ki_status_hint: 'Starte die KI-App neu, falls die Verbindung nicht aktiv ist.',
    settings_ki_change: 'ändern', settings_ki_disconnect: 'Verbindung trennen', settings_ki_none: 'Keine KI verbunden.',
    settings_ki_connect_now: 'Jetzt verbinden',
    settings_kb_title: 'Wissensspeicher',
    settings_kb_explain: 'Tarvo speichert Wissen aus deinen Projekten lokal auf deinem PC – nicht in der Cloud. Die KI kann Wissen direkt in den Speicher schreiben und lesen.',
    settings_kb_used: function (size, count) { return 'Belegt: ' + size + ' (' + count + ' Einträge)'; },
    settings_kb_limit: function (mb) { return 'Limit: ' + mb + ' MB'; },
    settings_kb_categories: function (list) { return 'Kategorien: ' + list; },
    settings_kb_search_placeholder: 'Einträge durchsuchen...',
    settings_kb_show_entries: 'Einträge anzeigen', settings_kb_hide_entries: 'Einträge verbergen',
    settings_kb_no_entries: 'Noch keine Einträge. Die KI speichert automatisch Wissen, wenn du es ihr erlaubst.',
    settings_mcp_title: 'MCP-Server',
    settings_mcp_explain: 'Der MCP-Server erlaubt KI-Apps, auf deine Tarvo-Dateien zuzugreifen – gemäß deiner Ampel-Einstellungen.',
    settings_mcp_diagnose: 'Diagnose:', settings_mcp_start: 'Server starten:',
    toast_saved: 'Gespeichert', ki_disconnected: 'KI-Verbindung getrennt',
  },
  en: {
    settings_title: 'Settings', settings_close: 'Close', settings_save: 'Save',
    settings_profile_title: 'Your profile',
    settings_profile_explain: 'These details are optional. They help the AI understand you better. The data stays on your PC.',
    settings_name: 'Name', settings_role: 'Job / role', settings_name_placeholder: 'Optional',
    settings_role_placeholder: 'Optional', settings_lang: 'Language',
    settings_display_title: 'Display',
    settings_tooltips_explain: 'Shows short explanations when you move the mouse over buttons. Helpful for getting to know the app.',
    settings_tooltips_label: 'Show hints on buttons',
    settings_ki_title: 'Connected AI apps', ki_app_pause: 'Pause AI', ki_app_enable: 'Enable AI',
    settings_ki_status_hint: 'Restart the AI app if the connection is not active.',
    settings_ki_change: 'change', settings_ki_disconnect: 'Disconnect', settings_ki_none: 'No AI connected.',
    settings_ki_connect_now: 'Connect now',
    settings_kb_title: 'Knowledge store',
    settings_kb_explain: 'Tarvo stores knowledge from your projects locally on your PC – not in the cloud. The AI can write knowledge into the store and read it directly.',
    settings_kb_used: function (size, count) { return 'Used: ' + size + ' (' + count + ' entries)'; },
    settings_kb_limit: function (mb) { return 'Limit: ' + mb + ' MB'; },
    settings_kb_categories: function (list) { return 'Categories: ' + list; },
    settings_kb_search_placeholder: 'Search entries...',
    settings_kb_show_entries: 'Show entries', settings_kb_hide_entries: 'Hide entries',
    settings_kb_no_entries: 'No entries yet. The AI stores knowledge automatically when you allow it.',
    settings_mcp_title: 'MCP server',
    settings_mcp_explain: 'The MCP server lets AI apps reach your Tarvo files – according to your traffic-light settings.',
    settings_mcp_diagnose: 'Diagnosis:', settings_mcp_start: 'Start server:',
    toast_saved: 'Saved', ki_disconnected: 'AI disconnected',
  },
});

// The store's limit shown in the panel, in MB of 1,048,576 bytes.
var TARVO_KB_LIMIT_MB = 500;

var tarvoIconLink = '<svg class="tarvo-icon" viewBox="0 0 16 16" aria-hidden="true"><path d="M6.8 9.2a3 3 0 0 0 4.2 0l2.1-2.1a3 3 0 0 0-4.2-4.2l-.9.9M9.2 6.8a3 3 0 0 0-4.2 0L2.9 8.9a3 3 0 0 0 4.2 4.2l.9-.9" stroke-width="1.4" stroke-linecap="round"/></svg>';

// The pause and resume symbols, drawn: not every system font has the pause sign.
var tarvoIconPause = '<svg viewBox="0 0 10 10" width="9" height="9" aria-label="⏸"><path d="M2.5 1.5v7M7.5 1.5v7" stroke="currentColor" stroke-width="2"/></svg>';
var tarvoIconResume = '<svg viewBox="0 0 10 10" width="9" height="9" aria-label="▶"><path d="M2.5 1.2l6 3.8-6 3.8z" fill="currentColor"/></svg>';

function tarvoSettingsSection(title, inner) {
  return '<div class="ip-section set-section"><div class="ip-section-title">' + htmlText(title) + '</div>' + inner + '</div>';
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

function tarvoKiSection() {
  var apps = Array.isArray(state.connectedApps) ? state.connectedApps : [];
  var inner;
  if (state.kiConnected === true && apps.length) {
    var chips = apps.map(function (name) {
      var id = typeof window.getKiIdByName === 'function' ? window.getKiIdByName(name) : '';
      var paused = !!id && (state.disabledKi || []).indexOf(id) >= 0;
      return '<span class="ki-chip' + (paused ? ' paused' : '') + '"><span class="ki-chip-dot"></span><span class="ki-chip-name">' +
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
  return tarvoSettingsSection(t('settings_ki_title'), inner);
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

function tarvoMcpSection() {
  return tarvoSettingsSection(t('settings_mcp_title'), tarvoSettingsExplain(t('settings_mcp_explain')) +
    '<div class="set-code-line">' + htmlText(t('settings_mcp_diagnose')) + ' <code>tarvo.exe --mcp-test</code></div>' +
    '<div class="set-code-line">' + htmlText(t('settings_mcp_start')) + ' <code>tarvo.exe --mcp</code></div>');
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
  return tarvoInvoke('knowledge_stats').then(function (stats) {
    return stats && typeof stats === 'object' ? stats : {};
  }, function () {
    return {};
  }).then(function (stats) {
    body.innerHTML = tarvoProfileSection() + tarvoDisplaySection() + tarvoKiSection() + tarvoKnowledgeSection(stats) + tarvoMcpSection();
    if (kbEntriesVisible && typeof window._loadKnowledgeEntries === 'function') return window._loadKnowledgeEntries('');
  });
}

function saveProfile() {
  var tick = document.getElementById('pf-tooltips');
  if (tick) state.tooltipsEnabled = tick.checked;
  state.profile = state.profile || {};
  var fields = [['pf-name', 'name'], ['pf-beruf', 'beruf'], ['pf-sprache', 'sprache']];
  fields.forEach(function (pair) {
    var element = document.getElementById(pair[0]);
    if (element) state.profile[pair[1]] = element.value;
  });
  scheduleSave();
  showToast(t('toast_saved'));
}

function disconnectKi() {
  state.kiConnected = false;
  state.connectedApps = [];
  var dot = document.getElementById('st-dot');
  if (dot) dot.className = 'st-dot off';
  var conn = document.getElementById('st-conn');
  if (conn) conn.textContent = t('st_no_ki');
  scheduleSave();
  var drawn = window.renderSettingsPanel();
  showToast(t('ki_disconnected'));
  return drawn;
}
})();
