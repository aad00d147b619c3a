// The page's own hover tooltips in place of the web view's, switched off by
// state.tooltipsEnabled, and the tooltips of the fixed controls in the page's language.
// A hint is given as a title (in the markup, through data-i18n-title, by the page code)
// and taken at once into data-tip, which the page's tooltip reads: the web view never
// sees a title, so it never draws its own tooltip beside the page's, nor over the level
// popup's options. Switched off, the page's tooltip stays away and a hovered hint is given
// back as a title, so the web view's own tooltip shows instead: one tooltip per hint either
// way. tarvoHintOf reads a control's hint.
(function () {
'use strict';

// Published on window: _applyStaticTooltips, tarvoHintOf.
window._applyStaticTooltips = _applyStaticTooltips;
window.tarvoHintOf = tarvoHintOf;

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
    if (row[2] === 'long' && / – \S/.test(tarvoHintOf(control))) return;
    // A control named only by an icon speaks the same text to screen readers.
    if (control.hasAttribute('aria-label')) control.setAttribute('aria-label', t(row[1]));
    tarvoSetHint(control, t(row[1]));
  });
}

// A tooltip on screen holds its text in the language before: it goes, and the next hover
// shows the new one.
tarvoBefore('renderI18nElements', function () { tarvoHideTooltip(); });
tarvoOn('renderI18nElements', function () { _applyStaticTooltips(); });

// ---- Hints

var HINT = 'data-tip';

// The hint of `control` ('' for none): a title given this moment, else the one taken.
function tarvoHintOf(control) {
  return (control && (control.getAttribute('title') || control.getAttribute(HINT))) || '';
}

// Makes `text` the hint of `element`. What screen readers heard from the title stays: the
// control's name where the title was its only name (an icon, a symbol), else its
// description; a name or description taken from the hint before follows it.
function tarvoSetHint(element, text) {
  var before = element.getAttribute(HINT);
  element.setAttribute(HINT, text);
  // A title given back while the page's tooltips are off follows the hint (a new language).
  if (element.hasAttribute('title')) element.setAttribute('title', text);
  if (element.getAttribute('aria-description') === before && before !== null) element.removeAttribute('aria-description');
  var label = element.getAttribute('aria-label');
  var named = label !== null ? label !== before : element.hasAttribute('aria-labelledby') || element.textContent.trim() !== '';
  if (!named) element.setAttribute('aria-label', text);
  else if (label !== text && element.textContent.trim() !== text) element.setAttribute('aria-description', text);
}

function tarvoTakeTitle(element) {
  var text = element.getAttribute('title');
  if (text === null) return;
  element.removeAttribute('title');
  tarvoSetHint(element, text);
}

// A title is taken in the same task that set it, before the web view can hover it; while
// the page's tooltips are off, titles stay for the web view's.
new MutationObserver(function (records) {
  if (state.tooltipsEnabled === false) return;
  records.forEach(function (record) {
    if (record.type === 'attributes') {
      tarvoTakeTitle(record.target);
      return;
    }
    record.addedNodes.forEach(function (node) {
      if (node.nodeType !== 1) return;
      tarvoTakeTitle(node);
      node.querySelectorAll('[title]').forEach(tarvoTakeTitle);
    });
  });
}).observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['title'] });
document.querySelectorAll('[title]').forEach(tarvoTakeTitle);

// ---- Hover tooltips

var tarvoTooltip = { element: null, timer: null, owner: null };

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
  tarvoTooltip.owner = null;
  if (tarvoTooltip.element) {
    tarvoTooltip.element.classList.remove('visible');
    tarvoTooltip.element.style.display = 'none';
  }
}

function tarvoShowTooltip(owner) {
  if (state.tooltipsEnabled === false || !owner.isConnected) return;
  var text = tarvoHintOf(owner);
  if (!text.trim()) return;
  tarvoHideTooltip();
  tarvoTooltip.owner = owner;
  var tip = tarvoTooltipElement();
  tip.textContent = text;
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
  var target = event.target && event.target.closest ? event.target.closest('[' + HINT + '],[title]') : null;
  clearTimeout(tarvoTooltip.timer);
  if (!target) return;
  if (state.tooltipsEnabled === false) {
    // Switched off: the web view shows the hint from the title it gets back.
    if (!target.hasAttribute('title')) target.setAttribute('title', target.getAttribute(HINT));
    return;
  }
  // A title left from while the switch was off is taken before the web view can show it.
  tarvoTakeTitle(target);
  tarvoTooltip.timer = setTimeout(function () { tarvoShowTooltip(target); }, 300);
}, true);

document.addEventListener('mouseout', function (event) {
  var from = event.target;
  if (tarvoTooltip.owner || (from && from.hasAttribute && from.hasAttribute(HINT))) tarvoHideTooltip();
  else clearTimeout(tarvoTooltip.timer);
}, true);

['mousedown', 'scroll', 'keydown'].forEach(function (type) {
  document.addEventListener(type, tarvoHideTooltip, true);
});

// The element is there from the start, so later page code can find it before any hover.
tarvoTooltipElement();

_applyStaticTooltips();
})();
