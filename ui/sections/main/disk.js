// Adding folders and files, folder listings, opening files, and the changes the user makes
// on disk from the window: rename and delete, with the page's state kept in step, plus the
// re-reading of the open folder every 3 seconds and the shared entry's context menu.
(function () {
'use strict';

// Published on window: tarvoErrorText, tarvoErrorParts, tarvoBackendError, tarvoNameOfPath, tarvoFolderIdOf, tarvoTakeBackPath,
//   addFolderToTarvo, addFilesToTarvo, loadDirectoryContents, openFile, _openFile, _removeFolder,
//   showRootContextMenu, tarvoDiskMenuEntries, _renameItem, _deleteFromDisk, tarvoDeleteWatch.
// Variables (assigned below; other files may set them too): tarvoDeleteWatch.
window.tarvoErrorText = tarvoErrorText;
window.tarvoBackendError = tarvoBackendError;
window.tarvoErrorParts = tarvoErrorParts;
window.tarvoNameOfPath = tarvoNameOfPath;
window.tarvoFolderIdOf = tarvoFolderIdOf;
window.tarvoTakeBackPath = tarvoTakeBackPath;
window.addFolderToTarvo = addFolderToTarvo;
window.addFilesToTarvo = addFilesToTarvo;
window.loadDirectoryContents = tarvoHooked('loadDirectoryContents', loadDirectoryContents);
window.openFile = openFile;
window._openFile = tarvoHooked('_openFile', _openFile);
window._removeFolder = tarvoHooked('_removeFolder', _removeFolder);
window.showRootContextMenu = tarvoHooked('showRootContextMenu', showRootContextMenu);
window.tarvoDiskMenuEntries = tarvoDiskMenuEntries;
window._renameItem = _renameItem;
window._deleteFromDisk = _deleteFromDisk;

(function addDiskTexts() {
  var keys = ['ctx_rename', 'ctx_delete_disk', 'ctx_delete_both', 'confirm_delete_disk', 'confirm_rename',
    'toast_rename_failed', 'toast_delete_failed'];
  // Per language: the texts in the order of `keys`; confirm_delete_disk is the warning and
  // the message, joined by a blank line.
  var rows = {
    de: ['Umbenennen', 'Von Festplatte löschen', 'Aus Tarvo und Festplatte löschen', ['Datei/Ordner dauerhaft löschen?', 'Diese Aktion kann NICHT rückgängig gemacht werden!'], 'Neuer Name:', 'Umbenennen fehlgeschlagen', 'Löschen fehlgeschlagen'],
    en: ['Rename', 'Delete from disk', 'Delete from Tarvo and disk', ['Permanently delete from disk?', 'This CANNOT be undone!'], 'New name:', 'Rename failed', 'Delete failed'],
    es: ['Renombrar', 'Eliminar del disco', 'Eliminar de Tarvo y disco', ['¿Eliminar permanentemente?', '¡No se puede deshacer!'], 'Nuevo nombre:', 'Error al renombrar', 'Error al eliminar'],
    fr: ['Renommer', 'Supprimer du disque', 'Supprimer de Tarvo et du disque', ['Supprimer définitivement ?', 'Action irréversible !'], 'Nouveau nom :', 'Échec du renommage', 'Échec de suppression'],
    it: ['Rinomina', 'Elimina dal disco', 'Elimina da Tarvo e disco', ['Eliminare definitivamente?', 'Non reversibile!'], 'Nuovo nome:', 'Rinomina fallita', 'Eliminazione fallita'],
    nl: ['Hernoemen', 'Van schijf verwijderen', 'Uit Tarvo en van schijf', ['Definitief verwijderen?', 'Kan niet ongedaan worden!'], 'Nieuwe naam:', 'Hernoemen mislukt', 'Verwijderen mislukt'],
    pt: ['Renomear', 'Apagar do disco', 'Apagar de Tarvo e disco', ['Apagar permanentemente?', 'Irreversível!'], 'Novo nome:', 'Falha ao renomear', 'Falha ao apagar'],
    pl: ['Zmień nazwę', 'Usuń z dysku', 'Usuń z Tarvo i dysku', ['Usunąć trwale?', 'Nie można cofnąć!'], 'Nowa nazwa:', 'Błąd zmiany nazwy', 'Błąd usuwania'],
    ru: ['Переименовать', 'Удалить с диска', 'Удалить из Tarvo и с диска', ['Удалить навсегда?', 'Невозможно отменить!'], 'Новое имя:', 'Ошибка переименования', 'Ошибка удаления'],
    tr: ['Yeniden adlandır', 'Diskten sil', 'Tarvoden ve diskten sil', ['Kalıcı olarak sil?', 'Geri alınamaz!'], 'Yeni ad:', 'Yeniden adlandırma başarısız', 'Silme başarısız'],
    ja: ['名前変更', 'ディスクから削除', 'Tarvoとディスクから削除', ['完全に削除しますか？', '元に戻せません！'], '新しい名前：', '名前変更失敗', '削除失敗'],
    zh: ['重命名', '从磁盘删除', '从Tarvo和磁盘删除', ['永久删除？', '无法撤销！'], '新名称：', '重命名失败', '删除失败'],
    ko: ['이름 변경', '디스크에서 삭제', 'Tarvo과 디스크에서 삭제', ['영구 삭제?', '되돌릴 수 없습니다!'], '새 이름:', '이름 변경 실패', '삭제 실패'],
    hi: ['नाम बदलें', 'डिस्क से हटाएँ', 'Tarvo और डिस्क से हटाएँ', ['स्थायी हटाएँ?', 'पूर्ववत नहीं!'], 'नया नाम:', 'नाम बदलना विफल', 'हटाना विफल'],
    ar: ['إعادة تسمية', 'حذف من القرص', 'حذف من Tarvo والقرص', ['حذف نهائي؟', 'لا يمكن التراجع!'], 'اسم جديد:', 'فشل التسمية', 'فشل الحذف'],
  };
  var table = {};
  Object.keys(rows).forEach(function (lang) {
    table[lang] = {};
    keys.forEach(function (key, index) {
      var text = rows[lang][index];
      table[lang][key] = Array.isArray(text) ? text.join('\n\n') : text;
    });
  });
  // The toasts after a rename and a delete, the note on a folder shared twice and the toast
  // of a folder shared anew; $1 takes the name (German and English: the text files and below).
  var named = {
    es: ['Renombrado: $1', 'Eliminado: $1', 'Esta carpeta ya está en Tarvo', 'Carpeta añadida: $1'],
    fr: ['Renommé : $1', 'Supprimé : $1', 'Ce dossier est déjà dans Tarvo', 'Dossier ajouté : $1'],
    it: ['Rinominato: $1', 'Eliminato: $1', 'Questa cartella è già in Tarvo', 'Cartella aggiunta: $1'],
    nl: ['Hernoemd: $1', 'Verwijderd: $1', 'Deze map staat al in Tarvo', 'Map toegevoegd: $1'],
    pt: ['Renomeado: $1', 'Eliminado: $1', 'Esta pasta já está no Tarvo', 'Pasta adicionada: $1'],
    pl: ['Zmieniono nazwę: $1', 'Usunięto: $1', 'Ten folder jest już w Tarvo', 'Dodano folder: $1'],
    ru: ['Переименовано: $1', 'Удалено: $1', 'Эта папка уже есть в Tarvo', 'Папка добавлена: $1'],
    tr: ['Yeniden adlandırıldı: $1', 'Silindi: $1', 'Bu klasör zaten Tarvo’de', 'Klasör eklendi: $1'],
    ja: ['名前変更: $1', '削除: $1', 'このフォルダーはすでに Tarvo にあります', 'フォルダーを追加しました: $1'],
    zh: ['已重命名: $1', '已删除: $1', '此文件夹已在 Tarvo 中', '已添加文件夹：$1'],
    ko: ['이름 변경: $1', '삭제됨: $1', '이 폴더는 이미 Tarvo에 있습니다', '폴더 추가됨: $1'],
    hi: ['नाम बदला: $1', 'हटाया: $1', 'यह फ़ोल्डर पहले से Tarvo में है', 'फ़ोल्डर जोड़ा गया: $1'],
    ar: ['تمت إعادة التسمية: $1', 'تم الحذف: $1', 'هذا المجلد موجود بالفعل في Tarvo', 'تمت إضافة المجلد: $1'],
  };
  Object.keys(named).forEach(function (lang) {
    ['toast_renamed', 'toast_deleted_disk', 'toast_folder_exists', 'toast_folder_added'].forEach(function (key, i) {
      table[lang][key] = named[lang][i];
    });
  });
  table.de.toast_folder_exists = 'Dieser Ordner ist bereits im Tarvo';
  table.de.toast_folder_added = function (n) { return 'Ordner hinzugefügt: ' + n; };
  table.de.error_prefix = 'Fehler: ';
  table.en.toast_folder_exists = 'This folder is already in Tarvo';
  table.en.toast_folder_added = function (n) { return 'Folder added: ' + n; };
  table.en.error_prefix = 'Error: ';
  tarvoAddTexts(table);
})();

var tarvoIconPencil = '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M3 13l.6-2.6 7.6-7.6 2 2-7.6 7.6z M9.8 4.2l2 2" fill="none" stroke="currentColor" stroke-width="1.3" stroke-linejoin="round"/></svg>';
var tarvoIconTrashLines = '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M2.5 4.5h11M6 4.5V2.5h4v2M4 4.5l.8 9.5h6.4l.8-9.5M6.8 7v4.5M9.2 7v4.5" fill="none" stroke="currentColor" stroke-width="1.3" stroke-linejoin="round"/></svg>';

// The backend answers its errors in German, and so they stay in its log and in the
// answer. The ones a user meets in the pages are known here by their stable beginnings:
// each row names the page text (key of the page table, its $1, $2, … filled from the
// pattern's groups) that says the same in the page's language. A pattern whose last group
// is named "detail" takes what follows as the error's cause: a known error again (said by
// its own row), or a text from outside (a system's or a server's own message), which stays
// as it is. Details that are the backend's own German and say nothing more are left out
// of the patterns' groups.
var BACKEND_ERRORS = [
  [/^Keine Anmeldedaten für (.+?) eingerichtet: Einstellung (\S+) fehlt/, 'be_no_client_id'],
  [/Erwartete SHA-256 von cloudflared ist nicht gesetzt/, 'be_tunnel_digest_missing'],
  [/Erwartete SHA-256 von cloudflared ist ungueltig/, 'be_tunnel_digest_invalid'],
  [/^Das Cloudflare-Hilfsprogramm konnte nicht geladen werden(?: \(Internetverbindung\?\))?(?:: (?<detail>[\s\S]*))?$/, 'be_tunnel_download'],
  [/^Timeout: Cloudflare Tunnel-URL nicht erhalten/, 'be_tunnel_timeout'],
  [/^Cloudflare Tunnel konnte nicht gestartet werden: (?<detail>[\s\S]*)$/, 'be_tunnel_start'],
  [/^Kein stderr von cloudflared$/, 'be_tunnel_no_output'],
  [/^Hash-Mismatch: erwartet=\w*, tatsaechlich=\w*\. Datei geloescht\.$/, 'be_tunnel_mismatch'],
  [/^Verify-Read fehlgeschlagen: (?<detail>[\s\S]*)$/, 'be_tunnel_unreadable'],
  [/^Konnte cloudflared nicht speichern: (?<detail>[\s\S]*)$/, 'be_tunnel_unsaved'],
  [/^Ungueltige Download-Adresse: ([\s\S]*)$/, 'be_download_address'],
  [/^Remote-Server konnte nicht gestartet werden: (?:beendet, bevor er Verbindungen annahm$|(?<detail>[\s\S]*)$)/, 'be_remote_start'],
  [/^(?:Tunnel|Download|Local-Server)-Worker abgebrochen: (?<detail>[\s\S]*)$/, 'be_worker_stopped'],
  [/^Tarvo-Pfad nicht gefunden: (?<detail>[\s\S]*)$/, 'be_exe_unknown'],
  [/^Policy konnte nicht geladen werden/, 'be_policy_unreadable'],
  [/^Keine Policy-Quelle konfiguriert$/, 'be_policy_no_source'],
  [/^\[POLICY\] Keine Berechtigung durch deine Firma\./, 'be_policy_refused'],
  [/^(?:Update-Server nicht erreichbar|Update-Manifest nicht abrufbar)(?:: (?:Status )?(?<detail>[\s\S]*))?$/, 'be_update_offline'],
  [/^(Update-Manifest |Kein Update für |Update-Adresse muss https)/, 'be_update_manifest'],
  [/^Signaturpruefung fehlgeschlagen/, 'be_update_signature'],
  [/^Download mit unplausibler Groesse: (\d+) Bytes$/, 'be_download_size'],
  [/^Download fehlgeschlagen: HTTP-Status (\d+)$/, 'be_download_status'],
  [/^(?:Download fehlgeschlagen|Download request failed(?: with status)?)(?:: (?<detail>[\s\S]*))?$/, 'be_download_failed'],
  [/^(?:Update konnte nicht gespeichert werden|Neustart fehlgeschlagen)(?:: (?:kein Download-Ordner$|(?<detail>[\s\S]*)$))?/, 'be_update_install'],
  [/^(?:HTTP-Client Fehler: )?HTTP-Client konnte nicht erstellt werden(?:: (?<detail>[\s\S]*))?$/, 'be_http_client'],
  [/^Zeitlimit ueberschritten$/, 'be_time_limit'],
  [/^Verbindung stockt: /, 'be_connection_stalled'],
  [/^Antwort groesser als (\d+) Bytes$/, 'be_answer_too_large'],
  [/^Zu viele Weiterleitungen$/, 'be_too_many_redirects'],
  [/^Nicht unterstuetzte Adresse: ([\s\S]*)$/, 'be_address_unsupported'],
  [/^Anmeldung abgebrochen\.$/, 'be_sign_in_cancelled'],
  [/^OAuth-Timeout/, 'be_sign_in_timeout'],
  [/^OAuth-Server Fehler \(Port (\d+) belegt\?\)/, 'be_port_busy'],
  // Folders and files on disk: listing, opening, renaming, deleting and moving.
  [/^Pfad existiert nicht: ([\s\S]*)$/, 'be_path_missing'],
  [/^Kein Verzeichnis: ([\s\S]*)$/, 'be_not_folder'],
  [/^Konnte Verzeichnis nicht lesen: ([\s\S]*) – (?<detail>[\s\S]*)$/, 'be_folder_unreadable'],
  [/^Konnte Datei nicht öffnen: (?:Oeffnen fehlgeschlagen: )?(?<detail>[\s\S]*)$/, 'be_file_not_opened'],
  [/^Ungültiger Name: ([\s\S]*)$/, 'be_name_invalid'],
  [/^Ziel existiert bereits: ([\s\S]*)$/, 'be_target_exists'],
  [/^Kein übergeordneter Ordner$/, 'be_no_parent'],
  [/^Pfad kann nicht geloescht werden: ([\s\S]*)$/, 'be_path_undeletable'],
  [/^Umbenennen fehlgeschlagen: Die Datei\/der Ordner wird von einem anderen Programm verwendet\.[\s\S]*\nPfad: ([^\n]*)/, 'be_rename_busy'],
  [/^Umbenennen fehlgeschlagen: ([^\n]*)\nPfad: ([\s\S]*)$/, 'be_rename_failed'],
  [/^Quelle existiert nicht: ([\s\S]*)$/, 'be_source_missing'],
  [/^Ziel ist kein Verzeichnis: ([\s\S]*)$/, 'be_target_not_folder'],
  [/^Ordner verschieben zwischen Laufwerken nicht moeglich$/, 'be_move_across'],
  [/^Kopieren: (?<detail>[\s\S]*)$/, 'be_copy_failed'],
  [/^Quelle loeschen: (?<detail>[\s\S]*)$/, 'be_source_not_removed'],
  // A write of the state file (the rename's first step) that found its lock held by another
  // process for too long, or no room left on its disk: the latter only where the system
  // speaks English (its words for ENOSPC and EDQUOT). The save's notice goes by the kind the
  // program names in its answer instead (save-notice.js), whatever the system's language.
  [/^Konnte State nicht speichern: Konnte \S+ nicht sperren: ein anderer Tarvo-Prozess hält \S+ seit \d+ ms; nichts wurde geschrieben$/, 'be_state_locked'],
  [/^Konnte State nicht speichern: (?:No space left on device|Disk quota exceeded)$/, 'be_state_disk_full'],
  // An app's argument or env value sent back as the mask where it stands for nothing stored.
  [/^Bitte gib den Wert für „([\s\S]*)“ ein: \*{8} steht nur für einen schon gespeicherten Wert\.$/, 'be_mask_without_value'],
];

// { text, key, args, detail }: an error as the backend gave it, with the page text's key
// and arguments when it is one of the known ones (key null otherwise), and the text of
// its cause ('' when it names none).
function tarvoBackendError(error) {
  var text = error && typeof error === 'object' && error.message ? String(error.message) : String(error);
  for (var i = 0; i < BACKEND_ERRORS.length; i++) {
    var found = BACKEND_ERRORS[i][0].exec(text);
    if (!found) continue;
    var hasDetail = !!found.groups && Object.prototype.hasOwnProperty.call(found.groups, 'detail');
    return { text: text, key: BACKEND_ERRORS[i][1], args: found.slice(1, hasDetail ? -1 : undefined),
      detail: hasDetail && found.groups.detail ? found.groups.detail : '' };
  }
  return { text: text, key: null, args: [], detail: '' };
}

// { texts, outside }: the page texts of the known errors an error is made of, outermost
// first, and the text from outside it ends with ('' when none). An unknown error is all
// outside.
function tarvoErrorParts(error) {
  var known = tarvoBackendError(error);
  if (!known.key) return { texts: [], outside: known.text };
  var inner = known.detail ? tarvoErrorParts(known.detail) : { texts: [], outside: '' };
  return { texts: [t.apply(null, [known.key].concat(known.args))].concat(inner.texts), outside: inner.outside };
}

// The text to show for an error: a known backend error in the page's language, with its
// detail from outside in brackets; any other error as it is. Asked anew at each drawing,
// so that a shown error follows a change of language.
function tarvoErrorText(error) {
  var parts = tarvoErrorParts(error);
  if (!parts.texts.length) return parts.outside;
  var outside = parts.outside;
  if (outside && document.documentElement.dir === 'rtl') outside = '\u2068' + outside + '\u2069';
  return parts.texts.join(' ') + (outside ? ' (' + outside + ')' : '');
}

// The last non-empty segment of a path, or the whole text ("\" belongs to a name).
function tarvoNameOfPath(path) {
  var parts = String(path).split('/').filter(function (part) { return part !== ''; });
  return parts.length ? parts[parts.length - 1] : String(path);
}

// What stands at `path`, looked at on disk: "folder" or "file"; a name's suffix says
// nothing ("Bericht.2024" may well be a folder). Null when nothing is there.
function tarvoEntryTypeOf(path) {
  return tarvoInvoke('check_path', { path: path }).then(function (check) {
    if (!check || !check.exists) return null;
    return check.is_dir ? 'folder' : 'file';
  });
}

function tarvoFolderIdOf(path) {
  return tarvoInvoke('get_folder_id', { path: path }).then(function (answer) {
    return answer && typeof answer.id === 'string' ? answer.id : null;
  }, function () { return null; });
}

// A path taken (back) into the app: it is no longer excluded, also where the file excludes
// it and the page never did (an AI's move carried the exclusion there).
function tarvoTakeBackPath(path) {
  state.excluded = state.excluded.filter(function (entry) { return entry !== path; });
  tarvoReadTakeBack(path);
}

function addFolderToTarvo() {
  if (tarvoAddingRefused()) return Promise.resolve();
  var name = null;
  return tarvoInvoke('select_folder').then(function (path) {
    if (typeof path !== 'string' || !path) return null;
    if (state.items.some(function (item) { return item && item.path === path; })) {
      showToast(t('toast_folder_exists'));
      return null;
    }
    name = tarvoNameOfPath(path);
    return Promise.resolve(loadDirectoryContents(path)).then(function () {
      return tarvoFolderIdOf(path);
    }).then(function (id) {
      tarvoTakeBackPath(path);
      state.items.push({ type: 'folder', name: name, path: path, kiActive: true, folder_id: id });
      expandedPaths.add(path);
      navigateTo(['Tarvo', name]);
      dismissHints();
      return saveState(t('toast_folder_added', name));
    });
  }).catch(function (error) {
    showToast(t('error_prefix') + tarvoErrorText(error), true);
  });
}

function addFilesToTarvo() {
  if (tarvoAddingRefused()) return Promise.resolve();
  return tarvoInvoke('select_files').then(function (paths) {
    if (!Array.isArray(paths) || !paths.length) return null;
    var added = [];
    return paths.reduce(function (chain, path) {
      return chain.then(function () {
        if (typeof path !== 'string' || !path) return null;
        if (state.items.some(function (item) { return item && item.path === path; })) return null;
        return Promise.all([tarvoEntryTypeOf(path), tarvoFolderIdOf(path)]).then(function (found) {
          if (state.items.some(function (item) { return item && item.path === path; })) return;
          tarvoTakeBackPath(path);
          var entry = { type: found[0] || 'file', name: tarvoNameOfPath(path), path: path, kiActive: true, folder_id: found[1] };
          state.items.push(entry);
          added.push(entry);
        });
      });
    }, Promise.resolve()).then(function () {
      dismissHints();
      renderAll();
      if (!added.length) {
        showToast(t('toast_file_exists'));
        return saveState();
      }
      return saveState(added.length === 1 ? t('toast_file_added', added[0].name) : t('toast_files_added', added.length));
    });
  }).catch(function (error) {
    showToast(t('error_prefix') + tarvoErrorText(error), true);
  });
}

// Reads a folder's listing into the cache under the path as passed; never fails: an error
// is kept as the folder's error text with an empty listing.
// Whether the path lies at or below a shared folder or file of the page.
function tarvoUnderSharedEntry(path) {
  return getFoldersAndFiles().some(function (item) { return _isSubPath(path, item.path); });
}

// A listing that arrives after its shared entry was taken out of the app is not kept; a
// path that was not shared when asked (a folder being added) is kept as it comes. One
// reading per path at a time: asked again meanwhile, the running one answers both.
function loadDirectoryContents(path) {
  var running = tarvoListingsReading.get(path);
  if (running) return running;
  var shared = tarvoUnderSharedEntry(path);
  var reading = tarvoInvoke('read_directory', { path: path, token: '' }).then(function (contents) {
    if (shared && !tarvoUnderSharedEntry(path)) return [];
    state.dirCache[path] = tarvoFilterEntries(contents && contents.entries);
    tarvoKeepToken(path, contents && contents.token);
    delete state.dirErrors[path];
    return state.dirCache[path];
  }, function (error) {
    if (shared && !tarvoUnderSharedEntry(path)) return [];
    state.dirCache[path] = [];
    // The error as the backend gave it: the view says it in the language of its drawing.
    state.dirErrors[path] = error && typeof error === 'object' && error.message ? String(error.message) : String(error);
    console.error('[Tarvo] Ordner nicht lesbar:', state.dirErrors[path]);
    return [];
  }).then(function (entries) {
    tarvoListingsReading.delete(path);
    return entries;
  });
  tarvoListingsReading.set(path, reading);
  return reading;
}

// The folder readings under way, by path.
var tarvoListingsReading = new Map();

// The token the program gave with a folder's listing, by path, with the cached listing it
// belongs to and the exclusions that listing was filtered with. The refresh hands it back
// and hears "unchanged" instead of the same thousands of entries again; a listing that was
// replaced or filtered anew since has no token.
var tarvoListingTokens = new Map();

function tarvoExclusionKey() {
  return (state.excluded || []).join('\n');
}

function tarvoKeepToken(path, token) {
  if (typeof token !== 'string') return tarvoListingTokens.delete(path);
  tarvoListingTokens.set(path, { token: token, listing: state.dirCache[path], excluded: tarvoExclusionKey() });
}

function tarvoHeldToken(path) {
  var held = tarvoListingTokens.get(path);
  var valid = held && held.listing === state.dirCache[path] && held.excluded === tarvoExclusionKey();
  return valid ? held.token : '';
}

function openFile(path) {
  return tarvoInvoke('open_file', { path: path }).catch(function (error) {
    showToast(t('error_prefix') + tarvoErrorText(error), true);
  });
}

function _openFile(encodedPath) {
  return openFile(decodeURIComponent(encodedPath));
}

function _removeFolder(encodedName) {
  return removeFolderFromTarvo(decodeURIComponent(encodedName));
}

// ---- The shared entry's context menu

function showRootContextMenu(event, encodedName, encodedPath) {
  var name = decodeURIComponent(encodedName);
  var path = decodeURIComponent(encodedPath);
  var item = tarvoSharedEntry(path);
  var n = '\'' + encStr(name) + '\'';
  var p = '\'' + encStr(path) + '\'';
  var parts = [];
  if (item && item.type === 'file') parts.push(tarvoMenuItem('closeContextMenu(); _openFile(' + p + ')', tarvoIconOpen, t('ctx_open')));
  parts.push(tarvoMenuItem('closeContextMenu(); _copyName(' + n + ')', tarvoIconCopy, t('ctx_copy_name')));
  if (getProjects().length) {
    parts.push(tarvoMenuItem('showAddToProjMenu(event, ' + p + ')', tarvoTypeIcons.project, t('ctx_add_to_project')));
  }
  parts.push(tarvoMenuDivider);
  parts.push(tarvoMenuItem('_renameItem(' + p + ')', tarvoIconPencil, t('ctx_rename')));
  parts.push(tarvoMenuDivider);
  parts.push(tarvoMenuItem('closeContextMenu(); _removeFolder(' + n + ')', tarvoIconTrash, t('ctx_remove')));
  parts.push(tarvoDeleteEntry(p, n, true));
  return tarvoOpenMenu(event, parts);
}

function tarvoDeleteEntry(p, n, alsoTarvo) {
  return tarvoMenuItem('_deleteFromDisk(' + p + ', ' + n + ', ' + alsoTarvo + ')', tarvoIconTrashLines,
    t(alsoTarvo ? 'ctx_delete_both' : 'ctx_delete_disk'), 'danger');
}

// The rename and delete entries that the menus of the folder view (alsoTarvo false) and of
// project views (alsoTarvo true) end with, for the entry at `path` named `name`.
function tarvoDiskMenuEntries(path, name, alsoTarvo) {
  var p = '\'' + encStr(path) + '\'';
  return [tarvoMenuDivider, tarvoMenuItem('_renameItem(' + p + ')', tarvoIconPencil, t('ctx_rename')),
    tarvoDeleteEntry(p, '\'' + encStr(name) + '\'', !!alsoTarvo)];
}

// ---- Rename

// Paths are compared exactly: on Linux "X.txt" and "x.txt" are two files and "\" is a
// character of a name, so neither case nor separators are folded. Level keys written on
// Windows match the way the level lookup matches them.
function tarvoSameLevelKey(key, path) {
  return key === path || (tarvoIsWindowsKey(key) && tarvoWindowsForm(key) === tarvoWindowsForm(path));
}

// `path` moved along with a rename of `from` to `to`: the new path, or null when `path` is
// neither `from` nor below it.
function tarvoRenamedPath(path, from, to) {
  if (path === from) return to;
  if (tarvoIsBelow(path, from)) return to.replace(/\/+$/, '') + path.slice(from.replace(/\/+$/, '').length);
  return null;
}

function tarvoFollowRename(from, to) {
  var follow = function (path) { var moved = tarvoRenamedPath(path, from, to); return moved === null ? path : moved; };
  var toName = tarvoNameOfPath(to);
  // The item, everything stored for the renamed entry and below it, and the projects'
  // paths follow it, as the program carried them in the stored state: a red file inside a
  // renamed folder stays red under its new path. The old paths are ones the page knows and
  // no longer holds: the save leaves them out.
  state.items.forEach(function (item) {
    if (!item) return;
    if (item.type === 'project') {
      item.folderPaths = (item.folderPaths || []).map(follow);
    } else if (typeof item.path === 'string') {
      if (item.path === from) item.name = toName;
      item.path = follow(item.path);
    }
  });
  // A moved level wins over one the page held at its new path. Where the renamed entry had
  // no level of its own, the one the program gave its new name stands (the level it had,
  // where a level the page holds for that name would give it a laxer one): the page leaves
  // that name out, so its save does not write over it.
  var own = Object.keys(state.permissions).some(function (key) { return tarvoSameLevelKey(key, from); });
  var followLevels = function (levels) {
    var kept = {};
    var moved = {};
    Object.keys(levels).forEach(function (key) {
      var target = tarvoSameLevelKey(key, from) ? to : tarvoRenamedPath(key, from, to);
      if (target !== null) moved[target] = levels[key];
      else if (own || !tarvoSameLevelKey(key, to)) kept[key] = levels[key];
    });
    return Object.assign(kept, moved);
  };
  state.permissions = followLevels(state.permissions);
  // The file holds the levels as the program carried them: the page's are no change of its own.
  tarvoHeldLevels(followLevels);
  state.excluded = state.excluded.map(follow);
  var cache = {};
  Object.keys(state.dirCache).forEach(function (key) {
    (state.dirCache[key] || []).forEach(function (entry) {
      if (!entry || typeof entry.path !== 'string') return;
      if (entry.path === from) entry.name = toName;
      entry.path = follow(entry.path);
    });
    cache[follow(key)] = state.dirCache[key];
  });
  state.dirCache = cache;
}

// The program renames only once the stored state protects the new name (it carries the
// levels, exclusions and backup records itself), and renames nothing when it cannot write
// them; it may first wait for the state file's lock (10 s when another process holds it).
// The name's dialog stays open meanwhile and says that it is at work, and a failure is
// said there whole (a reason such as the lock's does not fit a toast's line), with the
// name to change or the dialog to cancel. The page follows the rename between saves
// (tarvoBetweenSaves), so no save it built before brings the old state back, and its save
// afterwards stores the shared entries and projects that follow the new name too.
function _renameItem(encodedPath) {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  var oldPath = decodeURIComponent(encodedPath);
  var oldName = tarvoNameOfPath(oldPath);
  var rename = function (newName) {
    if (newName === oldName) return Promise.resolve(null);
    return tarvoBetweenSaves(function () {
      return tarvoInvoke('rename_on_disk', { oldPath: oldPath, newName: newName }).then(function (answered) {
        var fresh = String(answered);
        var renamedShare = state.items.find(function (item) { return item && item.type !== 'project' && item.path === oldPath; });
        var shownName = renamedShare ? renamedShare.name : null;
        tarvoFollowRename(oldPath, fresh);
        // A view inside a renamed shared folder keeps showing it under its new name.
        var v = state.currentPath;
        if (shownName !== null && v[0] === 'Tarvo' && v.length > 1 && v[1] === shownName) {
          state.currentPath = ['Tarvo', tarvoNameOfPath(fresh)].concat(v.slice(2));
        }
        return fresh;
      });
    }).catch(function (error) {
      throw tarvoErrorText(error);
    });
  };
  return tarvoPrompt({ message: t('confirm_rename'), defaultValue: oldName, run: rename, busyText: t('rename_busy'),
    failedTitle: t('toast_rename_failed') }).then(function (fresh) {
    closeContextMenu();
    if (fresh === null) return null;
    renderAll();
    showToast(t('toast_renamed', tarvoNameOfPath(fresh)));
    // Levels asked for in the meantime were the program's for the old paths: the view's
    // levels are read again once the new ones are stored.
    return Promise.resolve(saveState()).then(function (saved) {
      return tarvoRefreshShownLevels().then(function () { return saved; });
    });
  });
}

// ---- Delete from disk

// How long the page waits for a background deletion to finish (the deletion itself gives
// up after 30 attempts one second apart), and how often it looks.
window.tarvoDeleteWatch = { limitMs: 33000, everyMs: 250 };

// Resolves true once nothing stands at `path`, false when something still does after
// the limit.
function tarvoWaitUntilGone(path) {
  var until = Date.now() + tarvoDeleteWatch.limitMs;
  var look = function () {
    return tarvoInvoke('check_path', { path: path }).then(function (check) {
      if (!check || !check.exists) return true;
      if (Date.now() >= until) return false;
      return new Promise(function (wake) { setTimeout(wake, tarvoDeleteWatch.everyMs); }).then(look);
    });
  };
  return look();
}

// Changes what the save stores too: the entry leaves the app, or its shared folder is
// switched off for AI clients while the deletion runs.
function _deleteFromDisk(encodedPath, encodedName, alsoTarvo) {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  var path = decodeURIComponent(encodedPath);
  var name = decodeURIComponent(encodedName);
  closeContextMenu();
  var text = t('confirm_delete_disk');
  var split = text.indexOf('\n\n');
  var warning = split >= 0 ? text.slice(0, split) : text;
  var message = split >= 0 ? text.slice(split + 2) : text;
  return tarvoConfirm({ message: message, detail: name, danger: true, warnText: warning }).then(function (yes) {
    if (!yes) return false;
    // The folder on view, taken before the entry leaves the items: a shared folder that
    // goes out of the app no longer resolves afterwards.
    var real = resolveRealPath(state.currentPath);
    var paused = null;
    if (alsoTarvo === true) {
      state.items = state.items.filter(function (item) { return !(item && item.type !== 'project' && item.path === path); });
      state.items.forEach(function (item) {
        if (item && item.type === 'project') item.folderPaths = (item.folderPaths || []).filter(function (p) { return p !== path; });
      });
      Object.keys(state.permissions).forEach(function (key) {
        if (tarvoSameLevelKey(key, path)) delete state.permissions[key];
      });
    } else {
      // The shared folder around the entry is switched off for AI clients until the
      // deletion has finished, so no server process walks the folder meanwhile.
      paused = state.items.find(function (item) {
        return item && item.type !== 'project' && item.kiActive === true && typeof item.path === 'string' && tarvoIsBelow(path, item.path);
      }) || null;
      if (paused) {
        paused.kiActive = false;
        console.log('[Tarvo] Eltern-Ordner temporaer deaktiviert:', paused.name);
      }
    }
    delete state.dirCache[path];
    var parent = tarvoParentPath(path);
    if (parent !== null && Array.isArray(state.dirCache[parent])) {
      state.dirCache[parent] = state.dirCache[parent].filter(function (entry) { return !(entry && entry.path === path); });
    }
    if (real !== null && (real === path || tarvoIsBelow(real, path))) {
      var up = state.currentPath.slice(0, -1);
      state.currentPath = up.length < 2 ? ['Tarvo'] : up;
    }
    renderAll();
    saveState();
    // The toast tells what really happened: the deletion runs in the background after the
    // command has answered, so the page waits until the entry is gone (or the deletion has
    // given up) before it reports, and the paused shared folder stays paused that long.
    return tarvoInvoke('delete_from_disk', { path: path }).then(function () {
      return tarvoWaitUntilGone(path).then(function (gone) {
        if (gone) showToast(t('toast_deleted_disk', name));
        else showToast(t('toast_delete_failed') + t('label_sep') + path, true);
        return gone;
      });
    }, function (error) {
      showToast(t('toast_delete_failed') + t('label_sep') + tarvoErrorText(error), true);
      return false;
    }).then(function (gone) {
      // What is still on disk comes back into the listing.
      if (!gone && parent !== null) delete state.dirCache[parent];
      if (paused) {
        paused.kiActive = true;
        console.log('[Tarvo] Eltern-Ordner reaktiviert:', paused.name);
      }
      renderAll();
      return Promise.resolve(saveState()).then(function () { return gone; });
    });
  });
}

// ---- The open folder is read again 3 seconds after its last reading answered

// Only added, removed and renamed entries and changed levels redraw the view: a change of
// size or time of an existing entry does not. The reading hands back the token of the
// cached listing, so a folder whose names and levels' state are unchanged answers in a few
// bytes; while the window is hidden, or while the folder is being read anyway, a pass
// reads nothing.
function tarvoRowKeysOf(entries) {
  return (entries || []).map(function (entry) {
    return entry ? [entry.name, entry.level, entry.level_own === true, entry.level_reason || ''].join('\u0000') : '';
  }).sort();
}

function tarvoSameRows(before, after) {
  var a = tarvoRowKeysOf(before);
  var b = tarvoRowKeysOf(after);
  return a.length === b.length && a.every(function (key, i) { return key === b[i]; });
}

// One reading at a time: a call while one runs gets that one's promise.
var tarvoRefreshRunning = null;

function tarvoRefreshOpenFolder() {
  if (tarvoRefreshRunning) return tarvoRefreshRunning;
  var v = state && state.currentPath;
  if (!v || v.length < 2 || v[0] === 'PROJEKT') return Promise.resolve(false);
  var real = resolveRealPath(v);
  if (real === null || document.hidden || tarvoListingsReading.has(real)) return Promise.resolve(false);
  // A reading that never answers would stop the re-reads for the session: it is given up
  // (tarvoWithin) and the next turn reads again.
  tarvoRefreshRunning = tarvoWithin(tarvoInvoke('read_directory', { path: real, token: tarvoHeldToken(real) })).then(function (contents) {
    if (contents && contents.unchanged === true) return false;
    var entries = contents && Array.isArray(contents.entries) ? contents.entries : [];
    if (typeof tarvoFilterEntries === 'function') entries = tarvoFilterEntries(entries);
    if (tarvoSameRows(state.dirCache[real], entries)) {
      if (tarvoHas(state.dirCache, real)) tarvoKeepToken(real, contents && contents.token);
      return false;
    }
    var scroll = tarvoGrabScroll();
    state.dirCache[real] = entries;
    tarvoKeepToken(real, contents && contents.token);
    delete state.dirErrors[real];
    renderAll();
    tarvoApplyScroll(scroll);
    return true;
  }).catch(function () { return false; }).then(function (changed) {
    tarvoRefreshRunning = null;
    return changed;
  });
  return tarvoRefreshRunning;
}

function tarvoRefreshAfterPause() {
  setTimeout(function () { tarvoRefreshOpenFolder().then(tarvoRefreshAfterPause); }, 3000);
}

(function startFolderRefresh() {
  var looks = 0;
  var wait = setInterval(function () {
    var bridge = window.__TARVO__;
    if (bridge && bridge.core && typeof bridge.core.invoke === 'function') {
      clearInterval(wait);
      tarvoRefreshAfterPause();
    } else if (++looks >= 31) {
      clearInterval(wait);
    }
  }, 200);
})();
})();
