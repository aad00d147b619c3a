// The help drawer panel-help: made at load, opened by openPanel('help') and by the title
// bar's Help menu, filled by renderHelpPanel from the per-language table _helpTexts
// (language, else English, else German, else the key). Every level entry is an element
// of class help-level with its level in data-level; the closing block (brand and version)
// is the body's first block whose inline style centres its text. Later page code inserts
// entries and blocks relative to those two marks. The drawer helpers here serve the
// privacy drawer too.
(function () {
'use strict';

// Published on window: tarvoDrawerElement, tarvoMakeDrawer, tarvoDrawerFrame, tarvoDrawerSection,
//   tarvoDrawerEntries, tarvoDrawerLines, _ht, renderHelpPanel, tarvoOwnDrawer,
//   tarvoDrawerParagraph, _helpTexts.
// Variables (assigned below; other files may set them too): tarvoDrawerParagraph, _helpTexts.
window.tarvoDrawerElement = tarvoDrawerElement;
window.tarvoMakeDrawer = tarvoMakeDrawer;
window.tarvoDrawerFrame = tarvoDrawerFrame;
window.tarvoDrawerSection = tarvoDrawerSection;
window.tarvoDrawerEntries = tarvoDrawerEntries;
window.tarvoDrawerLines = tarvoDrawerLines;
window._ht = _ht;
window.renderHelpPanel = tarvoHooked('renderHelpPanel', renderHelpPanel);
window.tarvoOwnDrawer = tarvoOwnDrawer;

// An element with an inline style and a plain text; the texts never become markup.
function tarvoDrawerElement(tag, css, text) {
  var element = document.createElement(tag);
  if (css) element.style.cssText = css;
  if (text != null) element.textContent = text;
  return element;
}

// A drawer after the panel convention, appended to the page: header with title and close
// button, body `bodyId`, footer with one button; both buttons call closePanel(id).
function tarvoMakeDrawer(id, bodyId) {
  var existing = document.getElementById('panel-' + id);
  if (existing) return existing;
  var close = 'closePanel(\'' + id + '\')';
  var panel = document.createElement('div');
  panel.className = 'inner-panel';
  panel.id = 'panel-' + id;
  panel.innerHTML = '<div class="ip-header"><h3></h3><button class="ip-close" onclick="' + close + '">✕</button></div>' +
    '<div class="ip-body" id="' + bodyId + '"></div>' +
    '<div class="ip-footer"><button class="ip-btn" onclick="' + close + '"></button></div>';
  document.body.appendChild(panel);
  return panel;
}

// Header title and footer button of a drawer.
function tarvoDrawerFrame(id, title, closeLabel) {
  var heading = document.querySelector('#panel-' + id + ' .ip-header h3');
  var button = document.querySelector('#panel-' + id + ' .ip-footer .ip-btn');
  if (heading) heading.textContent = title;
  if (button) button.textContent = closeLabel;
}

// A body section: .ip-section with its .ip-section-title.
function tarvoDrawerSection(title) {
  var section = tarvoDrawerElement('div', '');
  section.className = 'ip-section';
  var heading = tarvoDrawerElement('div', '', title);
  heading.className = 'ip-section-title';
  section.appendChild(heading);
  return section;
}

window.tarvoDrawerParagraph = 'margin:0 0 8px;font-size:12.5px;line-height:1.55;color:var(--txt2)';

// Appends to `section` a bold title and a paragraph for each [title key, text key] pair,
// the texts those of `table`.
function tarvoDrawerEntries(section, table, pairs) {
  pairs.forEach(function (pair) {
    section.appendChild(tarvoDrawerElement('div', 'font-weight:600;font-size:13px;margin:0 0 2px', t(table, pair[0])));
    section.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph, t(table, pair[1])));
  });
}

// Appends to `section` one short line per key of `table`, led by `mark`.
function tarvoDrawerLines(section, table, mark, keys) {
  keys.forEach(function (key) {
    section.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph + ';margin:0 0 4px', mark + t(table, key)));
  });
}

// The drawer's own texts (ui/texts/<lang>.json, table "help"); entries another file set
// earlier win.
window._helpTexts = tarvoFillTexts(window._helpTexts || {}, 'help');

// Other scripts name the drawer's lookup.
function _ht(key) {
  return t(_helpTexts, key);
}

// The program's version as the shell reports it, asked once.
var tarvoVersionAnswer = null;
function tarvoProgramVersion() {
  if (!tarvoVersionAnswer) {
    var bridge = window.__TARVO__;
    var ask = bridge && bridge.app && typeof bridge.app.getVersion === 'function' ? bridge.app.getVersion() : null;
    tarvoVersionAnswer = Promise.resolve(ask).then(function (v) { return typeof v === 'string' ? v : ''; }, function () { return ''; });
  }
  return tarvoVersionAnswer;
}

var TARVO_HELP_LEVELS = ['red', 'yellow', 'orange', 'green'];

function tarvoHelpLevel(level) {
  var entry = tarvoDrawerElement('div', 'display:flex;gap:10px;align-items:flex-start;margin:0 0 10px');
  entry.className = 'help-level help-ampel-item';
  entry.setAttribute('data-level', level);
  var dot = tarvoDrawerElement('span', 'flex:none;width:12px;height:12px;margin-top:3px;border-radius:50%;background:var(--' + level + ')');
  dot.className = 'help-ampel-dot';
  var words = tarvoDrawerElement('div', 'min-width:0');
  words.appendChild(tarvoDrawerElement('div', 'font-weight:600;font-size:13px;color:var(--' + level + ')', t(_helpTexts, 's3_' + level + '_title')));
  words.appendChild(tarvoDrawerElement('div', tarvoDrawerParagraph + ';margin:2px 0 0', t(_helpTexts, 's3_' + level + '_text')));
  entry.appendChild(dot);
  entry.appendChild(words);
  return entry;
}

function renderHelpPanel() {
  var body = document.getElementById('help-body');
  if (!body) return;
  tarvoDrawerFrame('help', t(_helpTexts, 'title'), t(_helpTexts, 'close'));
  body.textContent = '';
  var para = function (key) { return tarvoDrawerElement('p', tarvoDrawerParagraph, t(_helpTexts, key)); };

  var about = tarvoDrawerSection(t(_helpTexts, 's1_title'));
  about.appendChild(para('s1_text'));

  var steps = tarvoDrawerSection(t(_helpTexts, 's2_title'));
  tarvoDrawerEntries(steps, _helpTexts, [1, 2, 3].map(function (n) { return ['s2_step' + n + '_title', 's2_step' + n + '_text']; }));

  var levels = tarvoDrawerSection(t(_helpTexts, 's3_title'));
  levels.appendChild(para('s3_intro'));
  TARVO_HELP_LEVELS.forEach(function (level) { levels.appendChild(tarvoHelpLevel(level)); });
  var inherit = tarvoDrawerElement('div', 'margin-top:4px;padding:8px 10px;font-size:12px;line-height:1.5;color:var(--txt2);' +
    'background:var(--surface2);border:1px solid var(--border);border-radius:var(--radius)', t(_helpTexts, 's3_inherit'));
  inherit.className = 'help-inherit';
  levels.appendChild(inherit);

  var projects = tarvoDrawerSection(t(_helpTexts, 's4_title'));
  projects.appendChild(para('s4_text'));
  ['s4_step1', 's4_step2', 's4_step3'].forEach(function (key) { projects.appendChild(para(key)); });

  var knowledge = tarvoDrawerSection(t(_helpTexts, 's5_title'));
  knowledge.appendChild(para('s5_text'));

  var local = tarvoDrawerSection(t(_helpTexts, 's6_title'));
  local.appendChild(para('s6_text'));

  var tips = tarvoDrawerSection(t(_helpTexts, 's7_title'));
  tarvoDrawerLines(tips, _helpTexts, '• ', ['s7_tip1', 's7_tip2', 's7_tip3', 's7_tip4', 's7_tip5']);

  var closing = tarvoDrawerElement('div', 'text-align:center;margin:18px 0 6px;padding-top:12px;border-top:1px solid var(--border-lt)');
  closing.appendChild(tarvoDrawerElement('div', 'font-weight:700;font-size:15px;color:var(--accent)', t(_helpTexts, 'info_brand')));
  var version = tarvoDrawerElement('div', 'font-size:11px;color:var(--txt3);margin-top:2px', t(_helpTexts, 'info_version'));
  version.className = 'help-version';
  closing.appendChild(version);
  tarvoProgramVersion().then(function (number) {
    if (number && version.isConnected) version.textContent = t(_helpTexts, 'info_version') + ' ' + number;
  });

  [about, steps, levels, projects, knowledge, local, tips, closing].forEach(function (block) { body.appendChild(block); });
}

tarvoMakeDrawer('help', 'help-body');

// The hooks by which a drawer owns `id`: openPanel(id) first closes the drawers in
// `closes`, draws it with the renderer of that global name and opens it; any other id
// first closes it and goes on down the list; closePanel(id) closes it. A renderer that is
// not loaded leaves the drawer as it is drawn.
function tarvoOwnDrawer(id, closes, rendererName) {
  tarvoInstead('openPanel', function (asked) {
    if (asked !== id) {
      closePanel(id);
      return undefined;
    }
    closes.forEach(function (other) { closePanel(other); });
    if (typeof window[rendererName] === 'function') window[rendererName]();
    document.getElementById('panel-' + id).classList.add('open');
    return tarvoTaken(undefined);
  });
  tarvoInstead('closePanel', function (asked) {
    if (asked !== id) return undefined;
    document.getElementById('panel-' + id).classList.remove('open');
    return tarvoTaken(undefined);
  });
}

tarvoOwnDrawer('help', ['help', 'ki', 'settings'], 'renderHelpPanel');

(function takeHelpMenu() {
  var menu = document.getElementById('tb-menu-help');
  if (menu) menu.setAttribute('onclick', 'openPanel(\'help\')');
})();
})();
