// The page's copy of the stored state: loading it (following shared entries whose path
// vanished by their folder identity), saving it, the level store, and the levels the rows
// show.
//
// The level a row shows is the program's answer for its path, the very level an AI gets:
// a listed entry carries it (read_directory), a shared entry or any other path is asked
// for with resolve_levels. The page never works a level out itself; it only stores what
// the user chooses. A path that is red whatever is stored (a protected name, a backup copy,
// Tarvo's own file, an excluded path, a link leading elsewhere) carries its reason, and a
// level change for it is refused without storing anything.
//
// Paths are compared exactly as Linux names them: "X.txt" and "x.txt" are two files with
// two levels. Only level keys written on Windows (a drive letter or a backslash) are also
// matched with either separator and in any case, the way that system names files.
(function () {
'use strict';

// Published on window: tarvoHas, tarvoLastSegment, tarvoParentPath, tarvoIsBelow,
//   tarvoIsWindowsKey, tarvoWindowsForm, isExcludedPath, tarvoPolicyForbids, getPermission,
//   isPermissionInherited, tarvoLevelVerdict, tarvoLevelLockText, tarvoAskLevels,
//   tarvoRefreshItemLevels, tarvoRefreshShownLevels, setAmpel, resolveRealPath,
//   getCurrentEntries, tarvoFilterEntries, tarvoGrabScroll, tarvoApplyScroll,
//   removeFolderFromTarvo, loadState, tarvoStateForSave, saveState, tarvoSendOwedSave,
//   tarvoBetweenSaves, tarvoChangeRefused, tarvoChangeWrite, tarvoAnswerCheck,
//   tarvoAskAfterChanges, tarvoWithin, tarvoReadKnows, tarvoReadLearn, tarvoReadSuperseded,
//   tarvoReadTakeBack, tarvoHeldLevels, tarvoOwedSave, tarvoUnsavedLevel, tarvoWhenWritten, tarvoStateLoaded,
//   tarvoStateLoadError, TARVO_PROJECT_PREFIX.
// Variables (assigned below; other files may set them too): tarvoStateLoaded, tarvoStateLoadError,
//   TARVO_PROJECT_PREFIX.
window.tarvoHas = tarvoHas;
window.tarvoLastSegment = tarvoLastSegment;
window.tarvoParentPath = tarvoParentPath;
window.tarvoIsBelow = tarvoIsBelow;
window.tarvoIsWindowsKey = tarvoIsWindowsKey;
window.tarvoWindowsForm = tarvoWindowsForm;
window.isExcludedPath = isExcludedPath;
window.tarvoPolicyForbids = tarvoPolicyForbids;
window.getPermission = getPermission;
window.isPermissionInherited = isPermissionInherited;
window.tarvoLevelVerdict = tarvoLevelVerdict;
window.tarvoLevelLockText = tarvoLevelLockText;
window.tarvoAskLevels = tarvoAskLevels;
window.tarvoRefreshItemLevels = tarvoRefreshItemLevels;
window.tarvoRefreshShownLevels = tarvoRefreshShownLevels;
window.setAmpel = setAmpel;
window.resolveRealPath = resolveRealPath;
window.getCurrentEntries = getCurrentEntries;
window.tarvoFilterEntries = tarvoFilterEntries;
window.tarvoGrabScroll = tarvoGrabScroll;
window.tarvoApplyScroll = tarvoApplyScroll;
window.removeFolderFromTarvo = removeFolderFromTarvo;
window.loadState = tarvoHooked('loadState', loadState, true);
window.tarvoStateForSave = tarvoHooked('tarvoStateForSave', tarvoStateForSave);
window.saveState = saveState;
window.tarvoSendOwedSave = tarvoSendOwedSave;
window.tarvoBetweenSaves = tarvoBetweenSaves;
window.tarvoChangeRefused = tarvoChangeRefused;
window.tarvoChangeWrite = tarvoChangeWrite;
window.tarvoAnswerCheck = tarvoAnswerCheck;
window.tarvoAskAfterChanges = tarvoAskAfterChanges;
window.tarvoWithin = tarvoWithin;
window.tarvoReadKnows = tarvoReadKnows;
window.tarvoReadLearn = tarvoReadLearn;
window.tarvoReadSuperseded = tarvoReadSuperseded;
window.tarvoReadTakeBack = tarvoReadTakeBack;
window.tarvoHeldLevels = tarvoHeldLevels;
window.tarvoOwedSave = tarvoOwedSave;
window.tarvoUnsavedLevel = tarvoUnsavedLevel;
window.tarvoWhenWritten = tarvoWhenWritten;

var tarvoHookedSave = tarvoHooked('saveState', tarvoSaveNow);

window.tarvoStateLoaded = false;
// Why the last loading of the stored state failed; null while it has not failed.
window.tarvoStateLoadError = null;
var tarvoStoredPolicy = null;

window.TARVO_PROJECT_PREFIX = '__project__:';

function tarvoHas(object, key) {
  return object != null && Object.prototype.hasOwnProperty.call(object, key);
}

function tarvoLastSegment(path) {
  var text = String(path).replace(/\/+$/, '');
  var slash = text.lastIndexOf('/');
  return slash >= 0 && slash < text.length - 1 ? text.slice(slash + 1) : text || String(path);
}

// The parent of an absolute path; "/" for a top-level path and null above "/".
function tarvoParentPath(path) {
  var text = String(path);
  if (text === '/' || text.indexOf('/') < 0) return null;
  var trimmed = text.replace(/\/+$/, '');
  var slash = trimmed.lastIndexOf('/');
  if (slash < 0) return null;
  return slash === 0 ? '/' : trimmed.slice(0, slash);
}

function tarvoIsBelow(path, folder) {
  var prefix = folder.charAt(folder.length - 1) === '/' ? folder : folder + '/';
  return path.length > prefix.length && path.slice(0, prefix.length) === prefix;
}

function tarvoIsWindowsKey(key) {
  return /^[A-Za-z]:[\\/]/.test(key) || key.indexOf('\\') >= 0;
}

function tarvoWindowsForm(path) {
  return String(path).replace(/\\/g, '/').replace(/\/+$/, '').toLowerCase();
}

function isExcludedPath(path) {
  var excluded = state.excluded || [];
  return excluded.some(function (entry) {
    return typeof entry === 'string' && entry && (path === entry || tarvoIsBelow(path, entry));
  });
}

// The team policy the state file caches; only an explicit false restricts.
function tarvoPolicyForbids(member) {
  return !!(tarvoStoredPolicy && tarvoStoredPolicy[member] === false);
}

// ---- Calls that are never answered

// How long the page waits for an answer of the program before it gives up on it: a call
// that is never answered (a command stuck behind a hung disk, a lost message) would hold a
// pass, and every pass waiting for the changes it writes, for the rest of the session.
var TARVO_ANSWER_PATIENCE_MS = 20000;

// What tarvoWithin rejects with when it gave up: the program's own "Zeitlimit
// ueberschritten", which the page says in its language.
var TARVO_GIVEN_UP = 'Zeitlimit ueberschritten';

// `promise`, or its rejection with TARVO_GIVEN_UP once the patience is over. An answer
// after that changes nothing: whoever waited has gone on, and its next turn asks again.
function tarvoWithin(promise) {
  return new Promise(function (resolve, reject) {
    var timer = setTimeout(function () { reject(TARVO_GIVEN_UP); }, TARVO_ANSWER_PATIENCE_MS);
    Promise.resolve(promise).then(function (value) {
      clearTimeout(timer);
      resolve(value);
    }, function (error) {
      clearTimeout(timer);
      reject(error);
    });
  });
}

// ---- Answers asked for before a change
//
// The passes that read back what the page's changes write (the stored state every few
// seconds, the paused AI clients, the power pill, the protected files, the apps' tool
// switches) follow one rule: an answer asked for before a change of the page, or while a
// change was still on its way to the file, is older than what the page shows, and taking
// it would undo the change without a word. Every change is counted while it is written
// (tarvoChangeWrite: each save, a save scheduleSave waits with, the pill's and the
// drawers' own commands); a pass takes tarvoAnswerCheck() when it asks and takes the
// answer only while that says it is fresh, else it asks again once the changes are written
// (tarvoAskAfterChanges), or, where asking again would come too late (the backups pass,
// teal.js), merges the answer under the change.
var tarvoChangeCount = 0;
var tarvoChangesUnwritten = 0;
var tarvoWrittenWaiters = [];

// Counts a change that `write` (answering a promise, or a value) stores; until that promise
// settles, or the page's patience with it is over, the change counts as unwritten. Answers
// what `write` answers.
function tarvoChangeWrite(write) {
  tarvoChangeCount += 1;
  tarvoChangesUnwritten += 1;
  var written = function () {
    tarvoChangesUnwritten -= 1;
    if (tarvoChangesUnwritten > 0) return;
    var waiting = tarvoWrittenWaiters;
    tarvoWrittenWaiters = [];
    waiting.forEach(function (wake) { wake(); });
  };
  var sent;
  try {
    sent = Promise.resolve(write());
  } catch (error) {
    written();
    throw error;
  }
  tarvoWithin(sent).then(written, written);
  return sent;
}

// Taken by a pass right before it asks: a function that says whether the answer may still
// go into the page (no change since, none unwritten then).
function tarvoAnswerCheck() {
  var count = tarvoChangeCount;
  var clean = tarvoChangesUnwritten === 0;
  return function () { return clean && tarvoChangeCount === count; };
}

// Asks with `ask` (answering a promise) once every change is written, and again for as long
// as a change came between asking and the answer; resolves to the first answer that no
// change of the page is newer than (a failure of `ask`, or no answer within the patience,
// goes to the caller).
function tarvoAskAfterChanges(ask) {
  var settled = tarvoChangesUnwritten === 0 ? Promise.resolve()
    : new Promise(function (wake) { tarvoWrittenWaiters.push(wake); });
  return settled.then(function () {
    var fresh = tarvoAnswerCheck();
    return tarvoWithin(ask()).then(function (answer) {
      return fresh() ? answer : tarvoAskAfterChanges(ask);
    });
  });
}

// ---- What the page last read of the shared entries, projects and exclusions
//
// The program keeps what the state file gained since the page last read it (a backup
// folder the backup step registered, a path added to a project, an exclusion an AI's move
// carried to the moved file's new place) and leaves out what the page no longer holds of
// what it read: each save sends that reading along ("lastRead").
// The page knows an entry once it read it from the file, took it in, or sent it; an entry
// it knows and no longer holds, the user took out. A reading of the file that no change of
// the page is newer than supersedes what the page knew: what the file no longer holds is
// forgotten, so a path the user took out and the program adds again later is the
// program's again. Shared entries are known by path, a project's paths by its id and path;
// paths are compared as the program's merge compares them (tarvoEntryForm). Exclusions are
// known by their text (the program compares them as its judge does); the page also knows
// the paths the user took back into the app, whose exclusion the file may hold though the
// page never did.
var tarvoRead = { entries: new Map(), projects: new Map(), excluded: new Set() };

// The form in which the page and the program's merge tell two entries apart: a path written
// on Windows in any case and with either separator, any other path exactly, less its
// closing "/"s.
function tarvoEntryForm(path) {
  var text = String(path);
  if (tarvoIsWindowsKey(text)) return tarvoWindowsForm(text);
  var trimmed = text.replace(/\/+$/, '');
  return trimmed || (text ? '/' : '');
}

function tarvoKnownPaths(known, projectId) {
  var paths = known.projects.get(projectId);
  if (!paths) known.projects.set(projectId, paths = new Map());
  return paths;
}

// Adds the shared entries and project paths of `items` (as the file holds them) to `known`.
function tarvoKnowItems(known, items) {
  (Array.isArray(items) ? items : []).forEach(function (item) {
    if (!item || typeof item !== 'object') return;
    if (item.type !== 'project') {
      if (typeof item.path === 'string' && item.path) known.entries.set(tarvoEntryForm(item.path), item.path);
      return;
    }
    if (typeof item.id !== 'string' || !item.id) return;
    var paths = tarvoKnownPaths(known, item.id);
    tarvoTextList(item.folderPaths).forEach(function (member) {
      if (member) paths.set(tarvoEntryForm(member), member);
    });
  });
  return known;
}

// What the page knows now: what it read, and what it holds.
function tarvoReadWithPage() {
  var known = { entries: new Map(tarvoRead.entries), projects: new Map(), excluded: new Set(tarvoRead.excluded) };
  tarvoRead.projects.forEach(function (paths, id) { known.projects.set(id, new Map(paths)); });
  tarvoTextList(state.excluded).forEach(function (path) { known.excluded.add(path); });
  return tarvoKnowItems(known, state.items);
}

// What loadState read: the page knows exactly the file's entries, projects and exclusions.
function tarvoReadTake(items, excluded) {
  tarvoRead = tarvoKnowItems({ entries: new Map(), projects: new Map(), excluded: new Set(tarvoTextList(excluded)) }, items);
}

// Whether the page knows `path`: as a shared entry, or with `projectId` as a path of that
// project.
function tarvoReadKnows(path, projectId) {
  if (projectId === undefined) return tarvoRead.entries.has(tarvoEntryForm(path));
  var paths = tarvoRead.projects.get(projectId);
  return !!paths && paths.has(tarvoEntryForm(path));
}

// The page took `path` in from the file: as a shared entry, or with `projectId` into that
// project.
function tarvoReadLearn(path, projectId) {
  var paths = projectId === undefined ? tarvoRead.entries : tarvoKnownPaths(tarvoRead, projectId);
  paths.set(tarvoEntryForm(path), path);
  tarvoHeldLearn(path, projectId);
  tarvoWrittenStale = true;
}

// `items` and `excluded` of a reading that no change of the page is newer than: what the
// page knew or holds stays known where the file holds it; the rest is forgotten.
function tarvoReadSuperseded(items, excluded) {
  var known = tarvoReadWithPage();
  var kept = { entries: new Map(), projects: new Map(), excluded: new Set() };
  tarvoTextList(excluded).forEach(function (path) { if (known.excluded.has(path)) kept.excluded.add(path); });
  (Array.isArray(items) ? items : []).forEach(function (item) {
    if (!item || typeof item !== 'object') return;
    if (item.type !== 'project') {
      var form = typeof item.path === 'string' && item.path ? tarvoEntryForm(item.path) : null;
      if (form !== null && known.entries.has(form)) kept.entries.set(form, item.path);
      return;
    }
    if (typeof item.id !== 'string' || !known.projects.has(item.id)) return;
    var held = known.projects.get(item.id);
    var paths = tarvoKnownPaths(kept, item.id);
    tarvoTextList(item.folderPaths).forEach(function (member) {
      if (member && held.has(tarvoEntryForm(member))) paths.set(tarvoEntryForm(member), member);
    });
  });
  tarvoRead = kept;
  // What the page took in from the file is no change of the user's (unless a save is owed,
  // whose parts the page still holds unwritten).
  if (tarvoWrittenStale && !tarvoSaveOwed) tarvoTakeWritten(tarvoSaveParts(window.tarvoStateForSave()));
}

// The user took `path` back into the app: an exclusion of it that the file holds is one the
// page knows, so its save leaves it out.
function tarvoReadTakeBack(path) {
  tarvoRead.excluded.add(path);
}

// The page's last reading as the save sends it: every shared entry and project path it
// knows, those it holds included.
function tarvoReadList() {
  var known = tarvoReadWithPage();
  var list = [];
  known.entries.forEach(function (path) { list.push({ type: 'folder', path: path }); });
  known.projects.forEach(function (paths, id) { list.push({ type: 'project', id: id, folderPaths: Array.from(paths.values()) }); });
  return list;
}

// ---- What the file held as the page last saw it
//
// What the page did not change since the file last held it takes the file's state in the
// program's merge, added or removed: a save the page owed while another writer took a
// share, a project path, an exclusion or a level out (an AI's move carries a level to the
// moved item's new place) does not bring it back. So each save also sends the file as the
// page last saw it ("held" in "lastRead"): as loadState read it, with what the backups pass
// took in, replaced by what a save of the page sent once that save is written. A save
// that failed changes nothing here: what it carried is the page's change still.
var tarvoHeld = null;

// The held form of the page's lists: entries by path, projects with their paths, and copies
// of the exclusions and levels, so that later changes of the page do not reach it.
function tarvoHeldOf(items, excluded, permissions) {
  var held = { items: [], excluded: tarvoTextList(excluded), permissions: Object.assign({}, permissions) };
  (Array.isArray(items) ? items : []).forEach(function (item) {
    if (!item || typeof item !== 'object') return;
    if (item.type === 'project') {
      if (typeof item.id === 'string' && item.id) held.items.push({ type: 'project', id: item.id, folderPaths: tarvoTextList(item.folderPaths) });
    } else if (typeof item.path === 'string' && item.path) {
      held.items.push({ type: item.type === 'file' ? 'file' : 'folder', path: item.path });
    }
  });
  return held;
}

// The page took `path` in from the file, as a shared entry or with `projectId` into that
// project: the file holds it as the page does.
function tarvoHeldLearn(path, projectId) {
  if (!tarvoHeld) return;
  if (projectId === undefined) {
    tarvoHeld.items.push({ type: 'folder', path: path });
    return;
  }
  var project = tarvoHeld.items.find(function (item) { return item.type === 'project' && item.id === projectId; });
  if (!project) tarvoHeld.items.push(project = { type: 'project', id: projectId, folderPaths: [] });
  project.folderPaths.push(path);
}

// The page followed a change the program wrote into the file itself (the window's rename
// carries the levels): `follow(levels)` gives the held levels as the file now holds them.
function tarvoHeldLevels(follow) {
  if (tarvoHeld) tarvoHeld.permissions = follow(tarvoHeld.permissions);
}

// ---- The levels the rows show

// The program's answers for paths asked by name (shared entries, project members, entries
// of listings that carry none), by path: {level, reason, own}. A listed entry carries its own.
var tarvoAskedLevels = new Map();
// Requests for levels are numbered as they are asked; by path, the number of the request
// whose answer the path holds. An answer never replaces one asked for after it: asked for
// before a change of the levels, it would show the level as it stood before the change
// while the program gives the AI the new one.
var tarvoLevelRequests = 0;
var tarvoLevelAnsweredBy = new Map();
// Paths waiting to be asked, and the one timer that asks them together.
var tarvoLevelQueue = new Set();
var tarvoLevelQueueTimer = null;

// A verdict ({level, reason, own}) from a listed entry or an answer of resolve_levels.
function tarvoVerdictFrom(answer) {
  if (!answer || typeof answer.level !== 'string') return null;
  return {
    level: answer.level,
    reason: typeof answer.level_reason === 'string' ? answer.level_reason : '',
    own: answer.level_own === true,
  };
}

// The listed entry of `path` in the listing of its parent folder or of the folder on view.
function tarvoListedEntry(path) {
  var folders = [tarvoParentPath(path), resolveRealPath(state.currentPath)];
  for (var i = 0; i < folders.length; i++) {
    var listing = folders[i] !== null && tarvoHas(state.dirCache, folders[i]) ? state.dirCache[folders[i]] : null;
    if (!Array.isArray(listing)) continue;
    for (var j = 0; j < listing.length; j++) {
      if (listing[j] && listing[j].path === path && typeof listing[j].level === 'string') return listing[j];
    }
  }
  return null;
}

// The program's verdict on `path` ({level, reason, own}), or null while it is not known;
// an unknown path is asked for, and the view is drawn again once the answer came. A
// project's virtual path has the level stored for the project (the program knows no
// projects; choosing it stores the level for each member).
function tarvoLevelVerdict(path) {
  if (typeof path !== 'string' || !path) return null;
  if (path.indexOf(TARVO_PROJECT_PREFIX) === 0) {
    // As the file holds it: a level chosen for the project and not yet written is not the
    // one its members have for an AI.
    var levels = tarvoHeld ? tarvoHeld.permissions : state.permissions;
    var stored = tarvoHas(levels, path) ? levels[path] : null;
    return { level: stored || 'yellow', reason: '', own: stored !== null };
  }
  if (tarvoAskedLevels.has(path)) return tarvoAskedLevels.get(path);
  var entry = tarvoListedEntry(path);
  if (entry) return tarvoVerdictFrom(entry);
  tarvoLevelQueue.add(path);
  if (tarvoLevelQueueTimer === null) {
    tarvoLevelQueueTimer = setTimeout(function () {
      tarvoLevelQueueTimer = null;
      var paths = Array.from(tarvoLevelQueue);
      tarvoLevelQueue.clear();
      tarvoAskLevels(paths).then(function (changed) { if (changed) tarvoRedrawLevels(); });
    }, 0);
  }
  return null;
}

// Asks the program for the levels of `paths`; resolves to true when an answer differs
// from the one the page held. A path whose answer came from a later request keeps it.
function tarvoAskLevels(paths) {
  var wanted = (paths || []).filter(function (path) { return typeof path === 'string' && path; });
  if (!wanted.length) return Promise.resolve(false);
  var request = ++tarvoLevelRequests;
  return tarvoWithin(tarvoInvoke('resolve_levels', { paths: wanted })).then(function (answers) {
    var changed = false;
    wanted.forEach(function (path, i) {
      var verdict = tarvoVerdictFrom(Array.isArray(answers) ? answers[i] : null);
      if (!verdict || tarvoLevelAnsweredBy.get(path) > request) return;
      tarvoLevelAnsweredBy.set(path, request);
      var held = tarvoAskedLevels.get(path);
      if (!held || held.level !== verdict.level || held.reason !== verdict.reason || held.own !== verdict.own) changed = true;
      tarvoAskedLevels.set(path, verdict);
    });
    return changed;
  }, function (error) {
    // The rows keep what they showed; the next change asks again.
    console.error('[TARVO] resolve_levels:', error);
    return false;
  });
}

// Draws the view again with the levels now known; before the start-up's first drawing (an
// empty content area) and while a view is loading nothing, since the drawing that ends the
// loading takes them.
function tarvoRedrawLevels() {
  var area = document.getElementById('content-area');
  if (!area || !area.children.length || area.querySelector(':scope > .loading-state')) return;
  var scroll = tarvoGrabScroll();
  window.renderContent();
  tarvoApplyScroll(scroll);
}

// Asks again for the levels of every shared entry; redraws when one changed.
function tarvoRefreshItemLevels() {
  var paths = getFoldersAndFiles().map(function (item) { return item.path; });
  Array.from(tarvoAskedLevels.keys()).forEach(function (path) {
    if (paths.indexOf(path) >= 0) return;
    tarvoAskedLevels.delete(path);
    // Asked for again where it is shown; an answer to a request older than this one would
    // come back as known and never be asked for again.
    tarvoLevelAnsweredBy.set(path, tarvoLevelRequests + 1);
  });
  return tarvoAskLevels(paths).then(function (changed) {
    if (changed) tarvoRedrawLevels();
    return changed;
  });
}

// After a change of the stored state: the shared entries' levels and the folder on view
// are asked for again, and the view is drawn with the program's answers.
function tarvoRefreshShownLevels() {
  var real = resolveRealPath(state.currentPath);
  var listing = real !== null && tarvoHas(state.dirCache, real) && !tarvoHas(state.dirErrors, real)
    ? Promise.resolve(loadDirectoryContents(real)).catch(function () { /* loadDirectoryContents logged it and keeps it in state.dirErrors for the view */ }) : Promise.resolve();
  var paths = getFoldersAndFiles().map(function (item) { return item.path; });
  return Promise.all([tarvoAskLevels(paths), listing]).then(function () {
    tarvoRedrawLevels();
    renderSidebar();
  });
}

// The text that says why a level cannot be changed, for the reason the program gave.
function tarvoLevelLockText(reason) {
  return reason ? t('level_locked_' + reason) : '';
}

// The level the program gives `path`, the one its row shows; "" while it is not known.
// A project's virtual path shows the level stored for the project.
function getPermission(path) {
  var verdict = tarvoLevelVerdict(path);
  return verdict ? verdict.level : '';
}

// The level the user chose for `path` that the save the page owes has not written, or
// null: its row shows the level the AI gets, as always, and marks the choice as not saved.
function tarvoUnsavedLevel(path) {
  if (!tarvoSaveOwed || !tarvoHeld || typeof path !== 'string') return null;
  var key = path.normalize('NFC');
  var chosen = tarvoHas(state.permissions, key) ? state.permissions[key] : null;
  var written = tarvoHas(tarvoHeld.permissions, key) ? tarvoHeld.permissions[key] : null;
  return chosen !== null && chosen !== written ? chosen : null;
}

// Whether the row of `path` draws its level as inherited: no level is stored for the path
// itself, as the program's resolver looks it up. Unknown or held red: not inherited.
function isPermissionInherited(path) {
  var verdict = tarvoLevelVerdict(path);
  return !!verdict && !verdict.reason && !verdict.own;
}

// Stores `level` for `path` in NFC, drops the other spellings of the same path, gives
// every level stored below it the same level, and for a project's virtual path does the
// same for each of the project's entries.
function tarvoStoreLevel(path, level) {
  var permissions = state.permissions;
  var nfc = String(path).normalize('NFC');
  Object.keys(permissions).forEach(function (key) {
    if (key !== nfc && key.normalize('NFC') === nfc) delete permissions[key];
  });
  permissions[nfc] = level;
  if (nfc.indexOf(TARVO_PROJECT_PREFIX) === 0) {
    var id = nfc.slice(TARVO_PROJECT_PREFIX.length);
    var project = state.items.find(function (item) { return item && item.type === 'project' && item.id === id; });
    (project && project.folderPaths || []).forEach(function (member) {
      if (typeof member !== 'string' || !member) return;
      // A member the program holds red whatever is stored gets nothing stored.
      var verdict = tarvoAskedLevels.get(member);
      if (!(verdict && verdict.reason)) tarvoStoreLevel(member, level);
    });
    return;
  }
  Object.keys(permissions).forEach(function (key) {
    if (tarvoIsBelow(key, nfc)) permissions[key] = level;
  });
}

// Stores the level chosen in the popup for its path, unless the team policy fixes the
// levels or the program holds the path red whatever is stored: then nothing is stored and
// the notice says why. The rows show the program's answers once the save is through.
function setAmpel(level) {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  var path = currentAmpelFilePath;
  if (!path) return Promise.resolve(false);
  if (tarvoPolicyForbids('user_can_change_permissions')) {
    tarvoHideAmpelPopup();
    currentAmpelFilePath = null;
    showToast(t('policy_levels_locked'), true);
    return Promise.resolve(false);
  }
  var known = tarvoLevelVerdict(path);
  var asked = known ? Promise.resolve(known) : tarvoAskLevels([path]).then(function () { return tarvoLevelVerdict(path); });
  return asked.then(function (verdict) {
    tarvoHideAmpelPopup();
    currentAmpelFilePath = null;
    if (verdict && verdict.reason) {
      showToast(tarvoLevelLockText(verdict.reason), true);
      return false;
    }
    tarvoStoreLevel(path, level);
    return Promise.resolve(window.saveState(getAmpelLabels()[level] || level)).then(function () {
      return tarvoRefreshShownLevels();
    }).then(function () { return true; });
  });
}

function resolveRealPath(viewPath) {
  if (!Array.isArray(viewPath) || viewPath.length < 2 || viewPath[0] !== 'Tarvo') return null;
  var entry = getFoldersAndFiles().find(function (item) { return item.name === viewPath[1]; });
  if (!entry) return null;
  if (viewPath.length === 2) return entry.path;
  var base = entry.path.charAt(entry.path.length - 1) === '/' ? entry.path.slice(0, -1) : entry.path;
  return base + '/' + viewPath.slice(2).join('/');
}

function getCurrentEntries() {
  var real = resolveRealPath(state.currentPath);
  if (real === null || !tarvoHas(state.dirCache, real)) return null;
  return state.dirCache[real];
}

function tarvoFilterEntries(entries) {
  if (!Array.isArray(entries)) return [];
  // Thousands of entries and no exclusion: nothing to look at.
  if (!(state.excluded || []).some(function (entry) { return typeof entry === 'string' && entry; })) return entries.slice();
  return entries.filter(function (entry) { return !(entry && isExcludedPath(entry.path)); });
}

function tarvoGrabScroll() {
  var list = document.querySelector('#content-area .file-list');
  var side = document.getElementById('sb-items');
  return { content: list ? list.scrollTop : 0, sidebar: side ? side.scrollTop : 0 };
}

function tarvoApplyScroll(position) {
  if (!position) return;
  var list = document.querySelector('#content-area .file-list');
  var side = document.getElementById('sb-items');
  if (list) list.scrollTop = position.content || 0;
  if (side) side.scrollTop = position.sidebar || 0;
}

function tarvoAsk(text) {
  if (typeof window.tarvoConfirm === 'function') return Promise.resolve(window.tarvoConfirm(text));
  var bridge = window.__TARVO__;
  if (bridge && bridge.dialog) return bridge.dialog.confirm(text).then(function (yes) { return !!yes; }, function () { return false; });
  return Promise.resolve(window.confirm(text));
}

function removeFolderFromTarvo(name) {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  var entry = state.items.find(function (item) {
    return item && item.type !== 'project' && item.name === name;
  });
  if (!entry) return Promise.resolve(false);
  return tarvoAsk(t('confirm_remove_folder', name)).then(function (yes) {
    if (!yes) return false;
    return Promise.resolve(removeItemFromTarvo(entry.path)).then(function () { return true; });
  });
}

// An identity text that carries the birth time of what it names ("linux:<dev>:<hi>:<lo>:
// <s>.<ns>"). Only such an identity may lead a vanished entry to another path: inode
// numbers are reused, and without the birth time an unrelated new folder could take over
// the entry and its levels.
function tarvoIdentityHasBirth(id) {
  return typeof id === 'string' && /^linux:\d+:\d+:\d+:\d+\.\d{9}$/.test(id);
}

// Moves the levels, exclusions and project memberships of `from` and below to `to`.
function tarvoMovePathKeys(from, to) {
  var moved = function (path) {
    if (path === from) return to;
    if (tarvoIsBelow(path, from)) return to + path.slice(from.replace(/\/+$/, '').length);
    return null;
  };
  var permissions = {};
  Object.keys(state.permissions).forEach(function (key) {
    var target = moved(key);
    permissions[target === null ? key : target] = state.permissions[key];
  });
  state.permissions = permissions;
  state.excluded = state.excluded.map(function (path) { var target = moved(path); return target === null ? path : target; });
  state.items.forEach(function (item) {
    if (item.type === 'project' && Array.isArray(item.folderPaths)) {
      item.folderPaths = item.folderPaths.map(function (path) { var target = moved(path); return target === null ? path : target; });
    }
  });
}

// Checks a loaded folder or file on disk: an entry whose path is gone is looked for by its
// identity in the old parent folder. Resolves to true when the entry changed.
function tarvoFollowEntry(entry) {
  return tarvoWithin(tarvoInvoke('check_path', { path: entry.path })).then(function (check) {
    if (check && check.exists) {
      if (entry.folder_id) return false;
      return tarvoWithin(tarvoInvoke('get_folder_id', { path: entry.path })).then(function (answer) {
        entry.folder_id = answer && typeof answer.id === 'string' ? answer.id : null;
        return entry.folder_id !== null;
      });
    }
    if (!tarvoIdentityHasBirth(entry.folder_id)) return false;
    return tarvoWithin(tarvoInvoke('find_renamed_path_by_id', { path: entry.path, folderId: entry.folder_id })).then(function (found) {
      if (!found || found.found !== true || found.renamed !== true || typeof found.new_path !== 'string') return false;
      tarvoMovePathKeys(entry.path, found.new_path);
      entry.path = found.new_path;
      entry.name = typeof found.name === 'string' ? found.name : tarvoLastSegment(found.new_path);
      return true;
    });
  }).catch(function (error) {
    console.error('[TARVO] Eintrag prüfen:', error);
    return false;
  });
}

function tarvoTextList(value) {
  return Array.isArray(value) ? value.filter(function (entry) { return typeof entry === 'string'; }) : [];
}

// Fills the page from the stored state. A change made while the answer was on its way is
// not undone by it: the state is asked for again (tarvoAskAfterChanges).
function loadState() {
  // A save still owed goes first: the reading replaces the page's copy. So does one that
  // the page before this one owed (tarvoTakeBackOwed).
  var back = null;
  return tarvoSendOwedSave().then(tarvoTakeBackOwed).then(function (owed) {
    back = owed;
    return tarvoAskAfterChanges(function () { return tarvoInvoke('load_state'); });
  }).then(function (text) {
    var saved = typeof text === 'string' ? JSON.parse(text) : text;
    if (!saved || typeof saved !== 'object' || Array.isArray(saved)) return false;
    // The owed change is not in the file: the page goes on from where the page before it
    // stood, its last reading of the file included, so that its next save is that page's.
    var lastRead = null;
    if (back) {
      lastRead = back.state.lastRead && typeof back.state.lastRead === 'object' ? back.state.lastRead : {};
      var policy = saved.policy_cache;
      saved = Object.assign({}, saved, back.state);
      saved.policy_cache = policy;
    }
    // As read, before any entry follows its folder to a new path: the old path then counts
    // as taken out by the page, and the save leaves it out.
    if (lastRead) tarvoReadTake(lastRead.items, lastRead.excluded);
    else tarvoReadTake(saved.items, saved.excluded);
    var items = [];
    (Array.isArray(saved.items) ? saved.items : []).forEach(function (item) {
      if (!item || typeof item !== 'object') return;
      if (item.type === 'project') {
        var project = Object.assign({}, item);
        project.name = typeof item.name === 'string' ? item.name : String(item.id || '');
        project.folderPaths = tarvoTextList(item.folderPaths);
        project.kiActive = item.kiActive !== false;
        items.push(project);
        return;
      }
      if (typeof item.path !== 'string' || !item.path) return;
      var entry = Object.assign({}, item);
      entry.type = item.type === 'file' ? 'file' : 'folder';
      entry.name = typeof item.name === 'string' && item.name ? item.name : tarvoLastSegment(item.path);
      entry.kiActive = item.kiActive !== false;
      entry.folder_id = typeof item.folder_id === 'string' ? item.folder_id : null;
      items.push(entry);
    });
    state.items = items;
    state.permissions = {};
    if (saved.permissions && typeof saved.permissions === 'object') {
      Object.keys(saved.permissions).forEach(function (key) {
        if (typeof saved.permissions[key] === 'string') state.permissions[key] = saved.permissions[key];
      });
    }
    state.firstStart = saved.firstStart !== false;
    state.kiConnected = saved.kiConnected === true;
    state.connectedApps = tarvoTextList(saved.connectedApps);
    state.disabledKi = tarvoTextList(saved.disabledKi);
    state.excluded = tarvoTextList(saved.excluded);
    // As read, before an entry follows its folder: the old path is then one the page moved.
    tarvoHeld = tarvoHeldOf(items, state.excluded, state.permissions);
    if (lastRead) tarvoHeld = lastRead.held && typeof lastRead.held === 'object' ? lastRead.held : null;
    if (saved.profile && typeof saved.profile === 'object') Object.assign(state.profile, saved.profile);
    if (typeof saved.gptUrlEingetragen === 'string' || typeof saved.gptUrlEingetragen === 'boolean') state.gptUrlEingetragen = saved.gptUrlEingetragen;
    if (typeof saved.tooltipsEnabled === 'boolean') state.tooltipsEnabled = saved.tooltipsEnabled;
    try {
      tarvoStoredPolicy = typeof saved.policy_cache === 'string' && saved.policy_cache ? JSON.parse(saved.policy_cache) : null;
    } catch (e) {
      tarvoStoredPolicy = null;
    }
    tarvoTakeWritten(tarvoSaveParts(window.tarvoStateForSave()));
    if (back) {
      tarvoSaveOwed = { error: back.cause, parts: back.parts, number: 0, sent: back.sent };
      window.tarvoSaveNotice(tarvoSaveOwed);
      tarvoTellOwed();
    }
    var local = items.filter(function (item) { return item.type !== 'project' && !item.cloud; });
    return local.reduce(function (chain, entry) {
      return chain.then(function (changed) {
        return tarvoFollowEntry(entry).then(function (now) { return changed || now; });
      });
    }, Promise.resolve(false)).then(function (changed) {
      tarvoStateLoaded = true;
      // A followed entry is stored before its folder is listed, so that the listing's
      // levels are those of the stored state.
      return (changed ? Promise.resolve(window.saveState()) : Promise.resolve()).then(function () {
        return items.some(function (item) { return item.type !== 'project'; });
      });
    });
  }).then(function (loaded) {
    tarvoStateLoadError = null;
    return loaded;
  }, function (error) {
    console.error('[TARVO] loadState:', error);
    tarvoStateLoadError = error;
    return false;
  }).then(function (loaded) {
    tarvoStateLoaded = true;
    return loaded;
  });
}

// What the page before this one owed, once, at the first load of this page: the program
// keeps the state that page's failed save sent (report_unsaved) for as long as it runs. It is
// sent again as it was (its last reading of the file with it, so the program's merge treats
// it as that page's save); written, the reading that follows holds it and the toast says
// so; failed, resolves { state, sent, parts, cause }, which loadState takes in instead of
// the file's copy of the page's state, and the page owes it as its own, with its notice.
var tarvoOwedAsked = false;
function tarvoTakeBackOwed() {
  if (tarvoOwedAsked || tarvoSaveOwed) return Promise.resolve(null);
  tarvoOwedAsked = true;
  return tarvoWithin(tarvoInvoke('owed_save')).then(function (owed) {
    if (!owed || typeof owed.stateJson !== 'string' || !owed.stateJson) return null;
    var before = { text: String(owed.reason || ''), kind: typeof owed.kind === 'string' && owed.kind ? owed.kind : null };
    var state = JSON.parse(owed.stateJson);
    if (!state || typeof state !== 'object' || Array.isArray(state)) return null;
    var parts = tarvoTextList(owed.parts);
    var written = function () {
      tarvoInvoke('report_unsaved', { owed: false, parts: [], reason: '' }).catch(function (error) {
        console.error('[TARVO] report_unsaved:', error);
      });
      return null;
    };
    return tarvoWithin(tarvoInvoke('save_state', { stateJson: owed.stateJson }, { withKind: true })).then(function () {
      showToast(t('toast_saved'));
      return written();
    }, function (error) {
      var cause = tarvoSaveCause(error);
      if (cause.text.indexOf('[POLICY]') >= 0) {
        showToast(cause.text, true);
        return written();
      }
      console.error('[TARVO] saveState:', cause.text);
      return { state: state, sent: owed.stateJson, parts: parts, cause: cause.kind === 'given_up' && before.text ? before : cause };
    });
  }).catch(function (error) {
    console.error('[TARVO] owed_save:', error);
    return null;
  });
}

// ---- A save that did not reach the file
//
// Every AI reads the state file, not the page. A save that fails (another Tarvo process
// holds the file's lock, the disk is full) or is given up leaves a change that the screen
// shows and no AI gets: the page says so (tarvoSaveNotice, save-notice.js) and owes the
// save. The backups pass sends it again at each turn (tarvoSendOwedSave) until one is
// written; each such save is built anew from the page and merged against its last read like
// any other, so it never sends back what the page has let go of since. A refusal by the team
// policy is no such failure: the program wrote what the policy allows, and the refusal is
// said as before. A toast that says a change was made is given to the save (saveState,
// scheduleSave), which shows it once the program answered that the change is written.

// The parts of the page's state the notice names, in the order it names them. The members
// of the AI apps set up are named here; a member no part names belongs to the settings.
var TARVO_SAVE_PARTS = ['levels', 'shares', 'projects', 'ki', 'settings'];
var TARVO_KI_MEMBERS = ['kiConnected', 'connectedApps', 'disabledKi', 'gptUrlEingetragen'];

// The page's state as last written or read, by part (null before the first load), and
// whether the backups pass took something in since (which the next reading that no change
// is newer than takes into it).
var tarvoWrittenParts = null;
var tarvoWrittenStale = false;
// Saves are numbered as they are sent: answers may come in another order, and only a save
// sent after a failed one carries all that one carried.
var tarvoSavesSent = 0;
var tarvoNewestWritten = 0;
// The failed save the page owes while no save sent after it has been written: { error,
// parts, number, sent }, the parts being those that differ from what was last written, the
// error { text, kind } (tarvoSaveCause), and the state text the newest failed save sent.
var tarvoSaveOwed = null;

// `out` (the state as the save sends it) cut into the parts: part -> its text.
function tarvoSaveParts(out) {
  var parts = { levels: {}, shares: [], projects: [], ki: {}, settings: {} };
  Object.keys(out).forEach(function (key) {
    if (key === 'lastRead' || key === 'firstStart') return;
    if (key === 'items') {
      (Array.isArray(out.items) ? out.items : []).forEach(function (item) {
        (item && item.type === 'project' ? parts.projects : parts.shares).push(item);
      });
    } else if (key === 'permissions' || key === 'excluded') {
      parts.levels[key] = out[key];
    } else {
      parts[TARVO_KI_MEMBERS.indexOf(key) >= 0 ? 'ki' : 'settings'][key] = out[key];
    }
  });
  Object.keys(parts).forEach(function (name) { parts[name] = JSON.stringify(parts[name]); });
  return parts;
}

function tarvoTakeWritten(parts) {
  tarvoWrittenParts = parts;
  tarvoWrittenStale = false;
}

// Save `number` of `parts` was written, the file now holding `held` as the page sees it: an
// owed save sent before it is made good and its notice goes. True when one was.
function tarvoSaveWritten(number, parts, held) {
  if (number <= tarvoNewestWritten) return false;
  tarvoNewestWritten = number;
  tarvoTakeWritten(parts);
  tarvoHeld = held;
  if (!tarvoSaveOwed || tarvoSaveOwed.number > number) return false;
  tarvoSaveOwed = null;
  window.tarvoSaveNotice(null);
  tarvoTellOwed();
  tarvoOwedWaiters.splice(0).forEach(function (fn) { fn(); });
  return true;
}

// `fn` runs once the page owes no save: at once when it owes none, else when the owed save
// is written.
var tarvoOwedWaiters = [];
function tarvoWhenWritten(fn) {
  if (!tarvoSaveOwed) fn();
  else tarvoOwedWaiters.push(fn);
}

// Why a save failed, as { text, kind }: the text the program (or the bridge) gave, and
// the kind of failure the program names in its answer ("busy" for the state lock that
// another process held past the wait, "no_space" for a full disk or quota; null for the
// rest), or "given_up" when the page stopped waiting. The kind is what tells the causes
// apart: the text may hold the system's words in the system's language.
function tarvoSaveCause(error) {
  if (error === TARVO_GIVEN_UP) return { text: String(error), kind: 'given_up' };
  if (error && typeof error === 'object' && typeof error.message === 'string') {
    return { text: error.message, kind: typeof error.kind === 'string' ? error.kind : null };
  }
  return { text: String(error), kind: null };
}

// Save `number` of `parts` failed for `cause` (tarvoSaveCause): unless a save sent after it
// is written already, the page owes it, and the notice names what is not written, the parts
// of an earlier failure included. A save given up says nothing of why the program did not
// answer, which is most often what kept the one before from being written (a save waiting
// for a lock that another process holds): the cause last known stands until the program
// names another.
function tarvoSaveFailed(number, cause, parts, sent) {
  if (number <= tarvoNewestWritten) return;
  var before = tarvoSaveOwed || { parts: [], number: 0, error: null, sent: '' };
  var changed = TARVO_SAVE_PARTS.filter(function (name) {
    return before.parts.indexOf(name) >= 0 || (tarvoWrittenParts !== null && tarvoWrittenParts[name] !== parts[name]);
  });
  var known = cause.kind === 'given_up' && before.error ? before.error : cause;
  tarvoSaveOwed = {
    error: known, parts: changed, number: Math.max(before.number, number), sent: number >= before.number ? sent : before.sent,
  };
  window.tarvoSaveNotice(tarvoSaveOwed);
  tarvoTellOwed();
}

// The failed save the page owes ({ error, parts }), or null.
function tarvoOwedSave() {
  return tarvoSaveOwed;
}

// The program hears what the page owes whenever that changes: while a save is owed, quitting
// the app asks the page first (quit-ask.js), and the program keeps the state the save sent,
// which it sends itself when the page cannot (it stopped answering, the app is ended) and
// gives back to a page loaded again (tarvoTakeBackOwed).
var tarvoOwedTold = JSON.stringify(null);
function tarvoTellOwed() {
  var owed = tarvoSaveOwed;
  var report = {
    owed: !!owed, parts: owed ? owed.parts : [], reason: owed ? String(owed.error.text) : '',
    kind: owed && owed.error.kind ? owed.error.kind : '', stateJson: owed ? owed.sent || '' : '',
  };
  var text = JSON.stringify(report);
  if (text === tarvoOwedTold) return;
  tarvoOwedTold = text;
  tarvoInvoke('report_unsaved', report).catch(function (error) {
    // Unheard, the app quits without asking, as it did before the page could tell it.
    console.error('[TARVO] report_unsaved:', error);
    tarvoOwedTold = null;
  });
}

// While a failed save is owed, sends the page's state again as any save; resolves true once
// it is written, false when none was owed or it failed again (the notice stays).
function tarvoSendOwedSave() {
  if (!tarvoSaveOwed) return Promise.resolve(false);
  return Promise.resolve(window.saveState()).then(function (saved) {
    return saved === true;
  }, function (error) {
    // Not sent at all (a hook failed): it stays owed, and the next turn sends it again.
    console.error('[TARVO] saveState:', error);
    return false;
  });
}

// The page state as the save sends it: everything but the view and the listings.
function tarvoStateForSave() {
  var out = {};
  Object.keys(state).forEach(function (key) {
    if (key === 'currentPath' || key === 'dirCache' || key === 'dirErrors') return;
    out[key] = state[key];
  });
  out.firstStart = false;
  out.lastRead = { items: tarvoReadList(), excluded: Array.from(tarvoReadWithPage().excluded) };
  if (tarvoHeld) out.lastRead.held = tarvoHeld;
  return out;
}

// True, after saying so, while the stored state is not loaded (still loading, or it could not
// be read): the page then holds none of it and its save stores nothing, so a change would be
// shown and then lost (or, after a failure, dropped by the next load without a word). Every
// change that the save stores asks this first, before anything in the page moves; the
// failure view and its retry stay until a load succeeds.
function tarvoChangeRefused() {
  if (tarvoStateLoaded !== true) {
    showToast(t('state_change_loading'));
    return true;
  }
  if (!tarvoStateLoadError) return false;
  showToast(t('state_change_refused', t('retry')), true);
  return true;
}

// ---- Changes of the disk whose records the program writes itself
//
// The window's rename writes what protects the new name into the state file itself (the
// program carries the levels, exclusions and backup records before it renames, and lets
// those of the old name go once it has), and the page then follows it in its own copy. A
// save built from the page before it followed would bring the old name's levels back, and
// its levels win over the file's: such a change runs only once every save sent before it
// is answered, and a save asked for while it runs is built once it has settled, from the
// page as the change left it.
var tarvoSavesOut = new Set();
var tarvoSavesHeldBy = null;

// Runs `change` (answering a promise) between saves as said above; answers what it answers.
function tarvoBetweenSaves(change) {
  var before = tarvoSavesHeldBy || Promise.resolve();
  var run = before.then(function () { return Promise.all(Array.from(tarvoSavesOut)); }).then(function () {
    return change();
  });
  var held = run.then(function () {}, function () { /* the caller hears the failure from `run` */ });
  tarvoSavesHeldBy = held;
  held.then(function () { if (tarvoSavesHeldBy === held) tarvoSavesHeldBy = null; });
  return run;
}

// The save inside the hooks of "saveState", counted as a change on its way to the file until
// it is through (tarvoChangeWrite), also where a hook holds it back or takes it over, or a
// change of the disk holds it until it has settled (tarvoBetweenSaves).
function saveState() {
  var self = this;
  var args = arguments;
  return tarvoChangeWrite(function () {
    var send = function () {
      var sent = Promise.resolve(tarvoHookedSave.apply(self, args));
      var out = sent.then(function () {}, function () { /* its caller hears the failure from `sent` */ });
      tarvoSavesOut.add(out);
      out.then(function () { tarvoSavesOut.delete(out); });
      return sent;
    };
    return tarvoSavesHeldBy ? tarvoSavesHeldBy.then(send) : send();
  });
}

// Sends the state; afterwards the shared entries' levels are asked for again, since the
// save may have changed them (an entry added or renamed, an exclusion, a refused level).
// `said` (optional) is the toast of the change the save carries, shown once the program
// answered that it is written; a save that is not written says so itself (the notice, or
// the policy's refusal).
function tarvoSaveNow(said) {
  if (!tarvoStateLoaded) return Promise.resolve(false);
  // After a failed load the page holds none of the stored shares: a save would write that
  // nothing is shared. It waits for a load that succeeds (the content area offers it).
  if (tarvoStateLoadError) {
    console.error('[TARVO] saveState: not saved, the stored state could not be loaded');
    return Promise.resolve(false);
  }
  var out = window.tarvoStateForSave();
  var sent = JSON.stringify(out);
  var parts = tarvoSaveParts(out);
  var held = tarvoHeldOf(out.items, out.excluded, out.permissions);
  var number = ++tarvoSavesSent;
  var owedBefore = tarvoSaveOwed !== null;
  // What this save sends the page knows from now on: once it is out again, the user took it out.
  tarvoRead = tarvoReadWithPage();
  return tarvoWithin(tarvoInvoke('save_state', { stateJson: sent }, { withKind: true })).then(function (answer) {
    // An owed save written at last: the toast takes the notice's place.
    var madeGood = tarvoSaveWritten(number, parts, held);
    if (typeof said === 'string') showToast(said);
    else if (madeGood) showToast(t('toast_saved'));
    // The stored file was damaged (another program cut or broke it) and was set aside
    // before this save replaced it: the user learns where its text lies.
    if (answer && typeof answer.corrupt_copy === 'string') tarvoNotice({ message: t('state_damaged_set_aside'), detail: answer.corrupt_copy });
    return true;
  }, function (error) {
    var cause = tarvoSaveCause(error);
    if (cause.text.indexOf('[POLICY]') >= 0) {
      // Written, less what the policy refused; the page still holds that and its next save
      // asks for it again, so the file is not taken to hold it.
      tarvoSaveWritten(number, parts, tarvoHeld);
      showToast(cause.text, true);
    } else {
      console.error('[TARVO] saveState:', cause.text);
      tarvoSaveFailed(number, cause, parts, sent);
    }
    return false;
  }).then(function (saved) {
    // From a failure until a save is written, the rows mark the levels it owes as not saved;
    // once it is, the folder on view is read again for the levels it wrote.
    var refreshed = (tarvoSaveOwed !== null) !== owedBefore ? tarvoRefreshShownLevels() : tarvoRefreshItemLevels();
    return refreshed.then(function () { return saved; });
  });
}
})();
