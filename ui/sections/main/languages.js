// The page's languages: switching at once (onLangChange), the language code other scripts
// read (window._appLang), the choice at start (on the very first start taken from the
// system's language), right to left for Arabic with a font list that also finds Chinese,
// Japanese and Korean glyphs, the sidebar buttons' tooltips, the status bar after a switch,
// and the language list that replaces the settings' plain choice.
(function () {
'use strict';

// Published on window: updateSbTitles, updateStatusBar, onLangChange, tarvoWhenLanguageSet.
window.updateSbTitles = updateSbTitles;
window.updateStatusBar = updateStatusBar;
window.onLangChange = tarvoHooked('onLangChange', onLangChange);
window.tarvoWhenLanguageSet = tarvoWhenLanguageSet;

function tarvoSetDirection(code) {
  document.documentElement.dir = code === 'ar' ? 'rtl' : 'ltr';
}

(function addLanguageStyles() {
  if (document.getElementById('tarvo-lang-styles')) return;
  var style = document.createElement('style');
  style.id = 'tarvo-lang-styles';
  style.textContent = [
    'body, html, input, select, button, textarea { font-family: "Manrope", "Microsoft YaHei", "PingFang SC", "Hiragino Sans",',
    '  "Yu Gothic", "Malgun Gothic", system-ui, "Segoe UI", sans-serif !important; }',
    '[dir="rtl"] .file-list, [dir="rtl"] .col-header, [dir="rtl"] .file-header { direction: rtl; }',
    '[dir="rtl"] .sidebar { border-right: none; border-left: 1px solid var(--border); }',
    '[dir="rtl"] .ctx-menu { direction: rtl; text-align: right; }',
    '.lang-dropdown-wrap { position: relative; width: 100%; }',
    '.lang-dropdown-btn { width: 100%; display: flex; align-items: center; justify-content: space-between; gap: 8px;',
    '  background: var(--surface); border: 1px solid var(--border); border-radius: var(--radius); color: var(--txt);',
    '  font-size: 13px; text-align: left; padding: 6px 8px; cursor: pointer; }',
    '.lang-dropdown-btn svg { flex: none; width: 10px; height: 10px; }',
    '.lang-dropdown-list { position: absolute; top: calc(100% + 2px); left: 0; width: 100%; max-height: 200px;',
    '  overflow-y: auto; z-index: 2147483647; background: var(--surface); border: 1px solid var(--border);',
    '  border-radius: var(--radius); box-shadow: 0 6px 20px rgba(0,0,0,.14); }',
    '.lang-dropdown-row { padding: 6px 10px; font-size: 13px; color: var(--txt); cursor: pointer; }',
    '.lang-dropdown-row.current { background: color-mix(in srgb, var(--accent) 10%, transparent); }',
    '.lang-dropdown-row:hover { background: color-mix(in srgb, var(--accent) 8%, transparent); }',
  ].join('\n');
  document.head.appendChild(style);
})();

tarvoSetDirection(getLang());

// ---- Sidebar tooltips and status bar

// The sidebar buttons' tooltips per code: a name, an en dash and an explanation.
var TARVO_SB_TITLES = {
  de: {
    ki: 'KI verbinden – erkennt automatisch KI-Apps wie Claude Desktop, ChatGPT oder Copilot.',
    apps: 'MCP-Apps verwalten – externe Tools für die KI registrieren und steuern.',
    settings: 'Einstellungen – Sprache, Profil und weitere Optionen anpassen.',
  },
  en: {
    ki: 'Connect AI – auto-detects AI apps like Claude Desktop, ChatGPT or Copilot.',
    apps: 'Manage MCP apps – register and control external tools for AI.',
    settings: 'Settings – language, profile and more options.',
  },
  es: {
    ki: 'Conectar IA – detecta automáticamente apps de IA como Claude Desktop, ChatGPT o Copilot.',
    apps: 'Gestionar apps MCP – registra y controla herramientas externas para la IA.',
    settings: 'Configuración – idioma, perfil y más opciones.',
  },
  fr: {
    ki: 'Connecter une IA – détecte automatiquement les apps d’IA comme Claude Desktop, ChatGPT ou Copilot.',
    apps: 'Gérer les apps MCP – enregistrer et piloter des outils externes pour l’IA.',
    settings: 'Paramètres – langue, profil et autres options.',
  },
  it: {
    ki: 'Collega IA – rileva automaticamente app di IA come Claude Desktop, ChatGPT o Copilot.',
    apps: 'Gestisci app MCP – registra e controlla strumenti esterni per l’IA.',
    settings: 'Impostazioni – lingua, profilo e altre opzioni.',
  },
  nl: {
    ki: 'AI verbinden – herkent automatisch AI-apps zoals Claude Desktop, ChatGPT of Copilot.',
    apps: 'MCP-apps beheren – externe tools voor de AI registreren en aansturen.',
    settings: 'Instellingen – taal, profiel en meer opties.',
  },
  pt: {
    ki: 'Ligar IA – deteta automaticamente apps de IA como Claude Desktop, ChatGPT ou Copilot.',
    apps: 'Gerir apps MCP – registar e controlar ferramentas externas para a IA.',
    settings: 'Definições – idioma, perfil e mais opções.',
  },
  pl: {
    ki: 'Połącz AI – automatycznie wykrywa aplikacje AI, takie jak Claude Desktop, ChatGPT czy Copilot.',
    apps: 'Zarządzaj aplikacjami MCP – rejestruj zewnętrzne narzędzia dla AI i steruj nimi.',
    settings: 'Ustawienia – język, profil i inne opcje.',
  },
  ru: {
    ki: 'Подключить ИИ – автоматически находит ИИ-приложения, такие как Claude Desktop, ChatGPT или Copilot.',
    apps: 'Управление MCP-приложениями – регистрация внешних инструментов для ИИ и управление ими.',
    settings: 'Настройки – язык, профиль и другие параметры.',
  },
  tr: {
    ki: 'Yapay zekâ bağla – Claude Desktop, ChatGPT veya Copilot gibi yapay zekâ uygulamalarını otomatik algılar.',
    apps: 'MCP uygulamalarını yönet – yapay zekâ için harici araçları kaydet ve yönet.',
    settings: 'Ayarlar – dil, profil ve diğer seçenekler.',
  },
  ja: {
    ki: 'AI を接続 – Claude Desktop、ChatGPT、Copilot などの AI アプリを自動で検出します。',
    apps: 'MCP アプリを管理 – AI 用の外部ツールを登録して制御します。',
    settings: '設定 – 言語、プロフィール、その他のオプション。',
  },
  zh: {
    ki: '连接 AI – 自动检测 Claude Desktop、ChatGPT 或 Copilot 等 AI 应用。',
    apps: '管理 MCP 应用 – 为 AI 注册并控制外部工具。',
    settings: '设置 – 语言、个人资料及更多选项。',
  },
  ko: {
    ki: 'AI 연결 – Claude Desktop, ChatGPT, Copilot 같은 AI 앱을 자동으로 감지합니다.',
    apps: 'MCP 앱 관리 – AI용 외부 도구를 등록하고 제어합니다.',
    settings: '설정 – 언어, 프로필 및 기타 옵션.',
  },
  hi: {
    ki: 'AI जोड़ें – Claude Desktop, ChatGPT या Copilot जैसे AI ऐप्स को अपने-आप पहचानता है।',
    apps: 'MCP ऐप्स प्रबंधित करें – AI के लिए बाहरी टूल पंजीकृत और नियंत्रित करें।',
    settings: 'सेटिंग्स – भाषा, प्रोफ़ाइल और अन्य विकल्प।',
  },
  ar: {
    ki: 'ربط الذكاء الاصطناعي – يكتشف تلقائيًا تطبيقات الذكاء الاصطناعي مثل Claude Desktop وChatGPT وCopilot.',
    apps: 'إدارة تطبيقات MCP – تسجيل الأدوات الخارجية للذكاء الاصطناعي والتحكم فيها.',
    settings: 'الإعدادات – اللغة والملف الشخصي والمزيد من الخيارات.',
  },
};

function updateSbTitles() {
  var row = TARVO_SB_TITLES[window._appLang || 'de'] || TARVO_SB_TITLES.en;
  [['sb-ki-btn', 'ki'], ['sb-apps-btn', 'apps'], ['sb-settings-btn', 'settings']].forEach(function (pair) {
    var button = document.getElementById(pair[0]);
    if (button) button.title = row[pair[1]];
  });
}

// The status bar in the current language; on an error the fields keep their texts.
function updateStatusBar() {
  try {
    tarvoWriteStatus(window.tarvoStatusTexts());
  } catch (error) {
    console.error('[TARVO] updateStatusBar:', error);
  }
}

// ---- Switching

function tarvoCallIfThere(name) {
  if (typeof window[name] !== 'function') return undefined;
  try {
    return window[name]();
  } catch (error) {
    console.error('[TARVO] ' + name + ':', error);
    return undefined;
  }
}

function tarvoAppsPanelOpen() {
  var panel = document.getElementById('panel-apps');
  return !!panel && panel.classList.contains('open');
}

// A language chosen while the stored state is not loaded (still loading, or it could not be
// read): no save stores it then, and the load that succeeds brings the stored profile back
// while the page goes on speaking the chosen one. That load stores the chosen one instead.
var tarvoLangNotStored = null;

tarvoOn('loadState', function () {
  var chosen = tarvoLangNotStored;
  if (chosen === null || tarvoStateLoaded !== true || tarvoStateLoadError) return;
  tarvoLangNotStored = null;
  state.profile = state.profile || {};
  if (state.profile.sprache === chosen) return;
  state.profile.sprache = chosen;
  scheduleSave();
});

function onLangChange(name) {
  var code = tarvoLangCode(name);
  state.profile = state.profile || {};
  state.profile.sprache = name;
  tarvoLangNotStored = tarvoStateLoaded === true && !tarvoStateLoadError ? null : name;
  tarvoSetDirection(code);
  ['renderContent', 'renderSidebar', 'renderSettingsPanel', 'updateStatusBar', 'updateBreadcrumb'].forEach(tarvoCallIfThere);
  scheduleSave();
  window._appLang = code;
  tarvoCallIfThere('renderI18nElements');
  if (tarvoAppsPanelOpen()) tarvoCallIfThere('_refreshAppsPanel');
  [['tb-menu-file', 'menu_file'], ['tb-menu-settings', 'menu_settings'], ['tb-menu-ki', 'menu_ki'], ['tb-menu-help', 'menu_help']]
    .forEach(function (pair) {
      var menu = document.getElementById(pair[0]);
      if (menu) menu.textContent = t(pair[1]);
    });
  updateSbTitles();
  tarvoCallIfThere('_applyStaticTooltips');
}

// ---- The language at start

// The own name of a system language code; languages the page does not speak give English.
function tarvoSystemLangName(tag) {
  var code = String(tag || '').toLowerCase().split('-')[0] || 'en';
  var names = Object.keys(TARVO_LANG_MAP);
  for (var i = 0; i < names.length; i++) {
    if (TARVO_LANG_MAP[names[i]] === code) return names[i];
  }
  return 'English';
}

// Who waits for the language of this start (the terms gate speaks the page's language);
// null once it is set.
var tarvoLanguageWaiters = [];

// Runs `work` once the page's language of this start is set (window._appLang), at once
// when it is already.
function tarvoWhenLanguageSet(work) {
  if (tarvoLanguageWaiters === null) work();
  else tarvoLanguageWaiters.push(work);
}

function tarvoStartLanguage() {
  state.profile = state.profile || {};
  var stored = state.profile.sprache || 'Deutsch';
  window._appLang = tarvoLangCode(stored);
  if (state.firstStart === true && stored === 'Deutsch') {
    var chosen = tarvoSystemLangName(navigator.language);
    if (chosen !== 'Deutsch') {
      state.profile.sprache = chosen;
      window._appLang = tarvoLangCode(chosen);
      var choice = document.getElementById('pf-sprache');
      if (choice) choice.value = chosen;
      var label = document.getElementById('lang-dropdown-label');
      if (label) label.textContent = chosen;
      // What is already drawn follows at once, not only at its next drawing.
      ['renderContent', 'renderSidebar', 'updateStatusBar'].forEach(tarvoCallIfThere);
      // Stored at once: the tray and the servers read the language from the stored state.
      tarvoCallIfThere('scheduleSave');
    }
  }
  tarvoSetDirection(window._appLang);
  tarvoCallIfThere('updateStatusBar');
  tarvoCallIfThere('updateSbTitles');
  tarvoCallIfThere('renderI18nElements');
  if (tarvoAppsPanelOpen()) tarvoCallIfThere('_refreshAppsPanel');
  tarvoCallIfThere('updateAppsI18n');
  var waiting = tarvoLanguageWaiters || [];
  tarvoLanguageWaiters = null;
  waiting.forEach(function (work) {
    try {
      work();
    } catch (error) {
      console.error('[TARVO] tarvoWhenLanguageSet:', error);
    }
  });
}

// Waits for the stored state (every 100 ms, at most 3 seconds): a stored language other than
// German, a returning user's state or the loaded state ends the wait at once.
function tarvoWaitForLanguage() {
  var polls = 0;
  (function poll() {
    var spoken = state.profile && state.profile.sprache;
    var waiting = (!spoken || spoken === 'Deutsch') && state.firstStart !== false && tarvoStateLoaded !== true;
    if (waiting && polls < 30) {
      polls += 1;
      setTimeout(poll, 100);
      return;
    }
    tarvoStartLanguage();
  })();
}

document.addEventListener('DOMContentLoaded', function () {
  tarvoWaitForLanguage();
  // The knowledge list's delete buttons get their title once the list has loaded.
  tarvoOn('_loadKnowledgeEntries', function () {
    document.querySelectorAll('.kb-del-btn').forEach(function (button) { button.title = t('delete_entry'); });
  });
});

// ---- The language list in the settings

var tarvoChevronDown = '<svg viewBox="0 0 10 10" aria-hidden="true"><path d="M2 3.5l3 3 3-3" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/></svg>';

function tarvoLangListShown(shown) {
  var list = document.getElementById('lang-dropdown-list');
  if (list) list.style.display = shown ? 'block' : 'none';
  var button = document.getElementById('lang-dropdown-btn');
  if (button) button.setAttribute('aria-expanded', shown ? 'true' : 'false');
}

// Replaces the plain choice pf-sprache by the page's own list, which stays inside the window.
function tarvoLanguageList() {
  var choice = document.getElementById('pf-sprache');
  if (!choice) return;
  var stored = state.profile && state.profile.sprache ? state.profile.sprache : 'Deutsch';
  var wrap = document.createElement('div');
  wrap.id = 'lang-dropdown-wrap';
  wrap.className = 'lang-dropdown-wrap';
  var button = document.createElement('button');
  button.type = 'button';
  button.id = 'lang-dropdown-btn';
  button.className = 'lang-dropdown-btn';
  button.setAttribute('aria-haspopup', 'listbox');
  button.setAttribute('aria-expanded', 'false');
  button.setAttribute('aria-label', t('settings_lang'));
  var label = document.createElement('span');
  label.id = 'lang-dropdown-label';
  label.textContent = stored;
  button.appendChild(label);
  button.insertAdjacentHTML('beforeend', tarvoChevronDown);
  button.addEventListener('click', function (event) {
    event.stopPropagation();
    var list = document.getElementById('lang-dropdown-list');
    tarvoLangListShown(!!list && list.style.display === 'none');
  });
  var list = document.createElement('div');
  list.id = 'lang-dropdown-list';
  list.className = 'lang-dropdown-list';
  list.setAttribute('role', 'listbox');
  list.style.display = 'none';
  TARVO_LANG_ORDER.forEach(function (name) {
    var row = document.createElement('div');
    row.className = 'lang-dropdown-row' + (name === stored ? ' current' : '');
    row.setAttribute('role', 'option');
    row.setAttribute('aria-selected', name === stored ? 'true' : 'false');
    row.setAttribute('lang', TARVO_LANG_MAP[name]);
    row.textContent = name;
    row.addEventListener('click', function (event) {
      event.stopPropagation();
      label.textContent = name;
      tarvoLangListShown(false);
      onLangChange(name);
    });
    list.appendChild(row);
  });
  wrap.appendChild(button);
  wrap.appendChild(list);
  // A label around the list would pass every click in it on to the button.
  var field = choice.parentNode;
  if (field && field.tagName === 'LABEL') {
    var plain = document.createElement('div');
    plain.className = field.className;
    while (field.firstChild) plain.appendChild(field.firstChild);
    field.replaceWith(plain);
  }
  choice.replaceWith(wrap);
}

tarvoOn('renderSettingsPanel', function () { tarvoLanguageList(); });

document.addEventListener('click', function (event) {
  var wrap = document.getElementById('lang-dropdown-wrap');
  if (wrap && !(event.target && wrap.contains(event.target))) tarvoLangListShown(false);
});
})();
