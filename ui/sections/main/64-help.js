// The help drawer panel-help: made at load, opened by openPanel('help') and by the title
// bar's Help menu, filled by renderHelpPanel from the per-language table _helpTexts
// (language, else English, else German, else the key). Every level entry is an element
// of class help-level with its level in data-level; the closing block (brand and version)
// is the body's first block whose inline style centres its text. Later page code inserts
// entries and blocks relative to those two marks. The drawer helpers here serve the
// privacy drawer too.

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

var tarvoDrawerParagraph = 'margin:0 0 8px;font-size:12.5px;line-height:1.55;color:var(--txt2)';

// Appends to `section` a bold title and a paragraph for each [title key, text key] pair,
// the texts read with `text`.
function tarvoDrawerEntries(section, text, pairs) {
  pairs.forEach(function (pair) {
    section.appendChild(tarvoDrawerElement('div', 'font-weight:600;font-size:13px;margin:0 0 2px', text(pair[0])));
    section.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph, text(pair[1])));
  });
}

// Appends to `section` one short line per key, led by `mark`.
function tarvoDrawerLines(section, text, mark, keys) {
  keys.forEach(function (key) {
    section.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph + ';margin:0 0 4px', mark + text(key)));
  });
}

var _helpTexts = window._helpTexts || {};
_helpTexts.de = Object.assign({
  title: 'Hilfe', close: 'Schließen',
  s1_title: 'Was ist Tarvo?',
  s1_text: 'Tarvo steht zwischen deinen Dateien und deinen KI-Apps. Du legst Ordner und Dateien in den Tarvo – ' +
    'kopiert wird dabei nichts – und bestimmst mit einer Ampel-Farbe, wie weit eine KI gehen darf. KI-Apps wie Claude, ' +
    'ChatGPT, Cursor oder Gemini erreichen die Dateien nur über Tarvo; jeder Zugriff wird im Aktivitätsprotokoll festgehalten.',
  s2_title: 'Erste Schritte',
  s2_step1_title: '1. Ordner in den Tarvo legen',
  s2_step1_text: 'Klicke in der Seitenleiste auf „Ordner in den Tarvo legen“ oder ziehe Ordner und Dateien ins Fenster. ' +
    'Die Dateien bleiben, wo sie sind.',
  s2_step2_title: '2. Ampel-Farben setzen',
  s2_step2_text: 'Klicke auf das farbige Quadrat neben einem Ordner oder einer Datei und wähle, was die KI damit tun darf. ' +
    'Ohne eigene Wahl gilt „Nur lesen“.',
  s2_step3_title: '3. KI-App verbinden',
  s2_step3_text: 'Unter „KI verbinden“ trägt Tarvo sich in die Einstellungen deiner KI-App ein. Starte die App danach neu – ' +
    'erst dann steht die Verbindung.',
  s3_title: 'Die Ampel-Farben',
  s3_intro: 'Jede Farbe sagt, wie weit eine KI mit einer Datei gehen darf:',
  s3_red_title: 'Rot – Gesperrt',
  s3_red_text: 'Die KI sieht die Datei nicht; sie erscheint in keiner Liste und in keiner Suche.',
  s3_yellow_title: 'Gelb – Nur lesen',
  s3_yellow_text: 'Die KI darf lesen, aber nichts ändern. Das ist die Voreinstellung.',
  s3_orange_title: 'Orange – Kopie bearbeiten',
  s3_orange_text: 'Die KI arbeitet an einer Kopie neben dem Original (etwa „Bericht_Kopie.docx“); das Original bleibt unberührt.',
  s3_green_title: 'Grün – Bearbeiten',
  s3_green_text: 'Die KI darf die Datei direkt ändern. Löschen darf sie trotzdem nur, wenn du es in einem eigenen Fenster bestätigst.',
  s3_inherit: 'Eine Farbe, die du einem Ordner oder Projekt gibst, gilt für alles darin – bis du einer Datei oder einem ' +
    'Unterordner eine eigene Farbe gibst.',
  s4_title: 'Projekte',
  s4_text: 'Ein Projekt fasst mehrere Ordner und Dateien unter einem Namen zusammen, auch wenn sie an ganz verschiedenen ' +
    'Orten liegen.',
  s4_step1: '1. Klicke in der Seitenleiste auf „Projekt anlegen“ und gib einen Namen ein.',
  s4_step2: '2. Füge Ordner oder Dateien hinzu: über „Hinzufügen“ in der Projektansicht oder per Ziehen auf das Projekt.',
  s4_step3: '3. Gib dem Projekt eine Ampel-Farbe und schalte es mit seinem Schalter für die KI ein oder aus.',
  s5_title: 'Wissensspeicher',
  s5_text: 'Die KI kann Wissen aus deiner Arbeit – Notizen, Entscheidungen, Zusammenfassungen – in einem Speicher auf deinem ' +
    'Computer ablegen und später wiederfinden. Unter Einstellungen → Wissensspeicher siehst, durchsuchst und löschst du die Einträge.',
  s6_title: 'Deine Daten bleiben bei dir',
  s6_text: 'Tarvo merkt sich nur Pfade, Farben und Einstellungen, und zwar in seinem Ordner auf deinem Computer. Es gibt kein ' +
    'Tarvo-Konto und keinen Tarvo-Server. Was eine KI liest, geht an die KI-App und ihren Anbieter – darum bestimmst du ' +
    'mit den Farben, was sie zu sehen bekommt.',
  s7_title: 'Gut zu wissen',
  s7_tip1: 'Der Schalter „Aktiv“ oben rechts pausiert den Zugriff aller KI-Apps auf einmal.',
  s7_tip2: 'Der kleine Schalter neben einem Ordner in der Seitenleiste schaltet nur diesen Ordner für die KI ein oder aus.',
  s7_tip3: 'Eine KI löscht nie selbst: Jeder Löschwunsch wartet, bis du ihn bestätigst oder ablehnst.',
  s7_tip4: 'Die Sprache stellst du in den Einstellungen um; Tarvo spricht 15 Sprachen.',
  s7_tip5: 'Schließt du das Fenster, läuft Tarvo im Infobereich weiter; beendet wird es dort über „Beenden“.',
  info_brand: 'Tarvo',
  info_version: 'Version',
}, _helpTexts.de);
_helpTexts.en = Object.assign({
  title: 'Help', close: 'Close',
  s1_title: 'What is Tarvo?',
  s1_text: 'Tarvo stands between your files and your AI apps. You put folders and files into Tarvo – nothing is ' +
    'copied – and a traffic-light colour says how far an AI may go. AI apps such as Claude, ChatGPT, Cursor or Gemini ' +
    'reach the files only through Tarvo, and every access is recorded in the activity log.',
  s2_title: 'First steps',
  s2_step1_title: '1. Put a folder into Tarvo',
  s2_step1_text: 'Click “Put a folder into Tarvo” in the sidebar, or drag folders and files into the window. The files ' +
    'stay where they are.',
  s2_step2_title: '2. Set the colours',
  s2_step2_text: 'Click the coloured square next to a folder or file and choose what the AI may do with it. Without a ' +
    'choice of your own, “Read only” applies.',
  s2_step3_title: '3. Connect an AI app',
  s2_step3_text: 'Under “Connect AI”, Tarvo enters itself into your AI app’s settings. Restart the app afterwards – only ' +
    'then is the connection live.',
  s3_title: 'The traffic-light colours',
  s3_intro: 'Each colour says how far an AI may go with a file:',
  s3_red_title: 'Red – Blocked',
  s3_red_text: 'The AI does not see the file; it appears in no listing and no search.',
  s3_yellow_title: 'Yellow – Read only',
  s3_yellow_text: 'The AI may read but change nothing. This is the default.',
  s3_orange_title: 'Orange – Edit a copy',
  s3_orange_text: 'The AI works on a copy beside the original (such as “Report_Copy.docx”); the original stays untouched.',
  s3_green_title: 'Green – Edit',
  s3_green_text: 'The AI may change the file directly. It may still delete only when you confirm it in a window of its own.',
  s3_inherit: 'A colour you give a folder or project applies to everything in it – until you give a file or subfolder ' +
    'a colour of its own.',
  s4_title: 'Projects',
  s4_text: 'A project groups several folders and files under one name, even when they lie in quite different places.',
  s4_step1: '1. Click “Create project” in the sidebar and enter a name.',
  s4_step2: '2. Add folders or files: with “Add” in the project view, or by dragging them onto the project.',
  s4_step3: '3. Give the project a colour and switch it on or off for the AI with its switch.',
  s5_title: 'Knowledge store',
  s5_text: 'The AI can keep knowledge from your work – notes, decisions, summaries – in a store on your computer and ' +
    'find it again later. Under Settings → Knowledge store you see, search and delete the entries.',
  s6_title: 'Your data stays with you',
  s6_text: 'Tarvo keeps only paths, colours and settings, in its folder on your computer. There is no Tarvo account and no ' +
    'Tarvo server. What an AI reads goes to the AI app and its provider – which is why the colours decide what it gets to see.',
  s7_title: 'Good to know',
  s7_tip1: 'The “Active” switch at the top right pauses the access of all AI apps at once.',
  s7_tip2: 'The small switch next to a folder in the sidebar turns only that folder on or off for the AI.',
  s7_tip3: 'An AI never deletes by itself: every delete request waits until you confirm or reject it.',
  s7_tip4: 'You change the language in the settings; Tarvo speaks 15 languages.',
  s7_tip5: 'When you close the window, Tarvo keeps running in the system tray; quit it there with “Quit”.',
  info_brand: 'Tarvo',
  info_version: 'Version',
}, _helpTexts.en);

function _ht(key) {
  return tarvoTextIn(_helpTexts, key);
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
  words.appendChild(tarvoDrawerElement('div', 'font-weight:600;font-size:13px;color:var(--' + level + ')', _ht('s3_' + level + '_title')));
  words.appendChild(tarvoDrawerElement('div', tarvoDrawerParagraph + ';margin:2px 0 0', _ht('s3_' + level + '_text')));
  entry.appendChild(dot);
  entry.appendChild(words);
  return entry;
}

function renderHelpPanel() {
  var body = document.getElementById('help-body');
  if (!body) return;
  tarvoDrawerFrame('help', _ht('title'), _ht('close'));
  body.textContent = '';
  var para = function (key) { return tarvoDrawerElement('p', tarvoDrawerParagraph, _ht(key)); };

  var about = tarvoDrawerSection(_ht('s1_title'));
  about.appendChild(para('s1_text'));

  var steps = tarvoDrawerSection(_ht('s2_title'));
  tarvoDrawerEntries(steps, _ht, [1, 2, 3].map(function (n) { return ['s2_step' + n + '_title', 's2_step' + n + '_text']; }));

  var levels = tarvoDrawerSection(_ht('s3_title'));
  levels.appendChild(para('s3_intro'));
  TARVO_HELP_LEVELS.forEach(function (level) { levels.appendChild(tarvoHelpLevel(level)); });
  var inherit = tarvoDrawerElement('div', 'margin-top:4px;padding:8px 10px;font-size:12px;line-height:1.5;color:var(--txt2);' +
    'background:var(--surface2);border:1px solid var(--border);border-radius:var(--radius)', _ht('s3_inherit'));
  inherit.className = 'help-inherit';
  levels.appendChild(inherit);

  var projects = tarvoDrawerSection(_ht('s4_title'));
  projects.appendChild(para('s4_text'));
  ['s4_step1', 's4_step2', 's4_step3'].forEach(function (key) { projects.appendChild(para(key)); });

  var knowledge = tarvoDrawerSection(_ht('s5_title'));
  knowledge.appendChild(para('s5_text'));

  var local = tarvoDrawerSection(_ht('s6_title'));
  local.appendChild(para('s6_text'));

  var tips = tarvoDrawerSection(_ht('s7_title'));
  tarvoDrawerLines(tips, _ht, '• ', ['s7_tip1', 's7_tip2', 's7_tip3', 's7_tip4', 's7_tip5']);

  var closing = tarvoDrawerElement('div', 'text-align:center;margin:18px 0 6px;padding-top:12px;border-top:1px solid var(--border-lt)');
  closing.appendChild(tarvoDrawerElement('div', 'font-weight:700;font-size:15px;color:var(--accent)', _ht('info_brand')));
  var version = tarvoDrawerElement('div', 'font-size:11px;color:var(--txt3);margin-top:2px', _ht('info_version'));
  version.className = 'help-version';
  closing.appendChild(version);
  tarvoProgramVersion().then(function (number) {
    if (number && version.isConnected) version.textContent = _ht('info_version') + ' ' + number;
  });

  [about, steps, levels, projects, knowledge, local, tips, closing].forEach(function (block) { body.appendChild(block); });
}

tarvoMakeDrawer('help', 'help-body');

// The wrappers by which a drawer owns `id`: openPanel(id) first closes the drawers in
// `closes`, draws it with the renderer of that global name and opens it; any other id
// first closes it and goes on down the chain; closePanel(id) closes it.
function tarvoOwnDrawer(id, closes, rendererName) {
  window.openPanel = (function (kept) {
    return function (asked) {
      if (asked !== id) {
        closePanel(id);
        return kept.apply(this, arguments);
      }
      closes.forEach(function (other) { closePanel(other); });
      window[rendererName]();
      document.getElementById('panel-' + id).classList.add('open');
    };
  })(window.openPanel);
  window.closePanel = (function (kept) {
    return function (asked) {
      if (asked !== id) return kept.apply(this, arguments);
      document.getElementById('panel-' + id).classList.remove('open');
    };
  })(window.closePanel);
}

tarvoOwnDrawer('help', ['help', 'ki', 'settings'], 'renderHelpPanel');

(function takeHelpMenu() {
  var menu = document.getElementById('tb-menu-help');
  if (menu) menu.setAttribute('onclick', 'openPanel(\'help\')');
})();
