// The terms gate: until the current terms version is accepted, a veil below the title bar
// covers the page with a card of the terms' main points, a tick control and a start button.
// The acceptance is kept in page storage (tarvo_terms_accepted) and in the profile of the
// stored state; when page storage was cleared, the profile's acceptance closes the gate 3 s
// after load and repairs the entry. The backend never asks for it. While the gate stands
// it holds the page: nothing behind the veil takes the focus or a key, and only the window's
// own controls in the title bar (drag stretch, window buttons, power pill) take a click.
// The gate speaks the page's language: its veil stands at once, its card is written once
// the page has chosen the language of this start (on a first start the system's). Until
// the terms are accepted the page stores nothing: its saves send nothing, and what waits
// for the acceptance (tarvoWhenTermsAccepted) runs only after it.
// The settings section "Rechtliches", the terms addresses and the opener are the main
// bundle's (sections/main/legal.js).
(function () {
'use strict';

var TERMS_VERSION = '2.9';
var STORAGE_KEY = 'tarvo_terms_accepted';
var LANGS = ['de', 'en', 'es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];

// One text set per language. `points` are [bold lead-in, sentences]; in `checkLabel` the two
// document names are links whose addresses "__AGB_URL__" and "__DS_URL__" are filled in
// when the gate is built. A member a language lacks is taken from English.
var CONSENT_TEXTS = {
  de: {
    title: 'Willkommen bei Tarvo',
    subtitle: 'Vor der Nutzung musst du unsere Nutzungsbedingungen lesen und akzeptieren.',
    h2: 'Nutzungsbedingungen & Haftungsausschluss',
    points: [
      ['Nutzung auf eigenes Risiko.', 'Tarvo gibt KI-Anwendungen Zugriff auf die Ordner und Dateien, die du freigibst. ' +
        'Was eine KI mit ihrem Inhalt macht, liegt außerhalb von Tarvo.'],
      ['Schreibzugriff.', 'Auf Grün ändert eine KI Dateien direkt, auf Orange eine Kopie und auf Türkis erst nach einer ' +
        'Sicherung; gelöscht wird nur nach deiner Bestätigung. Sichere wichtige Dateien, bevor du diese Stufen vergibst.'],
      ['Änderungen an Konfigurationen.', 'Wenn du eine KI-App verbindest, trägt Tarvo sich in deren Konfigurationsdatei ' +
        'ein; trennst du sie, nimmt Tarvo den Eintrag wieder heraus.'],
      ['Bedingungen und Datenschutz.', 'Deine Dateien, das Aktivitätsprotokoll und der Wissensspeicher bleiben auf diesem ' +
        'Computer, es gibt keine Telemetrie, und ins Internet geht Tarvo nur für eine Team-Richtlinie, die Suche nach ' +
        'Updates und Verbindungen, die du selbst einrichtest. Es gelten die vollständigen Nutzungsbedingungen und die ' +
        'Datenschutzerklärung; mit „Tarvo starten“ akzeptierst du sie.'],
    ],
    agbLink: 'Nutzungsbedingungen (AGB)',
    dsLink: 'Datenschutzerklärung',
    checkLabel: 'Ich habe die <a href="__AGB_URL__" data-tarvo-link>Nutzungsbedingungen</a> und die ' +
      '<a href="__DS_URL__" data-tarvo-link>Datenschutzerklärung</a> gelesen, akzeptiere sie und weiß, dass ich Tarvo ' +
      'auf eigenes Risiko nutze.',
    btnText: 'Tarvo starten',
    consentHint: 'Bitte bestätige zuerst die Nutzungsbedingungen – setze das Häkchen oben.',
    bindingNote: 'Verbindlich ist die deutsche Fassung der Nutzungsbedingungen.',
    versionNote: 'Version 2.9 · Stand September 2026 · Velmar, Deutschland',
  },
  en: {
    title: 'Welcome to Tarvo',
    subtitle: 'You must read and accept our Terms of Use before using the app.',
    h2: 'Terms of Use & Liability Disclaimer',
    points: [
      ['Use at your own risk.', 'Tarvo gives AI applications access to the folders and files you share. ' +
        'What an AI does with their content lies outside Tarvo.'],
      ['Write access.', 'At green an AI changes files directly, at orange a copy, and at teal only after a backup; ' +
        'nothing is deleted without your confirmation. Back up important files before you give these levels.'],
      ['Configuration changes.', 'When you connect an AI app, Tarvo adds itself to that app\'s configuration file; ' +
        'when you disconnect it, Tarvo takes the entry out again.'],
      ['Terms and privacy.', 'Your files, the activity log and the knowledge store stay on this computer, there is no ' +
        'telemetry, and Tarvo goes online only for a team policy, the update check and connections you set up yourself. ' +
        'The full Terms of Use and Privacy Policy apply; pressing "Start Tarvo" accepts them.'],
    ],
    agbLink: 'Terms of Use',
    dsLink: 'Privacy Policy',
    checkLabel: 'I have read and accept the <a href="__AGB_URL__" data-tarvo-link>Terms of Use</a> and the ' +
      '<a href="__DS_URL__" data-tarvo-link>Privacy Policy</a>, and I know that I use Tarvo at my own risk.',
    btnText: 'Start Tarvo',
    consentHint: 'Please confirm the Terms of Use first – tick the box above.',
    bindingNote: 'The German version of the Terms of Use is binding; this English version is a translation.',
    versionNote: 'Version 2.9 · September 2026 · Velmar, Germany',
  },
  es: {
    title: 'Bienvenido a Tarvo',
    subtitle: 'Antes de usar la app, debes leer y aceptar nuestras condiciones de uso.',
    h2: 'Condiciones de uso y exención de responsabilidad',
    points: [
      ['Uso bajo tu propia responsabilidad.', 'Tarvo da a las aplicaciones de IA acceso a las carpetas y archivos que compartes. ' +
        'Lo que una IA haga con su contenido queda fuera del alcance de Tarvo.'],
      ['Acceso de escritura.', 'En verde una IA modifica los archivos directamente, en naranja una copia y en turquesa solo ' +
        'después de una copia de seguridad; nada se elimina sin tu confirmación. Haz una copia de seguridad de los archivos ' +
        'importantes antes de asignar estos niveles.'],
      ['Cambios en la configuración.', 'Cuando conectas una app de IA, Tarvo se añade a su archivo de configuración; ' +
        'cuando la desconectas, Tarvo vuelve a quitar la entrada.'],
      ['Condiciones y privacidad.', 'Tus archivos, el registro de actividad y el almacén de conocimiento permanecen en este ' +
        'ordenador, no hay telemetría y Tarvo solo se conecta a internet para una política de equipo, la búsqueda de ' +
        'actualizaciones y las conexiones que configures tú mismo. Se aplican las condiciones de uso completas y la ' +
        'política de privacidad; al pulsar «Iniciar Tarvo» las aceptas.'],
    ],
    agbLink: 'Condiciones de uso',
    dsLink: 'Política de privacidad',
    checkLabel: 'He leído y acepto las <a href="__AGB_URL__" data-tarvo-link>condiciones de uso</a> y la ' +
      '<a href="__DS_URL__" data-tarvo-link>política de privacidad</a>, y sé que uso Tarvo bajo mi propia responsabilidad.',
    btnText: 'Iniciar Tarvo',
    consentHint: 'Confirma primero las condiciones de uso: marca la casilla de arriba.',
    bindingNote: 'La versión vinculante de las condiciones de uso es la alemana; esta versión en español es una traducción.',
    versionNote: 'Versión 2.9 · Septiembre de 2026 · Velmar, Alemania',
  },
  fr: {
    title: 'Bienvenue dans Tarvo',
    subtitle: 'Avant d’utiliser l’application, vous devez lire et accepter nos conditions d’utilisation.',
    h2: 'Conditions d’utilisation et exclusion de responsabilité',
    points: [
      ['Utilisation à vos propres risques.', 'Tarvo donne aux applications d’IA l’accès aux dossiers et fichiers que vous ' +
        'partagez. Ce qu’une IA fait de leur contenu échappe à Tarvo.'],
      ['Accès en écriture.', 'Au vert, une IA modifie directement les fichiers, à l’orange une copie et au turquoise seulement après une sauvegarde ; rien n’est supprimé sans votre confirmation. Sauvegardez les fichiers importants avant d’attribuer ces niveaux.'],
      ['Modifications de configuration.', 'Lorsque vous connectez une app d’IA, Tarvo s’ajoute à son fichier de configuration ; lorsque vous la déconnectez, Tarvo retire à nouveau cette entrée.'],
      ['Conditions et confidentialité.', 'Vos fichiers, le journal d’activité et la base de connaissances restent sur cet ordinateur, il n’y a aucune télémétrie, et Tarvo ne se connecte à Internet que pour une politique d’équipe, la recherche de mises à jour et les connexions que vous configurez vous-même. Les conditions d’utilisation complètes et la politique de confidentialité s’appliquent ; en cliquant sur « Démarrer Tarvo », vous les acceptez.'],
    ],
    agbLink: 'Conditions d’utilisation (CGU)',
    dsLink: 'Politique de confidentialité',
    checkLabel: 'J’ai lu et j’accepte les <a href="__AGB_URL__" data-tarvo-link>conditions d’utilisation</a> et la ' +
      '<a href="__DS_URL__" data-tarvo-link>politique de confidentialité</a>, et je sais que j’utilise Tarvo à mes propres risques.',
    btnText: 'Démarrer Tarvo',
    consentHint: 'Confirmez d’abord les conditions d’utilisation : cochez la case ci-dessus.',
    bindingNote: 'Seule la version allemande des conditions d’utilisation fait foi ; cette version française est une traduction.',
    versionNote: 'Version 2.9 · Septembre 2026 · Velmar, Allemagne',
  },
  it: {
    title: 'Benvenuto in Tarvo',
    subtitle: 'Prima dell’uso devi leggere e accettare le nostre condizioni d’uso.',
    h2: 'Condizioni d’uso ed esclusione di responsabilità',
    points: [
      ['Uso a tuo rischio.', 'Tarvo dà alle applicazioni di IA l’accesso alle cartelle e ai file che condividi. ' +
        'Ciò che un’IA fa con il loro contenuto esula dal controllo di Tarvo.'],
      ['Accesso in scrittura.', 'Con il verde un’IA modifica direttamente i file, con l’arancione una copia e con il ' +
        'turchese solo dopo un backup; nulla viene eliminato senza la tua conferma. Fai un backup dei file importanti ' +
        'prima di assegnare questi livelli.'],
      ['Modifiche alla configurazione.', 'Quando colleghi un’app di IA, Tarvo si aggiunge al suo file di configurazione; ' +
        'quando la scolleghi, Tarvo rimuove di nuovo la voce.'],
      ['Condizioni e privacy.', 'I tuoi file, il registro attività e l’archivio delle conoscenze restano su questo computer, ' +
        'non c’è telemetria e Tarvo si collega a Internet solo per una policy del team, la ricerca di aggiornamenti e le ' +
        'connessioni che configuri tu stesso. Valgono le condizioni d’uso complete e l’informativa sulla privacy; premendo ' +
        '«Avvia Tarvo» le accetti.'],
    ],
    agbLink: 'Condizioni d’uso',
    dsLink: 'Informativa sulla privacy',
    checkLabel: 'Ho letto e accetto le <a href="__AGB_URL__" data-tarvo-link>condizioni d’uso</a> e l’' +
      '<a href="__DS_URL__" data-tarvo-link>informativa sulla privacy</a> e so che uso Tarvo a mio rischio.',
    btnText: 'Avvia Tarvo',
    consentHint: 'Conferma prima le condizioni d’uso: spunta la casella qui sopra.',
    bindingNote: 'Fa fede la versione tedesca delle condizioni d’uso; questa versione italiana è una traduzione.',
    versionNote: 'Versione 2.9 · Settembre 2026 · Velmar, Germania',
  },
  nl: {
    title: 'Welkom bij Tarvo',
    subtitle: 'Voordat je de app gebruikt, moet je onze gebruiksvoorwaarden lezen en accepteren.',
    h2: 'Gebruiksvoorwaarden en uitsluiting van aansprakelijkheid',
    points: [
      ['Gebruik op eigen risico.', 'Tarvo geeft AI-toepassingen toegang tot de mappen en bestanden die je deelt. ' +
        'Wat een AI met de inhoud doet, valt buiten Tarvo.'],
      ['Schrijftoegang.', 'Bij groen wijzigt een AI bestanden direct, bij oranje een kopie en bij teal pas na een back-up; ' +
        'er wordt niets verwijderd zonder jouw bevestiging. Maak een back-up van belangrijke bestanden voordat je deze ' +
        'niveaus toekent.'],
      ['Wijzigingen in configuraties.', 'Als je een AI-app verbindt, zet Tarvo zichzelf in het configuratiebestand van ' +
        'die app; verbreek je de verbinding, dan haalt Tarvo de regel er weer uit.'],
      ['Voorwaarden en privacy.', 'Je bestanden, het activiteitenlogboek en de kennisopslag blijven op deze computer, er ' +
        'is geen telemetrie, en Tarvo gaat alleen online voor een teambeleid, het zoeken naar updates en verbindingen die ' +
        'je zelf instelt. De volledige gebruiksvoorwaarden en de privacyverklaring zijn van toepassing; met ' +
        '"Tarvo starten" accepteer je ze.'],
    ],
    agbLink: 'Gebruiksvoorwaarden',
    dsLink: 'Privacyverklaring',
    checkLabel: 'Ik heb de <a href="__AGB_URL__" data-tarvo-link>gebruiksvoorwaarden</a> en de ' +
      '<a href="__DS_URL__" data-tarvo-link>privacyverklaring</a> gelezen, accepteer ze en weet dat ik Tarvo op eigen ' +
      'risico gebruik.',
    btnText: 'Tarvo starten',
    consentHint: 'Bevestig eerst de gebruiksvoorwaarden – vink het vakje hierboven aan.',
    bindingNote: 'De Duitse versie van de gebruiksvoorwaarden is bindend; deze Nederlandse versie is een vertaling.',
    versionNote: 'Versie 2.9 · September 2026 · Velmar, Duitsland',
  },
  pt: {
    title: 'Bem-vindo ao Tarvo',
    subtitle: 'Antes de utilizares a app, tens de ler e aceitar as nossas condições de utilização.',
    h2: 'Condições de utilização e exclusão de responsabilidade',
    points: [
      ['Utilização por tua conta e risco.', 'O Tarvo dá às aplicações de IA acesso às pastas e ficheiros que partilhas. ' +
        'O que uma IA faz com o seu conteúdo está fora do alcance do Tarvo.'],
      ['Acesso de escrita.', 'No verde, uma IA altera os ficheiros diretamente, no laranja uma cópia e no azul-petróleo só ' +
        'depois de uma cópia de segurança; nada é eliminado sem a tua confirmação. Faz uma cópia de segurança dos ficheiros ' +
        'importantes antes de atribuíres estes níveis.'],
      ['Alterações à configuração.', 'Quando ligas uma app de IA, o Tarvo acrescenta-se ao ficheiro de configuração dessa ' +
        'app; quando a desligas, o Tarvo volta a retirar a entrada.'],
      ['Condições e privacidade.', 'Os teus ficheiros, o registo de atividade e o arquivo de conhecimento ficam neste ' +
        'computador, não há telemetria e o Tarvo só se liga à internet para uma política de equipa, a procura de ' +
        'atualizações e as ligações que configurares tu próprio. Aplicam-se as condições de utilização completas e a ' +
        'política de privacidade; ao premir «Iniciar o Tarvo», aceita-las.'],
    ],
    agbLink: 'Condições de utilização',
    dsLink: 'Política de privacidade',
    checkLabel: 'Li e aceito as <a href="__AGB_URL__" data-tarvo-link>condições de utilização</a> e a ' +
      '<a href="__DS_URL__" data-tarvo-link>política de privacidade</a> e sei que utilizo o Tarvo por minha conta e risco.',
    btnText: 'Iniciar o Tarvo',
    consentHint: 'Confirma primeiro as condições de utilização — marca a caixa acima.',
    bindingNote: 'A versão vinculativa das condições de utilização é a alemã; esta versão portuguesa é uma tradução.',
    versionNote: 'Versão 2.9 · Setembro de 2026 · Velmar, Alemanha',
  },
  pl: {
    title: 'Witamy w Tarvo',
    subtitle: 'Przed użyciem aplikacji musisz przeczytać i zaakceptować nasze warunki użytkowania.',
    h2: 'Warunki użytkowania i wyłączenie odpowiedzialności',
    points: [
      ['Używasz na własne ryzyko.', 'Tarvo daje aplikacjom AI dostęp do folderów i plików, które udostępniasz. ' +
        'To, co AI zrobi z ich zawartością, pozostaje poza kontrolą Tarvo.'],
      ['Dostęp do zapisu.', 'Na zielonym AI zmienia pliki bezpośrednio, na pomarańczowym kopię, a na turkusowym dopiero ' +
        'po utworzeniu kopii zapasowej; nic nie jest usuwane bez twojego potwierdzenia. Zrób kopię zapasową ważnych plików, ' +
        'zanim nadasz te poziomy.'],
      ['Zmiany w konfiguracji.', 'Gdy łączysz aplikację AI, Tarvo dopisuje się do jej pliku konfiguracyjnego; gdy ją ' +
        'rozłączasz, Tarvo ponownie usuwa ten wpis.'],
      ['Warunki i prywatność.', 'Twoje pliki, dziennik aktywności i magazyn wiedzy pozostają na tym komputerze, nie ma ' +
        'telemetrii, a Tarvo łączy się z internetem tylko po to, by pobrać zasady zespołu, sprawdzić aktualizacje i ' +
        'obsłużyć połączenia, które sam konfigurujesz. Obowiązują pełne warunki użytkowania i polityka prywatności; klikając ' +
        '„Uruchom Tarvo”, akceptujesz je.'],
    ],
    agbLink: 'Warunki użytkowania',
    dsLink: 'Polityka prywatności',
    checkLabel: 'Przeczytałem(-am) i akceptuję <a href="__AGB_URL__" data-tarvo-link>warunki użytkowania</a> oraz ' +
      '<a href="__DS_URL__" data-tarvo-link>politykę prywatności</a> i wiem, że używam Tarvo na własne ryzyko.',
    btnText: 'Uruchom Tarvo',
    consentHint: 'Najpierw potwierdź warunki użytkowania – zaznacz pole powyżej.',
    bindingNote: 'Wiążąca jest niemiecka wersja warunków użytkowania; ta wersja polska jest tłumaczeniem.',
    versionNote: 'Wersja 2.9 · Wrzesień 2026 · Velmar, Niemcy',
  },
  ru: {
    title: 'Добро пожаловать в Tarvo',
    subtitle: 'Перед использованием приложения необходимо прочитать и принять наши условия использования.',
    h2: 'Условия использования и отказ от ответственности',
    points: [
      ['Использование на свой риск.', 'Tarvo даёт приложениям ИИ доступ к папкам и файлам, к которым вы предоставляете доступ. ' +
        'Что ИИ делает с их содержимым, Tarvo не контролирует.'],
      ['Доступ на запись.', 'На зелёном уровне ИИ изменяет файлы напрямую, на оранжевом — копию, а на бирюзовом — только ' +
        'после создания резервной копии; ничего не удаляется без вашего подтверждения. Сделайте резервную копию важных ' +
        'файлов, прежде чем назначать эти уровни.'],
      ['Изменения конфигурации.', 'Когда вы подключаете приложение ИИ, Tarvo добавляет себя в его файл конфигурации; когда ' +
        'вы его отключаете, Tarvo снова удаляет эту запись.'],
      ['Условия и конфиденциальность.', 'Ваши файлы, журнал активности и хранилище знаний остаются на этом компьютере, ' +
        'телеметрии нет, а в интернет Tarvo выходит только для получения командной политики, проверки обновлений и подключений, ' +
        'которые вы настраиваете сами. Действуют полные условия использования и политика конфиденциальности; нажимая ' +
        '«Запустить Tarvo», вы их принимаете.'],
    ],
    agbLink: 'Условия использования',
    dsLink: 'Политика конфиденциальности',
    checkLabel: 'Я прочитал(а) и принимаю <a href="__AGB_URL__" data-tarvo-link>условия использования</a> и ' +
      '<a href="__DS_URL__" data-tarvo-link>политику конфиденциальности</a> и знаю, что использую Tarvo на свой риск.',
    btnText: 'Запустить Tarvo',
    consentHint: 'Сначала подтвердите условия использования — поставьте галочку выше.',
    bindingNote: 'Юридически обязательна немецкая версия условий использования; эта русская версия — перевод.',
    versionNote: 'Версия 2.9 · Сентябрь 2026 · Velmar, Германия',
  },
  tr: {
    title: 'Tarvo’e hoş geldin',
    subtitle: 'Uygulamayı kullanmadan önce kullanım koşullarımızı okuyup kabul etmelisin.',
    h2: 'Kullanım koşulları ve sorumluluk reddi',
    points: [
      ['Kullanım kendi sorumluluğundadır.', 'Tarvo, yapay zekâ uygulamalarına paylaştığın klasörlere ve dosyalara ' +
        'erişim verir. Bir yapay zekânın bunların içeriğiyle ne yaptığına Tarvo karışmaz.'],
      ['Yazma erişimi.', 'Yeşilde yapay zekâ dosyaları doğrudan değiştirir, turuncuda bir kopyayı, camgöbeğinde ise ancak ' +
        'bir yedekten sonra; senin onayın olmadan hiçbir şey silinmez. Bu seviyeleri vermeden önce önemli dosyalarını ' +
        'yedekle.'],
      ['Yapılandırma değişiklikleri.', 'Bir yapay zekâ uygulamasını bağladığında Tarvo kendini o uygulamanın yapılandırma ' +
        'dosyasına ekler; bağlantıyı kestiğinde Tarvo bu kaydı yeniden kaldırır.'],
      ['Koşullar ve gizlilik.', 'Dosyaların, etkinlik günlüğü ve bilgi deposu bu bilgisayarda kalır, telemetri yoktur ve ' +
        'Tarvo internete yalnızca bir ekip politikası, güncelleme denetimi ve kendi kurduğun bağlantılar için çıkar. ' +
        'Kullanım koşullarının ve gizlilik politikasının tamamı geçerlidir; “Tarvo’i başlat” düğmesine basarak bunları ' +
        'kabul edersin.'],
    ],
    agbLink: 'Kullanım koşulları',
    dsLink: 'Gizlilik politikası',
    checkLabel: '<a href="__AGB_URL__" data-tarvo-link>Kullanım koşullarını</a> ve ' +
      '<a href="__DS_URL__" data-tarvo-link>gizlilik politikasını</a> okudum, kabul ediyorum ve Tarvo’i kendi ' +
      'sorumluluğumda kullandığımı biliyorum.',
    btnText: 'Tarvo’i başlat',
    consentHint: 'Önce kullanım koşullarını onayla – yukarıdaki kutuyu işaretle.',
    bindingNote: 'Kullanım koşullarının bağlayıcı metni Almanca sürümüdür; bu Türkçe sürüm bir çeviridir.',
    versionNote: 'Sürüm 2.9 · Eylül 2026 · Velmar, Almanya',
  },
  ja: {
    title: 'Tarvo へようこそ',
    subtitle: 'ご利用の前に、利用規約をお読みいただき、同意していただく必要があります。',
    h2: '利用規約と免責事項',
    points: [
      ['ご利用は自己責任で。', 'Tarvo は、あなたが共有したフォルダーとファイルへのアクセスを AI アプリに与えます。' +
        'AI がその内容をどう扱うかは、Tarvo の範囲外です。'],
      ['書き込みアクセス。', '緑では AI がファイルを直接変更し、オレンジではコピーを、ティールではバックアップの後にのみ変更します。' +
        'あなたの確認なしに削除されることはありません。これらのレベルを設定する前に、重要なファイルをバックアップしてください。'],
      ['設定の変更。', 'AI アプリを接続すると、Tarvo はそのアプリの設定ファイルに自分を登録します。' +
        '接続を解除すると、Tarvo はその項目を再び削除します。'],
      ['規約とプライバシー。', 'あなたのファイル、アクティビティログ、ナレッジストアはこのコンピューターに残り、テレメトリーはありません。' +
        'Tarvo がインターネットに接続するのは、チームポリシー、アップデートの確認、あなた自身が設定した接続のためだけです。' +
        '利用規約とプライバシーポリシーの全文が適用されます。「Tarvo を開始」を押すと、これらに同意したことになります。'],
    ],
    agbLink: '利用規約',
    dsLink: 'プライバシーポリシー',
    checkLabel: '<a href="__AGB_URL__" data-tarvo-link>利用規約</a>と' +
      '<a href="__DS_URL__" data-tarvo-link>プライバシーポリシー</a>を読み、同意します。Tarvo の利用は自己責任であることを理解しています。',
    btnText: 'Tarvo を開始',
    consentHint: 'まず利用規約に同意してください – 上のチェックボックスにチェックを入れます。',
    bindingNote: '利用規約はドイツ語版が正本です。この日本語版は翻訳です。',
    versionNote: 'バージョン 2.9 · 2026年9月 · Velmar（ドイツ）',
  },
  zh: {
    title: '欢迎使用 Tarvo',
    subtitle: '使用前，你必须阅读并接受我们的使用条款。',
    h2: '使用条款与免责声明',
    points: [
      ['使用风险自负。', 'Tarvo 让 AI 应用访问你共享的文件夹和文件。AI 如何处理其中的内容，不在 Tarvo 的控制范围内。'],
      ['写入权限。', '在绿色级别，AI 直接修改文件；在橙色级别，修改的是副本；在青色级别，只有在备份之后才会修改；' +
        '未经你确认，不会删除任何内容。在设置这些级别之前，请先备份重要文件。'],
      ['配置更改。', '当你连接一个 AI 应用时，Tarvo 会把自己写入该应用的配置文件；断开连接时，Tarvo 会再把这一条目删除。'],
      ['条款与隐私。', '你的文件、活动日志和知识库都保留在这台电脑上，没有遥测；Tarvo 只为团队策略、检查更新以及你自己设置的连接而联网。' +
        '完整的使用条款和隐私政策适用；按下“启动 Tarvo”即表示你接受它们。'],
    ],
    agbLink: '使用条款',
    dsLink: '隐私政策',
    checkLabel: '我已阅读并接受<a href="__AGB_URL__" data-tarvo-link>使用条款</a>和' +
      '<a href="__DS_URL__" data-tarvo-link>隐私政策</a>，并知道使用 Tarvo 的风险由我自行承担。',
    btnText: '启动 Tarvo',
    consentHint: '请先确认使用条款——勾选上方的复选框。',
    bindingNote: '使用条款以德文版为准；此中文版为译本。',
    versionNote: '版本 2.9 · 2026年9月 · Velmar，德国',
  },
  ko: {
    title: 'Tarvo에 오신 것을 환영합니다',
    subtitle: '앱을 사용하기 전에 이용 약관을 읽고 동의해야 합니다.',
    h2: '이용 약관 및 면책 조항',
    points: [
      ['사용에 따른 책임은 본인에게 있습니다.', 'Tarvo는 사용자가 공유한 폴더와 파일에 대한 접근 권한을 AI 앱에 제공합니다. ' +
        'AI가 그 내용으로 무엇을 하는지는 Tarvo의 범위 밖입니다.'],
      ['쓰기 권한.', '초록에서는 AI가 파일을 직접 변경하고, 주황에서는 사본을, 틸에서는 백업한 뒤에만 변경합니다. ' +
        '사용자의 확인 없이는 아무것도 삭제되지 않습니다. 이 단계를 지정하기 전에 중요한 파일을 백업하세요.'],
      ['설정 변경.', 'AI 앱을 연결하면 Tarvo가 해당 앱의 설정 파일에 자신을 등록하고, 연결을 해제하면 그 항목을 다시 제거합니다.'],
      ['약관 및 개인정보.', '사용자의 파일, 활동 로그, 지식 저장소는 이 컴퓨터에 남으며 원격 측정은 없습니다. ' +
        'Tarvo는 팀 정책, 업데이트 확인, 사용자가 직접 설정한 연결을 위해서만 인터넷에 접속합니다. ' +
        '이용 약관과 개인정보 처리방침 전문이 적용되며, ‘Tarvo 시작’을 누르면 이에 동의하게 됩니다.'],
    ],
    agbLink: '이용 약관',
    dsLink: '개인정보 처리방침',
    checkLabel: '<a href="__AGB_URL__" data-tarvo-link>이용 약관</a>과 ' +
      '<a href="__DS_URL__" data-tarvo-link>개인정보 처리방침</a>을 읽었으며 이에 동의하고, Tarvo 사용에 따른 책임이 ' +
      '본인에게 있음을 알고 있습니다.',
    btnText: 'Tarvo 시작',
    consentHint: '먼저 이용 약관을 확인하세요 – 위의 체크박스를 선택하세요.',
    bindingNote: '이용 약관은 독일어판이 구속력을 가지며, 이 한국어판은 번역본입니다.',
    versionNote: '버전 2.9 · 2026년 9월 · Velmar, 독일',
  },
  hi: {
    title: 'Tarvo में आपका स्वागत है',
    subtitle: 'ऐप का उपयोग करने से पहले आपको हमारी उपयोग की शर्तें पढ़कर स्वीकार करनी होंगी।',
    h2: 'उपयोग की शर्तें और दायित्व अस्वीकरण',
    points: [
      ['उपयोग अपने जोखिम पर।', 'Tarvo AI ऐप्लिकेशन को उन फ़ोल्डरों और फ़ाइलों तक पहुँच देता है जिन्हें आप साझा करते हैं। ' +
        'कोई AI उनकी सामग्री के साथ क्या करता है, यह Tarvo के दायरे से बाहर है।'],
      ['लिखने की अनुमति।', 'हरे स्तर पर AI फ़ाइलों को सीधे बदलता है, नारंगी पर एक प्रति को, और फ़िरोज़ी पर केवल बैकअप के बाद; ' +
        'आपकी पुष्टि के बिना कुछ भी हटाया नहीं जाता। ये स्तर देने से पहले महत्वपूर्ण फ़ाइलों का बैकअप ले लें।'],
      ['कॉन्फ़िगरेशन में बदलाव।', 'जब आप किसी AI ऐप को जोड़ते हैं, तो Tarvo उस ऐप की कॉन्फ़िगरेशन फ़ाइल में अपनी प्रविष्टि ' +
        'जोड़ता है; जब आप उसे अलग करते हैं, तो Tarvo वह प्रविष्टि फिर से हटा देता है।'],
      ['शर्तें और गोपनीयता।', 'आपकी फ़ाइलें, गतिविधि लॉग और ज्ञान भंडार इसी कंप्यूटर पर रहते हैं, कोई टेलीमेट्री नहीं है, और ' +
        'Tarvo केवल टीम नीति, अपडेट की जाँच और आपके द्वारा स्वयं सेट किए गए कनेक्शनों के लिए इंटरनेट से जुड़ता है। ' +
        'पूर्ण उपयोग की शर्तें और गोपनीयता नीति लागू होती हैं; “Tarvo शुरू करें” दबाकर आप उन्हें स्वीकार करते हैं।'],
    ],
    agbLink: 'उपयोग की शर्तें',
    dsLink: 'गोपनीयता नीति',
    checkLabel: 'मैंने <a href="__AGB_URL__" data-tarvo-link>उपयोग की शर्तें</a> और ' +
      '<a href="__DS_URL__" data-tarvo-link>गोपनीयता नीति</a> पढ़ ली हैं, उन्हें स्वीकार करता/करती हूँ और जानता/जानती हूँ ' +
      'कि मैं Tarvo का उपयोग अपने जोखिम पर करता/करती हूँ।',
    btnText: 'Tarvo शुरू करें',
    consentHint: 'पहले उपयोग की शर्तें स्वीकार करें – ऊपर का चेकबॉक्स चुनें।',
    bindingNote: 'उपयोग की शर्तों का जर्मन संस्करण बाध्यकारी है; यह हिन्दी संस्करण एक अनुवाद है।',
    versionNote: 'संस्करण 2.9 · सितंबर 2026 · Velmar, जर्मनी',
  },
  ar: {
    title: 'مرحبًا بك في Tarvo',
    subtitle: 'قبل استخدام التطبيق، يجب عليك قراءة شروط الاستخدام الخاصة بنا والموافقة عليها.',
    h2: 'شروط الاستخدام وإخلاء المسؤولية',
    points: [
      ['الاستخدام على مسؤوليتك.', 'يمنح Tarvo تطبيقات الذكاء الاصطناعي حق الوصول إلى المجلدات والملفات التي تشاركها. ' +
        'أما ما يفعله الذكاء الاصطناعي بمحتواها فهو خارج نطاق Tarvo.'],
      ['صلاحية الكتابة.', 'في المستوى الأخضر يعدّل الذكاء الاصطناعي الملفات مباشرة، وفي البرتقالي يعدّل نسخة منها، وفي ' +
        'الفيروزي لا يعدّل إلا بعد إنشاء نسخة احتياطية؛ ولا يُحذف شيء دون تأكيدك. احفظ نسخة احتياطية من ملفاتك المهمة ' +
        'قبل أن تمنح هذه المستويات.'],
      ['تغييرات في الإعدادات.', 'عندما تربط تطبيق ذكاء اصطناعي، يضيف Tarvo نفسه إلى ملف إعدادات ذلك التطبيق؛ وعندما تفصله، ' +
        'يزيل Tarvo هذا الإدخال مرة أخرى.'],
      ['الشروط والخصوصية.', 'تبقى ملفاتك وسجل النشاط ومخزن المعرفة على هذا الحاسوب، ولا يوجد أي قياس عن بُعد، ولا يتصل ' +
        'Tarvo بالإنترنت إلا من أجل سياسة الفريق والبحث عن التحديثات والاتصالات التي تُعدّها بنفسك. تسري شروط الاستخدام ' +
        'الكاملة وسياسة الخصوصية؛ وبالضغط على «تشغيل Tarvo» فإنك توافق عليها.'],
    ],
    agbLink: 'شروط الاستخدام',
    dsLink: 'سياسة الخصوصية',
    checkLabel: 'لقد قرأت <a href="__AGB_URL__" data-tarvo-link>شروط الاستخدام</a> و' +
      '<a href="__DS_URL__" data-tarvo-link>سياسة الخصوصية</a> وأوافق عليهما، وأعلم أنني أستخدم Tarvo على مسؤوليتي.',
    btnText: 'تشغيل Tarvo',
    consentHint: 'أكِّد شروط الاستخدام أولًا – ضع علامة في المربع أعلاه.',
    bindingNote: 'النسخة الألمانية من شروط الاستخدام هي النسخة الملزمة؛ وهذه النسخة العربية ترجمة.',
    versionNote: 'الإصدار 2.9 · سبتمبر 2026 · Velmar، ألمانيا',
  },
};

function textSet(code) {
  return Object.assign({}, CONSENT_TEXTS.en, CONSENT_TEXTS[code] || {});
}

function storage() {
  try {
    return window.localStorage;
  } catch (e) {
    return null;
  }
}

function isAccepted() {
  var store = storage();
  var raw = store ? store.getItem(STORAGE_KEY) : null;
  if (!raw) return false;
  var entry;
  try {
    entry = JSON.parse(raw);
  } catch (e) {
    return false;
  }
  return !!entry && entry.v === TERMS_VERSION && typeof entry.ts === 'string' && entry.ts !== '';
}

// A page storage that takes nothing (full, blocked) leaves the acceptance to the profile.
function writeEntry(version, time, lang) {
  var store = storage();
  try {
    if (store) store.setItem(STORAGE_KEY, JSON.stringify({ v: version, ts: time, lang: lang }));
  } catch (e) {
    console.warn('[TARVO] Zustimmung nicht im Seitenspeicher abgelegt:', e);
  }
}

function pick(code) {
  var two = String(code || '').slice(0, 2).toLowerCase();
  return LANGS.indexOf(two) >= 0 ? two : '';
}

function detectLang() {
  return pick(window._appLang) || pick(navigator.language || 'de') || 'en';
}

// ---- The gate

var gateLang = 'en';
var overlay = null;
var card = null;
var bodyOverflow = '';

function el(tag, style, text) {
  var element = document.createElement(tag);
  if (style) element.style.cssText = style;
  if (text !== undefined) element.textContent = text;
  return element;
}

// Draws the acceptance statement into `label` as text, its two link markers as links.
function fillStatement(label, statement, addresses) {
  var link = /<a href="(__AGB_URL__|__DS_URL__)" data-tarvo-link>([^<]*)<\/a>/g;
  var from = 0;
  var found;
  while ((found = link.exec(statement)) !== null) {
    label.appendChild(document.createTextNode(statement.slice(from, found.index)));
    var anchor = el('a', 'color:var(--accent,#003C20);text-decoration:underline', found[2]);
    anchor.href = addresses[found[1]];
    anchor.setAttribute('data-tarvo-link', '');
    label.appendChild(anchor);
    from = link.lastIndex;
  }
  label.appendChild(document.createTextNode(statement.slice(from)));
}

function setTicked(ticked) {
  var button = document.getElementById('_tarvo_consent_btn');
  var hint = document.getElementById('_tarvo_consent_hint');
  if (!button) return;
  button.setAttribute('aria-disabled', ticked ? 'false' : 'true');
  button.style.background = ticked ? 'var(--accent,#003C20)' : '#9ca3af';
  button.style.color = ticked ? 'var(--on-accent,#fff)' : '#fff';
  button.style.boxShadow = ticked ? '0 2px 8px rgba(0,0,0,.22)' : 'none';
  button.style.cursor = ticked ? 'pointer' : 'default';
  // The hint keeps its room when hidden, so nothing below the pointer moves.
  if (ticked && hint) hint.style.visibility = 'hidden';
}

var shaking = false;
function refuse() {
  var hint = document.getElementById('_tarvo_consent_hint');
  var box = document.getElementById('_tarvo_consent_cb');
  if (hint) hint.style.visibility = 'visible';
  if (!box || shaking) return;
  shaking = true;
  box.style.outline = '2px solid #b91c1c';
  box.style.outlineOffset = '2px';
  box.style.position = 'relative';
  var steps = [3, -3, 3, -3, 3, 0];
  var tick = 0;
  var timer = setInterval(function () {
    box.style.left = steps[tick] + 'px';
    tick += 1;
    if (tick < steps.length) return;
    clearInterval(timer);
    shaking = false;
    setTimeout(function () { box.style.outline = ''; box.style.outlineOffset = ''; }, 1500);
  }, 60);
}

// ---- The page behind the gate
// While the gate stands, nothing behind it takes the focus or a key, and nearly nothing a
// click: each part of the page is made inert, also a part added meanwhile, and keys reach
// the card alone. The window's own controls stay live for the pointer: the title bar's drag
// stretch, so the window can still be moved, and the window buttons and the power pill, so
// one who will not accept can still close the window or switch Tarvo off. None of them
// takes the focus or a key; a press on them leaves the focus in the card. A dialog raised
// in front of the gate (aria-modal) answers for itself.

// The title bar's window buttons and power pill.
var POINTER_ONLY = '.tb-controls';

var stilled = [];
var watchers = [];
var pointerOnly = [];

function still(element) {
  if (element.nodeType !== 1 || element === overlay || element.inert) return;
  if (element.getAttribute('aria-modal') === 'true' || element.hasAttribute('data-tarvo-drag-region')) return;
  if (element.matches(POINTER_ONLY)) {
    pointerOnly.push(element);
    return;
  }
  if (element.querySelector('[data-tarvo-drag-region]')) {
    stillChildrenOf(element);
    return;
  }
  element.inert = true;
  stilled.push(element);
}

function stillChildrenOf(parent) {
  Array.prototype.forEach.call(parent.children, still);
  var watcher = new MutationObserver(function (records) {
    records.forEach(function (record) { record.addedNodes.forEach(still); });
  });
  watcher.observe(parent, { childList: true });
  watchers.push(watcher);
}

// The card's controls in the order Tab visits them.
function focusStops() {
  if (!card) return [];
  return Array.prototype.filter.call(card.querySelectorAll('a[href], button, input'), function (element) {
    return !element.disabled && element.tabIndex >= 0 && element.getClientRects().length > 0;
  });
}

// Tab and Shift+Tab go round the card's controls; from the card itself or from nowhere
// they enter it at its first or its last.
function turnTab(event) {
  event.preventDefault();
  var stops = focusStops();
  if (!stops.length) return;
  var at = stops.indexOf(document.activeElement);
  var next = at < 0 ? (event.shiftKey ? stops.length - 1 : 0) : at + (event.shiftKey ? -1 : 1);
  stops[(next + stops.length) % stops.length].focus();
}

// A dialog laid in front of the gate, which keeps the keys and the pointer while it stands.
function dialogInFront() {
  return document.querySelector('body > [aria-modal="true"]');
}

// On the window's capture, before any listener of the page: a key aimed at the gate or at
// nothing goes no further than its default action (Space ticks, Enter presses); one aimed at
// a window button or the pill, should the focus ever stand there, does nothing at all.
function holdKeys(event) {
  if (!overlay) return;
  var target = event.target;
  if (takesPointerOnly(target)) {
    event.stopPropagation();
    event.preventDefault();
    return;
  }
  if (dialogInFront()) return;
  var nowhere = !target || target === document || target === document.body || target === document.documentElement;
  if (!nowhere && !overlay.contains(target)) return;
  event.stopPropagation();
  // WebKitGTK names Shift+Tab's key "Unidentified"; its code is still "Tab".
  var tab = event.key === 'Tab' || event.code === 'Tab';
  if (event.type === 'keydown' && tab && !event.ctrlKey && !event.altKey && !event.metaKey) turnTab(event);
}

function takesPointerOnly(target) {
  return !!target && pointerOnly.some(function (part) { return part.contains(target); });
}

// A press beside the card leaves the focus where it was, so it never falls out of the gate.
function keepFocus(event) {
  if (!overlay || dialogInFront() || (card && card.contains(event.target))) return;
  event.preventDefault();
}

// The window buttons and the pill cannot be made unfocusable and still clickable, so a focus
// given to one of them by a script or an assistive tool goes back where it came from.
function refuseFocus(event) {
  if (!overlay || !takesPointerOnly(event.target)) return;
  var from = event.relatedTarget;
  if (from && from.focus && !takesPointerOnly(from)) from.focus({ preventScroll: true });
  else event.target.blur();
}

var HELD_KEYS = ['keydown', 'keypress', 'keyup'];

function holdPage() {
  stillChildrenOf(document.body);
  HELD_KEYS.forEach(function (type) { window.addEventListener(type, holdKeys, true); });
  window.addEventListener('mousedown', keepFocus, true);
  document.addEventListener('focusin', refuseFocus, true);
}

function freePage() {
  HELD_KEYS.forEach(function (type) { window.removeEventListener(type, holdKeys, true); });
  window.removeEventListener('mousedown', keepFocus, true);
  document.removeEventListener('focusin', refuseFocus, true);
  pointerOnly = [];
  watchers.forEach(function (watcher) { watcher.disconnect(); });
  watchers = [];
  stilled.forEach(function (element) { element.inert = false; });
  stilled = [];
}

function releasePage(fade, removeAfter) {
  var veil = overlay;
  overlay = null;
  card = null;
  if (!veil) return;
  var focusInGate = veil.contains(document.activeElement);
  freePage();
  // Who worked the card goes on at the page's first stop, the chosen tab; the focus must
  // leave the fading card at once, or a second Enter would press its button again.
  if (focusInGate) {
    var tab = document.querySelector('#kt-tabs [aria-selected="true"]');
    if (tab) tab.focus();
    else document.activeElement.blur();
  }
  document.body.style.overflow = bodyOverflow;
  veil.style.transition = 'opacity ' + fade + 's';
  veil.style.opacity = '0';
  veil.style.pointerEvents = 'none';
  setTimeout(function () { if (veil.parentNode) veil.parentNode.removeChild(veil); }, removeAfter);
}

// What waits for the acceptance; null once the terms are accepted.
var acceptWaiters = [];

function runAcceptWaiters() {
  var waiting = acceptWaiters || [];
  acceptWaiters = null;
  waiting.forEach(function (work) {
    try {
      work();
    } catch (e) {
      console.error('[TARVO] tarvoWhenTermsAccepted:', e);
    }
  });
}

// Runs `work` once the current terms are accepted, at once when they are already.
window.tarvoWhenTermsAccepted = function (work) {
  if (acceptWaiters === null) work();
  else acceptWaiters.push(work);
};

function markAccepted() {
  var time = new Date().toISOString();
  writeEntry(TERMS_VERSION, time, gateLang);
  runAcceptWaiters();
  try {
    var page = window.state;
    page.profile = page.profile || {};
    page.profile._termsAcceptedAt = time;
    page.profile._termsVersion = TERMS_VERSION;
    page.profile._termsLang = gateLang;
    if (typeof window.scheduleSave === 'function') window.scheduleSave();
    else if (typeof window.saveState === 'function') window.saveState();
  } catch (e) { /* the page-storage entry stands */ }
}

function pulse() {
  if (!card) return;
  var shown = card;
  shown.style.transition = 'transform .06s';
  shown.style.transform = 'scale(1.012)';
  setTimeout(function () { shown.style.transform = 'scale(1)'; }, 120);
}

// The veil: it takes the pointer at once, before the card is written.
function injectVeil() {
  if (overlay || !document.body) return;
  overlay = el('div', 'position:fixed;top:48px;left:0;right:0;bottom:0;z-index:99999;background:rgba(0,0,0,.55);' +
    'backdrop-filter:blur(10px);-webkit-backdrop-filter:blur(10px);display:flex;align-items:center;justify-content:center;' +
    'pointer-events:auto');
  overlay.id = '_tarvo_consent_overlay';
  overlay.addEventListener('click', function (event) {
    var target = event.target;
    var anchor = target && target.closest ? target.closest('a[data-tarvo-link]') : null;
    if (anchor) {
      event.preventDefault();
      window.tarvoOpenOutside(anchor.getAttribute('href'));
      return;
    }
    if (target === overlay) pulse();
  });
  document.body.appendChild(overlay);
  holdPage();
  bodyOverflow = document.body.style.overflow;
  // The page stays still behind the gate. A body the page already clips stays clipped:
  // "hidden" could still be scrolled by a focus, and would take veil and card with it.
  if (getComputedStyle(document.body).overflow !== 'clip') document.body.style.overflow = 'hidden';
}

// The card in the language of `texts`, into the veil (when the gate still stands).
function fillCard(texts, addresses) {
  if (!overlay || card) return;
  card = el('div', 'background:var(--tarvo-popup,#F7F4EF);backdrop-filter:blur(30px) saturate(1.5);' +
    '-webkit-backdrop-filter:blur(30px) saturate(1.5);border:1px solid var(--border,#d4d0c8);border-radius:12px;' +
    'width:calc(100vw - 48px);max-width:560px;max-height:88vh;display:flex;flex-direction:column;overflow:hidden;' +
    'box-shadow:0 12px 48px rgba(0,0,0,.45);font-family:Manrope,system-ui,sans-serif;color:var(--txt,#1a1a1a)');
  card.id = '_tarvo_consent_modal';
  // Focused itself when it opens, so a reader starts at its title; it draws no ring.
  card.tabIndex = -1;
  card.style.outline = 'none';
  card.setAttribute('role', 'dialog');
  card.setAttribute('aria-modal', 'true');
  card.setAttribute('aria-labelledby', '_tarvo_consent_title');
  card.dir = gateLang === 'ar' ? 'rtl' : 'ltr';
  card.lang = gateLang;

  var header = el('div', 'background:var(--accent,#003C20);color:var(--on-accent,#fff);padding:16px 20px;flex-shrink:0');
  var title = el('div', 'font-size:18px;font-weight:700', texts.title);
  title.id = '_tarvo_consent_title';
  header.appendChild(title);
  header.appendChild(el('div', 'font-size:12px;opacity:.75;margin-top:3px', texts.subtitle));

  var body = el('div', 'padding:14px 20px;overflow-y:auto;flex:1;min-height:0');
  body.appendChild(el('div', 'font-size:12px;font-weight:700;color:var(--accent,#003C20);letter-spacing:.4px;' +
    'text-transform:uppercase;margin-bottom:8px', texts.h2));
  var list = el('ul', 'font-size:13px;line-height:1.5;margin:0;padding-inline-start:18px');
  texts.points.forEach(function (point) {
    var item = el('li', 'margin-bottom:6px');
    item.appendChild(el('strong', '', point[0]));
    item.appendChild(document.createTextNode(' ' + point[1]));
    list.appendChild(item);
  });
  body.appendChild(list);
  var links = el('div', 'display:flex;gap:16px;flex-wrap:wrap;margin-top:10px;font-size:12px');
  [[addresses.__AGB_URL__, texts.agbLink], [addresses.__DS_URL__, texts.dsLink]].forEach(function (pair) {
    var anchor = el('a', 'color:var(--accent,#003C20);text-decoration:underline', '\u2197 ' + pair[1]);
    anchor.href = pair[0];
    anchor.setAttribute('data-tarvo-link', '');
    links.appendChild(anchor);
  });
  body.appendChild(links);
  // The statement stands below the scrolling points, above the footer: whole and in view
  // beside the start button however long it runs in a language and however small the window.
  var row = el('div', 'display:flex;gap:10px;align-items:flex-start;border-top:1px solid var(--border,#d4d0c8);' +
    'margin:0 20px;padding:12px 0;flex-shrink:0');
  var box = el('input', 'width:15px;height:15px;margin:2px 0 0;flex-shrink:0;accent-color:var(--accent,#003C20);cursor:pointer');
  box.type = 'checkbox';
  box.id = '_tarvo_consent_cb';
  var label = el('label', 'font-size:13px;line-height:1.5;cursor:pointer;min-width:0;overflow-wrap:anywhere');
  label.htmlFor = '_tarvo_consent_cb';
  fillStatement(label, texts.checkLabel, addresses);
  row.appendChild(box);
  row.appendChild(label);

  var footer = el('div', 'background:var(--tarvo-popup2,#edeae3);padding:12px 20px 10px;flex-shrink:0;text-align:center');
  var button = el('button', 'width:100%;font-size:14px;font-weight:600;color:#fff;background:#9ca3af;border:none;' +
    'border-radius:6px;padding:10px 12px;font-family:inherit', texts.btnText);
  button.type = 'button';
  button.id = '_tarvo_consent_btn';
  button.setAttribute('aria-disabled', 'true');
  var hint = el('div', 'visibility:hidden;font-size:12px;font-weight:700;color:#b91c1c;margin-top:8px', texts.consentHint);
  hint.id = '_tarvo_consent_hint';
  hint.setAttribute('role', 'alert');
  footer.appendChild(button);
  footer.appendChild(hint);
  footer.appendChild(el('div', 'font-size:12px;font-weight:700;margin-top:8px', texts.bindingNote));
  footer.appendChild(el('div', 'font-size:10px;opacity:.6;margin-top:3px', texts.versionNote));

  card.appendChild(header);
  card.appendChild(body);
  card.appendChild(row);
  card.appendChild(footer);
  overlay.appendChild(card);
  var active = document.activeElement;
  if (!active || active === document.body || active.closest('[inert]')) card.focus({ preventScroll: true });

  box.addEventListener('change', function () { setTicked(box.checked); });
  button.addEventListener('click', function () {
    if (!box.checked) {
      refuse();
      return;
    }
    markAccepted();
    releasePage(0.25, 260);
  });
}

// Once, 3 s after load: an acceptance of the current version in the loaded profile closes
// the gate and repairs page storage.
function tryRestoreFromStateProfile() {
  try {
    if (isAccepted()) return;
    var profile = window.state && window.state.profile;
    if (!profile || profile._termsVersion !== TERMS_VERSION || typeof profile._termsAcceptedAt !== 'string' ||
        profile._termsAcceptedAt === '') return;
    writeEntry(profile._termsVersion, profile._termsAcceptedAt, 'restored');
    releasePage(0.2, 220);
    runAcceptWaiters();
  } catch (e) { /* the gate stays */ }
}

if (isAccepted()) {
  acceptWaiters = null;
  return;
}

// Until the acceptance the page's saves send nothing; a save refused meanwhile is made once
// the terms are accepted (also when the profile brings the acceptance back), carrying
// everything chosen before.
var saveRefused = false;
tarvoInstead('saveState', function () {
  // Accepted in this window (also when page storage could not keep it), or before.
  if (acceptWaiters === null || isAccepted()) return undefined;
  if (!saveRefused) {
    saveRefused = true;
    window.tarvoWhenTermsAccepted(function () { window.scheduleSave(); });
  }
  return tarvoTaken(Promise.resolve(false));
});

// The card follows the page's language of this start, so gate and page speak one language.
function writeCard() {
  if (!overlay || card) return;
  gateLang = detectLang();
  fillCard(textSet(gateLang), {
    __AGB_URL__: window.tarvoLegalAddress(gateLang, 'terms'),
    __DS_URL__: window.tarvoLegalAddress(gateLang, 'privacy'),
  });
}

function raiseGate() {
  injectVeil();
  if (typeof window.tarvoWhenLanguageSet === 'function') window.tarvoWhenLanguageSet(writeCard);
  else writeCard();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', raiseGate);
else raiseGate();
setTimeout(tryRestoreFromStateProfile, 3000);
})();
