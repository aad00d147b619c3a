// The page's German and English texts, the lookup t, the language the profile names, and
// the compact layers in which the further languages are added to the table. An entry that
// takes arguments is a function of them, called as t('st_some_active', active, total).
var tarvoTextsDe = {
  menu_file: 'Datei', menu_settings: 'Einstellungen', menu_ki: 'KI', menu_help: 'Hilfe',
  menu_help_soon: 'Die Hilfe folgt in Kürze.',
  sb_add_folder: 'Ordner in den Tarvo legen', sb_add_file: 'Datei hinzufügen', sb_connect_ki: 'KI verbinden',
  sb_settings: 'Einstellungen', sb_add_project: 'Projekt anlegen', sb_overview_hint: 'Zur Übersicht',
  toolbar_add: 'Hinzufügen', settings_close: 'Schließen', settings_save: 'Speichern',
  welcome_title: 'Willkommen bei Tarvo', welcome_text: 'Lege einen Ordner von deinem PC in den Tarvo, um zu beginnen.',
  col_name: 'Name', col_modified: 'Geändert', col_type: 'Typ', col_size: 'Größe', col_access: 'Zugriff',
  project_type: 'Projekt', file_folder: 'Dateiordner', st_items: function (n) { return n + ' Elemente'; },
  ki_active: 'KI aktiv', ki_off: 'KI aus',
  tooltip_ki_badge_on: 'KI hat Zugriff auf dieses Element',
  tooltip_ki_badge_off: 'KI hat keinen Zugriff – klicke auf den Schalter in der Seitenleiste',
  tooltip_proj_delete: 'Projekt löschen – die Ordner bleiben erhalten',
  tooltip_remove: 'Aus Tarvo entfernen – die Datei wird NICHT gelöscht',
  remove_from_proj_hint: 'Aus Projekt entfernen – Element bleibt im Tarvo',
  path_not_found: 'Ordner nicht gefunden', loading: 'Wird geladen …',
  load_error_title: 'Ordner konnte nicht geladen werden', retry: 'Erneut versuchen',
  empty_folder_title: 'Leerer Ordner', empty_folder_text: 'Dieser Ordner enthält keine sichtbaren Dateien.',
  proj_not_found: 'Projekt nicht gefunden', proj_add_item: 'Hinzufügen', proj_add_desc: 'Dateien oder Ordner hinzufügen',
  proj_no_items: 'Noch keine Elemente. Klicke auf „Hinzufügen“.',
  ft_suffix: '-Datei', ft_file: 'Datei', ft_pdf: 'PDF-Dokument', ft_word: 'Word-Dokument', ft_excel: 'Excel-Tabelle',
  ft_text: 'Textdokument', ft_html: 'HTML-Datei', ft_css: 'CSS-Datei', ft_json: 'JSON-Datei', ft_xml: 'XML-Datei',
  ft_yaml: 'YAML-Datei', ft_toml: 'TOML-Datei', ft_rust: 'Rust-Quelldatei', ft_python: 'Python-Skript',
  ft_java: 'Java-Quelldatei', ft_c: 'C-Quelldatei', ft_cpp: 'C++-Quelldatei', ft_header: 'Header-Datei',
  ft_shell: 'Shell-Skript', ft_sql: 'SQL-Datei', ft_log: 'Protokolldatei', ft_csv: 'CSV-Datei',
  ft_jpg: 'JPEG-Bild', ft_png: 'PNG-Bild', ft_gif: 'GIF-Bild', ft_webp: 'WEBP-Bild', ft_svg: 'SVG-Bild',
  ft_bmp: 'Bitmap-Bild', ft_zip: 'ZIP-Archiv', ft_rar: 'RAR-Archiv', ft_7z: '7-Zip-Archiv', ft_exe: 'Anwendung',
  ft_dll: 'DLL-Datei', ft_config: 'Konfigurationsdatei',
  tooltip_ampel: 'Klicke um den KI-Zugriff zu ändern:\nRot = Gesperrt, Gelb = Nur lesen,\nOrange = Kopie, Grün = Bearbeiten',
  ap_title: 'Zugriff für die KI',
  ap_red_label: 'Gesperrt', ap_red_desc: 'KI sieht diese Datei nicht',
  ap_yellow_label: 'Nur lesen', ap_yellow_desc: 'KI sieht die Datei, kann nichts ändern',
  ap_orange_label: 'Kopie bearbeiten', ap_orange_desc: 'KI arbeitet an einer Kopie, Original bleibt sicher',
  ap_green_label: 'Bearbeiten', ap_green_desc: 'KI darf die Datei direkt ändern',
  st_no_folders: 'Keine Ordner im Tarvo', st_no_active: 'Kein Ordner aktiv', st_all_active: 'Alle Ordner aktiv für KI',
  st_some_active: function (a, total) { return a + ' von ' + total + ' Ordnern aktiv'; }, st_no_ki: 'Keine KI verbunden',
  hints_title: 'Willkommen bei Tarvo', hints_subtitle: 'Zwei Schritte zum Start:',
  hints_step1_title: 'Ordner in den Tarvo legen',
  hints_step1_desc: 'Wähle einen Ordner von deinem PC aus. Die Dateien bleiben wo sie sind.',
  hints_step2_title: 'KI-App verbinden',
  hints_step2_desc: 'Verbinde Claude, ChatGPT oder eine andere KI. Du bestimmst den Zugriff.',
  hints_skip: 'Überspringen – ich kenne mich aus',
  power_active: 'Aktiv', power_paused: 'Pausiert',
  power_tooltip_on: 'Tarvo ist aktiv – klicke, um den Zugriff aller KIs zu pausieren',
  power_tooltip_off: 'Tarvo ist pausiert – klicke, um den Zugriff wieder zu erlauben',
  power_toast_on: 'Tarvo ist aktiv', power_toast_off: 'Tarvo ist pausiert – keine KI hat Zugriff',
  power_error: function (e) { return 'Schalter konnte nicht umgelegt werden: ' + e; },
  policy_levels_locked: 'Die Ampel-Farben legt deine Firma fest.',
  policy_add_locked: 'Eigene Ordner oder Dateien hinzuzufügen ist durch deine Firma gesperrt.',
  protected_stays_red: 'Geschützte Datei – sie bleibt gesperrt.',
  remove_confirm: function (name) { return '„' + name + '“ aus Tarvo entfernen? Auf dem Datenträger wird nichts gelöscht.'; },
  removed_toast: function (name) { return '„' + name + '“ aus Tarvo entfernt'; },
  menu_file_soon: 'Das Dateimenü folgt in Kürze.',
  sb_label: 'Im Tarvo', sb_no_ki: 'Keine KI verbunden', projects_nav: 'Projekte', drop_zone: 'Dateien oder Ordner hierher ziehen',
  ft_folder: 'Dateiordner', ft_project: 'Projekt',
  all_in_projects: 'Alles in Projekten',
  all_in_projects_desc: 'Alle Ordner und Dateien gehören zu Projekten. Öffne ein Projekt in der Seitenleiste.',
  all_projects: 'Alle Projekte', no_title: 'Noch keine Projekte',
  no_projects_desc: 'Fasse mehrere Ordner unter einem Namen zusammen, damit die KI sie gemeinsam sieht.',
  proj_label: 'Projekte', proj_add_folder: 'Ordner hinzufügen', proj_no_folders: 'Keine Ordner in diesem Projekt',
  remove_from_proj_title: 'Aus Projekt entfernen', ctx_add_to_proj: 'Zu Projekt hinzufügen',
  delete_entry: 'Eintrag löschen', settings_kb_entry_deleted: 'Eintrag gelöscht',
  settings_ki_status_connected: 'Verbunden', toast_not_selected: 'Nichts ausgewählt', toast_connecting: 'Verbinde …',
  toast_tarvo_active: 'Tarvo ist aktiv', toast_tarvo_paused: 'Tarvo ist pausiert',
  toast_connected: function (n) { return 'Eingetragen: ' + n + '. Bitte die KI-App jetzt neu starten – erst dann steht die Verbindung.'; },
  toast_ki_active: function (n) { return n + ' aktiv'; },
  toast_ki_paused: function (n) { return n + ' pausiert'; },
  ki_panel_title: 'KI verbinden', ki_select_title: 'KI-App auswählen',
  ki_select_explain: 'Wähle die KI-App, die auf deine Tarvo-Dateien zugreifen soll.',
  ki_active_connection: 'Aktive Verbindung', ki_active_hint: 'Diese KI-Apps sind mit Tarvo verbunden.',
  ki_connected_label: 'verbunden', ki_cancel: 'Abbrechen', ki_setup_btn: 'Einrichten',
  ki_no_api_key: 'Kein API-Schlüssel nötig – die Verbindung läuft lokal über Tarvo.',
  ki_reconnect_hint: 'Starte die KI-App nach dem Verbinden neu.',
  ki_step1_check: 'Installation wird geprüft …', ki_step1_found: 'Installiert',
  ki_step2_text: 'Tarvo trägt sich in die Einstellungen der KI-App ein.',
  ki_setup_title: function (n) { return 'Einrichtung: ' + n; },
  ki_step1_text: function (n) { return n + ' muss auf deinem PC installiert sein.'; },
  ki_step3_text: function (n) { return 'Starte ' + n + ' neu, damit die Verbindung aktiv wird.'; },
  ki_detected: function (n) { return n + ' erkannt!'; },
  ki_not_found: function (n) { return n + ' wurde nicht gefunden.'; },
  ki_detect_error: function (e) { return 'Erkennung fehlgeschlagen: ' + e; },
};

var tarvoTextsEn = {
  menu_file: 'File', menu_settings: 'Settings', menu_ki: 'AI', menu_help: 'Help',
  menu_help_soon: 'Help is coming soon.', menu_file_soon: 'The file menu is coming soon.',
  sb_add_folder: 'Put a folder into Tarvo', sb_add_file: 'Add file', sb_connect_ki: 'Connect AI',
  sb_settings: 'Settings', sb_add_project: 'Create project', sb_overview_hint: 'To the overview',
  sb_label: 'In Tarvo', sb_no_ki: 'No AI connected', projects_nav: 'Projects', drop_zone: 'Drag files or folders here',
  toolbar_add: 'Add', settings_close: 'Close', settings_save: 'Save',
  welcome_title: 'Welcome to Tarvo', welcome_text: 'Put a folder from your PC into Tarvo to get started.',
  col_name: 'Name', col_modified: 'Modified', col_type: 'Type', col_size: 'Size', col_access: 'Access',
  project_type: 'Project', file_folder: 'File folder', ft_folder: 'File folder', ft_project: 'Project',
  st_items: function (n) { return n + ' items'; },
  ki_active: 'AI active', ki_off: 'AI off',
  tooltip_ki_badge_on: 'AI has access to this item',
  tooltip_ki_badge_off: 'AI has no access – click the switch in the sidebar',
  tooltip_proj_delete: 'Delete project – the folders are kept',
  tooltip_remove: 'Remove from Tarvo – the file is NOT deleted',
  remove_from_proj_hint: 'Remove from project – the item stays in Tarvo',
  path_not_found: 'Folder not found', loading: 'Loading …',
  load_error_title: 'The folder could not be loaded', retry: 'Try again',
  empty_folder_title: 'Empty folder', empty_folder_text: 'This folder contains no visible files.',
  proj_not_found: 'Project not found', proj_add_item: 'Add', proj_add_desc: 'Add files or folders',
  proj_no_items: 'No items yet. Click “Add”.',
  all_in_projects: 'Everything is in projects',
  all_in_projects_desc: 'All folders and files belong to projects. Open a project in the sidebar.',
  all_projects: 'All projects', no_title: 'No projects yet',
  no_projects_desc: 'Group several folders under one name so that the AI sees them together.',
  proj_label: 'Projects', proj_add_folder: 'Add folder', proj_no_folders: 'No folders in this project',
  remove_from_proj_title: 'Remove from project', ctx_add_to_proj: 'Add to project',
  ft_suffix: ' File', ft_file: 'File', ft_pdf: 'PDF document', ft_word: 'Word document', ft_excel: 'Excel spreadsheet',
  ft_text: 'Text document', ft_html: 'HTML file', ft_css: 'CSS file', ft_json: 'JSON file', ft_xml: 'XML file',
  ft_yaml: 'YAML file', ft_toml: 'TOML file', ft_rust: 'Rust source file', ft_python: 'Python script',
  ft_java: 'Java source file', ft_c: 'C source file', ft_cpp: 'C++ source file', ft_header: 'Header file',
  ft_shell: 'Shell script', ft_sql: 'SQL file', ft_log: 'Log file', ft_csv: 'CSV file',
  ft_jpg: 'JPEG image', ft_png: 'PNG image', ft_gif: 'GIF image', ft_webp: 'WEBP image', ft_svg: 'SVG image',
  ft_bmp: 'Bitmap image', ft_zip: 'ZIP archive', ft_rar: 'RAR archive', ft_7z: '7-Zip archive', ft_exe: 'Application',
  ft_dll: 'DLL file', ft_config: 'Configuration file',
  tooltip_ampel: 'Click to change the AI access:\nRed = Blocked, Yellow = Read only,\nOrange = Copy, Green = Edit',
  ap_title: 'Access for the AI',
  ap_red_label: 'Blocked', ap_red_desc: 'AI does not see this file',
  ap_yellow_label: 'Read only', ap_yellow_desc: 'AI sees the file but cannot change anything',
  ap_orange_label: 'Edit a copy', ap_orange_desc: 'AI works on a copy, the original stays safe',
  ap_green_label: 'Edit', ap_green_desc: 'AI may change the file directly',
  st_no_folders: 'No folders in Tarvo', st_no_active: 'No folder active', st_all_active: 'All folders active for AI',
  st_some_active: function (a, total) { return a + ' of ' + total + ' folders active'; }, st_no_ki: 'No AI connected',
  hints_title: 'Welcome to Tarvo', hints_subtitle: 'Two steps to get started:',
  hints_step1_title: 'Put a folder into Tarvo',
  hints_step1_desc: 'Choose a folder on your PC. The files stay where they are.',
  hints_step2_title: 'Connect an AI app',
  hints_step2_desc: 'Connect Claude, ChatGPT or another AI. You decide the access.',
  hints_skip: 'Skip – I know my way around',
  power_active: 'Active', power_paused: 'Paused',
  power_tooltip_on: 'Tarvo is active – click to pause the access of all AIs',
  power_tooltip_off: 'Tarvo is paused – click to allow the access again',
  power_toast_on: 'Tarvo is active', power_toast_off: 'Tarvo is paused – no AI has access',
  power_error: function (e) { return 'The switch could not be changed: ' + e; },
  policy_levels_locked: 'Your company sets the traffic-light colours.',
  policy_add_locked: 'Your company does not allow adding your own folders or files.',
  protected_stays_red: 'Protected file – it stays blocked.',
  remove_confirm: function (name) { return 'Remove “' + name + '” from Tarvo? Nothing is deleted on the disk.'; },
  removed_toast: function (name) { return '“' + name + '” removed from Tarvo'; },
  delete_entry: 'Delete entry', settings_kb_entry_deleted: 'Entry deleted',
  settings_ki_status_connected: 'Connected', toast_not_selected: 'Nothing selected', toast_connecting: 'Connecting …',
  toast_tarvo_active: 'Tarvo is active', toast_tarvo_paused: 'Tarvo is paused',
  toast_connected: function (n) { return 'Added: ' + n + '. Please restart the AI app now – only then is the connection in place.'; },
  toast_ki_active: function (n) { return n + ' active'; },
  toast_ki_paused: function (n) { return n + ' paused'; },
  ki_panel_title: 'Connect AI', ki_select_title: 'Choose an AI app',
  ki_select_explain: 'Choose the AI app that may reach your Tarvo files.',
  ki_active_connection: 'Active connection', ki_active_hint: 'These AI apps are connected to Tarvo.',
  ki_connected_label: 'connected', ki_cancel: 'Cancel', ki_setup_btn: 'Set up',
  ki_no_api_key: 'No API key needed – the connection runs locally through Tarvo.',
  ki_reconnect_hint: 'Restart the AI app after connecting.',
  ki_step1_check: 'Checking the installation …', ki_step1_found: 'Installed',
  ki_step2_text: 'Tarvo adds itself to the AI app\'s settings.',
  ki_setup_title: function (n) { return 'Setup: ' + n; },
  ki_step1_text: function (n) { return n + ' must be installed on your PC.'; },
  ki_step3_text: function (n) { return 'Restart ' + n + ' so that the connection becomes active.'; },
  ki_detected: function (n) { return n + ' detected!'; },
  ki_not_found: function (n) { return n + ' was not found.'; },
  ki_detect_error: function (e) { return 'Detection failed: ' + e; },
};


// The texts by language code and key. An entry is a text or a template: a function of
// positional arguments that returns the text. Page code adds its own keys with
// tarvoAddTexts; the further languages come as pipe layers and numbered templates below.
var translations = window.translations || {};
translations.de = Object.assign(translations.de || {}, tarvoTextsDe);
translations.en = Object.assign(translations.en || {}, tarvoTextsEn);

// A language's own name, as the user picks it and the state stores it, to its code.
var TARVO_LANG_MAP = {
  'Deutsch': 'de', 'English': 'en', 'Español': 'es', 'Français': 'fr', 'Italiano': 'it',
  'Nederlands': 'nl', 'Português': 'pt', 'Polski': 'pl', 'Русский': 'ru', 'Türkçe': 'tr',
  '日本語': 'ja', '中文': 'zh', '한국어': 'ko', 'हिन्दी': 'hi', 'العربية': 'ar',
};

// The order of the language list in the settings.
var TARVO_LANG_ORDER = [
  'Deutsch', 'English', 'العربية', 'Español', 'Français', 'हिन्दी', 'Italiano', '日本語', '한국어',
  'Nederlands', 'Polski', 'Português', 'Русский', 'Türkçe', '中文',
];

function tarvoAddTexts(table) {
  Object.keys(table).forEach(function (lang) {
    var target = translations[lang] || (translations[lang] = {});
    Object.assign(target, table[lang]);
  });
}

// A pipe layer: the keys joined by "|" and, per language code, the values in the same order
// joined by "|". Value i goes to key i, for i below the smaller count; an empty value is
// skipped, so the key keeps the text it had.
function tarvoPipeLayer(keys, values) {
  var names = String(keys).split('|');
  Object.keys(values).forEach(function (lang) {
    var target = translations[lang] || (translations[lang] = {});
    var texts = String(values[lang]).split('|');
    for (var i = 0; i < Math.min(names.length, texts.length); i++) {
      if (texts[i] !== '') target[names[i]] = texts[i];
    }
  });
}

// A template of the further languages: a text with the placeholders $1, $2, …; argument i
// replaces the first $i. The text is read once, so an argument that itself contains "$2"
// stays as it is; a placeholder without an argument stays in the text.
function tarvoNumberedTemplate(text) {
  var template = String(text);
  return function () {
    var args = arguments;
    var used = {};
    return template.replace(/\$([1-9])/g, function (whole, digit) {
      var index = Number(digit) - 1;
      if (index >= args.length || used[digit]) return whole;
      used[digit] = true;
      return String(args[index]);
    });
  };
}

// Numbered templates per language: { code: { key: '$2 … $1' } }.
function tarvoNumberedTemplates(table) {
  Object.keys(table).forEach(function (lang) {
    var target = translations[lang] || (translations[lang] = {});
    Object.keys(table[lang]).forEach(function (key) {
      target[key] = tarvoNumberedTemplate(table[lang][key]);
    });
  });
}

// The further languages: what exists of their texts so far. Missing keys fall back to
// English, then German.
var TARVO_FURTHER_LANGS = ['es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];

tarvoPipeLayer('menu_settings|ki_off|ft_suffix|loading|path_not_found|projects_nav|drag_to_sort|ki_disconnected', {
  es: 'Configuración|IA off| archivo|Cargando...|No encontrado|Proyectos|Arrastrar|IA off',
  ja: '設定|AI無効|ファイル',
  ar: 'إعدادات|معطل| ملف',
});

tarvoNumberedTemplates({
  ja: { st_some_active: '$2中$1がアクティブ' },
  tr: { st_some_active: '$2 içinden $1' },
});

// File-type words that read the same in every language, only where a language has none.
(function neutralFileTypes() {
  var words = {
    ft_html: 'HTML', ft_css: 'CSS', ft_json: 'JSON', ft_xml: 'XML', ft_yaml: 'YAML', ft_toml: 'TOML', ft_rust: 'Rust',
    ft_python: 'Python', ft_java: 'Java', ft_c: 'C', ft_cpp: 'C++', ft_header: 'Header', ft_shell: 'Shell', ft_sql: 'SQL',
  };
  TARVO_FURTHER_LANGS.forEach(function (lang) {
    var target = translations[lang] || (translations[lang] = {});
    Object.keys(words).forEach(function (key) {
      if (target[key] === undefined || target[key] === '') target[key] = words[key];
    });
  });
})();

// The entry of a key in the current language, else English, else German, else the key
// itself; an empty text counts as missing. A template is called with the arguments.
function t(key) {
  return tarvoTextIn(translations, key, Array.prototype.slice.call(arguments, 1));
}

// The entry of `key` in a table by language code (such as translations, or a drawer's own
// texts) for the current language, else English, else German, else the key itself; an
// empty text counts as missing, and a template is called with `args`.
function tarvoTextIn(table, key, args) {
  var codes = [getLang(), 'en', 'de'];
  for (var i = 0; i < codes.length; i++) {
    var texts = table[codes[i]];
    var entry = texts && texts[key];
    if (typeof entry === 'function') return entry.apply(null, args || []);
    if (typeof entry === 'string' && entry !== '') return entry;
  }
  return key;
}

// The code of the language the profile names; German when it names none or one the map
// does not know.
function getLang() {
  var profile = typeof state !== 'undefined' && state ? state.profile : null;
  return tarvoLangCode(profile && profile.sprache ? profile.sprache : 'Deutsch');
}

// The code of an own name; German for a name the map does not know.
function tarvoLangCode(name) {
  return Object.prototype.hasOwnProperty.call(TARVO_LANG_MAP, name) ? TARVO_LANG_MAP[name] : 'de';
}
