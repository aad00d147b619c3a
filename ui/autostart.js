// The autostart section of the settings drawer: one switch that adds or removes the
// autostart entry (get_autostart, set_autostart), with a note beside it. An entry that
// names a missing program or another copy is renewed without asking, once per drawing.
// It wraps renderSettingsPanel; the version section (update-notice.js) wraps it next and
// so follows this one. Messages go to the console only, never to a dialog.
(function () {
'use strict';

var AUTOSTART_TEXTS = {
  de: { entry: 'Automatisch starten', label: 'Tarvo mit $1 starten',
    hint: 'Tarvo läuft dann unsichtbar im Hintergrund. Die KI findet Tarvo sofort – auch direkt nach dem Hochfahren.',
    store: 'Microsoft-Store-Fassung: bitte in den Windows-Einstellungen unter „Apps → Autostart“ schalten.',
    soon: 'Steht nach dem nächsten Programm-Update zur Verfügung.', failed: 'Konnte nicht geändert werden',
    unsupported: 'Auf diesem System nicht verfügbar.' },
  en: { entry: 'Start automatically', label: 'Start Tarvo with $1',
    hint: 'Tarvo then runs invisibly in the background. Your AI finds Tarvo right away — even straight after booting.',
    store: 'Microsoft Store version: please switch this in Windows Settings under "Apps → Startup".',
    soon: 'Available after the next program update.', failed: 'Could not be changed',
    unsupported: 'Not available on this system.' },
  es: { entry: 'Iniciar automáticamente', label: 'Iniciar Tarvo con $1',
    hint: 'Tarvo se ejecuta de forma invisible en segundo plano. La IA encuentra Tarvo enseguida, incluso justo después de encender el equipo.',
    store: 'Versión de Microsoft Store: actívalo en Configuración de Windows, en «Aplicaciones → Inicio».',
    soon: 'Disponible tras la próxima actualización del programa.', failed: 'No se pudo cambiar',
    unsupported: 'No disponible en este sistema.' },
  fr: { entry: 'Démarrage automatique', label: 'Démarrer Tarvo avec $1',
    hint: 'Tarvo s\'exécute alors en arrière-plan, sans fenêtre. L\'IA trouve Tarvo immédiatement, même juste après le démarrage.',
    store: 'Version Microsoft Store : à activer dans les Paramètres Windows sous « Applications → Démarrage ».',
    soon: 'Disponible après la prochaine mise à jour du programme.', failed: 'Modification impossible',
    unsupported: 'Non disponible sur ce système.' },
  it: { entry: 'Avvio automatico', label: 'Avviare Tarvo con $1',
    hint: 'Tarvo resta in esecuzione in background, senza finestra. L\'IA trova subito Tarvo, anche appena dopo l\'accensione.',
    store: 'Versione Microsoft Store: attivalo nelle Impostazioni di Windows in «App → Avvio».',
    soon: 'Disponibile dopo il prossimo aggiornamento del programma.', failed: 'Impossibile modificare',
    unsupported: 'Non disponibile su questo sistema.' },
  nl: { entry: 'Automatisch starten', label: 'Tarvo starten met $1',
    hint: 'Tarvo draait dan onzichtbaar op de achtergrond. De AI vindt Tarvo meteen, ook vlak na het opstarten.',
    store: 'Microsoft Store-versie: schakel dit in via Windows-instellingen onder "Apps → Opstarten".',
    soon: 'Beschikbaar na de volgende programma-update.', failed: 'Kon niet worden gewijzigd',
    unsupported: 'Niet beschikbaar op dit systeem.' },
  pt: { entry: 'Iniciar automaticamente', label: 'Iniciar o Tarvo com $1',
    hint: 'O Tarvo fica a correr em segundo plano, sem janela. A IA encontra o Tarvo logo a seguir ao arranque.',
    store: 'Versão da Microsoft Store: active nas Definições do Windows em «Aplicações → Arranque».',
    soon: 'Disponível após a próxima atualização do programa.', failed: 'Não foi possível alterar',
    unsupported: 'Não disponível neste sistema.' },
  pl: { entry: 'Uruchamiaj automatycznie', label: 'Uruchamiaj Tarvo razem z $1',
    hint: 'Tarvo działa wtedy niewidocznie w tle. SI od razu znajduje Tarvo — także zaraz po włączeniu komputera.',
    store: 'Wersja ze sklepu Microsoft Store: włącz to w Ustawieniach Windows w sekcji „Aplikacje → Autostart”.',
    soon: 'Dostępne po następnej aktualizacji programu.', failed: 'Nie udało się zmienić',
    unsupported: 'Niedostępne w tym systemie.' },
  ru: { entry: 'Запускать автоматически', label: 'Запускать Tarvo вместе с $1',
    hint: 'Tarvo работает в фоне без окна. ИИ сразу находит Tarvo — даже сразу после включения компьютера.',
    store: 'Версия из Microsoft Store: включите это в параметрах Windows в разделе «Приложения → Автозагрузка».',
    soon: 'Будет доступно после следующего обновления программы.', failed: 'Не удалось изменить',
    unsupported: 'Недоступно в этой системе.' },
  tr: { entry: 'Otomatik başlat', label: 'Tarvo\'i $1 ile başlat',
    hint: 'Tarvo arka planda görünmeden çalışır. Yapay zekâ Tarvo\'i hemen bulur — bilgisayarı açtıktan hemen sonra bile.',
    store: 'Microsoft Store sürümü: bunu Windows Ayarlarında "Uygulamalar → Başlangıç" bölümünden açın.',
    soon: 'Bir sonraki program güncellemesinden sonra kullanılabilir.', failed: 'Değiştirilemedi',
    unsupported: 'Bu sistemde kullanılamıyor.' },
  ja: { entry: '自動的に起動', label: '$1 と一緒に Tarvo を起動',
    hint: 'Tarvo はウィンドウを開かずバックグラウンドで動きます。起動直後でも AI がすぐに Tarvo を見つけられます。',
    store: 'Microsoft Store 版: Windows の設定の「アプリ → スタートアップ」で切り替えてください。',
    soon: '次回のプログラム更新後に利用できます。', failed: '変更できませんでした',
    unsupported: 'このシステムでは利用できません。' },
  zh: { entry: '自动启动', label: '随 $1 一起启动 Tarvo',
    hint: 'Tarvo 将在后台静默运行。开机后 AI 立即就能找到 Tarvo。',
    store: 'Microsoft Store 版本：请在 Windows 设置的“应用 → 启动”中开启。',
    soon: '将在下次程序更新后可用。', failed: '无法更改', unsupported: '此系统不支持。' },
  ko: { entry: '자동으로 시작', label: '$1 시작 시 Tarvo 실행',
    hint: 'Tarvo이 창 없이 백그라운드에서 실행됩니다. 부팅 직후에도 AI가 Tarvo을 바로 찾습니다.',
    store: 'Microsoft Store 버전: Windows 설정의 "앱 → 시작 프로그램"에서 켜 주세요.',
    soon: '다음 프로그램 업데이트 후 사용할 수 있습니다.', failed: '변경할 수 없습니다',
    unsupported: '이 시스템에서는 사용할 수 없습니다.' },
  hi: { entry: 'अपने आप शुरू करें', label: '$1 के साथ Tarvo शुरू करें',
    hint: 'Tarvo तब बिना विंडो के पृष्ठभूमि में चलता है। कंप्यूटर चालू करते ही AI को Tarvo तुरंत मिल जाता है।',
    store: 'Microsoft Store संस्करण: इसे Windows सेटिंग्स में "ऐप्स → स्टार्टअप" के अंतर्गत चालू करें।',
    soon: 'अगले प्रोग्राम अपडेट के बाद उपलब्ध।', failed: 'बदला नहीं जा सका',
    unsupported: 'इस सिस्टम पर उपलब्ध नहीं है।' },
  ar: { entry: 'التشغيل التلقائي', label: 'تشغيل Tarvo مع $1',
    hint: 'يعمل Tarvo عندئذٍ في الخلفية دون نافذة. يجد الذكاء الاصطناعي Tarvo فورًا، حتى بعد تشغيل الجهاز مباشرة.',
    store: 'إصدار متجر Microsoft: فعِّل ذلك من إعدادات Windows ضمن «التطبيقات ← بدء التشغيل».',
    soon: 'سيتوفر بعد تحديث البرنامج القادم.', failed: 'تعذّر التغيير',
    unsupported: 'غير متوفر على هذا النظام.' },
};
window.TARVO_AUTOSTART_TEXTS = AUTOSTART_TEXTS;

var STYLE = [
  '#autostart-entry .as-row{display:flex;align-items:center;gap:10px;padding:10px 12px;border:1px solid var(--border);',
  'border-radius:var(--radius);background:var(--surface)}',
  '#autostart-entry .as-ico{width:32px;height:32px;border-radius:7px;background:var(--accent-lt);display:flex;',
  'align-items:center;justify-content:center;flex-shrink:0}',
  '#autostart-entry .as-txt{flex:1;min-width:0}',
  '#autostart-entry .as-t1{font-size:13px;font-weight:600;color:var(--txt)}',
  '#autostart-entry .as-t2{font-size:11px;color:var(--txt2);margin-top:2px;line-height:1.45}',
  '#autostart-entry .as-sw{position:relative;width:40px;height:22px;border:none;border-radius:11px;background:var(--border);',
  'cursor:pointer;transition:background .15s;flex-shrink:0;padding:0}',
  '#autostart-entry .as-sw::after{content:"";position:absolute;top:3px;left:3px;width:16px;height:16px;border-radius:50%;',
  'background:#fff;box-shadow:0 1px 3px rgba(0,0,0,.25);transition:transform .15s}',
  '#autostart-entry .as-sw[aria-checked="true"]{background:var(--green)}',
  '#autostart-entry .as-sw[aria-checked="true"]::after{transform:translateX(18px)}',
  '#autostart-entry .as-sw:disabled{opacity:.45;cursor:default}',
].join('');

var POWER_ICON = '<svg width="15" height="15" viewBox="0 0 24 24" fill="none" stroke="var(--accent)" stroke-width="2.4" ' +
  'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M12 2v10"/>' +
  '<path d="M18.4 6.6a9 9 0 1 1-12.8 0"/></svg>';

function langCode() {
  var code = window._appLang;
  if (!code && typeof window.getLang === 'function') {
    try { code = window.getLang(); } catch (e) { code = ''; }
  }
  return String(code || 'de');
}

// The section follows the page language _appLang.
tarvoTextWay(AUTOSTART_TEXTS, { follows: 'app' });

function osName() {
  var agent = navigator.userAgent || '';
  if (/Mac OS X|Macintosh/i.test(agent)) return 'macOS';
  if (/Windows/i.test(agent)) return 'Windows';
  return 'Linux';
}

function invoke(command, args) {
  return Promise.resolve().then(function () { return window.tarvoInvoke(command, args); });
}

function ensureStyle() {
  if (document.getElementById('tarvo-autostart-style')) return;
  var style = document.createElement('style');
  style.id = 'tarvo-autostart-style';
  style.textContent = STYLE;
  document.head.appendChild(style);
}

function sw() { return document.getElementById('autostart-switch'); }
function note() { return document.getElementById('autostart-note'); }

function setNote(text) {
  var element = note();
  if (element) element.textContent = text;
}

// The state, or null when there is none.
function readState() {
  return invoke('get_autostart').then(function (answer) {
    return answer && typeof answer === 'object' ? answer : null;
  }, function (error) {
    console.warn('[TARVO AUTOSTART] get_autostart:', error);
    return null;
  });
}

function paint(state) {
  var button = sw();
  if (!button) return;
  if (!state) {
    button.style.display = '';
    button.setAttribute('aria-checked', 'false');
    button.disabled = true;
    setNote(t(AUTOSTART_TEXTS, 'soon', osName()));
  } else if (state.supported === false) {
    button.style.display = 'none';
    setNote(state.reason === 'store' ? t(AUTOSTART_TEXTS, 'store', osName()) : t(AUTOSTART_TEXTS, 'unsupported', osName()));
  } else {
    button.style.display = '';
    button.disabled = false;
    button.setAttribute('aria-checked', state.enabled ? 'true' : 'false');
    setNote(t(AUTOSTART_TEXTS, 'hint', osName()));
  }
}

function toggle() {
  var button = sw();
  if (!button || button.disabled) return Promise.resolve();
  var want = button.getAttribute('aria-checked') !== 'true';
  button.disabled = true;
  return invoke('set_autostart', { enabled: want }).then(function (answer) {
    if (answer && typeof answer === 'object') {
      paint(answer);
      return;
    }
    return readState().then(function (state) {
      if (state) paint(state);
      else if (sw()) sw().disabled = false;
    });
  }, function (error) {
    var message = String(error);
    var current = sw();
    if (message.indexOf('STORE:') === 0) {
      if (current) current.style.display = 'none';
      setNote(t(AUTOSTART_TEXTS, 'store', osName()));
    } else {
      if (current) current.disabled = false;
      setNote(t(AUTOSTART_TEXTS, 'failed', osName()) + ': ' + message);
    }
    console.error('[TARVO AUTOSTART] set_autostart:', error);
  });
}

// An entry that names a missing program or another copy is renewed without asking.
function repair(state) {
  if (!state || state.supported === false || !state.enabled || !state.stale) return Promise.resolve();
  return invoke('set_autostart', { enabled: true }).then(function (answer) {
    console.log('[TARVO AUTOSTART] Eintrag erneuert:', state.exe);
    if (answer && typeof answer === 'object') {
      paint(answer);
      return;
    }
    return readState().then(paint);
  }).catch(function () {});
}

function buildSection() {
  var body = document.getElementById('settings-body');
  if (!body || document.getElementById('autostart-entry')) return null;
  ensureStyle();
  var section = document.createElement('div');
  section.id = 'autostart-entry';
  section.className = 'ip-section';
  section.setAttribute('dir', langCode() === 'ar' ? 'rtl' : 'ltr');
  var label = htmlText(t(AUTOSTART_TEXTS, 'label', osName()));
  section.innerHTML = '<div class="ip-section-title">' + htmlText(t(AUTOSTART_TEXTS, 'entry', osName())) + '</div>' +
    '<div class="as-row"><div class="as-ico">' + POWER_ICON + '</div>' +
    '<div class="as-txt"><div class="as-t1">' + label + '</div>' +
    '<div class="as-t2" id="autostart-note">' + htmlText(t(AUTOSTART_TEXTS, 'hint', osName())) + '</div></div>' +
    '<button type="button" class="as-sw" id="autostart-switch" role="switch" aria-checked="false" aria-label="' + label +
    '" disabled></button></div>';
  body.appendChild(section);
  sw().addEventListener('click', function () { toggle(); });
  return readState().then(function (state) {
    paint(state);
    return repair(state);
  });
}

var kept = window.renderSettingsPanel;
window.renderSettingsPanel = function () {
  var self = this;
  var args = arguments;
  return Promise.resolve().then(function () {
    return typeof kept === 'function' ? kept.apply(self, args) : undefined;
  }).catch(function () {}).then(buildSection);
};
})();
