// The privacy drawer panel-privacy (made at load, filled by renderPrivacyPanel from the
// per-language table _privacyTexts), the drawers' shared opening rule (opening any of
// help, ki, settings, privacy and apps closes the others), the privacy button in the help
// drawer, and closing those four drawers with a click outside them. The folders named in
// the drawer are where this program keeps its data on Linux.
(function () {
'use strict';

// Published on window: renderPrivacyPanel, _privacyTexts.
// Variables (assigned below; other files may set them too): _privacyTexts.
window.renderPrivacyPanel = renderPrivacyPanel;

// The drawer's own texts (ui/texts/<lang>.json, table "privacy"); entries another file
// set earlier win.
window._privacyTexts = tarvoFillTexts(window._privacyTexts || {}, 'privacy');

// The places of the data, the same in every language: the app-data folder in the order
// the program looks for it, and the sealing key outside it.
var TARVO_PRIVACY_PLACES = [
  ['s4_data', '~/.local/share/studio.velmar.zub/'],
  ['s4_xdg', '$XDG_DATA_HOME/studio.velmar.zub/'],
  ['s4_appdata', '$APPDATA/studio.velmar.zub/'],
  ['s4_key', '~/.config/studio.velmar.zub-key'],
];

var tarvoShieldIcon = '<svg viewBox="0 0 24 24" width="36" height="36" aria-hidden="true"><path d="M12 2.5l8 3v6c0 5-3.4 8.6-8 10-4.6-1.4-8-5-8-10v-6z" ' +
  'fill="var(--accent-lt)" stroke="var(--accent)" stroke-width="1.5" stroke-linejoin="round"/><path d="M8.5 12l2.5 2.5 4.5-5" ' +
  'fill="none" stroke="var(--accent)" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/></svg>';

function renderPrivacyPanel() {
  var body = document.getElementById('privacy-body');
  if (!body) return;
  tarvoDrawerFrame('privacy', t(_privacyTexts, 'title'), t(_privacyTexts, 'close'));
  body.textContent = '';
  var para = function (key, css) { return tarvoDrawerElement('p', tarvoDrawerParagraph + (css || ''), t(_privacyTexts, key)); };

  var intro = tarvoDrawerElement('div', 'text-align:center;margin:4px 0 18px');
  intro.className = 'privacy-intro';
  intro.innerHTML = tarvoShieldIcon;
  intro.appendChild(tarvoDrawerElement('div', 'font-weight:700;font-size:14px;margin:6px 0 4px', t(_privacyTexts, 'intro_title')));
  intro.appendChild(para('intro_text'));

  var stored = tarvoDrawerSection(t(_privacyTexts, 's1_title'));
  tarvoDrawerEntries(stored, _privacyTexts, [1, 2, 3].map(function (n) { return ['s1_item' + n + '_title', 's1_item' + n + '_text']; }));

  var refused = tarvoDrawerSection(t(_privacyTexts, 's2_title'));
  tarvoDrawerLines(refused, _privacyTexts, '✖ ', ['s2_item1', 's2_item2', 's2_item3', 's2_item4', 's2_item5', 's2_item6']);

  var reading = tarvoDrawerSection(t(_privacyTexts, 's3_title'));
  reading.appendChild(para('s3_text'));
  reading.appendChild(tarvoDrawerElement('div', 'padding:8px 10px;font-size:12px;line-height:1.5;color:var(--txt2);' +
    'background:var(--surface2);border:1px solid var(--border);border-radius:var(--radius)', t(_privacyTexts, 's3_hint')));

  var places = tarvoDrawerSection(t(_privacyTexts, 's4_title'));
  places.appendChild(para('s4_text'));
  TARVO_PRIVACY_PLACES.forEach(function (place) {
    var row = tarvoDrawerElement('div', 'display:flex;flex-wrap:wrap;gap:2px 8px;align-items:baseline;margin:0 0 6px');
    row.className = 'privacy-place';
    row.appendChild(tarvoDrawerElement('span', 'font-size:12px;font-weight:600;color:var(--txt)', t(_privacyTexts, place[0])));
    row.appendChild(tarvoDrawerElement('code', 'font-family:ui-monospace,Consolas,monospace;font-size:11.5px;padding:1px 5px;' +
      'background:var(--surface2);border:1px solid var(--border-lt);border-radius:3px;word-break:break-all', place[1]));
    places.appendChild(row);
  });

  var erasing = tarvoDrawerSection(t(_privacyTexts, 's5_title'));
  erasing.appendChild(para('s5_text'));

  var rights = tarvoDrawerSection(t(_privacyTexts, 's6_title'));
  rights.appendChild(para('s6_text'));
  rights.appendChild(tarvoDrawerElement('p', 'margin:0;font-size:11px;line-height:1.5;color:var(--txt3)', t(_privacyTexts, 's6_authority')));

  var footer = tarvoDrawerElement('div', 'text-align:center;margin:14px 0 6px;padding-top:12px;border-top:1px solid var(--border-lt);font-size:12px;color:var(--txt2)');
  footer.className = 'privacy-footer';
  footer.appendChild(tarvoDrawerElement('span', '', t(_privacyTexts, 'footer_full') + ' '));
  footer.appendChild(tarvoDrawerElement('span', 'color:var(--accent);font-weight:600;word-break:break-all', t(_privacyTexts, 'footer_url')));

  [intro, stored, refused, reading, places, erasing, rights, footer].forEach(function (block) { body.appendChild(block); });
}

tarvoMakeDrawer('privacy', 'privacy-body');

// Help, ki, settings and privacy are open one at a time: opening the privacy drawer closes
// the four first, and every other drawer closes it on its way down the chain, where the
// help drawer and the core close the other three.
tarvoOwnDrawer('privacy', ['help', 'ki', 'settings', 'privacy'], 'renderPrivacyPanel');

// The apps drawer is one of them as well: opening it closes the other four, and opening any
// other drawer closes it first. Its contents are the apps page code's, when that is loaded.
tarvoOwnDrawer('apps', ['help', 'ki', 'settings', 'privacy'], '_refreshAppsPanel');

// The help drawer gets a button to the privacy drawer, right above its closing block.
tarvoOn('renderHelpPanel', function () {
  var body = document.getElementById('help-body');
  var closing = body ? Array.prototype.find.call(body.querySelectorAll('div'), function (block) {
    return block.style.textAlign === 'center';
  }) : null;
  if (!closing) return;
  var holder = tarvoDrawerElement('div', 'text-align:center;margin:14px 0 0');
  holder.className = 'help-privacy';
  var button = tarvoDrawerElement('button', '', t(_privacyTexts, 'title'));
  button.className = 'ip-btn';
  button.setAttribute('onclick', 'openPanel(\'privacy\')');
  holder.appendChild(button);
  closing.parentNode.insertBefore(holder, closing);
});

// A click outside the four drawers closes the open one. Clicks on the title bar's menus,
// the sidebar's buttons and the level popup leave it open, as do clicks on the page's own
// dialogs, which stand over everything and may have been asked for from a drawer. The
// listener runs before the click's own handlers, so a drawer that the click opens stays open.
var TARVO_CLICK_KEEPS_DRAWERS = '.tb-menu, .sb-btn, .ap, .tkm-backdrop, .apps-confirm-backdrop, .tp-backdrop, #modal-ov';

document.addEventListener('click', function (event) {
  var target = event.target;
  if (!target || !target.closest || target.closest(TARVO_CLICK_KEEPS_DRAWERS)) return;
  ['help', 'settings', 'ki', 'privacy'].forEach(function (id) {
    var panel = document.getElementById('panel-' + id);
    if (panel && panel.classList.contains('open') && !panel.contains(target)) panel.classList.remove('open');
  });
}, true);

// The window's page itself never scrolls: a focus inside a drawer that is still sliding in
// would otherwise move the whole page sideways, drawer and all.
document.addEventListener('scroll', function (event) {
  [document.documentElement, document.body].forEach(function (element) {
    if (element && (event.target === document || event.target === element) && (element.scrollLeft || element.scrollTop)) {
      element.scrollLeft = 0;
      element.scrollTop = 0;
    }
  });
}, true);
})();
