// Own AI connections in the AI drawer: MCP programs outside the built-in list (Hermes
// Agent, Cline, Windsurf, LM Studio, Continue, Zed, Jan, LibreChat or any other). The
// section "Weitere KI-Apps" below the AI list shows each connection with pause, guide and
// remove; the wizard picks a template, asks for the program's configuration file and
// writes the entry through write_custom_mcp_config; when that cannot be done it shows the
// entry to paste by hand. The list lives only in this page's local storage
// ("tarvo_custom_ki_v1"), the executable's path once found under "tarvo_exe_path_v1".
// Names, paths and the entry text are drawn as text; the handlers are window globals
// (_kcxStart … _kcxToggle) so that the catalog module can wrap them.
(function () {
'use strict';

var STORE_KEY = 'tarvo_custom_ki_v1';
var EXE_KEY = 'tarvo_exe_path_v1';
var EXE_PLACEHOLDER = '/usr/bin/tarvo';
var EXE_CANDIDATES = ['/usr/bin/tarvo', '/usr/local/bin/tarvo', '/opt/tarvo/tarvo'];

// The templates, the free one last. Paths: "~" and "$HOME" stand for the home folder,
// "$XDG_CONFIG_HOME" for the configuration folder (the backend expands them the same way).
var TEMPLATES = [
  { id: 'hermes', name: 'Hermes Agent', vendor: 'Nous Research', fmt: 'yaml', key: 'mcp_servers', extra: '', after: 'reload',
    path: '~/.hermes/config.yaml', note: 'cx_note_yaml' },
  { id: 'cline', name: 'Cline', vendor: 'Cline', fmt: 'json', key: 'mcpServers', extra: 'cline', after: 'restart',
    path: '$XDG_CONFIG_HOME/Code/User/globalStorage/saoudrizwan.claude-dev/settings/cline_mcp_settings.json', note: 'cx_note_ui' },
  { id: 'windsurf', name: 'Windsurf', vendor: 'Cognition', fmt: 'json', key: 'mcpServers', extra: '', after: 'window',
    path: '~/.codeium/windsurf/mcp_config.json' },
  { id: 'lmstudio', name: 'LM Studio', vendor: 'Element Labs', fmt: 'json', key: 'mcpServers', extra: '', after: 'none',
    path: '~/.lmstudio/mcp.json' },
  { id: 'continue', name: 'Continue', vendor: 'Continue', fmt: 'yamlList', key: 'mcpServers', extra: '', after: 'none',
    path: '~/.continue/config.yaml', note: 'cx_note_yaml' },
  { id: 'zed', name: 'Zed', vendor: 'Zed Industries', fmt: 'json', key: 'context_servers', extra: 'env', after: 'none',
    path: '$XDG_CONFIG_HOME/zed/settings.json' },
  { id: 'jan', name: 'Jan', vendor: 'Menlo Research', fmt: 'json', key: 'mcpServers', extra: 'jan', after: 'restart',
    path: '$XDG_CONFIG_HOME/Jan/data/mcp_config.json' },
  { id: 'librechat', name: 'LibreChat', vendor: 'LibreChat', fmt: 'yaml', key: 'mcpServers', extra: 'stdio', after: 'restart',
    path: 'librechat.yaml', note: 'cx_note_selfhost' },
  { id: 'other', name: '', vendor: '', fmt: 'json', key: 'mcpServers', extra: '', after: 'restart', path: '' },
];

// ---- Texts

var KEYS = ['cx_title', 'cx_explain', 'cx_other', 'cx_other_sub', 'cx_none', 'cx_add', 'cx_guide', 'cx_remove', 'cx_pause',
  'cx_resume', 'cx_name', 'cx_name_taken', 'cx_name_empty', 'cx_step1', 'cx_step2', 'cx_pick_file', 'cx_copy_path',
  'cx_note_yaml', 'cx_note_ui', 'cx_note_selfhost', 'cx_after_reload', 'cx_after_window', 'cx_after_none', 'cx_after_restart',
  'cx_backup_note', 'cx_write', 'cx_cancel', 'cx_manual', 'cx_file_needed', 'cx_written', 'cx_manual_hint', 'cx_step_paste',
  'cx_copy', 'cx_copied', 'cx_save', 'cx_saved', 'cx_exe_missing', 'cx_exe_hint', 'cx_exe_pick', 'cx_exe_wrong', 'cx_exe_ok',
  'cx_remove_q', 'cx_removed', 'cx_writing'];

var TEXTS = {
  de: {
    cx_title: 'Weitere KI-Apps',
    cx_explain: 'Auch andere Programme, die MCP beherrschen, können Tarvo nutzen. Tarvo trägt sich in deren Einstellungsdatei ein.',
    cx_other: 'Andere App', cx_other_sub: 'eigene Verbindung', cx_none: 'Noch keine weitere KI-App verbunden.',
    cx_add: '+ KI-App hinzufügen', cx_guide: 'Anleitung', cx_remove: 'Entfernen', cx_pause: 'Pause', cx_resume: 'Fortsetzen',
    cx_name: 'Name der App', cx_name_taken: 'Diesen Namen gibt es schon. Bitte einen anderen wählen.',
    cx_name_empty: 'Bitte einen Namen eingeben.',
    cx_step1: 'Schritt 1: Einstellungsdatei der App', cx_step2: 'Schritt 2: Danach',
    cx_pick_file: 'Andere Datei wählen …', cx_copy_path: 'Pfad kopieren',
    cx_note_yaml: 'Diese App nutzt eine YAML-Datei. Tarvo fügt seinen Eintrag dort ein und lässt alles andere, wie es ist.',
    cx_note_ui: 'Du kannst den Eintrag auch in der App selbst unter „MCP-Server“ bearbeiten.',
    cx_note_selfhost: 'LibreChat läuft auf deinem eigenen Server: wähle die Datei librechat.yaml im Ordner deiner Installation.',
    cx_after_reload: 'Danach in der App die Einstellungen neu laden (oder die App neu starten).',
    cx_after_window: 'Danach in der App das Fenster neu laden (Befehl „Reload Window“).',
    cx_after_none: 'Die App übernimmt den Eintrag von selbst – nichts weiter zu tun.',
    cx_after_restart: 'Danach die App vollständig beenden und neu starten.',
    cx_backup_note: 'Vor der ersten Änderung legt Tarvo eine Sicherung mit der Endung .tarvo-backup neben die Datei.',
    cx_write: 'Jetzt eintragen', cx_cancel: 'Abbrechen', cx_manual: 'Lieber selbst einfügen',
    cx_file_needed: 'Bitte zuerst die Einstellungsdatei der App wählen.', cx_written: '$1 eingetragen.',
    cx_manual_hint: 'Tarvo konnte die Datei nicht sicher ändern. Bitte den Eintrag unten selbst einfügen.',
    cx_step_paste: 'Füge diesen Eintrag in die Einstellungsdatei der App ein:', cx_copy: 'Kopieren', cx_copied: 'Kopiert',
    cx_save: 'Ich habe es eingefügt', cx_saved: '$1 gespeichert.',
    cx_exe_missing: 'Tarvo weiß noch nicht, wo es selbst installiert ist.',
    cx_exe_hint: 'Wähle das Programm „tarvo“ (meist /usr/bin/tarvo), damit der Eintrag den richtigen Pfad enthält.',
    cx_exe_pick: 'Tarvo-Programm wählen …', cx_exe_wrong: 'Das ist nicht das Programm „tarvo“.', cx_exe_ok: 'Tarvo-Pfad gespeichert.',
    cx_remove_q: '„$1“ entfernen? Tarvo nimmt seinen Eintrag aus der Einstellungsdatei der App wieder heraus.',
    cx_removed: '$1 entfernt.', cx_writing: 'Wird eingetragen …',
  },
  en: {
    cx_title: 'More AI apps',
    cx_explain: 'Other programs that speak MCP can use Tarvo too. Tarvo adds itself to their settings file.',
    cx_other: 'Other app', cx_other_sub: 'own connection', cx_none: 'No further AI app connected yet.',
    cx_add: '+ Add AI app', cx_guide: 'Guide', cx_remove: 'Remove', cx_pause: 'Pause', cx_resume: 'Resume',
    cx_name: 'Name of the app', cx_name_taken: 'This name exists already. Please choose another one.',
    cx_name_empty: 'Please enter a name.',
    cx_step1: 'Step 1: The app’s settings file', cx_step2: 'Step 2: Afterwards',
    cx_pick_file: 'Choose another file …', cx_copy_path: 'Copy path',
    cx_note_yaml: 'This app uses a YAML file. Tarvo adds its entry there and leaves everything else as it is.',
    cx_note_ui: 'You can also edit the entry in the app itself under “MCP servers”.',
    cx_note_selfhost: 'LibreChat runs on your own server: choose the file librechat.yaml in the folder of your installation.',
    cx_after_reload: 'Then reload the settings in the app (or restart the app).',
    cx_after_window: 'Then reload the window in the app (command “Reload Window”).',
    cx_after_none: 'The app picks up the entry by itself – nothing else to do.',
    cx_after_restart: 'Then quit the app completely and start it again.',
    cx_backup_note: 'Before the first change Tarvo puts a backup ending in .tarvo-backup next to the file.',
    cx_write: 'Add now', cx_cancel: 'Cancel', cx_manual: 'I’d rather paste it myself',
    cx_file_needed: 'Please choose the app’s settings file first.', cx_written: '$1 entered.',
    cx_manual_hint: 'Tarvo could not change the file safely. Please paste the entry below yourself.',
    cx_step_paste: 'Paste this entry into the app’s settings file:', cx_copy: 'Copy', cx_copied: 'Copied',
    cx_save: 'I have pasted it', cx_saved: '$1 saved.',
    cx_exe_missing: 'Tarvo does not know yet where it is installed.',
    cx_exe_hint: 'Choose the program “tarvo” (usually /usr/bin/tarvo) so that the entry holds the right path.',
    cx_exe_pick: 'Choose the Tarvo program …', cx_exe_wrong: 'That is not the program “tarvo”.', cx_exe_ok: 'Tarvo path saved.',
    cx_remove_q: 'Remove “$1”? Tarvo takes its entry out of the app’s settings file again.',
    cx_removed: '$1 removed.', cx_writing: 'Adding the entry …',
  },
};

// The further languages: the texts in the order of KEYS, separated by "|".
var PIPES = {
  es: 'Más apps de IA|Otros programas que hablan MCP también pueden usar Tarvo. Tarvo se añade a su archivo de configuración.|' +
    'Otra app|conexión propia|Todavía no hay otra app de IA conectada.|+ Añadir app de IA|Guía|Eliminar|Pausa|Reanudar|' +
    'Nombre de la app|Este nombre ya existe. Elige otro.|Introduce un nombre.|Paso 1: archivo de configuración de la app|Paso 2: después|' +
    'Elegir otro archivo …|Copiar ruta|' +
    'Esta app usa un archivo YAML. Tarvo añade allí su entrada y deja todo lo demás como está.|' +
    'También puedes editar la entrada en la propia app, en «Servidores MCP».|' +
    'LibreChat se ejecuta en tu propio servidor: elige el archivo librechat.yaml en la carpeta de tu instalación.|' +
    'Después, vuelve a cargar la configuración en la app (o reinicia la app).|' +
    'Después, vuelve a cargar la ventana en la app (comando «Reload Window»).|' +
    'La app recoge la entrada sola; no hay que hacer nada más.|Después, cierra la app por completo y vuelve a abrirla.|' +
    'Antes del primer cambio, Tarvo guarda una copia con la terminación .tarvo-backup junto al archivo.|' +
    'Añadir ahora|Cancelar|Prefiero pegarlo yo|Elige primero el archivo de configuración de la app.|$1 añadido.|' +
    'Tarvo no pudo modificar el archivo de forma segura. Pega tú la entrada de abajo.|' +
    'Pega esta entrada en el archivo de configuración de la app:|Copiar|Copiado|Ya lo he pegado|$1 guardado.|' +
    'Tarvo aún no sabe dónde está instalado.|Elige el programa «tarvo» (normalmente /usr/bin/tarvo) para que la entrada tenga la ruta correcta.|' +
    'Elegir el programa Tarvo …|Ese no es el programa «tarvo».|Ruta de Tarvo guardada.|' +
    '¿Eliminar «$1»? Tarvo quita su entrada del archivo de configuración de la app.|$1 eliminado.|Añadiendo la entrada …',
  fr: 'Autres applications d’IA|D’autres programmes compatibles MCP peuvent aussi utiliser Tarvo. Tarvo s’ajoute à leur fichier de configuration.|' +
    'Autre application|connexion personnelle|Aucune autre application d’IA connectée pour l’instant.|+ Ajouter une application d’IA|Guide|Supprimer|Pause|Reprendre|' +
    'Nom de l’application|Ce nom existe déjà. Choisis-en un autre.|Saisis un nom.|Étape 1 : fichier de configuration de l’application|Étape 2 : ensuite|' +
    'Choisir un autre fichier …|Copier le chemin|' +
    'Cette application utilise un fichier YAML. Tarvo y ajoute son entrée et laisse tout le reste tel quel.|' +
    'Tu peux aussi modifier l’entrée dans l’application elle-même, sous « Serveurs MCP ».|' +
    'LibreChat tourne sur ton propre serveur : choisis le fichier librechat.yaml dans le dossier de ton installation.|' +
    'Ensuite, recharge les paramètres dans l’application (ou redémarre-la).|' +
    'Ensuite, recharge la fenêtre dans l’application (commande « Reload Window »).|' +
    'L’application reprend l’entrée d’elle-même – rien d’autre à faire.|Ensuite, quitte complètement l’application et relance-la.|' +
    'Avant la première modification, Tarvo place une copie se terminant par .tarvo-backup à côté du fichier.|' +
    'Ajouter maintenant|Annuler|Je préfère le coller moi-même|Choisis d’abord le fichier de configuration de l’application.|$1 ajouté.|' +
    'Tarvo n’a pas pu modifier le fichier en toute sécurité. Colle toi-même l’entrée ci-dessous.|' +
    'Colle cette entrée dans le fichier de configuration de l’application :|Copier|Copié|Je l’ai collé|$1 enregistré.|' +
    'Tarvo ne sait pas encore où il est installé.|Choisis le programme « tarvo » (en général /usr/bin/tarvo) pour que l’entrée contienne le bon chemin.|' +
    'Choisir le programme Tarvo …|Ce n’est pas le programme « tarvo ».|Chemin de Tarvo enregistré.|' +
    'Supprimer « $1 » ? Tarvo retire son entrée du fichier de configuration de l’application.|$1 supprimé.|Ajout de l’entrée …',
  it: 'Altre app di IA|Anche altri programmi compatibili con MCP possono usare Tarvo. Tarvo si aggiunge al loro file di impostazioni.|' +
    'Altra app|connessione propria|Nessun’altra app di IA collegata finora.|+ Aggiungi app di IA|Guida|Rimuovi|Pausa|Riprendi|' +
    'Nome dell’app|Questo nome esiste già. Scegline un altro.|Inserisci un nome.|Passo 1: file di impostazioni dell’app|Passo 2: dopo|' +
    'Scegli un altro file …|Copia percorso|' +
    'Questa app usa un file YAML. Tarvo vi aggiunge la sua voce e lascia tutto il resto com’è.|' +
    'Puoi modificare la voce anche nell’app stessa, in «Server MCP».|' +
    'LibreChat gira sul tuo server: scegli il file librechat.yaml nella cartella della tua installazione.|' +
    'Poi ricarica le impostazioni nell’app (o riavvia l’app).|' +
    'Poi ricarica la finestra nell’app (comando «Reload Window»).|' +
    'L’app prende la voce da sola: non serve altro.|Poi chiudi completamente l’app e riaprila.|' +
    'Prima della prima modifica Tarvo salva una copia con estensione .tarvo-backup accanto al file.|' +
    'Aggiungi ora|Annulla|Preferisco incollarlo io|Scegli prima il file di impostazioni dell’app.|$1 aggiunto.|' +
    'Tarvo non ha potuto modificare il file in modo sicuro. Incolla tu la voce qui sotto.|' +
    'Incolla questa voce nel file di impostazioni dell’app:|Copia|Copiato|L’ho incollato|$1 salvato.|' +
    'Tarvo non sa ancora dove è installato.|Scegli il programma «tarvo» (di solito /usr/bin/tarvo), così la voce contiene il percorso giusto.|' +
    'Scegli il programma Tarvo …|Questo non è il programma «tarvo».|Percorso di Tarvo salvato.|' +
    'Rimuovere «$1»? Tarvo toglie la sua voce dal file di impostazioni dell’app.|$1 rimosso.|Aggiunta della voce …',
  nl: 'Meer AI-apps|Ook andere programma’s die MCP spreken kunnen Tarvo gebruiken. Tarvo zet zichzelf in hun instellingenbestand.|' +
    'Andere app|eigen verbinding|Nog geen andere AI-app verbonden.|+ AI-app toevoegen|Uitleg|Verwijderen|Pauze|Hervatten|' +
    'Naam van de app|Deze naam bestaat al. Kies een andere.|Vul een naam in.|Stap 1: instellingenbestand van de app|Stap 2: daarna|' +
    'Ander bestand kiezen …|Pad kopiëren|' +
    'Deze app gebruikt een YAML-bestand. Tarvo voegt daar zijn vermelding toe en laat de rest zoals het is.|' +
    'Je kunt de vermelding ook in de app zelf bewerken onder "MCP-servers".|' +
    'LibreChat draait op je eigen server: kies het bestand librechat.yaml in de map van je installatie.|' +
    'Laad daarna de instellingen in de app opnieuw (of start de app opnieuw).|' +
    'Laad daarna het venster in de app opnieuw (opdracht "Reload Window").|' +
    'De app neemt de vermelding vanzelf over – verder niets te doen.|Sluit daarna de app helemaal af en start hem opnieuw.|' +
    'Voor de eerste wijziging zet Tarvo een reservekopie met de extensie .tarvo-backup naast het bestand.|' +
    'Nu toevoegen|Annuleren|Liever zelf plakken|Kies eerst het instellingenbestand van de app.|$1 toegevoegd.|' +
    'Tarvo kon het bestand niet veilig wijzigen. Plak de vermelding hieronder zelf.|' +
    'Plak deze vermelding in het instellingenbestand van de app:|Kopiëren|Gekopieerd|Ik heb het geplakt|$1 opgeslagen.|' +
    'Tarvo weet nog niet waar het geïnstalleerd is.|Kies het programma "tarvo" (meestal /usr/bin/tarvo), zodat de vermelding het juiste pad bevat.|' +
    'Tarvo-programma kiezen …|Dat is niet het programma "tarvo".|Tarvo-pad opgeslagen.|' +
    '"$1" verwijderen? Tarvo haalt zijn vermelding weer uit het instellingenbestand van de app.|$1 verwijderd.|Vermelding wordt toegevoegd …',
  pt: 'Mais apps de IA|Outros programas que falam MCP também podem usar o Tarvo. O Tarvo adiciona-se ao ficheiro de definições deles.|' +
    'Outra app|ligação própria|Ainda não há outra app de IA ligada.|+ Adicionar app de IA|Guia|Remover|Pausa|Retomar|' +
    'Nome da app|Este nome já existe. Escolhe outro.|Introduz um nome.|Passo 1: ficheiro de definições da app|Passo 2: depois|' +
    'Escolher outro ficheiro …|Copiar caminho|' +
    'Esta app usa um ficheiro YAML. O Tarvo adiciona lá a sua entrada e deixa o resto como está.|' +
    'Também podes editar a entrada na própria app, em «Servidores MCP».|' +
    'O LibreChat corre no teu próprio servidor: escolhe o ficheiro librechat.yaml na pasta da tua instalação.|' +
    'Depois, recarrega as definições na app (ou reinicia a app).|' +
    'Depois, recarrega a janela na app (comando «Reload Window»).|' +
    'A app assume a entrada sozinha – nada mais a fazer.|Depois, fecha a app por completo e volta a abri-la.|' +
    'Antes da primeira alteração, o Tarvo guarda uma cópia terminada em .tarvo-backup junto ao ficheiro.|' +
    'Adicionar agora|Cancelar|Prefiro colar eu mesmo|Escolhe primeiro o ficheiro de definições da app.|$1 adicionado.|' +
    'O Tarvo não conseguiu alterar o ficheiro com segurança. Cola tu a entrada abaixo.|' +
    'Cola esta entrada no ficheiro de definições da app:|Copiar|Copiado|Já colei|$1 guardado.|' +
    'O Tarvo ainda não sabe onde está instalado.|Escolhe o programa «tarvo» (normalmente /usr/bin/tarvo) para que a entrada tenha o caminho certo.|' +
    'Escolher o programa Tarvo …|Esse não é o programa «tarvo».|Caminho do Tarvo guardado.|' +
    'Remover «$1»? O Tarvo retira a sua entrada do ficheiro de definições da app.|$1 removido.|A adicionar a entrada …',
  pl: 'Więcej aplikacji AI|Inne programy obsługujące MCP też mogą korzystać z Tarvo. Tarvo dopisuje się do ich pliku ustawień.|' +
    'Inna aplikacja|własne połączenie|Nie połączono jeszcze żadnej innej aplikacji AI.|+ Dodaj aplikację AI|Instrukcja|Usuń|Wstrzymaj|Wznów|' +
    'Nazwa aplikacji|Ta nazwa już istnieje. Wybierz inną.|Wpisz nazwę.|Krok 1: plik ustawień aplikacji|Krok 2: potem|' +
    'Wybierz inny plik …|Kopiuj ścieżkę|' +
    'Ta aplikacja używa pliku YAML. Tarvo dopisuje tam swój wpis, a resztę zostawia bez zmian.|' +
    'Wpis możesz też edytować w samej aplikacji, w sekcji „Serwery MCP”.|' +
    'LibreChat działa na Twoim własnym serwerze: wybierz plik librechat.yaml w folderze swojej instalacji.|' +
    'Potem wczytaj ponownie ustawienia w aplikacji (albo uruchom ją ponownie).|' +
    'Potem przeładuj okno w aplikacji (polecenie „Reload Window”).|' +
    'Aplikacja sama przejmie wpis – nic więcej nie trzeba robić.|Potem całkowicie zamknij aplikację i uruchom ją ponownie.|' +
    'Przed pierwszą zmianą Tarvo zapisuje obok pliku kopię z końcówką .tarvo-backup.|' +
    'Dodaj teraz|Anuluj|Wolę wkleić samodzielnie|Najpierw wybierz plik ustawień aplikacji.|Dodano $1.|' +
    'Tarvo nie mógł bezpiecznie zmienić pliku. Wklej poniższy wpis samodzielnie.|' +
    'Wklej ten wpis do pliku ustawień aplikacji:|Kopiuj|Skopiowano|Wklejone|Zapisano $1.|' +
    'Tarvo nie wie jeszcze, gdzie jest zainstalowany.|Wybierz program „tarvo” (zwykle /usr/bin/tarvo), aby wpis zawierał właściwą ścieżkę.|' +
    'Wybierz program Tarvo …|To nie jest program „tarvo”.|Zapisano ścieżkę Tarvo.|' +
    'Usunąć „$1”? Tarvo usunie swój wpis z pliku ustawień aplikacji.|Usunięto $1.|Dodawanie wpisu …',
  ru: 'Другие ИИ-приложения|Другие программы с поддержкой MCP тоже могут работать с Tarvo. Tarvo добавляет себя в их файл настроек.|' +
    'Другое приложение|собственное подключение|Других ИИ-приложений пока не подключено.|+ Добавить ИИ-приложение|Инструкция|Удалить|Пауза|Продолжить|' +
    'Название приложения|Такое название уже есть. Выберите другое.|Введите название.|Шаг 1: файл настроек приложения|Шаг 2: после этого|' +
    'Выбрать другой файл …|Копировать путь|' +
    'Это приложение использует файл YAML. Tarvo добавляет туда свою запись, а всё остальное оставляет как есть.|' +
    'Запись можно изменить и в самом приложении, в разделе «MCP-серверы».|' +
    'LibreChat работает на вашем собственном сервере: выберите файл librechat.yaml в папке вашей установки.|' +
    'Затем перезагрузите настройки в приложении (или перезапустите приложение).|' +
    'Затем перезагрузите окно в приложении (команда «Reload Window»).|' +
    'Приложение подхватит запись само – больше ничего делать не нужно.|Затем полностью закройте приложение и запустите его снова.|' +
    'Перед первым изменением Tarvo сохраняет рядом с файлом копию с окончанием .tarvo-backup.|' +
    'Добавить сейчас|Отмена|Лучше вставлю вручную|Сначала выберите файл настроек приложения.|$1: запись добавлена.|' +
    'Tarvo не смог безопасно изменить файл. Вставьте запись ниже самостоятельно.|' +
    'Вставьте эту запись в файл настроек приложения:|Копировать|Скопировано|Запись вставлена|$1: сохранено.|' +
    'Tarvo пока не знает, где он установлен.|Выберите программу «tarvo» (обычно /usr/bin/tarvo), чтобы в записи был правильный путь.|' +
    'Выбрать программу Tarvo …|Это не программа «tarvo».|Путь к Tarvo сохранён.|' +
    'Удалить «$1»? Tarvo уберёт свою запись из файла настроек приложения.|$1: удалено.|Запись добавляется …',
  tr: 'Diğer yapay zekâ uygulamaları|MCP destekleyen başka programlar da Tarvo’yu kullanabilir. Tarvo kendini onların ayar dosyasına ekler.|' +
    'Başka uygulama|kendi bağlantınız|Henüz başka bir yapay zekâ uygulaması bağlı değil.|+ Yapay zekâ uygulaması ekle|Kılavuz|Kaldır|Duraklat|Devam et|' +
    'Uygulamanın adı|Bu ad zaten var. Lütfen başka bir ad seçin.|Lütfen bir ad girin.|Adım 1: uygulamanın ayar dosyası|Adım 2: sonrasında|' +
    'Başka dosya seç …|Yolu kopyala|' +
    'Bu uygulama bir YAML dosyası kullanır. Tarvo oraya kendi kaydını ekler, geri kalan her şeyi olduğu gibi bırakır.|' +
    'Kaydı uygulamanın kendisinde “MCP sunucuları” altında da düzenleyebilirsiniz.|' +
    'LibreChat kendi sunucunuzda çalışır: kurulum klasörünüzdeki librechat.yaml dosyasını seçin.|' +
    'Ardından uygulamada ayarları yeniden yükleyin (ya da uygulamayı yeniden başlatın).|' +
    'Ardından uygulamada pencereyi yeniden yükleyin (“Reload Window” komutu).|' +
    'Uygulama kaydı kendiliğinden alır – başka bir şey yapmanız gerekmez.|Ardından uygulamayı tamamen kapatıp yeniden başlatın.|' +
    'İlk değişiklikten önce Tarvo dosyanın yanına .tarvo-backup uzantılı bir yedek koyar.|' +
    'Şimdi ekle|İptal|Kendim yapıştırmayı tercih ederim|Lütfen önce uygulamanın ayar dosyasını seçin.|$1 eklendi.|' +
    'Tarvo dosyayı güvenli şekilde değiştiremedi. Lütfen aşağıdaki kaydı kendiniz yapıştırın.|' +
    'Bu kaydı uygulamanın ayar dosyasına yapıştırın:|Kopyala|Kopyalandı|Yapıştırdım|$1 kaydedildi.|' +
    'Tarvo henüz nereye kurulduğunu bilmiyor.|Kaydın doğru yolu içermesi için “tarvo” programını seçin (genellikle /usr/bin/tarvo).|' +
    'Tarvo programını seç …|Bu “tarvo” programı değil.|Tarvo yolu kaydedildi.|' +
    '“$1” kaldırılsın mı? Tarvo kendi kaydını uygulamanın ayar dosyasından çıkarır.|$1 kaldırıldı.|Kayıt ekleniyor …',
  ja: 'その他の AI アプリ|MCP に対応したほかのプログラムも Tarvo を使えます。Tarvo はそれらの設定ファイルに自分を登録します。|' +
    'その他のアプリ|独自の接続|ほかの AI アプリはまだ接続されていません。|+ AI アプリを追加|手順|削除|一時停止|再開|' +
    'アプリの名前|この名前はすでにあります。別の名前を選んでください。|名前を入力してください。|ステップ 1: アプリの設定ファイル|ステップ 2: そのあと|' +
    '別のファイルを選ぶ …|パスをコピー|' +
    'このアプリは YAML ファイルを使います。Tarvo はそこに自分の項目を追加し、ほかの部分はそのままにします。|' +
    'アプリ自体の「MCP サーバー」から項目を編集することもできます。|' +
    'LibreChat はあなた自身のサーバーで動きます。インストール先フォルダーの librechat.yaml を選んでください。|' +
    'そのあと、アプリで設定を再読み込みしてください（またはアプリを再起動）。|' +
    'そのあと、アプリでウィンドウを再読み込みしてください（コマンド「Reload Window」）。|' +
    'アプリが自動で項目を読み込みます。ほかに必要な操作はありません。|そのあと、アプリを完全に終了して起動し直してください。|' +
    '最初の変更の前に、Tarvo はファイルの横に .tarvo-backup で終わるバックアップを作ります。|' +
    '今すぐ登録|キャンセル|自分で貼り付ける|まずアプリの設定ファイルを選んでください。|$1 を登録しました。|' +
    'Tarvo はファイルを安全に変更できませんでした。下の項目を自分で貼り付けてください。|' +
    'この項目をアプリの設定ファイルに貼り付けてください:|コピー|コピーしました|貼り付けました|$1 を保存しました。|' +
    'Tarvo はまだ自分のインストール場所を知りません。|項目に正しいパスが入るよう、プログラム「tarvo」（通常は /usr/bin/tarvo）を選んでください。|' +
    'Tarvo プログラムを選ぶ …|これはプログラム「tarvo」ではありません。|Tarvo のパスを保存しました。|' +
    '「$1」を削除しますか？ Tarvo はアプリの設定ファイルから自分の項目を取り除きます。|$1 を削除しました。|登録中 …',
  zh: '更多 AI 应用|其他支持 MCP 的程序也可以使用 Tarvo。Tarvo 会把自己写入它们的设置文件。|' +
    '其他应用|自定义连接|还没有连接其他 AI 应用。|+ 添加 AI 应用|说明|移除|暂停|继续|' +
    '应用名称|这个名称已存在，请换一个。|请输入名称。|第 1 步：应用的设置文件|第 2 步：之后|' +
    '选择其他文件 …|复制路径|' +
    '此应用使用 YAML 文件。Tarvo 会在其中添加自己的条目，其余内容保持不变。|' +
    '你也可以在应用自身的“MCP 服务器”中编辑该条目。|' +
    'LibreChat 运行在你自己的服务器上：请选择安装目录中的 librechat.yaml 文件。|' +
    '然后在应用中重新加载设置（或重启应用）。|' +
    '然后在应用中重新加载窗口（命令“Reload Window”）。|' +
    '应用会自动读取该条目，无需其他操作。|然后完全退出应用并重新启动。|' +
    '第一次修改前，Tarvo 会在文件旁边保存一个以 .tarvo-backup 结尾的备份。|' +
    '立即添加|取消|我自己粘贴|请先选择应用的设置文件。|已添加 $1。|' +
    'Tarvo 无法安全地修改该文件。请自己粘贴下面的条目。|' +
    '请把此条目粘贴到应用的设置文件中：|复制|已复制|我已粘贴|已保存 $1。|' +
    'Tarvo 还不知道自己安装在哪里。|请选择程序“tarvo”（通常是 /usr/bin/tarvo），让条目包含正确的路径。|' +
    '选择 Tarvo 程序 …|这不是程序“tarvo”。|已保存 Tarvo 路径。|' +
    '移除“$1”？Tarvo 会从应用的设置文件中删除自己的条目。|已移除 $1。|正在添加条目 …',
  ko: '다른 AI 앱|MCP를 지원하는 다른 프로그램도 Tarvo를 사용할 수 있습니다. Tarvo가 해당 설정 파일에 자신을 등록합니다.|' +
    '다른 앱|직접 만든 연결|아직 연결된 다른 AI 앱이 없습니다.|+ AI 앱 추가|안내|제거|일시 중지|다시 시작|' +
    '앱 이름|이미 있는 이름입니다. 다른 이름을 선택하세요.|이름을 입력하세요.|1단계: 앱의 설정 파일|2단계: 그다음|' +
    '다른 파일 선택 …|경로 복사|' +
    '이 앱은 YAML 파일을 사용합니다. Tarvo는 그 안에 자신의 항목을 추가하고 나머지는 그대로 둡니다.|' +
    '앱 자체의 "MCP 서버"에서 항목을 편집할 수도 있습니다.|' +
    'LibreChat은 직접 운영하는 서버에서 실행됩니다. 설치 폴더의 librechat.yaml 파일을 선택하세요.|' +
    '그다음 앱에서 설정을 다시 불러오세요(또는 앱을 다시 시작하세요).|' +
    '그다음 앱에서 창을 다시 불러오세요("Reload Window" 명령).|' +
    '앱이 항목을 스스로 읽어 들입니다. 더 할 일은 없습니다.|그다음 앱을 완전히 종료한 뒤 다시 시작하세요.|' +
    '첫 변경 전에 Tarvo는 파일 옆에 .tarvo-backup으로 끝나는 백업을 만듭니다.|' +
    '지금 등록|취소|직접 붙여 넣기|먼저 앱의 설정 파일을 선택하세요.|$1 등록됨.|' +
    'Tarvo가 파일을 안전하게 바꿀 수 없었습니다. 아래 항목을 직접 붙여 넣으세요.|' +
    '이 항목을 앱의 설정 파일에 붙여 넣으세요:|복사|복사됨|붙여 넣었습니다|$1 저장됨.|' +
    'Tarvo가 아직 자신의 설치 위치를 모릅니다.|항목에 올바른 경로가 들어가도록 프로그램 "tarvo"(보통 /usr/bin/tarvo)를 선택하세요.|' +
    'Tarvo 프로그램 선택 …|이것은 프로그램 "tarvo"가 아닙니다.|Tarvo 경로를 저장했습니다.|' +
    '"$1"을(를) 제거할까요? Tarvo가 앱의 설정 파일에서 자신의 항목을 뺍니다.|$1 제거됨.|항목 등록 중 …',
  hi: 'और AI ऐप्स|MCP समझने वाले दूसरे प्रोग्राम भी Tarvo का उपयोग कर सकते हैं। Tarvo उनकी सेटिंग फ़ाइल में ख़ुद को जोड़ देता है।|' +
    'दूसरा ऐप|अपना कनेक्शन|अभी कोई और AI ऐप जुड़ा नहीं है।|+ AI ऐप जोड़ें|मार्गदर्शन|हटाएँ|रोकें|फिर से चालू करें|' +
    'ऐप का नाम|यह नाम पहले से है। कृपया दूसरा नाम चुनें।|कृपया कोई नाम लिखें।|चरण 1: ऐप की सेटिंग फ़ाइल|चरण 2: उसके बाद|' +
    'दूसरी फ़ाइल चुनें …|पथ कॉपी करें|' +
    'यह ऐप YAML फ़ाइल का उपयोग करता है। Tarvo उसमें अपनी प्रविष्टि जोड़ता है और बाकी सब वैसा ही रहने देता है।|' +
    'आप प्रविष्टि को ऐप के अंदर “MCP सर्वर” में भी बदल सकते हैं।|' +
    'LibreChat आपके अपने सर्वर पर चलता है: अपनी इंस्टॉलेशन के फ़ोल्डर में librechat.yaml फ़ाइल चुनें।|' +
    'इसके बाद ऐप में सेटिंग फिर से लोड करें (या ऐप फिर से शुरू करें)।|' +
    'इसके बाद ऐप में विंडो फिर से लोड करें (“Reload Window” कमांड)।|' +
    'ऐप प्रविष्टि अपने-आप ले लेता है – और कुछ नहीं करना है।|इसके बाद ऐप को पूरी तरह बंद करके फिर से शुरू करें।|' +
    'पहले बदलाव से पहले Tarvo फ़ाइल के पास .tarvo-backup अंत वाली एक बैकअप कॉपी रखता है।|' +
    'अभी जोड़ें|रद्द करें|मैं ख़ुद पेस्ट करूँ|पहले ऐप की सेटिंग फ़ाइल चुनें।|$1 जोड़ा गया।|' +
    'Tarvo फ़ाइल को सुरक्षित रूप से नहीं बदल सका। कृपया नीचे की प्रविष्टि ख़ुद पेस्ट करें।|' +
    'यह प्रविष्टि ऐप की सेटिंग फ़ाइल में पेस्ट करें:|कॉपी करें|कॉपी हो गया|मैंने पेस्ट कर दिया|$1 सहेजा गया।|' +
    'Tarvo को अभी नहीं पता कि वह कहाँ इंस्टॉल है।|प्रोग्राम “tarvo” चुनें (आमतौर पर /usr/bin/tarvo), ताकि प्रविष्टि में सही पथ हो।|' +
    'Tarvo प्रोग्राम चुनें …|यह प्रोग्राम “tarvo” नहीं है।|Tarvo का पथ सहेजा गया।|' +
    '“$1” हटाएँ? Tarvo ऐप की सेटिंग फ़ाइल से अपनी प्रविष्टि फिर निकाल देगा।|$1 हटाया गया।|प्रविष्टि जोड़ी जा रही है …',
  ar: 'تطبيقات ذكاء اصطناعي أخرى|يمكن لبرامج أخرى تدعم MCP أن تستخدم Tarvo أيضًا. يضيف Tarvo نفسه إلى ملف إعداداتها.|' +
    'تطبيق آخر|اتصال خاص|لا يوجد تطبيق ذكاء اصطناعي آخر متصل بعد.|+ إضافة تطبيق ذكاء اصطناعي|الإرشادات|إزالة|إيقاف مؤقت|استئناف|' +
    'اسم التطبيق|هذا الاسم موجود بالفعل. يُرجى اختيار اسم آخر.|يُرجى إدخال اسم.|الخطوة 1: ملف إعدادات التطبيق|الخطوة 2: بعد ذلك|' +
    'اختيار ملف آخر …|نسخ المسار|' +
    'يستخدم هذا التطبيق ملف YAML. يضيف Tarvo إدخاله هناك ويترك كل شيء آخر كما هو.|' +
    'يمكنك أيضًا تعديل الإدخال داخل التطبيق نفسه تحت «خوادم MCP».|' +
    'يعمل LibreChat على خادمك الخاص: اختر الملف librechat.yaml في مجلد التثبيت لديك.|' +
    'بعد ذلك أعد تحميل الإعدادات في التطبيق (أو أعد تشغيل التطبيق).|' +
    'بعد ذلك أعد تحميل النافذة في التطبيق (الأمر «Reload Window»).|' +
    'يأخذ التطبيق الإدخال تلقائيًا – لا شيء آخر لفعله.|بعد ذلك أغلق التطبيق تمامًا ثم شغّله من جديد.|' +
    'قبل التغيير الأول يضع Tarvo نسخة احتياطية تنتهي بـ \u2066.tarvo-backup\u2069 بجانب الملف.|' +
    'إضافة الآن|إلغاء|أفضّل اللصق بنفسي|يُرجى اختيار ملف إعدادات التطبيق أولًا.|تمت إضافة $1.|' +
    'تعذّر على Tarvo تعديل الملف بأمان. يُرجى لصق الإدخال أدناه بنفسك.|' +
    'الصق هذا الإدخال في ملف إعدادات التطبيق:|نسخ|تم النسخ|لقد لصقته|تم حفظ $1.|' +
    'لا يعرف Tarvo بعد أين هو مثبَّت.|اختر البرنامج «tarvo» (عادةً \u2066/usr/bin/tarvo\u2069) ليحتوي الإدخال على المسار الصحيح.|' +
    'اختيار برنامج Tarvo …|هذا ليس البرنامج «tarvo».|تم حفظ مسار Tarvo.|' +
    'إزالة «$1»؟ سيُخرج Tarvo إدخاله من ملف إعدادات التطبيق.|تمت إزالة $1.|جارٍ إضافة الإدخال …',
};

Object.keys(PIPES).forEach(function (lang) {
  var parts = PIPES[lang].split('|');
  TEXTS[lang] = {};
  KEYS.forEach(function (key, index) { if (parts[index]) TEXTS[lang][key] = parts[index]; });
});

function lang() {
  var code = typeof window.getLang === 'function' ? window.getLang() : window._appLang;
  return String(code || 'de').toLowerCase().split('-')[0] || 'de';
}

function tx(key, arg) {
  var tables = [TEXTS[lang()], TEXTS.en, TEXTS.de];
  var text = key;
  for (var i = 0; i < tables.length; i++) {
    if (tables[i] && tables[i][key]) { text = tables[i][key]; break; }
  }
  return arg === undefined ? text : text.split('$1').join(String(arg));
}

function esc(text) {
  return typeof window.htmlText === 'function' ? window.htmlText(text) : String(text == null ? '' : text)
    .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

function invoke(command, args) {
  try {
    return typeof window.tarvoInvoke === 'function' ? Promise.resolve(window.tarvoInvoke(command, args || {}))
      : Promise.reject('Keine Verbindung zum Programm');
  } catch (error) {
    return Promise.reject(error);
  }
}

function toast(text, isError) {
  if (typeof window.showToast === 'function') window.showToast(text, isError);
}

// A backend error as the page shows it (tarvoErrorText: a known one in the page's language
// beside the German text).
function errorText(error) {
  if (typeof window.tarvoErrorText === 'function') return window.tarvoErrorText(error);
  return String(error && error.message ? error.message : error);
}

// ---- Storage

function readList() {
  try {
    var list = JSON.parse(localStorage.getItem(STORE_KEY) || '[]');
    return Array.isArray(list) ? list.filter(function (entry) {
      return entry && typeof entry.id === 'string' && /^custom_[a-z0-9]+$/.test(entry.id) && typeof entry.name === 'string';
    }) : [];
  } catch (e) {
    return [];
  }
}

function writeList(list) {
  try { localStorage.setItem(STORE_KEY, JSON.stringify(list)); } catch (e) { /* storage full or off: kept for this session */ }
  entries = list;
}

var entries = readList();

function storedExe() {
  try { return localStorage.getItem(EXE_KEY) || ''; } catch (e) { return ''; }
}

// Page storage keeps nothing before the terms are accepted (consent.js); until then the
// path is kept for this session only.
function storeExe(path) {
  exePath = path;
  var keep = function () {
    try { localStorage.setItem(EXE_KEY, path); } catch (e) { /* kept for this session */ }
  };
  if (typeof window.tarvoWhenTermsAccepted === 'function') window.tarvoWhenTermsAccepted(keep);
  else keep();
}

var exePath = storedExe();

function template(id) {
  var list = window.tarvoCustomKi.templates;
  for (var i = 0; i < list.length; i++) if (list[i].id === id) return list[i];
  return list[list.length - 1] || TEMPLATES[TEMPLATES.length - 1];
}

function templateName(tpl) {
  return tpl.id === 'other' ? tx('cx_other') : tpl.name;
}

// "custom_" + the template id with everything but letters and digits removed; 2, 3, … when taken.
function makeId(tplId) {
  var base = 'custom_' + (String(tplId).replace(/[^A-Za-z0-9]/g, '').toLowerCase() || 'app');
  var taken = function (id) {
    return entries.some(function (entry) { return entry.id === id; });
  };
  if (!taken(base)) return base;
  for (var n = 2; ; n++) if (!taken(base + n)) return base + n;
}

function registerNames() {
  if (!window.kiNames) return;
  entries.forEach(function (entry) { window.kiNames[entry.id] = entry.name; });
}

// ---- Paths

var homeDir = '';
var configDir = '';

function learnFolders(apps) {
  (Array.isArray(apps) ? apps : []).forEach(function (app) {
    var path = app && typeof app.config_path === 'string' ? app.config_path : '';
    var m = /^(.*)\/\.(codex|cursor|gemini)\/[^/]+$/.exec(path);
    if (m && !homeDir) homeDir = m[1];
    m = /^(.*)\/(Claude|Code\/User)\/[^/]+$/.exec(path);
    if (m && !configDir) configDir = m[1];
  });
  if (!configDir && homeDir) configDir = homeDir + '/.config';
}

function learnFoldersOnce() {
  if (homeDir) return Promise.resolve();
  var info = window.kiAppInfo ? Object.keys(window.kiAppInfo).map(function (id) { return window.kiAppInfo[id]; }) : [];
  if (info.length) {
    learnFolders(info);
    return Promise.resolve();
  }
  return invoke('detect_ki_apps').then(learnFolders, function () {});
}

// A template path with "~", "$HOME" and "$XDG_CONFIG_HOME" filled in where the folders are known.
function expandPath(path) {
  var text = String(path || '');
  var m = /^(~|\$HOME|\$\{HOME\}|\$XDG_CONFIG_HOME|\$\{XDG_CONFIG_HOME\})(\/.*)?$/.exec(text);
  if (!m) return text;
  var base = m[1].indexOf('XDG') >= 0 ? configDir : homeDir;
  return base ? base + (m[2] || '') : text;
}

function findExe() {
  if (exePath) return Promise.resolve(exePath);
  return invoke('get_tarvo_exe').then(function (path) {
    if (typeof path === 'string' && path) return path;
    throw new Error('none');
  }).catch(function () {
    return learnFoldersOnce().then(function () {
      var candidates = EXE_CANDIDATES.concat(homeDir ? [homeDir + '/.local/bin/tarvo'] : []);
      return candidates.reduce(function (chain, candidate) {
        return chain.then(function (found) {
          if (found) return found;
          return invoke('check_path', { path: candidate }).then(function (answer) {
            return answer && answer.is_file === true ? candidate : '';
          }, function () { return ''; });
        });
      }, Promise.resolve(''));
    });
  }).then(function (found) {
    if (found) storeExe(found);
    return found;
  });
}

// ---- The entry to paste by hand

function yamlQuote(text) {
  return "'" + String(text).split("'").join("''") + "'";
}

function buildSnippet(fmt, key, extra, kiId, exe) {
  var command = exe || EXE_PLACEHOLDER;
  var args = ['--mcp', '--ki=' + kiId];
  if (fmt === 'yaml' || fmt === 'yamlList') {
    var lines = [key + ':'];
    if (fmt === 'yamlList') lines.push('  - name: Tarvo', '    type: stdio');
    else {
      lines.push('  tarvo:');
      if (extra === 'stdio') lines.push('    type: stdio');
    }
    lines.push('    command: ' + yamlQuote(command), '    args:');
    args.forEach(function (arg) { lines.push('      - ' + yamlQuote(arg)); });
    return lines.join('\n');
  }
  var entry = { command: command, args: args };
  if (extra === 'env') entry.env = {};
  if (extra === 'jan') { entry.env = {}; entry.active = true; }
  if (extra === 'cline') { entry.disabled = false; entry.autoApprove = []; }
  var root = {};
  root[key] = { tarvo: entry };
  return JSON.stringify(root, null, 2);
}

// ---- Drawing

var wizard = null; // { tpl, name, path, fmt, manual, lookup: entry or null, error, busy }

function fmtOfPath(path, fallback) {
  if (/\.ya?ml$/i.test(path)) return 'yaml';
  if (/\.jsonc?$/i.test(path)) return 'json';
  return fallback;
}

function isPaused(id) {
  return typeof state !== 'undefined' && (state.disabledKi || []).indexOf(id) >= 0;
}

function entryRow(entry) {
  var tpl = template(entry.tpl);
  var paused = isPaused(entry.id);
  // The same states as the built-in rows: "verbunden" only once the program has reported.
  var status = !paused && typeof window.kiStatusText === 'function' ? window.kiStatusText(entry.id) : null;
  var statusText = paused ? '⏸ ' + (typeof window.t === 'function' ? window.t('ki_off') : 'KI aus')
    : status ? status.text : (typeof window.TARVO_KIL_T === 'function' ? window.TARVO_KIL_T('st_eingetragen') : 'eingetragen');
  var colour = status && status.colour === 'green' ? 'var(--green)' : 'var(--txt3)';
  return '<div class="ki-row kcx-entry" data-id="' + esc(entry.id) + '"><div class="ki-row-line"><span class="ki-arrow"></span>' +
    '<span class="ki-row-names"><span class="ki-row-name">' + esc(entry.name) + '</span><span class="ki-row-sub">' +
    esc(tpl.id === 'other' || tpl.id !== entry.tpl ? tx('cx_other_sub') : tpl.vendor) + '</span><span class="ki-row-status" style="color:' +
    colour + '" data-status="' + esc(status ? status.key : paused ? 'ki_off' : '') + '">' + esc(statusText) +
    '</span></span><span class="ki-row-btns">' +
    '<button type="button" class="btn" data-kcx="toggle" data-id="' + esc(entry.id) + '">' + esc(tx(paused ? 'cx_resume' : 'cx_pause')) +
    '</button><button type="button" class="btn" data-kcx="guide" data-id="' + esc(entry.id) + '">' + esc(tx('cx_guide')) +
    '</button><button type="button" class="btn" data-kcx="remove" data-id="' + esc(entry.id) + '">' + esc(tx('cx_remove')) +
    '</button></span></div></div>';
}

function wizardHtml() {
  var w = wizard;
  var tpl = template(w.tpl);
  var html = '<div id="kcx-wizard" class="kcx-wizard">';
  if (w.lookup) {
    html += '<h4 class="kcx-head">' + esc(w.lookup.name) + '</h4>';
  } else {
    html += '<div class="kcx-tiles">' + window.tarvoCustomKi.templates.map(function (item) {
      return '<button type="button" class="kcx-tile' + (item.id === w.tpl ? ' sel' : '') + '" data-kcx="pick" data-id="' + esc(item.id) +
        '">' + esc(templateName(item)) + '</button>';
    }).join('') + '</div><label class="kcx-name-row">' + esc(tx('cx_name')) +
      ' <input type="text" id="kcx-name" maxlength="60" value="' + esc(w.name) + '"></label>' +
      (w.error ? '<div class="kcx-error error-text">' + esc(w.error) + '</div>' : '');
  }
  var note = tpl.note ? tx(tpl.note) : '';
  if (w.fmt === 'yaml' && tpl.fmt !== 'yaml' && !note) note = tx('cx_note_yaml');
  html += '<div class="kcx-step"><div class="kcx-step-title">' + esc(tx('cx_step1')) + '</div>' +
    '<input type="text" id="kcx-path" dir="ltr" spellcheck="false" value="' + esc(w.path) + '"' + (w.lookup ? ' readonly' : '') + '>' +
    '<div class="kcx-actions">' + (w.lookup ? '' : '<button type="button" class="btn" data-kcx="file">' + esc(tx('cx_pick_file')) + '</button>') +
    '<button type="button" class="btn" data-kcx="copypath">' + esc(tx('cx_copy_path')) + '</button></div>' +
    (note ? '<p class="set-hint kcx-note">' + esc(note) + '</p>' : '') + '</div>' +
    '<div class="kcx-step"><div class="kcx-step-title">' + esc(tx('cx_step2')) + '</div><p>' + esc(tx('cx_after_' + (tpl.after || 'restart'))) +
    '</p><p class="set-hint">' + esc(tx('cx_backup_note')) + '</p></div>';
  if (!w.lookup) {
    html += '<div class="kcx-actions"><button type="button" class="btn primary" id="kcx-write-btn" data-kcx="write"' +
      (tpl.uiOnly ? ' hidden' : '') + (w.busy ? ' disabled' : '') + '>' + esc(tx(w.busy ? 'cx_writing' : 'cx_write')) +
      '</button><button type="button" class="btn" data-kcx="cancel">' + esc(tx('cx_cancel')) + '</button></div>' +
      '<a href="#" id="kcx-manual-link" data-kcx="manual"' + (w.manual || tpl.uiOnly ? ' hidden' : '') + '>' + esc(tx('cx_manual')) + '</a>';
  } else {
    html += '<div class="kcx-actions"><button type="button" class="btn" data-kcx="cancel">' + esc(tx('cx_cancel')) + '</button></div>';
  }
  var showManual = w.manual || w.lookup || tpl.uiOnly;
  html += '<div id="kcx-manual" class="kcx-manual"' + (showManual ? '' : ' hidden') + '>';
  if (!exePath) {
    html += '<div class="kcx-exe"><p><strong>' + esc(tx('cx_exe_missing')) + '</strong> ' + esc(tx('cx_exe_hint')) + '</p>' +
      '<button type="button" class="btn" data-kcx="exe">' + esc(tx('cx_exe_pick')) + '</button></div>';
  }
  var id = w.lookup ? w.lookup.id : makeId(tpl.id);
  html += '<p>' + esc(tx('cx_step_paste')) + '</p><pre id="kcx-snip" class="kcx-snip" dir="ltr">' +
    esc(buildSnippet(w.fmt, tpl.key || 'mcpServers', tpl.extra || '', id, exePath)) + '</pre><div class="kcx-actions">' +
    '<button type="button" class="btn" data-kcx="copy">' + esc(tx('cx_copy')) + '</button>' +
    (w.lookup ? '' : '<button type="button" class="btn" id="kcx-save-btn" data-kcx="save">' + esc(tx('cx_save')) + '</button>') + '</div></div>';
  return html + '</div>';
}

function sectionHtml() {
  return '<div class="ip-section-title">' + esc(tx('cx_title')) + '</div><p class="set-hint">' + esc(tx('cx_explain')) + '</p>' +
    '<div class="kcx-list">' + (entries.length ? entries.map(entryRow).join('') : '<p class="set-hint kcx-none">' + esc(tx('cx_none')) + '</p>') +
    '</div><button type="button" class="btn" id="kcx-add-btn" data-kcx="start">' + esc(tx('cx_add')) + '</button>' +
    (wizard ? wizardHtml() : '');
}

function keepName() {
  var field = document.getElementById('kcx-name');
  if (field && wizard && !wizard.lookup) wizard.name = field.value;
  var path = document.getElementById('kcx-path');
  if (path && wizard && !wizard.lookup) wizard.path = path.value;
}

var HANDLERS = {
  start: function () { window._kcxStart(); },
  pick: function (id) { window._kcxPick(id); },
  manual: function () { window._kcxManual(); },
  guide: function (id) { window._kcxGuide(id); },
  cancel: function () { window._kcxCancel(); },
  file: function () { window._kcxPickFile(); },
  exe: function () { window._kcxPickExe(); },
  save: function () { window._kcxSave(); },
  remove: function (id) { window._kcxRemove(id); },
  toggle: function (id) { window._kcxToggle(id); },
  write: function () { window._kcxWrite(); },
  copy: function () {
    var snip = document.getElementById('kcx-snip');
    copyText(snip ? snip.textContent : '', this);
  },
  copypath: function () {
    var path = document.getElementById('kcx-path');
    copyText(path ? path.value : '', this);
  },
};

function redraw() {
  var body = document.getElementById('ki-body');
  if (!body) return;
  var section = document.getElementById('kcx-section');
  if (!section) {
    section = document.createElement('div');
    section.id = 'kcx-section';
    section.className = 'ip-section kcx-section';
    body.appendChild(section);
  }
  // The fields are drawn anew; the one being typed in gets its focus and selection back, or
  // the next keys would go nowhere.
  var field = document.activeElement;
  var typing = field && field.id && section.contains(field) && typeof field.selectionStart === 'number'
    ? { id: field.id, start: field.selectionStart, end: field.selectionEnd, direction: field.selectionDirection } : null;
  section.innerHTML = sectionHtml();
  var again = typing ? document.getElementById(typing.id) : null;
  if (again && section.contains(again) && typeof again.selectionStart === 'number') {
    again.focus({ preventScroll: true });
    var end = again.value.length;
    again.setSelectionRange(Math.min(typing.start, end), Math.min(typing.end, end), typing.direction || 'none');
  }
  section.querySelectorAll('[data-kcx]').forEach(function (element) {
    element.addEventListener('click', function (event) {
      event.preventDefault();
      event.stopPropagation();
      var handler = HANDLERS[element.getAttribute('data-kcx')];
      if (handler) handler.call(element, element.getAttribute('data-id'));
    });
  });
  // Drawn anew, also on an answer long after the step that asked: the AI catalog places
  // the setup again (ki-weltweit.js).
  section.dispatchEvent(new CustomEvent('kcx-drawn', { bubbles: true }));
}

function copyText(text, buttonElement) {
  var done = function () {
    if (!buttonElement) return;
    var label = buttonElement.textContent;
    buttonElement.textContent = tx('cx_copied');
    setTimeout(function () { buttonElement.textContent = label; }, 1400);
  };
  var fallback = function () {
    var area = document.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    try { document.execCommand('copy'); } catch (e) { /* nothing more to try */ }
    area.remove();
    done();
  };
  if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, fallback);
  else fallback();
}

(function addStyles() {
  if (document.getElementById('kcx-css')) return;
  var style = document.createElement('style');
  style.id = 'kcx-css';
  style.textContent = [
    '.kcx-section { margin-top: 18px; }',
    '.kcx-wizard { border: 1px solid var(--border); border-radius: var(--radius); padding: 10px 12px; margin-top: 10px; font-size: 12px; }',
    '.kcx-tiles { display: flex; flex-wrap: wrap; gap: 6px; margin-bottom: 10px; }',
    '.kcx-tile { border: 1px solid var(--border); background: var(--surface); border-radius: var(--radius); padding: 4px 10px; cursor: pointer; }',
    '.kcx-tile.sel { border-color: var(--accent); background: var(--accent-lt); font-weight: 600; }',
    '.kcx-name-row { display: flex; gap: 8px; align-items: center; margin-bottom: 8px; }',
    '.kcx-step { margin: 10px 0; } .kcx-step-title { font-weight: 600; margin-bottom: 4px; }',
    '#kcx-path, #kcx-name { flex: 1; width: 100%; box-sizing: border-box; font: inherit; padding: 4px 6px; }',
    '.kcx-actions { display: flex; gap: 6px; flex-wrap: wrap; margin: 6px 0; }',
    '.kcx-actions .btn.primary { background: var(--accent); border-color: var(--accent); color: var(--on-accent); }',
    '.kcx-snip { background: var(--surface-hover); padding: 8px; border-radius: var(--radius); white-space: pre; overflow-x: auto; direction: ltr; text-align: left; }',
  ].join('\n');
  document.head.appendChild(style);
})();

// ---- Handlers

function openWizard(tplId, lookup) {
  var tpl = template(tplId);
  wizard = { tpl: tpl.id, name: lookup ? lookup.name : tpl.name || '', path: lookup ? lookup.path || '' : expandPath(tpl.path),
    fmt: lookup ? lookup.fmt || 'json' : tpl.fmt, manual: false, lookup: lookup || null, error: '', busy: false };
  redraw();
  learnFoldersOnce().then(function () {
    if (!wizard || wizard.lookup || wizard.tpl !== tpl.id) return;
    keepName();
    if (wizard.path === tpl.path && expandPath(tpl.path) !== tpl.path) {
      wizard.path = expandPath(tpl.path);
      redraw();
    }
  });
  if (!exePath) findExe().then(function (found) { if (found && wizard) { keepName(); redraw(); } });
}

function findEntry(id) {
  for (var i = 0; i < entries.length; i++) if (entries[i].id === id) return entries[i];
  return null;
}

// Whether `name` is, in any case, the name of an own connection or of a built-in AI app.
function nameTaken(name) {
  var lower = String(name == null ? '' : name).trim().toLowerCase();
  var builtIn = window.kiNames ? Object.keys(window.kiNames).map(function (id) { return window.kiNames[id]; }) : [];
  return entries.map(function (entry) { return entry.name; }).concat(builtIn).some(function (other) {
    return String(other).toLowerCase() === lower;
  });
}

// The name field's text, or '' after showing why it cannot be used.
function checkedName() {
  keepName();
  var name = String(wizard.name || '').trim();
  wizard.error = !name ? tx('cx_name_empty') : nameTaken(name) ? tx('cx_name_taken') : '';
  if (wizard.error) {
    redraw();
    return '';
  }
  return name;
}

function addEntry(name, wrote) {
  var tpl = template(wizard.tpl);
  var entry = { id: makeId(tpl.id), name: name, tpl: tpl.id, path: wizard.path.trim(), fmt: wizard.fmt, key: tpl.key || 'mcpServers', wrote: wrote };
  writeList(entries.concat([entry]));
  registerNames();
  if (typeof state !== 'undefined') {
    if (state.connectedApps.indexOf(name) < 0) state.connectedApps.push(name);
    state.kiConnected = true;
    var dot = document.getElementById('st-dot');
    if (dot) dot.className = 'st-dot on';
    if (typeof window.updateStatus === 'function') window.updateStatus();
    if (typeof window.scheduleSave === 'function') window.scheduleSave();
  }
  return entry;
}

window._kcxStart = function () { openWizard('hermes', null); };

window._kcxPick = function (id) {
  if (!wizard || wizard.lookup) return openWizard(id, null);
  keepName();
  var tpl = template(id);
  var oldTpl = template(wizard.tpl);
  var keepTypedName = wizard.name && wizard.name !== oldTpl.name;
  wizard.tpl = tpl.id;
  wizard.name = keepTypedName ? wizard.name : tpl.name || '';
  wizard.path = expandPath(tpl.path);
  wizard.fmt = tpl.fmt;
  wizard.manual = false;
  wizard.error = '';
  redraw();
};

window._kcxManual = function () {
  if (!wizard) return;
  keepName();
  wizard.manual = true;
  redraw();
};

window._kcxGuide = function (id) {
  var entry = findEntry(id);
  if (entry) openWizard(entry.tpl, entry);
};

window._kcxCancel = function () {
  wizard = null;
  redraw();
};

window._kcxPickFile = function () {
  if (!wizard) return Promise.resolve();
  keepName();
  return invoke('select_files').then(function (paths) {
    var path = Array.isArray(paths) && typeof paths[0] === 'string' ? paths[0] : '';
    if (!path || !wizard) return;
    wizard.path = path;
    wizard.fmt = fmtOfPath(path, wizard.fmt);
    redraw();
  }, function () {});
};

window._kcxPickExe = function () {
  return invoke('select_files').then(function (paths) {
    var path = Array.isArray(paths) && typeof paths[0] === 'string' ? paths[0] : '';
    if (!path) return;
    var base = path.split('/').pop();
    if (base.toLowerCase() !== 'tarvo') {
      toast(tx('cx_exe_wrong'), true);
      return;
    }
    storeExe(path);
    toast(tx('cx_exe_ok'));
    if (wizard) { keepName(); redraw(); }
  }, function () {});
};

window._kcxSave = function () {
  if (!wizard || wizard.lookup) return;
  var name = checkedName();
  if (!name) return;
  addEntry(name, false);
  wizard = null;
  redraw();
  toast(tx('cx_saved', name));
};

window._kcxWrite = function () {
  if (!wizard || wizard.lookup || wizard.busy) return Promise.resolve();
  var name = checkedName();
  if (!name) return Promise.resolve();
  var path = wizard.path.trim();
  if (!path) {
    toast(tx('cx_file_needed'), true);
    return window._kcxPickFile();
  }
  var tpl = template(wizard.tpl);
  wizard.busy = true;
  redraw();
  return invoke('write_custom_mcp_config', { configPath: path, kiId: makeId(tpl.id), fmt: wizard.fmt, serverKey: tpl.key || 'mcpServers',
    extra: tpl.extra || '' }).then(function () {
    addEntry(name, true);
    wizard = null;
    redraw();
    toast(tx('cx_written', name));
    setTimeout(function () { toast(tx('cx_after_' + (tpl.after || 'restart'))); }, 2400);
  }, function (error) {
    var text = errorText(error);
    if (wizard) {
      wizard.busy = false;
      wizard.manual = true;
      redraw();
    }
    toast(text.indexOf('MANUELL') >= 0 ? tx('cx_manual_hint') : text, true);
  });
};

window._kcxRemove = function (id) {
  var entry = findEntry(id);
  if (!entry) return Promise.resolve(false);
  var confirmed = typeof window.tarvoConfirm === 'function' ? Promise.resolve(window.tarvoConfirm({ message: tx('cx_remove_q', entry.name) }))
    : Promise.resolve(true);
  return confirmed.then(function (ok) {
    if (!ok) return false;
    var removing = entry.wrote && entry.path
      ? invoke('remove_custom_mcp_config', { configPath: entry.path, fmt: entry.fmt || 'json', serverKey: entry.key || 'mcpServers' }).catch(function () {})
      : Promise.resolve();
    return removing.then(function () {
      writeList(entries.filter(function (other) { return other.id !== id; }));
      if (window.kiNames) delete window.kiNames[id];
      if (typeof state !== 'undefined') {
        state.connectedApps = state.connectedApps.filter(function (name) { return name !== entry.name; });
        if (!state.connectedApps.length) state.kiConnected = false;
        var dot = document.getElementById('st-dot');
        if (dot) dot.className = 'st-dot ' + (state.kiConnected ? 'on' : 'off');
        if (typeof window.updateStatus === 'function') window.updateStatus();
        if (typeof window.scheduleSave === 'function') window.scheduleSave();
      }
      if (wizard && wizard.lookup && wizard.lookup.id === id) wizard = null;
      redraw();
      toast(tx('cx_removed', entry.name));
      return true;
    });
  });
};

window._kcxToggle = function (id) {
  if (typeof window.toggleKiEnabled === 'function') return window.toggleKiEnabled(id);
  return undefined;
};

// The AI drawer's pause switch redraws this section too.
window.tarvoCustomKiRedraw = function () {
  if (!document.getElementById('kcx-section')) return;
  keepName();
  redraw();
};

window.tarvoCustomKi = {
  list: function () { return entries.slice(); },
  exePath: function () { return exePath; },
  isCustom: function (id) { return !!findEntry(id); },
  nameTaken: nameTaken,
  buildSnippet: buildSnippet,
  templates: TEMPLATES,
  reload: function () {
    entries = readList();
    exePath = storedExe();
    if (!exePath) findExe().catch(function () {});
    registerNames();
    wizard = null;
    var old = document.getElementById('kcx-section');
    if (old) old.remove();
    redraw();
  },
};

registerNames();
// Asked once at load; the answer changes nothing here, the entry is built on the page.
invoke('get_tarvo_startbefehl', { kiId: 'tarvo' }).catch(function () {});
findExe().catch(function () {});
})();
