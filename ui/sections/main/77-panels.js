// The privacy drawer panel-privacy (made at load, filled by renderPrivacyPanel from the
// per-language table _privacyTexts), the drawers' shared opening rule (opening any of
// help, ki, settings and privacy closes the other three), the privacy button in the help
// drawer, and closing those four drawers with a click outside them. The folders named in
// the drawer are where this program keeps its data on Linux.

var _privacyTexts = window._privacyTexts || {};
_privacyTexts.de = Object.assign({
  title: 'Datenschutz', close: 'Schließen',
  intro_title: 'Deine Daten bleiben bei dir',
  intro_text: 'Tarvo läuft ganz auf deinem Computer. Es gibt kein Tarvo-Konto und keinen Tarvo-Server, an den deine ' +
    'Dateien gehen. Ins Internet geht Tarvo nur für die Suche nach Updates und für Dienste, die du selbst verbindest.',
  s1_title: 'Was Tarvo speichert',
  s1_item1_title: 'Einstellungen und Protokoll',
  s1_item1_text: 'tarvo-state.json hält die Pfade deiner freigegebenen Ordner und Dateien, ihre Ampel-Farben, deine ' +
    'Projekte, dein Profil und deine Einstellungen; Zugangsdaten zu Cloud- und Social-Media-Konten liegen darin ' +
    'verschlüsselt. Das Aktivitätsprotokoll hält jeden Zugriff einer KI fest.',
  s1_item2_title: 'Wissensspeicher',
  s1_item2_text: 'knowledge.db hält, was eine KI für dich als Wissen ablegt. Unter Einstellungen → Wissensspeicher siehst ' +
    'und löschst du jeden Eintrag.',
  s1_item3_title: 'Einträge in deinen KI-Apps',
  s1_item3_text: 'Verbindest du eine KI-App, trägt Tarvo sich in deren Konfigurationsdatei als MCP-Server ein. Trennst du ' +
    'die Verbindung, nimmt Tarvo den Eintrag wieder heraus.',
  s2_title: 'Was Tarvo nicht tut',
  s2_item1: 'Keine Übertragung deiner Dateien an Server von Tarvo',
  s2_item2: 'Keine Telemetrie und keine Nutzungsstatistik',
  s2_item3: 'Kein Konto und keine Anmeldung bei Tarvo',
  s2_item4: 'Keine Werbung und kein Verkauf von Daten',
  s2_item5: 'Kein Zugriff einer KI auf gesperrte oder nicht freigegebene Dateien',
  s2_item6: 'Kein Löschen durch eine KI ohne deine Bestätigung',
  s3_title: 'Dateien, die eine KI liest',
  s3_text: 'Liest eine KI eine freigegebene Datei, gibt Tarvo ihren Inhalt an die KI-App weiter. Was die App damit tut, ' +
    'regeln ihr Anbieter und dessen Datenschutzerklärung.',
  s3_hint: 'Setze vertrauliche Dateien auf Rot – dann sieht keine KI sie.',
  s4_title: 'Wo deine Daten liegen',
  s4_text: 'Alles liegt in einem Ordner; ist APPDATA oder XDG_DATA_HOME gesetzt, liegt er dort. Der Schlüssel, mit dem ' +
    'Zugangsdaten verschlüsselt werden, liegt getrennt davon (bei gesetztem XDG_CONFIG_HOME dort).',
  s4_data: 'Daten:', s4_xdg: 'Mit XDG_DATA_HOME:', s4_appdata: 'Mit APPDATA:', s4_key: 'Schlüssel:',
  s5_title: 'Daten löschen',
  s5_text: 'Trenne zuerst deine KI-Apps in Tarvo, damit ihre Einträge verschwinden. Lösche dann den Ordner und die ' +
    'Schlüsseldatei von oben. Kopien und Sicherungen, die Tarvo neben deinen Dateien angelegt hat, löschst du wie jede ' +
    'andere Datei.',
  s6_title: 'Deine Rechte',
  s6_text: 'Nach der DSGVO hast du das Recht auf Auskunft, Berichtigung, Löschung, Einschränkung der Verarbeitung, ' +
    'Datenübertragbarkeit und Widerspruch. Da Tarvo deine Daten nur auf deinem Computer verarbeitet, übst du die meisten ' +
    'davon direkt selbst aus.',
  s6_authority: 'Du kannst dich bei einer Datenschutz-Aufsichtsbehörde beschweren, insbesondere in dem EU-Staat, in dem du lebst.',
  footer_full: 'Die vollständige Datenschutzerklärung:',
  footer_url: 'https://tarvo.example.org/datenschutz',
}, _privacyTexts.de);
_privacyTexts.en = Object.assign({
  title: 'Privacy', close: 'Close',
  intro_title: 'Your data stays with you',
  intro_text: 'Tarvo runs entirely on your computer. There is no Tarvo account and no Tarvo server that your files go to. ' +
    'Tarvo goes online only to look for updates and for services you connect yourself.',
  s1_title: 'What Tarvo stores',
  s1_item1_title: 'Settings and log',
  s1_item1_text: 'tarvo-state.json holds the paths of your shared folders and files, their colours, your projects, your ' +
    'profile and your settings; sign-in data for cloud and social media accounts is kept in it encrypted. The activity ' +
    'log records every access of an AI.',
  s1_item2_title: 'Knowledge store',
  s1_item2_text: 'knowledge.db holds what an AI keeps as knowledge for you. Under Settings → Knowledge store you see and ' +
    'delete every entry.',
  s1_item3_title: 'Entries in your AI apps',
  s1_item3_text: 'When you connect an AI app, Tarvo enters itself into its configuration file as an MCP server. When you ' +
    'disconnect, Tarvo takes the entry out again.',
  s2_title: 'What Tarvo does not do',
  s2_item1: 'No transfer of your files to Tarvo servers',
  s2_item2: 'No telemetry and no usage statistics',
  s2_item3: 'No account and no sign-in with Tarvo',
  s2_item4: 'No advertising and no selling of data',
  s2_item5: 'No AI access to blocked or unshared files',
  s2_item6: 'No deleting by an AI without your confirmation',
  s3_title: 'Files an AI reads',
  s3_text: 'When an AI reads a shared file, Tarvo passes its content to the AI app. What the app does with it is up to its ' +
    'provider and their privacy policy.',
  s3_hint: 'Set confidential files to red – then no AI sees them.',
  s4_title: 'Where your data lies',
  s4_text: 'Everything lies in one folder; when APPDATA or XDG_DATA_HOME is set, it lies there. The key that encrypts ' +
    'sign-in data lies apart from it (under XDG_CONFIG_HOME when that is set).',
  s4_data: 'Data:', s4_xdg: 'With XDG_DATA_HOME:', s4_appdata: 'With APPDATA:', s4_key: 'Key:',
  s5_title: 'Deleting your data',
  s5_text: 'First disconnect your AI apps in Tarvo so that their entries go. Then delete the folder and the key file named ' +
    'above. Copies and backups that Tarvo made beside your files you delete like any other file.',
  s6_title: 'Your rights',
  s6_text: 'Under the GDPR you have the right of access, rectification, erasure, restriction of processing, data ' +
    'portability and objection. As Tarvo processes your data only on your computer, you exercise most of them directly yourself.',
  s6_authority: 'You may lodge a complaint with a data protection supervisory authority, in particular in the EU country where you live.',
  footer_full: 'The full privacy policy:',
  footer_url: 'https://tarvo.example.org/privacy',
}, _privacyTexts.en);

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

function _pt(key) {
  return tarvoTextIn(_privacyTexts, key);
}

function renderPrivacyPanel() {
  var body = document.getElementById('privacy-body');
  if (!body) return;
  tarvoDrawerFrame('privacy', _pt('title'), _pt('close'));
  body.textContent = '';
  var para = function (key, css) { return tarvoDrawerElement('p', tarvoDrawerParagraph + (css || ''), _pt(key)); };

  var intro = tarvoDrawerElement('div', 'text-align:center;margin:4px 0 18px');
  intro.className = 'privacy-intro';
  intro.innerHTML = tarvoShieldIcon;
  intro.appendChild(tarvoDrawerElement('div', 'font-weight:700;font-size:14px;margin:6px 0 4px', _pt('intro_title')));
  intro.appendChild(para('intro_text'));

  var stored = tarvoDrawerSection(_pt('s1_title'));
  tarvoDrawerEntries(stored, _pt, [1, 2, 3].map(function (n) { return ['s1_item' + n + '_title', 's1_item' + n + '_text']; }));

  var refused = tarvoDrawerSection(_pt('s2_title'));
  tarvoDrawerLines(refused, _pt, '✖ ', ['s2_item1', 's2_item2', 's2_item3', 's2_item4', 's2_item5', 's2_item6']);

  var reading = tarvoDrawerSection(_pt('s3_title'));
  reading.appendChild(para('s3_text'));
  reading.appendChild(tarvoDrawerElement('div', 'padding:8px 10px;font-size:12px;line-height:1.5;color:var(--txt2);' +
    'background:var(--surface2);border:1px solid var(--border);border-radius:var(--radius)', _pt('s3_hint')));

  var places = tarvoDrawerSection(_pt('s4_title'));
  places.appendChild(para('s4_text'));
  TARVO_PRIVACY_PLACES.forEach(function (place) {
    var row = tarvoDrawerElement('div', 'display:flex;flex-wrap:wrap;gap:2px 8px;align-items:baseline;margin:0 0 6px');
    row.className = 'privacy-place';
    row.appendChild(tarvoDrawerElement('span', 'font-size:12px;font-weight:600;color:var(--txt)', _pt(place[0])));
    row.appendChild(tarvoDrawerElement('code', 'font-family:ui-monospace,Consolas,monospace;font-size:11.5px;padding:1px 5px;' +
      'background:var(--surface2);border:1px solid var(--border-lt);border-radius:3px;word-break:break-all', place[1]));
    places.appendChild(row);
  });

  var erasing = tarvoDrawerSection(_pt('s5_title'));
  erasing.appendChild(para('s5_text'));

  var rights = tarvoDrawerSection(_pt('s6_title'));
  rights.appendChild(para('s6_text'));
  rights.appendChild(tarvoDrawerElement('p', 'margin:0;font-size:11px;line-height:1.5;color:var(--txt3)', _pt('s6_authority')));

  var footer = tarvoDrawerElement('div', 'text-align:center;margin:14px 0 6px;padding-top:12px;border-top:1px solid var(--border-lt);font-size:12px;color:var(--txt2)');
  footer.className = 'privacy-footer';
  footer.appendChild(tarvoDrawerElement('span', '', _pt('footer_full') + ' '));
  footer.appendChild(tarvoDrawerElement('span', 'color:var(--accent);font-weight:600;word-break:break-all', _pt('footer_url')));

  [intro, stored, refused, reading, places, erasing, rights, footer].forEach(function (block) { body.appendChild(block); });
}

tarvoMakeDrawer('privacy', 'privacy-body');

// Help, ki, settings and privacy are open one at a time: opening the privacy drawer closes
// the four first, and every other drawer closes it on its way down the chain, where the
// help drawer and the core close the other three.
tarvoOwnDrawer('privacy', ['help', 'ki', 'settings', 'privacy'], 'renderPrivacyPanel');

// The help drawer gets a button to the privacy drawer, right above its closing block.
window.renderHelpPanel = (function (kept) {
  return function () {
    var result = kept.apply(this, arguments);
    var body = document.getElementById('help-body');
    var closing = body ? Array.prototype.find.call(body.querySelectorAll('div'), function (block) {
      return block.style.textAlign === 'center';
    }) : null;
    if (!closing) return result;
    var holder = tarvoDrawerElement('div', 'text-align:center;margin:14px 0 0');
    holder.className = 'help-privacy';
    var button = tarvoDrawerElement('button', '', getLang() === 'en' ? 'Privacy' : 'Datenschutz');
    button.className = 'ip-btn';
    button.setAttribute('onclick', 'openPanel(\'privacy\')');
    holder.appendChild(button);
    closing.parentNode.insertBefore(holder, closing);
    return result;
  };
})(window.renderHelpPanel);

// A click outside the four drawers closes the open one. Clicks on the title bar's menus,
// the sidebar's buttons and the level popup leave it open, as do clicks on the page's own
// dialogs, which stand over everything and may have been asked for from a drawer. The
// listener runs before the click's own handlers, so a drawer that the click opens stays open.
var TARVO_CLICK_KEEPS_DRAWERS = '.tb-menu, .sb-btn, .ap, .tkm-backdrop, .apps-confirm-backdrop, #modal-ov';

document.addEventListener('click', function (event) {
  var target = event.target;
  if (!target || !target.closest || target.closest(TARVO_CLICK_KEEPS_DRAWERS)) return;
  ['help', 'settings', 'ki', 'privacy'].forEach(function (id) {
    var panel = document.getElementById('panel-' + id);
    if (panel && panel.classList.contains('open') && !panel.contains(target)) panel.classList.remove('open');
  });
}, true);
