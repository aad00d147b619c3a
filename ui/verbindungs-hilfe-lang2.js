// Connection help in Spanish, French, Italian, Dutch, Portuguese and Polish: per language
// the shared app blocks, then the AI blocks, each registered through TARVO_TROUBLE_ADD when
// verbindungs-hilfe.js is loaded. Blocks not listed here show their English text.
(function () {
'use strict';

if (typeof window.TARVO_TROUBLE_ADD !== 'function') return;
var add = window.TARVO_TROUBLE_ADD;

add('es', {
  kein_echttest: 'Al conectar, Tarvo solo comprueba que el conector arranca, no que tu cuenta permita realmente el acceso. Si la IA informa más tarde de que «el inicio de sesión falló», casi siempre se debe a uno de los puntos anteriores.',
  mcp_npx: 'En la primera conexión, Tarvo descarga un paquete adicional de internet. Sin internet, detrás de un proxy de empresa o con npm bloqueado, falla con un mensaje de descarga.',
  kein_konto: 'No hace falta cuenta ni contraseña. Si aun así no funciona, casi siempre se debe a la conexión a internet o a un cortafuegos.',
  mail_pw_neu: 'Después de cada cambio de contraseña en el proveedor tienes que volver a configurar la conexión aquí: la contraseña antigua se rechaza de inmediato.',
  dav_fehler: 'Dos errores típicos: «401» significa contraseña incorrecta; normalmente se introdujo la contraseña normal en lugar de la de aplicación. «404» o «no se encontró ningún calendario» significa que la dirección o el nombre de usuario no son correctos (también mayúsculas y minúsculas).',
  webdav_fehler: 'Dos errores típicos: «401» significa contraseña incorrecta; normalmente se introdujo la contraseña normal en lugar de la de aplicación o de protocolo. «404» significa que la dirección o el nombre de usuario de la ruta no son correctos.',
  db_firewall: 'El puerto debe estar abierto en el cortafuegos. Si está cerrado, no aparece ningún error, solo una larga espera («timeout»).',
});
add('es', {
  ki_neustart: 'Tras configurarlo tienes que cerrar {APP} por completo y volver a abrirlo. Cerrar la ventana a menudo no basta: cierra {APP} también desde su icono en la bandeja del panel (la zona de estado en el borde superior o inferior de la pantalla), si tiene uno. {APP} solo lee el archivo de conexión al arrancar, no mientras funciona.',
  ki_kein_beweis: '«Conectado» aquí solo significa que Tarvo ha escrito la entrada para {APP}. Si {APP} ha llegado de verdad solo se ve en Tarvo, en la pestaña «Registro»: allí aparece cada acceso real con fecha y hora.',
  ki_nicht_fragen: 'No preguntes a {APP} si está conectado a Tarvo: las apps de IA suelen adivinar y responder mal a esas preguntas. Dale un encargo real, como «Enumera los archivos de mi Tarvo», y mira después el registro.',
  ki_config_kaputt: 'Si Tarvo indica que el archivo de configuración de {APP} no es JSON válido, Tarvo no lo modifica. Normalmente sobra una coma o hay un comentario //. Repara el archivo (al lado hay una copia que termina en .tarvo-backup) y vuelve a conectar.',
  ki_gpt_abo: 'Las conexiones propias (conectores) solo existen en ChatGPT en ciertos planes y solo con el modo de desarrollador activado en la configuración de ChatGPT. Si falta la opción «Conectores» o «Apps», tu plan no lo permite.',
  ki_gpt_welche_app: 'La dirección se introduce en ChatGPT en el navegador (chatgpt.com), no en un archivo de tu ordenador. Después la conexión también está disponible en las apps de ChatGPT con la misma cuenta.',
  ki_gpt_chatfenster: 'En la ventana de chat tienes que activar la conexión en cada conversación nueva: con el signo más o el menú de herramientas bajo el campo de texto. Si no está elegida, ChatGPT no ve tus archivos.',
  ki_gpt_warum_anders: 'ChatGPT no se ejecuta en tu ordenador, sino en los servidores de OpenAI en internet. Por eso solo ChatGPT necesita una dirección de internet para llegar a Tarvo. Esa dirección cambia cuando Tarvo se reinicia y entonces hay que sustituirla en ChatGPT.',
  ki_codex_start: 'Codex solo lee el archivo ~/.codex/config.toml al arrancar. Cierra las sesiones de Codex abiertas en la terminal y en VS Code y vuelve a iniciar Codex.',
  ki_codex_eigen: 'Tus propias entradas en ~/.codex/config.toml se conservan; Tarvo solo sustituye su sección [mcp_servers.tarvo]. La versión anterior al primer cambio está en config.toml.tarvo-backup.',
  ki_gpt_firewall: 'La dirección pasa por un túnel hacia internet. Un cortafuegos o proxy de empresa puede bloquear el túnel; entonces no aparece ninguna dirección o ChatGPT indica que no puede acceder al servidor.',
  ki_gpt_freigabe: 'Codex suele pedir tu aprobación antes de usar herramientas. Confírmala en la terminal o en la barra lateral; si no, Codex espera y parece que no llega respuesta.',
  ki_copilot_vscode: 'Copilot usa Tarvo solo en el modo agente del chat de Visual Studio Code. Cambia el chat a «Agent» arriba y activa el servidor «tarvo» en la lista de herramientas. El archivo es ~/.config/Code/User/mcp.json.',
  ki_gemini_cli: 'Gemini CLI es un programa para la terminal. Cierra la sesión abierta y vuelve a iniciar «gemini»; con «/mcp» ves si «tarvo» se ha cargado. El archivo es ~/.gemini/settings.json.',
  ki_cursor_schalter: 'En Cursor el servidor «tarvo» debe estar activado en la configuración, en «MCP» o «Tools & Integrations». Un punto rojo ahí significa que Cursor no pudo iniciar Tarvo. El archivo es ~/.cursor/mcp.json.',
  ki_claude_rechte: 'Claude Desktop pregunta en el primer acceso si puede usar las herramientas de Tarvo. Elige «Permitir siempre»; si no, preguntará en cada paso. El archivo es ~/.config/Claude/claude_desktop_config.json.',
});

add('fr', {
  kein_echttest: 'Lors de la connexion, Tarvo vérifie seulement que le connecteur démarre, pas que ton compte autorise vraiment l’accès. Si l’IA signale plus tard « échec de connexion », c’est presque toujours l’un des points ci-dessus.',
  mcp_npx: 'À la première connexion, Tarvo télécharge un paquet complémentaire depuis Internet. Sans Internet, derrière un proxy d’entreprise ou si npm est bloqué, cela échoue avec un message de téléchargement.',
  kein_konto: 'Aucun compte ni mot de passe nécessaire. Si cela ne marche quand même pas, c’est presque toujours la connexion Internet ou un pare-feu.',
  mail_pw_neu: 'Après chaque changement de mot de passe chez le fournisseur, tu dois reconfigurer la connexion ici : l’ancien mot de passe est refusé immédiatement.',
  dav_fehler: 'Deux erreurs typiques : « 401 » signifie mot de passe incorrect – le plus souvent le mot de passe normal a été saisi au lieu du mot de passe d’application. « 404 » ou « aucun calendrier trouvé » signifie que l’adresse ou le nom d’utilisateur est faux (majuscules et minuscules comprises).',
  webdav_fehler: 'Deux erreurs typiques : « 401 » signifie mot de passe incorrect – le plus souvent le mot de passe normal a été saisi au lieu du mot de passe d’application ou de protocole. « 404 » signifie que l’adresse ou le nom d’utilisateur dans le chemin est faux.',
  db_firewall: 'Le port doit être ouvert dans le pare-feu. S’il est fermé, il n’y a pas de message d’erreur, seulement une longue attente (« timeout »).',
});
add('fr', {
  ki_neustart: 'Après la configuration, tu dois quitter complètement {APP} et le relancer. Fermer la fenêtre ne suffit souvent pas : quitte aussi {APP} depuis son icône dans la zone de notification du panneau (en haut ou en bas de l’écran), s’il en a une. {APP} ne lit le fichier de connexion qu’au démarrage, pas pendant qu’il tourne.',
  ki_kein_beweis: '« Connecté » signifie seulement ici que Tarvo a écrit l’entrée pour {APP}. Que {APP} soit vraiment arrivé, tu ne le vois que dans Tarvo, sous l’onglet « Journal » : chaque accès réel y apparaît avec l’heure.',
  ki_nicht_fragen: 'Ne demande pas à {APP} s’il est connecté à Tarvo : les applications d’IA devinent souvent et répondent faux à ce genre de question. Donne-lui plutôt une vraie tâche, comme « Liste les fichiers de mon Tarvo », puis regarde le journal.',
  ki_config_kaputt: 'Si Tarvo signale que le fichier de configuration de {APP} n’est pas un JSON valide, Tarvo ne le modifie pas. Le plus souvent il y a une virgule en trop ou un commentaire //. Répare le fichier (une copie se terminant par .tarvo-backup se trouve à côté) et reconnecte.',
  ki_gpt_abo: 'Les connexions personnelles (connecteurs) n’existent dans ChatGPT que pour certains abonnements et seulement si le mode développeur est activé dans les paramètres de ChatGPT. Si l’option « Connecteurs » ou « Apps » manque, ton abonnement ne le permet pas.',
  ki_gpt_welche_app: 'L’adresse se saisit dans ChatGPT dans le navigateur (chatgpt.com), pas dans un fichier de ton ordinateur. Ensuite la connexion est aussi disponible dans les applications ChatGPT connectées au même compte.',
  ki_gpt_chatfenster: 'Dans la fenêtre de discussion, tu dois activer la connexion pour chaque nouvelle conversation : via le signe plus ou le menu des outils sous le champ de saisie. Si elle n’y est pas choisie, ChatGPT ne voit pas tes fichiers.',
  ki_gpt_warum_anders: 'ChatGPT ne tourne pas sur ton ordinateur mais chez OpenAI sur Internet. C’est pourquoi seul ChatGPT a besoin d’une adresse Internet pour joindre Tarvo. Cette adresse change quand Tarvo redémarre – il faut alors la remplacer dans ChatGPT.',
  ki_codex_start: 'Codex ne lit le fichier ~/.codex/config.toml qu’au démarrage. Termine les sessions Codex ouvertes dans le terminal et dans VS Code, puis relance Codex.',
  ki_codex_eigen: 'Tes propres entrées dans ~/.codex/config.toml sont conservées ; Tarvo remplace seulement sa section [mcp_servers.tarvo]. La version d’avant la première modification est dans config.toml.tarvo-backup.',
  ki_gpt_firewall: 'L’adresse passe par un tunnel vers Internet. Un pare-feu ou un proxy d’entreprise peut bloquer ce tunnel ; alors aucune adresse n’apparaît ou ChatGPT signale que le serveur est injoignable.',
  ki_gpt_freigabe: 'Codex demande souvent ton accord avant d’utiliser un outil. Confirme la demande dans le terminal ou la barre latérale, sinon Codex attend et on croit qu’aucune réponse ne vient.',
  ki_copilot_vscode: 'Copilot n’utilise Tarvo que dans le mode agent du chat de Visual Studio Code. Passe le chat sur « Agent » en haut et active le serveur « tarvo » dans la liste des outils. Le fichier est ~/.config/Code/User/mcp.json.',
  ki_gemini_cli: 'Gemini CLI est un programme pour le terminal. Termine la session en cours et relance « gemini » ; « /mcp » montre si « tarvo » a été chargé. Le fichier est ~/.gemini/settings.json.',
  ki_cursor_schalter: 'Dans Cursor, le serveur « tarvo » doit être activé dans les paramètres sous « MCP » ou « Tools & Integrations ». Un point rouge signifie que Cursor n’a pas pu démarrer Tarvo. Le fichier est ~/.cursor/mcp.json.',
  ki_claude_rechte: 'Au premier accès, Claude Desktop demande s’il peut utiliser les outils de Tarvo. Choisis « Toujours autoriser », sinon il redemandera à chaque étape. Le fichier est ~/.config/Claude/claude_desktop_config.json.',
});

add('it', {
  kein_echttest: 'Durante il collegamento Tarvo controlla solo che il connettore si avvii, non che il tuo account consenta davvero l’accesso. Se più tardi l’IA segnala «accesso non riuscito», quasi sempre dipende da uno dei punti sopra.',
  mcp_npx: 'Al primo collegamento Tarvo scarica un pacchetto aggiuntivo da Internet. Senza Internet, dietro un proxy aziendale o con npm bloccato, fallisce con un messaggio di download.',
  kein_konto: 'Non servono account né password. Se comunque non funziona, quasi sempre dipende dalla connessione a Internet o da un firewall.',
  mail_pw_neu: 'Dopo ogni cambio di password presso il provider devi configurare di nuovo il collegamento qui: la vecchia password viene rifiutata subito.',
  dav_fehler: 'Due errori tipici: «401» significa password errata – di solito è stata inserita la password normale invece della password per app. «404» o «nessun calendario trovato» significa che indirizzo o nome utente non sono corretti (anche maiuscole e minuscole).',
  webdav_fehler: 'Due errori tipici: «401» significa password errata – di solito è stata inserita la password normale invece di quella per app o di protocollo. «404» significa che l’indirizzo o il nome utente nel percorso non è corretto.',
  db_firewall: 'La porta deve essere aperta nel firewall. Se è chiusa non compare alcun errore, solo una lunga attesa («timeout»).',
});
add('it', {
  ki_neustart: 'Dopo la configurazione devi chiudere completamente {APP} e riavviarlo. Chiudere la finestra spesso non basta: chiudi {APP} anche dalla sua icona nell’area di notifica del pannello (in alto o in basso sullo schermo), se ne ha una. {APP} legge il file di collegamento solo all’avvio, non mentre è in funzione.',
  ki_kein_beweis: '«Collegato» qui significa solo che Tarvo ha scritto la voce per {APP}. Se {APP} è davvero arrivato si vede solo in Tarvo, nella scheda «Registro»: lì compare ogni accesso reale con data e ora.',
  ki_nicht_fragen: 'Non chiedere a {APP} se è collegato a Tarvo: le app di IA spesso tirano a indovinare e rispondono in modo sbagliato. Dagli invece un compito reale, come «Elenca i file nel mio Tarvo», e poi guarda il registro.',
  ki_config_kaputt: 'Se Tarvo segnala che il file di impostazioni di {APP} non è JSON valido, Tarvo non lo modifica. Di solito c’è una virgola di troppo o un commento //. Ripara il file (accanto c’è una copia che termina con .tarvo-backup) e collega di nuovo.',
  ki_gpt_abo: 'In ChatGPT i collegamenti propri (connettori) esistono solo con alcuni piani e solo con la modalità sviluppatore attiva nelle impostazioni di ChatGPT. Se manca la voce «Connettori» o «App», il tuo piano non lo consente.',
  ki_gpt_welche_app: 'L’indirizzo si inserisce in ChatGPT nel browser (chatgpt.com), non in un file del tuo computer. Dopo, il collegamento è disponibile anche nelle app di ChatGPT con lo stesso account.',
  ki_gpt_chatfenster: 'Nella finestra della chat devi attivare il collegamento per ogni nuova conversazione: con il segno più o il menu degli strumenti sotto il campo di testo. Se lì non è selezionato, ChatGPT non vede i tuoi file.',
  ki_gpt_warum_anders: 'ChatGPT non gira sul tuo computer, ma presso OpenAI su Internet. Per questo solo ChatGPT ha bisogno di un indirizzo Internet per raggiungere Tarvo. Questo indirizzo cambia quando Tarvo viene riavviato: allora va sostituito in ChatGPT.',
  ki_codex_start: 'Codex legge il file ~/.codex/config.toml solo all’avvio. Chiudi le sessioni di Codex aperte nel terminale e in VS Code e riavvia Codex.',
  ki_codex_eigen: 'Le tue voci in ~/.codex/config.toml restano; Tarvo sostituisce solo la propria sezione [mcp_servers.tarvo]. La versione precedente alla prima modifica è in config.toml.tarvo-backup.',
  ki_gpt_firewall: 'L’indirizzo passa attraverso un tunnel verso Internet. Un firewall o un proxy aziendale può bloccare il tunnel; allora non compare alcun indirizzo oppure ChatGPT segnala che il server non è raggiungibile.',
  ki_gpt_freigabe: 'Codex chiede spesso la tua approvazione prima di usare uno strumento. Conferma la richiesta nel terminale o nella barra laterale, altrimenti Codex aspetta e sembra che non arrivi risposta.',
  ki_copilot_vscode: 'Copilot usa Tarvo solo nella modalità agente della chat di Visual Studio Code. Imposta la chat su «Agent» in alto e abilita il server «tarvo» nell’elenco degli strumenti. Il file è ~/.config/Code/User/mcp.json.',
  ki_gemini_cli: 'Gemini CLI è un programma per il terminale. Chiudi la sessione in corso e riavvia «gemini»; con «/mcp» vedi se «tarvo» è stato caricato. Il file è ~/.gemini/settings.json.',
  ki_cursor_schalter: 'In Cursor il server «tarvo» deve essere attivo nelle impostazioni, in «MCP» o «Tools & Integrations». Un punto rosso indica che Cursor non è riuscito ad avviare Tarvo. Il file è ~/.cursor/mcp.json.',
  ki_claude_rechte: 'Al primo accesso Claude Desktop chiede se può usare gli strumenti di Tarvo. Scegli «Consenti sempre», altrimenti lo chiederà a ogni passo. Il file è ~/.config/Claude/claude_desktop_config.json.',
});

add('nl', {
  kein_echttest: 'Bij het verbinden controleert Tarvo alleen of de connector start – niet of je account de toegang echt toestaat. Meldt de AI later "inloggen mislukt", dan ligt het bijna altijd aan een van de punten hierboven.',
  mcp_npx: 'Bij de eerste verbinding downloadt Tarvo een extra pakket van internet. Zonder internet, achter een bedrijfsproxy of met geblokkeerde npm mislukt dat met een downloadmelding.',
  kein_konto: 'Geen account en geen wachtwoord nodig. Lukt het toch niet, dan ligt het bijna altijd aan de internetverbinding of een firewall.',
  mail_pw_neu: 'Na elke wachtwoordwijziging bij de aanbieder moet je de verbinding hier opnieuw instellen – het oude wachtwoord wordt meteen geweigerd.',
  dav_fehler: 'Twee typische fouten: "401" betekent een verkeerd wachtwoord – meestal is het gewone wachtwoord ingevuld in plaats van het app-wachtwoord. "404" of "geen agenda gevonden" betekent dat het adres of de gebruikersnaam niet klopt (ook hoofdletters en kleine letters).',
  webdav_fehler: 'Twee typische fouten: "401" betekent een verkeerd wachtwoord – meestal is het gewone wachtwoord ingevuld in plaats van het app- of protocolwachtwoord. "404" betekent dat het adres of de gebruikersnaam in het pad niet klopt.',
  db_firewall: 'De poort moet in de firewall open staan. Is hij dicht, dan komt er geen foutmelding, alleen een lange wachttijd ("timeout").',
});
add('nl', {
  ki_neustart: 'Na het instellen moet je {APP} helemaal afsluiten en opnieuw starten. Alleen het venster sluiten is vaak niet genoeg – sluit {APP} ook af via het pictogram in het systeemvak van het paneel (boven- of onderrand van het scherm), als het daar een heeft. {APP} leest het verbindingsbestand alleen bij het starten, niet tijdens het draaien.',
  ki_kein_beweis: '"Verbonden" betekent hier alleen: Tarvo heeft de regel voor {APP} geschreven. Of {APP} echt is aangekomen, zie je alleen in Tarvo op het tabblad "Logboek" – daar verschijnt elke echte toegang met tijdstip.',
  ki_nicht_fragen: 'Vraag {APP} niet of het met Tarvo verbonden is – AI-apps gokken bij zulke vragen vaak en antwoorden verkeerd. Geef in plaats daarvan een echte opdracht, zoals "Noem de bestanden in mijn Tarvo", en kijk daarna in het logboek.',
  ki_config_kaputt: 'Meldt Tarvo dat het instellingenbestand van {APP} geen geldige JSON is, dan verandert Tarvo het niet. Meestal staat er een komma te veel in of een //-opmerking. Herstel het bestand (een reservekopie met de extensie .tarvo-backup staat ernaast) en verbind opnieuw.',
  ki_gpt_abo: 'Eigen verbindingen (connectors) zijn er in ChatGPT alleen bij bepaalde abonnementen en alleen als de ontwikkelaarsmodus in de ChatGPT-instellingen aan staat. Ontbreekt het onderdeel "Connectors" of "Apps", dan staat je abonnement het niet toe.',
  ki_gpt_welche_app: 'Het adres vul je in ChatGPT in de browser in (chatgpt.com), niet in een bestand op je computer. Daarna is de verbinding ook beschikbaar in de ChatGPT-apps die met hetzelfde account zijn aangemeld.',
  ki_gpt_chatfenster: 'In het chatvenster moet je de verbinding voor elk nieuw gesprek aanzetten: via het plusteken of het gereedschapsmenu onder het invoerveld. Is ze daar niet gekozen, dan ziet ChatGPT je bestanden niet.',
  ki_gpt_warum_anders: 'ChatGPT draait niet op je computer, maar bij OpenAI op internet. Daarom heeft alleen ChatGPT een internetadres nodig om Tarvo te bereiken. Dit adres verandert als Tarvo opnieuw start – dan moet het in ChatGPT worden vervangen.',
  ki_codex_start: 'Codex leest het bestand ~/.codex/config.toml alleen bij het starten. Sluit lopende Codex-sessies in de terminal en in VS Code af en start Codex opnieuw.',
  ki_codex_eigen: 'Eigen regels in ~/.codex/config.toml blijven staan; Tarvo vervangt alleen zijn eigen sectie [mcp_servers.tarvo]. De versie van voor de eerste wijziging staat in config.toml.tarvo-backup.',
  ki_gpt_firewall: 'Het adres loopt via een tunnel naar internet. Een bedrijfsfirewall of proxy kan de tunnel blokkeren; dan verschijnt er geen adres of meldt ChatGPT dat de server niet bereikbaar is.',
  ki_gpt_freigabe: 'Codex vraagt vaak om je toestemming voordat het een hulpmiddel gebruikt. Bevestig het verzoek in de terminal of de zijbalk, anders wacht Codex en lijkt het alsof er geen antwoord komt.',
  ki_copilot_vscode: 'Copilot gebruikt Tarvo alleen in de agentmodus van de chat in Visual Studio Code. Zet de chat bovenaan op "Agent" en schakel de server "tarvo" in de lijst met hulpmiddelen in. Het bestand is ~/.config/Code/User/mcp.json.',
  ki_gemini_cli: 'Gemini CLI is een programma voor de terminal. Sluit een lopende sessie af en start "gemini" opnieuw; met "/mcp" zie je of "tarvo" is geladen. Het bestand is ~/.gemini/settings.json.',
  ki_cursor_schalter: 'In Cursor moet de server "tarvo" in de instellingen onder "MCP" of "Tools & Integrations" aan staan. Een rode stip daar betekent dat Cursor Tarvo niet kon starten. Het bestand is ~/.cursor/mcp.json.',
  ki_claude_rechte: 'Claude Desktop vraagt bij de eerste toegang of het de hulpmiddelen van Tarvo mag gebruiken. Kies "Altijd toestaan", anders vraagt het bij elke stap opnieuw. Het bestand is ~/.config/Claude/claude_desktop_config.json.',
});

add('pt', {
  kein_echttest: 'Ao ligar, o Tarvo só verifica se o conector arranca – não se a tua conta permite realmente o acesso. Se mais tarde a IA indicar «falha no início de sessão», quase sempre se deve a um dos pontos acima.',
  mcp_npx: 'Na primeira ligação, o Tarvo descarrega um pacote adicional da internet. Sem internet, atrás de um proxy empresarial ou com o npm bloqueado, isto falha com uma mensagem de transferência.',
  kein_konto: 'Não é preciso conta nem palavra-passe. Se mesmo assim não funcionar, quase sempre se deve à ligação à internet ou a uma firewall.',
  mail_pw_neu: 'Depois de cada alteração de palavra-passe no fornecedor tens de configurar novamente a ligação aqui – a palavra-passe antiga é recusada de imediato.',
  dav_fehler: 'Dois erros típicos: «401» significa palavra-passe errada – normalmente foi introduzida a palavra-passe normal em vez da de aplicação. «404» ou «nenhum calendário encontrado» significa que o endereço ou o nome de utilizador não estão certos (incluindo maiúsculas e minúsculas).',
  webdav_fehler: 'Dois erros típicos: «401» significa palavra-passe errada – normalmente foi introduzida a palavra-passe normal em vez da de aplicação ou de protocolo. «404» significa que o endereço ou o nome de utilizador no caminho não está certo.',
  db_firewall: 'A porta tem de estar aberta na firewall. Se estiver fechada, não aparece mensagem de erro, apenas uma longa espera («timeout»).',
});
add('pt', {
  ki_neustart: 'Depois de configurar tens de fechar o {APP} por completo e voltar a abri-lo. Fechar só a janela muitas vezes não chega – fecha o {APP} também pelo ícone na área de notificação do painel (na margem superior ou inferior do ecrã), se tiver um. O {APP} só lê o ficheiro de ligação ao arrancar, não enquanto está a funcionar.',
  ki_kein_beweis: '«Ligado» aqui só significa que o Tarvo escreveu a entrada para o {APP}. Se o {APP} chegou mesmo, só se vê no Tarvo, no separador «Registo» – aí aparece cada acesso real com data e hora.',
  ki_nicht_fragen: 'Não perguntes ao {APP} se está ligado ao Tarvo – as apps de IA costumam adivinhar e responder mal a essas perguntas. Dá-lhe antes uma tarefa real, como «Lista os ficheiros do meu Tarvo», e depois consulta o registo.',
  ki_config_kaputt: 'Se o Tarvo indicar que o ficheiro de definições do {APP} não é JSON válido, o Tarvo não o altera. Normalmente tem uma vírgula a mais ou um comentário //. Repara o ficheiro (ao lado está uma cópia terminada em .tarvo-backup) e volta a ligar.',
  ki_gpt_abo: 'As ligações próprias (conectores) só existem no ChatGPT em certos planos e apenas com o modo de programador ativado nas definições do ChatGPT. Se faltar a opção «Conectores» ou «Apps», o teu plano não o permite.',
  ki_gpt_welche_app: 'O endereço é introduzido no ChatGPT no navegador (chatgpt.com), não num ficheiro do teu computador. Depois, a ligação também fica disponível nas apps do ChatGPT com a mesma conta.',
  ki_gpt_chatfenster: 'Na janela de conversa tens de ativar a ligação em cada nova conversa: pelo sinal de mais ou pelo menu de ferramentas por baixo do campo de texto. Se não estiver escolhida, o ChatGPT não vê os teus ficheiros.',
  ki_gpt_warum_anders: 'O ChatGPT não corre no teu computador, mas na OpenAI, na internet. Por isso só o ChatGPT precisa de um endereço de internet para chegar ao Tarvo. Esse endereço muda quando o Tarvo é reiniciado – e então tem de ser substituído no ChatGPT.',
  ki_codex_start: 'O Codex só lê o ficheiro ~/.codex/config.toml ao arrancar. Termina as sessões do Codex abertas no terminal e no VS Code e inicia o Codex de novo.',
  ki_codex_eigen: 'As tuas próprias entradas em ~/.codex/config.toml mantêm-se; o Tarvo só substitui a sua secção [mcp_servers.tarvo]. A versão anterior à primeira alteração está em config.toml.tarvo-backup.',
  ki_gpt_firewall: 'O endereço passa por um túnel para a internet. Uma firewall ou proxy empresarial pode bloquear o túnel; então não aparece nenhum endereço ou o ChatGPT indica que não consegue contactar o servidor.',
  ki_gpt_freigabe: 'O Codex pede muitas vezes a tua aprovação antes de usar ferramentas. Confirma o pedido no terminal ou na barra lateral; caso contrário, o Codex fica à espera e parece que não vem resposta.',
  ki_copilot_vscode: 'O Copilot só usa o Tarvo no modo de agente do chat do Visual Studio Code. Muda o chat para «Agent» em cima e ativa o servidor «tarvo» na lista de ferramentas. O ficheiro é ~/.config/Code/User/mcp.json.',
  ki_gemini_cli: 'O Gemini CLI é um programa para o terminal. Termina a sessão em curso e inicia «gemini» de novo; com «/mcp» vês se o «tarvo» foi carregado. O ficheiro é ~/.gemini/settings.json.',
  ki_cursor_schalter: 'No Cursor, o servidor «tarvo» tem de estar ativado nas definições, em «MCP» ou «Tools & Integrations». Um ponto vermelho aí significa que o Cursor não conseguiu iniciar o Tarvo. O ficheiro é ~/.cursor/mcp.json.',
  ki_claude_rechte: 'No primeiro acesso, o Claude Desktop pergunta se pode usar as ferramentas do Tarvo. Escolhe «Permitir sempre»; caso contrário, volta a perguntar a cada passo. O ficheiro é ~/.config/Claude/claude_desktop_config.json.',
});

add('pl', {
  kein_echttest: 'Przy łączeniu Tarvo sprawdza tylko, czy konektor się uruchamia – nie, czy Twoje konto naprawdę pozwala na dostęp. Jeśli AI zgłosi później „logowanie nie powiodło się”, prawie zawsze chodzi o jeden z punktów powyżej.',
  mcp_npx: 'Przy pierwszym połączeniu Tarvo pobiera z internetu dodatkowy pakiet. Bez internetu, za firmowym proxy albo przy zablokowanym npm kończy się to komunikatem o błędzie pobierania.',
  kein_konto: 'Nie trzeba konta ani hasła. Jeśli mimo to nie działa, prawie zawsze winne jest połączenie z internetem albo zapora.',
  mail_pw_neu: 'Po każdej zmianie hasła u dostawcy trzeba tu ponownie skonfigurować połączenie – stare hasło jest od razu odrzucane.',
  dav_fehler: 'Dwa typowe błędy: „401” oznacza złe hasło – zwykle wpisano zwykłe hasło zamiast hasła aplikacji. „404” albo „nie znaleziono kalendarza” oznacza, że adres lub nazwa użytkownika są niepoprawne (liczy się też wielkość liter).',
  webdav_fehler: 'Dwa typowe błędy: „401” oznacza złe hasło – zwykle wpisano zwykłe hasło zamiast hasła aplikacji lub protokołu. „404” oznacza, że adres albo nazwa użytkownika w ścieżce jest niepoprawna.',
  db_firewall: 'Port musi być otwarty w zaporze. Jeśli jest zamknięty, nie ma komunikatu o błędzie, tylko długie oczekiwanie („timeout”).',
});
add('pl', {
  ki_neustart: 'Po skonfigurowaniu trzeba całkowicie zamknąć {APP} i uruchomić ponownie. Samo zamknięcie okna często nie wystarcza – zamknij {APP} także przez jego ikonę w zasobniku panelu (obszar stanu na górnej lub dolnej krawędzi ekranu), jeśli ją ma. {APP} czyta plik połączenia tylko przy starcie, nie w trakcie pracy.',
  ki_kein_beweis: '„Połączono” oznacza tu tylko, że Tarvo zapisał wpis dla {APP}. Czy {APP} naprawdę dotarł, widać wyłącznie w Tarvo na karcie „Dziennik” – tam pojawia się każdy prawdziwy dostęp z godziną.',
  ki_nicht_fragen: 'Nie pytaj {APP}, czy jest połączony z Tarvo – aplikacje AI przy takich pytaniach często zgadują i odpowiadają błędnie. Daj mu prawdziwe zadanie, np. „Wypisz pliki w moim Tarvo”, a potem zajrzyj do dziennika.',
  ki_config_kaputt: 'Jeśli Tarvo zgłasza, że plik ustawień {APP} nie jest poprawnym JSON-em, Tarvo go nie zmienia. Najczęściej jest w nim przecinek za dużo albo komentarz //. Napraw plik (obok leży kopia z końcówką .tarvo-backup) i połącz ponownie.',
  ki_gpt_abo: 'Własne połączenia (konektory) są w ChatGPT dostępne tylko w niektórych planach i tylko przy włączonym trybie dewelopera w ustawieniach ChatGPT. Jeśli brakuje pozycji „Konektory” lub „Aplikacje”, Twój plan na to nie pozwala.',
  ki_gpt_welche_app: 'Adres wpisuje się w ChatGPT w przeglądarce (chatgpt.com), a nie w pliku na komputerze. Potem połączenie jest dostępne także w aplikacjach ChatGPT zalogowanych na to samo konto.',
  ki_gpt_chatfenster: 'W oknie czatu trzeba włączyć połączenie w każdej nowej rozmowie: przez znak plus lub menu narzędzi pod polem tekstowym. Jeśli nie jest tam wybrane, ChatGPT nie widzi Twoich plików.',
  ki_gpt_warum_anders: 'ChatGPT nie działa na Twoim komputerze, tylko w OpenAI w internecie. Dlatego tylko ChatGPT potrzebuje adresu internetowego, przez który dociera do Tarvo. Ten adres zmienia się po ponownym uruchomieniu Tarvo – wtedy trzeba go podmienić w ChatGPT.',
  ki_codex_start: 'Codex czyta plik ~/.codex/config.toml tylko przy starcie. Zakończ otwarte sesje Codex w terminalu i w VS Code, a potem uruchom Codex ponownie.',
  ki_codex_eigen: 'Twoje własne wpisy w ~/.codex/config.toml zostają; Tarvo zastępuje tylko swoją sekcję [mcp_servers.tarvo]. Wersja sprzed pierwszej zmiany jest w config.toml.tarvo-backup.',
  ki_gpt_firewall: 'Adres prowadzi przez tunel do internetu. Firmowa zapora lub proxy może blokować tunel; wtedy adres się nie pojawia albo ChatGPT zgłasza, że serwer jest nieosiągalny.',
  ki_gpt_freigabe: 'Codex często prosi o zgodę przed użyciem narzędzia. Potwierdź prośbę w terminalu lub na pasku bocznym, inaczej Codex czeka i wygląda, jakby nie było odpowiedzi.',
  ki_copilot_vscode: 'Copilot korzysta z Tarvo tylko w trybie agenta czatu w Visual Studio Code. Przełącz czat u góry na „Agent” i włącz serwer „tarvo” na liście narzędzi. Plik to ~/.config/Code/User/mcp.json.',
  ki_gemini_cli: 'Gemini CLI to program do terminala. Zakończ bieżącą sesję i uruchom „gemini” ponownie; „/mcp” pokazuje, czy „tarvo” zostało wczytane. Plik to ~/.gemini/settings.json.',
  ki_cursor_schalter: 'W Cursorze serwer „tarvo” musi być włączony w ustawieniach w sekcji „MCP” lub „Tools & Integrations”. Czerwona kropka oznacza, że Cursor nie mógł uruchomić Tarvo. Plik to ~/.cursor/mcp.json.',
  ki_claude_rechte: 'Przy pierwszym dostępie Claude Desktop pyta, czy może używać narzędzi Tarvo. Wybierz „Zawsze zezwalaj”, inaczej zapyta przy każdym kroku. Plik to ~/.config/Claude/claude_desktop_config.json.',
});
})();
