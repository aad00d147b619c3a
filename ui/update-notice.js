// Updates in the page: a quiet check 8 s after the page is ready and the terms are accepted
// (at most once in 20 hours, and silent for a version the user put off with "later"), the card that offers a
// newer version and installs it on a click, and the settings drawer's "Version" section
// with a button for a manual check (window.tarvoCheckForUpdate). It hooks into
// renderSettingsPanel after autostart.js, so its section comes last. Messages go to the
// console, short ones to showToast; texts from the program (versions, errors) are
// inserted as text.
(function () {
'use strict';

var LAST_CHECK_KEY = 'tarvo_update_lastcheck';
var SKIPPED_KEY = 'tarvo_update_skipped';
var MIN_GAP_MS = 72000000;   // 20 hours between two quiet checks
var START_DELAY_MS = 8000;

// "saved" is the answer on Linux when the program file could not be replaced and the new
// one went to the download folder instead.
var UPDATE_TEXTS = {
  de: { title: 'Version $1 ist verfügbar', sub: 'Das Update wird heruntergeladen und installiert. Tarvo startet danach neu.',
    install: 'Jetzt aktualisieren', later: 'Später', working: 'Update wird geladen…', failed: 'Update fehlgeschlagen',
    entry: 'Version', current: 'Tarvo $1', check: 'Nach Updates suchen', checking: 'Wird geprüft…',
    uptodate: 'Tarvo ist aktuell.',
    saved: 'Tarvo konnte sich nicht selbst ersetzen. Die neue Fassung liegt jetzt in $1.' },
  en: { title: 'Version $1 is available', sub: 'The update will be downloaded and installed. Tarvo restarts afterwards.',
    install: 'Update now', later: 'Later', working: 'Downloading update…', failed: 'Update failed', entry: 'Version',
    current: 'Tarvo $1', check: 'Check for updates', checking: 'Checking…', uptodate: 'Tarvo is up to date.',
    saved: 'Tarvo could not replace itself. The new version is now in $1.' },
  es: { title: 'La versión $1 está disponible',
    sub: 'La actualización se descargará e instalará. Tarvo se reiniciará después.', install: 'Actualizar ahora',
    later: 'Más tarde', working: 'Descargando actualización…', failed: 'Error al actualizar', entry: 'Versión',
    current: 'Tarvo $1', check: 'Buscar actualizaciones', checking: 'Comprobando…', uptodate: 'Tarvo está actualizado.',
    saved: 'Tarvo no pudo reemplazarse a sí mismo. La nueva versión está ahora en $1.' },
  fr: { title: 'La version $1 est disponible',
    sub: 'La mise à jour sera téléchargée et installée. Tarvo redémarrera ensuite.', install: 'Mettre à jour',
    later: 'Plus tard', working: 'Téléchargement…', failed: 'Échec de la mise à jour', entry: 'Version',
    current: 'Tarvo $1', check: 'Rechercher des mises à jour', checking: 'Vérification…', uptodate: 'Tarvo est à jour.',
    saved: 'Tarvo n’a pas pu se remplacer lui-même. La nouvelle version se trouve maintenant dans $1.' },
  it: { title: 'La versione $1 è disponibile', sub: 'L\'aggiornamento verrà scaricato e installato. Tarvo si riavvierà.',
    install: 'Aggiorna ora', later: 'Più tardi', working: 'Download in corso…', failed: 'Aggiornamento non riuscito',
    entry: 'Versione', current: 'Tarvo $1', check: 'Cerca aggiornamenti', checking: 'Verifica…',
    uptodate: 'Tarvo è aggiornato.',
    saved: 'Tarvo non è riuscito a sostituirsi da solo. La nuova versione ora si trova in $1.' },
  nl: { title: 'Versie $1 is beschikbaar',
    sub: 'De update wordt gedownload en geïnstalleerd. Tarvo start daarna opnieuw op.', install: 'Nu bijwerken',
    later: 'Later', working: 'Update wordt gedownload…', failed: 'Bijwerken mislukt', entry: 'Versie',
    current: 'Tarvo $1', check: 'Zoeken naar updates', checking: 'Controleren…', uptodate: 'Tarvo is up-to-date.',
    saved: 'Tarvo kon zichzelf niet vervangen. De nieuwe versie staat nu in $1.' },
  pt: { title: 'A versão $1 está disponível', sub: 'A atualização será transferida e instalada. O Tarvo reinicia depois.',
    install: 'Atualizar agora', later: 'Mais tarde', working: 'A transferir atualização…', failed: 'Falha na atualização',
    entry: 'Versão', current: 'Tarvo $1', check: 'Procurar atualizações', checking: 'A verificar…',
    uptodate: 'O Tarvo está atualizado.',
    saved: 'O Tarvo não conseguiu substituir-se a si próprio. A nova versão está agora em $1.' },
  pl: { title: 'Dostępna jest wersja $1',
    sub: 'Aktualizacja zostanie pobrana i zainstalowana. Tarvo uruchomi się ponownie.', install: 'Aktualizuj teraz',
    later: 'Później', working: 'Pobieranie aktualizacji…', failed: 'Aktualizacja nie powiodła się', entry: 'Wersja',
    current: 'Tarvo $1', check: 'Sprawdź aktualizacje', checking: 'Sprawdzanie…', uptodate: 'Tarvo jest aktualny.',
    saved: 'Tarvo nie mógł sam się zastąpić. Nowa wersja znajduje się teraz w $1.' },
  ru: { title: 'Доступна версия $1', sub: 'Обновление будет загружено и установлено. После этого Tarvo перезапустится.',
    install: 'Обновить сейчас', later: 'Позже', working: 'Загрузка обновления…', failed: 'Не удалось обновить',
    entry: 'Версия', current: 'Tarvo $1', check: 'Проверить обновления', checking: 'Проверка…',
    uptodate: 'Установлена последняя версия.',
    saved: 'Tarvo не смог заменить сам себя. Новая версия теперь находится в $1.' },
  tr: { title: 'Sürüm $1 kullanılabilir', sub: 'Güncelleme indirilip kurulacak. Tarvo ardından yeniden başlar.',
    install: 'Şimdi güncelle', later: 'Daha sonra', working: 'Güncelleme indiriliyor…', failed: 'Güncelleme başarısız',
    entry: 'Sürüm', current: 'Tarvo $1', check: 'Güncellemeleri denetle', checking: 'Denetleniyor…',
    uptodate: 'Tarvo güncel.',
    saved: 'Tarvo kendini değiştiremedi. Yeni sürüm artık $1 konumunda.' },
  ja: { title: 'バージョン $1 が利用できます',
    sub: 'アップデートをダウンロードしてインストールします。完了後 Tarvo が再起動します。', install: '今すぐ更新',
    later: '後で', working: 'ダウンロード中…', failed: '更新に失敗しました', entry: 'バージョン', current: 'Tarvo $1',
    check: '更新を確認', checking: '確認中…', uptodate: 'Tarvo は最新です。',
    saved: 'Tarvo は自身を置き換えられませんでした。新しいバージョンは $1 にあります。' },
  zh: { title: '版本 $1 可用', sub: '将下载并安装更新，完成后 Tarvo 会重新启动。', install: '立即更新', later: '稍后',
    working: '正在下载更新…', failed: '更新失败', entry: '版本', current: 'Tarvo $1', check: '检查更新',
    checking: '正在检查…', uptodate: 'Tarvo 已是最新版本。',
    saved: 'Tarvo 无法替换自身。新版本现在位于 $1。' },
  ko: { title: '버전 $1 사용 가능', sub: '업데이트를 내려받아 설치합니다. 완료 후 Tarvo이 다시 시작됩니다.',
    install: '지금 업데이트', later: '나중에', working: '업데이트 내려받는 중…', failed: '업데이트 실패', entry: '버전',
    current: 'Tarvo $1', check: '업데이트 확인', checking: '확인 중…', uptodate: 'Tarvo이 최신 상태입니다.',
    saved: 'Tarvo가 스스로를 교체하지 못했습니다. 새 버전은 이제 $1에 있습니다.' },
  hi: { title: 'संस्करण $1 उपलब्ध है', sub: 'अपडेट डाउनलोड और इंस्टॉल किया जाएगा। उसके बाद Tarvo फिर से शुरू होगा।',
    install: 'अभी अपडेट करें', later: 'बाद में', working: 'अपडेट डाउनलोड हो रहा है…', failed: 'अपडेट विफल',
    entry: 'संस्करण', current: 'Tarvo $1', check: 'अपडेट देखें', checking: 'जाँच हो रही है…', uptodate: 'Tarvo अद्यतित है।',
    saved: 'Tarvo स्वयं को बदल नहीं सका। नया संस्करण अब $1 में है।' },
  ar: { title: 'الإصدار $1 متاح', sub: 'سيتم تنزيل التحديث وتثبيته. سيعيد Tarvo التشغيل بعد ذلك.', install: 'التحديث الآن',
    later: 'لاحقًا', working: 'جارٍ تنزيل التحديث…', failed: 'فشل التحديث', entry: 'الإصدار', current: 'Tarvo $1',
    check: 'البحث عن تحديثات', checking: 'جارٍ التحقق…', uptodate: 'Tarvo محدَّث.',
    saved: 'تعذّر على Tarvo استبدال نفسه. الإصدار الجديد موجود الآن في $1.' },
};
window.TARVO_UPDATE_TEXTS = UPDATE_TEXTS;

var ARROW_ICON = function (size) {
  return '<svg width="' + size + '" height="' + size + '" viewBox="0 0 24 24" fill="none" stroke="var(--accent, #2e7d32)" ' +
    'stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M12 3v12"/>' +
    '<path d="M7 10l5 5 5-5"/><path d="M5 20h14"/></svg>';
};

var runningVersion = '';

// The notice follows the page language _appLang, else the profile's.
function langCode() { return String(window._appLang || getLang()); }

tarvoTextWay(UPDATE_TEXTS, { follows: 'app' });

function hasBridge() { return !!(window.__TARVO__ && window.__TARVO__.core); }

function invoke(command, args) {
  return Promise.resolve().then(function () { return window.tarvoInvoke(command, args); });
}

function storageGet(key) {
  try { return window.localStorage.getItem(key); } catch (e) { return null; }
}
function storageSet(key, value) {
  try { window.localStorage.setItem(key, value); } catch (e) { /* storage refused: nothing kept */ }
}

function toast(text) {
  if (typeof window.showToast === 'function') {
    try {
      window.showToast(text);
      return;
    } catch (e) { /* falls back to the console */ }
  }
  console.log('[TARVO UPDATE]', text);
}

function askVersion() {
  try {
    if (!window.__TARVO__ || !window.__TARVO__.app) return Promise.resolve(runningVersion);
    return Promise.resolve(window.__TARVO__.app.getVersion()).then(function (version) {
      runningVersion = version == null ? '' : String(version);
      return runningVersion;
    }, function () { return runningVersion; });
  } catch (e) {
    return Promise.resolve(runningVersion);
  }
}

function el(tag, style, text) {
  var element = document.createElement(tag);
  if (style) element.style.cssText = style;
  if (text != null) element.textContent = text;
  return element;
}

function iconTile(size, tile) {
  var box = el('div', 'width:' + tile + 'px;height:' + tile + 'px;border-radius:7px;background:var(--accent-lt, #e8f1ea);' +
    'display:flex;align-items:center;justify-content:center;flex-shrink:0');
  box.innerHTML = ARROW_ICON(size);
  return box;
}

function setButtons(card, enabled) {
  ['tarvo-update-later', 'tarvo-update-go'].forEach(function (id) {
    var button = card.querySelector('#' + id);
    if (!button) return;
    button.disabled = !enabled;
    button.style.opacity = enabled ? '' : '0.6';
  });
}

// Why an update failed, in the page's language: "Update fehlgeschlagen: <reason> Es wurde
// nichts installiert." The reason comes from the backend's error (tarvoErrorParts: no
// connection, a faulty manifest, a bad signature, a failed download); its detail from
// outside (a server's status, the system's message) is added in brackets only where
// `withRaw` asks for it, and so is an error the page does not know. Only a failed restart
// comes after the new program file was put in place.
function failureText(error, withRaw) {
  var parts = typeof window.tarvoErrorParts === 'function' ? window.tarvoErrorParts(error)
    : { texts: [], outside: String(error) };
  var raw = error && typeof error === 'object' && error.message ? String(error.message) : String(error);
  var text = t(UPDATE_TEXTS, 'failed') + (parts.texts.length ? t('label_sep') + parts.texts.join(' ') : '.');
  if (!/^Neustart fehlgeschlagen/.test(raw)) text += ' ' + window.t('upd_nothing_installed');
  return withRaw && parts.outside ? text + ' (' + parts.outside + ')' : text;
}

function install(card) {
  var sub = card.querySelector('#tarvo-update-sub');
  setButtons(card, false);
  sub.textContent = t(UPDATE_TEXTS, 'working');
  return invoke('install_update').then(function (answer) {
    // Here only when the program could not replace itself: the new file was saved.
    if (answer && typeof answer === 'object' && answer.saved) {
      sub.textContent = t(UPDATE_TEXTS, 'saved', answer.saved);
      setButtons(card, true);
      var go = card.querySelector('#tarvo-update-go');
      if (go) go.style.display = 'none';
    }
  }, function (error) {
    sub.textContent = failureText(error, true);
    setButtons(card, true);
    console.error('[TARVO UPDATE] install_update:', error);
  });
}

function showCard(version) {
  var old = document.getElementById('tarvo-update-card');
  if (old) old.remove();
  var card = el('div', 'position:fixed;right:14px;bottom:34px;z-index:9000;width:310px;max-width:calc(100vw - 28px);' +
    'box-sizing:border-box;background:var(--surface, #fff);color:var(--txt, #222);border:1px solid var(--border, #d8d8d8);' +
    'border-radius:var(--radius, 8px);box-shadow:0 6px 24px rgba(0,0,0,.18);padding:13px 14px;font-size:12px;line-height:1.5');
  card.id = 'tarvo-update-card';
  card.setAttribute('dir', langCode() === 'ar' ? 'rtl' : 'ltr');
  var top = el('div', 'display:flex;gap:10px;align-items:flex-start');
  top.appendChild(iconTile(15, 28));
  var words = el('div', 'flex:1;min-width:0');
  words.appendChild(el('div', 'font-size:13px;font-weight:700', t(UPDATE_TEXTS, 'title', version)));
  var sub = el('div', 'font-size:11px;color:var(--txt2, #666);margin-top:3px', t(UPDATE_TEXTS, 'sub'));
  sub.id = 'tarvo-update-sub';
  words.appendChild(sub);
  top.appendChild(words);
  card.appendChild(top);
  var row = el('div', 'display:flex;justify-content:flex-end;gap:8px;margin-top:12px');
  var later = el('button', 'background:transparent;border:1px solid var(--border, #d8d8d8);color:var(--txt2, #666);' +
    'padding:6px 12px;border-radius:6px;font-size:12px;cursor:pointer', t(UPDATE_TEXTS, 'later'));
  later.id = 'tarvo-update-later';
  later.type = 'button';
  later.addEventListener('click', function () {
    storageSet(SKIPPED_KEY, version);
    card.remove();
  });
  var go = el('button', 'background:var(--accent, #2e7d32);color:var(--on-accent, #fff);font-weight:600;border:none;padding:6px 14px;' +
    'border-radius:6px;font-size:12px;cursor:pointer', t(UPDATE_TEXTS, 'install'));
  go.id = 'tarvo-update-go';
  go.type = 'button';
  go.addEventListener('click', function () { install(card); });
  row.appendChild(later);
  row.appendChild(go);
  card.appendChild(row);
  document.body.appendChild(card);
  return card;
}

// One check; `silent` keeps an error and "up to date" to the console, and keeps quiet
// about a version the user put off.
function check(silent) {
  return invoke('check_for_update').then(function (answer) {
    storageSet(LAST_CHECK_KEY, String(Date.now()));
    if (answer && answer.available) {
      var version = answer.version == null ? '' : String(answer.version);
      if (!(silent && storageGet(SKIPPED_KEY) === version)) showCard(version);
    } else if (!silent) {
      toast(t(UPDATE_TEXTS, 'uptodate'));
    }
    return answer;
  }, function (error) {
    console.warn('[TARVO UPDATE] check_for_update:', error);
    if (!silent) toast(failureText(error, false));
    throw error;
  });
}

function startCheck() {
  if (!hasBridge()) return;
  var last = parseInt(storageGet(LAST_CHECK_KEY), 10);
  if (isNaN(last)) last = 0;
  if (Date.now() - last < MIN_GAP_MS) return;
  check(true).catch(function () { /* check logged it; the next start checks again */ });
}

function onSettingsButton(button) {
  var status = document.getElementById('update-entry-status');
  button.disabled = true;
  button.style.opacity = '0.6';
  if (status) status.textContent = t(UPDATE_TEXTS, 'checking');
  return check(false).then(function (answer) {
    if (status) status.textContent = answer && answer.available ? t(UPDATE_TEXTS, 'title', answer.version == null ? '' : answer.version) :
      t(UPDATE_TEXTS, 'uptodate');
  }, function (error) {
    if (status) status.textContent = failureText(error, false);
  }).then(function () {
    button.disabled = false;
    button.style.opacity = '';
  });
}

function buildSection() {
  var body = document.getElementById('settings-body');
  if (!body || document.getElementById('update-entry')) return;
  return (runningVersion ? Promise.resolve(runningVersion) : askVersion()).then(function () {
    if (!document.getElementById('settings-body') || document.getElementById('update-entry')) return;
    var section = el('div');
    section.id = 'update-entry';
    section.className = 'ip-section';
    section.appendChild(el('div', null, t(UPDATE_TEXTS, 'entry'))).className = 'ip-section-title';
    var row = el('div', 'display:flex;align-items:center;gap:10px;padding:10px 12px;border:1px solid var(--border);' +
      'border-radius:var(--radius);background:var(--surface)');
    row.appendChild(iconTile(15, 32));
    var words = el('div', 'flex:1;min-width:0');
    words.appendChild(el('div', 'font-size:13px;font-weight:600', t(UPDATE_TEXTS, 'current', runningVersion || '–')));
    var status = el('div', 'font-size:11px;color:var(--txt2);margin-top:1px', '');
    status.id = 'update-entry-status';
    words.appendChild(status);
    row.appendChild(words);
    var button = el('button', 'background:transparent;border:1px solid var(--border);padding:6px 12px;border-radius:6px;' +
      'font-size:12px;white-space:nowrap;cursor:pointer;color:var(--txt)', t(UPDATE_TEXTS, 'check'));
    button.id = 'update-entry-btn';
    button.type = 'button';
    button.addEventListener('click', function () { onSettingsButton(button); });
    row.appendChild(button);
    section.appendChild(row);
    document.getElementById('settings-body').appendChild(section);
  });
}

window.tarvoCheckForUpdate = function () { return check(false); };

// The section is drawn also when the drawer's own drawing failed (the hook list logs that).
tarvoOn('renderSettingsPanel', function () { return buildSection(); });

// The quiet check goes online and notes its time in page storage, so it waits for the terms.
function start() {
  askVersion();
  setTimeout(function () {
    if (typeof window.tarvoWhenTermsAccepted === 'function') window.tarvoWhenTermsAccepted(startCheck);
    else startCheck();
  }, START_DELAY_MS);
}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
})();
