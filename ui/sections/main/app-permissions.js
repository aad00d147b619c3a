// The apps panel's list of the user's own apps with the switches of their tools, the
// approval queue's dialogs and notices, and the error reporter. The list groups the apps
// by platform (several accounts of one social platform are one group); an unfolded group
// shows the tools of its selected app with a switch each. Every save sends the app's whole
// map; a social platform's accounts also store their union for the platform's bridge. A
// newly seen app gets its reading tools on and the rest off; until its first map is stored
// the backend publishes none of its tools, and the view shows them off. The approval queue
// is read every 3 s from loading on. Everything an app or the queue supplies (names, tool
// names, descriptions, arguments, errors) is drawn as text.
(function () {
'use strict';

// Published on window: _tarvoMyAppsV2, tarvoReportError, tarvoReportErrorAuto.
window._tarvoMyAppsV2 = _tarvoMyAppsV2;
window.tarvoReportError = tarvoReportError;
window.tarvoReportErrorAuto = tarvoReportErrorAuto;

var TOOLS_CACHE_KEY = 'tarvo_app_tools_v1';
var KNOWN_APPS_KEY = 'tarvo_known_apps_v1';
var POLL_MS = 3000;
var DESCRIPTION_CUT = 220;
var ACCOUNT_DASH = ' – ';
var REPORT_PAUSE_MS = 30000;
var REPORTER_VERSION = '1.4.0';
// The maker's error page; it takes the query keys "code" and "v".
var ERROR_PAGE = 'https://tarvo.example.org/fehler.html';

// ---- Texts

// The view's texts (ui/texts/<lang>.json, table "apppermissions") in the page language _appLang.
var TEXTS = tarvoTexts('apppermissions', { follows: 'app' });

// The help button, its tooltip and the note without stored help, per language.
var HELP_TEXTS = {
  de: ['Hilfe', 'Was tun, wenn es nicht funktioniert?', 'Für diese Verbindung sind keine Hinweise hinterlegt.'],
  en: ['Help', 'What to do if it does not work', 'No notes are stored for this connection.'],
  es: ['Ayuda', '¿Qué hacer si no funciona?', 'No hay indicaciones guardadas para esta conexión.'],
  fr: ['Aide', 'Que faire si cela ne fonctionne pas ?', 'Aucune indication n’est enregistrée pour cette connexion.'],
  it: ['Aiuto', 'Cosa fare se non funziona?', 'Per questo collegamento non ci sono indicazioni.'],
  nl: ['Hulp', 'Wat te doen als het niet werkt?', 'Voor deze verbinding zijn geen aanwijzingen opgeslagen.'],
  pt: ['Ajuda', 'O que fazer se não funcionar?', 'Não há orientações salvas para esta conexão.'],
  pl: ['Pomoc', 'Co zrobić, jeśli to nie działa?', 'Dla tego połączenia nie zapisano żadnych wskazówek.'],
  ru: ['Помощь', 'Что делать, если не работает?', 'Для этого подключения нет сохранённых подсказок.'],
  tr: ['Yardım', 'Çalışmazsa ne yapmalı?', 'Bu bağlantı için kayıtlı bir ipucu yok.'],
  ja: ['ヘルプ', 'うまく動かないときは？', 'この接続には説明が登録されていません。'],
  zh: ['帮助', '无法正常工作时该怎么办？', '此连接没有保存任何说明。'],
  ko: ['도움말', '작동하지 않을 때는?', '이 연결에 대해 저장된 안내가 없습니다.'],
  hi: ['सहायता', 'काम न करे तो क्या करें?', 'इस कनेक्शन के लिए कोई सुझाव सहेजे नहीं गए हैं।'],
  ar: ['مساعدة', 'ماذا أفعل إذا لم يعمل؟', 'لا توجد إرشادات محفوظة لهذا الاتصال.'],
};

// The view follows the page language _appLang.
tarvoTextWay(HELP_TEXTS, { follows: 'app' });

var REPORT_CODES = ['APP_PROXY_TIMEOUT', 'APP_START_FAILED', 'APP_CONNECTION_LOST', 'MCP_CONNECTION_LOST',
  'MCP_INIT_FAILED', 'KI_NO_CONNECTION', 'FILE_PERMISSION_DENIED', 'STATE_CORRUPT', 'UNKNOWN'];

// The codes' labels in the order of REPORT_CODES, per language.
var REPORT_LABELS = {
  de: ['App hat nicht geantwortet (Timeout)', 'App konnte nicht gestartet werden', 'Verbindung zur App unterbrochen',
    'MCP-Verbindung unterbrochen', 'MCP konnte nicht initialisiert werden', 'Keine Verbindung zur KI',
    'Dateizugriff verweigert', 'Einstellungen beschädigt', 'Unbekannter Fehler'],
  en: ['App did not respond (timeout)', 'App failed to start', 'Connection to app lost', 'MCP connection lost',
    'MCP initialization failed', 'No connection to AI', 'File access denied', 'Settings corrupted', 'Unknown error'],
  es: ['La app no respondió (tiempo agotado)', 'No se pudo iniciar la app', 'Conexión con la app interrumpida',
    'Conexión MCP interrumpida', 'No se pudo inicializar MCP', 'Sin conexión con la IA', 'Acceso al archivo denegado',
    'Configuración dañada', 'Error desconocido'],
  fr: ['L’app n’a pas répondu (délai dépassé)', 'Impossible de démarrer l’app', 'Connexion à l’app interrompue',
    'Connexion MCP interrompue', 'Échec de l’initialisation de MCP', 'Pas de connexion à l’IA', 'Accès au fichier refusé',
    'Paramètres endommagés', 'Erreur inconnue'],
  it: ['L’app non ha risposto (timeout)', 'Impossibile avviare l’app', 'Connessione all’app interrotta',
    'Connessione MCP interrotta', 'Impossibile inizializzare MCP', 'Nessuna connessione all’IA', 'Accesso al file negato',
    'Impostazioni danneggiate', 'Errore sconosciuto'],
  nl: ['App reageerde niet (time-out)', 'App kon niet worden gestart', 'Verbinding met de app verbroken',
    'MCP-verbinding verbroken', 'MCP kon niet worden geïnitialiseerd', 'Geen verbinding met de AI',
    'Toegang tot bestand geweigerd', 'Instellingen beschadigd', 'Onbekende fout'],
  pt: ['O app não respondeu (tempo esgotado)', 'Não foi possível iniciar o app', 'Conexão com o app interrompida',
    'Conexão MCP interrompida', 'Não foi possível inicializar o MCP', 'Sem conexão com a IA', 'Acesso ao arquivo negado',
    'Configurações danificadas', 'Erro desconhecido'],
  pl: ['Aplikacja nie odpowiedziała (przekroczono czas)', 'Nie udało się uruchomić aplikacji',
    'Połączenie z aplikacją przerwane', 'Połączenie MCP przerwane', 'Nie udało się zainicjować MCP', 'Brak połączenia z AI',
    'Odmowa dostępu do pliku', 'Ustawienia są uszkodzone', 'Nieznany błąd'],
  ru: ['Приложение не ответило (тайм-аут)', 'Не удалось запустить приложение', 'Соединение с приложением прервано',
    'Соединение MCP прервано', 'Не удалось инициализировать MCP', 'Нет соединения с ИИ', 'Доступ к файлу запрещён',
    'Настройки повреждены', 'Неизвестная ошибка'],
  tr: ['Uygulama yanıt vermedi (zaman aşımı)', 'Uygulama başlatılamadı', 'Uygulamayla bağlantı kesildi',
    'MCP bağlantısı kesildi', 'MCP başlatılamadı', 'Yapay zekâ ile bağlantı yok', 'Dosya erişimi reddedildi',
    'Ayarlar bozuk', 'Bilinmeyen hata'],
  ja: ['アプリが応答しませんでした（タイムアウト）', 'アプリを起動できませんでした', 'アプリとの接続が切れました',
    'MCP 接続が切れました', 'MCP を初期化できませんでした', 'AI に接続できません', 'ファイルへのアクセスが拒否されました',
    '設定が破損しています', '不明なエラー'],
  zh: ['应用未响应（超时）', '应用无法启动', '与应用的连接已中断', 'MCP 连接已中断', 'MCP 初始化失败', '无法连接到 AI',
    '文件访问被拒绝', '设置已损坏', '未知错误'],
  ko: ['앱이 응답하지 않음(시간 초과)', '앱을 시작할 수 없음', '앱과의 연결이 끊김', 'MCP 연결이 끊김', 'MCP 초기화 실패',
    'AI에 연결되지 않음', '파일 접근이 거부됨', '설정이 손상됨', '알 수 없는 오류'],
  hi: ['ऐप ने जवाब नहीं दिया (टाइमआउट)', 'ऐप शुरू नहीं हो सका', 'ऐप से कनेक्शन टूट गया', 'MCP कनेक्शन टूट गया',
    'MCP शुरू नहीं हो सका', 'AI से कोई कनेक्शन नहीं', 'फ़ाइल तक पहुँच अस्वीकार की गई', 'सेटिंग्स खराब हो गई हैं', 'अज्ञात त्रुटि'],
  ar: ['لم يستجب التطبيق (انتهت المهلة)', 'تعذّر تشغيل التطبيق', 'انقطع الاتصال بالتطبيق', 'انقطع اتصال MCP',
    'تعذّرت تهيئة MCP', 'لا يوجد اتصال بالذكاء الاصطناعي', 'تم رفض الوصول إلى الملف', 'الإعدادات تالفة', 'خطأ غير معروف'],
};

// The reporter dialog: title, description, privacy line, skip, report, link copied.
var REPORT_TEXTS = {
  de: ['Fehler festgestellt',
    'Tarvo hat einen unerwarteten Fehler erkannt. Möchtest du ihn anonym melden? Das hilft, Tarvo zu verbessern.',
    'Anonym – keine persönlichen Daten werden übertragen', 'Nicht melden', 'Fehler melden',
    'Link kopiert – bitte im Browser öffnen'],
  en: ['Error detected', 'Tarvo detected an unexpected error. Would you like to report it anonymously? This helps improve Tarvo.',
    'Anonymous – no personal data is transmitted', 'Skip', 'Report error', 'Link copied – please open in browser'],
  es: ['Error detectado', 'Tarvo ha detectado un error inesperado. ¿Quieres informar de él de forma anónima? Así ayudas a mejorar Tarvo.',
    'Anónimo: no se transmiten datos personales', 'No informar', 'Informar del error', 'Enlace copiado: ábrelo en el navegador'],
  fr: ['Erreur détectée', 'Tarvo a détecté une erreur inattendue. Voulez-vous la signaler anonymement ? Cela aide à améliorer Tarvo.',
    'Anonyme – aucune donnée personnelle n’est transmise', 'Ne pas signaler', 'Signaler l’erreur',
    'Lien copié – veuillez l’ouvrir dans le navigateur'],
  it: ['Errore rilevato', 'Tarvo ha rilevato un errore imprevisto. Vuoi segnalarlo in forma anonima? Così aiuti a migliorare Tarvo.',
    'Anonimo – non viene trasmesso alcun dato personale', 'Non segnalare', 'Segnala errore', 'Link copiato – aprilo nel browser'],
  nl: ['Fout gevonden', 'Tarvo heeft een onverwachte fout gevonden. Wil je die anoniem melden? Zo help je Tarvo te verbeteren.',
    'Anoniem – er worden geen persoonsgegevens verstuurd', 'Niet melden', 'Fout melden', 'Link gekopieerd – open hem in de browser'],
  pt: ['Erro detectado', 'O Tarvo detectou um erro inesperado. Quer informá-lo de forma anônima? Isso ajuda a melhorar o Tarvo.',
    'Anônimo – nenhum dado pessoal é transmitido', 'Não informar', 'Informar erro', 'Link copiado – abra-o no navegador'],
  pl: ['Wykryto błąd', 'Tarvo wykrył nieoczekiwany błąd. Czy chcesz zgłosić go anonimowo? To pomaga ulepszać Tarvo.',
    'Anonimowo – żadne dane osobowe nie są przesyłane', 'Nie zgłaszaj', 'Zgłoś błąd', 'Link skopiowany – otwórz go w przeglądarce'],
  ru: ['Обнаружена ошибка', 'Tarvo обнаружил непредвиденную ошибку. Хотите сообщить о ней анонимно? Это помогает улучшать Tarvo.',
    'Анонимно – личные данные не передаются', 'Не сообщать', 'Сообщить об ошибке', 'Ссылка скопирована – откройте её в браузере'],
  tr: ['Hata algılandı', 'Tarvo beklenmeyen bir hata algıladı. Bunu anonim olarak bildirmek ister misin? Bu, Tarvo’nun gelişmesine yardımcı olur.',
    'Anonim – hiçbir kişisel veri aktarılmaz', 'Bildirme', 'Hatayı bildir', 'Bağlantı kopyalandı – lütfen tarayıcıda aç'],
  ja: ['エラーを検出しました', 'Tarvo が予期しないエラーを検出しました。匿名で報告しますか？ Tarvo の改善に役立ちます。',
    '匿名 – 個人データは送信されません', '報告しない', 'エラーを報告', 'リンクをコピーしました – ブラウザーで開いてください'],
  zh: ['检测到错误', 'Tarvo 检测到一个意外错误。要匿名报告吗？这有助于改进 Tarvo。', '匿名 – 不会传输任何个人数据', '不报告',
    '报告错误', '链接已复制 – 请在浏览器中打开'],
  ko: ['오류 감지됨', 'Tarvo가 예기치 않은 오류를 감지했습니다. 익명으로 보고하시겠습니까? Tarvo 개선에 도움이 됩니다.',
    '익명 – 개인 데이터는 전송되지 않습니다', '보고 안 함', '오류 보고', '링크가 복사되었습니다 – 브라우저에서 열어 주세요'],
  hi: ['त्रुटि मिली', 'Tarvo को एक अनपेक्षित त्रुटि मिली है। क्या आप इसे गुमनाम रूप से रिपोर्ट करना चाहेंगे? इससे Tarvo को बेहतर बनाने में मदद मिलती है।',
    'गुमनाम – कोई निजी डेटा नहीं भेजा जाता', 'रिपोर्ट न करें', 'त्रुटि रिपोर्ट करें', 'लिंक कॉपी हो गया – कृपया ब्राउज़र में खोलें'],
  ar: ['تم اكتشاف خطأ', 'اكتشف Tarvo خطأً غير متوقع. هل تريد الإبلاغ عنه دون الكشف عن هويتك؟ هذا يساعد على تحسين Tarvo.',
    'مجهول الهوية – لا تُرسل أي بيانات شخصية', 'عدم الإبلاغ', 'الإبلاغ عن الخطأ', 'تم نسخ الرابط – يُرجى فتحه في المتصفح'],
};

function call(command, args) {
  try {
    return Promise.resolve(tarvoInvoke(command, args || {}));
  } catch (error) {
    return Promise.reject(error);
  }
}

// A write of the switches, counted as a change of the page (tarvoChangeWrite): a reading of
// the switches asked for before it is not drawn over it.
function storeSwitches(args) {
  return tarvoChangeWrite(function () { return call('set_app_permissions', args); });
}

function toast(text, isError) {
  if (typeof window.showToast === 'function') window.showToast(text, isError);
}

function readStored(key) {
  try {
    return JSON.parse(localStorage.getItem(key));
  } catch (error) {
    return null;
  }
}

function writeStored(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch (error) {
    console.error('[TARVO] ' + key + ':', error);
  }
}

function lower(text) {
  return String(text == null ? '' : text).toLowerCase();
}

// ---- Groups and switches

var view = {
  list: [], panel: { esc: null, at: null, desc: null, catalog: null }, groups: [], open: {}, sel: {},
  perms: {}, tools: {}, loadErr: {}, loading: {}, defaulting: {}, policy: null, policyLoaded: false,
};

function envOf(app) {
  return app && app.env && typeof app.env === 'object' ? app.env : {};
}

function providerOf(app) {
  var provider = envOf(app).TARVO_PROVIDER;
  return typeof provider === 'string' ? provider : '';
}

function nameOf(app) {
  return String(app && app.name != null ? app.name : '');
}

function baseName(app) {
  var name = nameOf(app);
  var at = name.indexOf(ACCOUNT_DASH);
  return providerOf(app) && at >= 0 ? name.slice(0, at) : name;
}

function accountLabel(app) {
  var name = nameOf(app);
  var at = name.indexOf(ACCOUNT_DASH);
  if (at >= 0) return name.slice(at + ACCOUNT_DASH.length);
  var account = envOf(app).TARVO_ACCOUNT;
  return typeof account === 'string' && account !== '' ? account : name;
}

function platformFolder(provider) {
  var key = lower(provider);
  return key === 'instagram' || key === 'facebook' || key === 'threads' ? 'meta' : key;
}

function toolLabel(toolName, provider) {
  var label = String(toolName);
  var key = lower(provider);
  if (key) {
    var prefixes = [key + '_', platformFolder(key) + '_'];
    for (var i = 0; i < prefixes.length; i++) {
      if (lower(label).indexOf(prefixes[i]) === 0) {
        label = label.slice(prefixes[i].length);
        break;
      }
    }
  }
  label = label.replace(/_/g, ' ');
  return label.charAt(0).toUpperCase() + label.slice(1);
}

function buildGroups(list) {
  var groups = [];
  var byKey = {};
  list.forEach(function (app) {
    var provider = providerOf(app);
    var key = lower(provider || baseName(app));
    if (!byKey[key]) {
      byKey[key] = { key: key, provider: provider, base: baseName(app), apps: [] };
      groups.push(byKey[key]);
    }
    byKey[key].apps.push(app);
  });
  return groups;
}

function selectedApp(group) {
  return group.apps[view.sel[group.key]] || group.apps[0];
}

// The first member of `table` whose lower-cased name is the app's.
function memberFor(table, appName) {
  if (!table || typeof table !== 'object') return null;
  var wanted = lower(appName);
  var keys = Object.keys(table);
  for (var i = 0; i < keys.length; i++) {
    if (lower(keys[i]) === wanted) return { key: keys[i], value: table[keys[i]] };
  }
  return null;
}

function mapOf(appName) {
  var found = memberFor(view.perms, appName);
  return found && found.value && typeof found.value === 'object' ? found.value : null;
}

// The team policy's value for a tool, when it fixes one (checked in byte order of the
// app keys, as the backend does).
function policyLock(appName, tool) {
  var policy = view.policy;
  if (!policy || typeof policy !== 'object') return null;
  var keys = Object.keys(policy).sort();
  for (var i = 0; i < keys.length; i++) {
    var tools = policy[keys[i]];
    if (lower(keys[i]) !== lower(appName) || !tools || typeof tools !== 'object') continue;
    if (typeof tools[tool] === 'boolean') return tools[tool];
  }
  return null;
}

// The user's own switch: without a map an app's tools are off (the backend publishes none
// of them until the first map is stored); with one, on unless exactly false.
function userAllows(appName, tool) {
  var map = mapOf(appName);
  return map ? map[tool] !== false : false;
}

function shownAllows(appName, tool) {
  var locked = policyLock(appName, tool);
  return locked === null ? userAllows(appName, tool) : locked;
}

function toolsOf(appName) {
  return view.tools[lower(appName)] || null;
}

// Tool objects with a text name, in the app's order.
function usableTools(list) {
  return (Array.isArray(list) ? list : []).filter(function (tool) {
    return tool && typeof tool === 'object' && typeof tool.name === 'string';
  });
}

// ---- Reading tools

// Words of a tool name that make it a reading tool. A name is split at "_", "-", blanks
// and changes from small to capital letters; a word counts only as a whole part, so
// "target_delete" is no reading tool though it holds "get". Multi-part entries must
// appear as consecutive parts.
var READING_WORDS = ['lesen', 'auflisten', 'liste', 'read', 'list', 'get', 'search', 'such', 'suchen', 'info', 'stats',
  'statistik', 'zahlen', 'abruf', 'abrufen', 'query', 'fetch', 'find', 'eigene id'];

function nameParts(name) {
  return String(name).replace(/([a-z0-9])([A-Z])/g, '$1 $2').replace(/([A-Z]+)([A-Z][a-z])/g, '$1 $2')
    .split(/[\s_\-]+/).filter(Boolean).map(lower);
}

function isReadingTool(name) {
  var parts = ' ' + nameParts(name).join(' ') + ' ';
  return READING_WORDS.some(function (word) { return parts.indexOf(' ' + word + ' ') >= 0; });
}

// ---- Drawing

function switchHtml(attrs, checked, disabled, title) {
  return '<label class="tp-switch"' + (title ? ' title="' + htmlText(title) + '"' : '') + '><input type="checkbox" ' + attrs +
    (checked ? ' checked' : '') + (disabled ? ' disabled' : '') + '><span class="tp-slider"></span></label>';
}

function appControls(app) {
  var name = htmlText(nameOf(app));
  return '<span class="tp-count" data-tp-count="' + htmlText(lower(nameOf(app))) + '"></span>' +
    switchHtml('data-tp="enable" data-name="' + name + '"', app.enabled === true, false, '') +
    '<button type="button" class="tp-disc" data-tp="disc" data-name="' + name + '" title="' + htmlText(t(TEXTS, 'disc_btn')) + '">✕</button>';
}

function catalogEntryNamed(name) {
  var catalog = Array.isArray(view.panel.catalog) ? view.panel.catalog : [];
  for (var i = 0; i < catalog.length; i++) {
    if (catalog[i] && lower(catalog[i].name) === lower(name)) return catalog[i];
  }
  return null;
}

function catalogDescription(name) {
  var entry = catalogEntryNamed(name);
  if (!entry || typeof view.panel.desc !== 'function') return '';
  try {
    return String(view.panel.desc(entry) || '');
  } catch (error) {
    return '';
  }
}

function groupHtml(group) {
  var open = view.open[group.key] === true;
  var key = htmlText(group.key);
  var caret = '<span class="tp-caret">' + (open ? '▾' : '▸') + '</span>';
  var out = '<div class="tp-group" data-tp-group="' + key + '">';
  if (group.apps.length > 1) {
    out += '<div class="tp-fold" data-tp="fold" data-key="' + key + '">' + caret + '<span class="tp-name">' +
      htmlText(group.base) + '</span><span class="tp-sub">' + htmlText(t(TEXTS, 'n_acc', group.apps.length)) + '</span></div>';
    if (open) {
      group.apps.forEach(function (app, index) {
        var selected = app === selectedApp(group);
        out += '<div class="tp-acc' + (selected ? ' tp-selected' : '') + '" data-tp="acc" data-key="' + key +
          '" data-index="' + index + '"><span class="tp-name">' + htmlText(accountLabel(app)) + '</span>' + appControls(app) + '</div>';
      });
      if (group.provider) {
        out += '<div class="tp-acc tp-add-row" data-tp="add" data-provider="' + htmlText(lower(group.provider)) + '">＋ ' +
          htmlText(t(TEXTS, 'add_acc')) + '</div>';
      }
      out += '<div class="tp-block" data-tp-block="' + key + '"></div>';
    }
  } else {
    var app = group.apps[0];
    out += '<div class="tp-fold" data-tp="fold" data-key="' + key + '">' + caret + '<span class="tp-main"><span class="tp-name">' +
      htmlText(nameOf(app)) + '</span><span class="tp-sub">' + htmlText(catalogDescription(nameOf(app))) + '</span></span>' +
      appControls(app) + '</div>';
    if (open) out += '<div class="tp-block" data-tp-block="' + key + '"></div>';
  }
  return out + '</div>';
}

function viewHtml() {
  var settings = view.perms.__settings;
  var notify = !!(settings && typeof settings === 'object' && settings.notify_blocked === true);
  var out = '<div class="tp-view" id="tp-view"><div class="tp-notify"><span class="tp-main"><span class="tp-name">' +
    htmlText(t(TEXTS, 'notify_toggle')) + '</span><span class="tp-sub">' + htmlText(t(TEXTS, 'notify_sub')) + '</span></span>' +
    switchHtml('id="tp-notify" data-tp="notify"', notify, false, '') + '</div>';
  view.groups.forEach(function (group) { out += groupHtml(group); });
  return out + '</div>';
}

// The list of the user's own apps, as HTML for the apps panel; loads the switches and
// looks for new apps once the panel has put it in place.
function _tarvoMyAppsV2(list, esc, at, descFn, catalog) {
  addStyles();
  view.list = Array.isArray(list) ? list.filter(function (app) { return app && typeof app === 'object'; }) : [];
  view.panel = { esc: esc, at: at, desc: descFn, catalog: catalog };
  view.groups = buildGroups(view.list);
  view.groups.forEach(function (group) {
    var index = view.sel[group.key];
    if (typeof index !== 'number' || index < 0 || index >= group.apps.length) view.sel[group.key] = 0;
  });
  setTimeout(loadPermissions, 0);
  return viewHtml();
}

function redraw() {
  var node = document.getElementById('tp-view');
  if (!node) return;
  node.outerHTML = viewHtml();
  fillBlocks();
}

function loadPermissions() {
  tarvoAskAfterChanges(function () { return call('get_app_permissions'); }).then(function (answer) {
    view.perms = answer && typeof answer === 'object' && !Array.isArray(answer) ? answer : {};
    var notify = document.getElementById('tp-notify');
    var settings = view.perms.__settings;
    if (notify) notify.checked = !!(settings && typeof settings === 'object' && settings.notify_blocked === true);
    fillBlocks();
    // Defaults only on a known map: a failed load must not overwrite switches.
    checkNewApps();
  }, function () {
    fillBlocks();
  });
  if (!view.policyLoaded) {
    view.policyLoaded = true;
    call('get_team_policy_info').then(function (info) {
      var policy = info && info.active === true && info.policy && typeof info.policy === 'object' ? info.policy.app_permissions : null;
      view.policy = policy && typeof policy === 'object' ? policy : null;
      fillBlocks();
    }, function () { /* without a team policy the switches show the app's own choice */ });
  }
}

// ---- The permission block

function cachedTools(appName) {
  var cache = readStored(TOOLS_CACHE_KEY);
  var entry = cache && typeof cache === 'object' ? cache[lower(appName)] : null;
  return entry && Array.isArray(entry.t) && entry.t.length ? entry.t : null;
}

function keepTools(appName, tools) {
  view.tools[lower(appName)] = tools;
  var cache = readStored(TOOLS_CACHE_KEY);
  if (!cache || typeof cache !== 'object' || Array.isArray(cache)) cache = {};
  cache[lower(appName)] = { t: tools, ts: Date.now() };
  writeStored(TOOLS_CACHE_KEY, cache);
}

function forgetTools(appName) {
  delete view.tools[lower(appName)];
  var cache = readStored(TOOLS_CACHE_KEY);
  if (cache && typeof cache === 'object' && !Array.isArray(cache)) {
    delete cache[lower(appName)];
    writeStored(TOOLS_CACHE_KEY, cache);
  }
}

function loadTools(appName) {
  var key = lower(appName);
  if (view.loading[key]) return;
  var cached = cachedTools(appName);
  if (cached) {
    view.tools[key] = cached;
    fillBlocks();
    return;
  }
  view.loading[key] = true;
  call('list_app_tools', { name: appName }).then(function (tools) {
    delete view.loading[key];
    keepTools(appName, Array.isArray(tools) ? tools : []);
    fillBlocks();
  }, function (error) {
    delete view.loading[key];
    view.loadErr[key] = tarvoErrorText(error);
    fillBlocks();
  });
}

function blockHtml(group, app) {
  var name = nameOf(app);
  var attrName = htmlText(name);
  var tools = usableTools(toolsOf(name));
  var map = mapOf(name);
  var single = group.provider && group.apps.length === 1;
  var out = '<div class="tp-head"><div class="tp-title">' + htmlText(t(TEXTS, 'perms', accountLabel(app))) + '</div><div class="tp-actions">' +
    (single ? '<button type="button" class="tp-btn" data-tp="add" data-provider="' + htmlText(lower(group.provider)) + '" title="' +
      htmlText(t(TEXTS, 'add_acc')) + '">＋</button>' : '') +
    '<button type="button" class="tp-btn" data-tp="all" data-on="1" data-name="' + attrName + '">' + htmlText(t(TEXTS, 'allow_all')) + '</button>' +
    '<button type="button" class="tp-btn" data-tp="all" data-on="0" data-name="' + attrName + '">' + htmlText(t(TEXTS, 'block_all')) + '</button>' +
    '<button type="button" class="tp-btn" data-tp="reload" data-name="' + attrName + '" title="' + htmlText(t(TEXTS, 'refresh')) + '">⟳</button>' +
    '<button type="button" class="tp-btn tp-help-btn" data-tp="help" data-key="' + htmlText(group.key) + '" title="' + htmlText(t(HELP_TEXTS, 1)) +
    '">? ' + htmlText(t(HELP_TEXTS, 0)) + '</button></div></div>' +
    '<div class="tp-help" data-tp-help="' + htmlText(group.key) + '" hidden></div>' +
    '<div class="tp-ask"><span class="tp-main"><span class="tp-name">' + htmlText(t(TEXTS, 'ask_toggle')) + '</span><span class="tp-sub">' +
    htmlText(t(TEXTS, 'ask_sub')) + '</span></span>' +
    switchHtml('data-tp="ask" data-name="' + attrName + '"', !!(map && map.__ask_first === true), false, '') + '</div>' +
    '<div class="tp-tools">';
  tools.forEach(function (tool) {
    var locked = policyLock(name, tool.name);
    var description = typeof tool.description === 'string' ? tool.description : '';
    if (description.length > DESCRIPTION_CUT) description = description.slice(0, DESCRIPTION_CUT) + '…';
    out += '<div class="tp-tool"><label class="tp-tick"' + (locked === null ? '' : ' title="' + htmlText(t(TEXTS, 'policy_lock')) + '"') + '>' +
      '<input type="checkbox" data-tp="tool" data-name="' + attrName + '" data-tool="' + htmlText(tool.name) + '"' +
      (shownAllows(name, tool.name) ? ' checked' : '') + (locked === null ? '' : ' disabled') + '>' +
      (locked === null ? '' : '<span class="tp-lock">' + (window.tarvoIconLock || '') + '</span>') +
      '<span class="tp-tool-label">' + htmlText(toolLabel(tool.name, group.provider)) + '</span></label>' +
      (description ? '<button type="button" class="tp-info" data-tp="info">ⓘ</button>' +
        '<div class="tp-desc" hidden>' + htmlText(description) + '</div>' : '') + '</div>';
  });
  return out + '</div><div class="tp-hint">' + htmlText(t(TEXTS, 'hint')) + '</div>';
}

// The selected account's count field shows how many tools are allowed; the others stay empty.
function fillCounts(group, app) {
  group.apps.forEach(function (other) {
    var field = document.querySelector('[data-tp-count="' + cssText(lower(nameOf(other))) + '"]');
    if (!field) return;
    var tools = other === app ? usableTools(toolsOf(nameOf(app))) : null;
    field.textContent = tools ? t(TEXTS, 'allowed_of', tools.filter(function (tool) {
      return shownAllows(nameOf(app), tool.name);
    }).length, tools.length) : '';
  });
}

function cssText(text) {
  return window.CSS && typeof window.CSS.escape === 'function' ? window.CSS.escape(text) : String(text).replace(/["\\]/g, '\\$&');
}

function fillBlocks() {
  view.groups.forEach(function (group) {
    var block = document.querySelector('[data-tp-block="' + cssText(group.key) + '"]');
    if (!block) return;
    var app = selectedApp(group);
    var name = nameOf(app);
    var key = lower(name);
    if (view.loadErr[key] !== undefined) {
      block.innerHTML = '<div class="tp-err">' + htmlText(t(TEXTS, 'err', view.loadErr[key])) + '</div><button type="button" class="tp-btn" ' +
        'data-tp="retry" data-name="' + htmlText(name) + '">' + htmlText(t(TEXTS, 'retry')) + '</button>';
      fillCounts(group, null);
      return;
    }
    if (!toolsOf(name)) {
      block.innerHTML = '<div class="tp-loading">' + htmlText(t(TEXTS, 'loading')) + '</div>';
      fillCounts(group, null);
      loadTools(name);
      return;
    }
    var help = block.querySelector('.tp-help');
    var helpOpen = help && !help.hidden ? help.innerHTML : null;
    block.innerHTML = blockHtml(group, app);
    if (helpOpen !== null) {
      var area = block.querySelector('.tp-help');
      area.innerHTML = helpOpen;
      area.hidden = false;
    }
    fillCounts(group, app);
  });
}

// ---- Saving

function appNamed(name) {
  for (var i = 0; i < view.list.length; i++) {
    if (nameOf(view.list[i]) === name) return view.list[i];
  }
  return null;
}

// Stores `map` as the app's whole map, locally first, then the platform's union.
function saveMap(appName, map) {
  var found = memberFor(view.perms, appName);
  view.perms[found ? found.key : appName] = map;
  fillBlocks();
  return storeSwitches({ name: appName, perms: map }).then(function () {
    saveUnion(appNamed(appName));
  }, function (error) {
    toast('Fehler: ' + tarvoErrorText(error), true);
  });
}

function currentMap(appName, keepAsk) {
  var map = {};
  usableTools(toolsOf(appName)).forEach(function (tool) { map[tool.name] = userAllows(appName, tool.name); });
  var own = mapOf(appName);
  if (keepAsk && own && own.__ask_first === true) map.__ask_first = true;
  return map;
}

// The union of a social platform's accounts, for its bridge "social_<folder>".
function saveUnion(app) {
  var provider = providerOf(app);
  if (!provider) return;
  var folder = platformFolder(provider);
  var maps = view.list.filter(function (other) {
    return providerOf(other) && platformFolder(providerOf(other)) === folder;
  }).map(function (other) { return mapOf(nameOf(other)); });
  if (!maps.length || maps.some(function (map) { return !map; })) return;
  var union = {};
  maps.forEach(function (map) { Object.keys(map).forEach(function (key) { union[key] = false; }); });
  Object.keys(union).forEach(function (key) {
    union[key] = maps.some(function (map) {
      return key.indexOf('__') === 0 ? map[key] === true : map[key] !== false;
    });
  });
  storeSwitches({ name: 'social_' + folder, perms: union }).catch(function () { /* the union is written again with the next save of any account */ });
}

// ---- New apps

function checkNewApps() {
  var names = view.list.map(function (app) { return lower(nameOf(app)); });
  var known = readStored(KNOWN_APPS_KEY);
  if (!Array.isArray(known)) {
    writeStored(KNOWN_APPS_KEY, names);
    return;
  }
  var fresh = view.list.filter(function (app) { return known.indexOf(lower(nameOf(app))) < 0; });
  if (fresh.length || known.length !== names.length) writeStored(KNOWN_APPS_KEY, names);
  fresh.forEach(function (app) {
    var name = nameOf(app);
    if (mapOf(name) || view.defaulting[lower(name)]) return;
    view.defaulting[lower(name)] = true;
    call('list_app_tools', { name: name }).then(function (tools) {
      var usable = usableTools(tools);
      if (!usable.length) return null;
      var map = {};
      usable.forEach(function (tool) { map[tool.name] = isReadingTool(tool.name); });
      return storeSwitches({ name: name, perms: map }).then(function () {
        keepTools(name, tools);
        var found = memberFor(view.perms, name);
        view.perms[found ? found.key : name] = map;
        toast(t(TEXTS, 'newdef', name));
        fillBlocks();
      });
    }).catch(function () { /* the app keeps its tools off, as the server treats an app without a map */ }).then(function () { delete view.defaulting[lower(name)]; });
  });
}

// ---- Controls

function groupByKey(key) {
  for (var i = 0; i < view.groups.length; i++) {
    if (view.groups[i].key === key) return view.groups[i];
  }
  return null;
}

function toggleHelp(key) {
  var area = document.querySelector('[data-tp-help="' + cssText(key) + '"]');
  var group = groupByKey(key);
  if (!area || !group) return;
  if (!area.hidden) {
    area.hidden = true;
    return;
  }
  var entry = catalogEntryNamed(group.base);
  var id = entry && entry.id ? String(entry.id) : lower(group.provider);
  var content = '';
  if (typeof window.TARVO_TROUBLE_HTML === 'function') {
    try {
      content = window.TARVO_TROUBLE_HTML(id) || '';
    } catch (error) {
      content = '';
    }
  }
  if (content) {
    area.innerHTML = content;
    var first = area.querySelector('details');
    if (first) first.open = true;
  } else {
    area.textContent = t(HELP_TEXTS, 2);
  }
  area.hidden = false;
}

function disconnect(name) {
  var app = appNamed(name);
  var text = t(TEXTS, 'disc_q', accountLabel(app || { name: name })) + '\n\n' + t(TEXTS, 'disc_hint');
  var go = function () {
    call('remove_app', { name: name }).then(function () {
      toast(t(TEXTS, 'disc_done'));
      if (typeof window._refreshAppsPanel === 'function') window._refreshAppsPanel();
    }, function (error) {
      toast('Fehler: ' + tarvoErrorText(error), true);
    });
  };
  if (typeof window.tarvoConfirm === 'function') window.tarvoConfirm(text, go, t(TEXTS, 'disc_btn'));
  else if (window.confirm(text)) go();
}

function onClick(event) {
  var clicked = event.target && event.target.closest ? event.target : null;
  // A switch inside a folding or account row acts on its change, never folds or selects.
  if (!clicked || clicked.closest('.tp-switch')) return;
  var target = clicked.closest('[data-tp]');
  if (!target || !target.closest('#tp-view')) return;
  var action = target.getAttribute('data-tp');
  var name = target.getAttribute('data-name');
  switch (action) {
    case 'fold':
      view.open[target.getAttribute('data-key')] = view.open[target.getAttribute('data-key')] !== true;
      redraw();
      break;
    case 'acc':
      view.sel[target.getAttribute('data-key')] = Number(target.getAttribute('data-index')) || 0;
      redraw();
      break;
    case 'add':
      if (typeof window._appsDetail === 'function') window._appsDetail(target.getAttribute('data-provider'));
      break;
    case 'all': {
      var on = target.getAttribute('data-on') === '1';
      var map = currentMap(name, true);
      usableTools(toolsOf(name)).forEach(function (tool) { map[tool.name] = on; });
      saveMap(name, map);
      break;
    }
    case 'reload':
      forgetTools(name);
      fillBlocks();
      break;
    case 'retry':
      delete view.loadErr[lower(name)];
      fillBlocks();
      break;
    case 'help':
      toggleHelp(target.getAttribute('data-key'));
      break;
    case 'info': {
      var description = target.nextElementSibling;
      if (description) description.hidden = !description.hidden;
      break;
    }
    case 'disc':
      disconnect(name);
      break;
    default:
      return;  // switches act on their change
  }
  event.stopPropagation();
}

function onChange(event) {
  var target = event.target;
  if (!target || !target.closest || !target.closest('#tp-view')) return;
  var action = target.getAttribute('data-tp');
  var name = target.getAttribute('data-name');
  if (action === 'tool') {
    var map = currentMap(name, true);
    map[target.getAttribute('data-tool')] = target.checked;
    saveMap(name, map);
  } else if (action === 'ask') {
    var askMap = currentMap(name, false);
    askMap.__ask_first = target.checked;
    saveMap(name, askMap);
  } else if (action === 'notify') {
    var settings = view.perms.__settings && typeof view.perms.__settings === 'object' ? view.perms.__settings : {};
    settings.notify_blocked = target.checked;
    view.perms.__settings = settings;
    storeSwitches({ name: '__settings', perms: { notify_blocked: target.checked } }).catch(function (error) {
      toast('Fehler: ' + tarvoErrorText(error), true);
    });
  } else if (action === 'enable') {
    var app = appNamed(name);
    if (app) app.enabled = target.checked;
    if (typeof window._appsToggle === 'function') window._appsToggle(name, target.checked);
  }
}

document.addEventListener('click', onClick);
document.addEventListener('change', onChange);

// ---- Approvals

var shownApprovals = {};

function approvalArgsText(args) {
  var text;
  try {
    text = JSON.stringify(args, null, 1);
  } catch (error) {
    text = String(args);
  }
  return text === undefined || text === '{}' ? '' : text;
}

function element(tag, className, text) {
  var node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// One dialog per waiting request: app, tool and the whole arguments, as text.
function showApprovalDialog(entry) {
  var backdrop = element('div', 'tp-backdrop tp-approval');
  var card = element('div', 'tp-card');
  card.setAttribute('role', 'dialog');
  card.appendChild(element('div', 'tp-card-title', t(TEXTS, 'appr_title', entry.app)));
  card.appendChild(element('div', 'tp-card-line', t(TEXTS, 'appr_tool', entry.tool)));
  var args = approvalArgsText(entry.args);
  if (args) card.appendChild(element('pre', 'tp-args', args));
  var row = element('div', 'tp-card-buttons');
  var deny = element('button', 'tp-btn tp-deny', t(TEXTS, 'appr_deny'));
  var allow = element('button', 'tp-btn tp-allow', t(TEXTS, 'appr_allow'));
  deny.type = 'button';
  allow.type = 'button';
  row.appendChild(deny);
  row.appendChild(allow);
  card.appendChild(row);
  backdrop.appendChild(card);
  var answer = function (decision) {
    if (backdrop.parentNode) backdrop.parentNode.removeChild(backdrop);
    call('set_app_approval', { id: entry.id, decision: decision }).then(function () {
      toast(t(TEXTS, decision === 'approve' ? 'appr_ok' : 'appr_denied'));
    }, function () { /* the request stays in the queue and the next poll shows it again */ });
  };
  deny.addEventListener('click', function () { answer('reject'); });
  allow.addEventListener('click', function () { answer('approve'); });
  document.body.appendChild(backdrop);
}

function pollApprovals() {
  var bridge = window.__TARVO__;
  if (!bridge || !bridge.core) return;
  call('get_app_approvals').then(function (entries) {
    (Array.isArray(entries) ? entries : []).forEach(function (entry) {
      if (!entry || typeof entry !== 'object' || typeof entry.id !== 'string' || shownApprovals[entry.id]) return;
      if (entry.kind === 'ask' && entry.status === 'pending') {
        shownApprovals[entry.id] = true;
        addStyles();
        showApprovalDialog(entry);
      } else if (entry.kind === 'blocked' && entry.status === 'unseen') {
        shownApprovals[entry.id] = true;
        toast(t(TEXTS, 'blocked_toast', entry.app == null ? '?' : entry.app, entry.tool == null ? '?' : entry.tool), true);
        call('set_app_approval', { id: entry.id, decision: 'seen' }).catch(function () { /* the notice stays unseen and the next poll shows it again */ });
      }
    });
  }, function () { /* the queue is read again at the next poll */ });
}

setInterval(pollApprovals, POLL_MS);

// ---- Error reporter

var reporter = { open: false, last: 0 };

function reporterLang() {
  var profile = window.state && window.state.profile;
  var language = profile && typeof profile.sprache === 'string' ? profile.sprache : 'Deutsch';
  var code = window.TARVO_LANG_MAP && window.TARVO_LANG_MAP[language];
  return typeof code === 'string' && REPORT_TEXTS[code] ? code : 'de';
}

function reportLabel(code, lang) {
  var index = REPORT_CODES.indexOf(code);
  return (REPORT_LABELS[lang] || REPORT_LABELS.de)[index] || REPORT_LABELS.de[index];
}

function classifyError(text) {
  var s = lower(text);
  var has = function (words) { return words.some(function (word) { return s.indexOf(word) >= 0; }); };
  if (s.indexOf('ki') >= 0 && has(['verbindung', 'connection', 'offline', 'unreachable'])) return 'KI_NO_CONNECTION';
  if (has(['timeout', 'timed out'])) return 'APP_PROXY_TIMEOUT';
  if (has(['spawn', 'start', 'failed to start'])) return 'APP_START_FAILED';
  if (has(['connection lost', 'verbindung'])) return 'APP_CONNECTION_LOST';
  if (has(['mcp', 'initialize', 'handshake'])) return 'MCP_INIT_FAILED';
  if (has(['permission', 'access denied', 'denied'])) return 'FILE_PERMISSION_DENIED';
  if (has(['state', 'corrupt', 'parse'])) return 'STATE_CORRUPT';
  return 'UNKNOWN';
}

function copyText(text) {
  var clip = navigator.clipboard;
  if (clip && typeof clip.writeText === 'function') return Promise.resolve().then(function () { return clip.writeText(text); });
  return Promise.reject(new Error('clipboard'));
}

function openErrorPage(code, lang) {
  var version = window.state && typeof window.state.version === 'string' && window.state.version ? window.state.version : REPORTER_VERSION;
  var address = ERROR_PAGE + '?code=' + encodeURIComponent(code) + '&v=' + encodeURIComponent(version);
  var bridge = window.__TARVO__;
  var opener = bridge && bridge.opener;
  var opened = opener && typeof opener.openUrl === 'function'
    ? Promise.resolve().then(function () { return opener.openUrl(address); })
    : Promise.reject(new Error('Kein Opener'));
  opened.catch(function () {
    copyText(address).catch(function () { /* neither opened nor copied: the error dialog still names the address */ });
    toast(REPORT_TEXTS[lang][5] || REPORT_TEXTS.en[5]);
  });
}

// Offers to report the error `code` (or an error text, which is classified first); at
// most one dialog at a time and one per 30 s.
function tarvoReportError(code) {
  var now = Date.now();
  if (reporter.open || (reporter.last && now - reporter.last < REPORT_PAUSE_MS)) return;
  reporter.last = now;
  var known = REPORT_CODES.indexOf(code) >= 0 ? code : classifyError(code);
  var lang = reporterLang();
  var texts = REPORT_TEXTS[lang];
  addStyles();
  reporter.open = true;
  var backdrop = element('div', 'tp-backdrop tp-reporter');
  var card = element('div', 'tp-card');
  card.setAttribute('role', 'dialog');
  card.appendChild(element('div', 'tp-warn-sign', '⚠'));
  card.appendChild(element('div', 'tp-card-title', texts[0] || REPORT_TEXTS.en[0]));
  card.appendChild(element('div', 'tp-code', reportLabel(known, lang)));
  card.appendChild(element('div', 'tp-card-line', texts[1] || REPORT_TEXTS.en[1]));
  card.appendChild(element('div', 'tp-privacy', texts[2] || REPORT_TEXTS.en[2]));
  var row = element('div', 'tp-card-buttons');
  var skip = element('button', 'tp-btn tp-skip', texts[3] || REPORT_TEXTS.en[3]);
  var report = element('button', 'tp-btn tp-report', texts[4] || REPORT_TEXTS.en[4]);
  skip.type = 'button';
  report.type = 'button';
  row.appendChild(skip);
  row.appendChild(report);
  card.appendChild(row);
  backdrop.appendChild(card);
  var close = function () {
    reporter.open = false;
    if (backdrop.parentNode) backdrop.parentNode.removeChild(backdrop);
  };
  backdrop.addEventListener('click', function (event) { if (event.target === backdrop) close(); });
  skip.addEventListener('click', close);
  report.addEventListener('click', function () {
    close();
    openErrorPage(known, lang);
  });
  document.body.appendChild(backdrop);
}

function tarvoReportErrorAuto(text) {
  tarvoReportError(classifyError(text));
}

// A thrown or rejected failure of these operations also reaches the reporter.
setTimeout(function () {
  tarvoOnFault('_appsToggle', function () { tarvoReportError('APP_CONNECTION_LOST'); });
  tarvoOnFault('_appsRemove', function (error) { tarvoReportErrorAuto(tarvoErrorText(error)); });
}, 500);

// ---- Styles

function addStyles() {
  if (document.getElementById('tp-styles')) return;
  var style = document.createElement('style');
  style.id = 'tp-styles';
  style.textContent = [
    '.tp-view{display:flex;flex-direction:column;gap:6px;font-size:13px}',
    '.tp-notify,.tp-ask,.tp-fold,.tp-acc{display:flex;align-items:center;gap:8px;padding:8px 10px;border-radius:8px;background:var(--surface2,rgba(0,0,0,.04))}',
    '.tp-fold,.tp-acc{cursor:pointer}',
    '.tp-acc{margin-left:16px}',
    '.tp-acc.tp-selected{outline:2px solid var(--accent,#0a7d66)}',
    '.tp-main{display:flex;flex-direction:column;flex:1;min-width:0}',
    '.tp-name{font-weight:600;overflow-wrap:anywhere}',
    '.tp-fold>.tp-name,.tp-acc>.tp-name{flex:1}',
    '.tp-sub{font-size:11.5px;opacity:.7}',
    '.tp-count{font-size:11.5px;opacity:.75;white-space:nowrap}',
    '.tp-caret{width:12px}',
    '.tp-switch{position:relative;display:inline-block;width:34px;height:20px;flex:none}',
    '.tp-switch input{opacity:0;width:0;height:0;position:absolute}',
    '.tp-slider{position:absolute;inset:0;border-radius:10px;background:#bbb;transition:background .15s}',
    '.tp-slider:before{content:"";position:absolute;left:2px;top:2px;width:16px;height:16px;border-radius:50%;background:#fff;transition:transform .15s}',
    '.tp-switch input:checked+.tp-slider{background:var(--green)}',
    '.tp-switch input:checked+.tp-slider:before{transform:translateX(14px)}',
    '.tp-disc{border:none;background:none;cursor:pointer;opacity:.6;font-size:13px}',
    '.tp-block{margin:4px 0 8px 16px;padding:10px;border:1px solid var(--border,rgba(0,0,0,.12));border-radius:8px;display:flex;flex-direction:column;gap:8px}',
    '.tp-head{display:flex;flex-wrap:wrap;align-items:center;gap:6px}',
    '.tp-title{font-weight:600;flex:1;min-width:160px;overflow-wrap:anywhere}',
    '.tp-actions{display:flex;flex-wrap:wrap;gap:4px}',
    '.tp-btn{font-size:12px;padding:4px 8px;border-radius:6px;border:1px solid var(--border,rgba(0,0,0,.2));background:var(--surface,#fff);color:inherit;cursor:pointer}',
    '.tp-help-btn{margin-left:10px}',
    '.tp-help{font-size:12px;padding:8px;border-radius:6px;background:var(--surface2,rgba(0,0,0,.04))}',
    '.tp-tools{display:flex;flex-direction:column;gap:2px}',
    '.tp-tool{display:flex;flex-wrap:wrap;align-items:center;gap:6px}',
    '.tp-tick{display:flex;align-items:center;gap:6px;flex:1;min-width:0;cursor:pointer}',
    '.tp-tool-label{overflow-wrap:anywhere}',
    '.tp-lock svg{width:13px;height:13px;stroke:currentColor;fill:none;vertical-align:middle}',
    '.tp-info{border:none;background:none;cursor:pointer;opacity:.6}',
    '.tp-desc{flex-basis:100%;font-size:11.5px;opacity:.75;padding-left:22px;overflow-wrap:anywhere}',
    '.tp-hint{font-size:11.5px;opacity:.7}',
    '.tp-err{color:#c62828;overflow-wrap:anywhere}',
    '.tp-backdrop{position:fixed;inset:0;z-index:2147481000;background:rgba(0,0,0,.35);display:flex;align-items:center;justify-content:center;-webkit-backdrop-filter:blur(8px);backdrop-filter:blur(8px)}',
    '.tp-card{background:var(--tarvo-popup,#fff);color:var(--txt,#1a1a1a);border:1px solid var(--border,rgba(0,0,0,.12));border-radius:12px;padding:20px;width:min(440px,calc(100vw - 40px));box-shadow:0 12px 40px rgba(0,0,0,.25);display:flex;flex-direction:column;gap:10px;-webkit-backdrop-filter:blur(30px) saturate(1.5);backdrop-filter:blur(30px) saturate(1.5)}',
    '.tp-card-title{font-size:15px;font-weight:700;overflow-wrap:anywhere}',
    '.tp-card-line{font-size:13px;overflow-wrap:anywhere}',
    '.tp-args{margin:0;max-height:160px;overflow:auto;font-size:12px;padding:8px;border-radius:6px;background:var(--tarvo-popup2,rgba(0,0,0,.05));white-space:pre-wrap;overflow-wrap:anywhere}',
    '.tp-card-buttons{display:flex;justify-content:flex-end;gap:8px}',
    '.tp-allow{background:var(--accent);color:var(--on-accent);border-color:transparent}',
    '.tp-report{background:var(--accent);color:var(--on-accent);border-color:transparent}',
    '.tp-warn-sign{font-size:28px;color:#e0a100}',
    '.tp-code{font-weight:600}',
    '.tp-privacy{font-size:11.5px;opacity:.7}',
  ].join('\n');
  document.head.appendChild(style);
}
})();
