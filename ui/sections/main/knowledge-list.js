// The knowledge entry list inside the settings panel's knowledge section: unfolded by the
// button kb-toggle-btn, searched (full text in the store) from kb-search-input, one row
// per entry with its delete button kb-del-btn. Titles, categories and contents are drawn as
// text.
(function () {
'use strict';

// Published on window: _loadKnowledgeEntries, _toggleKbEntries, _searchKbEntries, _deleteKbEntry.
window._loadKnowledgeEntries = tarvoHooked('_loadKnowledgeEntries', _loadKnowledgeEntries, true);
window._toggleKbEntries = _toggleKbEntries;
window._searchKbEntries = _searchKbEntries;
window._deleteKbEntry = _deleteKbEntry;

// As many entries as the panel asks the store for.
var TARVO_KB_LIST_LIMIT = 100;
// The length of the content's preview in a row, in characters.
var TARVO_KB_PREVIEW = 160;

function tarvoKbElement(tag, className, text) {
  var element = document.createElement(tag);
  if (className) element.className = className;
  if (text != null) element.textContent = String(text);
  return element;
}

function tarvoKbRow(entry) {
  var row = tarvoKbElement('div', 'kb-entry');
  row.setAttribute('data-id', String(entry.id));
  var words = tarvoKbElement('div', 'kb-entry-text');
  words.style.cssText = 'flex:1;min-width:0';
  var head = tarvoKbElement('div', 'kb-entry-title', entry.title || '');
  head.style.cssText = 'font-weight:600;font-size:12.5px;overflow-wrap:anywhere';
  var meta = [entry.category, entry.updated_at || entry.created_at].filter(function (part) { return part; }).join(' · ');
  var line = tarvoKbElement('div', 'kb-entry-meta', meta);
  line.style.cssText = 'font-size:11px;color:var(--txt3)';
  var content = String(entry.content || '');
  var preview = tarvoKbElement('div', 'kb-entry-content',
    content.length > TARVO_KB_PREVIEW ? content.slice(0, TARVO_KB_PREVIEW) + '…' : content);
  preview.style.cssText = 'font-size:12px;color:var(--txt2);white-space:pre-wrap;overflow-wrap:anywhere';
  words.appendChild(head);
  if (meta) words.appendChild(line);
  if (content) words.appendChild(preview);
  var remove = tarvoKbElement('button', 'kb-del-btn', '✕');
  remove.type = 'button';
  remove.title = t('delete_entry');
  remove.setAttribute('aria-label', t('delete_entry'));
  remove.addEventListener('click', function () { _deleteKbEntry(entry.id); });
  row.appendChild(words);
  row.appendChild(remove);
  return row;
}

// Fills kb-entries with the store's entries matching `search` (all when empty); resolves
// once the list is drawn. A failing store leaves the list with its notice.
function _loadKnowledgeEntries(search) {
  var list = document.getElementById('kb-entries');
  if (!list) return Promise.resolve();
  var wanted = String(search == null ? '' : search).trim();
  return tarvoInvoke('knowledge_query', { search: wanted, category: null, limit: TARVO_KB_LIST_LIMIT }).then(function (entries) {
    return Array.isArray(entries) ? entries : [];
  }, function (error) {
    console.error('[TARVO] Wissensspeicher lesen:', error);
    return [];
  }).then(function (entries) {
    var target = document.getElementById('kb-entries');
    if (!target) return;
    target.textContent = '';
    if (!entries.length) {
      target.textContent = t('settings_kb_no_entries');
      return;
    }
    entries.forEach(function (entry) { target.appendChild(tarvoKbRow(entry)); });
  });
}

function tarvoKbSearchText() {
  var field = document.getElementById('kb-search-input');
  return field ? field.value : '';
}

function tarvoKbShow(visible) {
  kbEntriesVisible = visible;
  var container = document.getElementById('kb-entries-container');
  if (container) container.style.display = visible ? 'block' : 'none';
  var button = document.getElementById('kb-toggle-btn');
  if (button) button.textContent = t(visible ? 'settings_kb_hide_entries' : 'settings_kb_show_entries');
}

function _toggleKbEntries() {
  tarvoKbShow(!kbEntriesVisible);
  return kbEntriesVisible ? _loadKnowledgeEntries(tarvoKbSearchText()) : Promise.resolve();
}

// A search unfolds the list.
function _searchKbEntries() {
  tarvoKbShow(true);
  return _loadKnowledgeEntries(tarvoKbSearchText());
}

function tarvoKbStatsLine() {
  return tarvoInvoke('knowledge_stats').then(function (stats) {
    var line = document.getElementById('kb-stats-line');
    if (line && stats) line.textContent = t('settings_kb_used', formatSize(Number(stats.db_size_bytes) || 0), Number(stats.total_entries) || 0);
  }, function () { /* the line keeps its last figures; the list itself says when the store fails */ });
}

function _deleteKbEntry(id) {
  return tarvoInvoke('knowledge_delete', { id: Number(id) }).then(function () {
    showToast(t('settings_kb_entry_deleted'));
    return Promise.all([_loadKnowledgeEntries(tarvoKbSearchText()), tarvoKbStatsLine()]);
  }, function (error) {
    showToast(t('error_prefix') + tarvoErrorText(error), true);
  });
}
})();
