// The level teal in the main window: its option in the level chooser, the page's copy of
// the state's backups (kept in step every 3 seconds, together with the shared entries and
// project paths the program added on its own), the entry that puts a backup back over its
// original in the context menus, and teal's entry in the help drawer. (Which level a path
// has, keys written on Windows included, is the program's answer: shared-state.js.)
//
// One original has one backup; the state records it under the original's path in lower
// case. On Linux "Bericht.docx" and "bericht.docx" are two files under one such key, so a
// backup counts as this file's only when its recorded place is the one this very path gives
// it. The page never writes the backups: only the program's backup step does.
(function () {
'use strict';

// Published on window: tarvoHelpTable, hasBackup, syncBackups, _restoreFromBackup,
//   tarvoAddTealHelp, tarvoWrapHelpPanel, tarvoBackupSyncBusy.
// Variables (assigned below; other files may set them too): tarvoBackupSyncBusy.
window.tarvoHelpTable = tarvoHelpTable;
window.hasBackup = hasBackup;
window.syncBackups = syncBackups;
window._restoreFromBackup = _restoreFromBackup;
window.tarvoAddTealHelp = tarvoAddTealHelp;
window.tarvoWrapHelpPanel = tarvoWrapHelpPanel;

// The further languages; German and English are in ui/texts/<lang>.json.
tarvoAddTexts({
  es: { ap_teal_label: 'Copia de seguridad', ap_teal_desc: 'La IA puede editar, copia de seguridad automática', ctx_restore_backup: 'Restaurar original', toast_restored: 'Original restaurado', toast_restore_failed: 'Restauración fallida' },
  fr: { ap_teal_label: 'Sauvegarde', ap_teal_desc: 'L’IA peut modifier, sauvegarde automatique', ctx_restore_backup: 'Restaurer l\'original', toast_restored: 'Original restauré', toast_restore_failed: 'Restauration échouée' },
  it: { ap_teal_label: 'Backup', ap_teal_desc: 'IA può modificare, backup automatico', ctx_restore_backup: 'Ripristina originale', toast_restored: 'Originale ripristinato', toast_restore_failed: 'Ripristino fallito' },
  nl: { ap_teal_label: 'Back-up', ap_teal_desc: 'AI mag bewerken, automatische back-up', ctx_restore_backup: 'Origineel herstellen', toast_restored: 'Origineel hersteld', toast_restore_failed: 'Herstel mislukt' },
  pt: { ap_teal_label: 'Cópia de segurança', ap_teal_desc: 'A IA pode editar, cópia de segurança automática', ctx_restore_backup: 'Restaurar original', toast_restored: 'Original restaurado', toast_restore_failed: 'Restauração falhou' },
  pl: { ap_teal_label: 'Kopia zapasowa', ap_teal_desc: 'AI może edytować, automatyczna kopia zapasowa', ctx_restore_backup: 'Przywróć oryginał', toast_restored: 'Oryginał przywrócony', toast_restore_failed: 'Przywracanie nie powiodło się' },
  ru: { ap_teal_label: 'Резервная копия', ap_teal_desc: 'ИИ может редактировать, резервная копия автоматически', ctx_restore_backup: 'Восстановить оригинал', toast_restored: 'Оригинал восстановлен', toast_restore_failed: 'Ошибка восстановления' },
  tr: { ap_teal_label: 'Yedek', ap_teal_desc: 'AI düzenleyebilir, otomatik yedekleme', ctx_restore_backup: 'Orijinali geri yükle', toast_restored: 'Orijinal geri yüklendi', toast_restore_failed: 'Geri yükleme başarısız' },
  ja: { ap_teal_label: 'バックアップ', ap_teal_desc: 'AIが編集可、自動バックアップ', ctx_restore_backup: 'オリジナルを復元', toast_restored: 'オリジナル復元済み', toast_restore_failed: '復元失敗' },
  zh: { ap_teal_label: '备份', ap_teal_desc: 'AI可编辑，自动备份', ctx_restore_backup: '恢复原始文件', toast_restored: '原始文件已恢复', toast_restore_failed: '恢复失败' },
  ko: { ap_teal_label: '백업', ap_teal_desc: 'AI 편집 가능, 자동 백업', ctx_restore_backup: '원본 복원', toast_restored: '원본 복원됨', toast_restore_failed: '복원 실패' },
  hi: { ap_teal_label: 'बैकअप', ap_teal_desc: 'AI संपादित कर सकता है, स्वचालित बैकअप', ctx_restore_backup: 'मूल पुनर्स्थापित करें', toast_restored: 'मूल पुनर्स्थापित', toast_restore_failed: 'पुनर्स्थापना विफल' },
  ar: { ap_teal_label: 'نسخ احتياطي', ap_teal_desc: 'يمكن للذكاء الاصطناعي التعديل، نسخ احتياطي تلقائي', ctx_restore_backup: 'استعادة الأصل', toast_restored: 'تم استعادة الأصل', toast_restore_failed: 'فشل الاستعادة' },
});

// Teal's entry in the help drawer, per language: title and text.
var tarvoTealHelp = {
  de: ['Türkis – Backup', 'Die KI darf die Originaldatei bearbeiten, aber vor jeder Änderung wird automatisch ein Backup erstellt. So kannst du bei Problemen jederzeit den vorherigen Stand wiederherstellen (Rechtsklick → „Original wiederherstellen“). Es gibt immer nur ein Backup pro Datei, das bei jeder Änderung aktualisiert wird.'],
  en: ['Teal – Backup', 'The AI may edit the original file, but a backup is automatically created before each change. If something goes wrong, you can restore the previous version anytime (right-click → “Restore original”). There is always only one backup per file, updated with each change.'],
  es: ['Turquesa – Copia de seguridad', 'La IA puede editar el archivo original, pero antes de cada cambio se crea automáticamente una copia de seguridad. Si algo sale mal, puedes recuperar la versión anterior en cualquier momento (clic derecho → «Restaurar original»). Siempre hay una sola copia de seguridad por archivo, que se actualiza con cada cambio.'],
  fr: ['Turquoise – Sauvegarde', 'L\'IA peut modifier le fichier original, mais une sauvegarde est créée automatiquement avant chaque modification. En cas de problème, vous pouvez retrouver la version précédente à tout moment (clic droit → « Restaurer l\'original »). Il n\'y a toujours qu\'une seule sauvegarde par fichier, mise à jour à chaque modification.'],
  it: ['Turchese – Backup', 'L\'IA può modificare il file originale, ma prima di ogni modifica viene creato automaticamente un backup. Se qualcosa va storto, puoi ripristinare la versione precedente in qualsiasi momento (clic destro → «Ripristina originale»). Esiste sempre un solo backup per file, aggiornato a ogni modifica.'],
  nl: ['Teal – Back-up', 'De AI mag het originele bestand bewerken, maar vóór elke wijziging wordt automatisch een back-up gemaakt. Gaat er iets mis, dan kun je altijd de vorige versie terugzetten (rechtsklik → ‘Origineel herstellen’). Er is altijd maar één back-up per bestand, die bij elke wijziging wordt bijgewerkt.'],
  pt: ['Azul-petróleo – Cópia de segurança', 'A IA pode editar o ficheiro original, mas antes de cada alteração é criada automaticamente uma cópia de segurança. Se algo correr mal, podes recuperar a versão anterior a qualquer momento (clique direito → «Restaurar original»). Há sempre apenas uma cópia de segurança por ficheiro, atualizada a cada alteração.'],
  pl: ['Turkusowy – Kopia zapasowa', 'AI może edytować oryginalny plik, ale przed każdą zmianą automatycznie tworzona jest kopia zapasowa. Jeśli coś pójdzie nie tak, w każdej chwili możesz przywrócić poprzednią wersję (prawy przycisk myszy → „Przywróć oryginał”). Każdy plik ma zawsze tylko jedną kopię zapasową, aktualizowaną przy każdej zmianie.'],
  ru: ['Бирюзовый – Резервная копия', 'ИИ может редактировать исходный файл, но перед каждым изменением автоматически создаётся резервная копия. Если что-то пойдёт не так, вы в любой момент можете вернуть предыдущую версию (правый клик → «Восстановить оригинал»). У каждого файла всегда только одна резервная копия, она обновляется при каждом изменении.'],
  tr: ['Camgöbeği – Yedek', 'AI orijinal dosyayı düzenleyebilir, ancak her değişiklikten önce otomatik olarak bir yedek oluşturulur. Bir sorun çıkarsa önceki sürüme istediğin zaman dönebilirsin (sağ tık → “Orijinali geri yükle”). Her dosyanın her zaman yalnızca bir yedeği vardır ve her değişiklikte güncellenir.'],
  ja: ['ティール – バックアップ', 'AIは元のファイルを編集できますが、変更のたびにその前に自動でバックアップが作成されます。問題が起きたときは、いつでも前の状態に戻せます（右クリック →「オリジナルを復元」）。バックアップは1つのファイルにつき常に1つだけで、変更のたびに更新されます。'],
  zh: ['青色 – 备份', 'AI可以编辑原始文件，但每次更改前都会自动创建备份。如果出现问题，你可以随时恢复之前的版本（右键 →“恢复原始文件”）。每个文件始终只有一个备份，每次更改时都会更新。'],
  ko: ['틸 – 백업', 'AI는 원본 파일을 편집할 수 있지만, 변경할 때마다 그 전에 자동으로 백업이 만들어집니다. 문제가 생기면 언제든지 이전 상태로 되돌릴 수 있습니다(오른쪽 클릭 → ‘원본 복원’). 파일마다 백업은 항상 하나뿐이며, 변경할 때마다 갱신됩니다.'],
  hi: ['फ़िरोज़ी – बैकअप', 'AI मूल फ़ाइल को संपादित कर सकता है, लेकिन हर बदलाव से पहले अपने-आप एक बैकअप बन जाता है। कुछ गड़बड़ होने पर आप कभी भी पिछला संस्करण वापस ला सकते हैं (राइट-क्लिक → “मूल पुनर्स्थापित करें”)। हर फ़ाइल का हमेशा केवल एक बैकअप होता है, जो हर बदलाव के साथ अपडेट होता है।'],
  ar: ['فيروزي – نسخة احتياطية', 'يمكن للذكاء الاصطناعي تعديل الملف الأصلي، لكن تُنشأ نسخة احتياطية تلقائيًا قبل كل تغيير. إذا حدث خطأ، يمكنك استعادة الإصدار السابق في أي وقت (نقرة يمين ← «استعادة الأصل»). توجد دائمًا نسخة احتياطية واحدة فقط لكل ملف، وتُحدَّث مع كل تغيير.'],
};

// The help drawer's table may be a `const` of an earlier section (no window member), so it
// is reached by its name first.
function tarvoHelpTable() {
  try {
    if (typeof _helpTexts === 'object' && _helpTexts) return _helpTexts;
  } catch (e) { /* declared further down and not yet reached */ }
  window._helpTexts = window._helpTexts || {};
  return window._helpTexts;
}

(function addTealHelpTexts() {
  var table = tarvoHelpTable();
  Object.keys(tarvoTealHelp).forEach(function (code) {
    var texts = table[code] || (table[code] = {});
    if (tarvoTealHelp[code][0]) texts.s3_teal_title = tarvoTealHelp[code][0];
    if (tarvoTealHelp[code][1]) texts.s3_teal_text = tarvoTealHelp[code][1];
  });
})();

var tarvoIconRestore = '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M2.8 8a5.2 5.2 0 1 0 1.6-3.8" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round"/><path d="M4.2 1.6v2.9h2.9" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/></svg>';

// ---- The level chooser

tarvoOn('getAmpelLabels', function (labels) {
  labels.teal = t('ap_teal_label');
});

function tarvoTealOptionTexts() {
  var option = document.querySelector('#ap .ap-opt[data-l="teal"]');
  if (!option) return;
  var label = option.querySelector('.ap-label');
  var desc = option.querySelector('.ap-desc');
  if (label) label.textContent = t('ap_teal_label');
  if (desc) desc.textContent = t('ap_teal_desc');
}

(function addTealOption() {
  var popup = document.getElementById('ap');
  if (!popup || popup.querySelector('.ap-opt[data-l="teal"]')) return;
  var option = document.createElement('div');
  option.className = 'ap-opt';
  option.setAttribute('data-l', 'teal');
  option.setAttribute('role', 'button');
  option.setAttribute('tabindex', '0');
  option.setAttribute('title', 'Backup');
  option.setAttribute('onclick', 'setAmpel(\'teal\')');
  option.innerHTML = '<span class="ap-sq2 teal">' + tarvoLevelIcons.teal + '</span><span class="ap-txt">' +
    '<span class="ap-label" data-i18n="ap_teal_label"></span><span class="ap-desc" data-i18n="ap_teal_desc"></span></span>';
  var green = popup.querySelector('.ap-opt[data-l="green"]');
  if (green) green.parentNode.insertBefore(option, green);
  else popup.appendChild(option);
  tarvoTealOptionTexts();
})();

tarvoOn('renderAmpelPopup', tarvoTealOptionTexts);

// ---- The page's copy of the backups

state.backups = state.backups || {};
state.backupMarks = state.backupMarks || {};

// The copy is read from the state file and never sent back: a save with an older copy
// would drop what a server recorded meanwhile.
tarvoOn('tarvoStateForSave', function (out) {
  delete out.backups;
  delete out.backupMarks;
});

// Two spellings of one shared entry: the same text, or, for paths written on Windows, the
// same path in any case and with either separator.
function tarvoSameEntryPath(a, b) {
  if (a === b) return true;
  return (tarvoIsWindowsKey(a) || tarvoIsWindowsKey(b)) && tarvoWindowsForm(a) === tarvoWindowsForm(b);
}

// A path in "/" form with "." and ".." folded and empty levels left out, as the backup
// step records paths.
function tarvoPlainPath(path) {
  var text = String(path).normalize('NFC').replace(/\\/g, '/');
  var kept = [];
  text.split('/').forEach(function (part) {
    if (part === '' || part === '.') return;
    if (part === '..') {
      if (kept.length && kept[kept.length - 1] !== '..' && kept[kept.length - 1].indexOf(':') < 0) kept.pop();
      return;
    }
    kept.push(part);
  });
  return (text.charAt(0) === '/' ? '/' : '') + kept.join('/');
}

// README -> README_Backup, .gitignore -> .gitignore_Backup, archiv.tar.gz -> archiv.tar_Backup.gz.
function tarvoBackupName(name) {
  var dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) + '_Backup' + name.slice(dot) : name + '_Backup';
}

// Every place the backup step can give the file at `path`: beside it (its own level is
// teal), or below the sibling "_Backup" folder of one of its folders (that folder is teal),
// each folder level on the way suffixed too.
function tarvoBackupPlaces(path) {
  var plain = tarvoPlainPath(path);
  var parts = plain.split('/');
  var leaf = parts[parts.length - 1];
  if (!leaf) return [];
  var places = [parts.slice(0, -1).concat([tarvoBackupName(leaf)]).join('/')];
  for (var k = parts.length - 1; k >= 1; k--) {
    if (!parts[k - 1]) continue;
    var levels = parts.slice(0, k - 1).concat([parts[k - 1] + '_Backup']);
    parts.slice(k, -1).forEach(function (part) { levels.push(part + '_Backup'); });
    levels.push(tarvoBackupName(leaf));
    places.push(levels.join('/'));
  }
  return places;
}

// True when the page's copy of the backups holds a backup of exactly this file: under the
// path as the backup step records it, or under the lower-cased key of earlier versions.
// A copy the backup step marked is this file's wherever it moved to; an unmarked one,
// from an earlier version whose key also names other spellings of the name, only when it
// lies where this file's backup goes.
function hasBackup(path) {
  if (typeof path !== 'string' || !path) return false;
  var backups = state.backups || {};
  var exact = tarvoPlainPath(path);
  var key = tarvoHas(backups, exact) ? exact : path.replace(/\\/g, '/').toLowerCase();
  var copy = tarvoHas(backups, key) ? backups[key] : null;
  if (typeof copy !== 'string' || !copy) return false;
  if (tarvoHas(state.backupMarks || {}, tarvoPlainPath(copy))) return true;
  var recorded = tarvoPlainPath(copy);
  var windows = tarvoIsWindowsKey(path) || tarvoIsWindowsKey(copy);
  return tarvoBackupPlaces(path).some(function (place) {
    return windows ? place.toLowerCase() === recorded.toLowerCase() : place === recorded;
  });
}

window.tarvoBackupSyncBusy = false;

// Takes the backups, the shared entries and the project paths the program added from the
// state file. Resolves true when the page gained something (and was redrawn); never fails.
// After a failed load it takes nothing: the page would show shares while it still may not
// save, and only a load that succeeds (the content area offers it) ends that state.
// Only what the page does not know yet comes in (tarvoReadKnows): an entry it knows and no
// longer holds, the user took out, also where the answer is older than that change (asked
// for before it, or while it was still on its way to the file); excluded paths stay out
// too. Whatever the page has not taken in yet, its saves leave in the file, so an answer
// that comes late, or a call that gives up (tarvoWithin) and is asked again at the next
// turn, loses nothing. A reading that no change is newer than supersedes what the page
// knew (tarvoReadSuperseded).
function syncBackups() {
  if (tarvoBackupSyncBusy || tarvoStateLoadError) return Promise.resolve(false);
  tarvoBackupSyncBusy = true;
  var added = false;
  var fresh = null;
  var takenOut = function (path) { return tarvoReadKnows(path) || isExcludedPath(path); };
  // A save that did not reach the file goes again first (until one is written), so the
  // reading below sees it.
  return tarvoSendOwedSave().then(function () {
    fresh = tarvoAnswerCheck();
    return tarvoWithin(tarvoInvoke('load_state'));
  }).then(function (text) {
    if (text == null || text === '' || text === 'null') return null;
    var saved = typeof text === 'string' ? JSON.parse(text) : text;
    if (!saved || typeof saved !== 'object') return null;
    if (saved.backups && typeof saved.backups === 'object' && !Array.isArray(saved.backups)) state.backups = saved.backups;
    var marks = saved.backup_marks;
    state.backupMarks = marks && typeof marks === 'object' && !Array.isArray(marks) ? marks : {};
    var stored = Array.isArray(saved.items) ? saved.items : [];
    var entries = stored.filter(function (item) {
      return item && typeof item === 'object' && item.type !== 'project' && typeof item.path === 'string' && item.path;
    });
    var chain = entries.reduce(function (step, item) {
      return step.then(function () {
        if (takenOut(item.path)) return null;
        if (state.items.some(function (own) { return own && typeof own.path === 'string' && tarvoSameEntryPath(own.path, item.path); })) return null;
        return tarvoWithin(tarvoInvoke('check_path', { path: item.path })).then(function (check) {
          // Looked at again: the page may have changed while the program looked.
          if (!check || check.exists !== true || takenOut(item.path)) return;
          if (state.items.some(function (own) { return own && own.path === item.path; })) return;
          state.items.push({
            type: item.type === 'file' ? 'file' : 'folder',
            name: typeof item.name === 'string' && item.name ? item.name : tarvoLastSegment(item.path),
            path: item.path, kiActive: item.kiActive !== false,
            folder_id: typeof item.folder_id === 'string' ? item.folder_id : null,
          });
          tarvoReadLearn(item.path);
          added = true;
        });
      });
    }, Promise.resolve());
    return chain.then(function () {
      stored.forEach(function (item) {
        if (!item || item.type !== 'project' || !Array.isArray(item.folderPaths)) return;
        var own = state.items.find(function (entry) { return entry && entry.type === 'project' && entry.id === item.id; });
        if (!own) return;
        own.folderPaths = Array.isArray(own.folderPaths) ? own.folderPaths : [];
        item.folderPaths.forEach(function (path) {
          // Known to the project and not held: taken out of it here, though a file saved
          // before may still list it.
          if (typeof path !== 'string' || !path || tarvoReadKnows(path, own.id)) return;
          if (own.folderPaths.some(function (held) { return tarvoSameEntryPath(held, path); })) return;
          own.folderPaths.push(path);
          tarvoReadLearn(path, own.id);
          added = true;
        });
      });
      if (fresh()) tarvoReadSuperseded(stored, saved.excluded);
      if (added) renderAll();
    });
  }).catch(function (error) {
    console.warn('[Tarvo] Backups abgleichen:', error);
  }).then(function () {
    tarvoBackupSyncBusy = false;
    return added;
  });
}

(function startBackupSync() {
  var looks = 0;
  var wait = setInterval(function () {
    var bridge = window.__TARVO__;
    if (bridge && bridge.core && typeof bridge.core.invoke === 'function' && tarvoStateLoaded) {
      clearInterval(wait);
      syncBackups();
      setInterval(syncBackups, 3000);
    } else if (++looks >= 150) {
      clearInterval(wait);
    }
  }, 200);
})();

// ---- Restore entry in the context menus

function tarvoAddRestoreEntry(menu, path) {
  if (menu.querySelector('.ctx-item[data-restore]')) return;
  var holder = document.createElement('div');
  holder.innerHTML = '<div class="ctx-divider"></div><div class="ctx-item" data-restore onclick="_restoreFromBackup(\'' +
    encStr(path) + '\')"><span class="ctx-ico">' + tarvoIconRestore + '</span>' + htmlText(t('ctx_restore_backup')) + '</div>';
  var danger = menu.querySelector('.ctx-item.danger');
  while (holder.firstChild) menu.insertBefore(holder.firstChild, danger);
  _posCtx(menu);
}

// The hook of a menu builder: once its menu stands and the backups are fresh, the menu of a
// file with a backup gains the restore entry (unless it was closed meanwhile). The builder
// then answers a promise of its result.
function tarvoWithRestoreEntry(pathOf) {
  return function (result) {
    var args = Array.prototype.slice.call(arguments, 1);
    var path = null;
    try {
      path = pathOf.apply(null, args);
    } catch (e) {
      path = null;
    }
    var menu = null;
    return Promise.resolve(result).then(function () {
      menu = contextMenu;
      return syncBackups();
    }).catch(function (error) {
      console.error('[Tarvo] Kontextmenü:', error);
    }).then(function () {
      if (path && menu && contextMenu === menu && hasBackup(path)) tarvoAddRestoreEntry(menu, path);
      return result;
    });
  };
}

var tarvoRestoreMenus = {
  showRootContextMenu: function (event, encodedName, encodedPath) { return decodeURIComponent(encodedPath); },
  showProjFolderCtx: function (event, encodedId, encodedPath) { return decodeURIComponent(encodedPath); },
  // Files only: the row's path, or the folder on view and the name.
  showFileContextMenu: function (event, encodedName, isFolder, encodedPath) {
    if (isFolder === true || isFolder === 'true' || isFolder === 1 || isFolder === '1') return null;
    if (encodedPath !== undefined) return decodeURIComponent(encodedPath);
    var folder = resolveRealPath(state.currentPath);
    if (folder === null) return null;
    return folder.replace(/\/+$/, '') + '/' + decodeURIComponent(encodedName);
  },
};

Object.keys(tarvoRestoreMenus).forEach(function (name) {
  tarvoThen(name, tarvoWithRestoreEntry(tarvoRestoreMenus[name]));
});

function _restoreFromBackup(encodedPath) {
  var path = decodeURIComponent(encodedPath);
  closeContextMenu();
  return Promise.resolve(tarvoConfirm({ message: t('confirm_restore_backup'), detail: path })).then(function (yes) {
    if (yes !== true) return false;
    return tarvoInvoke('restore_from_backup', { originalPath: path }).then(function () {
      showToast(t('toast_restored'));
      // Only the listings that show the file are read again; the others (and with them the
      // sidebar's unfold arrows) stay.
      var showing = Object.keys(state.dirCache).filter(function (key) {
        return (state.dirCache[key] || []).some(function (entry) { return entry && entry.path === path; });
      });
      return Promise.all(showing.map(function (key) { return loadDirectoryContents(key); })).then(function () {
        renderAll();
        return true;
      });
    }, function (error) {
      showToast(t('toast_restore_failed') + t('label_sep') + tarvoErrorText(error), true);
      return false;
    });
  });
}

// ---- Help drawer

// Teal's entry, built like the green one it follows: the same element and classes, its dot
// in teal, its first and last text-bearing elements holding title and text.
function tarvoTealHelpEntry(green) {
  var title = t(tarvoHelpTable(), 's3_teal_title');
  var text = t(tarvoHelpTable(), 's3_teal_text');
  var entry = green.cloneNode(true);
  entry.setAttribute('data-level', 'teal');
  entry.removeAttribute('id');
  entry.querySelectorAll('[id]').forEach(function (element) { element.removeAttribute('id'); });
  // Green's colour, wherever the entry's styles name it, becomes teal.
  [entry].concat(Array.prototype.slice.call(entry.querySelectorAll('[style]'))).forEach(function (element) {
    var css = element.getAttribute('style');
    if (css && css.indexOf('var(--green)') >= 0) element.setAttribute('style', css.split('var(--green)').join('var(--teal)'));
  });
  var dot = entry.querySelector('[class*="dot"]');
  if (dot) {
    dot.classList.remove('green');
    dot.classList.add('teal');
    dot.style.background = 'var(--teal)';
  }
  var leaves = Array.prototype.filter.call(entry.querySelectorAll('*'), function (element) {
    return element.children.length === 0 && !(dot && (element === dot || dot.contains(element))) && element.textContent.trim() !== '';
  });
  if (leaves.length >= 2) {
    leaves.forEach(function (leaf, index) { if (index > 0 && index < leaves.length - 1) leaf.textContent = ''; });
    leaves[0].textContent = title;
    leaves[leaves.length - 1].textContent = text;
    return entry;
  }
  entry.textContent = '';
  var mark = document.createElement('span');
  mark.className = dot ? dot.className : 'help-ampel-dot teal';
  mark.style.background = 'var(--teal)';
  var words = document.createElement('div');
  var heading = document.createElement('strong');
  heading.textContent = title;
  var body = document.createElement('div');
  body.textContent = text;
  words.appendChild(heading);
  words.appendChild(body);
  entry.appendChild(mark);
  entry.appendChild(words);
  return entry;
}

function tarvoAddTealHelp() {
  var body = document.getElementById('help-body');
  if (!body || body.querySelector('.help-level[data-level="teal"]')) return;
  var green = body.querySelector('.help-level[data-level="green"]');
  if (!green) return;
  green.parentNode.insertBefore(tarvoTealHelpEntry(green), green.nextSibling);
}

// Adds the teal entry to every drawing of the help drawer (once, however often it is asked).
var tarvoHelpHooked = false;
function tarvoWrapHelpPanel() {
  if (tarvoHelpHooked) return;
  tarvoHelpHooked = true;
  tarvoOn('renderHelpPanel', function () { tarvoAddTealHelp(); });
}

tarvoWrapHelpPanel();
})();
