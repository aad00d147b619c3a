// The page's German texts, the lookup t and the language the profile names. Texts with
// ${name} placeholders are filled by their callers with tarvoFill.
var tarvoTextsDe = {
  menu_file: 'Datei', menu_settings: 'Einstellungen', menu_ki: 'KI', menu_help: 'Hilfe',
  menu_help_soon: 'Die Hilfe folgt in Kürze.',
  sb_add_folder: 'Ordner in den Tarvo legen', sb_add_file: 'Datei hinzufügen', sb_connect_ki: 'KI verbinden',
  sb_settings: 'Einstellungen', sb_add_project: 'Projekt anlegen', sb_overview_hint: 'Zur Übersicht',
  toolbar_add: 'Hinzufügen', settings_close: 'Schließen', settings_save: 'Speichern',
  welcome_title: 'Willkommen bei Tarvo', welcome_text: 'Lege einen Ordner von deinem PC in den Tarvo, um zu beginnen.',
  col_name: 'Name', col_modified: 'Geändert', col_type: 'Typ', col_size: 'Größe', col_access: 'Zugriff',
  project_type: 'Projekt', file_folder: 'Dateiordner', st_items: '${n} Elemente',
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
  st_some_active: '${a} von ${t} Ordnern aktiv', st_no_ki: 'Keine KI verbunden',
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
  power_error: 'Schalter konnte nicht umgelegt werden: ${e}',
  policy_levels_locked: 'Die Ampel-Farben legt deine Firma fest.',
  policy_add_locked: 'Eigene Ordner oder Dateien hinzuzufügen ist durch deine Firma gesperrt.',
  protected_stays_red: 'Geschützte Datei – sie bleibt gesperrt.',
  remove_confirm: '„${name}“ aus Tarvo entfernen? Auf dem Datenträger wird nichts gelöscht.',
  removed_toast: '„${name}“ aus Tarvo entfernt',
};

// The texts by language code and key. An entry is a text or a template: a function of
// positional arguments that returns the text. Page code adds its own keys with
// tarvoAddTexts; the language engine adds the further languages.
var translations = window.translations || {};
translations.de = Object.assign(translations.de || {}, tarvoTextsDe);
translations.en = translations.en || {};

// A language's own name, as the user picks it and the state stores it, to its code.
var TARVO_LANG_MAP = {
  'Deutsch': 'de', 'English': 'en', 'Español': 'es', 'Français': 'fr', 'Italiano': 'it',
  'Nederlands': 'nl', 'Português': 'pt', 'Polski': 'pl', 'Русский': 'ru', 'Türkçe': 'tr',
  '日本語': 'ja', '中文': 'zh', '한국어': 'ko', 'हिन्दी': 'hi', 'العربية': 'ar',
};

function tarvoAddTexts(table) {
  Object.keys(table).forEach(function (lang) {
    var target = translations[lang] || (translations[lang] = {});
    Object.assign(target, table[lang]);
  });
}

// The entry of a key in the current language, else English, else German, else the key
// itself; an empty text counts as missing. A template is called with the arguments.
function t(key) {
  var args = Array.prototype.slice.call(arguments, 1);
  var tables = [translations[getLang()], translations.en, translations.de];
  for (var i = 0; i < tables.length; i++) {
    var entry = tables[i] && tables[i][key];
    if (typeof entry === 'function') return entry.apply(null, args);
    if (typeof entry === 'string' && entry !== '') return entry;
  }
  return key;
}

// The code of the language the profile names; German when it names none or one the map
// does not know.
function getLang() {
  var profile = typeof state !== 'undefined' && state ? state.profile : null;
  var name = profile && profile.sprache ? profile.sprache : 'Deutsch';
  return Object.prototype.hasOwnProperty.call(TARVO_LANG_MAP, name) ? TARVO_LANG_MAP[name] : 'de';
}

// A template's ${name} placeholders filled from `values`; values are inserted as given,
// so a caller building markup escapes the result, not the values.
function tarvoFill(template, values) {
  return String(template).replace(/\$\{(\w+)\}/g, function (whole, name) {
    return Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole;
  });
}
