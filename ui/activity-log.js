// The activity log: the drawer panel-activitylog (openPanel('activitylog')) with the log's
// settings, the check of its hash chain, clearing it after a question, and its entries
// newest first; and the Settings entry activitylog-entry that opens it. While the team
// policy forces the log, its switches are locked and clearing is refused by the program,
// whose answer is shown. Entries are drawn as text, each with the level its path had and a
// mark when the call was refused or failed, and the AI app by its name.
(function () {
'use strict';

// Published on window: _activityLogTexts, tarvoActivityLogReload, tarvoActivityLogOpened.
if (window.__TARVO_AL_LOADED) return;
window.__TARVO_AL_LOADED = true;

// The drawer's own texts (ui/texts/<lang>.json, table "activitylog").
window._activityLogTexts = tarvoFillTexts(window._activityLogTexts || {}, 'activitylog');
var texts = window._activityLogTexts;

// As many entries as the drawer asks for; the choices of days to keep (0: all).
var AL_LIMIT = 500;
var AL_KEEP_CHOICES = [0, 7, 30, 90, 365];

var AL_LOCK_ICON = '<svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.4">' +
  '<rect x="3" y="7" width="10" height="7.5" rx="1.2"/><path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2"/></svg>';

function el(tag, className, text) {
  var element = document.createElement(tag);
  if (className) element.className = className;
  if (text != null) element.textContent = String(text);
  return element;
}

// The settings as the program answered them last, and the check's last result line.
var config = null;
var checked = null;

function makeDrawer() {
  var panel = document.getElementById('panel-activitylog');
  if (panel) return panel;
  panel = el('div', 'inner-panel');
  panel.id = 'panel-activitylog';
  var header = el('div', 'ip-header');
  var back = el('button', 'al-back', '‹');
  back.type = 'button';
  back.setAttribute('onclick', 'openPanel(\'settings\')');
  header.appendChild(back);
  header.appendChild(el('h3'));
  var close = el('button', 'ip-close', '✕');
  close.setAttribute('onclick', 'openPanel(\'settings\')');
  header.appendChild(close);
  var body = el('div', 'ip-body');
  body.id = 'activitylog-body';
  panel.appendChild(header);
  panel.appendChild(body);
  document.body.appendChild(panel);
  return panel;
}

function setConfig(change) {
  return tarvoInvoke('set_activity_log_config', change).then(function () {
    showToast(t(texts, 'saved'));
    return reload();
  }, function (error) {
    showToast(t('error_prefix') + tarvoErrorText(error), true);
    return reload();
  });
}

function switchRow(id, label, on, locked, onChange) {
  var row = el('label', 'set-check al-switch');
  var tick = el('input');
  tick.type = 'checkbox';
  tick.id = id;
  tick.checked = on;
  tick.disabled = locked;
  tick.addEventListener('change', function () { onChange(tick.checked); });
  row.appendChild(tick);
  row.appendChild(el('span', null, label));
  if (locked) {
    var lock = el('span', 'al-lock');
    lock.innerHTML = AL_LOCK_ICON;
    row.appendChild(lock);
  }
  return row;
}

function settingsSection() {
  var part = tarvoDrawerSection(t(texts, 'settings_title'));
  var locked = !!config.forced;
  if (locked) {
    var forced = el('div', 'al-forced', t(texts, 'forced'));
    forced.id = 'al-forced';
    part.appendChild(forced);
  }
  part.appendChild(switchRow('al-enabled', t(texts, 'enabled'), config.enabled !== false, locked, function (on) { setConfig({ enabled: on }); }));
  part.appendChild(switchRow('al-logreads', t(texts, 'log_reads'), config.log_reads !== false, locked, function (on) { setConfig({ logreads: on }); }));
  var keep = el('label', 'al-keep');
  keep.appendChild(el('span', null, t(texts, 'keep_days')));
  var select = el('select');
  select.id = 'al-keepdays';
  select.disabled = locked;
  var current = Number(config.keep_days) || 0;
  var choices = AL_KEEP_CHOICES.indexOf(current) >= 0 ? AL_KEEP_CHOICES : AL_KEEP_CHOICES.concat([current]);
  choices.forEach(function (days) {
    var option = el('option', null, days === 0 ? t(texts, 'keep_all') : t(texts, 'keep_n', days));
    option.value = String(days);
    option.selected = days === current;
    select.appendChild(option);
  });
  select.addEventListener('change', function () { setConfig({ keepdays: Number(select.value) }); });
  keep.appendChild(select);
  part.appendChild(keep);
  return part;
}

function verify() {
  return tarvoInvoke('verify_activity_log').then(function (answer) {
    var intact = answer && answer.intact === true;
    checked = {
      intact: intact,
      text: intact ? t(texts, 'verify_ok', answer.checked, answer.unchained)
        : t(texts, 'verify_broken', answer && answer.break_ts ? answer.break_ts : '?', answer ? answer.checked : 0),
    };
  }, function (error) {
    checked = { intact: false, text: t('error_prefix') + tarvoErrorText(error) };
  }).then(render);
}

function clearLog() {
  return Promise.resolve(tarvoConfirm({ message: t(texts, 'clear_question'), danger: true, okLabel: t(texts, 'clear') })).then(function (yes) {
    if (!yes) return undefined;
    return tarvoInvoke('clear_activity_log').then(function () {
      checked = null;
      showToast(t(texts, 'cleared'));
    }, function (error) {
      var text = tarvoErrorText(error);
      showToast(t(texts, text === 'forced' ? 'clear_forced' : 'clear_failed') + ' (' + text + ')', true);
    }).then(reload);
  });
}

function toolsSection() {
  var part = tarvoDrawerSection(t(texts, 'chain_title'));
  part.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph, t(texts, 'chain_explain')));
  var row = el('div', 'al-tools');
  var check = el('button', 'btn', t(texts, 'verify'));
  check.type = 'button';
  check.id = 'al-verify-btn';
  check.addEventListener('click', verify);
  var clear = el('button', 'btn set-danger', t(texts, 'clear'));
  clear.type = 'button';
  clear.id = 'al-clear-btn';
  clear.addEventListener('click', clearLog);
  row.appendChild(check);
  row.appendChild(clear);
  part.appendChild(row);
  if (checked) {
    var result = el('div', 'al-verify ' + (checked.intact ? 'al-ok' : 'al-bad'), checked.text);
    result.id = 'al-verify-result';
    part.appendChild(result);
  }
  return part;
}

var AL_LEVELS = ['red', 'yellow', 'orange', 'teal', 'green'];

// The level of the entry's path by the level popup's names ('' for "-", "?" and any other
// text): the level the program resolved when it logged the call.
function levelLabel(level) {
  if (AL_LEVELS.indexOf(level) < 0) return '';
  var labels = typeof window.getAmpelLabels === 'function' ? window.getAmpelLabels() : {};
  return labels && typeof labels[level] === 'string' && labels[level] ? labels[level] : level;
}

// The AI app by the name this page knows it by: an own connection's name (kept in this
// page's storage, so the program logs only its id; a removed one's as removed), a built-in
// app's name, else the id.
function kiName(id) {
  var custom = window.tarvoCustomKi;
  return custom && typeof custom.name === 'function' ? custom.name(id) : id;
}

// A refused or failed call is marked so, whatever the file's status says: the program
// tells that (get_activity_log's "refused" and "failed"), since a tool answers a refusal
// or a missing file with a text that is logged as "ok". A call that went through carries
// no mark.
function statusMark(entry) {
  if (entry.refused === true) return el('span', 'al-status al-refused', t(texts, 'refused'));
  if (entry.failed === true) return el('span', 'al-status al-failed', t(texts, 'failed'));
  return null;
}

function entryRow(entry) {
  var row = el('div', 'al-entry');
  var head = el('div', 'al-entry-head');
  head.appendChild(el('span', 'al-ts tarvo-ltr', entry.ts || ''));
  head.appendChild(el('span', 'al-tool tarvo-ltr', entry.tool || entry.art || ''));
  var level = levelLabel(entry.level);
  if (level) head.appendChild(el('span', 'al-level al-lv-' + entry.level, level));
  var mark = statusMark(entry);
  if (mark) head.appendChild(mark);
  if (entry.ki) head.appendChild(el('span', 'al-ki', kiName(entry.ki)));
  row.appendChild(head);
  if (entry.path) row.appendChild(el('div', 'al-path tarvo-ltr', entry.path));
  if (entry.ziel) row.appendChild(el('div', 'al-path tarvo-ltr', '→ ' + entry.ziel));
  if (entry.detail) row.appendChild(el('div', 'al-detail', entry.detail));
  return row;
}

var entries = [];

function entriesSection() {
  var part = tarvoDrawerSection(t(texts, 'entries_title', entries.length));
  var list = el('div', 'al-list');
  list.id = 'al-list';
  if (!entries.length) list.appendChild(el('div', 'al-empty', t(texts, 'empty')));
  entries.forEach(function (entry) { if (entry && typeof entry === 'object') list.appendChild(entryRow(entry)); });
  part.appendChild(list);
  return part;
}

function render() {
  var body = document.getElementById('activitylog-body');
  if (!body) return;
  var heading = document.querySelector('#panel-activitylog .ip-header h3');
  if (heading) heading.textContent = t(texts, 'title');
  var back = document.querySelector('#panel-activitylog .al-back');
  if (back) back.title = t(texts, 'back');
  body.textContent = '';
  body.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph, t(texts, 'explain')));
  if (config) body.appendChild(settingsSection());
  body.appendChild(toolsSection());
  body.appendChild(entriesSection());
}

// Reads the settings and the entries afresh and redraws; resolves when drawn.
function reload() {
  var settings = tarvoInvoke('get_activity_log_config').then(function (answer) { config = answer || {}; }, function () { config = {}; });
  var list = tarvoInvoke('get_activity_log', { limit: AL_LIMIT }).then(function (answer) {
    entries = Array.isArray(answer) ? answer : [];
  }, function (error) {
    entries = [];
    showToast(t('error_prefix') + tarvoErrorText(error), true);
  });
  return Promise.all([settings, list]).then(render);
}
window.tarvoActivityLogReload = reload;

// The drawer owns the id "activitylog": opening it closes the other drawers first.
makeDrawer();
window.tarvoActivityLogOpened = function () {
  if (typeof window.pfClosePanel === 'function') window.pfClosePanel();
  render();
  reload();
};
tarvoOwnDrawer('activitylog', ['ki', 'settings', 'apps', 'help', 'privacy'], 'tarvoActivityLogOpened');

tarvoAddSettingsEntry('activitylog-entry', 'activitylog-open', 'activitylog', {
  title: function () { return t(texts, 'title'); },
  explain: function () { return t(texts, 'settings_explain'); },
  button: function () { return t(texts, 'open'); },
});

(function addStyles() {
  var style = el('style');
  style.id = 'al-styles';
  style.textContent = [
    '.al-back { border: none; background: transparent; cursor: pointer; font-size: 18px; color: var(--txt2); margin-right: 6px; }',
    'body.kt-mp .al-back { display: none; }',
    '.al-forced { margin: 0 0 8px; padding: 8px 10px; font-size: 12px; border-radius: var(--radius); background: var(--red-bg); color: var(--red); }',
    '.al-switch { margin: 4px 0; }',
    '.al-lock { display: inline-flex; color: var(--txt3); }',
    '.al-keep { display: flex; align-items: center; gap: 8px; font-size: 13px; margin-top: 6px; }',
    '.al-tools { display: flex; gap: 8px; }',
    '.al-verify { margin-top: 8px; padding: 8px 10px; font-size: 12.5px; border-radius: var(--radius); }',
    '.al-ok { background: var(--green-bg); color: var(--green); }',
    '.al-bad { background: var(--red-bg); color: var(--red); }',
    '.al-list { display: flex; flex-direction: column; gap: 4px; }',
    '.al-entry { padding: 6px 8px; border: 1px solid var(--border-lt); border-radius: var(--radius); font-size: 12px; }',
    '.al-entry-head { display: flex; gap: 8px; flex-wrap: wrap; }',
    '.al-ts { color: var(--txt3); font-variant-numeric: tabular-nums; }',
    '.al-tool { font-weight: 600; }',
    '.al-status, .al-ki { color: var(--txt2); }',
    '.al-level { color: var(--txt2); }',
    '.al-level::before { content: ""; display: inline-block; width: 7px; height: 7px; border-radius: 50%; margin-inline-end: 4px; vertical-align: 1px; background: var(--txt3); }',
    '.al-lv-red::before { background: var(--red); } .al-lv-yellow::before { background: var(--yellow); } .al-lv-orange::before { background: var(--orange); }',
    '.al-lv-teal::before { background: var(--teal); } .al-lv-green::before { background: var(--green); }',
    '.al-status.al-refused, .al-status.al-failed { font-weight: 600; color: var(--red); }',
    '.al-path, .al-detail { color: var(--txt2); overflow-wrap: anywhere; }',
    '.al-detail { unicode-bidi: plaintext; }',
    '.al-empty { font-size: 12px; color: var(--txt3); }',
  ].join('\n');
  document.head.appendChild(style);
})();

})();
