// The drawer "KI verbinden": one row per known AI client with its status (from the
// handshake note, ChatGPT's heartbeat and the tunnel), connect, pause and help, and for a
// ChatGPT that can no longer be reached the warning band that makes a new address; the
// watchdog that reloads the handshakes every minute and redraws only when a warning
// changed; the one-time security notice about other makers' file-access servers. The
// ChatGPT assistant (ki-weltweit.js) lives in the ChatGPT row's body, and the own
// connections (ki-custom.js) append their section below the list; both are reached
// through their hooks when present. Every text from the backend or a foreign file is
// drawn as text. An app counts as connected wherever the page says so (the rows here, the
// status bar, the menu tile, the settings chips) exactly when its row says "verbunden"
// (kiRowStatus), and every load of the handshakes redraws all of them (tarvoKiClients).
(function () {
'use strict';

// Published on window: renderKiPanel, toggleKiEnabled, getKiIdByName, kiStatusText, kiRowStatus,
//   tarvoKiClients, tarvoKiConnectedNames, ladeKiHandshakes,
//   renderKiListe, kiVerbinde, TARVO_KI_ACHTUNG, TARVO_KIL_T, TARVO_KILISTE_ADD, TARVO_GPT_WARUM_ANDERS,
//   TARVO_GPT_EINGETRAGEN, TARVO_GPT_VERBUNDEN, TARVO_GPT_FIX_FERTIG, tarvoKiWatchdog, tarvoKiSecurityNotice,
//   kiNames, kiHandshake, gptTunnelAktiv, gptTunnelUrl, kiDetected, kiAppInfo, kiOffen, kiWizardAn,
//   kiFixLaeuft, KI_FRISCH_SEK, mergeBackendPauses.
// Variables (assigned below; other files may set them too): kiNames, kiHandshake, gptTunnelAktiv,
//   gptTunnelUrl, kiDetected, kiAppInfo, kiOffen, kiWizardAn, kiFixLaeuft, KI_FRISCH_SEK.
window.renderKiPanel = tarvoHooked('renderKiPanel', renderKiPanel);
window.toggleKiEnabled = toggleKiEnabled;
window.getKiIdByName = getKiIdByName;
window.kiStatusText = kiStatusText;
window.kiRowStatus = kiRowStatus;
window.tarvoKiClients = tarvoKiClients;
window.tarvoKiConnectedNames = tarvoKiConnectedNames;
window.ladeKiHandshakes = ladeKiHandshakes;
window.renderKiListe = renderKiListe;
window.kiVerbinde = kiVerbinde;
window.TARVO_KI_ACHTUNG = TARVO_KI_ACHTUNG;
window.TARVO_KIL_T = TARVO_KIL_T;
window.TARVO_KILISTE_ADD = TARVO_KILISTE_ADD;
window.TARVO_GPT_WARUM_ANDERS = TARVO_GPT_WARUM_ANDERS;
window.TARVO_GPT_EINGETRAGEN = TARVO_GPT_EINGETRAGEN;
window.TARVO_GPT_VERBUNDEN = TARVO_GPT_VERBUNDEN;
window.TARVO_GPT_FIX_FERTIG = TARVO_GPT_FIX_FERTIG;
window.tarvoKiWatchdog = tarvoKiWatchdog;
window.tarvoKiSecurityNotice = tarvoKiSecurityNotice;
window.mergeBackendPauses = mergeBackendPauses;

// The rows in their order; own connections add their names to kiNames but get no row here.
var KI_IDS = ['claude', 'chatgpt', 'codex', 'gemini', 'copilot', 'cursor'];
window.kiNames = {
  claude: 'Claude Desktop', chatgpt: 'ChatGPT', codex: 'Codex', gemini: 'Gemini', copilot: 'Microsoft Copilot', cursor: 'Cursor',
};
window.kiHandshake = {};
window.gptTunnelAktiv = false;
window.gptTunnelUrl = '';
window.kiDetected = {};
window.kiAppInfo = {};
window.kiOffen = null;
window.kiWizardAn = false;
window.kiFixLaeuft = false;
window.KI_FRISCH_SEK = 600;
var kiHilfeOffen = null;

// ---- List texts (further languages come through TARVO_KILISTE_ADD)

var LIST_TEXTS = {
  de: {
    sub_claude: 'Anthropic', sub_chatgpt: 'OpenAI — im gewohnten Chatfenster', sub_codex: 'OpenAI — Codex, der Programmier-Bereich',
    sub_gemini: 'Google — Gemini CLI (Kommandozeile)', sub_copilot: 'Microsoft — Copilot in Visual Studio Code',
    sub_cursor: 'Anysphere — Cursor (Code-Editor)',
    panel_hint: 'Tippe auf eine KI-App, um sie mit Tarvo zu verbinden. Grün heißt: die App hat sich in den letzten zehn Minuten bei Tarvo gemeldet.',
    panel_close: 'Schließen',
    st_nicht_erreichbar: 'nicht erreichbar – Adresse neu erzeugen', st_adresse_anders: 'Adresse hat sich geändert – in ChatGPT ersetzen',
    st_bereit: 'bereit – warte auf ChatGPT', st_zuletzt: 'zuletzt erreicht: ', st_eingetragen: 'eingetragen – noch keine Rückmeldung',
    st_erkannt: 'auf diesem PC erkannt', st_nicht_verbunden: 'nicht verbunden',
    btn_reconnect: 'Erneut verbinden', btn_settings: 'Einstellungen', btn_connect: 'Verbinden', btn_pause: 'Pause', btn_on: 'Ein',
    btn_help: 'Hilfe', btn_refresh: 'Eintrag erneuern', btn_connect_now: 'Jetzt verbinden', btn_retry: 'Nochmal',
    warn_tit: 'ChatGPT erreicht Tarvo nicht mehr',
    warn_x: 'Die Internet-Adresse, über die ChatGPT Tarvo erreicht, gilt nicht mehr – etwa weil Tarvo oder der Rechner neu gestartet wurde.',
    warn_1: 'Auf „Neue Adresse erzeugen“ tippen – die Adresse wird kopiert.',
    warn_2: 'In ChatGPT die Einstellungen öffnen und die Tarvo-Verbindung auswählen.',
    warn_3: 'Die alte Adresse durch die neue ersetzen und speichern.',
    warn_4: 'In einem neuen Chat Tarvo einschalten und etwas fragen.',
    warn_sum: 'Warum nur bei ChatGPT?',
    warum_x: 'Claude, Codex, Gemini, Copilot und Cursor laufen auf deinem Rechner und starten Tarvo selbst. ChatGPT läuft dagegen bei OpenAI im Internet und braucht deshalb eine Internet-Adresse, über die es Tarvo erreicht. Diese Adresse ändert sich, wenn Tarvo neu startet.',
    warn_btn: 'Neue Adresse erzeugen', warn_btn_laeuft: 'Adresse wird erzeugt …',
    body_intro: 'Tarvo trägt sich in die Einstellungsdatei von $1 ein. Danach startet $1 Tarvo selbst, sobald es auf deine Dateien zugreift.',
    body_check: 'Ob $1 wirklich verbunden ist, siehst du an der grünen Anzeige „verbunden“ oder im Protokoll.',
    body_pause: 'Mit „Pause“ sperrst du den Zugriff von $1, ohne den Eintrag zu entfernen.',
    err_open: 'Konnte nicht geöffnet werden: $1', adding: 'Wird eingetragen …',
    toast_added: '$1 eingetragen. Jetzt $1 vollständig beenden und neu starten.',
    toast_gpt_sofort: 'Das gilt sofort – ChatGPT muss dafür nicht neu gestartet werden.',
    toast_restart: 'Jetzt $1 vollständig beenden und neu starten – erst dann ist die Verbindung aktiv.',
    toast_gpt_verbunden: 'ChatGPT ist verbunden!', error_prefix: 'Fehler: $1', menu_warn: '$1 muss neu verbunden werden',
  },
  en: {
    sub_claude: 'Anthropic', sub_chatgpt: 'OpenAI — in the familiar chat window', sub_codex: 'OpenAI — Codex, the coding area',
    sub_gemini: 'Google — Gemini CLI (command line)', sub_copilot: 'Microsoft — Copilot in Visual Studio Code',
    sub_cursor: 'Anysphere — Cursor (code editor)',
    panel_hint: 'Tap an AI app to connect it to Tarvo. Green means: the app has reported to Tarvo within the last ten minutes.',
    panel_close: 'Close',
    st_nicht_erreichbar: 'not reachable – make a new address', st_adresse_anders: 'address has changed – replace it in ChatGPT',
    st_bereit: 'ready – waiting for ChatGPT', st_zuletzt: 'last reached: ', st_eingetragen: 'entered – no response yet',
    st_erkannt: 'found on this computer', st_nicht_verbunden: 'not connected',
    btn_reconnect: 'Connect again', btn_settings: 'Settings', btn_connect: 'Connect', btn_pause: 'Pause', btn_on: 'On',
    btn_help: 'Help', btn_refresh: 'Renew entry', btn_connect_now: 'Connect now', btn_retry: 'Try again',
    warn_tit: 'ChatGPT no longer reaches Tarvo',
    warn_x: 'The internet address through which ChatGPT reaches Tarvo is no longer valid – for example because Tarvo or the computer was restarted.',
    warn_1: 'Tap “Make a new address” – the address is copied.',
    warn_2: 'Open the settings in ChatGPT and select the Tarvo connection.',
    warn_3: 'Replace the old address with the new one and save.',
    warn_4: 'Switch Tarvo on in a new chat and ask something.',
    warn_sum: 'Why only ChatGPT?',
    warum_x: 'Claude, Codex, Gemini, Copilot and Cursor run on your computer and start Tarvo themselves. ChatGPT, however, runs at OpenAI on the internet and therefore needs an internet address through which it reaches Tarvo. This address changes when Tarvo restarts.',
    warn_btn: 'Make a new address', warn_btn_laeuft: 'Making the address …',
    body_intro: 'Tarvo adds itself to the settings file of $1. After that $1 starts Tarvo itself whenever it accesses your files.',
    body_check: 'Whether $1 is really connected is shown by the green “connected” status or in the log.',
    body_pause: '“Pause” blocks the access of $1 without removing the entry.',
    err_open: 'Could not be opened: $1', adding: 'Adding the entry …',
    toast_added: '$1 entered. Now quit $1 completely and start it again.',
    toast_gpt_sofort: 'This applies at once – ChatGPT does not need to be restarted.',
    toast_restart: 'Now quit $1 completely and start it again – only then is the connection active.',
    toast_gpt_verbunden: 'ChatGPT is connected!', error_prefix: 'Error: $1', menu_warn: '$1 needs reconnecting',
  },
};

function listLang() {
  var code = typeof getLang === 'function' ? getLang() : window._appLang;
  return String(code || 'de').toLowerCase().split('-')[0] || 'de';
}

// The list text of `key` (other scripts name this lookup); every "$1" becomes `arg`.
function TARVO_KIL_T(key, arg) {
  return arg === undefined ? t(LIST_TEXTS, key) : t(LIST_TEXTS, key, arg);
}

function TARVO_GPT_WARUM_ANDERS() {
  return TARVO_KIL_T('warum_x');
}

function TARVO_KILISTE_ADD(lang, texts) {
  if (!lang || !texts || typeof texts !== 'object') return;
  var code = String(lang).toLowerCase();
  LIST_TEXTS[code] = Object.assign(LIST_TEXTS[code] || {}, texts);
}

function call(name) {
  var fn = window[name];
  if (typeof fn !== 'function') return undefined;
  try {
    return fn.apply(window, Array.prototype.slice.call(arguments, 1));
  } catch (error) {
    console.error('[TARVO] ' + name + ':', error);
    return undefined;
  }
}

function invoke(command, args) {
  try {
    return Promise.resolve(tarvoInvoke(command, args || {}));
  } catch (error) {
    return Promise.reject(error);
  }
}


// ---- Status

function getKiIdByName(name) {
  var names = window.kiNames;
  var found = '';
  Object.keys(names).some(function (id) {
    if (names[id] === name) { found = id; return true; }
    return false;
  });
  return found;
}

function isConnected(id) {
  return (state.connectedApps || []).indexOf(window.kiNames[id]) >= 0;
}

function isPaused(id) {
  return (state.disabledKi || []).indexOf(id) >= 0;
}

function nowSeconds() {
  return Math.floor(Date.now() / 1000);
}

// Whether AI id `id` has reported within the freshness limit.
function isFresh(id) {
  var seen = Number(window.kiHandshake[id]) || 0;
  return seen > 0 && nowSeconds() - seen < window.KI_FRISCH_SEK;
}

// Whether AI id `id` is set up: in the page's list, or reporting now. A client whose entry
// was made by hand, or that the page's list lost, reaches Tarvo all the same: its row
// offers settings and pause, not "Verbinden", and a pause of it shows.
function isEntered(id) {
  return isConnected(id) || isFresh(id);
}

// Raw handshake times from the backend: above 1e11 they are milliseconds.
function asSeconds(raw) {
  var value = Number(raw) || 0;
  if (value <= 0) return 0;
  return value > 100000000000 ? Math.floor(value / 1000) : value;
}

function ladeKiHandshakes() {
  var handshakes = invoke('ki_handshakes').then(function (answer) {
    return answer && typeof answer === 'object' && !Array.isArray(answer) ? answer : {};
  }, function () { return {}; });
  var gpt = invoke('get_chatgpt_handshake_status').catch(function () { return null; });
  var active = invoke('is_chatgpt_tunnel_active').then(function (on) { return on === true; }, function () { return false; });
  var url = invoke('get_chatgpt_tunnel_url').then(function (text) { return typeof text === 'string' ? text : ''; },
    function () { return ''; });
  return Promise.all([handshakes, gpt, active, url]).then(function (answers) {
    var table = {};
    Object.keys(answers[0]).forEach(function (id) { table[id] = asSeconds(answers[0][id]); });
    var status = answers[1];
    if (status && typeof status === 'object') {
      var raw = Math.max(Number(status.last_call_ts) || 0, Number(status.last_handshake_ts) || 0);
      var seconds = asSeconds(raw);
      if (seconds > 0 && !(table.chatgpt >= seconds)) table.chatgpt = seconds;
    }
    window.kiHandshake = table;
    window.gptTunnelAktiv = answers[2];
    window.gptTunnelUrl = answers[3];
    showStatusEverywhere();
    return table;
  });
}

// After a load of the handshakes: the rows on screen, the status bar, the settings chips and
// the menu tile say what the rows now say, without waiting for a panel to be opened again.
function showStatusEverywhere() {
  refreshRows();
  refreshOwnStatus();
  call('updateStatus');
  call('tarvoRedrawKiChips');
  call('TARVO_MENU_REFRESH');
}

// { key, text, colour: 'green' | 'grey' | 'red', warn } of one row, first rule that applies.
function kiStatusText(id) {
  var connected = isConnected(id);
  var seen = Number(window.kiHandshake[id]) || 0;
  var fresh = isFresh(id);
  function status(key, colour, warn, text) {
    return { key: key, text: text || TARVO_KIL_T(key), colour: colour, warn: !!warn };
  }
  if (isEntered(id) && isPaused(id)) return status('ki_off', 'grey', false, t('ki_off'));
  var connectedText = t('ki_connected_label');
  if (id === 'chatgpt' && connected) {
    if (!window.gptTunnelAktiv) return status('st_nicht_erreichbar', 'red', true);
    if (state.gptUrlEingetragen && typeof state.gptUrlEingetragen === 'string' && state.gptUrlEingetragen !== window.gptTunnelUrl) {
      return status('st_adresse_anders', 'red', true);
    }
    if (fresh) return status('ki_connected_label', 'green', false, connectedText);
    return status('st_bereit', 'grey');
  }
  if (fresh) return status('ki_connected_label', 'green', false, connectedText);
  if (seen > 0) {
    var when = new Date(seen * 1000).toLocaleString(listLang());
    return status('st_zuletzt', 'grey', false, TARVO_KIL_T('st_zuletzt') + when);
  }
  if (connected) return status('st_eingetragen', 'grey');
  if (window.kiDetected[id]) return status('st_erkannt', 'grey');
  return status('st_nicht_verbunden', 'grey');
}

// The status of the row of AI id `id` as the drawer shows it: an own connection's row
// (ki-custom.js) or a built-in one.
function kiRowStatus(id) {
  var custom = window.tarvoCustomKi;
  var own = custom && typeof custom.status === 'function' ? custom.status(id) : null;
  return own || kiStatusText(id);
}

// The AI apps set up, each { id, name, status } with the status of its row (id "" and status
// null for a name no row has): those of the page's list (`connectedApps`, in its order, while
// `kiConnected`), then every other row that reports now, built-in ones in their order, then
// the own connections. The settings chips show these; the status bar and the menu tile name
// those whose row says "verbunden".
function tarvoKiClients() {
  var clients = [];
  var named = {};
  var listed = {};
  (state.kiConnected ? state.connectedApps || [] : []).forEach(function (name) {
    if (named[name]) return;
    named[name] = true;
    var id = window.getKiIdByName(name);
    if (id) listed[id] = true;
    clients.push({ id: id, name: name, status: id ? kiRowStatus(id) : null });
  });
  var custom = window.tarvoCustomKi;
  var own = custom && typeof custom.list === 'function' ? custom.list().map(function (entry) { return entry.id; }) : [];
  KI_IDS.concat(own).forEach(function (id) {
    var name = window.kiNames[id];
    if (listed[id] || !name || named[name] || !isFresh(id)) return;
    named[name] = true;
    clients.push({ id: id, name: name, status: kiRowStatus(id) });
  });
  return clients;
}

// The display names of the apps whose row says "verbunden", in the order of tarvoKiClients.
function tarvoKiConnectedNames() {
  return tarvoKiClients().filter(function (client) {
    return !!client.status && client.status.key === 'ki_connected_label';
  }).map(function (client) { return client.name; });
}

function TARVO_KI_ACHTUNG() {
  var list = [];
  KI_IDS.forEach(function (id) {
    var status = kiStatusText(id);
    if (status.warn) list.push({ id: id, name: window.kiNames[id], text: status.text });
  });
  return list;
}

// ---- Drawing

var COLOURS = { green: 'var(--green)', red: 'var(--red)', grey: 'var(--txt3)' };

(function addStyles() {
  if (document.getElementById('tarvo-ki-panel-css')) return;
  var style = document.createElement('style');
  style.id = 'tarvo-ki-panel-css';
  style.textContent = [
    '.ki-row { border: 1px solid var(--border); border-radius: var(--radius); margin-bottom: 8px; background: var(--surface); }',
    '.ki-row.warn { border-color: var(--red); }',
    '.ki-row-line { display: flex; align-items: center; gap: 8px; padding: 8px 10px; cursor: pointer; }',
    '.ki-row-line:hover { background: var(--surface-hover); }',
    '.ki-arrow { flex: none; width: 10px; color: var(--txt3); transition: transform .15s; }',
    '.ki-row.open .ki-arrow { transform: rotate(90deg); }',
    '.ki-row-names { flex: 1; min-width: 0; display: flex; flex-direction: column; }',
    '.ki-row-name { font-weight: 600; }',
    '.ki-row-sub, .ki-row-status { font-size: 11px; color: var(--txt3); }',
    '.ki-row-btns { display: flex; gap: 4px; flex: none; }',
    '.ki-row-btns .btn { padding: 3px 8px; font-size: 12px; }',
    '.ki-row-btns .btn.primary { background: var(--accent); border-color: var(--accent); color: var(--on-accent); }',
    '.ki-row-body, .ki-row-help { padding: 0 12px 10px; padding-inline-start: 28px; font-size: 12px; }',
    '.ki-warn { margin: 0 10px 10px; padding: 8px 10px; border-radius: var(--radius); background: var(--red-bg); font-size: 12px; }',
    '.ki-warn-tit { font-weight: 700; color: var(--red); margin-bottom: 4px; }',
    '.ki-warn ol { margin: 6px 0; padding-inline-start: 18px; }',
    '.ki-warn .btn { margin-top: 6px; gap: 6px; }',
    '.ki-warn .spinner { display: inline-block; width: 12px; height: 12px; }',
    '.ki-sec-table { width: 100%; border-collapse: collapse; font-size: 12px; margin: 10px 0; }',
    '.ki-sec-table th, .ki-sec-table td { text-align: start; padding: 4px 6px; border-bottom: 1px solid var(--border); }',
    '.ki-sec-done { color: var(--green); }',
    '.ki-sec-err { color: var(--red); font-size: 11px; }',
    '.ki-not-found { color: var(--txt2); }',
  ].join('\n');
  document.head.appendChild(style);
})();

function button(action, id, label, primary, extra) {
  return '<button type="button" class="btn' + (primary ? ' primary' : '') + '" data-act="' + action + '" data-ki="' + pathAttr(id) + '"' +
    (extra || '') + '>' + label + '</button>';
}

function rowButtons(id, status) {
  var help = button('help', id, '?', false, ' title="' + pathAttr(TARVO_KIL_T('btn_help')) + '"');
  if (status.warn) return button('connect', id, htmlText(TARVO_KIL_T('btn_reconnect')), true) + help;
  var connected = isEntered(id);
  var out = connected ? button('open', id, htmlText(TARVO_KIL_T('btn_settings'))) : button('connect', id, htmlText(TARVO_KIL_T('btn_connect')), true);
  if (connected) out += button('pause', id, htmlText(TARVO_KIL_T(isPaused(id) ? 'btn_on' : 'btn_pause')));
  return out + help;
}

function warnBand(id) {
  var busy = window.kiFixLaeuft;
  return '<div class="ki-warn" data-ki="' + pathAttr(id) + '"><div class="ki-warn-tit">' + htmlText(TARVO_KIL_T('warn_tit')) + '</div><div>' +
    htmlText(TARVO_KIL_T('warn_x')) + '</div><ol>' + ['warn_1', 'warn_2', 'warn_3', 'warn_4'].map(function (key) {
      return '<li>' + htmlText(TARVO_KIL_T(key)) + '</li>';
    }).join('') + '</ol><details><summary>' + htmlText(TARVO_KIL_T('warn_sum')) + '</summary><div>' + htmlText(TARVO_KIL_T('warum_x')) +
    '</div></details>' + '<button type="button" class="btn primary ki-warn-btn" data-act="fix" data-ki="' + pathAttr(id) + '"' +
    (busy ? ' disabled' : '') + '>' + (busy ? '<span class="spinner"></span>' + htmlText(TARVO_KIL_T('warn_btn_laeuft')) : htmlText(TARVO_KIL_T('warn_btn'))) +
    '</button></div>';
}

function helpHtml(id) {
  var html = '';
  if (typeof window.TARVO_TROUBLE_HTML === 'function') {
    html = window.TARVO_TROUBLE_HTML('ki_' + id) || window.TARVO_TROUBLE_HTML('ki_allgemein') || '';
  }
  // The block texts are escaped already; the name goes in escaped as well.
  return html.split('{APP}').join(htmlText(window.kiNames[id] || id)).replace('<details class="tarvo-trouble"', '<details open class="tarvo-trouble"');
}

// Per row, while its body is open: an entry being written, or the last failure to write it.
var rowAdding = {};
var rowError = {};

function rowBody(id) {
  if (rowAdding[id]) return '<p>' + htmlText(TARVO_KIL_T('adding')) + '</p>';
  if (rowError[id]) {
    return '<p class="error-text">' + htmlText(tarvoErrorText(rowError[id])) + '</p><p>' + button('connect', id, htmlText(TARVO_KIL_T('btn_retry')), true) + '</p>';
  }
  var name = window.kiNames[id];
  var connected = isEntered(id);
  var html = '<p>' + htmlText(TARVO_KIL_T('body_intro', name)) + '</p>';
  if (notInstalled(id)) html += '<p class="ki-not-found">' + htmlText(t('ki_not_found_here', name, name)) + '</p>';
  html += '<p>' +
    button('connect', id, htmlText(TARVO_KIL_T(connected ? 'btn_refresh' : 'btn_connect_now')), !connected) + '</p>';
  if (connected) html += '<p>' + htmlText(TARVO_KIL_T('body_check', name)) + '</p><p>' + htmlText(TARVO_KIL_T('body_pause', name)) + '</p>';
  return html;
}

// What a row's drawing depends on besides the open row, its help and its body's progress.
function rowSignature(id, status) {
  return [status.key, status.text, status.colour, status.warn, isEntered(id), isPaused(id)].join('|');
}

function rowHtml(id) {
  var status = kiStatusText(id);
  var open = window.kiOffen === id;
  var html = '<div class="ki-row' + (open ? ' open' : '') + (status.warn ? ' warn' : '') + '" id="ki-row-' + id + '" data-ki="' + id + '"' +
    ' data-sig="' + pathAttr(rowSignature(id, status)) + '">' +
    '<div class="ki-row-line" role="button" tabindex="0" data-act="row" data-ki="' + id + '"><span class="ki-arrow">▸</span>' +
    '<span class="ki-row-names"><span class="ki-row-name">' + htmlText(window.kiNames[id]) + '</span><span class="ki-row-sub">' +
    htmlText(TARVO_KIL_T('sub_' + id)) + '</span><span class="ki-row-status" data-status="' + status.key + '" style="color:' + COLOURS[status.colour] +
    '">' + htmlText(status.text) + '</span></span><span class="ki-row-btns">' + rowButtons(id, status) + '</span></div>';
  if (status.warn) html += warnBand(id);
  if (kiHilfeOffen === id) html += '<div class="ki-row-help" id="ki-help-' + id + '">' + helpHtml(id) + '</div>';
  html += '<div class="ki-row-body" id="ki-body-' + id + '"' + (open ? '' : ' hidden') + '>' + (open && id !== 'chatgpt' ? rowBody(id) : '') + '</div>';
  return html + '</div>';
}

// Redraws the rows (the own connections' section below the list stays).
function renderKiListe() {
  var list = document.getElementById('ki-liste');
  if (!list) return;
  list.innerHTML = KI_IDS.map(rowHtml).join('');
  listenToRows(list);
  if (window.kiOffen === 'chatgpt') showAssistant(true);
}

function listenToRows(root) {
  root.querySelectorAll('[data-act]').forEach(function (element) {
    element.addEventListener('click', onRowAction);
    if (element.getAttribute('data-act') === 'row') {
      element.addEventListener('keydown', function (event) {
        if (event.key === 'Enter' || event.key === ' ') { event.preventDefault(); onRowAction.call(element, event); }
      });
    }
  });
}

// Sets the rows on screen whose status changed in place: the status line, the buttons and
// the body of an open row, so that the ChatGPT assistant and a row being filled in are not
// drawn anew. A row whose warning comes or goes waits for the watchdog, which draws the
// list anew for that.
function refreshRows() {
  KI_IDS.forEach(function (id) {
    var row = document.getElementById('ki-row-' + id);
    if (!row) return;
    var status = kiStatusText(id);
    var signature = rowSignature(id, status);
    if (row.getAttribute('data-sig') === signature || row.classList.contains('warn') !== status.warn) return;
    row.setAttribute('data-sig', signature);
    var line = row.querySelector('.ki-row-line .ki-row-status');
    if (line) {
      line.textContent = status.text;
      line.style.color = COLOURS[status.colour];
      line.setAttribute('data-status', status.key);
    }
    var buttons = row.querySelector('.ki-row-line .ki-row-btns');
    if (buttons) {
      buttons.innerHTML = rowButtons(id, status);
      listenToRows(buttons);
    }
    var body = document.getElementById('ki-body-' + id);
    if (body && window.kiOffen === id && id !== 'chatgpt' && !rowAdding[id] && !rowError[id]) {
      body.innerHTML = rowBody(id);
      listenToRows(body);
    }
  });
}

function onRowAction(event) {
  event.stopPropagation();
  var action = this.getAttribute('data-act');
  var id = this.getAttribute('data-ki');
  if (action === 'row' || action === 'open') kiRowToggle(id, action === 'open');
  else if (action === 'connect') {
    if (id === 'chatgpt') kiRowToggle(id, true);
    else kiVerbinde(id);
  } else if (action === 'pause') toggleKiEnabled(id);
  else if (action === 'help') {
    kiHilfeOffen = kiHilfeOffen === id ? null : id;
    renderKiListe();
  } else if (action === 'fix') kiFix();
}

function showAssistant(on) {
  if (on) {
    call('TARVO_GPT_STAND', isConnected('chatgpt'));
    var body = document.getElementById('ki-body-chatgpt');
    if (typeof window.TARVO_GPT_ZEIGEN === 'function') call('TARVO_GPT_ZEIGEN', true);
    else if (body && typeof window.TARVO_GPT_SECTION === 'function') body.innerHTML = call('TARVO_GPT_SECTION') || '';
    else if (body) body.innerHTML = '<p>' + htmlText(TARVO_KIL_T('warum_x')) + '</p>';
  } else {
    call('TARVO_GPT_ZEIGEN', false);
  }
}

// Opens row `id` and closes any other; a second click closes it (unless `keepOpen`).
function kiRowToggle(id, keepOpen) {
  var wasChatgpt = window.kiOffen === 'chatgpt';
  if (window.kiOffen) delete rowError[window.kiOffen];
  window.kiOffen = window.kiOffen === id && !keepOpen ? null : id;
  window.kiWizardAn = window.kiOffen === 'chatgpt';
  if (wasChatgpt && !window.kiWizardAn) showAssistant(false);
  try {
    renderKiListe();
  } catch (error) {
    var body = document.getElementById('ki-body-' + id);
    if (body) {
      body.hidden = false;
      body.textContent = TARVO_KIL_T('err_open', tarvoErrorText(error));
    }
  }
}

function markConnected(name) {
  if (state.connectedApps.indexOf(name) < 0) state.connectedApps.push(name);
  state.kiConnected = true;
  call('updateStatus');
  scheduleSave();
}

// Whether detection found no trace of the client on this computer (its program folder or
// configuration folder); unknown until detect_ki_apps answered.
function notInstalled(id) {
  var info = window.kiAppInfo[id];
  return !!info && info.installed === false;
}

function kiVerbinde(id) {
  var name = window.kiNames[id];
  window.kiOffen = id;
  rowAdding[id] = true;
  delete rowError[id];
  renderKiListe();
  // Detected before writing: the entry may create the client's folder, which then looks
  // like an installed client.
  var known = window.kiAppInfo[id] ? Promise.resolve() : detectInBackground();
  var missing = false;
  return known.then(function () {
    missing = notInstalled(id);
    return invoke('generate_mcp_config', { kiId: id });
  }).then(function () {
    delete rowAdding[id];
    markConnected(name);
    renderKiListe();
    // A program that is not there cannot be restarted: say that it was not found.
    showToast(missing ? t('toast_added_not_found', name, name, name) : TARVO_KIL_T('toast_added', name));
    call('TARVO_MENU_REFRESH');
  }, function (error) {
    delete rowAdding[id];
    // Kept as the backend gave it: the row says it in the language of its drawing.
    rowError[id] = error;
    renderKiListe();
  });
}

// Pauses or resumes the AI id `id` (built-in or own connection).
function toggleKiEnabled(id) {
  var enabled = isPaused(id);
  var name = window.kiNames[id] || id;
  return tarvoChangeWrite(function () { return invoke('toggle_ki_enabled', { kiId: id, enabled: enabled }); }).then(function () {
    var list = (state.disabledKi || []).filter(function (entry) { return entry !== id; });
    if (!enabled) list.push(id);
    state.disabledKi = list;
    scheduleSave();
    renderKiListe();
    call('tarvoCustomKiRedraw');
    var settings = document.getElementById('panel-settings');
    if (settings && settings.classList.contains('open')) call('renderSettingsPanel');
    showToast(enabled ? t('toast_ki_active', name) : t('toast_ki_paused', name));
    setTimeout(function () {
      showToast(id === 'chatgpt' ? TARVO_KIL_T('toast_gpt_sofort') : TARVO_KIL_T('toast_restart', name));
    }, 2500);
  }, function (error) {
    showToast(TARVO_KIL_T('error_prefix', tarvoErrorText(error)), true);
  });
}

function kiFix() {
  window.kiOffen = 'chatgpt';
  window.kiWizardAn = true;
  if (typeof window.tarvoGptaAdresse !== 'function') {
    window.kiFixLaeuft = false;
    renderKiListe();
    return;
  }
  window.kiFixLaeuft = true;
  renderKiListe();
  setTimeout(function () { call('tarvoGptaAdresse', true); }, 260);
}

function TARVO_GPT_FIX_FERTIG() {
  window.kiFixLaeuft = false;
  return ladeKiHandshakes().then(renderKiListe);
}

function TARVO_GPT_EINGETRAGEN(address) {
  state.gptUrlEingetragen = String(address == null ? '' : address);
  markConnected(window.kiNames.chatgpt);
  call('TARVO_MENU_REFRESH');
}

function TARVO_GPT_VERBUNDEN() {
  return ladeKiHandshakes().then(function () {
    renderKiListe();
    showToast(TARVO_KIL_T('toast_gpt_verbunden'));
  });
}

// ---- The drawer

function detectInBackground() {
  return invoke('detect_ki_apps').then(function (apps) {
    if (!Array.isArray(apps)) return;
    var changed = false;
    apps.forEach(function (app) {
      if (!app || typeof app.id !== 'string') return;
      window.kiAppInfo[app.id] = app;
      var installed = app.installed === true;
      if (window.kiDetected[app.id] !== installed) changed = true;
      window.kiDetected[app.id] = installed;
    });
    if (changed) renderKiListe();
  }, function () { /* the list keeps what it knew; the next look asks again */ });
}

function renderKiPanel() {
  var body = document.getElementById('ki-body');
  if (!body) return Promise.resolve();
  if (window.kiWizardAn) showAssistant(false);
  window.kiOffen = null;
  window.kiWizardAn = false;
  kiHilfeOffen = null;
  rowError = {};
  body.innerHTML = '<div class="ip-section"><div class="ip-section-title">' + htmlText(t('ki_select_title')) +
    '</div><p class="set-hint">' + htmlText(TARVO_KIL_T('panel_hint')) + '</p><div id="ki-liste"></div></div>';
  var footer = document.getElementById('ki-footer');
  if (footer) {
    footer.innerHTML = '<button type="button" class="ip-btn" id="ki-close-btn">' + htmlText(TARVO_KIL_T('panel_close')) + '</button>';
    footer.querySelector('button').addEventListener('click', function () { closePanel('ki'); });
  }
  renderKiListe();
  detectInBackground();
  var custom = window.tarvoCustomKi;
  if (custom && typeof custom.reload === 'function') {
    try { custom.reload(); } catch (error) { console.error('[TARVO] tarvoCustomKi.reload:', error); }
  }
  var weltweit = window.tarvoWeltweit;
  if (weltweit && typeof weltweit.refresh === 'function') {
    try { weltweit.refresh(); } catch (error) { console.error('[TARVO] tarvoWeltweit.refresh:', error); }
  }
  return ladeKiHandshakes().then(function () {
    renderKiListe();
  }, function () { /* the list keeps what it knew; the next look asks again */ });
}

// The status lines of the own connections (ki-custom.js), set in place from the loaded
// handshakes by their rows' rules; their section, which other modules decorate, is not
// drawn again.
function refreshOwnStatus() {
  document.querySelectorAll('#kcx-section .kcx-entry').forEach(function (row) {
    var id = row.getAttribute('data-id');
    var line = row.querySelector('.ki-row-status');
    if (!id || !line) return;
    var status = kiRowStatus(id);
    line.textContent = status.text;
    line.style.color = COLOURS[status.colour];
    line.setAttribute('data-status', status.key);
  });
}

// ---- Watchdog: every minute, redraw the list only when its warnings changed.

var watchdogBusy = false;
var watchdogPrint = null;

function tarvoKiWatchdog() {
  if (watchdogBusy) return Promise.resolve(false);
  watchdogBusy = true;
  return ladeKiHandshakes().then(function () {
    var print = TARVO_KI_ACHTUNG().map(function (entry) { return entry.id + ':' + entry.text; }).join('|');
    var changed = print !== watchdogPrint;
    watchdogPrint = print;
    var panel = document.getElementById('panel-ki');
    var shown = changed && panel && panel.classList.contains('open') && document.getElementById('ki-liste');
    if (shown) renderKiListe();
    return !!shown;
  }).catch(function () { return false; }).then(function (redrawn) {
    watchdogBusy = false;
    return redrawn;
  });
}

// ---- Security notice about other file-access servers

var SEC_TEXTS = tarvoTexts('kisecurity');

// Shows the notice when other makers' file-access servers are entered; resolves to the
// number of rows shown.
function tarvoKiSecurityNotice() {
  return invoke('detect_preexisting_access').then(function (found) {
    if (!Array.isArray(found) || !found.length) return 0;
    var old = document.getElementById('ki-sec-ov');
    if (old) old.remove();
    var overlay = document.createElement('div');
    overlay.className = 'overlay show';
    overlay.id = 'ki-sec-ov';
    overlay.innerHTML = '<div class="modal" role="dialog" aria-modal="true" aria-labelledby="ki-sec-title" style="max-width:min(520px,92%)">' +
      '<h3 id="ki-sec-title">' + htmlText(t(SEC_TEXTS, 'title')) + '</h3><div>' + t(SEC_TEXTS, 'desc') + '</div>' +
      '<table class="ki-sec-table"><thead><tr><th>' + htmlText(t(SEC_TEXTS, 'app')) + '</th><th>' + htmlText(t(SEC_TEXTS, 'server')) +
      '</th><th></th></tr></thead><tbody></tbody></table><p class="set-hint">' + htmlText(t(SEC_TEXTS, 'help')) + '</p>' +
      '<div class="modal-btns"><button type="button" class="ip-btn" id="ki-sec-close">' + htmlText(t(SEC_TEXTS, 'skip')) + '</button></div></div>';
    var rows = overlay.querySelector('tbody');
    var left = found.length;
    var close = overlay.querySelector('#ki-sec-close');
    found.forEach(function (item) {
      var row = document.createElement('tr');
      var app = document.createElement('td');
      app.textContent = String(item && item.ki_name || '');
      var server = document.createElement('td');
      server.textContent = String(item && item.server_name || '');
      var cell = document.createElement('td');
      var remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'btn';
      remove.textContent = t(SEC_TEXTS, 'remove');
      cell.appendChild(remove);
      row.appendChild(app);
      row.appendChild(server);
      row.appendChild(cell);
      rows.appendChild(row);
      remove.addEventListener('click', function () {
        remove.disabled = true;
        var oldError = cell.querySelector('.ki-sec-err');
        if (oldError) oldError.remove();
        invoke('remove_preexisting_access', { kiId: String(item.ki_id || ''), serverName: String(item.server_name || '') }).then(function () {
          cell.innerHTML = '<div class="ki-sec-done"></div><div class="set-hint"></div>';
          cell.firstChild.textContent = t(SEC_TEXTS, 'removed');
          cell.lastChild.textContent = t(SEC_TEXTS, 'restart');
          left -= 1;
          if (left === 0) close.textContent = t(SEC_TEXTS, 'done');
        }, function (error) {
          remove.disabled = false;
          remove.textContent = t(SEC_TEXTS, 'remove');
          var line = document.createElement('div');
          line.className = 'ki-sec-err';
          line.textContent = t(SEC_TEXTS, 'error') + t('label_sep') + tarvoErrorText(error);
          cell.appendChild(line);
        });
      });
    });
    close.addEventListener('click', function () { overlay.remove(); });
    overlay.addEventListener('click', function (event) { if (event.target === overlay) overlay.remove(); });
    document.body.appendChild(overlay);
    return found.length;
  }, function () { return 0; });
}

// ---- Start-up: pauses written by the backend, the notice and the watchdog.

// The clients the program paused (the tray, another window) join the page's list; a pause
// switched in the page while the state was read is not undone by it (tarvoAskAfterChanges).
function mergeBackendPauses() {
  return tarvoAskAfterChanges(function () { return invoke('load_state'); }).then(function (text) {
    var saved = JSON.parse(String(text || '{}'));
    var backend = saved && (Array.isArray(saved.disabled_ki) ? saved.disabled_ki : saved.disabledKi);
    if (!Array.isArray(backend)) return;
    var list = Array.isArray(state.disabledKi) ? state.disabledKi.slice() : [];
    backend.forEach(function (id) { if (typeof id === 'string' && list.indexOf(id) < 0) list.push(id); });
    state.disabledKi = list;
  }).catch(function () { /* the page keeps the switched-off clients it knows */ });
}

// After every load of the stored state, so that the merge is not overwritten by it: a load
// fills the page's list from the page's own member, while a pause the tray wrote is only in
// the program's. A start whose load failed merges them after the retry that loads; the
// handshakes are read at once all the same, not only at the watchdog's first look, since
// the status bar names the apps that reported.
tarvoOn('loadState', function () {
  var pauses = tarvoStateLoadError ? Promise.resolve() : mergeBackendPauses();
  pauses.then(ladeKiHandshakes).catch(function (error) { console.error('[TARVO] ladeKiHandshakes:', error); });
});

document.addEventListener('DOMContentLoaded', function () {
  setTimeout(tarvoKiSecurityNotice, 1500);
  setTimeout(function () {
    tarvoKiWatchdog();
    setInterval(tarvoKiWatchdog, 60000);
  }, 2500);
});
})();
