// The apps panel (panel-apps): the user's apps, the built-in catalog of ready-made MCP
// servers with its categories, search and detail pages, the connect flow (preparation
// step, connection test, store, switch on), the forms for a custom app and for own
// software with their two information overlays, and the compatibility and beta banners.
// The panel reaches the program only through its commands; the per-tool switches, the
// help blocks, the error reporter and the social accounts block hook in from their own
// files, each only when loaded.
//
// Texts: TARVO_APPS_TEXTS holds one table per language code (key -> text); German and
// English stand here, the other thirteen come from apps-texts.js (loaded before this
// file) and the social pages add their keys later; `at(key, arg)` is t on that table,
// which follows _appLang. TARVO_APPS_CJK_DESC (zh, ja, ko: catalog id -> description) is
// the built-in table of descriptions tried for those three languages before English.
(function () {
'use strict';

// Published on window: CATALOG, at, tarvoAppDescription, tarvoAppSteps,
// tarvoAppVerified, _refreshAppsPanel, updateAppsI18n, _tarvoRebuildAppsPanel, TARVO_KATALOG_ANWENDEN, _appsDetail,
// _appsBack, _appsCat, _appsSearch, _appsClearSearch, _appsCatalogToggle, _appsCheckFields, _appsCatalogAdd,
// _appsToggle, _appsShowAddPage, _appsDoAdd, _appsShowSoftwareForm, _appsGuideDoAdd, _appsShowCustomInfo,
// _appsShowSoftwareInfo, _appsCloseInfo, _appsDismissCompat, _appsDismissBeta.
// Variables (assigned below; other files may set them too): CATALOG, _appsCatalogAdd. The cloud
//   section guards _appsCatalogAdd against an unfinished entry wherever it was replaced.
// The text tables TARVO_APPS_TEXTS and TARVO_APPS_CJK_DESC are apps-texts.js's; this file
// adds German and English, and makes them when that file is not loaded.
window.at = at;
window.tarvoAppDescription = tarvoAppDescription;
window.tarvoAppSteps = tarvoAppSteps;
window.tarvoAppVerified = tarvoAppVerified;
window._refreshAppsPanel = _refreshAppsPanel;
window.updateAppsI18n = updateAppsI18n;
window._tarvoRebuildAppsPanel = _tarvoRebuildAppsPanel;
window.TARVO_KATALOG_ANWENDEN = TARVO_KATALOG_ANWENDEN;
window._appsDetail = _appsDetail;
window._appsBack = _appsBack;
window._appsCat = _appsCat;
window._appsSearch = _appsSearch;
window._appsClearSearch = _appsClearSearch;
window._appsCatalogToggle = _appsCatalogToggle;
window._appsCheckFields = _appsCheckFields;
window._appsCatalogAdd = _appsCatalogAdd;
window._appsToggle = tarvoHooked('_appsToggle', _appsToggle);
window._appsShowAddPage = _appsShowAddPage;
window._appsDoAdd = _appsDoAdd;
window._appsShowSoftwareForm = _appsShowSoftwareForm;
window._appsGuideDoAdd = _appsGuideDoAdd;
window._appsShowCustomInfo = _appsShowCustomInfo;
window._appsShowSoftwareInfo = _appsShowSoftwareInfo;
window._appsCloseInfo = _appsCloseInfo;
window._appsDismissCompat = _appsDismissCompat;
window._appsDismissBeta = _appsDismissBeta;

if (!window.TARVO_APPS_TEXTS) window.TARVO_APPS_TEXTS = {};
if (!window.TARVO_APPS_CJK_DESC) window.TARVO_APPS_CJK_DESC = {};

// Keys of apps-texts.js must be these; "$1" is the app name wherever it appears.
window.TARVO_APPS_TEXTS.de = Object.assign({
  title: 'Apps', sb_apps: 'Apps', my_apps: 'Meine Apps', catalog: 'Katalog', search: 'App suchen…',
  all: 'Alle', creative: 'Kreativ', productivity: 'Produktivität', dev: 'Entwicklung', browser: 'Browser',
  data: 'Daten', ai: 'KI-Tools', social: 'Social Media', social_login: 'Mit OAuth anmelden',
  custom_add: 'Eigene App hinzufügen', name: 'Name', command: 'Befehl', args: 'Argumente', args_hint: 'Kommagetrennt',
  add: 'Hinzufügen', cancel: 'Abbrechen', remove: 'Entfernen', remove_confirm: 'App "$1" wirklich entfernen?',
  app_added: '"$1" verbunden!', app_removed: '"$1" entfernt.', app_off: '"$1" wird gestoppt…',
  name_required: 'Bitte einen Namen eingeben.', cmd_required: 'Bitte einen Befehl eingeben.',
  no_results: 'Keine Apps gefunden.',
  compat: 'Nicht jede App lässt sich verbinden. Hier findest du alle kompatiblen Apps — Tarvo übernimmt die technische Einrichtung für dich.',
  no_my_apps: 'Noch keine Apps hinzugefügt.', back: 'Zurück', what_you_need: 'Was du brauchst', connect: 'App verbinden',
  already_added: 'App ist bereits verbunden', success: 'Verbindung erfolgreich! Die App wurde hinzugefügt und ist bereit.',
  fill_fields: 'Bitte fülle die markierten Felder aus.',
  important: 'Stelle sicher, dass alle Voraussetzungen erfüllt sind. Tarvo testet jetzt, ob die Verbindung funktioniert.',
  testing: 'Verbindung wird getestet…', unverified: 'Nicht geprüft',
  unverified_hint: 'Dieses Paket ist nicht offiziell geprüft. Die Verbindung wird trotzdem getestet.',
  download_confirm: 'Das npm-Paket wird jetzt heruntergeladen und die Verbindung getestet. Fortfahren?',
  download_ok: 'Fortfahren', beta: 'Beta', beta_hint: 'Apps sind noch in der Beta-Phase. Es kann zu Fehlern kommen.',
  guide_btn: 'Eigene Software verbinden', setup_installing: 'Vorbereitung läuft…',
  show_all: 'Alle Apps anzeigen', show_less: 'Weniger anzeigen', app_on: 'Tarvo neu starten damit "$1" verfügbar wird',
  error_prefix: 'Fehler: ', soon_orga: 'Unternehmensseiten', soon_oeffentlich: 'Öffentlich posten',
  guide_name_ph: 'z. B. Unser CRM, SAP-Connector…', guide_cmd_ph: 'node, python, meinprogramm.exe…',
  info_custom_title: 'Eigene App einbinden – so geht’s', info_software_title: 'Eigene Software verbinden – so geht’s',
  info_name: 'Name', info_name_text: 'Ein frei gewählter Name. Er erscheint nur in deiner App-Liste.',
  info_cmd: 'Befehl', info_cmd_text: 'Das Programm, das Tarvo startet – über den Systempfad gefunden (z. B. node, python) oder als vollständiger Pfad angegeben.',
  info_args: 'Argumente', info_args_text: 'Zusätzliche Startparameter, durch Kommas getrennt. Das Feld darf leer bleiben.',
  info_req_title: 'Voraussetzungen',
  info_req_1: 'Das Programm lässt sich als Kommandozeilen-Prozess starten.',
  info_req_2: 'Es spricht JSON-RPC 2.0 über Standard-Eingabe und -Ausgabe, eine JSON-Zeile pro Nachricht.',
  info_req_3: 'Es beherrscht initialize, tools/list und tools/call.',
  info_tip: 'Tipp: Die meisten MCP-Server nennen in ihrer Anleitung genau diesen Befehl und seine Argumente.',
  info_ok: 'Verstanden',
  connector_missing: 'Die Connector-Datei „$1“ wurde nicht gefunden. Lege die Datei dorthin oder trage den richtigen Pfad ein.',
}, window.TARVO_APPS_TEXTS.de);

window.TARVO_APPS_TEXTS.en = Object.assign({
  title: 'Apps', sb_apps: 'Apps', my_apps: 'My apps', catalog: 'Catalog', search: 'Search apps…',
  all: 'All', creative: 'Creative', productivity: 'Productivity', dev: 'Development', browser: 'Browser',
  data: 'Data', ai: 'AI tools', social: 'Social media', social_login: 'Sign in with OAuth',
  custom_add: 'Add your own app', name: 'Name', command: 'Command', args: 'Arguments', args_hint: 'Comma-separated',
  add: 'Add', cancel: 'Cancel', remove: 'Remove', remove_confirm: 'Really remove the app "$1"?',
  app_added: '"$1" connected!', app_removed: '"$1" removed.', app_off: 'Stopping "$1"…',
  name_required: 'Please enter a name.', cmd_required: 'Please enter a command.',
  no_results: 'No apps found.',
  compat: 'Not every app can be connected. Here you find all compatible apps — Tarvo takes care of the technical setup for you.',
  no_my_apps: 'No apps added yet.', back: 'Back', what_you_need: 'What you need', connect: 'Connect app',
  already_added: 'App is already connected', success: 'Connection successful! The app has been added and is ready.',
  fill_fields: 'Please fill in the marked fields.',
  important: 'Make sure all requirements are met. Tarvo now tests whether the connection works.',
  testing: 'Testing connection…', unverified: 'Not verified',
  unverified_hint: 'This package has not been officially verified. The connection is tested anyway.',
  download_confirm: 'The npm package will now be downloaded and the connection tested. Continue?',
  download_ok: 'Continue', beta: 'Beta', beta_hint: 'Apps are still in beta. Errors may occur.',
  guide_btn: 'Connect your own software', setup_installing: 'Preparing…',
  show_all: 'Show all apps', show_less: 'Show less', app_on: 'Restart Tarvo so that "$1" becomes available',
  error_prefix: 'Error: ', soon_orga: 'Company pages', soon_oeffentlich: 'Public posting',
  guide_name_ph: 'e.g. Our CRM, SAP connector…', guide_cmd_ph: 'node, python, myprogram.exe…',
  info_custom_title: 'Adding your own app – how it works', info_software_title: 'Connecting your own software – how it works',
  info_name: 'Name', info_name_text: 'A name of your choice. It only appears in your app list.',
  info_cmd: 'Command', info_cmd_text: 'The program Tarvo starts – found through the system path (e.g. node, python) or given as a full path.',
  info_args: 'Arguments', info_args_text: 'Extra start parameters, separated by commas. The field may stay empty.',
  info_req_title: 'Requirements',
  info_req_1: 'The program can be started as a command-line process.',
  info_req_2: 'It speaks JSON-RPC 2.0 over standard input and output, one JSON line per message.',
  info_req_3: 'It implements initialize, tools/list and tools/call.',
  info_tip: 'Tip: most MCP servers name exactly this command and its arguments in their instructions.',
  info_ok: 'Got it',
  connector_missing: 'The connector file “$1” was not found. Put the file there or enter the correct path.',
}, window.TARVO_APPS_TEXTS.en);

// The language code of the page: _appLang, else the profile's, else German.
function appsLang() {
  var code = window._appLang || (typeof getLang === 'function' ? getLang() : '') || 'de';
  code = String(code).toLowerCase();
  var dash = code.indexOf('-');
  return dash > 0 ? code.slice(0, dash) : code;
}

// The panel follows the page language _appLang. Other scripts and the apps panel's own
// markup name its lookup `at`.
tarvoTextWay(window.TARVO_APPS_TEXTS, { follows: 'app' });

function at(key, arg) {
  return arg === undefined ? t(window.TARVO_APPS_TEXTS, key) : t(window.TARVO_APPS_TEXTS, key, arg);
}

// ---- The catalog

// A required text field; `more` adds env or arg_index, hint_*, placeholder, value, or
// required: false.
function field(id, labelDe, labelEn, more) {
  return Object.assign({ id: id, label_de: labelDe, label_en: labelEn, hint_de: '', hint_en: '', placeholder: '', required: true }, more || {});
}

var HINT_ARG_DE = 'Der Wert wird dem Programm als Startargument übergeben und steht damit in der Prozessliste deines Rechners.';
var HINT_ARG_EN = 'The value is passed to the program as a start argument, so it shows in your computer’s process list.';
var HINT_LOCAL_DE = 'Wird nur lokal gespeichert.';
var HINT_LOCAL_EN = 'Stored only on this computer.';

function secret(id, labelDe, labelEn, env) {
  return field(id, labelDe, labelEn, { env: env, hint_de: HINT_LOCAL_DE, hint_en: HINT_LOCAL_EN });
}

// An entry that starts a published package through npx; the package names an exact
// version, so what is downloaded is what was reviewed.
function npxEntry(id, name, cat, pkg, extraArgs, de, en, stepsDe, stepsEn, fields) {
  return { id: id, name: name, cat: cat, cmd: 'npx', args: ['-y', pkg].concat(extraArgs || []), de: de, en: en,
    steps_de: stepsDe, steps_en: stepsEn, fields: fields || [] };
}

// An entry that runs a connector script shipped in social-connectors/<folder>/server.js.
function connectorEntry(id, name, cat, folder, de, en, stepsDe, stepsEn, fields) {
  var path = field('path', 'Connector-Datei', 'Connector file', {
    placeholder: 'social-connectors/' + folder + '/server.js', arg_index: 0,
    hint_de: 'Pfad zur mitgelieferten Connector-Datei (wird mit Tarvo ausgeliefert).',
    hint_en: 'Path to the bundled connector file (shipped with Tarvo).',
  });
  return { id: id, name: name, cat: cat, cmd: 'node', args: ['{v}'], de: de, en: en,
    steps_de: stepsDe, steps_en: stepsEn, fields: [path].concat(fields || []) };
}

function tokenSteps(serviceDe, serviceEn, whereDe, whereEn) {
  return [
    ['Ein Konto bei ' + serviceDe + '.', whereDe, 'Den Schlüssel unten einfügen.'],
    ['An account with ' + serviceEn + '.', whereEn, 'Paste the key below.'],
  ];
}

// `provider` is a display name, or a pair [German, English] for the catch-all entries.
function providerIn(provider, index) {
  return Array.isArray(provider) ? provider[index] : provider;
}

function mailEntry(id, name, provider) {
  var de = providerIn(provider, 0), en = providerIn(provider, 1);
  return connectorEntry(id, name, 'productivity', 'email',
    'E-Mails von ' + de + ' lesen, suchen und senden', 'Read, search and send e-mail from ' + en,
    ['Dein E-Mail-Konto bei ' + de + ' mit IMAP- und SMTP-Zugang.',
      'Bei Konten mit Zwei-Faktor-Anmeldung ein App-Passwort erstellen.', 'E-Mail-Adresse und Passwort unten eintragen.'],
    ['Your e-mail account at ' + en + ' with IMAP and SMTP access.',
      'For accounts with two-factor sign-in, create an app password.', 'Enter the e-mail address and password below.'],
    [field('adresse', 'E-Mail-Adresse', 'E-mail address', { env: 'TARVO_EMAIL_ADRESSE', placeholder: 'name@example.com' }),
      secret('token', 'Passwort', 'Password', 'TARVO_EMAIL_PASSWORT')]);
}

// Calendar, contacts and tasks over CalDAV/CardDAV, and cloud storage over WebDAV: the
// server address (prefilled for providers with one fixed address), user name and password.
function davEntry(id, name, cat, folder, provider, address) {
  var de = providerIn(provider, 0), en = providerIn(provider, 1);
  var env = { kalender: 'CALDAV', aufgaben: 'CALDAV', kontakte: 'CARDDAV', webdav: 'WEBDAV' }[folder];
  var what = {
    kalender: ['Termine von ' + de + ' lesen und anlegen', 'Read and create calendar events at ' + en],
    kontakte: ['Kontakte von ' + de + ' suchen und pflegen', 'Search and update contacts at ' + en],
    aufgaben: ['Aufgaben von ' + de + ' lesen und abhaken', 'Read and tick off tasks at ' + en],
    webdav: ['Dateien in ' + de + ' lesen und ablegen', 'Read and store files in ' + en],
  }[folder];
  var label = { CALDAV: ['CalDAV-Adresse', 'CalDAV address'], CARDDAV: ['CardDAV-Adresse', 'CardDAV address'],
    WEBDAV: ['WebDAV-Adresse', 'WebDAV address'] }[env];
  var url = field('url', label[0], label[1], { env: 'TARVO_' + env + '_URL', placeholder: 'https://' });
  if (address) {
    url.value = address;
    url.hint_de = 'Ist schon richtig eingetragen.';
    url.hint_en = 'Already filled in correctly.';
  } else {
    url.hint_de = 'Die ' + label[0] + ' deines Servers.';
    url.hint_en = 'Your server’s ' + label[1] + '.';
  }
  return connectorEntry(id, name, cat, folder, what[0], what[1],
    ['Dein Konto bei ' + de + '.', address ? 'Benutzername und Passwort bereithalten (bei Zwei-Faktor-Anmeldung ein App-Passwort).'
      : 'Die ' + label[0] + ' deines Servers, Benutzername und Passwort.', 'Die Angaben unten eintragen.'],
    ['Your account at ' + en + '.', address ? 'Have your user name and password ready (an app password with two-factor sign-in).'
      : 'Your server’s ' + label[1] + ', user name and password.', 'Enter the details below.'],
    [url, field('benutzer', 'Benutzername', 'User name', { env: 'TARVO_' + env + '_BENUTZER' }),
      secret('token', 'Passwort', 'Password', 'TARVO_' + env + '_PASSWORT')]);
}

// Social entries: the OAuth platforms carry the two optional client fields (filled by the
// social block) and the token that the sign-in replaces.
function socialEntry(id, name, folder, de, en, stepsDe, stepsEn, fields, soon) {
  var entry = connectorEntry(id, name, 'social', folder, de, en, stepsDe, stepsEn, fields);
  if (soon) entry.soon = soon;
  return entry;
}

function oauthFields(tokenEnv) {
  return [
    field('client_id', 'Client-ID', 'Client ID', { required: false, hint_de: 'Nur für eine eigene Entwickler-App nötig.', hint_en: 'Only needed for your own developer app.' }),
    field('client_secret', 'Client-Secret', 'Client secret', { required: false, hint_de: 'Nur für eine eigene Entwickler-App nötig.', hint_en: 'Only needed for your own developer app.' }),
    secret('token', 'Zugriffstoken', 'Access token', tokenEnv),
  ];
}

var OAUTH_STEPS_DE = ['Ein passendes Konto bei der Plattform (wo nötig Business/Creator).',
  'Auf „Mit OAuth anmelden“ tippen, bei der Plattform einloggen und den Zugriff erlauben.', 'Danach auf „App verbinden“ tippen.'];
var OAUTH_STEPS_EN = ['A suitable account on the platform (Business/Creator where required).',
  'Tap “Sign in with OAuth”, log in to the platform and allow access.', 'Then tap “Connect app”.'];

var ts;
var CATALOG = [
  // creative
  npxEntry('photoshop', 'Adobe Photoshop', 'creative', '00bx-photoshop-mcp@1.1.2', [], 'Photoshop-Dokumente und Ebenen steuern',
    'Control Photoshop documents and layers',
    ['Adobe Photoshop ist auf diesem Rechner installiert.', 'Photoshop vor dem Verbinden starten.'],
    ['Adobe Photoshop installed on this computer.', 'Start Photoshop before connecting.']),
  npxEntry('figma', 'Figma', 'creative', 'figma-developer-mcp@0.13.2', ['--figma-api-key={v}'], 'Figma-Designs lesen und analysieren',
    'Read and analyse Figma designs',
    ['Ein Figma-Konto.', 'In Figma unter Einstellungen → Sicherheit einen persönlichen Zugriffstoken erstellen.', 'Den Token unten einfügen.'],
    ['A Figma account.', 'In Figma, create a personal access token under Settings → Security.', 'Paste the token below.'],
    [field('api_key', 'Figma API-Key', 'Figma API key', { arg_index: 2, placeholder: 'figd_…', hint_de: HINT_ARG_DE, hint_en: HINT_ARG_EN })]),
  npxEntry('blender', 'Blender', 'creative', 'blender-mcp', [], '3D-Szenen in Blender erstellen und bearbeiten', 'Create and edit 3D scenes in Blender',
    ['Blender ist auf diesem Rechner installiert.', 'Das Blender-MCP-Add-on in Blender aktivieren und den Server starten.'],
    ['Blender installed on this computer.', 'Enable the Blender MCP add-on in Blender and start its server.']),
  npxEntry('unity', 'Unity', 'creative', 'mcp-unity', [], 'Unity-Projekte und Szenen steuern', 'Control Unity projects and scenes',
    ['Der Unity-Editor ist installiert.', 'Das MCP-Unity-Paket im Projekt hinzufügen und den Editor offen lassen.'],
    ['The Unity editor installed.', 'Add the MCP Unity package to the project and keep the editor open.']),
  // productivity
  npxEntry('slack', 'Slack', 'productivity', '@modelcontextprotocol/server-slack@2025.4.25', [], 'Slack-Nachrichten lesen und senden',
    'Read and send Slack messages',
    ['Einen Slack-Arbeitsbereich, in dem du Apps hinzufügen darfst.', 'Eine Slack-App mit Bot-Token (xoxb-…) anlegen und im Arbeitsbereich installieren.',
      'Bot-Token und Team-ID unten eintragen.'],
    ['A Slack workspace where you may add apps.', 'Create a Slack app with a bot token (xoxb-…) and install it in the workspace.',
      'Enter the bot token and team ID below.'],
    [secret('token', 'Slack Bot-Token', 'Slack bot token', 'SLACK_BOT_TOKEN'),
      field('team', 'Slack Team-ID', 'Slack team ID', { env: 'SLACK_TEAM_ID', placeholder: 'T01234567' })]),
  npxEntry('notion', 'Notion', 'productivity', '@notionhq/notion-mcp-server@2.5.2', [], 'Notion-Seiten und Datenbanken lesen und bearbeiten',
    'Read and edit Notion pages and databases',
    (ts = tokenSteps('Notion', 'Notion', 'Unter notion.so/my-integrations eine interne Integration erstellen und die Seiten mit ihr teilen.',
      'Create an internal integration at notion.so/my-integrations and share your pages with it.'))[0], ts[1],
    [secret('token', 'Notion-Token', 'Notion token', 'NOTION_TOKEN')]),
  npxEntry('obsidian', 'Obsidian', 'productivity', 'mcp-obsidian@1.0.0', [], 'Notizen in deinem Obsidian-Tresor lesen und durchsuchen',
    'Read and search the notes in your Obsidian vault',
    ['Obsidian mit einem lokalen Tresor.', 'Tarvo findet den Tresor beim Start des Servers.'],
    ['Obsidian with a local vault.', 'Tarvo finds the vault when the server starts.']),
  npxEntry('todoist', 'Todoist', 'productivity', 'todoist-mcp@1.3.4', [], 'Todoist-Aufgaben anlegen, lesen und erledigen',
    'Create, read and complete Todoist tasks',
    (ts = tokenSteps('Todoist', 'Todoist', 'In Todoist unter Einstellungen → Integrationen → Entwickler den API-Token kopieren.',
      'In Todoist, copy the API token under Settings → Integrations → Developer.'))[0], ts[1],
    [secret('token', 'Todoist API-Token', 'Todoist API token', 'TODOIST_API_TOKEN')]),
  npxEntry('linear', 'Linear', 'productivity', 'linear-mcp-server@0.1.0', [], 'Linear-Tickets und Projekte verwalten', 'Manage Linear issues and projects',
    (ts = tokenSteps('Linear', 'Linear', 'In Linear unter Einstellungen → API einen persönlichen API-Schlüssel erstellen.',
      'In Linear, create a personal API key under Settings → API.'))[0], ts[1],
    [secret('key', 'Linear API-Key', 'Linear API key', 'LINEAR_API_KEY')]),
  npxEntry('asana', 'Asana', 'productivity', '@roychri/mcp-server-asana@1.8.0', [], 'Asana-Aufgaben und Projekte lesen und anlegen',
    'Read and create Asana tasks and projects',
    (ts = tokenSteps('Asana', 'Asana', 'In der Asana-Entwicklerkonsole einen persönlichen Zugriffstoken erstellen.',
      'Create a personal access token in the Asana developer console.'))[0], ts[1],
    [secret('token', 'Asana Zugriffstoken', 'Asana access token', 'ASANA_ACCESS_TOKEN')]),
  npxEntry('monday', 'monday.com', 'productivity', '@mondaydotcomorg/monday-api-mcp@3.3.0', [], 'Boards und Einträge in monday.com verwalten',
    'Manage boards and items in monday.com',
    (ts = tokenSteps('monday.com', 'monday.com', 'In monday.com über dein Profilbild → Entwickler → Meine Zugangstoken den API-Token kopieren.',
      'In monday.com, copy the API token under your avatar → Developers → My access tokens.'))[0], ts[1],
    [secret('key', 'monday.com API-Token', 'monday.com API token', 'MONDAY_API_KEY')]),
  npxEntry('trello', 'Trello', 'productivity', '@delorenj/mcp-server-trello@1.8.1', [], 'Trello-Boards, Listen und Karten verwalten',
    'Manage Trello boards, lists and cards',
    ['Ein Trello-Konto.', 'Im Trello Power-Up-Admin einen API-Schlüssel erstellen und dazu einen Token erzeugen.', 'Schlüssel und Token unten einfügen.'],
    ['A Trello account.', 'Create an API key in the Trello Power-Up admin and generate a token for it.', 'Paste the key and token below.'],
    [secret('key', 'Trello API-Key', 'Trello API key', 'TRELLO_API_KEY'), secret('token', 'Trello Token', 'Trello token', 'TRELLO_TOKEN')]),
  npxEntry('excel', 'Microsoft Excel', 'productivity', '@negokaz/excel-mcp-server@0.12.0', [], 'Excel-Tabellen lesen und schreiben',
    'Read and write Excel spreadsheets',
    ['Excel-Dateien (.xlsx) auf diesem Rechner.', 'Keine Anmeldung nötig.'], ['Excel files (.xlsx) on this computer.', 'No sign-in needed.']),
  mailEntry('email_gmx', 'GMX E-Mail', 'GMX'),
  mailEntry('email_webde', 'WEB.DE E-Mail', 'WEB.DE'),
  mailEntry('email_gmail', 'Gmail', 'Gmail'),
  mailEntry('email_tonline', 'T-Online E-Mail', 'T-Online'),
  mailEntry('email_yahoo', 'Yahoo Mail', 'Yahoo'),
  mailEntry('email_icloud', 'iCloud Mail', 'iCloud'),
  mailEntry('email_mailbox', 'mailbox.org E-Mail', 'mailbox.org'),
  mailEntry('email_posteo', 'Posteo E-Mail', 'Posteo'),
  mailEntry('email_ionos', 'IONOS E-Mail', 'IONOS'),
  mailEntry('email_freenet', 'freenet E-Mail', 'freenet'),
  mailEntry('email', 'E-Mail (andere Anbieter)', ['deinem Anbieter', 'your provider']),
  davEntry('kalender_gmx', 'GMX Kalender', 'productivity', 'kalender', 'GMX', 'https://caldav.gmx.net'),
  davEntry('kalender_nextcloud', 'Nextcloud Kalender', 'productivity', 'kalender', 'Nextcloud', ''),
  davEntry('kalender_mailbox', 'mailbox.org Kalender', 'productivity', 'kalender', 'mailbox.org', 'https://dav.mailbox.org/caldav'),
  davEntry('kalender_posteo', 'Posteo Kalender', 'productivity', 'kalender', 'Posteo', 'https://posteo.de:8443'),
  davEntry('kalender_icloud', 'iCloud Kalender', 'productivity', 'kalender', 'iCloud', 'https://caldav.icloud.com'),
  davEntry('kalender', 'Kalender (andere Anbieter)', 'productivity', 'kalender', ['deinem Anbieter', 'your provider'], ''),
  davEntry('kontakte_gmx', 'GMX Kontakte', 'productivity', 'kontakte', 'GMX', 'https://carddav.gmx.net'),
  davEntry('kontakte_nextcloud', 'Nextcloud Kontakte', 'productivity', 'kontakte', 'Nextcloud', ''),
  davEntry('kontakte_mailbox', 'mailbox.org Kontakte', 'productivity', 'kontakte', 'mailbox.org', 'https://dav.mailbox.org/carddav'),
  davEntry('kontakte_posteo', 'Posteo Kontakte', 'productivity', 'kontakte', 'Posteo', 'https://posteo.de:8843'),
  davEntry('kontakte_icloud', 'iCloud Kontakte', 'productivity', 'kontakte', 'iCloud', 'https://contacts.icloud.com'),
  davEntry('kontakte', 'Kontakte (andere Anbieter)', 'productivity', 'kontakte', ['deinem Anbieter', 'your provider'], ''),
  davEntry('aufgaben_nextcloud', 'Nextcloud Aufgaben', 'productivity', 'aufgaben', 'Nextcloud', ''),
  davEntry('aufgaben_mailbox', 'mailbox.org Aufgaben', 'productivity', 'aufgaben', 'mailbox.org', 'https://dav.mailbox.org/caldav'),
  davEntry('aufgaben', 'Aufgaben (andere Anbieter)', 'productivity', 'aufgaben', ['deinem Anbieter', 'your provider'], ''),
  connectorEntry('wetter', 'Wetter', 'productivity', 'wetter', 'Wettervorhersage für deinen Ort', 'Weather forecast for your place',
    ['Keine Anmeldung nötig.', 'Optional deinen Ort eintragen, sonst fragt die KI nach.'], ['No sign-in needed.', 'Optionally enter your place, otherwise the AI asks.'],
    [field('ort', 'Ort', 'Place', { env: 'TARVO_WETTER_ORT', required: false, placeholder: 'Berlin' })]),
  connectorEntry('boerse', 'Börse', 'productivity', 'boerse', 'Aktien- und Devisenkurse abrufen', 'Look up share prices and exchange rates',
    ['Keine Anmeldung nötig.'], ['No sign-in needed.']),
  connectorEntry('feiertage', 'Feiertage', 'productivity', 'feiertage', 'Gesetzliche Feiertage in Deutschland nachschlagen', 'Look up public holidays in Germany',
    ['Keine Anmeldung nötig.', 'Optional dein Bundesland eintragen.'], ['No sign-in needed.', 'Optionally enter your federal state.'],
    [field('bundesland', 'Bundesland', 'Federal state', { env: 'TARVO_BUNDESLAND', required: false, placeholder: 'BY' })]),
  connectorEntry('bahn', 'Bahn', 'productivity', 'bahn', 'Zugverbindungen und Abfahrten der Bahn abfragen', 'Look up train connections and departures',
    ['Keine Anmeldung nötig.'], ['No sign-in needed.']),
  // dev
  npxEntry('github', 'GitHub', 'dev', '@modelcontextprotocol/server-github@2025.4.8', [], 'Repositories, Issues und Pull Requests auf GitHub verwalten',
    'Manage GitHub repositories, issues and pull requests',
    (ts = tokenSteps('GitHub', 'GitHub', 'Unter Settings → Developer settings → Personal access tokens einen Token erstellen.',
      'Create a token under Settings → Developer settings → Personal access tokens.'))[0], ts[1],
    [secret('token', 'GitHub Token', 'GitHub token', 'GITHUB_PERSONAL_ACCESS_TOKEN')]),
  npxEntry('gitlab', 'GitLab', 'dev', '@modelcontextprotocol/server-gitlab@2025.4.25', [], 'Projekte, Issues und Merge Requests auf GitLab verwalten',
    'Manage GitLab projects, issues and merge requests',
    (ts = tokenSteps('GitLab', 'GitLab', 'In GitLab unter Einstellungen → Zugriffstoken einen persönlichen Token mit dem Recht „api“ erstellen.',
      'In GitLab, create a personal token with the "api" scope under Preferences → Access tokens.'))[0], ts[1],
    [secret('token', 'GitLab Token', 'GitLab token', 'GITLAB_PERSONAL_ACCESS_TOKEN')]),
  npxEntry('postgres', 'PostgreSQL', 'dev', '@modelcontextprotocol/server-postgres@0.6.2', ['{v}'], 'PostgreSQL-Datenbanken lesend abfragen',
    'Query PostgreSQL databases read-only',
    ['Eine erreichbare PostgreSQL-Datenbank.', 'Die Verbindungsadresse (postgresql://benutzer:passwort@host/datenbank) unten eintragen.'],
    ['A reachable PostgreSQL database.', 'Enter the connection address (postgresql://user:password@host/database) below.'],
    [field('url', 'Verbindungsadresse', 'Connection address', { arg_index: 2, placeholder: 'postgresql://localhost/mydb', hint_de: HINT_ARG_DE, hint_en: HINT_ARG_EN })]),
  npxEntry('sqlite', 'SQLite', 'dev', 'mcp-server-sqlite-npx@0.8.0', ['{v}'], 'SQLite-Datenbankdateien abfragen und bearbeiten',
    'Query and edit SQLite database files',
    ['Eine SQLite-Datei auf diesem Rechner.', 'Den Pfad zur Datei unten eintragen.'], ['An SQLite file on this computer.', 'Enter the path to the file below.'],
    [field('path', 'Datenbank-Pfad', 'Database path', { arg_index: 2, placeholder: '/home/name/daten.db' })]),
  npxEntry('mysql', 'MySQL', 'dev', '@benborla29/mcp-server-mysql@2.0.9', [], 'MySQL-Datenbanken abfragen', 'Query MySQL databases',
    ['Eine laufende MySQL-Datenbank auf diesem Rechner.', 'Der Server verbindet sich mit den Standardwerten (localhost, Port 3306).'],
    ['A running MySQL database on this computer.', 'The server connects with the defaults (localhost, port 3306).']),
  npxEntry('docker', 'Docker', 'dev', 'mcp-server-docker@1.0.0', [], 'Docker-Container starten, stoppen und prüfen', 'Start, stop and inspect Docker containers',
    ['Docker ist installiert und läuft.'], ['Docker installed and running.']),
  npxEntry('supabase', 'Supabase', 'dev', '@supabase/mcp-server-supabase@0.13.0', ['--access-token', '{v}'], 'Supabase-Projekte und Datenbanken verwalten',
    'Manage Supabase projects and databases',
    (ts = tokenSteps('Supabase', 'Supabase', 'Im Supabase-Dashboard unter Account → Access Tokens einen Token erstellen.',
      'Create a token in the Supabase dashboard under Account → Access Tokens.'))[0], ts[1],
    [field('token', 'Supabase Access-Token', 'Supabase access token', { arg_index: 3, placeholder: 'sbp_…', hint_de: HINT_ARG_DE, hint_en: HINT_ARG_EN })]),
  npxEntry('vercel', 'Vercel', 'dev', 'vercel-mcp@0.0.7', [], 'Vercel-Deployments und Projekte verwalten', 'Manage Vercel deployments and projects',
    (ts = tokenSteps('Vercel', 'Vercel', 'In Vercel unter Account Settings → Tokens einen Token erstellen.', 'In Vercel, create a token under Account Settings → Tokens.'))[0], ts[1],
    [secret('token', 'Vercel Token', 'Vercel token', 'VERCEL_TOKEN')]),
  npxEntry('npm', 'npm Registry', 'dev', 'npm-search-mcp-server', [], 'Pakete in der npm-Registry suchen', 'Search packages in the npm registry',
    ['Keine Anmeldung nötig.'], ['No sign-in needed.']),
  npxEntry('redis', 'Redis', 'dev', '@modelcontextprotocol/server-redis@2025.4.25', [], 'Schlüssel in einer Redis-Datenbank lesen und setzen',
    'Read and set keys in a Redis database',
    ['Ein laufender Redis-Server auf diesem Rechner (Standard: localhost:6379).'], ['A running Redis server on this computer (default: localhost:6379).']),
  npxEntry('mongodb', 'MongoDB', 'dev', 'mongodb-mcp-server@3.0.4', [], 'MongoDB-Sammlungen abfragen', 'Query MongoDB collections',
    ['Eine erreichbare MongoDB-Datenbank.', 'Die Verbindungsadresse (mongodb://…) unten eintragen.'],
    ['A reachable MongoDB database.', 'Enter the connection address (mongodb://…) below.'],
    [secret('url', 'MongoDB-Verbindungsadresse', 'MongoDB connection address', 'MONGODB_URI')]),
  // browser
  Object.assign(npxEntry('playwright', 'Playwright', 'browser', '@playwright/mcp@0.0.86', [], 'Webseiten im Browser öffnen, bedienen und auslesen',
    'Open, operate and read web pages in a browser',
    ['Tarvo installiert den benötigten Browser automatisch beim Verbinden.', 'Bitte warte einen Moment — der Download kann etwas dauern.'],
    ['Tarvo installs the required browser automatically while connecting.', 'Please wait a moment — the download can take a while.']),
  { pre_setup: { cmd: 'npx', args: ['-y', 'playwright@1.66.0-alpha-2026-11-18', 'install', 'chromium'] } }),
  npxEntry('puppeteer', 'Puppeteer', 'browser', '@modelcontextprotocol/server-puppeteer@2025.5.12', [], 'Webseiten mit Chrome automatisieren und Screenshots machen',
    'Automate web pages with Chrome and take screenshots',
    ['Keine Anmeldung nötig.', 'Beim ersten Start lädt der Server einen Browser herunter.'], ['No sign-in needed.', 'The server downloads a browser on its first start.']),
  npxEntry('firecrawl', 'Firecrawl', 'browser', 'firecrawl-mcp@3.26.0', [], 'Webseiten durchsuchen und als Text auslesen', 'Crawl web pages and read them as text',
    (ts = tokenSteps('Firecrawl', 'Firecrawl', 'Im Firecrawl-Dashboard einen API-Schlüssel kopieren.', 'Copy an API key from the Firecrawl dashboard.'))[0], ts[1],
    [secret('key', 'Firecrawl API-Key', 'Firecrawl API key', 'FIRECRAWL_API_KEY')]),
  connectorEntry('rss', 'RSS-Nachrichten', 'browser', 'rss', 'Nachrichten aus RSS-Feeds lesen', 'Read news from RSS feeds',
    ['Keine Anmeldung nötig.', 'Optional eigene Feed-Adressen eintragen (durch Kommas getrennt).'],
    ['No sign-in needed.', 'Optionally enter your own feed addresses (separated by commas).'],
    [field('feeds', 'Feed-Adressen', 'Feed addresses', { env: 'TARVO_RSS_FEEDS', required: false, placeholder: 'https://…/feed.xml' })]),
  // data
  npxEntry('filesystem', 'Dateisystem', 'data', '@modelcontextprotocol/server-filesystem@2026.8.31', ['{v}'], 'Dateien in einem Ordner lesen und schreiben',
    'Read and write files in one folder',
    ['Einen Ordner auf diesem Rechner.', 'Den Pfad des Ordners unten eintragen.'], ['A folder on this computer.', 'Enter the folder’s path below.'],
    [field('path', 'Ordner-Pfad', 'Folder path', { arg_index: 2, placeholder: '/home/name/Dokumente',
      hint_de: 'Die KI kann nur in diesem Ordner lesen und schreiben.', hint_en: 'The AI can read and write only in this folder.' })]),
  npxEntry('memory', 'Memory', 'data', '@modelcontextprotocol/server-memory@2026.8.31', [], 'Ein Langzeitgedächtnis als Wissensgraph für die KI',
    'A long-term memory as a knowledge graph for the AI', ['Keine Anmeldung nötig.'], ['No sign-in needed.']),
  npxEntry('everything', 'Everything Search', 'data', 'everything-mcp', [], 'Dateien blitzschnell mit Everything finden', 'Find files instantly with Everything',
    ['Das Programm Everything ist installiert und läuft (nur Windows).'], ['The Everything program installed and running (Windows only).']),
  npxEntry('s3', 'Amazon S3', 'data', 'aws-s3-mcp', [], 'Dateien in Amazon-S3-Buckets lesen und ablegen', 'Read and store files in Amazon S3 buckets',
    ['Ein AWS-Konto mit Zugriff auf S3.', 'In der AWS-Konsole unter IAM einen Zugriffsschlüssel erstellen.', 'Schlüssel-ID und geheimen Schlüssel unten einfügen.'],
    ['An AWS account with S3 access.', 'Create an access key under IAM in the AWS console.', 'Paste the key ID and secret key below.'],
    [field('key', 'Access-Key-ID', 'Access key ID', { env: 'AWS_ACCESS_KEY_ID' }), secret('secret', 'Secret Access Key', 'Secret access key', 'AWS_SECRET_ACCESS_KEY')]),
  davEntry('cloud_gmx', 'GMX Cloud (MediaCenter)', 'data', 'webdav', 'GMX Cloud', 'https://webdav.mc.gmx.net'),
  davEntry('cloud_webde', 'WEB.DE Online-Speicher', 'data', 'webdav', 'WEB.DE Online-Speicher', 'https://webdav.smartdrive.web.de'),
  davEntry('cloud_magenta', 'MagentaCLOUD', 'data', 'webdav', 'MagentaCLOUD', 'https://magentacloud.de/remote.php/webdav'),
  davEntry('cloud_nextcloud', 'Nextcloud Dateien', 'data', 'webdav', 'Nextcloud', ''),
  davEntry('cloud_owncloud', 'ownCloud Dateien', 'data', 'webdav', 'ownCloud', ''),
  davEntry('cloud_hetzner', 'Hetzner Storage Share', 'data', 'webdav', 'Hetzner Storage Share', ''),
  davEntry('cloudspeicher', 'Cloud-Speicher (andere / WebDAV)', 'data', 'webdav', ['deinem Cloud-Speicher', 'your cloud storage'], ''),
  connectorEntry('homeassistant', 'Home Assistant', 'data', 'homeassistant', 'Geräte und Zustände in Home Assistant abfragen und schalten',
    'Query and switch devices and states in Home Assistant',
    ['Eine erreichbare Home-Assistant-Installation.', 'In deinem Profil einen langlebigen Zugriffstoken erstellen.', 'Adresse und Token unten eintragen.'],
    ['A reachable Home Assistant installation.', 'Create a long-lived access token in your profile.', 'Enter the address and token below.'],
    [field('url', 'Home-Assistant-Adresse', 'Home Assistant address', { env: 'TARVO_HA_URL', placeholder: 'http://homeassistant.local:8123' }),
      secret('token', 'Zugriffstoken', 'Access token', 'TARVO_HA_TOKEN')]),
  connectorEntry('warnungen', 'Warnungen', 'data', 'warnungen', 'Amtliche Unwetter- und Katastrophenwarnungen abrufen', 'Fetch official weather and disaster warnings',
    ['Keine Anmeldung nötig.'], ['No sign-in needed.']),
  connectorEntry('pollen', 'Pollenflug', 'data', 'pollen', 'Pollenflug-Vorhersage für deine Region', 'Pollen forecast for your region',
    ['Keine Anmeldung nötig.'], ['No sign-in needed.']),
  connectorEntry('tanken', 'Spritpreise', 'data', 'tanken', 'Aktuelle Spritpreise an Tankstellen in der Nähe', 'Current fuel prices at nearby filling stations',
    ['Einen kostenlosen API-Schlüssel bei Tankerkönig beantragen.', 'Den Schlüssel unten einfügen.'],
    ['Request a free API key from Tankerkönig.', 'Paste the key below.'],
    [secret('key', 'Tankerkönig API-Key', 'Tankerkönig API key', 'TARVO_TANKERKOENIG_KEY')]),
  // ai
  npxEntry('sequential', 'Sequential Thinking', 'ai', '@modelcontextprotocol/server-sequential-thinking@2026.8.31', [], 'Hilft der KI, Probleme Schritt für Schritt zu durchdenken',
    'Helps the AI think through problems step by step', ['Keine Anmeldung nötig.'], ['No sign-in needed.']),
  npxEntry('context7', 'Context7', 'ai', '@upstash/context7-mcp@4.1.1', [], 'Aktuelle Dokumentation von Programmbibliotheken nachschlagen',
    'Look up current documentation of programming libraries', ['Keine Anmeldung nötig.'], ['No sign-in needed.']),
  npxEntry('taskmaster', 'Task Master', 'ai', 'task-master-ai@0.43.1', [], 'Projekte in Aufgaben zerlegen und planen', 'Break projects into tasks and plan them',
    ['Keine Anmeldung nötig.', 'Für manche Funktionen braucht Task Master einen eigenen KI-Schlüssel.'],
    ['No sign-in needed.', 'Some features need Task Master’s own AI key.']),
  npxEntry('websearch', 'Web Search (Brave)', 'ai', '@modelcontextprotocol/server-brave-search@0.6.2', [], 'Im Web suchen mit der Brave-Suche', 'Search the web with Brave Search',
    (ts = tokenSteps('Brave Search API', 'Brave Search API', 'Im Brave-Search-API-Dashboard einen API-Schlüssel erstellen.', 'Create an API key in the Brave Search API dashboard.'))[0], ts[1],
    [secret('key', 'Brave API-Key', 'Brave API key', 'BRAVE_API_KEY')]),
  npxEntry('exa', 'Exa Search', 'ai', 'exa-mcp-server@3.4.1', [], 'Websuche und Recherche mit Exa', 'Web search and research with Exa',
    (ts = tokenSteps('Exa', 'Exa', 'Im Exa-Dashboard einen API-Schlüssel erstellen.', 'Create an API key in the Exa dashboard.'))[0], ts[1],
    [secret('key', 'Exa API-Key', 'Exa API key', 'EXA_API_KEY')]),
  npxEntry('zapier', 'Zapier', 'ai', '@zapier/zapier-sdk-mcp@0.13.21', [], 'Tausende Web-Apps über Zapier-Aktionen ansteuern', 'Drive thousands of web apps through Zapier actions',
    ['Ein Zapier-Konto.', 'Beim ersten Start meldest du dich im Browser bei Zapier an.'], ['A Zapier account.', 'On the first start you sign in to Zapier in the browser.']),
  // social
  socialEntry('instagram', 'Instagram', 'meta', 'Instagram-Beiträge lesen und veröffentlichen', 'Read and publish Instagram posts',
    OAUTH_STEPS_DE, OAUTH_STEPS_EN, oauthFields('META_ACCESS_TOKEN')),
  socialEntry('facebook', 'Facebook', 'meta', 'Facebook-Seiten lesen und Beiträge veröffentlichen', 'Read Facebook pages and publish posts',
    OAUTH_STEPS_DE, OAUTH_STEPS_EN, oauthFields('META_ACCESS_TOKEN')),
  socialEntry('threads', 'Threads', 'meta', 'Threads-Beiträge lesen und veröffentlichen', 'Read and publish Threads posts',
    ['Threads ist noch nicht fertig angebunden.', 'Die Anmeldung über Meta funktioniert, die KI bekommt aber noch kein Threads-Werkzeug.',
      'Bis dahin Instagram oder Facebook verwenden.'],
    ['Threads is not fully connected yet.', 'Signing in through Meta works, but the AI gets no Threads tool yet.',
      'Use Instagram or Facebook until then.'], oauthFields('META_ACCESS_TOKEN'), 'ganz'),
  socialEntry('tiktok', 'TikTok', 'tiktok', 'TikTok-Videos und Profildaten abrufen', 'Fetch TikTok videos and profile data',
    OAUTH_STEPS_DE, OAUTH_STEPS_EN, oauthFields('TIKTOK_ACCESS_TOKEN'), 'oeffentlich'),
  socialEntry('linkedin', 'LinkedIn', 'linkedin', 'LinkedIn-Beiträge veröffentlichen und Profil lesen', 'Publish LinkedIn posts and read your profile',
    OAUTH_STEPS_DE, OAUTH_STEPS_EN, oauthFields('LINKEDIN_ACCESS_TOKEN'), 'orga'),
  socialEntry('reddit', 'Reddit', 'reddit', 'Reddit-Beiträge lesen und posten', 'Read and post on Reddit',
    OAUTH_STEPS_DE, OAUTH_STEPS_EN, oauthFields('REDDIT_TOKEN'), 'ganz'),
  socialEntry('bluesky', 'Bluesky', 'bluesky', 'Bluesky-Beiträge lesen und veröffentlichen', 'Read and publish Bluesky posts',
    ['Bluesky-Konto nötig, kein Entwickler-Account.',
      'In Bluesky: Einstellungen → Datenschutz und Sicherheit → App-Passwörter → neues App-Passwort erstellen (Chat-/DM-Zugriff erlauben).',
      'Unten die Connector-Datei wählen, deinen Handle (z. B. name.bsky.social) und das App-Passwort einfügen.'],
    ['A Bluesky account, no developer account needed.',
      'In Bluesky: Settings → Privacy and security → App passwords → create a new app password (allow chat/DM access).',
      'Choose the connector file below, then paste your handle (e.g. name.bsky.social) and the app password.'],
    [field('handle', 'Handle', 'Handle', { env: 'BLUESKY_HANDLE', placeholder: 'name.bsky.social' }),
      secret('token', 'App-Passwort', 'App password', 'BLUESKY_APP_PASSWORD')]),
  socialEntry('telegram', 'Telegram', 'telegram', 'Nachrichten über einen Telegram-Bot senden und empfangen', 'Send and receive messages through a Telegram bot',
    ['In Telegram @BotFather öffnen, /newbot senden und einen Namen sowie einen Benutzernamen vergeben (muss auf „bot“ enden).',
      '@BotFather zeigt dir einen Bot-Token – diesen kopieren (läuft nie ab).',
      'Unten die Connector-Datei wählen, den Bot-Token einfügen und auf Grün schalten.',
      'Optional, nur zum Posten in einen Kanal: den Bot dort als Administrator hinzufügen.'],
    ['In Telegram, open @BotFather, send /newbot and choose a name and a user name (must end in “bot”).',
      '@BotFather shows you a bot token – copy it (it never expires).',
      'Choose the connector file below, paste the bot token and switch it to green.',
      'Optional, only for posting to a channel: add the bot there as an administrator.'],
    [secret('token', 'Bot-Token', 'Bot token', 'TELEGRAM_BOT_TOKEN')]),
  socialEntry('mastodon', 'Mastodon', 'mastodon', 'Mastodon-Beiträge lesen und veröffentlichen', 'Read and publish Mastodon posts',
    ['Ein Mastodon-Konto genügt (kein Entwickler-Konto, keine App-Prüfung).',
      'In Mastodon unter Einstellungen → Entwicklung → Neue Anwendung mit den Rechten read und write einen Token erstellen.',
      'Unten die Connector-Datei wählen, die Adresse deiner Instanz und den Token eintragen.'],
    ['A Mastodon account is enough (no developer account, no app review).',
      'In Mastodon, create a token under Preferences → Development → New application with the scopes read and write.',
      'Choose the connector file below, then enter your instance address and the token.'],
    [field('url', 'Instanz-Adresse', 'Instance address', { env: 'MASTODON_URL', placeholder: 'https://mastodon.social' }),
      secret('token', 'Zugriffstoken', 'Access token', 'MASTODON_TOKEN')]),
];
window.CATALOG = CATALOG;

// ---- Entry texts

var APPS_LANGS = ['es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];
var OAUTH_IDS = ['instagram', 'facebook', 'threads', 'tiktok', 'linkedin', 'reddit'];
var VERIFIED_IDS = ['facebook', 'instagram', 'telegram', 'linkedin'];
var VERIFIED_SCOPES = ['@anthropic/', '@modelcontextprotocol/', '@playwright/', '@supabase/', '@negokaz/'];
var APPS_CATEGORIES = ['all', 'creative', 'productivity', 'dev', 'browser', 'data', 'ai'];

function nonEmpty(text) {
  return typeof text === 'string' && text !== '';
}

function stepList(list) {
  return Array.isArray(list) && list.length > 0 ? list : null;
}

function catalogEntry(id) {
  return CATALOG.find(function (entry) { return entry.id === id; }) || null;
}

function tarvoAppVerified(entry) {
  if (VERIFIED_IDS.indexOf(entry.id) >= 0) return true;
  return (entry.args || []).some(function (arg) {
    return VERIFIED_SCOPES.some(function (scope) { return String(arg).indexOf(scope) === 0; });
  });
}

function tarvoAppDescription(entry) {
  if (!entry) return '';
  var lang = appsLang();
  if (nonEmpty(entry[lang])) return entry[lang];
  var cjk = window.TARVO_APPS_CJK_DESC[lang];
  if (cjk && nonEmpty(cjk[entry.id])) return cjk[entry.id];
  return nonEmpty(entry.en) ? entry.en : (nonEmpty(entry.de) ? entry.de : '');
}

// The social pages' step tables come first, then the entry's own steps; the OAuth
// platforms share one list per language, the other social connectors fall back to their
// English list.
function tarvoAppSteps(entry) {
  var lang = appsLang();
  var local = window.LOCAL_STEPS && typeof window.LOCAL_STEPS === 'object' ? window.LOCAL_STEPS[entry.id] : null;
  var shared = window.SOCIAL_STEPS && typeof window.SOCIAL_STEPS === 'object' ? window.SOCIAL_STEPS : null;
  var social = entry.cat === 'social';
  return stepList(local && local[lang]) || stepList(entry['steps_' + lang]) ||
    (social && OAUTH_IDS.indexOf(entry.id) >= 0 ? stepList(shared && shared[lang]) : null) ||
    (social && OAUTH_IDS.indexOf(entry.id) < 0 ? stepList(local && local.en) : null) ||
    stepList(entry.steps_en) || stepList(entry.steps_de) || [];
}

function fieldText(entryField, kind) {
  var lang = appsLang();
  var text = [lang, 'en', 'de'].map(function (code) { return entryField[kind + '_' + code]; }).find(nonEmpty);
  return text || '';
}

function soonBadge(entry) {
  if (!entry.soon) return '';
  var text = entry.soon === 'ganz' ? 'coming soon' : at('soon_' + entry.soon) + ': coming soon';
  return ' <span class="apps-soon">' + htmlText(text) + '</span>';
}

function unverifiedBadge(entry) {
  return tarvoAppVerified(entry) ? '' : ' <span class="apps-unverified">' + htmlText(at('unverified')) + '</span>';
}

// ---- Panel state

var appsList = [];
var appsSearchText = '';
var appsCategory = 'all';
var appsDetailId = null;
var appsJustAdded = false;
var appsLastTest = null;
var appsExpanded = false;
// Counts the pages the user opened in the panel (a detail page, a form, the way back), so
// a list read before one of them was opened does not draw the list over it.
var appsOpened = 0;

function appsBody() {
  return document.getElementById('apps-body');
}

function readApps() {
  return tarvoInvoke('get_apps').then(function (list) {
    appsList = Array.isArray(list) ? list : [];
  }, function () {
    appsList = [];
  });
}

function hasApp(name) {
  var wanted = String(name).toLowerCase();
  return appsList.some(function (app) { return app && String(app.name).toLowerCase() === wanted; });
}

function storageFlag(key) {
  try { return localStorage.getItem(key) === '1'; } catch (e) { return false; }
}

function setStorageFlag(key) {
  try { localStorage.setItem(key, '1'); } catch (e) { /* the banner goes for this page only */ }
}

function reportAuto(text) {
  if (typeof window.tarvoReportErrorAuto === 'function') window.tarvoReportErrorAuto(text);
}

function renderPanel() {
  var opened = appsOpened;
  return readApps().then(function () {
    if (appsOpened !== opened) return;
    appsSearchText = '';
    appsCategory = 'all';
    appsExpanded = false;
    if (appsDetailId && catalogEntry(appsDetailId)) drawDetail();
    else drawList();
  });
}

function _refreshAppsPanel() {
  appsDetailId = null;
  appsJustAdded = false;
  appsLastTest = null;
  return renderPanel();
}

function _tarvoRebuildAppsPanel() {
  appsDetailId = null;
  var opened = appsOpened;
  return readApps().then(function () {
    if (appsOpened === opened) drawList();
  });
}

function updateAppsI18n() {
  var label = document.getElementById('sb-btn-apps');
  if (label) label.textContent = at('sb_apps');
  var title = document.querySelector('#panel-apps .ip-header h3');
  if (title) title.textContent = at('title');
}

// ---- List view

function bannerHtml(css, textKey, closer) {
  return '<div class="apps-banner ' + css + '"><span>' + htmlText(at(textKey)) + '</span>' +
    '<button class="apps-banner-close" title="✕" onclick="' + closer + '()">✕</button></div>';
}

function myAppsHtml() {
  var html = '<div class="apps-heading">' + htmlText(at('my_apps')) + '</div>';
  if (appsList.length === 0) return html + '<div class="apps-empty">' + htmlText(at('no_my_apps')) + '</div>';
  if (typeof window._tarvoMyAppsV2 === 'function') {
    return html + window._tarvoMyAppsV2(appsList, htmlText, at, tarvoAppDescription, CATALOG);
  }
  return html + '<div class="apps-my-list">' + appsList.map(function (app) {
    var name = String(app && app.name != null ? app.name : '');
    var entry = CATALOG.find(function (e) { return e.name.toLowerCase() === name.toLowerCase(); });
    var arg = 'decodeURIComponent(\'' + encStr(name) + '\')';
    return '<div class="apps-my-row"><div class="apps-my-text"><div class="apps-my-name">' + htmlText(name) + '</div>' +
      '<div class="apps-my-desc">' + htmlText(tarvoAppDescription(entry)) + '</div></div>' +
      '<label class="apps-switch"><input type="checkbox"' + (app.enabled === true ? ' checked' : '') +
      ' onchange="_appsToggle(' + arg + ', this.checked)"><span></span></label>' +
      '<button class="apps-remove" title="' + htmlText(at('remove')) + '" onclick="_appsRemove(' + arg + ')">' + tarvoIconTrash + '</button></div>';
  }).join('') + '</div>';
}

function rowHtml(entry) {
  return '<div class="apps-row" data-id="' + htmlText(entry.id) + '" onclick="_appsDetail(\'' + encStr(entry.id) + '\')">' +
    '<div class="apps-row-text"><div class="apps-row-name">' + htmlText(entry.name) + unverifiedBadge(entry) + soonBadge(entry) + '</div>' +
    '<div class="apps-row-desc">' + htmlText(tarvoAppDescription(entry)) + '</div></div><span class="apps-row-arrow">›</span></div>';
}

function matchesSearch(entry) {
  return appsSearchText === '' || (entry.name + ' ' + tarvoAppDescription(entry)).toLowerCase().indexOf(appsSearchText) >= 0;
}

function catalogRowsHtml() {
  var candidates = CATALOG.filter(function (entry) {
    return entry.cat !== 'social' && (appsCategory === 'all' || entry.cat === appsCategory) && matchesSearch(entry);
  });
  if (candidates.length === 0) return '<div class="apps-empty">' + htmlText(at('no_results')) + '</div>';
  var cut = appsSearchText === '' && appsCategory === 'all';
  var shown = cut && !appsExpanded ? candidates.slice(0, 6) : candidates;
  var html = shown.map(rowHtml).join('');
  if (cut && candidates.length > 6) {
    html += '<button class="apps-more" onclick="_appsCatalogToggle()">' + htmlText(at(appsExpanded ? 'show_less' : 'show_all')) + '</button>';
  }
  return html;
}

function socialRowsHtml() {
  return CATALOG.filter(function (entry) { return entry.cat === 'social' && matchesSearch(entry); }).map(rowHtml).join('');
}

function pillsHtml() {
  return APPS_CATEGORIES.map(function (cat) {
    var active = cat === 'all' ? appsCategory === 'all' && appsSearchText === '' : appsCategory === cat;
    return '<button class="apps-pill' + (active ? ' active' : '') + '" data-cat="' + cat + '" onclick="_appsCat(\'' + cat + '\')">' +
      htmlText(at(cat)) + '</button>';
  }).join('');
}

function redrawRows() {
  var rows = document.getElementById('apps-catalog-rows');
  if (rows) rows.innerHTML = catalogRowsHtml();
  var social = document.getElementById('apps-social-rows');
  if (social) social.innerHTML = socialRowsHtml();
  var pills = document.getElementById('apps-pills');
  if (pills) pills.innerHTML = pillsHtml();
  var clear = document.getElementById('apps-search-clear');
  if (clear) clear.style.display = appsSearchText === '' ? 'none' : '';
}

function drawList() {
  var body = appsBody();
  if (!body) return;
  appsDetailId = null;
  var html = '';
  if (!storageFlag('tarvo_apps_compat_dismissed')) html += bannerHtml('apps-compat', 'compat', '_appsDismissCompat');
  if (typeof window._tarvoRenderManagedApps === 'function') html += window._tarvoRenderManagedApps() || '';
  html += myAppsHtml();
  html += '<div class="apps-divider"></div><div class="apps-heading">' + htmlText(at('catalog')) +
    ' <span class="apps-beta">' + htmlText(at('beta')) + '</span></div>';
  if (!storageFlag('tarvo_apps_beta_dismissed')) html += bannerHtml('apps-beta-hint', 'beta_hint', '_appsDismissBeta');
  html += '<div class="apps-search"><input id="apps-search" type="text" placeholder="' + htmlText(at('search')) + '" value="' +
    htmlText(appsSearchText) + '" oninput="_appsSearch(this.value)"><button id="apps-search-clear" class="apps-search-clear" onclick="_appsClearSearch()">✕</button></div>';
  html += '<div class="apps-pills" id="apps-pills"></div><div id="apps-catalog-rows"></div>';
  html += '<div class="apps-heading">' + htmlText(at('social')) + '</div><div id="apps-social-rows"></div>';
  html += '<div class="apps-divider"></div>' +
    '<div class="apps-own"><button class="ip-btn" id="apps-custom-btn" onclick="_appsShowAddPage()">' + htmlText(at('custom_add')) + '</button>' +
    '<button class="apps-info" title="ⓘ" onclick="_appsShowCustomInfo()">ⓘ</button></div>' +
    '<div class="apps-own"><button class="ip-btn" id="apps-guide-btn" onclick="_appsShowSoftwareForm()">' + htmlText(at('guide_btn')) + '</button>' +
    '<button class="apps-info" title="ⓘ" onclick="_appsShowSoftwareInfo()">ⓘ</button></div>';
  body.innerHTML = html;
  redrawRows();
}

function _appsSearch(text) {
  appsSearchText = String(text == null ? '' : text).toLowerCase();
  redrawRows();
}

function _appsCat(cat) {
  appsCategory = APPS_CATEGORIES.indexOf(cat) >= 0 ? cat : 'all';
  appsExpanded = false;
  if (appsCategory === 'all') {
    appsSearchText = '';
    var input = document.getElementById('apps-search');
    if (input) input.value = '';
  }
  redrawRows();
}

function _appsClearSearch() {
  appsSearchText = '';
  var input = document.getElementById('apps-search');
  if (input) {
    input.value = '';
    input.focus();
  }
  redrawRows();
}

function _appsCatalogToggle() {
  appsExpanded = !appsExpanded;
  redrawRows();
}

function _appsDismissCompat() {
  setStorageFlag('tarvo_apps_compat_dismissed');
  var banner = document.querySelector('#apps-body .apps-compat');
  if (banner) banner.remove();
}

function _appsDismissBeta() {
  setStorageFlag('tarvo_apps_beta_dismissed');
  var banner = document.querySelector('#apps-body .apps-beta-hint');
  if (banner) banner.remove();
}

// ---- Detail page

function _appsDetail(id) {
  var wanted = decodeURIComponent(String(id));
  if (!catalogEntry(wanted)) return;
  if (wanted !== appsDetailId) {
    appsJustAdded = false;
    appsLastTest = null;
  }
  appsDetailId = wanted;
  appsOpened += 1;
  drawDetail();
}

function _appsBack() {
  appsOpened += 1;
  appsDetailId = null;
  appsJustAdded = false;
  appsLastTest = null;
  drawList();
}

function fieldRowHtml(entryField) {
  var id = htmlText(entryField.id);
  var hint = fieldText(entryField, 'hint');
  return '<div class="apps-dfrow" id="apps-dfrow-' + id + '"><label class="apps-dlabel" for="apps-df-' + id + '">' +
    htmlText(fieldText(entryField, 'label')) + (entryField.required ? ' *' : '') + '</label>' +
    '<input type="text" class="apps-dinput" id="apps-df-' + id + '" value="' + htmlText(entryField.value || '') + '" placeholder="' +
    htmlText(entryField.placeholder || '') + '" oninput="_appsCheckFields()" autocomplete="off" spellcheck="false">' +
    (hint ? '<div class="apps-dhint">' + htmlText(hint) + '</div>' : '') + '</div>';
}

function actionHtml(entry) {
  if (hasApp(entry.name) && entry.cat !== 'social' && !appsJustAdded) {
    return '<button class="ip-btn apps-connect" disabled>' + htmlText(at('already_added')) + '</button>';
  }
  if (appsJustAdded && appsLastTest && appsLastTest.ok) {
    return '<div class="apps-success">' + htmlText(at('success')) + '<br><b>' + htmlText(appsLastTest.msg) + '</b></div>';
  }
  var gated = (entry.fields || []).some(function (f) { return f.required; });
  return '<div class="apps-important">' + htmlText(at('important')) + '</div>' +
    '<button class="ip-btn pri apps-connect" id="apps-connect-btn"' + (gated ? ' disabled' : '') +
    ' onclick="_appsCatalogAdd(\'' + encStr(entry.id) + '\')">' + htmlText(at('connect')) + '</button>';
}

// The arrow of the way back to the list; it turns round in a right-to-left page, where back
// is to the right.
var APPS_BACK_ARROW = '<span class="apps-back-arrow" aria-hidden="true">←</span>';

function drawDetail() {
  var body = appsBody();
  var entry = catalogEntry(appsDetailId);
  if (!body || !entry) return;
  var html = '<button class="apps-back" onclick="_appsBack()">' + APPS_BACK_ARROW + htmlText(at('back')) + '</button>' +
    '<div class="apps-detail-name">' + htmlText(entry.name) + soonBadge(entry) + '</div>';
  if (!tarvoAppVerified(entry)) {
    html += '<div class="apps-unverified-line"><span class="apps-unverified">' + htmlText(at('unverified')) + '</span> ' +
      htmlText(at('unverified_hint')) + '</div>';
  }
  html += '<div class="apps-detail-desc">' + htmlText(tarvoAppDescription(entry)) + '</div>' +
    '<div class="apps-heading">' + htmlText(at('what_you_need')) + '</div>' +
    '<ol class="apps-detail-steps">' + tarvoAppSteps(entry).map(function (step) { return '<li>' + htmlText(step) + '</li>'; }).join('') + '</ol>';
  if (typeof window.TARVO_TROUBLE_HTML === 'function') html += window.TARVO_TROUBLE_HTML(entry.id) || '';
  html += '<div class="apps-fields">' + (entry.fields || []).map(fieldRowHtml).join('') + '</div>';
  if (OAUTH_IDS.indexOf(entry.id) >= 0) {
    html += '<button class="ip-btn apps-social-login" onclick="if (typeof window._appsSocialLogin === \'function\') ' +
      'window._appsSocialLogin(\'' + encStr(entry.id) + '\')">' + htmlText(at('social_login')) + '</button>';
  }
  html += '<div class="apps-action" id="apps-action">' + actionHtml(entry) + '</div>';
  body.innerHTML = html;
  body.scrollTop = 0;
  if (entry.cat === 'social') {
    if (typeof window._socialAfterRender === 'function') window._socialAfterRender(entry);
  } else if (typeof window._connAutoPath === 'function') {
    window._connAutoPath(entry);
  } else {
    fillConnectorPath(entry);
  }
}

// A connector entry's script lies in the program's social-connectors folder: fill its
// path in and hide the row; when the folder cannot be asked, the row stays for the user.
// The social pages' _connAutoPath does the same and is taken when it is loaded.
function fillConnectorPath(entry) {
  var pathField = (entry.fields || []).find(function (f) { return f.id === 'path'; });
  var prefix = 'social-connectors/';
  if (!pathField || String(pathField.placeholder || '').indexOf(prefix) !== 0) return;
  tarvoInvoke('social_connectors_dir').then(function (folder) {
    if (appsDetailId !== entry.id || typeof folder !== 'string' || folder === '') return;
    var input = document.getElementById('apps-df-path');
    var row = document.getElementById('apps-dfrow-path');
    if (!input || !row) return;
    if (input.value === '') input.value = folder + '/' + pathField.placeholder.slice(prefix.length);
    row.style.display = 'none';
    _appsCheckFields();
  }).catch(function () { /* the row stays visible */ });
}

function _appsCheckFields() {
  var entry = catalogEntry(appsDetailId);
  var button = document.getElementById('apps-connect-btn');
  if (!entry || !button) return;
  button.disabled = !(entry.fields || []).every(function (f) {
    if (!f.required) return true;
    var input = document.getElementById('apps-df-' + f.id);
    return !!input && input.value.trim() !== '';
  });
}

// ---- Connect flow

// The command line of an entry from the form: each value goes into its own argument (in
// place of "{v}") or into the environment, never through a shell. null when a required
// field is empty.
function connectionOf(entry) {
  var args = (entry.args || []).slice();
  var env = {};
  var missing = false;
  (entry.fields || []).forEach(function (f) {
    var input = document.getElementById('apps-df-' + f.id);
    var value = input ? input.value.trim() : '';
    if (f.required && value === '') missing = true;
    if (typeof f.arg_index === 'number' && typeof args[f.arg_index] === 'string') {
      args[f.arg_index] = args[f.arg_index].split('{v}').join(value);
    }
    if (f.env) env[f.env] = value;
  });
  if (missing) return null;
  var name = entry.name;
  if (OAUTH_IDS.indexOf(entry.id) >= 0) {
    env.TARVO_PROVIDER = entry.id;
    var chosen = window._socialSel && typeof window._socialSel === 'object' ? window._socialSel[entry.id] : null;
    if (chosen) {
      env.TARVO_ACCOUNT = String(chosen);
      var labels = window._socialAcc && window._socialAcc[entry.id];
      var label = labels && labels[chosen];
      if (label) name = entry.name + ' – ' + label;
    }
  }
  args = args.map(function (arg) { return arg === '{v}' ? '' : arg; }).filter(function (arg) { return arg !== ''; });
  return { name: name, command: entry.cmd, args: args, env: env };
}

function connectButtonLabel(key) {
  var button = document.getElementById('apps-connect-btn');
  if (button) button.textContent = at(key);
}

// A connector script that is not there fails here with a plain text, instead of the
// interpreter's last line.
function checkConnectorScript(entry, connection) {
  if (entry.cmd !== 'node' || connection.args.length === 0) return Promise.resolve();
  var script = connection.args[0];
  return tarvoInvoke('check_path', { path: script }).then(function (check) {
    if (check && check.is_file) return;
    var row = document.getElementById('apps-dfrow-path');
    if (row) row.style.display = '';
    throw at('connector_missing', script);
  });
}

function _appsCatalogAdd(id) {
  var entry = catalogEntry(decodeURIComponent(String(id)));
  if (!entry) return Promise.resolve();
  var connection = connectionOf(entry);
  if (!connection) {
    showToast(at('fill_fields'), true);
    return Promise.resolve();
  }
  return Promise.resolve(tarvoConfirm(at('download_confirm'), null, at('download_ok'), 'var(--accent)')).then(function (yes) {
    if (yes !== true) return;
    var button = document.getElementById('apps-connect-btn');
    if (button) button.disabled = true;
    connectButtonLabel('testing');
    var earlier = document.getElementById('apps-test-result');
    if (earlier) earlier.remove();
    var steps = checkConnectorScript(entry, connection);
    if (entry.pre_setup) {
      steps = steps.then(function () {
        connectButtonLabel('setup_installing');
        return tarvoInvoke('run_setup', { command: entry.pre_setup.cmd, args: (entry.pre_setup.args || []).slice() });
      }).then(function () { connectButtonLabel('testing'); });
    }
    var message = '';
    return steps.then(function () {
      var testEnv = Object.assign({}, connection.env, { TARVO_SELFTEST: '1' });
      return tarvoInvoke('test_app', { command: connection.command, args: connection.args, env: testEnv });
    }).then(function (answer) {
      message = String(answer == null ? '' : answer);
      return tarvoInvoke('add_app', { name: connection.name, command: connection.command, args: connection.args, env: connection.env });
    }).then(function () {
      return tarvoInvoke('toggle_app', { name: connection.name, enabled: true }).catch(function () { /* the app is added; its switch shows whether it runs */ });
    }).then(function () {
      return tarvoInvoke('get_apps');
    }).then(function (list) {
      appsList = Array.isArray(list) ? list : [];
      appsJustAdded = true;
      appsLastTest = { ok: true, msg: message };
      if (appsDetailId === entry.id) drawDetail();
    }, function (error) {
      connectFailed(entry, tarvoErrorText(error));
    });
  });
}

function connectFailed(entry, text) {
  appsLastTest = { ok: false, msg: text };
  reportAuto(text);
  if (appsDetailId !== entry.id) return;
  var button = document.getElementById('apps-connect-btn');
  if (button) {
    button.disabled = false;
    button.textContent = at('connect');
  }
  var note = document.createElement('div');
  note.id = 'apps-test-result';
  note.className = 'apps-detail-error';
  if (typeof window.TARVO_TEST_FEHLER === 'function') {
    note.innerHTML = window.TARVO_TEST_FEHLER(text);
    var trouble = document.querySelector('#apps-body .tarvo-trouble');
    if (trouble) trouble.open = true;
  } else {
    note.textContent = text;
  }
  var action = document.getElementById('apps-action');
  if (action) action.appendChild(note);
}

// ---- Switching and removing

function _appsToggle(name, enabled) {
  var on = enabled === true || enabled === 'true';
  return tarvoInvoke('toggle_app', { name: name, enabled: on }).then(function () {
    appsList.forEach(function (app) { if (app && app.name === name) app.enabled = on; });
    showToast(on ? at('app_on', name) : at('app_off', name), on);
  }, function (error) {
    showToast(at('error_prefix') + tarvoErrorText(error), true);
    if (typeof window.tarvoReportError === 'function') window.tarvoReportError('APP_CONNECTION_LOST');
  });
}

// ---- Custom app and own software

function formHtml(titleKey, namePlaceholder, commandPlaceholder, doer) {
  return '<button class="apps-back" onclick="_appsBack()">' + APPS_BACK_ARROW + htmlText(at('back')) + '</button>' +
    '<div class="apps-detail-name">' + htmlText(at(titleKey)) + '</div>' +
    '<div class="apps-dfrow"><label class="apps-dlabel" for="apps-f-name">' + htmlText(at('name')) + '</label>' +
    '<input type="text" class="apps-dinput" id="apps-f-name" placeholder="' + htmlText(namePlaceholder) + '" autocomplete="off"></div>' +
    '<div class="apps-dfrow"><label class="apps-dlabel" for="apps-f-cmd">' + htmlText(at('command')) + '</label>' +
    '<input type="text" class="apps-dinput tarvo-ltr" id="apps-f-cmd" placeholder="' + htmlText(commandPlaceholder) + '" autocomplete="off" spellcheck="false"></div>' +
    '<div class="apps-dfrow"><label class="apps-dlabel" for="apps-f-args">' + htmlText(at('args')) + '</label>' +
    '<input type="text" class="apps-dinput tarvo-ltr" id="apps-f-args" placeholder="' + htmlText(at('args_hint')) + '" autocomplete="off" spellcheck="false"></div>' +
    '<button class="ip-btn pri" id="apps-f-add" onclick="' + doer + '()">' + htmlText(at('add')) + '</button>';
}

function _appsShowAddPage() {
  var body = appsBody();
  if (!body) return;
  appsOpened += 1;
  appsDetailId = null;
  body.innerHTML = formHtml('custom_add', '', 'npx, node, python…', '_appsDoAdd');
}

function _appsShowSoftwareForm() {
  var body = appsBody();
  if (!body) return;
  appsOpened += 1;
  appsDetailId = null;
  body.innerHTML = formHtml('guide_btn', at('guide_name_ph'), at('guide_cmd_ph'), '_appsGuideDoAdd');
}

function inputText(id) {
  var input = document.getElementById(id);
  return input ? input.value : '';
}

function addFromForm(reportFailure) {
  var name = inputText('apps-f-name').trim();
  var command = inputText('apps-f-cmd').trim();
  if (name === '') {
    showToast(at('name_required'), true);
    return Promise.resolve();
  }
  if (command === '') {
    showToast(at('cmd_required'), true);
    return Promise.resolve();
  }
  var args = inputText('apps-f-args').split(',').map(function (arg) { return arg.trim(); }).filter(function (arg) { return arg !== ''; });
  return tarvoInvoke('add_app', { name: name, command: command, args: args, env: {} }).then(function () {
    return readApps();
  }).then(function () {
    showToast(at('app_added', name));
    drawList();
  }, function (error) {
    var text = tarvoErrorText(error);
    showToast(at('error_prefix') + text, true);
    // A mask typed where no stored value stands behind it asks for the value: no fault
    // to report.
    if (reportFailure && tarvoBackendError(error).key !== 'be_mask_without_value') reportAuto(text);
  });
}

function _appsDoAdd() {
  return addFromForm(true);
}

function _appsGuideDoAdd() {
  return addFromForm(false);
}

// ---- Information overlays

function showInfo(titleKey) {
  _appsCloseInfo();
  var backdrop = document.createElement('div');
  backdrop.className = 'apps-info-backdrop';
  backdrop.id = 'apps-info-overlay';
  var items = [['info_name', 'info_name_text'], ['info_cmd', 'info_cmd_text'], ['info_args', 'info_args_text']];
  backdrop.innerHTML = '<div class="apps-info-card" role="dialog" aria-modal="true">' +
    '<button class="apps-info-x" onclick="_appsCloseInfo()">✕</button>' +
    '<div class="apps-info-title">' + htmlText(at(titleKey)) + '</div>' +
    items.map(function (item, index) {
      return '<div class="apps-info-item"><b>' + (index + 1) + ' – ' + htmlText(at(item[0])) + '</b><div>' + htmlText(at(item[1])) + '</div></div>';
    }).join('') +
    '<div class="apps-info-req"><b>' + htmlText(at('info_req_title')) + '</b><ul>' +
    ['info_req_1', 'info_req_2', 'info_req_3'].map(function (key) { return '<li>' + htmlText(at(key)) + '</li>'; }).join('') + '</ul></div>' +
    '<div class="apps-info-tip">' + htmlText(at('info_tip')) + '</div>' +
    '<button class="ip-btn pri apps-info-ok" onclick="_appsCloseInfo()">' + htmlText(at('info_ok')) + '</button></div>';
  backdrop.addEventListener('click', function (event) { if (event.target === backdrop) _appsCloseInfo(); });
  document.body.appendChild(backdrop);
}

function _appsShowCustomInfo() {
  showInfo('info_custom_title');
}

function _appsShowSoftwareInfo() {
  showInfo('info_software_title');
}

function _appsCloseInfo() {
  var overlay = document.getElementById('apps-info-overlay');
  if (overlay) overlay.remove();
}

// ---- Catalog translations

// Fills the thirteen further languages from TARVO_KATALOG_SPRACHEN where the catalog has
// no text yet; a list of steps only when every one of its blocks has the language. Any
// fault leaves the catalog as it was.
function TARVO_KATALOG_ANWENDEN() {
  var table = window.TARVO_KATALOG_SPRACHEN;
  if (!table || typeof table !== 'object' || !table.texte || !table.apps) return false;
  var texte = table.texte;
  var block = function (key, lang) {
    var found = key && Object.prototype.hasOwnProperty.call(texte, key) ? texte[key] : null;
    return found && nonEmpty(found[lang]) ? found[lang] : null;
  };
  try {
    var changes = [];
    CATALOG.forEach(function (entry) {
      var map = Object.prototype.hasOwnProperty.call(table.apps, entry.id) ? table.apps[entry.id] : null;
      if (!map || typeof map !== 'object') return;
      APPS_LANGS.forEach(function (lang) {
        var d = block(map.d, lang);
        if (d && !nonEmpty(entry[lang])) changes.push([entry, lang, d]);
        if (Array.isArray(map.s) && map.s.length > 0 && !stepList(entry['steps_' + lang])) {
          var steps = map.s.map(function (key) { return block(key, lang); });
          if (steps.every(Boolean)) changes.push([entry, 'steps_' + lang, steps]);
        }
        var fields = map.f && typeof map.f === 'object' ? map.f : {};
        (entry.fields || []).forEach(function (f) {
          var pair = Object.prototype.hasOwnProperty.call(fields, f.id) ? fields[f.id] : null;
          if (!Array.isArray(pair)) return;
          var label = block(pair[0], lang);
          var hint = block(pair[1], lang);
          if (label && !nonEmpty(f['label_' + lang])) changes.push([f, 'label_' + lang, label]);
          if (hint && !nonEmpty(f['hint_' + lang])) changes.push([f, 'hint_' + lang, hint]);
        });
      });
    });
    changes.forEach(function (change) { change[0][change[1]] = change[2]; });
    return true;
  } catch (e) {
    return false;
  }
}

// ---- Styles

var APPS_CSS = '#apps-body .apps-heading{font-size:11px;font-weight:700;letter-spacing:.04em;text-transform:uppercase;color:var(--txt2);margin:14px 0 6px}' +
  '#apps-body .apps-divider{border-top:1px solid var(--border-lt,rgba(127,127,127,.25));margin:14px 0}' +
  '#apps-body .apps-empty{font-size:12.5px;color:var(--txt3,#888);padding:6px 0}' +
  '#apps-body .apps-banner{display:flex;gap:8px;align-items:flex-start;font-size:12px;line-height:1.45;padding:8px 10px;border-radius:8px;margin:0 0 10px;' +
  'background:var(--accent-lt,rgba(64,120,255,.1));color:var(--txt)}' +
  '#apps-body .apps-banner.apps-beta-hint{background:rgba(245,166,35,.14)}' +
  '#apps-body .apps-banner span{flex:1}#apps-body .apps-banner-close{border:0;background:none;cursor:pointer;color:var(--txt2);font-size:12px}' +
  '#apps-body .apps-beta{font-size:10px;padding:1px 6px;border-radius:8px;background:rgba(245,166,35,.2);color:#a86400;text-transform:none;letter-spacing:0}' +
  '#apps-body .apps-search{position:relative;margin:6px 0}#apps-body .apps-search input{width:100%;box-sizing:border-box;padding:7px 28px 7px 10px;' +
  'border:1px solid var(--border);border-radius:8px;background:var(--surface);color:var(--txt);font:inherit;font-size:13px}' +
  '#apps-body .apps-search-clear{position:absolute;right:6px;top:50%;transform:translateY(-50%);border:0;background:none;cursor:pointer;color:var(--txt2)}' +
  '#apps-body .apps-pills{display:flex;flex-wrap:wrap;gap:5px;margin:6px 0 8px}#apps-body .apps-pill{border:1px solid var(--border);background:var(--surface);' +
  'color:var(--txt2);border-radius:14px;padding:3px 10px;font:inherit;font-size:11.5px;cursor:pointer}' +
  '#apps-body .apps-pill.active{background:var(--accent);border-color:var(--accent);color:var(--on-accent)}' +
  '#apps-body .apps-row,#apps-body .apps-my-row{display:flex;align-items:center;gap:8px;padding:8px 10px;border:1px solid var(--border-lt,rgba(127,127,127,.2));' +
  'border-radius:8px;margin:0 0 6px;background:var(--surface)}#apps-body .apps-row{cursor:pointer}#apps-body .apps-row:hover{border-color:var(--accent)}' +
  '#apps-body .apps-row-text,#apps-body .apps-my-text{flex:1;min-width:0}#apps-body .apps-row-name,#apps-body .apps-my-name{font-size:13px;font-weight:600;overflow-wrap:anywhere}' +
  '#apps-body .apps-row-desc,#apps-body .apps-my-desc{font-size:11.5px;color:var(--txt2);margin-top:2px}#apps-body .apps-row-arrow{color:var(--txt3,#999);font-size:18px}' +
  '#apps-body .apps-unverified{font-size:10px;font-weight:600;padding:1px 6px;border-radius:8px;background:rgba(127,127,127,.15);color:var(--txt2)}' +
  '#apps-body .apps-soon{font-size:10px;font-weight:600;padding:1px 6px;border-radius:8px;background:rgba(245,166,35,.2);color:#a86400}' +
  '#apps-body .apps-more{width:100%;margin:2px 0 4px;border:1px dashed var(--border);background:none;border-radius:8px;padding:6px;cursor:pointer;color:var(--accent);font:inherit;font-size:12px}' +
  '#apps-body .apps-own{display:flex;gap:6px;align-items:center;margin:0 0 6px}#apps-body .apps-own .ip-btn{flex:1}' +
  '#apps-body .apps-info{border:1px solid var(--border);background:var(--surface);border-radius:50%;width:26px;height:26px;cursor:pointer;color:var(--txt2)}' +
  '#apps-body .apps-remove{border:0;background:none;cursor:pointer;color:var(--txt2);width:22px;height:22px;padding:2px}' +
  '#apps-body .apps-switch{position:relative;display:inline-block;width:32px;height:18px}#apps-body .apps-switch input{opacity:0;width:0;height:0}' +
  '#apps-body .apps-switch span{position:absolute;inset:0;border-radius:9px;background:rgba(127,127,127,.35);cursor:pointer;transition:background .15s}' +
  '#apps-body .apps-switch span::after{content:"";position:absolute;left:2px;top:2px;width:14px;height:14px;border-radius:50%;background:#fff;transition:left .15s}' +
  '#apps-body .apps-switch input:checked+span{background:var(--green)}#apps-body .apps-switch input:checked+span::after{left:16px}' +
  '#apps-body .apps-back{border:0;background:none;cursor:pointer;color:var(--accent);font:inherit;font-size:12.5px;padding:0;margin:0 0 10px}' +
  '#apps-body .apps-back-arrow{display:inline-block;margin-inline-end:.3em}[dir="rtl"] #apps-body .apps-back-arrow{transform:scaleX(-1)}' +
  '#apps-body .apps-detail-name{font-size:16px;font-weight:700;margin:0 0 6px;overflow-wrap:anywhere}' +
  '#apps-body .apps-unverified-line{font-size:11.5px;color:var(--txt2);margin:0 0 6px}#apps-body .apps-detail-desc{font-size:13px;margin:0 0 4px}' +
  '#apps-body .apps-detail-steps{margin:0 0 8px;padding-inline-start:20px;font-size:12.5px;line-height:1.5}' +
  '#apps-body .apps-dfrow{margin:0 0 10px}#apps-body .apps-dlabel{display:block;font-size:12px;font-weight:600;margin:0 0 3px}' +
  '#apps-body .apps-dinput{width:100%;box-sizing:border-box;padding:7px 10px;border:1px solid var(--border);border-radius:8px;background:var(--surface);color:var(--txt);font:inherit;font-size:13px}' +
  '#apps-body .apps-dhint{font-size:11px;color:var(--txt3,#888);margin-top:3px}' +
  '#apps-body .apps-important{font-size:11.5px;color:var(--txt2);margin:8px 0}#apps-body .apps-connect,#apps-body .apps-social-login{width:100%}' +
  '#apps-body .apps-connect[disabled]{opacity:.55;cursor:default}' +
  '#apps-body .apps-success{padding:10px 12px;border-radius:8px;background:rgba(26,127,55,.12);color:#1a7f37;font-size:12.5px;line-height:1.5}' +
  '#apps-body .apps-detail-error{margin-top:10px;padding:8px 10px;border-radius:8px;background:rgba(198,40,40,.1);color:#c62828;font-size:12px;white-space:pre-wrap;overflow-wrap:anywhere}' +
  '.apps-info-backdrop{position:fixed;inset:0;z-index:2147482000;background:rgba(0,0,0,.4);display:flex;align-items:center;justify-content:center}' +
  '.apps-info-card{position:relative;background:var(--surface,#fff);color:var(--txt,#1a1a1a);border-radius:12px;padding:22px;max-width:420px;max-height:85vh;overflow:auto;' +
  'box-shadow:0 12px 40px rgba(0,0,0,.25);font-size:13px;line-height:1.5}.apps-info-title{font-weight:700;font-size:15px;margin:0 24px 12px 0}' +
  '.apps-info-x{position:absolute;top:10px;right:12px;border:0;background:none;cursor:pointer;font-size:14px;color:var(--txt2)}' +
  '.apps-info-item{margin:0 0 8px}.apps-info-req ul{margin:4px 0 8px;padding-inline-start:18px}.apps-info-tip{font-size:12px;color:var(--txt2);margin:0 0 12px}' +
  '.apps-info-ok{width:100%}';

function addStyles() {
  if (document.getElementById('apps-panel-css')) return;
  var style = document.createElement('style');
  style.id = 'apps-panel-css';
  style.textContent = APPS_CSS;
  document.head.appendChild(style);
}

// ---- Start


addStyles();
if (window.TARVO_KATALOG_SPRACHEN) TARVO_KATALOG_ANWENDEN();

tarvoOn('renderI18nElements', function () { updateAppsI18n(); });
setTimeout(updateAppsI18n, 500);
})();
