// The cloud pages of the main window: the cloud section of the apps panel (connect and
// disconnect Google Drive, Dropbox and OneDrive), the sidebar's cloud button, the dialog
// that shares cloud content (Dropbox browsed folder by folder and ticked, Google Drive
// chosen in Google's picker in the browser, then a prompt per folder to choose its files),
// cloud entries in the file list (cloud icon, removal, opened in the browser instead of
// listed), the one-time notice for Drive entries shared before per-file access, and the
// refusal of the catalog entry "threads".
//
// It stores nothing itself: add_cloud_folder and remove_cloud_folder change the state
// file, and the page state is read back afterwards. Additions run one after the other,
// never side by side, since each command rewrites the whole state file. Account names,
// e-mails, file names and failure texts from outside reach markup only through htmlText
// and inline handlers only as encStr arguments; no token ever reaches the page (the
// picker gets its token from the program, in the system browser).
(function () {
'use strict';

if (window.__tarvoCloudPagesLoaded) return;
window.__tarvoCloudPagesLoaded = true;

// Published on window: openCloudBrowseDialog, updateCloudBtn, _trvSwitchProvider, _trvNavInto,
//   _trvToggle, _trvConnectProvider, _trvDisconnectProvider, _trvGdrivePickerFlow,
//   _trvGdriveReshare, _trvConfirm, tarvoCloudText, tarvoCloudPanelText.
window.openCloudBrowseDialog = openCloudBrowseDialog;
window.updateCloudBtn = updateCloudBtn;
window._trvSwitchProvider = _trvSwitchProvider;
window._trvNavInto = _trvNavInto;
window._trvToggle = _trvToggle;
window._trvConnectProvider = _trvConnectProvider;
window._trvDisconnectProvider = _trvDisconnectProvider;
window._trvGdrivePickerFlow = _trvGdrivePickerFlow;
window._trvGdriveReshare = _trvGdriveReshare;
window._trvConfirm = _trvConfirm;
window.tarvoCloudText = tarvoCloudText;
window.tarvoCloudPanelText = tarvoCloudPanelText;

// ---- Texts

// The apps panel's cloud section (HTML as inserted).
var TARVO_CLOUD_PANEL_TEXTS = {
  de: {
    cloud_section: 'Cloud-Dienste',
    cloud_desc: 'Die KI nutzt verbundene Cloud-Laufwerke wie lokale Ordner — über <code>gdrive://</code> oder <code>dropbox://</code>.',
    not_connected: 'Nicht verbunden', connected_as: 'Verbunden als', connect_btn: 'Verbinden', disconnect_btn: 'Trennen',
    connecting: 'Browser öffnet sich …', connect_ok: 'Verbunden! ', disconnect_ok: 'Getrennt.', err_prefix: 'Fehler: ',
  },
  en: {
    cloud_section: 'Cloud Services',
    cloud_desc: 'The AI uses connected cloud drives like local folders — via <code>gdrive://</code> or <code>dropbox://</code>.',
    not_connected: 'Not connected', connected_as: 'Connected as', connect_btn: 'Connect', disconnect_btn: 'Disconnect',
    connecting: 'Opening browser …', connect_ok: 'Connected! ', disconnect_ok: 'Disconnected.', err_prefix: 'Error: ',
  },
  es: {
    cloud_section: 'Servicios en la nube',
    cloud_desc: 'La IA usa las unidades en la nube conectadas como carpetas locales — mediante <code>gdrive://</code> o <code>dropbox://</code>.',
    not_connected: 'No conectado', connected_as: 'Conectado como', connect_btn: 'Conectar', disconnect_btn: 'Desconectar',
    connecting: 'Abriendo el navegador …', connect_ok: '¡Conectado! ', disconnect_ok: 'Desconectado.', err_prefix: 'Error: ',
  },
  fr: {
    cloud_section: 'Services cloud',
    cloud_desc: 'L’IA utilise les espaces de stockage cloud connectés comme des dossiers locaux — via <code>gdrive://</code> ou <code>dropbox://</code>.',
    not_connected: 'Non connecté', connected_as: 'Connecté en tant que', connect_btn: 'Connecter', disconnect_btn: 'Déconnecter',
    connecting: 'Ouverture du navigateur …', connect_ok: 'Connecté ! ', disconnect_ok: 'Déconnecté.', err_prefix: 'Erreur : ',
  },
  it: {
    cloud_section: 'Servizi cloud',
    cloud_desc: 'L’IA usa le unità cloud collegate come cartelle locali — tramite <code>gdrive://</code> o <code>dropbox://</code>.',
    not_connected: 'Non collegato', connected_as: 'Collegato come', connect_btn: 'Collega', disconnect_btn: 'Scollega',
    connecting: 'Apertura del browser …', connect_ok: 'Collegato! ', disconnect_ok: 'Scollegato.', err_prefix: 'Errore: ',
  },
  nl: {
    cloud_section: 'Clouddiensten',
    cloud_desc: 'De AI gebruikt gekoppelde cloudopslag als lokale mappen — via <code>gdrive://</code> of <code>dropbox://</code>.',
    not_connected: 'Niet verbonden', connected_as: 'Verbonden als', connect_btn: 'Verbinden', disconnect_btn: 'Loskoppelen',
    connecting: 'Browser wordt geopend …', connect_ok: 'Verbonden! ', disconnect_ok: 'Losgekoppeld.', err_prefix: 'Fout: ',
  },
  pt: {
    cloud_section: 'Serviços na nuvem',
    cloud_desc: 'A IA usa as unidades na nuvem ligadas como pastas locais — através de <code>gdrive://</code> ou <code>dropbox://</code>.',
    not_connected: 'Não ligado', connected_as: 'Ligado como', connect_btn: 'Ligar', disconnect_btn: 'Desligar',
    connecting: 'A abrir o navegador …', connect_ok: 'Ligado! ', disconnect_ok: 'Desligado.', err_prefix: 'Erro: ',
  },
  pl: {
    cloud_section: 'Usługi w chmurze',
    cloud_desc: 'AI korzysta z połączonych dysków w chmurze jak z folderów lokalnych — przez <code>gdrive://</code> lub <code>dropbox://</code>.',
    not_connected: 'Nie połączono', connected_as: 'Połączono jako', connect_btn: 'Połącz', disconnect_btn: 'Rozłącz',
    connecting: 'Otwieranie przeglądarki …', connect_ok: 'Połączono! ', disconnect_ok: 'Rozłączono.', err_prefix: 'Błąd: ',
  },
  ru: {
    cloud_section: 'Облачные сервисы',
    cloud_desc: 'ИИ работает с подключёнными облачными дисками как с локальными папками — через <code>gdrive://</code> или <code>dropbox://</code>.',
    not_connected: 'Не подключено', connected_as: 'Подключено как', connect_btn: 'Подключить', disconnect_btn: 'Отключить',
    connecting: 'Открывается браузер …', connect_ok: 'Подключено! ', disconnect_ok: 'Отключено.', err_prefix: 'Ошибка: ',
  },
  tr: {
    cloud_section: 'Bulut hizmetleri',
    cloud_desc: 'Yapay zekâ bağlı bulut sürücülerini yerel klasörler gibi kullanır — <code>gdrive://</code> veya <code>dropbox://</code> üzerinden.',
    not_connected: 'Bağlı değil', connected_as: 'Bağlı hesap', connect_btn: 'Bağlan', disconnect_btn: 'Bağlantıyı kes',
    connecting: 'Tarayıcı açılıyor …', connect_ok: 'Bağlandı! ', disconnect_ok: 'Bağlantı kesildi.', err_prefix: 'Hata: ',
  },
  ja: {
    cloud_section: 'クラウドサービス',
    cloud_desc: 'AI は接続済みのクラウドドライブを、<code>gdrive://</code> または <code>dropbox://</code> を通じてローカルフォルダーと同じように使います。',
    not_connected: '未接続', connected_as: '接続中のアカウント', connect_btn: '接続', disconnect_btn: '切断',
    connecting: 'ブラウザーを開いています …', connect_ok: '接続しました！ ', disconnect_ok: '切断しました。', err_prefix: 'エラー: ',
  },
  zh: {
    cloud_section: '云服务',
    cloud_desc: 'AI 会像使用本地文件夹一样使用已连接的云盘 — 通过 <code>gdrive://</code> 或 <code>dropbox://</code>。',
    not_connected: '未连接', connected_as: '已连接账号', connect_btn: '连接', disconnect_btn: '断开连接',
    connecting: '正在打开浏览器 …', connect_ok: '已连接！ ', disconnect_ok: '已断开连接。', err_prefix: '错误：',
  },
  ko: {
    cloud_section: '클라우드 서비스',
    cloud_desc: 'AI는 연결된 클라우드 드라이브를 <code>gdrive://</code> 또는 <code>dropbox://</code>를 통해 로컬 폴더처럼 사용합니다.',
    not_connected: '연결되지 않음', connected_as: '연결된 계정', connect_btn: '연결', disconnect_btn: '연결 해제',
    connecting: '브라우저를 여는 중 …', connect_ok: '연결되었습니다! ', disconnect_ok: '연결이 해제되었습니다.', err_prefix: '오류: ',
  },
  hi: {
    cloud_section: 'क्लाउड सेवाएँ',
    cloud_desc: 'AI जुड़े हुए क्लाउड ड्राइव को स्थानीय फ़ोल्डरों की तरह इस्तेमाल करता है — <code>gdrive://</code> या <code>dropbox://</code> के ज़रिए।',
    not_connected: 'कनेक्ट नहीं है', connected_as: 'इस खाते से कनेक्टेड', connect_btn: 'कनेक्ट करें', disconnect_btn: 'डिस्कनेक्ट करें',
    connecting: 'ब्राउज़र खुल रहा है …', connect_ok: 'कनेक्ट हो गया! ', disconnect_ok: 'डिस्कनेक्ट हो गया।', err_prefix: 'त्रुटि: ',
  },
  ar: {
    cloud_section: 'الخدمات السحابية',
    cloud_desc: 'يستخدم الذكاء الاصطناعي محركات الأقراص السحابية المتصلة كأنها مجلدات محلية — عبر <code>gdrive://</code> أو <code>dropbox://</code>.',
    not_connected: 'غير متصل', connected_as: 'متصل بالحساب', connect_btn: 'اتصال', disconnect_btn: 'قطع الاتصال',
    connecting: 'جارٍ فتح المتصفح …', connect_ok: 'تم الاتصال! ', disconnect_ok: 'تم قطع الاتصال.', err_prefix: 'خطأ: ',
  },
};

// The browse dialog and the removal question ($1: a number or a name).
var TARVO_CLOUD_TEXTS = {
  de: {
    title: 'Cloud-Inhalte hinzufügen', choose_first: 'Wähle zuerst einen Cloud-Dienst',
    hint: 'Ordner anklicken zum Navigieren &nbsp;·&nbsp; Checkbox anklicken zum Auswählen',
    choose_service: 'Cloud-Dienst wählen', back: '← Zurück', add_selection: 'Auswahl hinzufügen', loading: 'Wird geladen…',
    empty: '(Ordner ist leer)', adding: 'Wird hinzugefügt…',
    remove_q: 'Cloud-Eintrag "$1" aus Tarvo entfernen?\n(Dateien bleiben in der Cloud erhalten.)',
    err: 'Fehler: ',
    selected: { one: '$1 ausgewählt', other: '$1 ausgewählt' },
    none_selected: 'Nichts ausgewählt',
    added_n: { one: '$1 Cloud-Element hinzugefügt', other: '$1 Cloud-Elemente hinzugefügt' },
  },
  en: {
    title: 'Add Cloud content', choose_first: 'First choose a cloud service',
    hint: 'Click folder to navigate &nbsp;·&nbsp; Click checkbox to select',
    choose_service: 'Choose cloud service', back: '← Back', add_selection: 'Add selection', loading: 'Loading…',
    empty: '(Folder is empty)', adding: 'Adding…',
    remove_q: 'Remove cloud entry "$1" from Tarvo?\n(Files remain in the cloud.)',
    err: 'Error: ',
    selected: { one: '$1 selected', other: '$1 selected' },
    none_selected: 'Nothing selected',
    added_n: { one: '$1 cloud item added', other: '$1 cloud items added' },
  },
  es: {
    title: 'Añadir contenido de la nube', choose_first: 'Elige primero un servicio en la nube',
    hint: 'Haz clic en una carpeta para navegar &nbsp;·&nbsp; Haz clic en la casilla para seleccionar',
    choose_service: 'Elegir servicio en la nube', back: '← Atrás', add_selection: 'Añadir selección', loading: 'Cargando…',
    empty: '(La carpeta está vacía)', adding: 'Añadiendo…',
    remove_q: '¿Quitar la entrada de la nube "$1" de Tarvo?\n(Los archivos permanecen en la nube.)',
    err: 'Error: ',
    selected: { one: '$1 seleccionado', many: '$1 seleccionados', other: '$1 seleccionados' },
    none_selected: 'Nada seleccionado',
    added_n: { one: '$1 elemento de la nube añadido', many: '$1 de elementos de la nube añadidos', other: '$1 elementos de la nube añadidos' },
  },
  fr: {
    title: 'Ajouter du contenu cloud', choose_first: 'Choisissez d’abord un service cloud',
    hint: 'Cliquez sur un dossier pour l’ouvrir &nbsp;·&nbsp; Cochez la case pour sélectionner',
    choose_service: 'Choisir un service cloud', back: '← Retour', add_selection: 'Ajouter la sélection', loading: 'Chargement…',
    empty: '(Le dossier est vide)', adding: 'Ajout en cours…',
    remove_q: 'Retirer l’entrée cloud "$1" de Tarvo ?\n(Les fichiers restent dans le cloud.)',
    err: 'Erreur : ',
    selected: { one: '$1 sélectionné', many: '$1 sélectionnés', other: '$1 sélectionnés' },
    none_selected: 'Aucune sélection',
    added_n: { one: '$1 élément cloud ajouté', many: '$1 d’éléments cloud ajoutés', other: '$1 éléments cloud ajoutés' },
  },
  it: {
    title: 'Aggiungi contenuti cloud', choose_first: 'Scegli prima un servizio cloud',
    hint: 'Clicca su una cartella per aprirla &nbsp;·&nbsp; Clicca sulla casella per selezionare',
    choose_service: 'Scegli il servizio cloud', back: '← Indietro', add_selection: 'Aggiungi selezione', loading: 'Caricamento…',
    empty: '(La cartella è vuota)', adding: 'Aggiunta in corso…',
    remove_q: 'Rimuovere la voce cloud "$1" da Tarvo?\n(I file restano nel cloud.)',
    err: 'Errore: ',
    selected: { one: '$1 selezionato', many: '$1 selezionati', other: '$1 selezionati' },
    none_selected: 'Nessuna selezione',
    added_n: { one: '$1 elemento cloud aggiunto', many: '$1 di elementi cloud aggiunti', other: '$1 elementi cloud aggiunti' },
  },
  nl: {
    title: 'Cloudinhoud toevoegen', choose_first: 'Kies eerst een clouddienst',
    hint: 'Klik op een map om te navigeren &nbsp;·&nbsp; Klik op het selectievakje om te selecteren',
    choose_service: 'Clouddienst kiezen', back: '← Terug', add_selection: 'Selectie toevoegen', loading: 'Bezig met laden…',
    empty: '(Map is leeg)', adding: 'Bezig met toevoegen…',
    remove_q: 'Cloud-item "$1" uit Tarvo verwijderen?\n(De bestanden blijven in de cloud.)',
    err: 'Fout: ',
    selected: { one: '$1 geselecteerd', other: '$1 geselecteerd' },
    none_selected: 'Niets geselecteerd',
    added_n: { one: '$1 cloud-item toegevoegd', other: '$1 cloud-items toegevoegd' },
  },
  pt: {
    title: 'Adicionar conteúdo da nuvem', choose_first: 'Escolha primeiro um serviço na nuvem',
    hint: 'Clique numa pasta para navegar &nbsp;·&nbsp; Clique na caixa de seleção para selecionar',
    choose_service: 'Escolher serviço na nuvem', back: '← Voltar', add_selection: 'Adicionar seleção', loading: 'A carregar…',
    empty: '(A pasta está vazia)', adding: 'A adicionar…',
    remove_q: 'Remover a entrada da nuvem "$1" do Tarvo?\n(Os ficheiros permanecem na nuvem.)',
    err: 'Erro: ',
    selected: { one: '$1 selecionado', many: '$1 selecionados', other: '$1 selecionados' },
    none_selected: 'Nada selecionado',
    added_n: { one: '$1 elemento da nuvem adicionado', many: '$1 de elementos da nuvem adicionados', other: '$1 elementos da nuvem adicionados' },
  },
  pl: {
    title: 'Dodaj zawartość z chmury', choose_first: 'Najpierw wybierz usługę w chmurze',
    hint: 'Kliknij folder, aby go otworzyć &nbsp;·&nbsp; Kliknij pole wyboru, aby zaznaczyć',
    choose_service: 'Wybierz usługę w chmurze', back: '← Wstecz', add_selection: 'Dodaj zaznaczone', loading: 'Wczytywanie…',
    empty: '(Folder jest pusty)', adding: 'Dodawanie…',
    remove_q: 'Usunąć wpis chmury "$1" z Tarvo?\n(Pliki pozostaną w chmurze.)',
    err: 'Błąd: ',
    selected: { one: 'Zaznaczono $1 element', few: 'Zaznaczono $1 elementy', many: 'Zaznaczono $1 elementów', other: 'Zaznaczono $1 elementu' },
    none_selected: 'Nic nie zaznaczono',
    added_n: { one: 'Dodano $1 element z chmury', few: 'Dodano $1 elementy z chmury', many: 'Dodano $1 elementów z chmury', other: 'Dodano $1 elementu z chmury' },
  },
  ru: {
    title: 'Добавить содержимое из облака', choose_first: 'Сначала выберите облачный сервис',
    hint: 'Нажмите на папку, чтобы открыть её &nbsp;·&nbsp; Отметьте флажок, чтобы выбрать',
    choose_service: 'Выберите облачный сервис', back: '← Назад', add_selection: 'Добавить выбранное', loading: 'Загрузка…',
    empty: '(Папка пуста)', adding: 'Добавление…',
    remove_q: 'Удалить облачную запись "$1" из Tarvo?\n(Файлы останутся в облаке.)',
    err: 'Ошибка: ',
    selected: { one: 'Выбран $1 элемент', few: 'Выбрано $1 элемента', many: 'Выбрано $1 элементов', other: 'Выбрано $1 элемента' },
    none_selected: 'Ничего не выбрано',
    added_n: { one: 'Добавлен $1 облачный элемент', few: 'Добавлено $1 облачных элемента', many: 'Добавлено $1 облачных элементов', other: 'Добавлено $1 облачного элемента' },
  },
  tr: {
    title: 'Bulut içeriği ekle', choose_first: 'Önce bir bulut hizmeti seç',
    hint: 'Gezinmek için klasöre tıkla &nbsp;·&nbsp; Seçmek için onay kutusuna tıkla',
    choose_service: 'Bulut hizmetini seç', back: '← Geri', add_selection: 'Seçimi ekle', loading: 'Yükleniyor…',
    empty: '(Klasör boş)', adding: 'Ekleniyor…',
    remove_q: '"$1" bulut girdisi Tarvo’dan kaldırılsın mı?\n(Dosyalar bulutta kalır.)',
    err: 'Hata: ',
    selected: { one: '$1 seçildi', other: '$1 seçildi' },
    none_selected: 'Hiçbir şey seçilmedi',
    added_n: { one: '$1 bulut öğesi eklendi', other: '$1 bulut öğesi eklendi' },
  },
  ja: {
    title: 'クラウドのコンテンツを追加', choose_first: 'まずクラウドサービスを選んでください',
    hint: 'フォルダーをクリックして移動 &nbsp;·&nbsp; チェックボックスをクリックして選択',
    choose_service: 'クラウドサービスを選択', back: '← 戻る', add_selection: '選択したものを追加', loading: '読み込み中…',
    empty: '(フォルダーは空です)', adding: '追加しています…',
    remove_q: 'クラウド項目「$1」を Tarvo から削除しますか？\n(ファイルはクラウドに残ります。)',
    err: 'エラー: ', selected: '$1 件を選択中', none_selected: '何も選択されていません', added_n: 'クラウド項目を $1 件追加しました',
  },
  zh: {
    title: '添加云端内容', choose_first: '请先选择一个云服务',
    hint: '点击文件夹进行浏览 &nbsp;·&nbsp; 点击复选框进行选择',
    choose_service: '选择云服务', back: '← 返回', add_selection: '添加所选内容', loading: '正在加载…',
    empty: '（文件夹为空）', adding: '正在添加…',
    remove_q: '要从 Tarvo 中移除云端条目“$1”吗？\n（文件会保留在云端。）',
    err: '错误：', selected: '已选择 $1 项', none_selected: '未选择任何内容', added_n: '已添加 $1 个云端项目',
  },
  ko: {
    title: '클라우드 콘텐츠 추가', choose_first: '먼저 클라우드 서비스를 선택하세요',
    hint: '폴더를 클릭하여 이동 &nbsp;·&nbsp; 체크박스를 클릭하여 선택',
    choose_service: '클라우드 서비스 선택', back: '← 뒤로', add_selection: '선택 항목 추가', loading: '불러오는 중…',
    empty: '(폴더가 비어 있음)', adding: '추가하는 중…',
    remove_q: '클라우드 항목 "$1"을(를) Tarvo에서 제거할까요?\n(파일은 클라우드에 그대로 남습니다.)',
    err: '오류: ', selected: '$1개 선택됨', none_selected: '선택된 항목 없음', added_n: '클라우드 항목 $1개를 추가했습니다',
  },
  hi: {
    title: 'क्लाउड सामग्री जोड़ें', choose_first: 'पहले कोई क्लाउड सेवा चुनें',
    hint: 'आगे जाने के लिए फ़ोल्डर पर क्लिक करें &nbsp;·&nbsp; चुनने के लिए चेकबॉक्स पर क्लिक करें',
    choose_service: 'क्लाउड सेवा चुनें', back: '← वापस', add_selection: 'चयन जोड़ें', loading: 'लोड हो रहा है…',
    empty: '(फ़ोल्डर खाली है)', adding: 'जोड़ा जा रहा है…',
    remove_q: 'क्लाउड प्रविष्टि "$1" को Tarvo से हटाएँ?\n(फ़ाइलें क्लाउड में बनी रहेंगी।)',
    err: 'त्रुटि: ',
    selected: { one: '$1 चुना गया', other: '$1 चुने गए' },
    none_selected: 'कुछ भी नहीं चुना गया',
    added_n: { one: '$1 क्लाउड आइटम जोड़ा गया', other: '$1 क्लाउड आइटम जोड़े गए' },
  },
  ar: {
    title: 'إضافة محتوى سحابي', choose_first: 'اختر خدمة سحابية أولًا',
    hint: 'انقر على مجلد للتنقل &nbsp;·&nbsp; انقر على خانة الاختيار للتحديد',
    choose_service: 'اختيار الخدمة السحابية', back: '→ رجوع', add_selection: 'إضافة المحدد', loading: 'جارٍ التحميل…',
    empty: '(المجلد فارغ)', adding: 'جارٍ الإضافة…',
    remove_q: 'إزالة العنصر السحابي "$1" من Tarvo؟\n(تبقى الملفات في السحابة.)',
    err: 'خطأ: ',
    selected: { zero: 'لم يُحدَّد أي عنصر', one: 'تم تحديد عنصر واحد', two: 'تم تحديد عنصرين', few: 'تم تحديد $1 عناصر', many: 'تم تحديد $1 عنصرًا', other: 'تم تحديد $1 عنصر' },
    none_selected: 'لم يتم تحديد أي شيء',
    added_n: { zero: 'لم يُضف أي عنصر سحابي', one: 'أُضيف عنصر سحابي واحد', two: 'أُضيف عنصران سحابيان', few: 'أُضيفت $1 عناصر سحابية', many: 'أُضيف $1 عنصرًا سحابيًا', other: 'أُضيف $1 عنصر سحابي' },
  },
};

function tarvoCloudPanelText(key) {
  var code = String(window._appLang || 'de').slice(0, 2);
  var tables = [TARVO_CLOUD_PANEL_TEXTS[code], TARVO_CLOUD_PANEL_TEXTS.en, TARVO_CLOUD_PANEL_TEXTS.de];
  for (var i = 0; i < tables.length; i++) {
    if (tables[i] && typeof tables[i][key] === 'string') return tables[i][key];
  }
  return key;
}

function tarvoCloudText(key, value) {
  var code = String(window._appLang || 'de');
  var table = TARVO_CLOUD_TEXTS[code];
  var found = table && table[key] !== undefined ? [table[key], code] : [TARVO_CLOUD_TEXTS.en[key], 'en'];
  // A count takes the plural form of its language.
  var text = found[0] && typeof found[0] === 'object' ? tarvoPluralForm(found[0], found[1], [value]) : found[0];
  if (typeof text !== 'string') text = key;
  // A function replacement, so that "$&" or "$'" in a name stays as it is.
  return value === undefined ? text : text.replace('$1', function () { return String(value); });
}

// ---- Shared helpers

var PROVIDERS = {
  gdrive: { label: 'Google Drive', connector: 'google_drive', command: 'google' },
  dropbox: { label: 'Dropbox', connector: 'dropbox', command: 'dropbox' },
  onedrive: { label: 'OneDrive', connector: 'one_drive', command: 'onedrive' },
};

var ICONS = {
  cloud: '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><path d="M4.5 13a3.2 3.2 0 0 1-.3-6.4 4.3 4.3 0 0 1 8.2-1A3.2 3.2 0 0 1 12 13z" fill="#4a90d9"/></svg>',
  folder: '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><path d="M1 3.5C1 2.9 1.4 2.5 2 2.5h4l1.5 1.5H14c.6 0 1 .4 1 1V13c0 .6-.4 1-1 1H2c-.6 0-1-.4-1-1z" fill="#e6a817"/></svg>',
  file: '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><path d="M3.5 1.5h6l3 3v10h-9z" fill="#fff" stroke="#8a8a8a" stroke-width="1.1" stroke-linejoin="round"/><path d="M9.5 1.5v3h3" fill="none" stroke="#8a8a8a" stroke-width="1.1"/></svg>',
  gdrive: '<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true"><path d="M8.2 3h7.6l6.2 10.8h-7.6z" fill="#fbbc04"/><path d="M8.2 3L2 13.8l3.8 6.6L12 9.6z" fill="#0f9d58"/><path d="M5.8 20.4h12.4l3.8-6.6H9.6z" fill="#4285f4"/></svg>',
  dropbox: '<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true"><path d="M7 3l5 3.2-5 3.2-5-3.2zM17 3l5 3.2-5 3.2-5-3.2zM2 12.6l5-3.2 5 3.2-5 3.2zM17 9.4l5 3.2-5 3.2-5-3.2zM7 17l5-3.2 5 3.2-5 3.2z" fill="#0061ff"/></svg>',
  onedrive: '<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true"><path d="M9.5 8.2a5.2 5.2 0 0 1 9.6 1.9 4 4 0 0 1 .9 7.9H6.2a4.2 4.2 0 0 1-.9-8.3 5 5 0 0 1 4.2-1.5z" fill="#0364b8"/><path d="M9.5 8.2a5.2 5.2 0 0 1 9.6 1.9 4 4 0 0 1 .9 7.9h-9z" fill="#28a8ea"/></svg>',
};

function invoke(command, args) {
  try {
    return Promise.resolve(window.tarvoInvoke(command, args || {}));
  } catch (error) {
    return Promise.reject(error);
  }
}

function bridgeReady() {
  return !!(window.__TARVO__ && window.__TARVO__.core) && typeof window.tarvoInvoke === 'function';
}

function toast(text, isError) {
  if (typeof window.showToast === 'function') window.showToast(text, !!isError);
}

// The pages' cloud test: Drive and Dropbox paths are cloud items, OneDrive paths are not.
function isCloudPath(path) {
  return typeof path === 'string' && (path.indexOf('gdrive://') === 0 || path.indexOf('dropbox://') === 0);
}

function providerLabel(path) {
  return String(path).indexOf('gdrive://') === 0 ? 'Google Drive' : 'Dropbox';
}

function rootItems() {
  var items = window.state && Array.isArray(window.state.items) ? window.state.items : [];
  return items.filter(function (item) { return item && item.type !== 'project' && typeof item.path === 'string'; });
}

function cloudRootByName(name) {
  return rootItems().find(function (item) { return item.name === name && isCloudPath(item.path); }) || null;
}

function decoded(text) {
  try {
    return decodeURIComponent(String(text));
  } catch (e) {
    return null;
  }
}

function connectorRows(answer) {
  var rows = typeof answer === 'string' ? JSON.parse(answer) : answer;
  return Array.isArray(rows) ? rows.filter(function (row) { return row && typeof row === 'object'; }) : [];
}

function connectorOf(rows, connector) {
  return rows.find(function (row) { return row.provider === connector; }) || null;
}

// Asks with the shell's dialog (every text drawn as text), else with the browser's.
function ask(text) {
  if (typeof window.tarvoConfirm === 'function') {
    return Promise.resolve(window.tarvoConfirm({ message: text })).then(function (yes) { return yes === true; });
  }
  return Promise.resolve(window.confirm(text));
}

(function addCloudStyles() {
  if (document.getElementById('trv-cloud-styles')) return;
  var style = document.createElement('style');
  style.id = 'trv-cloud-styles';
  style.textContent = [
    '#cloud-apps-section { margin-top: 14px; }',
    '#cloud-apps-section .cloud-divider { height: 1px; background: var(--border, #e1e1e1); margin: 10px 0 12px; }',
    '#cloud-apps-section .cloud-title { font-weight: 700; font-size: 13px; margin-bottom: 4px; }',
    '#cloud-apps-section .cloud-desc { font-size: 12px; color: var(--txt2, #616161); line-height: 1.45; margin-bottom: 10px; }',
    '#cloud-apps-section .cloud-desc code { font-size: 11px; background: var(--surface2, #f3f3f3); padding: 0 3px; border-radius: 3px; }',
    '.cloud-card { border: 1px solid var(--border, #e1e1e1); border-radius: 8px; padding: 10px 12px; margin-bottom: 8px; background: var(--surface, #fff); }',
    '.cloud-card-head { display: flex; align-items: center; gap: 10px; }',
    '.cloud-card-logo { flex: none; width: 24px; height: 24px; }',
    '.cloud-card-main { flex: 1; min-width: 0; }',
    '.cloud-card-name { font-weight: 600; font-size: 13px; }',
    '.cloud-card-state { font-size: 12px; color: var(--txt2, #616161); overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }',
    '.cloud-card-state.on { color: var(--green, #2e7d32); font-weight: 700; }',
    '.cloud-card-btn { flex: none; padding: 5px 12px; border-radius: 4px; font: inherit; font-size: 12px; cursor: pointer;',
    '  border: 1px solid var(--accent, #003c20); background: var(--accent, #003c20); color: var(--on-accent, #fff); }',
    '.cloud-card-btn.off { background: var(--surface, #fff); color: var(--red, #c00); border-color: var(--red, #c00); }',
    '.cloud-card-btn:disabled { opacity: .6; cursor: default; }',
    '.cloud-card-msg { font-size: 12px; margin-top: 4px; min-height: 0; word-break: break-word; }',
    '#trv-cloud-dlg { position: fixed; inset: 0; background: rgba(0,0,0,.5); z-index: 2147482000; display: flex;',
    '  align-items: center; justify-content: center; }',
    '#trv-cloud-dlg .trv-cd-box { width: 460px; max-width: 94vw; max-height: 580px; background: var(--tarvo-popup, #fff); border-radius: 10px;',
    '  display: flex; flex-direction: column; overflow: hidden; box-shadow: 0 12px 40px rgba(0,0,0,.3); color: var(--txt, #1a1a1a); font-size: 13px; }',
    '#trv-cloud-dlg .trv-cd-head { display: flex; align-items: center; gap: 10px; padding: 12px 14px; border-bottom: 1px solid var(--border, #eee); }',
    '#trv-cloud-dlg .trv-cd-titles { flex: 1; min-width: 0; }',
    '#trv-cloud-dlg .trv-cd-title { font-weight: 700; font-size: 14px; }',
    '#trv-cd-sub { font-size: 12px; color: var(--txt2, #616161); }',
    '#trv-cd-x { border: none; background: none; font-size: 20px; line-height: 1; cursor: pointer; color: var(--txt2, #616161); }',
    '#trv-cd-bc { padding: 8px 14px 0; font-size: 12px; font-weight: 600; color: var(--accent, #1a5c35); word-break: break-all; }',
    '#trv-cd-hint { padding: 2px 14px 6px; font-size: 11px; color: var(--txt3, #8a8a8a); }',
    '#trv-cd-list { flex: 1; min-height: 200px; overflow-y: auto; padding: 6px 8px; }',
    '#trv-cd-list .trv-cd-heading { font-size: 12px; font-weight: 600; color: var(--txt2, #616161); padding: 6px 6px 8px; }',
    '#trv-cd-list .trv-cd-msg { padding: 16px 8px; color: var(--txt3, #8a8a8a); }',
    '#trv-cd-list .trv-cd-msg.err { color: var(--red, #c00); word-break: break-word; }',
    '.trv-cd-prov { display: flex; align-items: center; gap: 10px; padding: 10px; margin: 0 4px 6px; border: 1px solid var(--border, #e1e1e1); border-radius: 8px; }',
    '.trv-cd-prov.on { cursor: pointer; }',
    '.trv-cd-prov.on:hover { border-color: var(--accent, #1a5c35); background: var(--accent-lt, #f0f8f4); }',
    '.trv-cd-prov-main { flex: 1; min-width: 0; }',
    '.trv-cd-prov-name { font-weight: 600; }',
    '.trv-cd-prov-sub { font-size: 12px; color: var(--txt2, #616161); overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }',
    '.trv-cd-prov button { padding: 4px 10px; border-radius: 4px; font: inherit; font-size: 12px; cursor: pointer;',
    '  border: 1px solid var(--accent, #1a5c35); background: var(--accent, #1a5c35); color: var(--on-accent, #fff); }',
    '.trv-cd-prov button.off { background: var(--surface, #fff); color: var(--red, #c00); border-color: var(--red, #c00); }',
    '.trv-cd-arrow { color: var(--txt3, #8a8a8a); font-size: 16px; }',
    '.trv-cd-row { display: flex; align-items: center; gap: 8px; padding: 5px 6px; border-radius: 4px; }',
    '.trv-cd-row:hover { background: var(--surface-hover, #f5f5f5); }',
    '.trv-cd-row input { margin: 0; cursor: pointer; }',
    '.trv-cd-row .trv-cd-name { flex: 1; min-width: 0; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }',
    '.trv-cd-row.dir .trv-cd-name, .trv-cd-row.dir .trv-cd-arrow { cursor: pointer; }',
    '.trv-cd-foot { display: flex; align-items: center; gap: 8px; padding: 10px 14px; border-top: 1px solid var(--border, #eee); }',
    '#trv-cd-count { flex: 1; text-align: center; font-size: 12px; color: var(--txt2, #616161); }',
    '.trv-cd-foot button { padding: 6px 12px; border-radius: 4px; font: inherit; font-size: 12px; cursor: pointer; border: 1px solid var(--border, #e1e1e1); background: var(--surface2, #f5f5f5); color: var(--txt, #1a1a1a); }',
    '.trv-cd-foot button:disabled { opacity: .45; cursor: default; }',
    '#trv-cd-add { background: var(--accent, #1a5c35); border-color: var(--accent, #1a5c35); color: var(--on-accent, #fff); }',
    '#trv-cd-add:disabled { opacity: .5; }',
    '.trv-confirm { position: fixed; inset: 0; background: rgba(0,0,0,.5); z-index: 2147482500; display: flex;',
    '  align-items: center; justify-content: center; }',
    '.trv-confirm-box { width: 380px; max-width: 92vw; background: var(--tarvo-popup, #fff); border-radius: 8px; padding: 16px; box-shadow: 0 12px 40px rgba(0,0,0,.3); }',
    '.trv-confirm-msg { white-space: pre-wrap; font-size: 13px; line-height: 1.5; color: var(--txt, #1a1a1a); }',
    '.trv-confirm-actions { display: flex; justify-content: flex-end; gap: 8px; margin-top: 14px; }',
    '.trv-confirm-actions button { padding: 6px 14px; border-radius: 4px; font: inherit; font-size: 13px; cursor: pointer; border: 1px solid var(--border, #e1e1e1); }',
    '.trv-confirm-cancel { background: var(--surface2, #f5f5f5); color: var(--txt2, #616161); }',
    '.trv-confirm-ok { color: #fff; border-color: transparent !important; }',
    '.trv-confirm-ok.pri { color: var(--on-accent, #fff); }',
  ].join('\n');
  document.head.appendChild(style);
})();

// ---- The modal confirmation of the cloud flows

// Shows `message` (line breaks kept) with a cancel and an OK button; OK closes the box and
// then runs `onOk`; cancel, Escape and a click beside the box only close it.
function _trvConfirm(message, onOk, options) {
  var opts = options || {};
  var overlay = document.createElement('div');
  overlay.className = 'trv-confirm';
  overlay.setAttribute('role', 'dialog');
  overlay.setAttribute('aria-modal', 'true');
  var box = document.createElement('div');
  box.className = 'trv-confirm-box';
  var text = document.createElement('div');
  text.className = 'trv-confirm-msg';
  text.textContent = String(message == null ? '' : message);
  var actions = document.createElement('div');
  actions.className = 'trv-confirm-actions';
  var cancel = document.createElement('button');
  cancel.type = 'button';
  cancel.className = 'trv-confirm-cancel';
  cancel.textContent = opts.cancel || 'Abbrechen';
  var ok = document.createElement('button');
  ok.type = 'button';
  ok.className = 'trv-confirm-ok' + (opts.danger ? '' : ' pri');
  ok.textContent = opts.ok || 'OK';
  ok.style.background = opts.danger ? '#c00' : 'var(--accent, #1a5c35)';
  actions.appendChild(cancel);
  actions.appendChild(ok);
  box.appendChild(text);
  box.appendChild(actions);
  overlay.appendChild(box);
  var onKey = function (event) {
    if (event.key === 'Escape') {
      event.stopImmediatePropagation();
      close();
    }
  };
  function close() {
    document.removeEventListener('keydown', onKey, true);
    if (overlay.parentNode) overlay.parentNode.removeChild(overlay);
  }
  cancel.addEventListener('click', close);
  overlay.addEventListener('click', function (event) { if (event.target === overlay) close(); });
  ok.addEventListener('click', function () {
    close();
    if (typeof onOk === 'function') onOk();
  });
  document.addEventListener('keydown', onKey, true);
  document.body.appendChild(overlay);
  ok.focus();
  return overlay;
}

// ---- A. The cloud section of the apps panel

var CARD_ORDER = ['gdrive', 'dropbox', 'onedrive'];

function cardMarkup(key, row) {
  var provider = PROVIDERS[key];
  var on = !!(row && row.connected === true);
  var email = row && typeof row.user_email === 'string' ? row.user_email : '';
  var state = on ? '<div class="cloud-card-state on">✓ ' + htmlText(tarvoCloudPanelText('connected_as')) + ': ' + tarvoLtrHtml(email) + '</div>'
    : '<div class="cloud-card-state">' + htmlText(tarvoCloudPanelText('not_connected')) + '</div>';
  var button = on
    ? '<button type="button" class="cloud-card-btn off" id="cloud-' + key + '-disconnect">' + tarvoCloudPanelText('disconnect_btn') + '</button>'
    : '<button type="button" class="cloud-card-btn" id="cloud-' + key + '-connect">' + tarvoCloudPanelText('connect_btn') + '</button>';
  return '<div class="cloud-card" data-provider="' + key + '"><div class="cloud-card-head"><span class="cloud-card-logo">' +
    ICONS[key] + '</span><div class="cloud-card-main"><div class="cloud-card-name">' + provider.label + '</div>' + state +
    '</div>' + button + '</div><div class="cloud-card-msg" id="cloud-' + key + '-status"></div></div>';
}

function drawCloudSection(section, rows) {
  section.innerHTML = '<div class="cloud-divider"></div><div class="cloud-title">' + tarvoCloudPanelText('cloud_section') +
    '</div><div class="cloud-desc">' + tarvoCloudPanelText('cloud_desc') + '</div>' +
    CARD_ORDER.map(function (key) { return cardMarkup(key, rows ? connectorOf(rows, PROVIDERS[key].connector) : null); }).join('');
  CARD_ORDER.forEach(function (key) {
    var connect = section.querySelector('#cloud-' + key + '-connect');
    var disconnect = section.querySelector('#cloud-' + key + '-disconnect');
    if (connect) connect.addEventListener('click', function () { cardConnect(key, connect); });
    if (disconnect) disconnect.addEventListener('click', function () { cardDisconnect(key); });
  });
}

function cardStatus(key, text, colour) {
  var line = document.getElementById('cloud-' + key + '-status');
  if (!line) return;
  line.textContent = text;
  line.style.color = colour || '';
}

// Asks the connectors again and redraws the section; a failure draws every card as not
// connected.
function redrawCloudSection() {
  var section = document.getElementById('cloud-apps-section');
  if (!section) return Promise.resolve();
  if (!bridgeReady()) return Promise.resolve();
  var draw = function (rows) {
    var now = document.getElementById('cloud-apps-section');
    if (now) drawCloudSection(now, rows);
  };
  return invoke('get_cloud_connectors').then(connectorRows).then(draw, function () { draw([]); });
}

function cardConnect(key, button) {
  button.disabled = true;
  button.textContent = tarvoCloudPanelText('connecting');
  cardStatus(key, tarvoCloudPanelText('connecting'), '');
  // The program takes the client registration from its own settings: the page sends none.
  return invoke('start_cloud_auth', { provider: PROVIDERS[key].command, clientId: '' }).then(function (text) {
    cardStatus(key, tarvoCloudPanelText('connect_ok') + String(text == null ? '' : text), '#2e7d32');
    setTimeout(redrawCloudSection, 1200);
  }, function (error) {
    button.disabled = false;
    button.textContent = tarvoCloudPanelText('connect_btn');
    cardStatus(key, tarvoCloudPanelText('err_prefix') + tarvoErrorText(error), '#c00');
  });
}

function cardDisconnect(key) {
  return invoke('disconnect_cloud', { provider: PROVIDERS[key].command }).then(function () {
    cardStatus(key, tarvoCloudPanelText('disconnect_ok'), '#2e7d32');
    setTimeout(redrawCloudSection, 600);
  }, function (error) {
    cardStatus(key, tarvoCloudPanelText('err_prefix') + tarvoErrorText(error), '#c00');
  });
}

// The panel's list view, recognised by its catalog list (either name it may carry).
function catalogShown() {
  return !!(document.getElementById('apps-catalog-list') || document.getElementById('apps-catalog-rows'));
}

// Appends the section when the panel body holds the catalog and no section yet: first
// without connector data, then with the answer.
function insertCloudSection() {
  var body = document.getElementById('apps-body');
  if (!body || !catalogShown() || document.getElementById('cloud-apps-section')) return;
  var section = document.createElement('div');
  section.id = 'cloud-apps-section';
  drawCloudSection(section, null);
  body.appendChild(section);
  if (!bridgeReady()) return;
  invoke('get_cloud_connectors').then(function (answer) {
    var now = document.getElementById('cloud-apps-section');
    if (now) drawCloudSection(now, connectorRows(answer));
  }, function () { /* the first drawing stays */ });
}

var cloudWatcherStarted = false;

function startCloudWatcher() {
  var body = document.getElementById('apps-body');
  if (cloudWatcherStarted || !body) return;
  cloudWatcherStarted = true;
  var pending = null;
  new MutationObserver(function () {
    if (pending !== null) clearTimeout(pending);
    pending = setTimeout(function () {
      pending = null;
      insertCloudSection();
    }, 30);
  }).observe(body, { childList: true });
  setTimeout(insertCloudSection, 80);
}

// ---- B. The sidebar button

var cloudBtnAsked = 0;

function updateCloudBtn() {
  var button = document.getElementById('sb-cloud-btn');
  if (!button) return Promise.resolve();
  var asked = ++cloudBtnAsked;
  var show = function (visible) {
    if (asked !== cloudBtnAsked) return;
    var now = document.getElementById('sb-cloud-btn');
    if (now) now.style.display = visible ? '' : 'none';
  };
  if (!bridgeReady()) {
    show(false);
    return Promise.resolve();
  }
  return invoke('get_cloud_connectors').then(function (answer) {
    show(connectorRows(answer).some(function (row) { return row.connected === true; }));
  }, function () { show(false); });
}

function startCloudBtnWatch() {
  var tries = 0;
  var poll = function () {
    if (bridgeReady() && typeof window.renderAll === 'function') {
      updateCloudBtn();
      return;
    }
    if (++tries < 40) setTimeout(poll, 300);
  };
  poll();
}

// ---- C. Cloud icons in the file list and the sidebar

var LABELS = '.tree-label, .tree-name, .f-name, .fr-name';
var ICON_CELLS = '.tree-ico, .f-ico, .fr-icon';

function markCloudRows() {
  var names = new Set(rootItems().filter(function (item) { return isCloudPath(item.path); }).map(function (item) { return item.name; }));
  if (!names.size) return;
  document.querySelectorAll('.tree-row, .file-row').forEach(function (row) {
    if (row.getAttribute('data-trv-cloud') === '1') return;
    var label = row.querySelector(LABELS);
    var icon = row.querySelector(ICON_CELLS);
    if (!label || !icon || !names.has(label.textContent)) return;
    icon.innerHTML = ICONS.cloud;
    row.setAttribute('data-trv-cloud', '1');
  });
}

// ---- D and E. Removing and opening cloud entries

function openInBrowser(path) {
  return invoke('open_cloud_in_browser', { path: path }).then(function () {}, function (error) {
    toast(tarvoCloudText('err') + tarvoErrorText(error), true);
  });
}

function removeCloudRoot(item) {
  return ask(tarvoCloudText('remove_q', item.name)).then(function (yes) {
    if (!yes) return false;
    var scroll = typeof window.tarvoGrabScroll === 'function' ? window.tarvoGrabScroll() : null;
    return invoke('remove_cloud_folder', { path: item.path }).then(function () {
      return Promise.resolve(window.removeItemFromTarvo(item.path)).then(function () {
        if (typeof window.tarvoApplyScroll === 'function') window.tarvoApplyScroll(scroll);
        return true;
      });
    }, function (error) {
      toast(tarvoCloudText('err') + tarvoErrorText(error), true);
      return false;
    });
  });
}

// The name a removal handler was given: URI-encoded, or already decoded by the caller.
function cloudRootOfName(argument) {
  var plain = decoded(argument);
  return (plain !== null && cloudRootByName(plain)) || cloudRootByName(String(argument));
}

function wrapFileListHandlers() {
  tarvoInstead('_removeFolder', function (encodedName) {
    var item = cloudRootOfName(encodedName);
    return item ? tarvoTaken(removeCloudRoot(item)) : undefined;
  });

  tarvoInstead('_openFile', function (encodedPath) {
    var path = decoded(encodedPath);
    return isCloudPath(path) ? tarvoTaken(openInBrowser(path)) : undefined;
  });

  tarvoInstead('_nav', function (encodedViewPath) {
    var crumbs = null;
    try {
      crumbs = JSON.parse(decodeURIComponent(encodedViewPath));
    } catch (e) {
      crumbs = null;
    }
    var item = Array.isArray(crumbs) && crumbs.length >= 2 ? cloudRootByName(String(crumbs[1])) : null;
    if (!item) return undefined;
    if (typeof window.tarvoClickIsNavigation === 'function' && !window.tarvoClickIsNavigation()) return tarvoTaken(undefined);
    return tarvoTaken(openInBrowser(item.path));
  });

  // A cloud entry is no folder on this machine: its listing is never read from the disk
  // (the start-up reading of every shared folder, the sidebar's arrow).
  tarvoInstead('loadDirectoryContents', function (path) {
    return isCloudPath(path) ? tarvoTaken(Promise.resolve([])) : undefined;
  });

  // The sidebar's own click on a shared folder navigates without _nav.
  tarvoInstead('_sidebarFolderClick', function (encodedViewPath, encodedPath) {
    var path = decoded(encodedPath);
    var item = isCloudPath(path) ? rootItems().find(function (entry) { return entry.path === path; }) : null;
    if (!item) return undefined;
    if (typeof window.tarvoClickIsNavigation === 'function' && !window.tarvoClickIsNavigation()) return tarvoTaken(Promise.resolve());
    return tarvoTaken(openInBrowser(item.path));
  });
}

// ---- F. The browse dialog

var dlg = { stack: [], currentPath: 'dropbox://', entries: [], selected: {} };
var listingAsked = 0;

function dialogEl(id) {
  return document.getElementById(id);
}

function closeDialog() {
  var overlay = dialogEl('trv-cloud-dlg');
  if (overlay && overlay.parentNode) overlay.parentNode.removeChild(overlay);
  dlg.selected = {};
  listingAsked++;
}

function openCloudBrowseDialog() {
  if (!bridgeReady()) return Promise.resolve();
  return invoke('get_cloud_connectors').then(function (answer) {
    dlg = { stack: [], currentPath: 'dropbox://', entries: [], selected: {} };
    buildDialog();
    drawProviderScreen(connectorRows(answer), true);
  }, function (error) {
    toast(tarvoCloudText('err') + tarvoErrorText(error), true);
  });
}

function buildDialog() {
  var old = dialogEl('trv-cloud-dlg');
  if (old && old.parentNode) old.parentNode.removeChild(old);
  var overlay = document.createElement('div');
  overlay.id = 'trv-cloud-dlg';
  overlay.innerHTML = '<div class="trv-cd-box" role="dialog" aria-modal="true">' +
    '<div class="trv-cd-head"><span>' + ICONS.cloud + '</span><div class="trv-cd-titles"><div class="trv-cd-title">' +
    htmlText(tarvoCloudText('title')) + '</div><div id="trv-cd-sub">' + htmlText(tarvoCloudText('choose_first')) + '</div></div>' +
    '<button type="button" id="trv-cd-x" title="×">×</button></div>' +
    '<div id="trv-cd-bc" style="display:none"></div><div id="trv-cd-hint" style="display:none">' + tarvoCloudText('hint') + '</div>' +
    '<div id="trv-cd-list"></div>' +
    '<div class="trv-cd-foot"><button type="button" id="trv-cd-back" disabled>' + htmlText(tarvoCloudText('back')) + '</button>' +
    '<span id="trv-cd-count"></span><button type="button" id="trv-cd-add" disabled>' + htmlText(tarvoCloudText('add_selection')) +
    '</button></div></div>';
  overlay.addEventListener('click', function (event) { if (event.target === overlay) closeDialog(); });
  document.body.appendChild(overlay);
  dialogEl('trv-cd-x').addEventListener('click', closeDialog);
  dialogEl('trv-cd-back').addEventListener('click', goBackInDialog);
  dialogEl('trv-cd-add').addEventListener('click', addSelection);
  setBackEnabled(false);
  updateCount();
}

function setBackEnabled(enabled) {
  var back = dialogEl('trv-cd-back');
  if (!back) return;
  back.disabled = !enabled;
  back.style.opacity = enabled ? '' : '.45';
  back.style.cursor = enabled ? 'pointer' : 'default';
}

// The provider screen: with `buttons` (on opening) every provider with its connect or
// disconnect button; after going back only the connected ones, as rows to choose.
function drawProviderScreen(rows, buttons) {
  var list = dialogEl('trv-cd-list');
  if (!list) return;
  var parts = ['<div class="trv-cd-heading">' + htmlText(tarvoCloudText('choose_service')) + '</div>'];
  ['gdrive', 'dropbox'].forEach(function (key) {
    var provider = PROVIDERS[key];
    var row = connectorOf(rows, provider.connector);
    var on = !!(row && row.connected === true);
    if (!buttons && !on) return;
    var email = on && row && typeof row.user_email === 'string' && row.user_email ? row.user_email : '';
    var sub = on ? (email ? '<div class="trv-cd-prov-sub">' + tarvoLtrHtml(email) + '</div>' : '')
      : '<div class="trv-cd-prov-sub">Nicht verbunden</div>';
    var button = '';
    if (buttons) {
      button = on
        ? '<button type="button" class="off" onclick="event.stopPropagation(); _trvDisconnectProvider(\'' + provider.command + '\', \'' +
          encStr(provider.label) + '\')">Trennen</button>'
        : '<button type="button" onclick="event.stopPropagation(); _trvConnectProvider(\'' + provider.command + '\', \'' +
          encStr(provider.label) + '\')">Verbinden</button>';
    }
    parts.push('<div class="trv-cd-prov' + (on ? ' on' : '') + '" data-provider="' + key + '"' +
      (on ? ' onclick="_trvSwitchProvider(\'' + key + '\')"' : '') + '><span class="cloud-card-logo">' + ICONS[key] +
      '</span><div class="trv-cd-prov-main"><div class="trv-cd-prov-name">' + provider.label + '</div>' + sub + '</div>' + button +
      (on ? '<span class="trv-cd-arrow">›</span>' : '') + '</div>');
  });
  list.innerHTML = parts.join('');
}

function _trvSwitchProvider(word) {
  if (word === 'gdrive') return _trvGdrivePickerFlow();
  if (word !== 'dropbox') return Promise.resolve();
  dlg.stack = ['__providers__'];
  dlg.selected = {};
  updateCount();
  var bc = dialogEl('trv-cd-bc');
  var hint = dialogEl('trv-cd-hint');
  var sub = dialogEl('trv-cd-sub');
  if (bc) bc.style.display = '';
  if (hint) hint.style.display = '';
  if (sub) sub.textContent = 'Dropbox';
  return listFolder('dropbox://');
}

// The breadcrumb of a cloud path: the provider, then every segment after the scheme, a
// "%2F" inside a Drive name shown as the "/" it stands for.
function breadcrumbText(path) {
  var rest = String(path).replace(/^[a-z]+:\/\//, '');
  var segments = rest.split('/').filter(function (segment) { return segment !== ''; })
    .map(function (segment) { return segment.replace(/%2F/gi, '/'); });
  return [providerLabel(path)].concat(segments).join(' / ');
}

function listFolder(path) {
  dlg.currentPath = path;
  var bc = dialogEl('trv-cd-bc');
  if (bc) {
    bc.textContent = '';
    bc.appendChild(tarvoLtrPiece(breadcrumbText(path)));
  }
  setBackEnabled(dlg.stack.length > 0);
  var list = dialogEl('trv-cd-list');
  if (list) list.innerHTML = '<div class="trv-cd-msg">' + htmlText(tarvoCloudText('loading')) + '</div>';
  var asked = ++listingAsked;
  return invoke('browse_cloud_dir', { path: path }).then(function (answer) {
    if (asked !== listingAsked) return;
    var entries = typeof answer === 'string' ? JSON.parse(answer) : answer;
    dlg.entries = Array.isArray(entries) ? entries.filter(function (entry) { return entry && typeof entry.path === 'string'; }) : [];
    drawEntries();
  }).catch(function (error) {
    if (asked !== listingAsked) return;
    var now = dialogEl('trv-cd-list');
    if (now) now.innerHTML = '<div class="trv-cd-msg err">' + htmlText(tarvoCloudText('err') + tarvoErrorText(error)) + '</div>';
  });
}

function drawEntries() {
  var list = dialogEl('trv-cd-list');
  if (!list) return;
  if (!dlg.entries.length) {
    list.innerHTML = '<div class="trv-cd-msg">' + htmlText(tarvoCloudText('empty')) + '</div>';
    return;
  }
  var byName = function (a, b) { return String(a.name).localeCompare(String(b.name)); };
  var folders = dlg.entries.filter(function (entry) { return entry.is_dir === true; }).sort(byName);
  var files = dlg.entries.filter(function (entry) { return entry.is_dir !== true; }).sort(byName);
  list.innerHTML = folders.concat(files).map(function (entry) {
    var dir = entry.is_dir === true;
    var p = '\'' + encStr(entry.path) + '\'';
    var n = '\'' + encStr(entry.name) + '\'';
    var open = dir ? ' onclick="_trvNavInto(' + p + ', ' + n + ')"' : '';
    return '<div class="trv-cd-row' + (dir ? ' dir' : '') + '"><input type="checkbox"' +
      (Object.prototype.hasOwnProperty.call(dlg.selected, entry.path) ? ' checked' : '') +
      ' onclick="event.stopPropagation(); _trvToggle(' + p + ', ' + n + ', ' + dir + ')">' +
      '<span class="trv-cd-ico">' + (dir ? ICONS.folder : ICONS.file) + '</span><span class="trv-cd-name" title="' +
      pathAttr(entry.name) + '"' + open + '>' + tarvoLtrHtml(entry.name) + '</span>' +
      (dir ? '<span class="trv-cd-arrow"' + open + '>›</span>' : '') + '</div>';
  }).join('');
}

function _trvNavInto(encodedPath, encodedName) {
  var path = decoded(encodedPath);
  if (path === null) return Promise.resolve();
  dlg.stack.push(dlg.currentPath);
  return listFolder(path);
}

function goBackInDialog() {
  if (!dlg.stack.length) return Promise.resolve();
  var previous = dlg.stack.pop();
  if (previous !== '__providers__') return listFolder(previous);
  listingAsked++;
  var bc = dialogEl('trv-cd-bc');
  var hint = dialogEl('trv-cd-hint');
  var sub = dialogEl('trv-cd-sub');
  if (bc) bc.style.display = 'none';
  if (hint) hint.style.display = 'none';
  if (sub) sub.textContent = tarvoCloudText('choose_first');
  setBackEnabled(false);
  var list = dialogEl('trv-cd-list');
  if (list) list.innerHTML = '<div class="trv-cd-msg">' + htmlText(tarvoCloudText('loading')) + '</div>';
  return invoke('get_cloud_connectors').then(function (answer) {
    if (dialogEl('trv-cloud-dlg')) drawProviderScreen(connectorRows(answer), false);
  }, function (error) {
    var now = dialogEl('trv-cd-list');
    if (now) now.innerHTML = '<div class="trv-cd-msg err">' + htmlText(tarvoCloudText('err') + tarvoErrorText(error)) + '</div>';
  });
}

function _trvToggle(encodedPath, encodedName, isDir) {
  var path = decoded(encodedPath);
  var name = decoded(encodedName);
  if (path === null || name === null) return;
  if (Object.prototype.hasOwnProperty.call(dlg.selected, path)) delete dlg.selected[path];
  else dlg.selected[path] = { name: name, path: path, is_dir: isDir === true };
  updateCount();
}

function updateCount() {
  var count = Object.keys(dlg.selected).length;
  var label = dialogEl('trv-cd-count');
  var add = dialogEl('trv-cd-add');
  if (label) label.textContent = count ? tarvoCloudText('selected', count) : tarvoCloudText('none_selected');
  if (add) {
    add.disabled = count === 0;
    add.style.opacity = count === 0 ? '.5' : '';
  }
}

// Runs `step` for each of `list` strictly one after the other; collects "name: failure".
function oneAfterAnother(list, step) {
  var failures = [];
  return list.reduce(function (chain, entry) {
    return chain.then(function () {
      return step(entry).catch(function (error) { failures.push(entry.name + ': ' + tarvoErrorText(error)); });
    });
  }, Promise.resolve()).then(function () { return failures; });
}

function reloadPage() {
  return Promise.resolve(typeof window.loadState === 'function' ? window.loadState() : null).catch(function () { /* loadState logged it; the page shows the state it has */ })
    .then(function () { if (typeof window.renderAll === 'function') window.renderAll(); });
}

function addSelection() {
  var add = dialogEl('trv-cd-add');
  var chosen = Object.keys(dlg.selected).map(function (path) { return dlg.selected[path]; });
  if (!chosen.length) return Promise.resolve();
  if (add) {
    add.disabled = true;
    add.textContent = tarvoCloudText('adding');
  }
  return oneAfterAnother(chosen, function (entry) {
    return invoke('add_cloud_folder', { path: entry.path, name: entry.name, isFile: !entry.is_dir });
  }).then(function (failures) {
    closeDialog();
    if (failures.length) toast(tarvoCloudText('err') + failures.join(' | '), true);
    else toast(tarvoCloudText('added_n', chosen.length));
    return reloadPage();
  }).catch(function (error) {
    var now = dialogEl('trv-cd-add');
    if (now) {
      now.disabled = false;
      now.textContent = tarvoCloudText('add_selection');
    }
    toast(tarvoCloudText('err') + tarvoErrorText(error), true);
  });
}

function _trvConnectProvider(command, label) {
  var name = decoded(label) || String(label);
  toast(name + ': Browser wird geöffnet…');
  return invoke('start_cloud_auth', { provider: command, clientId: '' }).then(function () {
    closeDialog();
    toast(name + ' verbunden.');
    updateCloudBtn();
    setTimeout(openCloudBrowseDialog, 400);
  }, function (error) {
    toast('Fehler: ' + tarvoErrorText(error), true);
  });
}

function _trvDisconnectProvider(command, label) {
  var name = decoded(label) || String(label);
  return ask('Verbindung zu ' + name + ' wirklich trennen?\n\nDeine Dateien bleiben in der Cloud erhalten.').then(function (yes) {
    if (!yes) return undefined;
    return invoke('disconnect_cloud', { provider: command }).then(function () {
      closeDialog();
      toast(name + ' getrennt.');
      if (typeof window.renderAll === 'function') window.renderAll();
    }, function (error) {
      toast('Fehler: ' + tarvoErrorText(error), true);
    });
  });
}

// ---- G. Google Drive through Google's picker

function pickedItems(answer) {
  var items = typeof answer === 'string' ? JSON.parse(answer) : answer;
  return Array.isArray(items) ? items.filter(function (item) { return item && typeof item.id === 'string'; }) : [];
}

function _trvGdrivePickerFlow() {
  toast('Google-Auswahlfenster wird im Browser geöffnet…');
  return invoke('start_gdrive_picker', { mode: 'all', parentId: null }).then(function (answer) {
    var picked = pickedItems(answer);
    if (!picked.length) {
      toast('Keine Auswahl übernommen.');
      return undefined;
    }
    return oneAfterAnother(picked, function (item) {
      var name = String(item.name == null ? '' : item.name);
      return invoke('add_cloud_folder', {
        path: 'gdrive://' + name.split('/').join('%2F'), name: name, driveId: item.id, isFile: item.is_folder !== true,
      });
    }).then(function (failures) {
      closeDialog();
      var folders = picked.filter(function (item) { return item.is_folder === true; });
      var files = picked.length - folders.length;
      var parts = [];
      if (folders.length) parts.push(folders.length + ' Ordner');
      if (files) parts.push(files + (files > 1 ? ' Dateien' : ' Datei'));
      toast(parts.join(' und ') + ' mit Tarvo verbunden.');
      if (failures.length) toast('Nicht verbunden: ' + failures.join(' | '), true);
      return reloadPage().then(function () { reshareSeries(folders, 0); });
    });
  }, function (error) {
    toast('Fehler: ' + tarvoErrorText(error), true);
  });
}

function reshareSeries(folders, at) {
  if (at >= folders.length) return;
  var folder = folders[at];
  _trvGdriveReshare(folder.id, String(folder.name == null ? '' : folder.name), function () { reshareSeries(folders, at + 1); });
}

// Asks to choose the files already inside a shared Drive folder; `next` runs once that
// is done. "Später" ends the series: `next` is not called.
function _trvGdriveReshare(folderId, folderName, next) {
  var message = 'Damit Tarvo die vorhandenen Dateien in „' + folderName + '" nutzen darf, wähle sie bitte gleich im Google-Fenster aus\n' +
    '(erste Datei anklicken, letzte mit gedrückter Shift-Taste — so ist alles markiert).\n\n' +
    'Neue Dateien kannst du später jederzeit auf demselben Weg freigeben.';
  return _trvConfirm(message, function () {
    invoke('start_gdrive_picker', { mode: 'files', parentId: folderId }).then(function (answer) {
      var count = pickedItems(answer).length;
      toast(count ? count + ' Dateien für Tarvo freigegeben.' : 'Keine Dateien ausgewählt.');
    }, function (error) {
      toast('Fehler: ' + tarvoErrorText(error), true);
    }).then(function () {
      if (typeof next === 'function') next();
    });
  }, { ok: 'Dateien auswählen', cancel: 'Später' });
}

// ---- H. The notice for Drive entries shared before per-file access

function oldDriveItems() {
  return rootItems().filter(function (item) {
    return item.cloud === true && item.path.indexOf('gdrive://') === 0 && !item.driveId &&
      item.path.slice('gdrive://'.length).indexOf('/') < 0;
  });
}

function checkDriveMigration() {
  if (!window.state || !Array.isArray(window.state.items) || window.tarvoStateLoaded !== true) {
    setTimeout(checkDriveMigration, 2000);
    return;
  }
  var old = oldDriveItems();
  if (!old.length || window.__trvGdriveMigShown) return;
  window.__trvGdriveMigShown = true;
  _trvConfirm('Google Drive nutzt jetzt ein sichereres Freigabe-System:\n' +
    'Tarvo sieht nur noch Ordner und Dateien, die du ausdrücklich freigibst.\n\n' +
    'Bitte verbinde Google Drive einmal neu und gib deine Ordner erneut frei.\n\n' +
    'Betroffen: ' + old.map(function (item) { return '„' + item.name + '"'; }).join(', '),
  function () { openCloudBrowseDialog(); }, { ok: 'Jetzt neu freigeben', cancel: 'Später' });
}

// ---- I. The catalog entry "threads"

function guardThreads() {
  var present = window._appsCatalogAdd;
  if (typeof present !== 'function' || present.__trvThreadsGuard) return;
  // The panel's rows pass the id URI-encoded.
  var guarded = function (id) {
    if (decoded(id) === 'threads') {
      var german = !window._appLang || window._appLang === 'de';
      toast(german
        ? 'Threads ist noch nicht fertig: Die KI bekommt danach kein einziges Threads-Werkzeug und könnte weder posten noch lesen. Bitte solange Instagram oder Facebook nutzen.'
        : 'Threads is not ready yet: the AI would get no Threads tools at all and could neither post nor read. Please use Instagram or Facebook in the meantime.', true);
      return undefined;
    }
    return present.apply(this, arguments);
  };
  guarded.__trvThreadsGuard = true;
  window._appsCatalogAdd = guarded;
}

// ---- Hooks into the shell

tarvoOn('openPanel', function (result, id) {
  if (id === 'apps') {
    guardThreads();
    setTimeout(startCloudWatcher, 150);
  }
});

tarvoOn('renderAll', function () {
  markCloudRows();
  updateCloudBtn();
});

tarvoOn('renderContent', markCloudRows);

wrapFileListHandlers();
guardThreads();

function onPageLoaded() {
  setTimeout(startCloudBtnWatch, 500);
  setTimeout(function () {
    guardThreads();
    startCloudWatcher();
  }, 300);
  setTimeout(checkDriveMigration, 2500);
}

if (document.readyState === 'complete') onPageLoaded();
else window.addEventListener('load', onPageLoaded);
})();
