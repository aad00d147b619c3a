// The page's own hover tooltips in place of the web view's, switched off by
// state.tooltipsEnabled, and the tooltips of the fixed controls in the page's language.
(function () {
'use strict';

// Published on window: _applyStaticTooltips.
window._applyStaticTooltips = _applyStaticTooltips;

// The fixed controls and the keys of their tooltips; a control found by a selector. The
// AI and settings buttons carry the long form "name – explanation" in every language
// (updateSbTitles sets it, the menu tiles read it): their short text only stands in where
// they have no long one.
var tarvoStaticTooltips = [
  ['.sb-bottom [onclick^="addFolderToTarvo"]', 'tt_add_folder'],
  ['.sb-bottom [onclick^="addFilesToTarvo"]', 'tt_share_files'],
  ['.sb-bottom [onclick^="createProject"]', 'tt_create_project'],
  ['.sb-bottom [onclick^="openPanel(\'ki\')"]', 'tt_connect_ai', 'long'],
  ['.sb-bottom [onclick^="openPanel(\'settings\')"]', 'tt_settings', 'long'],
  ['.toolbar [onclick*="addFilesToTarvo"]', 'tt_share_all'],
  ['#btn-back', 'tt_back'],
  ['#btn-forward', 'tt_forward'],
  ['#btn-up', 'tt_up'],
  ['#drop-zone', 'tt_drop'],
  ['#sb-ki-status', 'tt_ai_status'],
  ['#st-dot', 'tt_ai_status'],
  ['#st-conn', 'tt_connected_ai'],
  ['#st-storage', 'tt_total_size'],
  ['#sb-toggle-bar', 'tt_toggle_actions'],
  ['.tb-ctrl[onclick^="minimizeWindow"]', 'tt_minimize'],
  ['.tb-ctrl[onclick^="toggleMaximize"]', 'tt_maximize'],
  ['.tb-ctrl[onclick^="closeWindow"]', 'tt_close'],
];

function _applyStaticTooltips() {
  tarvoStaticTooltips.forEach(function (row) {
    var control = document.querySelector(row[0]);
    if (!control) return;
    if (row[2] === 'long' && tarvoHasLongTitle(control)) return;
    control.setAttribute('title', t(row[1]));
    // A control named only by an icon speaks the same text to screen readers.
    if (control.hasAttribute('aria-label')) control.setAttribute('aria-label', t(row[1]));
  });
}

// Whether the control's tooltip is a name, an en dash and an explanation; while its tooltip
// shows, the title waits in the tooltip's record.
function tarvoHasLongTitle(control) {
  var title = control === tarvoTooltip.owner ? tarvoTooltip.title : control.getAttribute('title');
  return / – \S/.test(title || '');
}

// A tooltip on screen holds its text in the language before: it goes, and the next hover
// shows the new one.
tarvoBefore('renderI18nElements', function () { tarvoHideTooltip(); });
tarvoOn('renderI18nElements', function () { _applyStaticTooltips(); });

// ---- Hover tooltips

var tarvoTooltip = { element: null, timer: null, owner: null, title: null };

function tarvoTooltipElement() {
  if (!tarvoTooltip.element) {
    var element = document.createElement('div');
    element.id = 'tarvo-tooltip';
    element.className = 'tarvo-tooltip';
    element.setAttribute('role', 'tooltip');
    element.style.cssText = 'position:fixed;left:0;top:0;display:none;white-space:pre-line;pointer-events:none;z-index:2147483600';
    document.body.appendChild(element);
    tarvoTooltip.element = element;
  }
  return tarvoTooltip.element;
}

function tarvoHideTooltip() {
  clearTimeout(tarvoTooltip.timer);
  tarvoTooltip.timer = null;
  if (tarvoTooltip.owner && tarvoTooltip.title !== null && !tarvoTooltip.owner.hasAttribute('title')) {
    tarvoTooltip.owner.setAttribute('title', tarvoTooltip.title);
  }
  tarvoTooltip.owner = null;
  tarvoTooltip.title = null;
  if (tarvoTooltip.element) {
    tarvoTooltip.element.classList.remove('visible');
    tarvoTooltip.element.style.display = 'none';
  }
}

function tarvoShowTooltip(owner) {
  if (state.tooltipsEnabled === false || !owner.isConnected) return;
  var title = owner.getAttribute('title');
  if (!title || !title.trim()) return;
  tarvoHideTooltip();
  tarvoTooltip.owner = owner;
  tarvoTooltip.title = title;
  owner.removeAttribute('title');
  var tip = tarvoTooltipElement();
  tip.textContent = title;
  // The tooltip of a name or path (a shortened one shown whole) reads left to right, as the
  // name does in its place.
  if (owner.querySelector('bdi[dir="ltr"]')) tip.dir = 'ltr';
  else tip.removeAttribute('dir');
  tip.style.left = '0px';
  tip.style.top = '0px';
  tip.style.display = 'block';
  tip.classList.add('visible');
  requestAnimationFrame(function () {
    if (tarvoTooltip.owner !== owner) return;
    var box = owner.getBoundingClientRect();
    var width = tip.offsetWidth;
    var height = tip.offsetHeight;
    var left = box.left + box.width / 2 - width / 2;
    left = Math.max(4, Math.min(left, window.innerWidth - 4 - width));
    var top = box.bottom + 6;
    if (top + height > window.innerHeight - 4) top = box.top - 6 - height;
    tip.style.left = Math.round(left) + 'px';
    tip.style.top = Math.round(top) + 'px';
  });
}

document.addEventListener('mouseover', function (event) {
  var target = event.target && event.target.closest ? event.target.closest('[title]') : null;
  clearTimeout(tarvoTooltip.timer);
  if (!target) return;
  tarvoTooltip.timer = setTimeout(function () { tarvoShowTooltip(target); }, 300);
}, true);

document.addEventListener('mouseout', function (event) {
  var from = event.target;
  if (tarvoTooltip.owner || (from && from.hasAttribute && from.hasAttribute('title'))) tarvoHideTooltip();
  else clearTimeout(tarvoTooltip.timer);
}, true);

['mousedown', 'scroll', 'keydown'].forEach(function (type) {
  document.addEventListener(type, tarvoHideTooltip, true);
});

// The element is there from the start, so later page code can find it before any hover.
tarvoTooltipElement();

_applyStaticTooltips();
})();
