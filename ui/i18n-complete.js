// Completes the main page's translation table and applies the language attributes of the
// markup (data-i18n, data-i18n-title, data-i18n-placeholder). Loaded after the main script,
// so it sees every key the page's sections defined; it only fills keys nobody defined and
// never replaces an entry, not even an empty one.
(function () {
  'use strict';
  if (typeof window.translations !== 'object' || !window.translations) {
    console.warn('[TARVO] i18n-complete: Übersetzungstabelle fehlt – nichts ergänzt.');
    return;
  }
  var translations = window.translations;

  var completion = {
    de: {
      search_placeholder: 'Tarvo durchsuchen', search_tooltip: 'Dateien und Ordner im Tarvo durchsuchen',
      search_close: 'Suche schließen', sb_btn_apps: 'Apps', sb_btn_cloud: 'Cloud-Ordner hinzufügen',
      error_prefix: 'Fehler: ', managed_by: function (team) { return 'Verwaltet von ' + team; },
      managed_hint: 'Diese Einstellung legt deine Organisation fest.', managed_title: 'Verwaltet',
      menu: 'Menü', tab_files: 'Dateien', view: 'Ansicht', theme_light: 'Hell', theme_dark: 'Dunkel',
      theme_system: 'Automatisch', glass: 'Milchglas', glass_clear: 'Durchsichtig', glass_solid: 'Deckend', areas: 'Bereiche',
      activity_log: 'Protokoll', activity_log_sub: 'Was die KI gelesen und geändert hat',
    },
    en: {
      search_placeholder: 'Search Tarvo', search_tooltip: 'Search files and folders in Tarvo',
      search_close: 'Close search', sb_btn_apps: 'Apps', sb_btn_cloud: 'Add cloud folder',
      error_prefix: 'Error: ', managed_by: function (team) { return 'Managed by ' + team; },
      managed_hint: 'Your organisation sets this setting.', managed_title: 'Managed',
      menu: 'Menu', tab_files: 'Files', view: 'View', theme_light: 'Light', theme_dark: 'Dark',
      theme_system: 'Automatic', glass: 'Frosted glass', glass_clear: 'Clear', glass_solid: 'Solid', areas: 'Areas',
      activity_log: 'Activity log', activity_log_sub: 'What the AI read and changed',
    },
  };
  // The further languages, in the order of `keys`; managed_by takes the team's name as $1.
  var keys = 'search_placeholder|search_tooltip|search_close|sb_btn_apps|sb_btn_cloud|error_prefix|managed_by|managed_hint|managed_title|menu|tab_files|view|theme_light|theme_dark|theme_system|glass|glass_clear|glass_solid|areas|activity_log|activity_log_sub'.split('|');
  var further = {
    es: 'Buscar en Tarvo|Buscar archivos y carpetas en Tarvo|Cerrar búsqueda|Apps|Añadir carpeta en la nube|Error: |Gestionado por $1|Tu organización define este ajuste.|Gestionado|Menú|Archivos|Vista|Claro|Oscuro|Automático|Vidrio esmerilado|Transparente|Opaco|Áreas|Registro|Lo que la IA leyó y cambió',
    fr: 'Rechercher dans Tarvo|Rechercher des fichiers et dossiers dans Tarvo|Fermer la recherche|Apps|Ajouter un dossier cloud|Erreur : |Géré par $1|Ce paramètre est défini par votre organisation.|Géré|Menu|Fichiers|Affichage|Clair|Sombre|Automatique|Verre dépoli|Transparent|Opaque|Sections|Journal|Ce que l’IA a lu et modifié',
    it: 'Cerca in Tarvo|Cerca file e cartelle in Tarvo|Chiudi ricerca|App|Aggiungi cartella cloud|Errore: |Gestito da $1|Questa impostazione è definita dalla tua organizzazione.|Gestito|Menu|File|Visualizza|Chiaro|Scuro|Automatico|Vetro smerigliato|Trasparente|Coprente|Aree|Registro|Cosa l’IA ha letto e modificato',
    nl: 'Tarvo doorzoeken|Bestanden en mappen in Tarvo doorzoeken|Zoeken sluiten|Apps|Cloudmap toevoegen|Fout: |Beheerd door $1|Je organisatie bepaalt deze instelling.|Beheerd|Menu|Bestanden|Weergave|Licht|Donker|Automatisch|Matglas|Doorzichtig|Dekkend|Onderdelen|Logboek|Wat de AI heeft gelezen en gewijzigd',
    pt: 'Pesquisar no Tarvo|Pesquisar ficheiros e pastas no Tarvo|Fechar pesquisa|Apps|Adicionar pasta na nuvem|Erro: |Gerido por $1|Esta definição é determinada pela tua organização.|Gerido|Menu|Ficheiros|Vista|Claro|Escuro|Automático|Vidro fosco|Transparente|Opaco|Áreas|Registo|O que a IA leu e alterou',
    pl: 'Przeszukaj Tarvo|Przeszukaj pliki i foldery w Tarvo|Zamknij wyszukiwanie|Aplikacje|Dodaj folder w chmurze|Błąd: |Zarządzane przez $1|To ustawienie określa twoja organizacja.|Zarządzane|Menu|Pliki|Widok|Jasny|Ciemny|Automatyczny|Matowe szkło|Przezroczyste|Kryjące|Obszary|Dziennik|Co AI przeczytała i zmieniła',
    ru: 'Поиск в Tarvo|Искать файлы и папки в Tarvo|Закрыть поиск|Приложения|Добавить облачную папку|Ошибка: |Управляется: $1|Этот параметр задаёт ваша организация.|Управляется|Меню|Файлы|Вид|Светлая|Тёмная|Автоматически|Матовое стекло|Прозрачное|Непрозрачное|Разделы|Журнал|Что ИИ прочитал и изменил',
    tr: 'Tarvo’de ara|Tarvo’deki dosya ve klasörlerde ara|Aramayı kapat|Uygulamalar|Bulut klasörü ekle|Hata: |Yöneten: $1|Bu ayarı kuruluşun belirler.|Yönetiliyor|Menü|Dosyalar|Görünüm|Açık|Koyu|Otomatik|Buzlu cam|Saydam|Opak|Alanlar|Günlük|Yapay zekânın okudukları ve değiştirdikleri',
    ja: 'Tarvo を検索|Tarvo 内のファイルとフォルダーを検索|検索を閉じる|アプリ|クラウドフォルダーを追加|エラー: |$1 による管理|この設定は組織によって決められています。|管理対象|メニュー|ファイル|表示|ライト|ダーク|自動|すりガラス|透明|不透明|エリア|ログ|AI が読み取り・変更した内容',
    zh: '搜索 Tarvo|在 Tarvo 中搜索文件和文件夹|关闭搜索|应用|添加云文件夹|错误：|由 $1 管理|此设置由你的组织决定。|受管理|菜单|文件|视图|浅色|深色|自动|毛玻璃|透明|不透明|区域|日志|AI 读取和更改过的内容',
    ko: 'Tarvo 검색|Tarvo에서 파일과 폴더 검색|검색 닫기|앱|클라우드 폴더 추가|오류: |$1에서 관리|이 설정은 조직에서 정합니다.|관리됨|메뉴|파일|보기|밝게|어둡게|자동|반투명 유리|투명|불투명|영역|로그|AI가 읽고 변경한 내용',
    hi: 'Tarvo में खोजें|Tarvo में फ़ाइलें और फ़ोल्डर खोजें|खोज बंद करें|ऐप्स|क्लाउड फ़ोल्डर जोड़ें|त्रुटि: |$1 द्वारा प्रबंधित|यह सेटिंग आपका संगठन तय करता है।|प्रबंधित|मेनू|फ़ाइलें|दृश्य|हल्का|गहरा|स्वचालित|धुंधला काँच|पारदर्शी|ठोस|क्षेत्र|लॉग|AI ने क्या पढ़ा और बदला',
    ar: 'ابحث في Tarvo|البحث عن الملفات والمجلدات في Tarvo|إغلاق البحث|التطبيقات|إضافة مجلد سحابي|خطأ: |بإدارة $1|تحدد مؤسستك هذا الإعداد.|مُدار|القائمة|الملفات|العرض|فاتح|داكن|تلقائي|زجاج مصنفر|شفاف|معتم|الأقسام|السجل|ما قرأه الذكاء الاصطناعي وغيّره',
  };
  Object.keys(further).forEach(function (lang) {
    var texts = further[lang].split('|');
    completion[lang] = {};
    keys.forEach(function (key, i) { completion[lang][key] = texts[i]; });
  });
  Object.keys(completion).forEach(function (lang) {
    var table = translations[lang] || (translations[lang] = {});
    Object.keys(completion[lang]).forEach(function (key) {
      if (table[key] === undefined) table[key] = completion[lang][key];
    });
  });

  // The text of a key when the table has one: non-empty and not the key itself.
  function textOf(key) {
    var text = window.t(key);
    return typeof text === 'string' && text !== '' && text !== key ? text : null;
  }

  function applyDataI18n() {
    [['data-i18n', null], ['data-i18n-title', 'title'], ['data-i18n-placeholder', 'placeholder']].forEach(function (pair) {
      document.querySelectorAll('[' + pair[0] + ']').forEach(function (element) {
        try {
          var text = textOf(element.getAttribute(pair[0]));
          if (text === null) return;
          if (pair[1]) element.setAttribute(pair[1], text);
          else element.textContent = text;
        } catch (e) { /* this element keeps its text */ }
      });
    });
  }
  window.applyDataI18n = applyDataI18n;

  tarvoOn('renderI18nElements', applyDataI18n);

  ['renderI18nElements', 'updateSbTitles', 'updateStatusBar'].forEach(function (name) {
    try {
      if (typeof window[name] === 'function') window[name]();
    } catch (e) { /* the first refresh is best effort */ }
  });

  // Elements that did not exist yet get their texts once the document is parsed.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', applyDataI18n);
  else setTimeout(applyDataI18n, 100);
})();
