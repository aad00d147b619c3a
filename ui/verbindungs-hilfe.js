// Help for a connection that does not work: the collapsible section "Wenn es nicht
// klappt" with the usual obstacles at the provider's side, for a catalog entry of the
// apps panel, an app in the per-tool list and an AI client on the AI page. This file
// holds the section titles, the German and English text of every block and which blocks
// each help id shows; verbindungs-hilfe-lang2/3/4.js add the other languages through
// TARVO_TROUBLE_ADD. TARVO_TROUBLE_HTML(id) builds the section in the page's language
// (a block without a text there falls back to English, then German); every text is
// escaped, and the placeholder {APP} is left for the AI page to fill in.
(function () {
'use strict';

var TITLES = {
  de: 'Wenn es nicht klappt', en: 'If it doesn’t work', es: 'Si no funciona', fr: 'Si ça ne marche pas',
  it: 'Se non funziona', nl: 'Als het niet lukt', pt: 'Se não funcionar', pl: 'Jeśli to nie działa',
  ru: 'Если не получается', tr: 'Çalışmazsa', hi: 'अगर काम न करे', ar: 'إذا لم ينجح الأمر',
  ja: 'うまくいかないとき', zh: '如果无法使用', ko: '잘 안 될 때',
};

// Block key -> { language code -> text }.
var BLOCKS = {};
function block(key, de, en) {
  BLOCKS[key] = { de: de, en: en };
}

// ---- AI clients

block('ki_neustart',
  'Nach dem Einrichten musst du {APP} vollständig beenden und neu starten. Nur das Fenster zu schließen genügt oft nicht – beende {APP} auch über sein Symbol im Tray der Leiste (Systembereich oben oder unten am Bildschirmrand), falls es dort eines hat. Die Verbindungsdatei liest {APP} nämlich nur beim Start, nicht während des Betriebs.',
  'After setting it up you have to quit {APP} completely and start it again. Closing the window is often not enough – also quit {APP} from its icon in the tray of your panel (the status area at the top or bottom edge of the screen), if it has one there. {APP} reads the connection file only when it starts, not while it is running.');
block('ki_kein_beweis',
  '„Verbunden“ bedeutet hier nur: Tarvo hat den Eintrag für {APP} geschrieben. Ob {APP} wirklich angekommen ist, steht ausschließlich in Tarvo unter der Registerkarte „Protokoll“ – dort erscheint jeder echte Zugriff mit Zeitstempel.',
  '“Connected” only means here: Tarvo has written the entry for {APP}. Whether {APP} has really arrived is shown only in Tarvo under the “Log” tab – every real access appears there with a time stamp.');
block('ki_nicht_fragen',
  'Frag {APP} nicht, ob es mit Tarvo verbunden ist – KI-Apps raten bei solchen Fragen oft und antworten falsch. Gib stattdessen einen echten Auftrag, etwa „Liste die Dateien in meinem Tarvo auf“, und schau danach ins Protokoll.',
  'Don’t ask {APP} whether it is connected to Tarvo – AI apps often guess at such questions and answer wrongly. Give it a real task instead, such as “List the files in my Tarvo”, and then look at the log.');
block('ki_config_kaputt',
  'Wenn Tarvo meldet, dass die Einstellungsdatei von {APP} kein gültiges JSON ist, ändert Tarvo sie nicht. Meist steht ein Komma zu viel darin oder ein //-Kommentar. Repariere die Datei (eine Sicherung mit der Endung .tarvo-backup liegt daneben) und verbinde erneut.',
  'If Tarvo reports that the settings file of {APP} is not valid JSON, Tarvo leaves it unchanged. Usually it has one comma too many or a // comment. Repair the file (a backup ending in .tarvo-backup lies next to it) and connect again.');
block('ki_gpt_abo',
  'Eigene Verbindungen (Connectoren) gibt es in ChatGPT nur in bestimmten Tarifen und nur, wenn der Entwicklermodus in den ChatGPT-Einstellungen eingeschaltet ist. Fehlt der Punkt „Connectoren“ oder „Apps“, erlaubt dein Tarif es nicht.',
  'Custom connections (connectors) are available in ChatGPT only on certain plans and only when developer mode is switched on in the ChatGPT settings. If the item “Connectors” or “Apps” is missing, your plan does not allow it.');
block('ki_gpt_welche_app',
  'Die Adresse wird in ChatGPT im Browser (chatgpt.com) eingetragen, nicht in einer Datei auf deinem Rechner. Danach steht die Verbindung auch in den ChatGPT-Apps bereit, die mit demselben Konto angemeldet sind.',
  'The address is entered in ChatGPT in the browser (chatgpt.com), not in a file on your computer. Afterwards the connection is also available in the ChatGPT apps signed in with the same account.');
block('ki_gpt_chatfenster',
  'Im Chatfenster musst du die Verbindung für jedes neue Gespräch einschalten: über das Plus-Zeichen bzw. das Werkzeug-Menü unter dem Eingabefeld. Ist sie dort nicht gewählt, sieht ChatGPT deine Dateien nicht.',
  'In the chat window you have to switch the connection on for each new conversation: through the plus sign or the tools menu below the input field. If it is not selected there, ChatGPT does not see your files.');
block('ki_gpt_warum_anders',
  'ChatGPT läuft nicht auf deinem Rechner, sondern bei OpenAI im Internet. Deshalb braucht nur ChatGPT eine Internet-Adresse, über die es Tarvo erreicht. Diese Adresse ändert sich, wenn Tarvo neu gestartet wird – dann muss sie in ChatGPT ersetzt werden.',
  'ChatGPT does not run on your computer but at OpenAI on the internet. That is why only ChatGPT needs an internet address through which it reaches Tarvo. This address changes when Tarvo is restarted – then it has to be replaced in ChatGPT.');
block('ki_codex_start',
  'Codex liest die Datei ~/.codex/config.toml nur beim Start. Beende laufende Codex-Sitzungen im Terminal und in VS Code und starte Codex neu.',
  'Codex reads the file ~/.codex/config.toml only when it starts. End running Codex sessions in the terminal and in VS Code and start Codex again.');
block('ki_codex_eigen',
  'Hast du in ~/.codex/config.toml schon eigene Einträge, bleiben sie erhalten; Tarvo ersetzt nur seinen eigenen Abschnitt [mcp_servers.tarvo]. Die Fassung vor der ersten Änderung liegt in config.toml.tarvo-backup.',
  'Entries of your own in ~/.codex/config.toml stay; Tarvo only replaces its own section [mcp_servers.tarvo]. The version before the first change is kept in config.toml.tarvo-backup.');
block('ki_gpt_firewall',
  'Die Adresse läuft über einen Tunnel ins Internet. Eine Firmen-Firewall oder ein Proxy kann den Tunnel blockieren; dann erscheint keine Adresse oder ChatGPT meldet, dass der Server nicht erreichbar ist.',
  'The address runs through a tunnel to the internet. A company firewall or proxy can block the tunnel; then no address appears or ChatGPT reports that the server cannot be reached.');
block('ki_gpt_freigabe',
  'Codex fragt vor Werkzeug-Aufrufen oft nach deiner Freigabe. Bestätige die Anfrage im Terminal bzw. in der Seitenleiste, sonst wartet Codex und es sieht so aus, als käme keine Antwort.',
  'Codex often asks for your approval before tool calls. Confirm the request in the terminal or in the side bar, otherwise Codex waits and it looks as if no answer came.');
block('ki_copilot_vscode',
  'Copilot nutzt Tarvo nur im Agent-Modus des Chats in Visual Studio Code. Schalte im Chat oben auf „Agent“ und gib den Server „tarvo“ in der Werkzeugliste frei. Die Datei liegt unter ~/.config/Code/User/mcp.json.',
  'Copilot uses Tarvo only in the chat’s agent mode in Visual Studio Code. Switch the chat to “Agent” at the top and enable the server “tarvo” in the tool list. The file is ~/.config/Code/User/mcp.json.');
block('ki_gemini_cli',
  'Gemini CLI ist ein Programm für das Terminal. Beende eine laufende Sitzung und starte „gemini“ neu; mit „/mcp“ siehst du, ob „tarvo“ geladen wurde. Die Datei liegt unter ~/.gemini/settings.json.',
  'Gemini CLI is a program for the terminal. End a running session and start “gemini” again; “/mcp” shows whether “tarvo” was loaded. The file is ~/.gemini/settings.json.');
block('ki_cursor_schalter',
  'In Cursor muss der Server „tarvo“ in den Einstellungen unter „MCP“ bzw. „Tools & Integrations“ eingeschaltet sein. Ein roter Punkt dort heißt, dass Cursor Tarvo nicht starten konnte. Die Datei liegt unter ~/.cursor/mcp.json.',
  'In Cursor the server “tarvo” has to be switched on in the settings under “MCP” or “Tools & Integrations”. A red dot there means Cursor could not start Tarvo. The file is ~/.cursor/mcp.json.');
block('ki_claude_rechte',
  'Claude Desktop fragt beim ersten Zugriff, ob es Tarvos Werkzeuge benutzen darf. Wähle „Immer erlauben“, sonst fragt es bei jedem Schritt neu. Die Datei liegt unter ~/.config/Claude/claude_desktop_config.json.',
  'Claude Desktop asks on the first access whether it may use Tarvo’s tools. Choose “Always allow”, otherwise it asks again at every step. The file is ~/.config/Claude/claude_desktop_config.json.');

// ---- Shared blocks of the apps

block('kein_echttest',
  'Tarvo prüft beim Verbinden nur, ob der Connector startet – nicht, ob dein Konto den Zugriff wirklich erlaubt. Wenn die KI später „Anmeldung fehlgeschlagen“ meldet, liegt es fast immer an einem der Punkte oben.',
  'When connecting, Tarvo only checks that the connector starts – not whether your account really allows the access. If the AI later reports “sign-in failed”, it is almost always one of the points above.');
block('mcp_npx',
  'Beim ersten Verbinden lädt Tarvo ein Zusatzpaket aus dem Internet. Ohne Internet, hinter einem Firmen-Proxy oder bei blockiertem npm schlägt das mit einer Download-Meldung fehl.',
  'On the first connection Tarvo downloads an add-on package from the internet. Without internet, behind a company proxy or with npm blocked, this fails with a download message.');
block('kein_konto',
  'Kein Konto und kein Passwort nötig. Wenn es trotzdem nicht klappt, liegt es fast immer an der Internetverbindung oder an einer Firewall.',
  'No account and no password needed. If it still does not work, it is almost always the internet connection or a firewall.');
block('mail_pw_neu',
  'Nach jeder Passwortänderung beim Anbieter musst du die Verbindung hier neu einrichten – das alte Passwort wird sofort abgelehnt.',
  'After every password change at the provider you have to set up the connection here again – the old password is rejected at once.');

// ---- E-mail

block('gmx_imap',
  'Bei GMX ist der Zugriff für Programme (POP3/IMAP) anfangs ausgeschaltet. Schalte ihn im Webmail unter „E-Mail-Einstellungen → POP3/IMAP Abruf“ ein.',
  'At GMX, access for programs (POP3/IMAP) is switched off at first. Switch it on in webmail under “E-mail settings → POP3/IMAP retrieval”.');
block('webde_imap',
  'Bei WEB.DE ist der Zugriff für Programme (POP3/IMAP) anfangs ausgeschaltet. Schalte ihn im Webmail unter „Einstellungen → POP3/IMAP Abruf“ ein.',
  'At WEB.DE, access for programs (POP3/IMAP) is switched off at first. Switch it on in webmail under “Settings → POP3/IMAP retrieval”.');
block('imap_aus_wieder',
  'Die Freischaltung kann nach längerer Zeit ohne Nutzung oder nach einer Sicherheitsprüfung wieder ausgeschaltet werden. Prüfe den Schalter erneut, wenn es plötzlich nicht mehr geht.',
  'The access can be switched off again after a long time without use or after a security check. Check the switch again if it suddenly stops working.');
block('gmx_app_pw',
  'Mit Zwei-Faktor-Anmeldung brauchst du bei GMX ein eigenes App-Passwort (Sicherheit → Anwendungsspezifische Passwörter). Das normale Passwort wird dann abgelehnt.',
  'With two-factor sign-in, GMX needs a separate app password (Security → Application-specific passwords). The normal password is then rejected.');
block('webde_app_pw',
  'Mit Zwei-Faktor-Anmeldung brauchst du bei WEB.DE ein eigenes App-Passwort (Sicherheit → Anwendungsspezifische Passwörter). Das normale Passwort wird dann abgelehnt.',
  'With two-factor sign-in, WEB.DE needs a separate app password (Security → Application-specific passwords). The normal password is then rejected.');
block('mail_sperre',
  'Nach mehreren falschen Versuchen sperrt der Anbieter den Zugang für Programme oft für einige Zeit. Warte dann etwa eine Stunde, bevor du es erneut versuchst.',
  'After several wrong attempts the provider often blocks access for programs for a while. Then wait about an hour before you try again.');
block('gmail_app_pw',
  'Gmail nimmt für Programme nur ein App-Passwort an, kein normales Passwort. Dafür muss die Bestätigung in zwei Schritten im Google-Konto eingeschaltet sein; danach legst du unter „App-Passwörter“ eines an.',
  'Gmail accepts only an app password for programs, not your normal password. For that, 2-step verification must be switched on in the Google account; then create one under “App passwords”.');
block('gmail_admin',
  'Bei Konten einer Firma oder Schule kann der Administrator IMAP oder App-Passwörter gesperrt haben. Dann hilft nur eine Freigabe durch die Administration.',
  'For company or school accounts the administrator may have blocked IMAP or app passwords. Then only a release by the administration helps.');
block('tonline_pw',
  'T-Online verlangt für Programme ein eigenes E-Mail-Passwort, nicht das Passwort des Telekom-Logins. Du legst es im Kundencenter unter „E-Mail-Passwort“ an.',
  'T-Online requires a separate e-mail password for programs, not the password of the Telekom login. You create it in the customer centre under “E-mail password”.');
block('tonline_benutzer',
  'Als Benutzername gilt die vollständige E-Mail-Adresse, etwa name@t-online.de – nicht die Telekom-Login-Kennung.',
  'The user name is the full e-mail address, such as name@t-online.de – not the Telekom login ID.');
block('yahoo_app_pw',
  'Yahoo nimmt für Programme nur ein App-Passwort an. Lege es in den Kontosicherheits-Einstellungen unter „App-Passwort generieren“ an.',
  'Yahoo accepts only an app password for programs. Create it in the account security settings under “Generate app password”.');
block('yahoo_erstellung',
  'Bei manchen Yahoo-Konten fehlt der Punkt für App-Passwörter, bis die Bestätigung in zwei Schritten eingeschaltet ist. Schalte sie zuerst ein und lade die Seite neu.',
  'On some Yahoo accounts the item for app passwords is missing until 2-step verification is switched on. Switch it on first and reload the page.');
block('icloud_app_pw',
  'iCloud verlangt für Programme ein app-spezifisches Passwort. Du erstellst es auf account.apple.com unter „Anmeldung und Sicherheit → App-spezifische Passwörter“.',
  'iCloud requires an app-specific password for programs. Create it at account.apple.com under “Sign-In and Security → App-Specific Passwords”.');
block('icloud_benutzer',
  'Als Benutzername gilt deine Apple-ID bzw. die iCloud-Mailadresse. Hast du nie eine @icloud.com-Adresse angelegt, funktioniert iCloud-Mail nicht.',
  'The user name is your Apple ID or iCloud mail address. If you never created an @icloud.com address, iCloud Mail does not work.');
block('mailbox_2fa',
  'Ist bei mailbox.org die Zwei-Faktor-Anmeldung an, brauchst du für Programme ein eigenes Passwort aus den Einstellungen unter „Sicherheit → Anwendungspasswörter“.',
  'If two-factor sign-in is on at mailbox.org, programs need a separate password from the settings under “Security → Application passwords”.');
block('mailbox_alias',
  'Melde dich mit der Hauptadresse des Postfachs an, nicht mit einem Alias. Ein Alias funktioniert nur als Absender.',
  'Sign in with the mailbox’s main address, not an alias. An alias only works as a sender.');
block('posteo_schutz',
  'Hast du bei Posteo den Zugriffsschutz mit Zwei-Faktor-Anmeldung eingeschaltet, gilt er auch für Programme. Richte dann ein eigenes Passwort für Programme ein oder prüfe die Einstellungen unter „Sicherheit“.',
  'If you switched on access protection with two-factor sign-in at Posteo, it also applies to programs. Then set up a separate password for programs or check the settings under “Security”.');
block('posteo_tls',
  'Posteo nimmt nur verschlüsselte Verbindungen an. Verwende die vorgegebenen Ports (IMAP 993) und ändere sie nicht.',
  'Posteo accepts only encrypted connections. Use the given ports (IMAP 993) and do not change them.');
block('ionos_postfach_pw',
  'Bei IONOS gilt das Passwort des E-Mail-Postfachs, nicht das Passwort des IONOS-Kundenkontos. Du kannst es im Kundenbereich unter „E-Mail“ neu setzen.',
  'At IONOS the password of the e-mail mailbox counts, not the password of the IONOS customer account. You can reset it in the customer area under “E-mail”.');
block('ionos_weiterleitung',
  'Eine reine Weiterleitungsadresse hat kein Postfach. Melde dich mit der Adresse an, in deren Postfach die Mails wirklich landen.',
  'A forwarding-only address has no mailbox. Sign in with the address whose mailbox really receives the mails.');
block('freenet_imap',
  'Bei freenet muss der Zugriff über E-Mail-Programme in den Einstellungen unter „E-Mail-Programme“ freigeschaltet sein; bei kostenlosen Konten ist er teils kostenpflichtig.',
  'At freenet, access from e-mail programs must be enabled in the settings under “E-mail programs”; for free accounts it partly costs extra.');
block('mail_allgemein_imap',
  'Prüfe in den Einstellungen deines Anbieters, ob der Zugriff über IMAP erlaubt ist, und übernimm Servername und Port genau aus dessen Hilfeseiten.',
  'Check in your provider’s settings that access over IMAP is allowed, and copy the server name and port exactly from its help pages.');
block('mail_allgemein_app_pw',
  'Viele Anbieter verlangen für Programme ein eigenes App-Passwort, vor allem bei eingeschalteter Zwei-Faktor-Anmeldung. Das normale Passwort wird dann abgelehnt.',
  'Many providers require a separate app password for programs, especially with two-factor sign-in switched on. The normal password is then rejected.');

// ---- Calendar, contacts, tasks

block('gmx_dav_pw',
  'Mit Zwei-Faktor-Anmeldung brauchst du auch für Kalender, Kontakte und Cloud ein App-Passwort von GMX; das normale Passwort wird abgelehnt.',
  'With two-factor sign-in you also need a GMX app password for calendar, contacts and cloud; the normal password is rejected.');
block('webde_app_pw_dav',
  'Mit Zwei-Faktor-Anmeldung brauchst du auch für Cloud und Kalender ein App-Passwort von WEB.DE; das normale Passwort wird abgelehnt.',
  'With two-factor sign-in you also need a WEB.DE app password for cloud and calendar; the normal password is rejected.');
block('dav_erst_anlegen',
  'Es muss schon mindestens ein Kalender bzw. ein Adressbuch im Konto geben. Öffne Kalender oder Kontakte einmal im Webmail, dann werden sie angelegt.',
  'There must already be at least one calendar or address book in the account. Open calendar or contacts once in webmail, then they are created.');
block('dav_fehler',
  'Zwei typische Fehler: „401“ heißt falsches Passwort – meist wurde das normale statt des App-Passworts eingetragen. „404“ oder „kein Kalender gefunden“ heißt, dass Adresse oder Benutzername nicht stimmen (auch Groß- und Kleinschreibung).',
  'Two typical errors: “401” means wrong password – usually the normal password was entered instead of the app password. “404” or “no calendar found” means that the address or user name is wrong (upper and lower case count too).');
block('webdav_fehler',
  'Zwei typische Fehler: „401“ heißt falsches Passwort – meist wurde das normale statt des App- oder Protokoll-Passworts eingetragen. „404“ heißt, dass die Adresse oder der Benutzername im Pfad nicht stimmt.',
  'Two typical errors: “401” means wrong password – usually the normal password was entered instead of the app or protocol password. “404” means that the address or the user name in the path is wrong.');
block('nc_app_pw',
  'Lege in Nextcloud bzw. ownCloud unter „Einstellungen → Sicherheit“ ein App-Passwort an. Mit Zwei-Faktor-Anmeldung wird das normale Passwort abgelehnt.',
  'Create an app password in Nextcloud or ownCloud under “Settings → Security”. With two-factor sign-in the normal password is rejected.');
block('nc_url',
  'Als Adresse gilt die Adresse deiner Nextcloud, etwa https://cloud.example.de – ohne „/index.php“ und ohne Unterordner dahinter. Der Benutzername ist der Anmeldename, nicht unbedingt die E-Mail-Adresse.',
  'The address is that of your Nextcloud, such as https://cloud.example.com – without “/index.php” and without subfolders after it. The user name is the login name, not necessarily the e-mail address.');
block('oc_url',
  'Als Adresse gilt die Adresse deiner ownCloud, etwa https://cloud.example.de. Bei ownCloud Infinite Scale ist der WebDAV-Pfad anders; prüfe ihn in den Einstellungen unter „WebDAV“.',
  'The address is that of your ownCloud, such as https://cloud.example.com. With ownCloud Infinite Scale the WebDAV path differs; check it in the settings under “WebDAV”.');
block('hetzner_box',
  'Bei einer Hetzner Storage Box muss „WebDAV“ in der Robot- bzw. Cloud-Konsole eingeschaltet sein. Benutzername ist die Kennung der Box (u123456), die Adresse https://u123456.your-storagebox.de.',
  'For a Hetzner Storage Box, “WebDAV” must be switched on in the Robot or Cloud console. The user name is the box’s ID (u123456), the address https://u123456.your-storagebox.de.');
block('mailbox_2fa_dav',
  'Ist bei mailbox.org die Zwei-Faktor-Anmeldung an, brauchst du für Kalender, Kontakte und Aufgaben ein eigenes Anwendungspasswort.',
  'If two-factor sign-in is on at mailbox.org, calendar, contacts and tasks need a separate application password.');
block('posteo_dav_aktivieren',
  'Bei Posteo muss der Zugriff für Kalender- und Adressbuch-Programme in den Einstellungen erst eingeschaltet werden (Kalender bzw. Adressbuch → „Synchronisation“).',
  'At Posteo, access for calendar and address book programs must first be switched on in the settings (Calendar or Address book → “Synchronisation”).');
block('posteo_benutzer_port',
  'Benutzername ist die vollständige Posteo-Adresse. Die Adresse des Servers lautet posteo.de mit Port 8443.',
  'The user name is the full Posteo address. The server address is posteo.de with port 8443.');
block('icloud_dav',
  'iCloud-Kalender und -Kontakte brauchen ebenfalls ein app-spezifisches Passwort. Der Benutzername ist die Apple-ID.',
  'iCloud calendars and contacts also need an app-specific password. The user name is the Apple ID.');
block('dav_allgemein',
  'Du brauchst die CalDAV- bzw. CardDAV-Adresse deines Anbieters – sie steht meist in dessen Hilfe unter „Kalender synchronisieren“. Die normale Web-Adresse des Kalenders funktioniert nicht.',
  'You need your provider’s CalDAV or CardDAV address – it is usually in its help under “sync calendar”. The normal web address of the calendar does not work.');
block('aufgaben_liste',
  'Aufgaben liegen in einem Kalender, der Aufgaben (VTODO) speichern kann. Lege beim Anbieter eine Aufgabenliste an, falls noch keine existiert.',
  'Tasks live in a calendar that can store tasks (VTODO). Create a task list at the provider if none exists yet.');

// ---- Cloud storage

block('cloud_erst_oeffnen',
  'Öffne den Online-Speicher einmal im Browser, bevor du ihn verbindest. Erst dann ist er beim Anbieter eingerichtet und über WebDAV erreichbar.',
  'Open the online storage once in the browser before you connect it. Only then is it set up at the provider and reachable over WebDAV.');
block('magenta_protokoll',
  'MagentaCLOUD verlangt für WebDAV ein eigenes Protokoll-Passwort. Du legst es in den MagentaCLOUD-Einstellungen unter „Zugang für Programme“ an.',
  'MagentaCLOUD requires a separate protocol password for WebDAV. Create it in the MagentaCLOUD settings under “Access for programs”.');
block('magenta_benutzer',
  'Benutzername ist die E-Mail-Adresse bzw. Telekom-Login-Kennung, mit der du dich bei MagentaCLOUD anmeldest.',
  'The user name is the e-mail address or Telekom login ID you use to sign in to MagentaCLOUD.');
block('webdav_allgemein',
  'Du brauchst die WebDAV-Adresse deines Anbieters – sie steht meist in dessen Hilfe. Oft ist für Programme ein eigenes App-Passwort nötig.',
  'You need your provider’s WebDAV address – it is usually in its help. Often a separate app password is needed for programs.');

// ---- Information services

block('rss_feed',
  'Die Adresse muss direkt auf den Feed zeigen (meist endet sie auf /feed, .rss oder .xml), nicht auf die normale Webseite.',
  'The address must point directly to the feed (it usually ends in /feed, .rss or .xml), not to the normal web page.');
block('wetter_ort',
  'Gib den Ort möglichst eindeutig an, etwa „Freiburg im Breisgau“ statt „Freiburg“. Ein Ort, den der Dienst nicht kennt, liefert kein Wetter.',
  'Name the place as clearly as possible, such as “Freiburg im Breisgau” instead of “Freiburg”. A place the service does not know gives no weather.');
block('boerse_verzoegert',
  'Kurse kommen aus einer freien Quelle und sind meist um 15 Minuten oder mehr verzögert. Für Handelsentscheidungen sind sie nicht geeignet.',
  'Prices come from a free source and are usually delayed by 15 minutes or more. They are not suited for trading decisions.');
block('feiertage_land',
  'Feiertage hängen vom Land und oft vom Bundesland ab. Nenne der KI beides, sonst fehlen regionale Feiertage.',
  'Holidays depend on the country and often on the state or region. Tell the AI both, otherwise regional holidays are missing.');
block('bahn_auskunft',
  'Die Auskunft nutzt einen öffentlichen Dienst ohne Garantie. Ist er überlastet oder geändert, kommen zeitweise keine Verbindungen; versuche es später erneut.',
  'The timetable uses a public service without guarantee. If it is overloaded or changed, no connections come for a while; try again later.');

// ---- Social media

block('ig_business',
  'Instagram erlaubt den Zugriff nur für Business- oder Creator-Konten. Stelle dein Konto in der Instagram-App unter „Kontotyp und Tools“ um.',
  'Instagram allows access only for business or creator accounts. Switch your account in the Instagram app under “Account type and tools”.');
block('ig_seite',
  'Das Instagram-Konto muss mit einer Facebook-Seite verknüpft sein, auf die du Zugriff hast. Ohne diese Verknüpfung findet die Anmeldung kein Konto.',
  'The Instagram account must be linked to a Facebook Page you have access to. Without this link the sign-in finds no account.');
block('ig_privat',
  'Private Instagram-Konten lassen sich nicht verbinden. Stelle das Konto auf öffentlich, bevor du es umstellst.',
  'Private Instagram accounts cannot be connected. Make the account public before you switch it.');
block('meta_token',
  'Die Anmeldung bei Meta läuft nach einiger Zeit ab oder wird ungültig, wenn du dein Passwort änderst. Verbinde das Konto dann einfach neu.',
  'The sign-in at Meta expires after a while or becomes invalid when you change your password. Then simply connect the account again.');
block('fb_seite',
  'Beiträge gehen nur auf Facebook-Seiten, nicht auf dein persönliches Profil. Wähle bei der Anmeldung die Seite aus, die Tarvo nutzen darf.',
  'Posts go only to Facebook Pages, not to your personal profile. Select the Page Tarvo may use when signing in.');
block('fb_rolle',
  'Du brauchst auf der Seite volle Kontrolle bzw. die Rolle „Administrator“. Mit einer eingeschränkten Rolle fehlen die nötigen Rechte.',
  'You need full control or the “Admin” role on the Page. With a restricted role the necessary rights are missing.');
block('fb_business',
  'Gehört die Seite zu einem Business-Portfolio (Meta Business Suite), muss dort auch dein Konto für die Seite freigegeben sein.',
  'If the Page belongs to a business portfolio (Meta Business Suite), your account must also be given access to the Page there.');
block('threads_unfertig',
  'Die Verbindung zu Threads ist noch in Arbeit. Manche Funktionen fehlen oder ändern sich noch; Fehler hier liegen meist nicht an deinem Konto.',
  'The connection to Threads is still being worked on. Some functions are missing or still changing; errors here are usually not due to your account.');
block('tiktok_audit',
  'TikTok lässt Beiträge über fremde Programme erst nach einer Prüfung der App öffentlich erscheinen. Bis dahin sind sie nur für dich sichtbar.',
  'TikTok makes posts from outside programs public only after the app has been reviewed. Until then they are visible only to you.');
block('tiktok_entwurf',
  'Videos landen oft als Entwurf in deinem Postfach in der TikTok-App. Öffne sie dort und veröffentliche sie selbst.',
  'Videos often arrive as drafts in your inbox in the TikTok app. Open them there and publish them yourself.');
block('tiktok_token',
  'Die Anmeldung bei TikTok läuft nach einiger Zeit ab. Verbinde das Konto neu, wenn die KI meldet, dass der Zugriff abgelaufen ist.',
  'The TikTok sign-in expires after a while. Connect the account again when the AI reports that access has expired.');
block('li_orga',
  'Für Unternehmensseiten musst du dort Administrator sein. Beiträge im Namen einer Seite gehen sonst nicht.',
  'For company pages you must be an admin there. Posts in the name of a page do not work otherwise.');
block('li_person',
  'Beiträge in deinem eigenen Namen gehen immer; dafür ist keine Unternehmensseite nötig.',
  'Posts in your own name always work; no company page is needed for that.');
block('li_60',
  'LinkedIn beendet die Anmeldung nach 60 Tagen. Verbinde das Konto dann neu.',
  'LinkedIn ends the sign-in after 60 days. Then connect the account again.');
block('reddit_regeln',
  'Viele Subreddits verlangen ein Mindestalter des Kontos, Karma oder eine bestimmte Kennzeichnung (Flair). Wird ein Beitrag entfernt, liegt es meist an diesen Regeln, nicht an Tarvo.',
  'Many subreddits require a minimum account age, karma or a certain flair. If a post is removed, it is usually due to these rules, not Tarvo.');
block('reddit_api',
  'Reddit begrenzt die Zahl der Zugriffe pro Minute. Bei vielen Anfragen in kurzer Zeit kommt vorübergehend ein Fehler; warte einen Moment.',
  'Reddit limits the number of requests per minute. With many requests in a short time an error comes for a while; wait a moment.');
block('bsky_app_pw',
  'Verwende ein App-Passwort aus den Bluesky-Einstellungen (Datenschutz und Sicherheit → App-Passwörter), nicht dein normales Passwort.',
  'Use an app password from the Bluesky settings (Privacy and security → App passwords), not your normal password.');
block('bsky_dm',
  'Für Direktnachrichten muss das App-Passwort mit dem Häkchen für Direktnachrichten angelegt worden sein. Sonst lege ein neues an.',
  'For direct messages the app password must have been created with the tick for direct messages. Otherwise create a new one.');
block('bsky_handle',
  'Als Benutzername gilt dein vollständiger Handle, etwa name.bsky.social oder deine eigene Domain – ohne das „@“ davor.',
  'The user name is your full handle, such as name.bsky.social or your own domain – without the “@” in front.');
block('tg_admin',
  'Der Bot muss im Kanal oder in der Gruppe Administrator sein und Nachrichten senden dürfen.',
  'The bot must be an admin in the channel or group and be allowed to send messages.');
block('tg_privacy',
  'In Gruppen sieht ein Bot normalerweise nur Befehle. Damit er alle Nachrichten lesen kann, schalte beim BotFather mit /setprivacy den Datenschutzmodus aus.',
  'In groups a bot normally sees only commands. So that it can read all messages, switch off privacy mode at BotFather with /setprivacy.');
block('tg_start',
  'Ein Bot darf dir erst schreiben, wenn du ihm selbst einmal geschrieben hast. Öffne den Bot in Telegram und tippe auf „Start“.',
  'A bot may write to you only after you have written to it once yourself. Open the bot in Telegram and tap “Start”.');
block('tg_chatid',
  'Kanäle und Gruppen werden über ihre Chat-ID angesprochen (bei Gruppen beginnt sie mit -100). Ein falscher Name oder eine falsche ID ergibt „chat not found“.',
  'Channels and groups are addressed by their chat ID (for groups it begins with -100). A wrong name or ID gives “chat not found”.');

// ---- Creative tools

block('ps_plugin',
  'Für Photoshop muss das passende Plug-in in Photoshop installiert und geladen sein. Ohne Plug-in kann der Connector Photoshop nicht steuern.',
  'For Photoshop the matching plug-in must be installed and loaded in Photoshop. Without the plug-in the connector cannot control Photoshop.');
block('ps_offen',
  'Photoshop muss laufen und ein Dokument geöffnet haben, bevor die KI damit arbeitet.',
  'Photoshop must be running and have a document open before the AI works with it.');
block('figma_scope',
  'Das persönliche Zugriffstoken von Figma braucht Leserechte für Dateien. Lege es unter „Einstellungen → Sicherheit → Persönliche Zugriffstoken“ mit den nötigen Bereichen an.',
  'Figma’s personal access token needs read rights for files. Create it under “Settings → Security → Personal access tokens” with the necessary scopes.');
block('figma_sichtbar',
  'Die KI sieht nur Dateien, auf die dein Figma-Konto Zugriff hat. Bei Team-Dateien muss dein Konto Mitglied des Teams sein.',
  'The AI sees only files your Figma account has access to. For team files your account must be a member of the team.');
block('blender_addon',
  'In Blender muss das MCP-Add-on installiert und unter „Bearbeiten → Einstellungen → Add-ons“ eingeschaltet sein.',
  'In Blender the MCP add-on must be installed and switched on under “Edit → Preferences → Add-ons”.');
block('blender_server',
  'Starte im Add-on-Bereich der Seitenleiste (Taste N) die Verbindung mit „Connect“ bzw. „Start server“. Solange das nicht läuft, findet der Connector Blender nicht.',
  'Start the connection with “Connect” or “Start server” in the add-on area of the side bar (key N). As long as it is not running, the connector does not find Blender.');
block('unity_pkg',
  'Im Unity-Projekt muss das MCP-Paket über den Package Manager installiert sein.',
  'The MCP package must be installed in the Unity project through the Package Manager.');
block('unity_offen',
  'Der Unity-Editor muss mit dem Projekt geöffnet sein, und die Verbindung im MCP-Fenster des Pakets muss laufen.',
  'The Unity editor must be open with the project, and the connection in the package’s MCP window must be running.');

// ---- Work and notes

block('slack_install',
  'Die Slack-App muss in deinem Workspace installiert sein. In manchen Workspaces muss ein Administrator die Installation erst genehmigen.',
  'The Slack app must be installed in your workspace. In some workspaces an admin has to approve the installation first.');
block('slack_scopes',
  'Das Bot-Token (beginnt mit xoxb-) braucht die passenden Rechte, etwa channels:read, channels:history und chat:write. Nach dem Hinzufügen von Rechten musst du die App neu installieren.',
  'The bot token (starts with xoxb-) needs the matching scopes, such as channels:read, channels:history and chat:write. After adding scopes you have to reinstall the app.');
block('slack_invite',
  'Der Bot sieht nur Kanäle, in die er eingeladen wurde. Schreibe im Kanal „/invite @Botname“.',
  'The bot sees only channels it was invited to. Type “/invite @botname” in the channel.');
block('notion_freigabe',
  'Eine Notion-Integration sieht nur Seiten, die mit ihr geteilt wurden. Öffne die Seite, wähle „…“ → „Verbindungen“ und füge die Integration hinzu.',
  'A Notion integration sees only pages shared with it. Open the page, choose “…” → “Connections” and add the integration.');
block('notion_caps',
  'Prüfe in den Einstellungen der Integration, ob Lesen, Ändern und Einfügen von Inhalten erlaubt sind. Fehlt ein Recht, kommt „restricted_resource“.',
  'Check in the integration’s settings that reading, updating and inserting content are allowed. If a right is missing, “restricted_resource” comes back.');
block('obsidian_vault',
  'Gib den Ordner des Vaults an (der Ordner, der den Unterordner .obsidian enthält), zum Beispiel ~/Dokumente/MeinVault.',
  'Give the vault’s folder (the folder that contains the subfolder .obsidian), for example ~/Documents/MyVault.');
block('todoist_token',
  'Das API-Token findest du in Todoist unter „Einstellungen → Integrationen → Entwickler“. Kopiere es vollständig, ohne Leerzeichen.',
  'You find the API token in Todoist under “Settings → Integrations → Developer”. Copy it completely, without spaces.');
block('linear_key',
  'Lege in Linear unter „Settings → Security & access → Personal API keys“ einen Schlüssel an. Ein gelöschter oder abgelaufener Schlüssel wird abgelehnt.',
  'Create a key in Linear under “Settings → Security & access → Personal API keys”. A deleted or expired key is rejected.');
block('asana_mitglied',
  'Die KI sieht nur Projekte, in denen dein Konto Mitglied ist. Lege das persönliche Zugriffstoken in der Asana-Entwicklerkonsole an.',
  'The AI sees only projects your account is a member of. Create the personal access token in the Asana developer console.');
block('monday_token',
  'Das API-Token findest du in monday.com unter deinem Profilbild → „Entwickler“ → „Meine Zugangs-Tokens“. In manchen Konten darf nur ein Admin Tokens nutzen.',
  'You find the API token in monday.com under your profile picture → “Developers” → “My access tokens”. In some accounts only an admin may use tokens.');
block('trello_keytoken',
  'Trello braucht zwei Angaben: den API-Schlüssel und ein Token, das du mit diesem Schlüssel erzeugst. Nur der Schlüssel allein genügt nicht.',
  'Trello needs two things: the API key and a token that you generate with this key. The key alone is not enough.');
block('node_installiert',
  'Dieser Connector braucht Node.js auf deinem Rechner. Installiere es über die Paketverwaltung deiner Distribution (Paket „nodejs“ und „npm“) und starte Tarvo neu.',
  'This connector needs Node.js on your computer. Install it through your distribution’s package manager (packages “nodejs” and “npm”) and restart Tarvo.');
block('excel_datei',
  'Die Excel-Datei darf nicht gleichzeitig in einem anderen Programm geöffnet und gesperrt sein. Gib den vollständigen Pfad an, etwa /home/name/Dokumente/Liste.xlsx.',
  'The Excel file must not be open and locked in another program at the same time. Give the full path, such as /home/name/Documents/List.xlsx.');

// ---- Development

block('gh_scopes',
  'Das GitHub-Token braucht die passenden Rechte: „repo“ für private Repositories, bei feingranularen Tokens die Freigabe der einzelnen Repositories.',
  'The GitHub token needs the matching rights: “repo” for private repositories, for fine-grained tokens access to the individual repositories.');
block('gh_sso',
  'Nutzt eine Organisation Single Sign-on, musst du das Token auf GitHub unter „Configure SSO“ für diese Organisation freigeben.',
  'If an organisation uses single sign-on, you have to authorise the token for that organisation on GitHub under “Configure SSO”.');
block('gh_ablauf',
  'GitHub-Tokens haben oft ein Ablaufdatum. Ist es erreicht, kommt „Bad credentials“; lege dann ein neues Token an.',
  'GitHub tokens often have an expiry date. Once it is reached, “Bad credentials” comes back; then create a new token.');
block('gl_scopes',
  'Das GitLab-Token braucht mindestens die Rechte „read_api“, zum Ändern „api“.',
  'The GitLab token needs at least the “read_api” scope, and “api” for changes.');
block('gl_selfhosted',
  'Bei einer eigenen GitLab-Installation musst du deren Adresse angeben, nicht gitlab.com.',
  'With your own GitLab installation you have to give its address, not gitlab.com.');
block('pg_zugriff',
  'Der Datenbank-Benutzer braucht Rechte auf die Datenbank und das Schema. Der Server muss Verbindungen von deinem Rechner erlauben (pg_hba.conf und listen_addresses).',
  'The database user needs rights on the database and the schema. The server must allow connections from your computer (pg_hba.conf and listen_addresses).');
block('db_firewall',
  'Der Port muss in der Firewall offen sein. Ist er zu, gibt es keine Fehlermeldung, sondern nur eine lange Wartezeit („timeout“).',
  'The port must be open in the firewall. If it is closed, there is no error message, only a long wait (“timeout”).');
block('sqlite_pfad',
  'Gib den vollständigen Pfad zur Datenbankdatei an, etwa /home/name/daten/app.db. Ein relativer Pfad bezieht sich auf einen anderen Ordner als erwartet.',
  'Give the full path to the database file, such as /home/name/data/app.db. A relative path refers to a different folder than expected.');
block('sqlite_gesperrt',
  '„database is locked“ heißt, dass ein anderes Programm gerade in die Datei schreibt. Schließe es oder versuche es etwas später.',
  '“database is locked” means that another program is writing to the file right now. Close it or try a little later.');
block('mysql_bind',
  'MySQL nimmt oft nur Verbindungen vom eigenen Rechner an (bind-address 127.0.0.1), und der Benutzer muss für deinen Rechner freigegeben sein (user@host).',
  'MySQL often accepts only connections from its own machine (bind-address 127.0.0.1), and the user must be allowed for your computer (user@host).');
block('docker_laeuft',
  'Der Docker-Dienst muss laufen (systemctl status docker), und dein Benutzer muss ihn ansprechen dürfen – meist durch die Gruppe „docker“. Nach dem Hinzufügen zur Gruppe einmal ab- und wieder anmelden.',
  'The Docker service must be running (systemctl status docker), and your user must be allowed to use it – usually through the “docker” group. After adding yourself to the group, log out and in once.');
block('docker_wsl',
  'Mit Docker Desktop oder rootless Docker liegt der Socket an einer anderen Stelle. Prüfe, ob die Variable DOCKER_HOST oder der aktive Docker-Kontext (docker context ls) auf den laufenden Dienst zeigt.',
  'With Docker Desktop or rootless Docker the socket lies in another place. Check that the DOCKER_HOST variable or the active Docker context (docker context ls) points to the running service.');
block('supabase_pat',
  'Supabase braucht ein persönliches Zugriffstoken aus dem Dashboard unter „Account → Access Tokens“, nicht den anon- oder service-Schlüssel eines Projekts.',
  'Supabase needs a personal access token from the dashboard under “Account → Access Tokens”, not a project’s anon or service key.');
block('supabase_rls',
  'Sind Tabellen mit Row Level Security geschützt, liefern Abfragen ohne passende Regeln leere Ergebnisse statt eines Fehlers.',
  'If tables are protected with row level security, queries without matching policies return empty results instead of an error.');
block('vercel_team',
  'Gehört das Projekt zu einem Team, muss das Token für dieses Team gelten. Ein Token deines persönlichen Kontos sieht die Team-Projekte nicht.',
  'If the project belongs to a team, the token must be valid for that team. A token of your personal account does not see the team’s projects.');
block('redis_protected',
  'Redis nimmt im „protected mode“ nur lokale Verbindungen an. Für einen anderen Rechner brauchst du ein Passwort (requirepass) und die passende bind-Einstellung.',
  'In “protected mode” Redis accepts only local connections. For another computer you need a password (requirepass) and the matching bind setting.');
block('mongo_ip',
  'Bei MongoDB Atlas muss die IP-Adresse deines Anschlusses in der „Network Access“-Liste stehen. Ändert sie sich, ist der Zugang wieder gesperrt.',
  'With MongoDB Atlas your connection’s IP address must be in the “Network Access” list. If it changes, access is blocked again.');
block('mongo_user',
  'Verwende einen Datenbank-Benutzer aus „Database Access“, nicht deine Atlas-Anmeldung. Sonderzeichen im Passwort müssen in der Verbindungsadresse kodiert sein.',
  'Use a database user from “Database Access”, not your Atlas login. Special characters in the password must be encoded in the connection address.');
block('pw_download',
  'Beim ersten Start lädt Playwright einen eigenen Browser herunter (mehrere hundert MB). Das dauert und braucht Internet; auf manchen Distributionen fehlen Systembibliotheken, die „npx playwright install-deps“ nachinstalliert.',
  'On the first start Playwright downloads its own browser (several hundred MB). This takes time and needs internet; on some distributions system libraries are missing, which “npx playwright install-deps” installs.');
block('pw_proxy',
  'Hinter einem Firmen-Proxy müssen die Variablen HTTPS_PROXY bzw. HTTP_PROXY gesetzt sein, sonst scheitert der Browser-Download oder das Laden der Seiten.',
  'Behind a company proxy the variables HTTPS_PROXY or HTTP_PROXY must be set, otherwise the browser download or loading pages fails.');
block('pp_chrome',
  'Puppeteer lädt einen eigenen Chrome herunter. Fehlt er oder starten Bibliotheken nicht, installiere Chromium über die Paketverwaltung und gib dessen Pfad an.',
  'Puppeteer downloads its own Chrome. If it is missing or libraries fail to start, install Chromium through the package manager and give its path.');
block('fc_credits',
  'Firecrawl braucht einen API-Schlüssel mit Guthaben. Sind die Credits aufgebraucht, kommt „Payment required“ oder „insufficient credits“.',
  'Firecrawl needs an API key with credit. When the credits are used up, “Payment required” or “insufficient credits” comes back.');
block('fs_pfad',
  'Gib die Ordner mit vollständigem Pfad an, etwa /home/name/Projekte. Der Connector sieht nur diese Ordner und nichts darüber.',
  'Give the folders with their full path, such as /home/name/Projects. The connector sees only these folders and nothing above them.');
block('fs_rechte',
  'Dein Benutzer braucht Lese- bzw. Schreibrechte auf die Ordner. Ordner anderer Benutzer oder Systemordner gehen nicht.',
  'Your user needs read or write rights on the folders. Folders of other users or system folders do not work.');
block('ev_laeuft',
  'Die Dateisuche braucht einen laufenden Suchdienst auf deinem Rechner (etwa plocate/locate oder die Desktop-Suche). Läuft er nicht, findet die Suche nichts.',
  'The file search needs a running search service on your computer (such as plocate/locate or the desktop search). If it is not running, the search finds nothing.');
block('ev_index',
  'Neue Dateien erscheinen erst, wenn der Suchindex aktualisiert wurde (bei locate etwa mit „sudo updatedb“). Ordner außerhalb des Index werden nicht gefunden.',
  'New files appear only once the search index has been updated (for locate, for example with “sudo updatedb”). Folders outside the index are not found.');
block('s3_iam',
  'Der Zugangsschlüssel braucht IAM-Rechte auf den Bucket (etwa s3:ListBucket, s3:GetObject, s3:PutObject). Fehlt ein Recht, kommt „AccessDenied“.',
  'The access key needs IAM rights on the bucket (such as s3:ListBucket, s3:GetObject, s3:PutObject). If a right is missing, “AccessDenied” comes back.');
block('s3_region',
  'Die Region muss zum Bucket passen. Bei S3-kompatiblen Anbietern brauchst du außerdem deren Adresse (Endpoint).',
  'The region must match the bucket. With S3-compatible providers you also need their address (endpoint).');
block('brave_bezahlt',
  'Die Brave Search API braucht einen API-Schlüssel mit einem Tarif, auch beim kostenlosen Tarif ist eine Anmeldung mit Zahlungsmittel nötig.',
  'The Brave Search API needs an API key with a plan; even the free plan requires signing up with a payment method.');
block('brave_aktivierung',
  'Ein neuer Schlüssel ist manchmal erst nach einigen Minuten aktiv. Kommt sofort „unauthorized“, warte kurz und versuche es erneut.',
  'A new key sometimes becomes active only after a few minutes. If “unauthorized” comes back at once, wait a moment and try again.');
block('exa_guthaben',
  'Exa braucht einen API-Schlüssel mit Guthaben. Ist es aufgebraucht, werden Suchanfragen abgelehnt.',
  'Exa needs an API key with credit. When it is used up, searches are rejected.');
block('zapier_tools',
  'Die KI sieht nur die Aktionen, die du in Zapier für den MCP-Server ausgewählt hast. Fehlt eine, füge sie dort hinzu.',
  'The AI sees only the actions you selected in Zapier for the MCP server. If one is missing, add it there.');
block('zapier_verbindung',
  'Jede Aktion braucht in Zapier eine verbundene App (etwa dein Google-Konto). Ist diese Verbindung abgelaufen, schlägt die Aktion fehl.',
  'Every action needs a connected app in Zapier (such as your Google account). If this connection has expired, the action fails.');

// ---- Which blocks each help id shows, in order.

var ASSIGN = {
  photoshop: 'ps_plugin ps_offen mcp_npx', figma: 'figma_scope figma_sichtbar mcp_npx',
  blender: 'blender_addon blender_server mcp_npx', unity: 'unity_pkg unity_offen mcp_npx',
  slack: 'slack_install slack_scopes slack_invite mcp_npx', notion: 'notion_freigabe notion_caps mcp_npx',
  obsidian: 'obsidian_vault mcp_npx', todoist: 'todoist_token mcp_npx', linear: 'linear_key mcp_npx',
  asana: 'asana_mitglied mcp_npx', monday: 'monday_token mcp_npx', trello: 'trello_keytoken mcp_npx',
  excel: 'node_installiert excel_datei mcp_npx', github: 'gh_scopes gh_sso gh_ablauf mcp_npx',
  gitlab: 'gl_scopes gl_selfhosted mcp_npx', postgres: 'pg_zugriff db_firewall mcp_npx',
  sqlite: 'sqlite_pfad sqlite_gesperrt mcp_npx', mysql: 'mysql_bind db_firewall mcp_npx',
  docker: 'docker_laeuft docker_wsl mcp_npx', supabase: 'supabase_pat supabase_rls mcp_npx',
  vercel: 'vercel_team mcp_npx', npm: 'kein_konto mcp_npx', redis: 'redis_protected db_firewall mcp_npx',
  mongodb: 'mongo_ip mongo_user mcp_npx', playwright: 'pw_download pw_proxy', puppeteer: 'pp_chrome pw_proxy mcp_npx',
  firecrawl: 'fc_credits mcp_npx', filesystem: 'fs_pfad fs_rechte mcp_npx', memory: 'kein_konto mcp_npx',
  everything: 'ev_laeuft ev_index mcp_npx', s3: 's3_iam s3_region mcp_npx', sequential: 'kein_konto mcp_npx',
  context7: 'kein_konto mcp_npx', taskmaster: 'kein_konto mcp_npx', websearch: 'brave_bezahlt brave_aktivierung mcp_npx',
  exa: 'exa_guthaben mcp_npx', zapier: 'zapier_tools zapier_verbindung mcp_npx',
  instagram: 'ig_business ig_seite ig_privat meta_token kein_echttest',
  facebook: 'fb_seite fb_rolle fb_business meta_token kein_echttest', threads: 'threads_unfertig',
  tiktok: 'tiktok_audit tiktok_entwurf tiktok_token kein_echttest', linkedin: 'li_orga li_person li_60 kein_echttest',
  reddit: 'reddit_regeln reddit_api kein_echttest', bluesky: 'bsky_app_pw bsky_dm bsky_handle kein_echttest',
  telegram: 'tg_admin tg_privacy tg_start tg_chatid',
  email_gmx: 'gmx_imap imap_aus_wieder gmx_app_pw mail_sperre mail_pw_neu kein_echttest',
  email_webde: 'webde_imap imap_aus_wieder webde_app_pw mail_sperre mail_pw_neu kein_echttest',
  email_gmail: 'gmail_app_pw gmail_admin mail_pw_neu kein_echttest',
  email_tonline: 'tonline_pw tonline_benutzer mail_pw_neu kein_echttest',
  email_yahoo: 'yahoo_app_pw yahoo_erstellung mail_pw_neu kein_echttest',
  email_icloud: 'icloud_app_pw icloud_benutzer mail_pw_neu kein_echttest',
  email_mailbox: 'mailbox_2fa mailbox_alias mail_pw_neu kein_echttest',
  email_posteo: 'posteo_schutz posteo_tls mail_pw_neu kein_echttest',
  email_ionos: 'ionos_postfach_pw ionos_weiterleitung mail_pw_neu kein_echttest',
  email_freenet: 'freenet_imap mail_pw_neu kein_echttest',
  email: 'mail_allgemein_imap mail_allgemein_app_pw mail_pw_neu kein_echttest',
  kalender_gmx: 'gmx_dav_pw dav_erst_anlegen dav_fehler kein_echttest',
  kontakte_gmx: 'gmx_dav_pw dav_erst_anlegen dav_fehler kein_echttest',
  kalender_nextcloud: 'nc_app_pw nc_url dav_fehler kein_echttest',
  kontakte_nextcloud: 'nc_app_pw nc_url dav_fehler kein_echttest',
  kalender_mailbox: 'mailbox_2fa_dav dav_erst_anlegen dav_fehler kein_echttest',
  kontakte_mailbox: 'mailbox_2fa_dav dav_erst_anlegen dav_fehler kein_echttest',
  kalender_posteo: 'posteo_dav_aktivieren posteo_benutzer_port dav_fehler kein_echttest',
  kontakte_posteo: 'posteo_dav_aktivieren posteo_benutzer_port dav_fehler kein_echttest',
  kalender_icloud: 'icloud_app_pw icloud_dav dav_fehler kein_echttest',
  kontakte_icloud: 'icloud_app_pw icloud_dav dav_fehler kein_echttest',
  kalender: 'dav_allgemein dav_erst_anlegen dav_fehler kein_echttest',
  kontakte: 'dav_allgemein dav_erst_anlegen dav_fehler kein_echttest',
  aufgaben_nextcloud: 'nc_app_pw nc_url aufgaben_liste dav_fehler kein_echttest',
  aufgaben_mailbox: 'mailbox_2fa_dav aufgaben_liste dav_fehler kein_echttest',
  aufgaben: 'dav_allgemein aufgaben_liste dav_fehler kein_echttest',
  cloud_gmx: 'gmx_dav_pw cloud_erst_oeffnen webdav_fehler kein_echttest',
  cloud_webde: 'webde_app_pw_dav cloud_erst_oeffnen webdav_fehler kein_echttest',
  cloud_magenta: 'magenta_protokoll magenta_benutzer webdav_fehler kein_echttest',
  cloud_nextcloud: 'nc_app_pw nc_url webdav_fehler kein_echttest',
  cloud_owncloud: 'nc_app_pw oc_url webdav_fehler kein_echttest',
  cloud_hetzner: 'nc_app_pw hetzner_box webdav_fehler kein_echttest',
  cloudspeicher: 'webdav_allgemein webdav_fehler kein_echttest',
  rss: 'kein_konto rss_feed', wetter: 'kein_konto wetter_ort', boerse: 'kein_konto boerse_verzoegert',
  feiertage: 'kein_konto feiertage_land', bahn: 'kein_konto bahn_auskunft',
  ki_claude: 'ki_neustart ki_claude_rechte ki_config_kaputt ki_nicht_fragen ki_kein_beweis',
  ki_chatgpt: 'ki_gpt_abo ki_gpt_welche_app ki_gpt_warum_anders ki_gpt_chatfenster ki_gpt_firewall ki_neustart ki_nicht_fragen ki_kein_beweis',
  ki_copilot: 'ki_copilot_vscode ki_neustart ki_config_kaputt ki_nicht_fragen ki_kein_beweis',
  ki_cursor: 'ki_cursor_schalter ki_neustart ki_config_kaputt ki_nicht_fragen ki_kein_beweis',
  ki_gemini: 'ki_gemini_cli ki_neustart ki_config_kaputt ki_nicht_fragen ki_kein_beweis',
  ki_codex: 'ki_codex_start ki_codex_eigen ki_gpt_freigabe ki_config_kaputt ki_nicht_fragen ki_kein_beweis',
  ki_allgemein: 'ki_neustart ki_config_kaputt ki_nicht_fragen ki_kein_beweis',
};

var CSS = '.tarvo-trouble{margin:10px 0;border:1px solid rgba(127,127,127,.35);border-radius:10px;padding:0 12px;' +
  'background:rgba(127,127,127,.06);font-size:12px}' +
  '.tarvo-trouble>summary{cursor:pointer;list-style:none;padding:8px 0;font-weight:600}' +
  '.tarvo-trouble>summary::-webkit-details-marker{display:none}' +
  '.tarvo-trouble>summary::before{content:"\\25B8";display:inline-block;margin-inline-end:6px;transition:transform .15s}' +
  '.tarvo-trouble[dir="rtl"]>summary::before{transform:scaleX(-1)}' +
  '.tarvo-trouble[open]>summary::before{transform:rotate(90deg)}' +
  '.tarvo-trouble ul{margin:0 0 10px;padding-inline-start:18px}.tarvo-trouble li{margin:4px 0;line-height:1.45}';

function currentLang() {
  return String(window._appLang || 'de').toLowerCase().split('-')[0] || 'de';
}

function addStyle() {
  if (document.getElementById('tarvo-trouble-css')) return;
  var style = document.createElement('style');
  style.id = 'tarvo-trouble-css';
  style.textContent = CSS;
  (document.head || document.documentElement).appendChild(style);
}

// In a right-to-left section, paths, file names and settings sections keep their own
// left-to-right order: the page's tarvoIsolateLtr marks them.
function blockText(key, lang) {
  var texts = Object.prototype.hasOwnProperty.call(BLOCKS, key) ? BLOCKS[key] : null;
  if (!texts) return '';
  return texts[lang] || texts.en || texts.de || '';
}

window.TARVO_TROUBLE_HTML = function (id) {
  try {
    var list = Object.prototype.hasOwnProperty.call(ASSIGN, id) ? ASSIGN[id] : '';
    if (!list) return '';
    addStyle();
    var lang = currentLang();
    var items = list.split(' ').map(function (key) { return blockText(key, lang); }).filter(Boolean)
      .map(function (text) { return '<li>' + htmlText(lang === 'ar' ? tarvoIsolateLtr(text) : text) + '</li>'; }).join('');
    var title = TITLES[lang] || TITLES.en;
    return '<details class="tarvo-trouble"' + (lang === 'ar' ? ' dir="rtl"' : '') + '><summary>' + htmlText(title) +
      '</summary><ul>' + items + '</ul></details>';
  } catch (e) {
    return '';
  }
};

window.TARVO_TROUBLE_ADD = function (lang, texts) {
  if (!lang || !texts || typeof texts !== 'object') return;
  var code = String(lang).toLowerCase();
  Object.keys(texts).forEach(function (key) {
    if (Object.prototype.hasOwnProperty.call(BLOCKS, key) && typeof texts[key] === 'string') BLOCKS[key][code] = texts[key];
  });
};
})();
