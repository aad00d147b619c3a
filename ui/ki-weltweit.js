// The AI drawer's catalog of connectable AI apps and the ChatGPT assistant. The catalog
// adds eight templates to the own connections (window.tarvoCustomKi), draws every template
// as an open list by category with its setup under the chosen row, adapts the setup of apps
// that take the entry only in their own settings, offers Trae's install link and the
// public address for Le Chat. The assistant guides ChatGPT's set-up in four steps under the
// ChatGPT row and turns green only once ChatGPT really reached the program. Neither writes
// a file: the own connections' setup does. German and English texts are here; the further
// languages come from ki-weltweit-lang2..4.js through the TARVO_*_ADD functions. Names and
// texts from outside are drawn as text; the public address is shown with its key masked
// and handed out only through the clipboard.
(function () {
'use strict';

// Published on window: tarvoWeltweit, TARVO_KIW_ADD, TARVO_KIW_INFO_ADD, TARVO_GPTA_ADD,
//   TARVO_GPT_SECTION, TARVO_GPT_ZEIGEN, TARVO_GPT_STAND, tarvoGptaAdresse, tarvoGptAssistent.
if (window.__TARVO_KIW_LOADED) {
  // A second load keeps the first one's tables and state; its start is idempotent.
  if (window.tarvoWeltweit) window.tarvoWeltweit.refresh();
  return;
}
window.__TARVO_KIW_LOADED = true;

// ---- Texts

var KIW_TEXTS = {
  de: {
    w_list_title: 'Diese KI-Apps kannst du verbinden',
    w_list_hint: 'Auf eine App tippen — Tarvo führt dich dann Schritt für Schritt durch die Einrichtung.',
    w_cat_all: 'Alle', w_cat_chat: 'Zum Chatten', w_cat_code: 'Zum Programmieren',
    w_other: 'Andere App',
    w_close: 'Schließen',
    w_open_fail: 'Diese Einrichtung lässt sich gerade nicht öffnen. Bitte Tarvo einmal neu starten.',
    w_setup_fail: 'Einrichtung fehlgeschlagen: $1',
    w_note_ui: 'Diese App wird nicht ueber eine Datei eingerichtet, sondern in ihren eigenen Einstellungen. Kopiere den Eintrag unten und fuege ihn dort ein.',
    w_step_ui: 'In der App: Einstellungen → MCP → Server hinzufügen',
    w_step_ui_cherry: 'In Cherry Studio: Einstellungen → MCP → MCP-Server → Hinzufügen',
    w_step_ui_chatbox: 'In Chatbox: Settings → MCP → Local (stdio)',
    w_step_ui_warp: 'In Warp: Settings → MCP Servers → JSON einfügen',
    w_step_ui_trae: 'In Trae: Einstellungen → MCP → Hinzufügen → Manuell',
    w_step_ui_roo: 'In VS Code: Roo-Code-Leiste → MCP → Server bearbeiten',
    w_trae_title: 'Mit einem Klick verbinden',
    w_trae_btn: 'In Trae öffnen',
    w_trae_hint: 'Trae öffnet sich und fragt, ob Tarvo eingetragen werden soll. Passiert nichts, nimm den Weg zum Kopieren darunter.',
    w_trae_failed: 'Trae liess sich nicht öffnen. Bitte den Eintrag unten kopieren.',
    w_lc_title: 'Le Chat · Vibe (Mistral)',
    w_lc_notgpt: 'Dieser Abschnitt gehört NICHT zu ChatGPT. Für ChatGPT nimmst du den Abschnitt „ChatGPT verbinden“ weiter oben. Hier geht es um Le Chat von Mistral — eine andere KI, die ebenfalls im Browser läuft.',
    w_lc_explain: 'Le Chat läuft im Browser, nicht auf dem PC. Tarvo stellt dafür eine geschützte Internet-Adresse bereit — dieselbe wie für ChatGPT.',
    w_lc_create: 'Adresse erzeugen', w_lc_working: 'Wird erzeugt …', w_lc_again: 'Neue Adresse erzeugen',
    w_lc_copy: 'Adresse kopieren', w_lc_copied: 'Kopiert',
    w_lc_s1: 'Le Chat im Browser öffnen (chat.mistral.ai), dann Connectors → Add Connector → Custom MCP Connector',
    w_lc_s2: 'Als Namen „Tarvo“ eintragen und die Adresse oben einfügen, dann auf Connect',
    w_lc_s3: 'Fertig. Le Chat fragt Tarvo ab wie jede andere KI-App.',
    w_lc_warn: 'Die Adresse enthält einen Schlüssel. Nicht weitergeben. Sie gilt nur, solange Tarvo läuft — nach einem Neustart eine neue erzeugen.',
    w_lc_err: 'Die Adresse konnte nicht erzeugt werden. Besteht eine Internetverbindung?',
    w_trouble: 'Wenn es nicht klappt',
    w_tb_restart: 'Die KI-App muss nach dem Eintragen komplett neu gestartet werden — nicht nur das Fenster schließen, sondern auch ihr Symbol in der Leiste (im Infobereich, dem „Tray“) über „Beenden“ schließen.',
    w_tb_running: 'Tarvo muss laufen. Ist Tarvo zu, sieht die KI-App nichts. Wenn das ständig passiert: in den Einstellungen „Automatisch starten“ einschalten.',
    w_tb_paused: 'Steht die Verbindung in der Liste oben auf „Aus“, antwortet Tarvo absichtlich nicht. Einmal auf den Pause-Knopf tippen schaltet sie wieder ein.',
    w_tb_folders: 'Die KI sieht nur, was du freigegeben hast. Wenn sie sagt, sie finde nichts: unter „Ordner“ prüfen, ob überhaupt etwas auf Grün oder Teal steht.',
    w_tb_exe: 'Findet die App den Tarvo nicht, stimmt meist der Programmpfad nicht. Im Einrichtungs-Fenster auf „Tarvo-Programm wählen“ tippen und die Programmdatei „tarvo“ aussuchen.',
    w_tb_json: 'Meldet Tarvo „keine einfache JSON-Datei“, stehen in der Datei Kommentare. Tarvo fasst sie dann absichtlich nicht an — nimm den Eintrag zum Kopieren und füge ihn selbst ein.',
    w_tb_backup: 'Bevor Tarvo eine fremde Datei ändert, legt es eine Sicherung daneben (Endung .tarvo-backup). Ging etwas schief, kannst du die Sicherung einfach zurückbenennen.',
    w_tb_login: 'Bei den Programmier-Werkzeugen (Qwen Code, Kimi Code, CodeBuddy, Trae) musst du dich zuerst in der App selbst anmelden oder einen Schlüssel hinterlegen. Ohne das startet der Assistent gar nicht.',
    w_tb_firewall: 'Auf Firmen-Rechnern blockieren Virenscanner oder Firewall manchmal, dass eine andere App den Tarvo startet. Das erkennst du daran, dass gar keine Fehlermeldung kommt.',
    w_tb_lechat: 'Le Chat läuft im Browser und braucht die Internet-Adresse von unten. Sie gilt nur, solange Tarvo läuft — nach einem Neustart eine neue erzeugen und in Le Chat austauschen.',
  },
  en: {
    w_list_title: 'These AI apps can be connected',
    w_list_hint: 'Tap an app — Tarvo then walks you through the setup step by step.',
    w_cat_all: 'All', w_cat_chat: 'For chatting', w_cat_code: 'For coding',
    w_other: 'Other app',
    w_close: 'Close',
    w_open_fail: 'This setup cannot be opened right now. Please restart Tarvo once.',
    w_setup_fail: 'Setup failed: $1',
    w_note_ui: 'This app is not set up through a file but in its own settings. Copy the entry below and paste it there.',
    w_step_ui: 'In the app: Settings → MCP → Add server',
    w_step_ui_cherry: 'In Cherry Studio: Settings → MCP → MCP Servers → Add',
    w_step_ui_chatbox: 'In Chatbox: Settings → MCP → Local (stdio)',
    w_step_ui_warp: 'In Warp: Settings → MCP Servers → paste JSON',
    w_step_ui_trae: 'In Trae: Settings → MCP → Add → Manual',
    w_step_ui_roo: 'In VS Code: Roo Code sidebar → MCP → Edit servers',
    w_trae_title: 'Connect with one click',
    w_trae_btn: 'Open in Trae',
    w_trae_hint: 'Trae opens and asks whether Tarvo should be added. If nothing happens, use the copy route below.',
    w_trae_failed: 'Trae could not be opened. Please copy the entry below.',
    w_lc_title: 'Le Chat · Vibe (Mistral)',
    w_lc_notgpt: 'This section is NOT about ChatGPT. For ChatGPT use the section “Connect ChatGPT” further up. This one is about Le Chat by Mistral — a different AI that also runs in the browser.',
    w_lc_explain: 'Le Chat runs in the browser, not on your PC. Tarvo provides a protected internet address for it — the same one as for ChatGPT.',
    w_lc_create: 'Create address', w_lc_working: 'Creating …', w_lc_again: 'Create new address',
    w_lc_copy: 'Copy address', w_lc_copied: 'Copied',
    w_lc_s1: 'Open Le Chat in the browser (chat.mistral.ai), then Connectors → Add Connector → Custom MCP Connector',
    w_lc_s2: 'Enter “Tarvo” as the name and paste the address from above, then click Connect',
    w_lc_s3: 'Done. Le Chat queries Tarvo like any other AI app.',
    w_lc_warn: 'The address contains a key. Do not share it. It is valid only while Tarvo is running — after a restart, create a new one.',
    w_lc_err: 'The address could not be created. Is there an internet connection?',
    w_trouble: "If it doesn't work",
    w_tb_restart: 'After the entry is written, the AI app must be restarted completely — not just its window closed, but also its icon in the panel (the system tray) closed with “Quit”.',
    w_tb_running: 'Tarvo must be running. If Tarvo is closed, the AI app sees nothing. If that keeps happening: turn on “Start automatically” in the settings.',
    w_tb_paused: 'If the connection in the list above shows “Off”, Tarvo deliberately does not answer. One tap on the pause button turns it back on.',
    w_tb_folders: 'The AI only sees what you have shared. If it says it finds nothing: check under “Folders” whether anything is set to green or teal at all.',
    w_tb_exe: 'If the app cannot find Tarvo, the program path is usually wrong. In the setup, tap “Choose Tarvo program” and pick the program file “tarvo”.',
    w_tb_json: 'If Tarvo reports “not a plain JSON file”, the file contains comments. Tarvo then deliberately leaves it alone — take the entry to copy and paste it yourself.',
    w_tb_backup: 'Before Tarvo changes another program\'s file, it puts a backup next to it (ending .tarvo-backup). If something went wrong, simply rename the backup back.',
    w_tb_login: 'With the coding tools (Qwen Code, Kimi Code, CodeBuddy, Trae) you first have to sign in to the app itself or store a key. Without that the assistant does not start at all.',
    w_tb_firewall: 'On company computers, virus scanners or firewalls sometimes block another app from starting Tarvo. You can tell because no error message appears at all.',
    w_tb_lechat: 'Le Chat runs in the browser and needs the internet address from below. It is valid only while Tarvo is running — after a restart, create a new one and replace it in Le Chat.',
  },
};

var GPTA_TEXTS = {
  de: {
    titel: 'ChatGPT verbinden',
    hinweis: 'Tarvo wird in ChatGPT als Plugin eingetragen. Danach kannst du Tarvo im gewohnten Chatfenster benutzen.',
    von: 'Schritt $1 von $2',
    weiter: 'Weiter', zurueck: 'Zurück',
    gesperrt: 'Erst den Schritt oben erledigen.',
    t1: 'Hast du ChatGPT Plus oder Pro?',
    x1: 'In unseren Tests hat die Verbindung nur mit einem bezahlten Tarif geklappt.',
    ja: 'Ja, habe ich', nein: 'Nein, kostenlos',
    tarif_ok: 'Gut — dann geht es weiter.',
    tarif_frei: 'Mit dem kostenlosen Tarif hat es bei uns nicht funktioniert. Versuchen kannst du es trotzdem — Schritt 4 sagt dir ehrlich, ob es geklappt hat.',
    tarif_link: 'Tarife bei ChatGPT ansehen',
    t2: 'Tarvo bereitstellen',
    x2: 'Tarvo macht sich über eine geschützte Internet-Adresse erreichbar und legt sie gleich in die Zwischenablage. Deine Dateien bleiben auf dem Rechner — darüber laufen nur die Anfragen von ChatGPT.',
    adr_btn: 'Adresse erzeugen', adr_neu: 'Neue Adresse erzeugen', adr_laeuft: 'Adresse wird erzeugt …',
    adr_ok: 'Bereit — die Adresse liegt in der Zwischenablage.',
    adr_dauerhaft: 'Wichtig: Die Adresse gilt, solange Tarvo läuft. Nach einem Neustart von Tarvo erzeugst du hier eine neue und ersetzt sie in ChatGPT. Nicht weitergeben — sie enthält den Schlüssel zu deinen freigegebenen Ordnern.',
    adr_fehler: 'Die Adresse konnte nicht bereitgestellt werden.',
    kopieren: 'Adresse kopieren',
    tunnel_an: 'Tunnel läuft — Tarvo ist für ChatGPT erreichbar. Die Adresse bleibt gültig, solange Tarvo läuft; sie schaltet sich nicht von allein ab. Beendest du Tarvo, ist sie weg.',
    tunnel_aus_btn: 'Tunnel beenden',
    tunnel_aus_ok: 'Tunnel beendet. ChatGPT erreicht Tarvo jetzt nicht mehr.',
    einsetz_t: 'Und jetzt: die Adresse in ChatGPT einsetzen',
    einsetz_x: 'Tarvo kann das nicht selbst — die Adresse muss in ChatGPT hinterlegt werden. Sie liegt schon in deiner Zwischenablage, du musst sie nur noch einfügen.',
    einsetz_1: 'ChatGPT öffnen — im Browser oder in der ChatGPT-App. Der Knopf hier unten macht es auf.',
    einsetz_2: 'Dort links auf „Plugins“ (in manchen Fassungen heißt es „Apps & Connectors“).',
    einsetz_3: 'Steht „Tarvo“ schon in der Liste: antippen → auf die drei Punkte „…“ → „Löschen“. Die Adresse eines bestehenden Eintrags lässt sich nicht austauschen, und erst nach dem Löschen ist der Name „Tarvo“ wieder frei.',
    einsetz_4: 'Danach unten auf „Weiter“ — Schritt 3 zeigt dir, wie du „Tarvo“ mit der neuen Adresse neu anlegst. Das dauert eine Minute.',
    t3: 'In ChatGPT eintragen',
    x3: 'In ChatGPT links auf „Plugins“ (in manchen Fassungen „Apps & Connectors“), dann oben rechts auf das +. Name: Tarvo — ist der Name noch von einem alten Eintrag belegt, nimm „Tarvo neu“. Verbindung auf „Server URL“ lassen und die Adresse mit Strg+V einfügen. Bei Authentifizierung „Keine Authentifizierung“ wählen — die Voreinstellung OAuth führt zu einer roten Fehlermeldung. Dann „Ich verstehe und ich möchte fortfahren“ ankreuzen, auf „Erstellen“ klicken und im nächsten Fenster auf „Verbinden“.',
    open: 'ChatGPT öffnen',
    eintrag_btn: 'Ich habe Tarvo in ChatGPT eingetragen',
    eintrag_ok: 'Gut — jetzt die Probe.',
    t4: 'Ausprobieren',
    x4: 'Starte in ChatGPT einen neuen Chat und schreibe: „Nutze das Plugin Tarvo und rufe das Werkzeug tarvo_list_root_folders auf.“ Nenne das Plugin ruhig beim Namen — sonst antwortet ChatGPT manchmal ohne Tarvo.',
    warten: 'Warte auf ChatGPT … Sobald ChatGPT den Tarvo wirklich erreicht, wird es hier grün.',
    ok_t: 'Verbunden — ChatGPT hat Tarvo erreicht.',
    ok_x: 'Ab jetzt sieht ChatGPT genau die Ordner und Dateien, die du freigegeben hast — im gewohnten Chatfenster.',
    neu: 'Von vorn beginnen',
    d1_t: 'Warum ist ChatGPT anders als Claude, Copilot und Cursor?',
    d1_x: 'Bei den anderen KI-Apps trägt Tarvo die Verbindung ein und ist fertig. ChatGPT hat zwei getrennte Teile: die App auf deinem PC, in die Tarvo eintragen darf, und das Chatfenster, dessen Verbindungen in deinem OpenAI-Konto liegen — dort darf kein fremdes Programm etwas eintragen, auch Tarvo nicht.',
    d2_t: 'Warum wechselt die Adresse?',
    d2_x: 'ChatGPT verbindet sich nicht von deinem PC aus, sondern aus dem Rechenzentrum von OpenAI. Es braucht deshalb eine Adresse, die von außen erreichbar ist. Die stellt Cloudflare kostenlos bereit — aber jedes Mal eine neue. Nach einem Neustart von Tarvo ist die alte deshalb tot, und in ChatGPT steht „Connection failed“. Eine feste Adresse gibt es dafür nicht — Cloudflare vergibt diese Schnell-Adressen bewusst nur auf Zeit. Nach einem Neustart erzeugst du hier also eine neue und ersetzt sie in ChatGPT; mehr ist es nicht.',
    d3_t: 'Es passiert nichts — was nun?',
    d3_x: 'Die drei häufigsten Stolpersteine: (1) Bei „Authentifizierung“ steht OAuth — das ergibt „does not implement OAuth“. Es muss „Keine Authentifizierung“ sein. (2) „Konnektorname ist bereits vorhanden“ — dann gibt es den Eintrag schon: entweder den alten in der Plugin-Liste löschen oder einen anderen Namen vergeben. Alte Einträge zeigen auf eine tote Adresse und sollten weg. (3) Tarvo muss laufen, und mindestens ein Ordner muss auf Grün oder Teal stehen. Frag ChatGPT nie, ob es Zugriff hat — lass es ein Werkzeug aufrufen und schau danach in die Registerkarte „Protokoll“.',
    d4_t: 'Wer kann diese Adresse benutzen?',
    d4_x: 'Sie gilt nur auf deinem eigenen Rechner und enthält einen Schlüssel. Gib sie nicht weiter. Ist sie versehentlich in fremde Hände geraten, erzeuge hier eine neue — die alte ist dann sofort ungültig, und du trägst die neue einmal in ChatGPT ein.',
    fehler: 'Assistent-Fehler: ',
  },
  en: {
    titel: 'Connect ChatGPT',
    hinweis: 'Tarvo is added to ChatGPT as a plugin. After that you can use Tarvo in the chat window you know.',
    von: 'Step $1 of $2',
    weiter: 'Next', zurueck: 'Back',
    gesperrt: 'Finish the step above first.',
    t1: 'Do you have ChatGPT Plus or Pro?',
    x1: 'In our tests the connection only worked with a paid plan.',
    ja: 'Yes, I do', nein: 'No, the free plan',
    tarif_ok: 'Good — let\'s continue.',
    tarif_frei: 'With the free plan it did not work for us. You can still try — step 4 tells you honestly whether it worked.',
    tarif_link: 'See ChatGPT plans',
    t2: 'Make Tarvo reachable',
    x2: 'Tarvo makes itself reachable through a protected internet address and puts it on the clipboard right away. Your files stay on your computer — only ChatGPT\'s requests travel over it.',
    adr_btn: 'Create address', adr_neu: 'Create new address', adr_laeuft: 'Creating address …',
    adr_ok: 'Ready — the address is on the clipboard.',
    adr_dauerhaft: 'Important: the address is valid while Tarvo is running. After restarting Tarvo, create a new one here and replace it in ChatGPT. Do not share it — it contains the key to your shared folders.',
    adr_fehler: 'The address could not be prepared.',
    kopieren: 'Copy address',
    tunnel_an: 'Tunnel running — ChatGPT can reach Tarvo. The address stays valid while Tarvo is running; it does not switch itself off. When you quit Tarvo, it is gone.',
    tunnel_aus_btn: 'Stop tunnel',
    tunnel_aus_ok: 'Tunnel stopped. ChatGPT can no longer reach Tarvo.',
    einsetz_t: 'Now: put the address into ChatGPT',
    einsetz_x: 'Tarvo cannot do this itself — the address has to be entered in ChatGPT. It is already on your clipboard; you only need to paste it.',
    einsetz_1: 'Open ChatGPT — in the browser or in the ChatGPT app. The button below opens it.',
    einsetz_2: 'There, on the left, click “Plugins” (some versions call it “Apps & Connectors”).',
    einsetz_3: 'If “Tarvo” is already in the list: tap it → the three dots “…” → “Delete”. The address of an existing entry cannot be changed, and only after deleting it is the name “Tarvo” free again.',
    einsetz_4: 'Then click “Next” below — step 3 shows you how to add “Tarvo” again with the new address. It takes a minute.',
    t3: 'Add to ChatGPT',
    x3: 'In ChatGPT, on the left, click “Plugins” (in some versions “Apps & Connectors”), then the + at the top right. Name: Tarvo — if the name is still taken by an old entry, use “Tarvo new”. Leave the connection on “Server URL” and paste the address with Ctrl+V. For authentication choose “No authentication” — the default OAuth leads to a red error message. Then tick “I understand and want to continue”, click “Create” and in the next window “Connect”.',
    open: 'Open ChatGPT',
    eintrag_btn: 'I have added Tarvo in ChatGPT',
    eintrag_ok: 'Good — now the test.',
    t4: 'Try it out',
    x4: 'Start a new chat in ChatGPT and write: “Use the plugin Tarvo and call the tool tarvo_list_root_folders.” Do name the plugin — otherwise ChatGPT sometimes answers without Tarvo.',
    warten: 'Waiting for ChatGPT … As soon as ChatGPT really reaches Tarvo, this turns green.',
    ok_t: 'Connected — ChatGPT has reached Tarvo.',
    ok_x: 'From now on ChatGPT sees exactly the folders and files you have shared — in the chat window you know.',
    neu: 'Start over',
    d1_t: 'Why is ChatGPT different from Claude, Copilot and Cursor?',
    d1_x: 'For the other AI apps Tarvo writes the connection and is done. ChatGPT has two separate parts: the app on your PC, where Tarvo may write, and the chat window, whose connections live in your OpenAI account — no other program may add anything there, Tarvo included.',
    d2_t: 'Why does the address change?',
    d2_x: 'ChatGPT does not connect from your PC but from OpenAI\'s data centre. It therefore needs an address that can be reached from outside. Cloudflare provides one for free — but a new one every time. After Tarvo restarts, the old one is dead, and ChatGPT says “Connection failed”. There is no fixed address for this — Cloudflare hands out these quick addresses only for a while, on purpose. So after a restart you create a new one here and replace it in ChatGPT; that is all.',
    d3_t: 'Nothing happens — what now?',
    d3_x: 'The three most common pitfalls: (1) “Authentication” is set to OAuth — that gives “does not implement OAuth”. It must be “No authentication”. (2) “Connector name already exists” — then the entry is already there: either delete the old one in the plugin list or pick another name. Old entries point to a dead address and should go. (3) Tarvo must be running, and at least one folder must be set to green or teal. Never ask ChatGPT whether it has access — let it call a tool and then look at the “Log” tab.',
    d4_t: 'Who can use this address?',
    d4_x: 'It only leads to your own computer and contains a key. Do not share it. If it got into the wrong hands by mistake, create a new one here — the old one is then invalid at once, and you enter the new one in ChatGPT once.',
    fehler: 'Assistant error: ',
  },
};

// The catalog: category and German/English description per template id. A template
// without a row is of category "any".
var CATALOG = {
  hermes: ['code', 'Agent von Nous Research', 'Agent by Nous Research'],
  cline: ['code', 'Erweiterung für VS Code', 'Extension for VS Code'],
  windsurf: ['code', 'Programmier-Umgebung von Cognition', 'Coding environment by Cognition'],
  lmstudio: ['chat', 'KI-Modelle lokal auf dem PC', 'AI models locally on your PC'],
  continue: ['code', 'Erweiterung für VS Code und JetBrains', 'Extension for VS Code and JetBrains'],
  zed: ['code', 'Schneller Code-Editor', 'Fast code editor'],
  jan: ['chat', 'Chat-Programm, läuft ohne Internet', 'Chat app that runs offline'],
  librechat: ['chat', 'Selbst betriebene Chat-Oberfläche', 'Self-hosted chat interface'],
  qwencode: ['code', 'Programmier-Assistent von Alibaba', 'Coding assistant by Alibaba'],
  kimicode: ['code', 'Programmier-Assistent von Moonshot', 'Coding assistant by Moonshot'],
  codebuddy: ['code', 'Programmier-Assistent von Tencent', 'Coding assistant by Tencent'],
  trae: ['code', 'Programmier-Umgebung von ByteDance', 'Coding environment by ByteDance'],
  cherry: ['chat', 'Chat-Programm, in Asien weit verbreitet', 'Chat app, widely used in Asia'],
  chatbox: ['chat', 'Einfaches Chat-Programm für den PC', 'Simple chat app for your PC'],
  roocode: ['code', 'Erweiterung für VS Code', 'Extension for VS Code'],
  warp: ['code', 'Eingabe-Fenster mit KI', 'Terminal with AI'],
  other: ['any', 'Frei eintragen', 'Enter manually'],
};
var INFO_TEXTS = { de: {}, en: {} };
var INFO = {};
Object.keys(CATALOG).forEach(function (id) {
  INFO[id] = { cat: CATALOG[id][0], de: CATALOG[id][1], en: CATALOG[id][2] };
  INFO_TEXTS.de[id] = CATALOG[id][1];
  INFO_TEXTS.en[id] = CATALOG[id][2];
});

function adder(table) {
  return function (lang, texts) {
    if (!lang || !texts || typeof texts !== 'object') return;
    var code = String(lang).toLowerCase();
    table[code] = Object.assign(table[code] || {}, texts);
  };
}
window.TARVO_KIW_ADD = adder(KIW_TEXTS);
window.TARVO_KIW_INFO_ADD = adder(INFO_TEXTS);
window.TARVO_GPTA_ADD = adder(GPTA_TEXTS);

// The page's language code, lower-cased and cut before a region part ("pt-BR" is "pt").
function currentLang() {
  var code = window._appLang || (typeof window.getLang === 'function' ? window.getLang() : '') || 'de';
  return String(code).toLowerCase().split('-')[0] || 'de';
}

// The window's tables follow the page language _appLang.
tarvoTextWay(KIW_TEXTS, { follows: 'app' });
tarvoTextWay(GPTA_TEXTS, { follows: 'app' });

// A language's own description first, else the German one for German and the English
// one for every other language.
function infoText(id) {
  var lang = currentLang();
  var own = INFO_TEXTS[lang] && INFO_TEXTS[lang][id];
  if (own) return own;
  var fallback = INFO_TEXTS[lang === 'de' ? 'de' : 'en'];
  return (fallback && fallback[id]) || '';
}

function el(tag, className, text) {
  var element = document.createElement(tag);
  if (className) element.className = className;
  if (text != null) element.textContent = String(text);
  return element;
}

function toast(text, isError) {
  if (typeof window.showToast === 'function') window.showToast(text, isError);
}

// The commands used here take no arguments; a missing bridge counts as a failure.
function invoke(command) {
  var bridge = window.tarvoInvoke;
  if (typeof bridge !== 'function') return Promise.reject('Keine Verbindung zum Programm');
  try {
    return Promise.resolve(bridge(command, {}));
  } catch (e) {
    return Promise.reject(e);
  }
}

// A backend error as the page shows it (tarvoErrorText: a known one in the page's language,
// with only its detail from outside as it came).
function errorText(error) {
  if (typeof window.tarvoErrorText === 'function' && error != null) return window.tarvoErrorText(error);
  if (error && typeof error === 'object' && error.message) return String(error.message);
  return String(error == null ? '' : error);
}

// The public address as it may stand on screen: the key after "/mcp/" masked. The full
// address leaves the page only through the clipboard.
function maskedAddress(address) {
  var match = /^(.*?\/mcp\/)([^/?#]+)(.*)$/.exec(String(address));
  return match ? match[1] + '••••••••' + match[3] : String(address);
}

function copyText(text, fallbackField) {
  var clip = navigator.clipboard;
  var viaField = function () {
    if (!fallbackField) return Promise.reject(new Error('clipboard'));
    var field = document.createElement('textarea');
    field.value = text;
    field.setAttribute('readonly', '');
    field.style.position = 'fixed';
    field.style.opacity = '0';
    document.body.appendChild(field);
    field.select();
    var done = false;
    try { done = document.execCommand('copy'); } catch (e) { done = false; }
    field.remove();
    return done ? Promise.resolve() : Promise.reject(new Error('clipboard'));
  };
  if (clip && typeof clip.writeText === 'function') {
    return Promise.resolve().then(function () { return clip.writeText(text); }).catch(viaField);
  }
  return viaField();
}

// Opens an outside address in the system browser through the bridge's opener. `strict`
// leaves out the link-element fallback, which never reports a failure; the shell opens a
// followed link outside the window too, and only for the address kinds it allows.
function openOutside(address, strict) {
  var bridge = window.__TARVO__;
  var opener = bridge && bridge.opener;
  var first = opener && typeof opener.openUrl === 'function'
    ? Promise.resolve().then(function () { return opener.openUrl(address); })
    : Promise.reject(new Error('Kein Opener'));
  if (strict) return first;
  return first.catch(function () {
    var link = document.createElement('a');
    link.href = address;
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    document.body.appendChild(link);
    link.click();
    link.remove();
  });
}

var CHATGPT_URL = 'https://chatgpt.com/';
var CHATGPT_PRICING_URL = 'https://chatgpt.com/pricing';
var LE_CHAT_URL = 'https://chat.mistral.ai/';
var TRAE_SCHEMES = ['trae', 'trae-cn'];
var TRAE_AUTHORITY = 'trae.ai-ide';

// ---- Styles

function addStyles() {
  if (document.getElementById('kiw-styles')) return;
  var style = document.createElement('style');
  style.id = 'kiw-styles';
  style.textContent = [
    '.kiw-hidden{display:none !important}',
    '.kiw-catalog{margin:10px 0 6px}',
    '.kiw-title{font-weight:600;margin-bottom:2px}',
    '.kiw-hint,.kiw-muted{font-size:12px;color:var(--txt2)}',
    '.kiw-cats{display:flex;gap:6px;margin:8px 0}',
    '.kiw-cat{border:1px solid var(--border);background:var(--surface);border-radius:999px;padding:3px 12px;cursor:pointer;font:inherit;font-size:12px;color:var(--txt)}',
    '.kiw-cat.active{background:var(--accent);border-color:var(--accent);color:var(--on-accent,#fff)}',
    '.kiw-row{display:flex;align-items:center;gap:10px;width:100%;text-align:start;border:1px solid var(--border-lt);background:var(--surface);border-radius:8px;padding:7px 10px;margin:4px 0;cursor:pointer;font:inherit;color:var(--txt)}',
    '.kiw-row:hover{background:var(--surface-hover)}',
    '.kiw-row.open{border-color:var(--accent)}',
    '.kiw-row-text{flex:1;min-width:0;display:flex;flex-direction:column}',
    '.kiw-row-name{font-weight:600}',
    '.kiw-row-desc{font-size:12px;color:var(--txt2)}',
    '.kiw-arrow{color:var(--txt3)}',
    '.kiw-inline{border:1px solid var(--accent);border-radius:8px;padding:10px;margin:0 0 8px;overflow-x:auto}',
    '.kiw-head{display:flex;align-items:flex-start;gap:8px;margin-bottom:8px}',
    '.kiw-head>div{flex:1}',
    '.kiw-note{font-size:12px;color:var(--txt2);margin-top:4px}',
    '.kiw-oneclick{border:1px dashed var(--border);border-radius:8px;padding:8px 10px;margin:8px 0}',
    '.kiw-trouble{margin-top:10px;font-size:12px}',
    '.kiw-trouble summary{cursor:pointer;font-weight:600}',
    '.kiw-trouble li{margin:4px 0}',
    '.kiw-lechat{margin-top:16px;border-top:1px solid var(--border-lt);padding-top:10px}',
    '.kiw-bar{border-inline-start:3px solid var(--orange);padding:4px 8px;margin:6px 0;font-size:12px}',
    '.kiw-addr,.gpta-addr{font-family:monospace;font-size:12px;word-break:break-all;background:var(--surface2);border-radius:6px;padding:6px 8px;margin:6px 0}',
    '.kiw-btns,.gpta-btns{display:flex;flex-wrap:wrap;gap:6px;margin:6px 0}',
    '.kiw-warn{font-size:12px;color:var(--red)}',
    '.gpta{border:1px solid var(--border-lt);border-radius:8px;padding:10px;margin:6px 0}',
    '.gpta-title{font-weight:600}',
    '.gpta-step-of{font-size:11px;text-transform:uppercase;color:var(--txt3);margin-top:8px}',
    '.gpta-step-title{font-weight:600;margin:2px 0}',
    '.gpta-text,.gpta-note{font-size:12px;color:var(--txt2);margin:4px 0}',
    '.gpta-ok{color:var(--green);font-size:12px;margin:4px 0}',
    '.gpta-err{color:var(--red);font-size:12px;margin:4px 0}',
    '.gpta-handover{border-inline-start:3px solid var(--orange);background:var(--surface2);padding:6px 10px;margin:6px 0;font-size:12px}',
    '.gpta-handover ol{margin:4px 0;padding-inline-start:18px}',
    '.gpta-dim{opacity:.45}',
    '.gpta-spin{display:inline-block;width:10px;height:10px;border:2px solid currentColor;border-right-color:transparent;border-radius:50%;animation:gpta-spin .8s linear infinite;margin-inline-end:6px;vertical-align:-1px}',
    '@keyframes gpta-spin{to{transform:rotate(360deg)}}',
    '.gpta-d{font-size:12px;margin:4px 0}',
    '.gpta-slot{display:grid}',
    '.gpta-answer{grid-area:1/1;min-width:0}',
    '.gpta-off{visibility:hidden}',
    '.gpta-d summary{cursor:pointer}',
  ].join('\n');
  document.head.appendChild(style);
}

// ---- Catalog module

var TEMPLATES = [
  { id: 'qwencode', name: 'Qwen Code', vendor: 'Alibaba', fmt: 'json', key: 'mcpServers', after: 'restart', path: '~/.qwen/settings.json' },
  { id: 'kimicode', name: 'Kimi Code', vendor: 'Moonshot AI', fmt: 'json', key: 'mcpServers', after: 'restart', path: '~/.kimi-code/mcp.json' },
  { id: 'codebuddy', name: 'CodeBuddy', vendor: 'Tencent', fmt: 'json', key: 'mcpServers', after: 'restart', path: '~/.codebuddy/.mcp.json' },
  { id: 'trae', name: 'Trae', vendor: 'ByteDance', fmt: 'json', key: 'mcpServers', after: 'restart', path: '', uiOnly: true, oneClick: 'trae', step: 'w_step_ui_trae' },
  { id: 'cherry', name: 'Cherry Studio', vendor: 'Cherry Studio', fmt: 'json', key: 'mcpServers', after: 'none', path: '', uiOnly: true, step: 'w_step_ui_cherry' },
  { id: 'chatbox', name: 'Chatbox', vendor: 'Chatbox AI', fmt: 'json', key: 'mcpServers', after: 'none', path: '', uiOnly: true, step: 'w_step_ui_chatbox' },
  { id: 'roocode', name: 'Roo Code', vendor: 'VS Code', fmt: 'json', key: 'mcpServers', after: 'none', path: '', uiOnly: true, step: 'w_step_ui_roo' },
  { id: 'warp', name: 'Warp', vendor: 'Warp', fmt: 'json', key: 'mcpServers', after: 'none', path: '', uiOnly: true, step: 'w_step_ui_warp' },
];

var HANDLERS = ['_kcxStart', '_kcxPick', '_kcxManual', '_kcxGuide', '_kcxCancel', '_kcxPickFile', '_kcxPickExe',
  '_kcxSave', '_kcxRemove', '_kcxToggle'];
var TROUBLE_KEYS = ['w_tb_restart', 'w_tb_running', 'w_tb_paused', 'w_tb_folders', 'w_tb_exe', 'w_tb_json', 'w_tb_backup',
  'w_tb_login', 'w_tb_firewall', 'w_tb_lechat'];

var category = 'all';
// The template whose catalog row was tapped last, until its setup is scrolled into view.
var justTapped = null;
var leChat = { address: '', busy: false, copied: false };

function templateList() {
  var custom = window.tarvoCustomKi;
  return custom && Array.isArray(custom.templates) ? custom.templates : null;
}

// Puts the eight templates before "other" (or at the end), each only when its id is not
// in the list yet. Returns false while the list is missing or empty.
function registerTemplates() {
  var list = templateList();
  if (!list || !list.length) return false;
  TEMPLATES.forEach(function (template) {
    if (list.some(function (entry) { return entry && entry.id === template.id; })) return;
    var other = -1;
    list.forEach(function (entry, index) { if (entry && entry.id === 'other') other = index; });
    var copy = Object.assign({}, template);
    if (other < 0) list.push(copy); else list.splice(other, 0, copy);
  });
  return true;
}

var handlersHooked = false;
function wrapHandlers() {
  if (handlersHooked) return;
  handlersHooked = true;
  HANDLERS.forEach(function (name) {
    tarvoOn(name, function () {
      setTimeout(decorate, 0);
      setTimeout(decorate, 260);
    });
  });
  tarvoOn('renderKiPanel', function () { setTimeout(decorate, 0); });
}

function wizard() { return document.getElementById('kcx-wizard'); }

function isShown(element) {
  return !!element && element.isConnected && element.style.display !== 'none' && !element.classList.contains('kiw-hidden') &&
    element.getClientRects().length > 0;
}

// The template the open setup is for: the tile marked "sel" counted in list order, or,
// without tiles, the template whose name is the setup's heading.
function chosenTemplate(panel, list) {
  var tiles = panel.querySelectorAll('.kcx-tile');
  if (tiles.length) {
    for (var i = 0; i < tiles.length; i++) {
      if (tiles[i].classList.contains('sel')) return list[i] || null;
    }
    return null;
  }
  var heading = panel.querySelector('h1,h2,h3,h4,h5,.kcx-title');
  var name = heading ? heading.textContent.trim() : '';
  return list.filter(function (entry) { return entry && entry.name === name; })[0] || null;
}

function templateLabel(template) {
  return template.id === 'other' ? t(KIW_TEXTS, 'w_other') : template.name;
}

function snippetText() {
  var snip = document.getElementById('kcx-snip');
  if (!snip) return '';
  return 'value' in snip && typeof snip.value === 'string' && snip.tagName !== 'PRE' ? snip.value : snip.textContent;
}

function base64Utf8(text) {
  var bytes = new TextEncoder().encode(text);
  var binary = '';
  for (var i = 0; i < bytes.length; i++) binary += String.fromCharCode(bytes[i]);
  return window.btoa(binary);
}

// Trae's install links for the shown entry, one per scheme; null when the entry holds no
// server "tarvo".
function traeLinks(entryText) {
  var server;
  try {
    var parsed = JSON.parse(entryText);
    var servers = parsed && (parsed.mcpServers || parsed.servers);
    server = servers && servers.tarvo;
  } catch (e) {
    server = null;
  }
  if (!server || typeof server !== 'object') return null;
  var query = 'type=stdio&name=' + encodeURIComponent('Tarvo') + '&config=' + encodeURIComponent(base64Utf8(JSON.stringify(server)));
  return TRAE_SCHEMES.map(function (scheme) { return scheme + '://' + TRAE_AUTHORITY + '/mcp-import?' + query; });
}

function openTrae() {
  var links = traeLinks(snippetText());
  if (!links) {
    toast(t(KIW_TEXTS, 'w_trae_failed'), true);
    return Promise.resolve(false);
  }
  var attempt = function (index) {
    if (index >= links.length) {
      toast(t(KIW_TEXTS, 'w_trae_failed'), true);
      return false;
    }
    return openOutside(links[index], true).then(function () { return true; }, function () { return attempt(index + 1); });
  };
  return attempt(0);
}

function adaptSetup() {
  document.querySelectorAll('.kiw-oneclick').forEach(function (block) { block.remove(); });
  var panel = wizard();
  var list = templateList();
  if (!panel || !list || !isShown(panel)) return null;
  var template = chosenTemplate(panel, list);
  if (!template) return null;

  panel.classList.add('kiw-inline');
  var head = panel.querySelector(':scope > .kiw-head');
  if (!head) {
    head = el('div', 'kiw-head');
    panel.insertBefore(head, panel.firstChild);
  }
  head.textContent = '';
  var text = el('div');
  text.appendChild(el('div', 'kiw-row-name', templateLabel(template)));
  text.appendChild(el('div', 'kiw-row-desc', infoText(template.id) || template.vendor || ''));
  head.appendChild(text);
  var close = el('button', 'ip-btn kiw-close', t(KIW_TEXTS, 'w_close'));
  close.type = 'button';
  close.addEventListener('click', function () {
    if (typeof window._kcxCancel === 'function') window._kcxCancel();
  });
  head.appendChild(close);
  panel.querySelectorAll('.kcx-tiles').forEach(function (tiles) { tiles.classList.add('kiw-hidden'); });
  // The name field shows for the free template, and for a template whose own name is taken
  // already: a second connection from the same template needs a name of its own.
  var nameField = document.getElementById('kcx-name');
  if (nameField) {
    var holder = nameField.closest('.kcx-field, .kcx-name-row, label') || nameField;
    var custom = window.tarvoCustomKi;
    var taken = custom && typeof custom.nameTaken === 'function' && custom.nameTaken(template.name);
    holder.classList.toggle('kiw-hidden', template.id !== 'other' && !taken);
  }

  if (!template.uiOnly) return template;
  var manual = document.getElementById('kcx-manual');
  if (manual) {
    manual.hidden = false;
    manual.style.display = 'block';
    manual.classList.remove('kiw-hidden');
  }
  ['kcx-manual-link', 'kcx-write-btn'].forEach(function (id) {
    var element = document.getElementById(id);
    if (element) element.classList.add('kiw-hidden');
  });
  var step = panel.querySelector('.kcx-step');
  if (step) {
    step.textContent = '';
    step.appendChild(el('div', 'kiw-row-name', t(KIW_TEXTS, template.step || 'w_step_ui')));
    step.appendChild(el('div', 'kiw-note', t(KIW_TEXTS, 'w_note_ui')));
  }
  if (template.oneClick === 'trae' && manual) {
    var block = el('div', 'kiw-oneclick');
    block.appendChild(el('div', 'kiw-title', t(KIW_TEXTS, 'w_trae_title')));
    var open = el('button', 'ip-btn pri kiw-trae-btn', t(KIW_TEXTS, 'w_trae_btn'));
    open.type = 'button';
    open.addEventListener('click', openTrae);
    block.appendChild(open);
    block.appendChild(el('div', 'kiw-note', t(KIW_TEXTS, 'w_trae_hint')));
    manual.parentNode.insertBefore(block, manual);
  }
  return template;
}

function openSetup(id) {
  if (typeof window._kcxStart !== 'function' || typeof window._kcxPick !== 'function') {
    toast(t(KIW_TEXTS, 'w_open_fail'), true);
    return;
  }
  var failed = function (error) { toast(t(KIW_TEXTS, 'w_setup_fail', errorText(error)), true); };
  try {
    justTapped = id;
    Promise.resolve(window._kcxStart()).then(function () { return window._kcxPick(id); }).catch(failed);
  } catch (e) {
    failed(e);
  }
}

function drawCatalog(chosen) {
  var section = document.getElementById('kcx-section');
  var list = templateList();
  if (!section || !list) return;
  var panel = wizard();
  var old = section.querySelector('.kiw-catalog');
  if (old) {
    if (panel && old.contains(panel)) section.appendChild(panel);
    old.remove();
  }
  section.querySelectorAll('#kcx-add-btn, .kcx-add-btn, .kcx-tiles').forEach(function (element) {
    element.classList.add('kiw-hidden');
  });

  var block = el('div', 'kiw-catalog');
  block.appendChild(el('div', 'kiw-title', t(KIW_TEXTS, 'w_list_title')));
  block.appendChild(el('div', 'kiw-hint', t(KIW_TEXTS, 'w_list_hint')));
  var cats = el('div', 'kiw-cats');
  ['all', 'chat', 'code'].forEach(function (name) {
    var button = el('button', 'kiw-cat' + (category === name ? ' active' : ''), t(KIW_TEXTS, 'w_cat_' + name));
    button.type = 'button';
    button.dataset.cat = name;
    button.addEventListener('click', function () {
      category = name;
      drawCatalog(adaptSetup());
    });
    cats.appendChild(button);
  });
  block.appendChild(cats);
  var rows = el('div', 'kiw-rows');
  var openRow = null;
  list.forEach(function (template) {
    if (!template || !template.id) return;
    var kind = INFO[template.id] ? INFO[template.id].cat : 'any';
    if (category !== 'all' && kind !== 'any' && kind !== category) return;
    var row = el('button', 'kiw-row');
    row.type = 'button';
    row.dataset.id = template.id;
    var text = el('span', 'kiw-row-text');
    text.appendChild(el('span', 'kiw-row-name', templateLabel(template)));
    text.appendChild(el('span', 'kiw-row-desc', infoText(template.id) || template.vendor || ''));
    row.appendChild(text);
    row.appendChild(el('span', 'kiw-arrow', '›'));
    row.addEventListener('click', function () { openSetup(template.id); });
    rows.appendChild(row);
    if (chosen && chosen.id === template.id) openRow = row;
  });
  block.appendChild(rows);
  var trouble = el('details', 'kiw-trouble');
  trouble.appendChild(el('summary', null, t(KIW_TEXTS, 'w_trouble')));
  var items = el('ul');
  TROUBLE_KEYS.forEach(function (key) { items.appendChild(el('li', null, t(KIW_TEXTS, key))); });
  trouble.appendChild(items);
  block.appendChild(trouble);
  var addButton = section.querySelector('#kcx-add-btn, .kcx-add-btn');
  section.insertBefore(block, addButton || (panel && panel.parentNode === section ? panel : null));

  if (openRow && panel) {
    openRow.classList.add('open');
    openRow.parentNode.insertBefore(panel, openRow.nextSibling);
    // Scrolled to once the tapped row's setup stands under it (a template is opened in
    // two steps, each drawn), and then to the setup as drawn last.
    if (justTapped === chosen.id) {
      justTapped = null;
      setTimeout(function () {
        var shown = wizard();
        if (shown && shown.isConnected && typeof shown.scrollIntoView === 'function') shown.scrollIntoView({ behavior: 'smooth', block: 'center' });
      }, 80);
    }
  }
}

function leChatAddress(fresh) {
  if (leChat.busy) return Promise.resolve();
  leChat.busy = true;
  drawLeChat();
  var reuse = fresh ? Promise.resolve('') : invoke('is_chatgpt_tunnel_active').then(function (active) {
    return active === true ? invoke('get_chatgpt_tunnel_url') : '';
  });
  return reuse.then(function (running) {
    return running ? running : invoke('start_chatgpt_tunnel');
  }).then(function (address) {
    leChat.busy = false;
    if (!address) throw new Error('empty');
    leChat.address = String(address);
    drawLeChat();
  }).catch(function (error) {
    leChat.busy = false;
    // A cause the backend names (the tunnel's missing checksum setting) is said as it is;
    // the general text asks about the internet connection.
    var known = typeof window.tarvoBackendError === 'function' && window.tarvoBackendError(error).key;
    toast(known ? errorText(error) : t(KIW_TEXTS, 'w_lc_err'), true);
    drawLeChat();
  });
}

function button(label, className, action) {
  var element = el('button', 'ip-btn' + (className ? ' ' + className : ''), label);
  element.type = 'button';
  element.addEventListener('click', action);
  return element;
}

function drawLeChat() {
  var body = document.getElementById('ki-body');
  if (!body) return;
  var old = body.querySelector('.kiw-lechat');
  var section = el('div', 'kiw-lechat');
  section.appendChild(el('div', 'kiw-title', t(KIW_TEXTS, 'w_lc_title')));
  section.appendChild(el('div', 'kiw-bar', t(KIW_TEXTS, 'w_lc_notgpt')));
  section.appendChild(el('div', 'kiw-hint', t(KIW_TEXTS, 'w_lc_explain')));
  if (!leChat.address) {
    var create = button(t(KIW_TEXTS, leChat.busy ? 'w_lc_working' : 'w_lc_create'), 'pri kiw-lc-create', function () { leChatAddress(false); });
    create.disabled = leChat.busy;
    section.appendChild(create);
  } else {
    section.appendChild(el('div', 'kiw-addr')).appendChild(tarvoLtrPiece(maskedAddress(leChat.address)));
    var buttons = el('div', 'kiw-btns');
    var copy = button(t(KIW_TEXTS, leChat.copied ? 'w_lc_copied' : 'w_lc_copy'), 'kiw-lc-copy', function () {
      copyText(leChat.address, true).then(function () {
        leChat.copied = true;
        drawLeChat();
        setTimeout(function () { leChat.copied = false; drawLeChat(); }, 1400);
      }, function () { /* copying refused: the address stays on screen to copy by hand */ });
    });
    var again = button(t(KIW_TEXTS, leChat.busy ? 'w_lc_working' : 'w_lc_again'), 'kiw-lc-again', function () { leChatAddress(true); });
    again.disabled = leChat.busy;
    buttons.appendChild(copy);
    buttons.appendChild(again);
    section.appendChild(buttons);
    var steps = el('ol', 'kiw-hint');
    ['w_lc_s1', 'w_lc_s2', 'w_lc_s3'].forEach(function (key) { steps.appendChild(el('li', null, t(KIW_TEXTS, key))); });
    section.appendChild(steps);
    section.appendChild(el('div', 'kiw-warn', t(KIW_TEXTS, 'w_lc_warn')));
  }
  if (old) old.replaceWith(section); else body.appendChild(section);
}

// The catalog moves the setup under its row by taking it out of the page for a moment,
// which drops the focus: whoever clicked into a field and types next would type into
// nothing. The field being typed in gets its focus and selection back once the setup
// stands again.
function keepingFocus(draw) {
  var field = document.activeElement;
  var panel = wizard();
  if (!field || !panel || field === panel || !panel.contains(field)) return draw();
  var selection = typeof field.selectionStart === 'number' ? [field.selectionStart, field.selectionEnd, field.selectionDirection] : null;
  try {
    return draw();
  } finally {
    if (field.isConnected && document.activeElement !== field) {
      field.focus({ preventScroll: true });
      if (selection) field.setSelectionRange(selection[0], selection[1], selection[2] || 'none');
    }
  }
}

function decorate() {
  addStyles();
  keepingFocus(function () {
    var chosen = null;
    try { chosen = adaptSetup(); } catch (e) { console.error('[Tarvo] Einrichtung:', e); }
    try { drawCatalog(chosen); } catch (e) { console.error('[Tarvo] KI-Katalog:', e); }
  });
  try { drawLeChat(); } catch (e) { console.error('[Tarvo] Le Chat:', e); }
}

function refresh() {
  registerTemplates();
  wrapHandlers();
  decorate();
}

window.tarvoWeltweit = {
  templates: TEMPLATES,
  traeSchemes: TRAE_SCHEMES,
  info: INFO,
  leChatUrl: LE_CHAT_URL,
  refresh: refresh,
};
Object.defineProperty(window.tarvoWeltweit, 'category', { enumerable: true, get: function () { return category; } });

function startCatalog() {
  // The own connections draw their section anew on late answers too (the program's path,
  // a chosen file), which takes the catalog away with the old section.
  document.addEventListener('kcx-drawn', decorate);
  var tries = 0;
  var attempt = function () {
    if (!registerTemplates()) {
      if (tries++ < 40) setTimeout(attempt, 150);
      return;
    }
    wrapHandlers();
    var panel = document.getElementById('panel-ki');
    if (panel && panel.classList.contains('open')) decorate();
  };
  attempt();
}

// ---- ChatGPT assistant

var STEPS = 4;
var gpta = {
  shown: false, step: 1, planYes: false, planNo: false, address: '', entered: false, connected: false,
  busy: '', error: '', since: 0, copied: '',
};
var poll = { timer: null, round: 0 };
var watch = null;  // the interval that puts the shown assistant back (startWatch)

function hook(name) {
  var fn = window[name];
  if (typeof fn !== 'function') return;
  try {
    fn.apply(null, Array.prototype.slice.call(arguments, 1));
  } catch (e) {
    console.error('[Tarvo] ' + name + ':', e);
  }
}

function gptaHome() {
  var area = document.getElementById('ki-body-chatgpt') || document.getElementById('ki-wizard-chatgpt');
  if (area) return area;
  var tile = document.getElementById('ki-tile-chatgpt') || document.querySelector('[data-ki="chatgpt"]');
  if (!tile || !tile.parentNode) return null;
  var help = document.getElementById('ki-help-chatgpt');
  var after = help && help.parentNode === tile.parentNode ? help : tile;
  area = el('div');
  area.id = 'ki-wizard-chatgpt';
  after.parentNode.insertBefore(area, after.nextSibling);
  return area;
}

function redraw() {
  var area = gptaHome();
  if (!area || !gpta.shown) return;
  area.innerHTML = window.TARVO_GPT_SECTION();
}

function stopPoll() {
  if (poll.timer !== null) clearInterval(poll.timer);
  poll.timer = null;
  poll.round++;
}

// A handshake counts only when it is newer than the moment the live test began (minus two
// seconds), so an old one cannot turn the assistant green. Times above 1e11 are
// milliseconds, smaller ones seconds.
function startPoll() {
  if (poll.timer !== null) return;
  gpta.since = Date.now() - 2000;
  var round = ++poll.round;
  poll.timer = setInterval(function () {
    if (!document.querySelector('.gpta')) {
      stopPoll();
      return;
    }
    invoke('get_chatgpt_handshake_status').then(function (status) {
      if (round !== poll.round || gpta.connected || !status) return;
      var raw = Math.max(Number(status.last_call_ts) || 0, Number(status.last_handshake_ts) || 0);
      var ms = raw > 1e11 ? raw : raw * 1000;
      if (ms > 0 && ms >= gpta.since) {
        stopPoll();
        gpta.connected = true;
        hook('TARVO_GPT_VERBUNDEN');
        redraw();
      }
    }, function () { /* the next look at the connection asks again */ });
  }, 3000);
}

function fulfilled(step) {
  if (step === 1) return gpta.planYes || gpta.planNo;
  if (step === 2) return !!gpta.address;
  if (step === 3) return gpta.entered;
  return false;
}

function gButton(action, label, primary, extra) {
  return '<button type="button" class="ip-btn' + (primary ? ' pri' : '') + '" data-gpta="' + action + '"' + (extra || '') + '>' +
    htmlText(label) + '</button>';
}

function explanations() {
  var html = '';
  for (var i = 1; i <= 4; i++) {
    html += '<details class="gpta-d"><summary>' + htmlText(t(GPTA_TEXTS, 'd' + i + '_t')) + '</summary><div class="gpta-note">' +
      htmlText(t(GPTA_TEXTS, 'd' + i + '_x')) + '</div></details>';
  }
  return html;
}

function tunnelRunning() {
  return '<div class="gpta-ok">● ' + htmlText(t(GPTA_TEXTS, 'tunnel_an')) + '</div>';
}

// The possible answers of a step, [shown, markup] each, laid over one another in one place
// as tall as the tallest: the one given shows, the others keep their room unseen, so the
// buttons below do not move when the user answers.
function answerSlot(answers) {
  return '<div class="gpta-slot">' + answers.map(function (answer) {
    return '<div class="gpta-answer' + (answer[0] ? '' : ' gpta-off" aria-hidden="true') + '">' + answer[1] + '</div>';
  }).join('') + '</div>';
}

function stepBody(step) {
  var html = '';
  if (step === 1) {
    html += '<div class="gpta-btns">' + gButton('ja', t(GPTA_TEXTS, 'ja'), true) + gButton('nein', t(GPTA_TEXTS, 'nein'), false) + '</div>' +
      answerSlot([
        [gpta.planYes, '<div class="gpta-ok">✓ ' + htmlText(t(GPTA_TEXTS, 'tarif_ok')) + '</div>'],
        [gpta.planNo, '<div class="gpta-note">' + htmlText(t(GPTA_TEXTS, 'tarif_frei')) + '</div>' +
          '<div class="gpta-btns">' + gButton('tarife', t(GPTA_TEXTS, 'tarif_link'), false) + '</div>'],
      ]);
  } else if (step === 2) {
    var working = gpta.busy === 'adresse';
    if (!gpta.address) {
      html += '<div class="gpta-btns">' + (working
        ? '<button type="button" class="ip-btn pri" disabled><span class="gpta-spin"></span>' + htmlText(t(GPTA_TEXTS, 'adr_laeuft')) + '</button>'
        : gButton('adresse', t(GPTA_TEXTS, 'adr_btn'), true)) + '</div>';
    } else if (working) {
      html += '<div class="gpta-addr gpta-dim">' + tarvoLtrHtml(maskedAddress(gpta.address)) + '</div>' +
        '<div class="gpta-btns"><button type="button" class="ip-btn pri" disabled><span class="gpta-spin"></span>' +
        htmlText(t(GPTA_TEXTS, 'adr_laeuft')) + '</button></div>';
    } else {
      html += '<div class="gpta-ok">✓ ' + htmlText(t(GPTA_TEXTS, 'adr_ok')) + '</div>' +
        '<div class="gpta-addr">' + tarvoLtrHtml(maskedAddress(gpta.address)) + '</div>' +
        '<div class="gpta-btns">' + gButton('kopieren', gpta.copied === 'kopieren' ? '✓' : t(GPTA_TEXTS, 'kopieren'), false) +
        gButton('neu-adresse', t(GPTA_TEXTS, 'adr_neu'), false) + '</div>' +
        '<div class="gpta-handover"><div class="gpta-step-title">' + htmlText(t(GPTA_TEXTS, 'einsetz_t')) + '</div><div>' + htmlText(t(GPTA_TEXTS, 'einsetz_x')) +
        '</div><ol>' + [1, 2, 3, 4].map(function (i) { return '<li>' + htmlText(t(GPTA_TEXTS, 'einsetz_' + i)) + '</li>'; }).join('') + '</ol></div>' +
        '<div class="gpta-btns">' + gButton('chatgpt', t(GPTA_TEXTS, 'open'), true) + '</div>' +
        tunnelRunning() + '<div class="gpta-btns">' + gButton('tunnel-aus', t(GPTA_TEXTS, 'tunnel_aus_btn'), false) + '</div>';
    }
    html += '<div class="gpta-note">' + htmlText(t(GPTA_TEXTS, 'adr_dauerhaft')) + '</div>';
  } else if (step === 3) {
    html += '<div class="gpta-btns">' + gButton('chatgpt', t(GPTA_TEXTS, 'open'), false) + gButton('eingetragen', t(GPTA_TEXTS, 'eintrag_btn'), !gpta.entered) + '</div>' +
      answerSlot([[gpta.entered, '<div class="gpta-ok">✓ ' + htmlText(t(GPTA_TEXTS, 'eintrag_ok')) + '</div>']]);
  } else {
    html += '<div class="gpta-note gpta-wait"><span class="gpta-spin"></span>' + htmlText(t(GPTA_TEXTS, 'warten')) + '</div>';
  }
  return html;
}

// The assistant's error, said in the language of this drawing: gpta.error keeps its text
// key and the backend's error as they came, so that it follows a change of language.
function gptaErrorText() {
  var error = gpta.error;
  return t(GPTA_TEXTS, error.key) + (error.cause != null ? ' ' + errorText(error.cause) : '');
}

function sectionHtml() {
  var html = '<div class="gpta" data-step="' + (gpta.connected ? 'ok' : gpta.step) + '">' +
    '<div class="gpta-title">' + htmlText(t(GPTA_TEXTS, 'titel')) + '</div><div class="gpta-text">' + htmlText(t(GPTA_TEXTS, 'hinweis')) + '</div>';
  if (gpta.connected) {
    html += '<div class="gpta-step-title gpta-ok">' + htmlText(t(GPTA_TEXTS, 'ok_t')) + '</div><div class="gpta-text">' + htmlText(t(GPTA_TEXTS, 'ok_x')) + '</div>' +
      tunnelRunning() + '<div class="gpta-btns">' + gButton('tunnel-aus', t(GPTA_TEXTS, 'tunnel_aus_btn'), false) +
      gButton('reset', t(GPTA_TEXTS, 'neu'), false) + '</div><div class="gpta-note">' + htmlText(t(GPTA_TEXTS, 'adr_dauerhaft')) + '</div>' + explanations();
    return html + '</div>';
  }
  var step = gpta.step;
  html += '<div class="gpta-step-of">' + htmlText(t(GPTA_TEXTS, 'von', step, STEPS)) + '</div>' +
    '<div class="gpta-step-title">' + htmlText(t(GPTA_TEXTS, 't' + step)) + '</div><div class="gpta-text">' + htmlText(t(GPTA_TEXTS, 'x' + step)) + '</div>' +
    stepBody(step);
  if (gpta.error) html += '<div class="gpta-err">' + htmlText(gptaErrorText()) + '</div>';
  var nav = '';
  if (step >= 2) nav += gButton('zurueck', t(GPTA_TEXTS, 'zurueck'), false);
  if (step <= 3) nav += gButton('weiter', t(GPTA_TEXTS, 'weiter'), false, fulfilled(step) ? '' : ' disabled');
  if (nav) html += '<div class="gpta-btns gpta-nav">' + nav + '</div>';
  if (step <= 3) html += answerSlot([[!fulfilled(step), '<div class="gpta-note">' + htmlText(t(GPTA_TEXTS, 'gesperrt')) + '</div>']]);
  return html + explanations() + '</div>';
}

window.TARVO_GPT_SECTION = function () {
  try {
    hook('TARVO_TROUBLE_HTML', 'ki_chatgpt');
    addStyles();
    if (gpta.step === 4 && !gpta.connected) startPoll();
    return sectionHtml();
  } catch (e) {
    return '<div class="gpta gpta-err">' + htmlText(t(GPTA_TEXTS, 'fehler') + errorText(e)) + '</div>';
  }
};

window.TARVO_GPT_ZEIGEN = function (show) {
  gpta.shown = !!show;
  var area = gptaHome();
  if (!gpta.shown) {
    stopPoll();
    stopWatch();
    if (area) area.textContent = '';
    return;
  }
  startWatch();
  redraw();
};

window.TARVO_GPT_STAND = function (alreadySetUp) {
  if (!alreadySetUp || gpta.connected || gpta.step !== 1) return;
  gpta.planYes = true;
  gpta.planNo = false;
  gpta.step = 2;
  redraw();
};

function addressDone() {
  redraw();
  hook('TARVO_GPT_FIX_FERTIG');
}

window.tarvoGptaAdresse = function (fresh) {
  if (gpta.busy) return Promise.resolve();
  gpta.busy = 'adresse';
  gpta.error = '';
  redraw();
  var asked = fresh
    ? invoke('stop_chatgpt_tunnel').catch(function () { /* no tunnel was running: the new one starts all the same */ }).then(function () { return invoke('start_chatgpt_tunnel'); })
    : invoke('is_chatgpt_tunnel_active').then(function (active) {
      return active === true ? invoke('get_chatgpt_tunnel_url') : '';
    }).then(function (running) {
      return running ? running : invoke('start_chatgpt_tunnel');
    });
  return asked.then(function (address) {
    gpta.busy = '';
    if (!address) {
      gpta.error = { key: 'adr_fehler', cause: null };
    } else {
      gpta.address = String(address);
      copyText(gpta.address, false).catch(function () { /* copying refused: the address stays on screen to copy by hand */ });
    }
    addressDone();
  }, function (error) {
    gpta.busy = '';
    gpta.error = { key: 'adr_fehler', cause: error };
    addressDone();
  });
};

function reset() {
  stopPoll();
  gpta.step = 1;
  gpta.planYes = gpta.planNo = gpta.entered = gpta.connected = false;
  gpta.address = gpta.error = gpta.busy = gpta.copied = '';
  gpta.since = 0;
  redraw();
}

window.tarvoGptAssistent = { reset: reset };
Object.defineProperty(window.tarvoGptAssistent, 'schritt', { enumerable: true, get: function () { return gpta.step; } });
Object.defineProperty(window.tarvoGptAssistent, 'verbunden', { enumerable: true, get: function () { return gpta.connected; } });

var ACTIONS = {
  ja: function () { gpta.planYes = true; gpta.planNo = false; redraw(); },
  nein: function () { gpta.planNo = true; gpta.planYes = false; redraw(); },
  tarife: function () { openOutside(CHATGPT_PRICING_URL, false); },
  chatgpt: function () { openOutside(CHATGPT_URL, false); },
  adresse: function () { window.tarvoGptaAdresse(false); },
  'neu-adresse': function () { window.tarvoGptaAdresse(true); },
  kopieren: function () {
    copyText(gpta.address, false).then(function () {
      gpta.copied = 'kopieren';
      redraw();
      setTimeout(function () { gpta.copied = ''; redraw(); }, 1200);
    }, function () { /* copying refused: the address stays on screen to copy by hand */ });
  },
  'tunnel-aus': function () {
    invoke('stop_chatgpt_tunnel').catch(function () { /* no tunnel was running: the view is drawn as stopped all the same */ }).then(function () {
      gpta.address = '';
      gpta.error = '';
      toast(t(GPTA_TEXTS, 'tunnel_aus_ok'));
      redraw();
    });
  },
  eingetragen: function () {
    gpta.entered = true;
    gpta.error = '';
    hook('TARVO_GPT_EINGETRAGEN', gpta.address);
    redraw();
  },
  weiter: function () {
    if (gpta.step > 3 || !fulfilled(gpta.step)) return;
    gpta.step++;
    gpta.error = '';
    if (gpta.step === 4) {
      stopPoll();
      startPoll();
    }
    redraw();
  },
  zurueck: function () {
    if (gpta.step < 2) return;
    stopPoll();
    gpta.step--;
    gpta.error = '';
    redraw();
  },
  reset: reset,
};

document.addEventListener('click', function (event) {
  var target = event.target && event.target.closest ? event.target.closest('[data-gpta]') : null;
  if (!target || !target.closest('.gpta') || target.disabled) return;
  var action = ACTIONS[target.getAttribute('data-gpta')];
  if (action) action();
});

// The AI list rebuilds itself at times: while the assistant is shown, a watch puts it back
// where it went missing. A hidden assistant needs no watch, so the idle page is not woken.
function startWatch() {
  if (watch !== null) return;
  watch = setInterval(function () {
    if (!gpta.shown) return;
    var area = document.getElementById('ki-body-chatgpt') || document.getElementById('ki-wizard-chatgpt');
    if (area && !area.querySelector('.gpta')) redraw();
  }, 700);
}

function stopWatch() {
  if (watch !== null) clearInterval(watch);
  watch = null;
}

if (document.readyState === 'loading') window.addEventListener('load', startCatalog);
else startCatalog();
})();
