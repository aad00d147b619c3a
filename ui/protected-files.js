// The protected files: the drawer panel-protected (pfOpenPanel, pfClosePanel), the sidebar
// button sb-protected-btn and the status-bar badge st-protected. The drawer lists the
// built-in name patterns (switched on or off as a whole), the user's own patterns and the
// ignored names, and stores every change at once with set_protected_files_config; the
// program reads the stored patterns afresh before it resolves a path, so a newly protected
// file is refused to an AI from then on. Patterns and names are drawn as text.
(function () {
'use strict';

// Published on window: pfOpenPanel, pfClosePanel, pfBuiltInPatterns, _pfTexts.
if (window.__TARVO_PF_LOADED) return;
window.__TARVO_PF_LOADED = true;
window.pfOpenPanel = tarvoHooked('pfOpenPanel', pfOpenPanel);
window.pfClosePanel = tarvoHooked('pfClosePanel', pfClosePanel);

// The program's built-in patterns (matched against the lower-cased file name), in its
// order; shown here, applied there.
var PF_BUILT_IN = [
  '.env', '.env.*', '*.env', '*.key', '*.pem', '*.p12', '*.pfx', 'id_rsa', 'id_ed25519', 'id_dsa', '*.pub',
  'credentials.json', 'credentials.yml', 'credentials.yaml', 'secrets.json', 'secrets.yml', 'secrets.yaml',
  'secret.txt', '.htpasswd', '.netrc', '.pgpass', 'config.local.*', 'local.settings.json', '*.passphrase',
  '*passphrase*', '*passwort*', '*password*', '*api_key*', '*apikey*', '*api-key*', '*.token', '*token.txt',
  'wallet.dat', '*.wallet',
];
window.pfBuiltInPatterns = PF_BUILT_IN.slice();

// The drawer's own texts (ui/texts/<lang>.json, table "protected").
window._pfTexts = tarvoFillTexts(window._pfTexts || {}, 'protected');
var texts = window._pfTexts;

var PF_LOCK_ICON = '<svg class="sb-ico" viewBox="0 0 16 16" aria-hidden="true"><rect x="3" y="7" width="10" height="7.5" rx="1.2" ' +
  'fill="none" stroke="currentColor"/><path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2" fill="none" stroke="currentColor"/></svg>';

// The stored setting as last read or written.
var config = { patterns: [], useDefaults: true, ignored: [] };

function textList(value) {
  return Array.isArray(value) ? value.filter(function (item) { return typeof item === 'string'; }) : [];
}

function fromState(stored) {
  var pf = stored && typeof stored === 'object' ? stored.protected_files : null;
  if (!pf || typeof pf !== 'object') return { patterns: [], useDefaults: true, ignored: [] };
  return { patterns: textList(pf.patterns), useDefaults: typeof pf.useDefaults === 'boolean' ? pf.useDefaults : true, ignored: textList(pf.ignored) };
}

// A change stored meanwhile is not undone by an answer asked for before it
// (tarvoAskAfterChanges).
function readConfig() {
  return tarvoAskAfterChanges(function () { return tarvoInvoke('load_state'); }).then(function (text) {
    var stored = typeof text === 'string' ? JSON.parse(text) : text;
    config = fromState(stored);
    return config;
  }).catch(function () { return config; });
}

function activeCount() {
  return config.patterns.length + (config.useDefaults ? PF_BUILT_IN.length : 0);
}

function el(tag, className, text) {
  var element = document.createElement(tag);
  if (className) element.className = className;
  if (text != null) element.textContent = String(text);
  return element;
}

// --- Sidebar button and status-bar badge ------------------------------------------------

// The badge is the one count of protected patterns: the menu page's tile shows its text,
// and is drawn anew with it.
function drawBadge() {
  var badge = document.getElementById('st-protected');
  if (!badge) return;
  badge.textContent = t(texts, 'badge', activeCount());
  badge.title = t(texts, 'badge_tooltip');
  if (typeof window.TARVO_MENU_REFRESH === 'function') window.TARVO_MENU_REFRESH();
}

function drawButton() {
  var label = document.getElementById('sb-btn-protected');
  var button = document.getElementById('sb-protected-btn');
  if (label) label.textContent = t(texts, 'title');
  if (button) button.title = t(texts, 'title') + ' – ' + t(texts, 'explain_short');
}

function install() {
  var ki = document.getElementById('sb-ki-btn');
  if (ki && !document.getElementById('sb-protected-btn')) {
    var button = el('button', 'sb-btn');
    button.id = 'sb-protected-btn';
    button.type = 'button';
    button.innerHTML = PF_LOCK_ICON;
    var label = el('span', null, t(texts, 'title'));
    label.id = 'sb-btn-protected';
    button.appendChild(label);
    button.addEventListener('click', function () { pfOpenPanel(); });
    ki.parentNode.insertBefore(button, ki);
  }
  var files = document.getElementById('st-files');
  if (files && !document.getElementById('st-protected')) {
    var badge = el('span', 'st-protected');
    badge.id = 'st-protected';
    badge.setAttribute('role', 'button');
    badge.tabIndex = 0;
    badge.style.cursor = 'pointer';
    badge.addEventListener('click', function () { pfOpenPanel(); });
    badge.addEventListener('keydown', function (e) { if (e.key === 'Enter') pfOpenPanel(); });
    var separator = el('span', 'st-sep');
    separator.id = 'st-protected-sep';
    files.parentNode.insertBefore(badge, files);
    files.parentNode.insertBefore(separator, files);
  }
  drawButton();
  drawBadge();
  readConfig().then(drawBadge);
}

// --- The drawer ---------------------------------------------------------------------------

function makeDrawer() {
  var panel = tarvoMakeDrawer('protected', 'pf-body');
  panel.querySelectorAll('.ip-close, .ip-footer .ip-btn').forEach(function (button) { button.setAttribute('onclick', 'pfClosePanel()'); });
  return panel;
}

// Stores `next`; resolves true once stored. Refused, like every change, while the stored
// state is not loaded: the drawer then shows what it read, not what is stored.
function store(next) {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  return tarvoChangeWrite(function () {
    return tarvoInvoke('set_protected_files_config', { patterns: next.patterns, useDefaults: next.useDefaults, ignored: next.ignored });
  }).then(function () {
    config = next;
    drawBadge();
    render();
    showToast(t(texts, 'saved'));
    // The rows show the program's levels, which the new patterns change.
    if (typeof window.tarvoRefreshShownLevels === 'function') window.tarvoRefreshShownLevels();
    return true;
  }, function (error) {
    showToast(t(texts, 'save_failed') + ' ' + tarvoErrorText(error), true);
    return false;
  });
}

// A pattern or name as a chip; it reads left to right also in a right-to-left page.
function chip(text, removable, onRemove) {
  var item = el('span', 'pf-chip');
  item.appendChild(tarvoLtrPiece(text));
  if (removable) {
    var remove = el('button', 'pf-chip-del', '✕');
    remove.type = 'button';
    remove.title = t(texts, 'remove');
    remove.setAttribute('aria-label', t(texts, 'remove') + t('label_sep') + text);
    remove.addEventListener('click', onRemove);
    item.appendChild(remove);
  }
  return item;
}

// A list of removable entries with a field and an add button below; `key` is "patterns"
// or "ignored".
function editableList(key, idPrefix) {
  var wrap = el('div', 'pf-edit');
  var list = el('div', 'pf-chips');
  list.id = idPrefix + '-list';
  if (!config[key].length) list.appendChild(el('span', 'pf-empty', t(texts, key === 'patterns' ? 'no_patterns' : 'no_ignored')));
  config[key].forEach(function (entry, index) {
    list.appendChild(chip(entry, true, function () {
      var next = { patterns: config.patterns.slice(), useDefaults: config.useDefaults, ignored: config.ignored.slice() };
      next[key].splice(index, 1);
      store(next);
    }));
  });
  var row = el('div', 'pf-add');
  var field = el('input');
  field.type = 'text';
  field.dir = 'ltr';
  field.id = idPrefix + '-input';
  field.placeholder = t(texts, key === 'patterns' ? 'pattern_placeholder' : 'ignored_placeholder');
  field.setAttribute('aria-label', field.placeholder);
  var add = el('button', 'btn', t(texts, 'add'));
  add.type = 'button';
  add.id = idPrefix + '-add';
  var adding = function () {
    var value = field.value.trim();
    if (!value) return;
    if (config[key].indexOf(value) >= 0) {
      showToast(t(texts, 'exists'));
      return;
    }
    var next = { patterns: config.patterns.slice(), useDefaults: config.useDefaults, ignored: config.ignored.slice() };
    next[key].push(value);
    store(next);
  };
  add.addEventListener('click', adding);
  field.addEventListener('keydown', function (e) { if (e.key === 'Enter') adding(); });
  row.appendChild(field);
  row.appendChild(add);
  wrap.appendChild(list);
  wrap.appendChild(row);
  return wrap;
}

function section(title, explain) {
  var part = tarvoDrawerSection(title);
  if (explain) part.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph, explain));
  return part;
}

function render() {
  var body = document.getElementById('pf-body');
  if (!body) return;
  tarvoDrawerFrame('protected', t(texts, 'title'), t(texts, 'close'));
  body.textContent = '';
  body.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph, t(texts, 'explain')));

  var own = section(t(texts, 'own_title'), t(texts, 'own_explain'));
  own.appendChild(editableList('patterns', 'pf-pattern'));

  var builtIn = section(t(texts, 'builtin_title'), t(texts, 'builtin_explain'));
  var toggle = el('label', 'set-check');
  var tick = el('input');
  tick.type = 'checkbox';
  tick.id = 'pf-use-defaults';
  tick.checked = config.useDefaults;
  tick.addEventListener('change', function () {
    store({ patterns: config.patterns.slice(), useDefaults: tick.checked, ignored: config.ignored.slice() }).then(function (stored) {
      // Not stored: the tick shows the stored setting again.
      if (!stored) tick.checked = config.useDefaults;
    });
  });
  toggle.appendChild(tick);
  toggle.appendChild(el('span', null, t(texts, 'use_defaults', PF_BUILT_IN.length)));
  builtIn.appendChild(toggle);
  var defaults = el('div', 'pf-chips pf-builtin' + (config.useDefaults ? '' : ' pf-off'));
  defaults.id = 'pf-builtin-list';
  PF_BUILT_IN.forEach(function (pattern) { defaults.appendChild(chip(pattern, false)); });
  builtIn.appendChild(defaults);

  var ignored = section(t(texts, 'ignored_title'), t(texts, 'ignored_explain'));
  ignored.appendChild(editableList('ignored', 'pf-ignored'));

  [own, builtIn, ignored].forEach(function (part) { body.appendChild(part); });
}

function pfOpenPanel() {
  var panel = makeDrawer();
  ['ki', 'settings', 'apps'].forEach(function (id) { closePanel(id); });
  render();
  panel.classList.add('open');
  // The close button takes the focus at once, before the slide has begun.
  var close = panel.querySelector('.ip-close');
  if (close) close.focus({ preventScroll: true });
  return readConfig().then(function () {
    drawBadge();
    render();
  });
}

function pfClosePanel() {
  var panel = document.getElementById('panel-protected');
  if (panel) panel.classList.remove('open');
}

// Opening another drawer closes this one.
tarvoBefore('openPanel', function () { window.pfClosePanel(); });

// The drawer's style; the theme restyles the chips' colours through the tokens.
(function addStyles() {
  var style = el('style');
  style.id = 'pf-styles';
  style.textContent = [
    '.pf-chips { display: flex; flex-wrap: wrap; gap: 6px; margin: 6px 0; }',
    '.pf-chip { display: inline-flex; align-items: center; gap: 4px; padding: 2px 8px; border-radius: 999px; font-size: 12px;',
    '  font-family: ui-monospace, monospace; background: var(--surface2); border: 1px solid var(--border); color: var(--txt); }',
    '.pf-builtin.pf-off .pf-chip { opacity: .45; text-decoration: line-through; }',
    '.pf-chip-del { border: none; background: transparent; cursor: pointer; color: var(--txt3); padding: 0 2px; }',
    '.pf-chip-del:hover { color: var(--red); }',
    '.pf-empty { font-size: 12px; color: var(--txt3); }',
    '.pf-add { display: flex; gap: 6px; margin-top: 4px; }',
    '.pf-add input { flex: 1; min-width: 0; padding: 5px 8px; border: 1px solid var(--border); border-radius: var(--radius); }',
    '.st-protected { cursor: pointer; }',
  ].join('\n');
  document.head.appendChild(style);
})();

makeDrawer();
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install);
else install();
// A language change relabels the button, the badge and an open drawer.
tarvoOn('renderI18nElements', function () {
  drawButton();
  drawBadge();
  var panel = document.getElementById('panel-protected');
  if (panel && panel.classList.contains('open')) render();
});
})();
