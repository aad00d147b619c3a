// The main page's core: the debounced save, navigation with its history and breadcrumb,
// the three views (overview, shared folder, project), the level button and popup, the
// status bar, the toast, the drawers, the fixed texts and the first-start hints. Every
// redraw rebuilds its region from `state`; outside texts pass through htmlText/pathAttr.
(function () {
'use strict';

// Published on window: scheduleSave, renderAll, navigateTo, navigate, goBack, goForward, goUp,
//   updateNavButtons, tarvoClickIsNavigation, _nav, _navProj, updateBreadcrumb, _retryListing,
//   _retryStateLoad, renderContent, tarvoAddRows, getAmpelLabels, _showAmpel,
//   tarvoHideAmpelPopup, showAmpelPopup, renderAmpelPopup, tarvoStatusTexts,
//   tarvoSharesUnknownText, tarvoWriteStatus, updateStatus, showToast, openPanel, closePanel,
//   renderI18nElements, showHints, dismissHints, minimizeWindow, toggleMaximize, closeWindow.
// Variables (assigned below; other files may set them too): minimizeWindow, toggleMaximize,
//   closeWindow. The page's head script sets these first, so the buttons work before this loads.
window.scheduleSave = scheduleSave;
window.renderAll = tarvoHooked('renderAll', renderAll);
window.navigateTo = tarvoHooked('navigateTo', navigateTo);
window.navigate = tarvoHooked('navigate', navigate);
window.goBack = goBack;
window.goForward = goForward;
window.goUp = goUp;
window.updateNavButtons = updateNavButtons;
window.tarvoClickIsNavigation = tarvoClickIsNavigation;
window._nav = tarvoHooked('_nav', _nav);
window._navProj = _navProj;
window.updateBreadcrumb = updateBreadcrumb;
window._retryListing = _retryListing;
window._retryStateLoad = _retryStateLoad;
window.renderContent = tarvoHooked('renderContent', renderContent);
window.tarvoAddRows = tarvoHooked('tarvoAddRows', tarvoAddRows);
window.getAmpelLabels = tarvoHooked('getAmpelLabels', getAmpelLabels);
window._showAmpel = _showAmpel;
window.tarvoHideAmpelPopup = tarvoHideAmpelPopup;
window.showAmpelPopup = showAmpelPopup;
window.renderAmpelPopup = tarvoHooked('renderAmpelPopup', renderAmpelPopup);
window.tarvoStatusTexts = tarvoHooked('tarvoStatusTexts', tarvoStatusTexts);
window.tarvoSharesUnknownText = tarvoSharesUnknownText;
window.tarvoWriteStatus = tarvoWriteStatus;
window.updateStatus = updateStatus;
window.showToast = showToast;
window.openPanel = tarvoHooked('openPanel', openPanel);
window.closePanel = tarvoHooked('closePanel', closePanel);
window.renderI18nElements = tarvoHooked('renderI18nElements', renderI18nElements);
window.showHints = showHints;
window.dismissHints = dismissHints;
window.minimizeWindow = minimizeWindow;
window.toggleMaximize = toggleMaximize;
window.closeWindow = closeWindow;

// The save scheduleSave holds back: its timer, the promise that settles once that save is
// through, which the changes it carries count as unwritten until (tarvoChangeWrite), and the
// text it is to say once written.
var tarvoDueSave = null;
var tarvoToastTimer = null;
var tarvoListingsLoading = new Set();

// `said` (optional): the toast of the change, which the save says once it is written (the
// last one given before the save runs).
function scheduleSave(said) {
  var due = tarvoDueSave;
  if (due === null) {
    due = tarvoDueSave = { timer: null, through: null, done: null, said: undefined };
    due.through = new Promise(function (resolve) { due.done = resolve; });
  }
  if (typeof said === 'string') due.said = said;
  clearTimeout(due.timer);
  due.timer = setTimeout(function () {
    tarvoDueSave = null;
    // Settled also when the save throws before it answers: the changes it carries would
    // otherwise stay unwritten, and every pass waiting for them would wait for ever.
    try {
      Promise.resolve(saveState(due.said)).then(due.done, due.done);
    } catch (error) {
      due.done();
      throw error;
    }
  }, 500);
  tarvoChangeWrite(function () { return due.through; });
}

function renderAll() {
  renderSidebar();
  window.renderContent();
  updateNavButtons();
  updateStatus();
  window.renderI18nElements();
}

// ---- Navigation

function navigateTo(viewPath) {
  var copy = viewPath.slice();
  navHistory.stack.splice(navHistory.index + 1);
  navHistory.stack.push(copy);
  navHistory.index = navHistory.stack.length - 1;
  return navigate(copy);
}

function navigate(viewPath) {
  state.currentPath = viewPath.slice();
  tarvoKeepView(state.currentPath);
  if (viewPath[0] === 'PROJEKT' || viewPath.length <= 1) {
    renderAll();
    return Promise.resolve();
  }
  for (var length = 2; length <= viewPath.length; length++) {
    var prefix = resolveRealPath(viewPath.slice(0, length));
    if (prefix !== null) expandedPaths.add(prefix);
  }
  var real = resolveRealPath(viewPath);
  if (real === null) {
    renderAll();
    return Promise.resolve();
  }
  if (tarvoHas(state.dirErrors, real)) {
    delete state.dirErrors[real];
    delete state.dirCache[real];
  }
  return Promise.resolve(loadDirectoryContents(real)).catch(function () { /* loadDirectoryContents logged it and keeps it in state.dirErrors for the view */ }).then(function () {
    renderAll();
  });
}

// The open view is kept in the page's session storage, which outlives a reload of the page
// but not its window: when the page's web process ends and the shell loads it again, the
// page opens where it was; a new start opens on the overview. Nothing of it stays past the
// window, so it does not wait for the terms.
var TARVO_VIEW_KEY = 'tarvo_view';

function tarvoKeepView(viewPath) {
  try {
    window.sessionStorage.setItem(TARVO_VIEW_KEY, JSON.stringify(viewPath));
  } catch (e) { /* storage refused: a reload opens on the overview */ }
}

// Opens the kept view once the state is loaded, when its share or project is still there;
// otherwise the overview is kept from now on.
function tarvoReturnToKeptView() {
  var kept = null;
  try {
    kept = JSON.parse(window.sessionStorage.getItem(TARVO_VIEW_KEY));
  } catch (e) { /* unreadable: the overview */ }
  if (!Array.isArray(kept) || kept.length <= 1 || !kept.every(function (part) { return typeof part === 'string'; })) {
    return Promise.resolve();
  }
  var known = kept[0] === 'PROJEKT'
    ? state.items.some(function (item) { return item.type === 'project' && item.id === kept[1]; })
    : resolveRealPath(kept) !== null;
  if (known) return navigateTo(kept);
  tarvoKeepView(state.currentPath);
  return Promise.resolve();
}

function goBack() {
  if (navHistory.index <= 0) return Promise.resolve();
  navHistory.index -= 1;
  return navigate(navHistory.stack[navHistory.index]);
}

function goForward() {
  if (navHistory.index >= navHistory.stack.length - 1) return Promise.resolve();
  navHistory.index += 1;
  return navigate(navHistory.stack[navHistory.index]);
}

function goUp() {
  var v = state.currentPath;
  if (v.length <= 1) return Promise.resolve();
  if (v[0] === 'PROJEKT') return navigateTo(['Tarvo']);
  return navigateTo(v.slice(0, -1));
}

function updateNavButtons() {
  var back = document.getElementById('btn-back');
  var forward = document.getElementById('btn-forward');
  var up = document.getElementById('btn-up');
  if (back) back.disabled = navHistory.index === 0;
  if (forward) forward.disabled = navHistory.index >= navHistory.stack.length - 1;
  if (up) up.disabled = state.currentPath.length <= 1;
}

// A click that ends a selection drag, or one made while text is selected, is no
// navigation.
function tarvoClickIsNavigation() {
  if (tarvoClickGuard.moved) {
    tarvoClickGuard.moved = false;
    return false;
  }
  var selection = window.getSelection ? window.getSelection() : null;
  return !(selection && String(selection).length > 0);
}

function _nav(encodedViewPath) {
  if (!tarvoClickIsNavigation()) return;
  var viewPath;
  try {
    viewPath = JSON.parse(decodeURIComponent(encodedViewPath));
  } catch (e) {
    return;
  }
  if (Array.isArray(viewPath)) navigateTo(viewPath.map(String));
}

function _navProj(encodedId) {
  if (!tarvoClickIsNavigation()) return;
  navigateTo(['PROJEKT', decodeURIComponent(encodedId)]);
}

function updateBreadcrumb() {
  var bar = document.getElementById('breadcrumb');
  if (!bar) return;
  var v = state.currentPath;
  var crumbs = [];
  if (v[0] === 'PROJEKT') {
    var project = state.items.find(function (item) { return item.type === 'project' && item.id === v[1]; });
    crumbs.push({ text: 'Tarvo', target: ['Tarvo'] });
    crumbs.push({ text: project ? project.name : v[1], target: null, project: true });
  } else {
    v.forEach(function (name, index) {
      crumbs.push({ text: name, target: index < v.length - 1 ? v.slice(0, index + 1) : null, project: index === 0 });
    });
  }
  bar.innerHTML = crumbs.map(function (crumb, index) {
    var sep = index > 0 ? '<span class="crumb-sep">›</span>' : '';
    // The title shows a name that the bar had to shorten.
    var title = ' title="' + pathAttr(crumb.text) + '"';
    // Folder names read left to right; "Tarvo" and a project's name go with the page.
    var text = crumb.project ? htmlText(crumb.text) : tarvoLtrHtml(crumb.text);
    if (crumb.target === null) return sep + '<span class="crumb current"' + title + '>' + text + '</span>';
    return sep + '<span class="crumb"' + title + ' onclick="_nav(\'' + encPath(crumb.target) + '\')">' + text + '</span>';
  }).join('');
}

// ---- Content

function tarvoHeaderRow(projectView) {
  return '<div class="file-header"><span></span><span>' + htmlText(t('col_name')) + '</span><span>' +
    (projectView ? '' : htmlText(t('col_modified'))) + '</span><span>' + htmlText(t('col_type')) + '</span><span>' +
    htmlText(t('col_size')) + '</span><span>' + htmlText(t('col_access')) + '</span></div>';
}

function tarvoKiBadge(on) {
  return '<span class="ki-badge' + (on ? ' on' : '') + '" title="' + pathAttr(t(on ? 'tooltip_ki_badge_on' : 'tooltip_ki_badge_off')) +
    '">' + htmlText(t(on ? 'ki_active' : 'ki_off')) + '</span>';
}

// The level button of a row: the program's level for `path` (`listed`, the verdict a
// listing carried, or asked for by path). A path held red whatever is stored says why in
// its tooltip and is never drawn as inherited. A level chosen for the path that a failed
// save has not written changes nothing of that: the button carries a mark, and its tooltip
// names the choice as not saved, until the save is written.
function tarvoAmpelButton(rowIndex, path, listed) {
  var verdict = listed || tarvoLevelVerdict(path);
  var level = verdict ? verdict.level : '';
  var reason = verdict && verdict.reason ? verdict.reason : '';
  var inherited = !!verdict && !reason && !verdict.own;
  var unsaved = window.tarvoUnsavedLevel(path);
  var title = reason ? tarvoLevelLockText(reason) : t('tooltip_ampel');
  if (unsaved) title = t('level_not_saved', window.getAmpelLabels()[unsaved] || unsaved) + '\n\n' + title;
  return '<button class="ampel' + (reason ? ' locked' : '') + (unsaved ? ' unsaved' : '') + '" title="' + pathAttr(title) +
    '" onclick="event.stopPropagation(); _showAmpel(' + rowIndex + ', \'' + encStr(path) + '\', this)"><span class="ampel-sq' +
    (inherited ? ' inherited' : '') + '" data-l="' + pathAttr(level) + '">' + (tarvoLevelIcons[level] || '') + '</span>' +
    (unsaved ? '<span class="ampel-unsaved"></span>' : '') + '</button>';
}

function tarvoRemoveButton(title, handler) {
  return '<button class="row-btn" title="' + pathAttr(title) + '" onclick="event.stopPropagation(); ' + handler + '">' +
    tarvoIconTrash + '</button>';
}

// One list row. `cells` holds markup already escaped by the caller, besides the name: a
// file or folder name, drawn to read left to right, or with `project` a project's name,
// drawn in the page's direction.
function tarvoRow(onclick, cells) {
  return '<div class="file-row' + (cells.folder ? ' is-folder' : '') + '" onclick="' + onclick + '"' +
    (cells.context ? ' oncontextmenu="' + cells.context + '"' : '') + '>' + cells.icon +
    '<span class="fr-name" title="' + pathAttr(cells.name) + '">' + (cells.project ? htmlText(cells.name) : tarvoLtrHtml(cells.name)) + '</span>' +
    '<span class="fr-meta">' + cells.second + '</span><span class="fr-meta">' + htmlText(cells.type) + '</span>' +
    '<span class="fr-meta">' + htmlText(cells.size) + '</span><span class="fr-end">' + cells.end + '</span></div>';
}

function tarvoEntryClick(entry) {
  if (entry.type === 'folder') return '_nav(\'' + encPath(['Tarvo', entry.name]) + '\')';
  return '_openFile(\'' + encStr(entry.path) + '\')';
}

function tarvoOverview() {
  var rows = [];
  state.items.forEach(function (item) {
    if (!item) return;
    var index = rows.length;
    if (item.type === 'project') {
      if (item.parentId) return;
      var count = (item.folderPaths || []).length;
      rows.push(tarvoRow('_navProj(\'' + encStr(item.id) + '\')', {
        icon: '<span class="fr-icon ico-project">' + tarvoTypeIcons.project + '</span>', folder: true,
        context: 'showProjContextMenu(event, \'' + encStr(item.id) + '\')',
        name: item.name, project: true, second: tarvoKiBadge(item.kiActive !== false), type: t('project_type'),
        size: t('st_items', count),
        end: tarvoAmpelButton(index, TARVO_PROJECT_PREFIX + item.id) +
          tarvoRemoveButton(t('tooltip_proj_delete'), 'deleteProject(\'' + encStr(item.id) + '\')'),
      }));
      return;
    }
    if (isInAnyProject(item.path)) return;
    rows.push(tarvoRow(tarvoEntryClick(item), {
      icon: item.type === 'folder' ? '<span class="fr-icon ico-folder">' + tarvoTypeIcons.folder + '</span>' : fileIcon(item.name),
      folder: item.type === 'folder', name: item.name, second: tarvoKiBadge(item.kiActive !== false),
      context: 'showRootContextMenu(event, \'' + encStr(item.name) + '\', \'' + encStr(item.path) + '\')',
      type: item.type === 'folder' ? t('file_folder') : getFileType(tarvoExtension(item.name)), size: '--',
      end: tarvoAmpelButton(index, item.path) +
        tarvoRemoveButton(t('tooltip_remove'), '_removeFolder(decodeURIComponent(\'' + encStr(item.name) + '\'))'),
    }));
  });
  return '<div class="file-list">' + tarvoHeaderRow(false) + rows.join('') + '</div>';
}

// One row of a folder listing; `index` is its place in the listing.
function tarvoFolderRow(viewPath, entry, index) {
  var isDir = entry.entry_type === 'directory';
  return tarvoRow(isDir ? '_nav(\'' + encPath(viewPath.concat([entry.name])) + '\')'
    : '_openFile(\'' + encStr(entry.path) + '\')', {
    icon: isDir ? '<span class="fr-icon ico-folder">' + tarvoTypeIcons.folder + '</span>' : fileIcon(entry.name),
    folder: isDir, name: entry.name, second: htmlText(entry.modified || '--'), type: getFileType(entry),
    size: isDir ? '--' : formatSize(entry.size),
    end: tarvoAmpelButton(index, entry.path, typeof entry.level === 'string'
      ? { level: entry.level, reason: typeof entry.level_reason === 'string' ? entry.level_reason : '', own: entry.level_own === true }
      : null),
    context: 'showFileContextMenu(event, \'' + encStr(entry.name) + '\', ' + isDir + ', \'' + encStr(entry.path) + '\')',
  });
}

// A folder of thousands of entries is drawn as far as the user sees it: entering draws
// the rows one window height can show, then, after that first paint, the rows down to
// one chunk below the list's visible part in small pieces; further ones as the list is
// scrolled. The rows not drawn yet keep their room below the last row (--rows-left), so
// the scroll bar measures the whole folder.
var TARVO_ROW_CHUNK = 200;
var TARVO_ROW_PIECE = 50;
var tarvoRowQueue = { path: null, viewPath: null, entries: [], next: 0 };
// The folder whose list the content area shows (null for any other view).
var tarvoListOnView = null;

// How many rows reach `ahead` rows (one chunk unless given) below the visible part of
// `list`; with no row drawn yet, as many as the window's height can show.
function tarvoRowsToBottom(list, ahead) {
  var row = list && list.querySelector('.file-row');
  if (!row || !row.offsetHeight) return Math.ceil(window.innerHeight / 20);
  return Math.ceil((list.scrollTop + list.clientHeight) / row.offsetHeight) + (ahead === undefined ? TARVO_ROW_CHUNK : ahead);
}

// Adds rows (markup) at the end of a list; the new row elements.
function tarvoAddRows(list, markup) {
  var before = list.children.length;
  list.insertAdjacentHTML('beforeend', markup);
  return Array.prototype.slice.call(list.children, before);
}

function tarvoDrawVisibleRows(ahead) {
  var list = document.querySelector('#content-area .file-list');
  var queue = tarvoRowQueue;
  if (!list || !queue.entries.length) return;
  var wanted = Math.min(tarvoRowsToBottom(list, typeof ahead === 'number' ? ahead : undefined), queue.entries.length);
  if (wanted > queue.next) {
    var markup = '';
    for (var i = queue.next; i < wanted; i++) markup += tarvoFolderRow(queue.viewPath, queue.entries[i], i);
    queue.next = wanted;
    window.tarvoAddRows(list, markup);
  }
  var row = list.querySelector('.file-row');
  if (row) list.style.setProperty('--rows-left', (queue.entries.length - queue.next) * row.offsetHeight + 'px');
  else list.style.removeProperty('--rows-left');
}

// After the first paint of a list, the rows below its visible part, a piece per frame
// (after that frame's paint), so the page paints and answers the user in between; stops
// once another list is drawn.
function tarvoDrawRowsAhead(queue, ahead) {
  requestAnimationFrame(function () {
    setTimeout(function () {
      if (tarvoRowQueue !== queue || ahead > TARVO_ROW_CHUNK) return;
      tarvoDrawVisibleRows(ahead);
      if (queue.next < queue.entries.length) tarvoDrawRowsAhead(queue, ahead + TARVO_ROW_PIECE);
    }, 0);
  });
}

function tarvoFolderView(viewPath) {
  var real = resolveRealPath(viewPath);
  if (real === null) return '<div class="empty-state"><h3>' + htmlText(t('path_not_found')) + '</h3></div>';
  if (tarvoHas(state.dirErrors, real)) {
    return '<div class="error-state"><span class="err-icon">' + tarvoIconWarn + '</span><h3>' + htmlText(t('load_error_title')) +
      '</h3><div class="error-text">' + htmlText(tarvoErrorText(state.dirErrors[real])) + '</div><button class="btn" onclick="_retryListing(\'' +
      encStr(real) + '\')">' + tarvoIconRetry + htmlText(t('retry')) + '</button></div>';
  }
  if (!tarvoHas(state.dirCache, real)) {
    if (!tarvoListingsLoading.has(real)) {
      tarvoListingsLoading.add(real);
      Promise.resolve(loadDirectoryContents(real)).catch(function () { /* loadDirectoryContents logged it and keeps it in state.dirErrors for the view */ }).then(function () {
        tarvoListingsLoading.delete(real);
        window.renderContent();
        updateStatus();
      });
    }
    return tarvoLoadingView();
  }
  var entries = tarvoFilterEntries(state.dirCache[real]);
  if (!entries.length) {
    return '<div class="empty-state"><h3>' + htmlText(t('empty_folder_title')) + '</h3><p>' + htmlText(t('empty_folder_text')) + '</p></div>';
  }
  var folders = entries.filter(function (entry) { return entry.entry_type === 'directory'; });
  var files = entries.filter(function (entry) { return entry.entry_type !== 'directory'; });
  var ordered = folders.concat(files);
  // Drawn again, the folder on view gets at once the rows down to where it was scrolled.
  var shown = tarvoListOnView === real ? document.querySelector('#content-area .file-list') : null;
  var atOnce = Math.min(tarvoRowsToBottom(shown), ordered.length);
  var rows = '';
  for (var i = 0; i < atOnce; i++) rows += tarvoFolderRow(viewPath, ordered[i], i);
  tarvoRowQueue.path = real;
  tarvoRowQueue.viewPath = viewPath;
  tarvoRowQueue.entries = ordered;
  tarvoRowQueue.next = atOnce;
  return '<div class="file-list">' + tarvoHeaderRow(false) + rows + '</div>';
}

function tarvoLoadingView() {
  return '<div class="loading-state"><div class="spinner"></div><span>' + htmlText(t('loading')) + '</span></div>';
}

// Loading while the stored state has not answered (a loaded machine may take seconds), the
// failure with its retry when it could not be read, else the welcome of a page without shares.
function tarvoNoItemsView() {
  if (tarvoStateLoaded !== true) return tarvoLoadingView();
  if (tarvoStateLoadError) {
    return '<div class="error-state"><span class="err-icon">' + tarvoIconWarn + '</span><h3>' + htmlText(t('state_load_failed')) +
      '</h3><div class="error-text">' + htmlText(tarvoErrorText(tarvoStateLoadError)) + '</div><button class="btn" onclick="_retryStateLoad()">' +
      tarvoIconRetry + htmlText(t('retry')) + '</button></div>';
  }
  return '<div class="welcome-state"><h2>' + htmlText(t('welcome_title')) + '</h2><p>' + htmlText(t('welcome_text')) + '</p></div>';
}

function _retryStateLoad() {
  tarvoStateLoaded = false;
  tarvoStateLoadError = null;
  renderAll();
  return tarvoLoadShares();
}

function _retryListing(encodedPath) {
  var real = decodeURIComponent(encodedPath);
  delete state.dirCache[real];
  delete state.dirErrors[real];
  window.renderContent();
}

function tarvoProjectView(id) {
  var project = state.items.find(function (item) { return item.type === 'project' && item.id === id; });
  if (!project) return '<div class="empty-state"><h3>' + htmlText(t('proj_not_found')) + '</h3></div>';
  var head = '<div class="proj-head"><h2 title="' + pathAttr(project.name) + '">' + htmlText(project.name) + '</h2>' +
    '<button class="btn proj-add-btn" title="' + pathAttr(t('proj_add_desc')) + '" onclick="event.stopPropagation(); ' +
    'toggleProjAddMenu(\'' + encStr(project.id) + '\')">' + tarvoIconPlus + ' ' + htmlText(t('proj_add_item')) + '</button></div>';
  var members = getFoldersAndFiles().filter(function (item) {
    return (project.folderPaths || []).indexOf(item.path) >= 0 && !isExcludedPath(item.path);
  });
  if (!members.length) return head + '<div class="proj-empty">' + htmlText(t('proj_no_items')) + '</div>';
  var rows = members.map(function (item, index) {
    return tarvoRow(tarvoEntryClick(item), {
      icon: item.type === 'folder' ? '<span class="fr-icon ico-folder">' + tarvoTypeIcons.folder + '</span>' : fileIcon(item.name),
      folder: item.type === 'folder', name: item.name, second: tarvoKiBadge(item.kiActive !== false),
      context: 'showProjFolderCtx(event, \'' + encStr(project.id) + '\', \'' + encStr(item.path) + '\', \'' + encStr(item.name) + '\')',
      type: item.type === 'folder' ? t('file_folder') : getFileType(tarvoExtension(item.name)), size: '--',
      end: tarvoAmpelButton(index, item.path) + tarvoRemoveButton(t('remove_from_proj_hint'),
        'removeFolderFromProject(\'' + encStr(project.id) + '\', \'' + encStr(item.path) + '\')'),
    });
  });
  return head + '<div class="file-list">' + tarvoHeaderRow(true) + rows.join('') + '</div>';
}

function renderContent() {
  var area = document.getElementById('content-area');
  if (!area) return;
  updateBreadcrumb();
  tarvoFitTypeColumn();
  var v = state.currentPath;
  var html;
  tarvoRowQueue = { path: null, viewPath: null, entries: [], next: 0 };
  if (tarvoSharesUnknownText()) {
    // Loading, or unreadable: what the page holds of the shares is not the stored state.
    html = tarvoNoItemsView();
  } else if (v[0] === 'PROJEKT') {
    html = tarvoProjectView(v[1]);
  } else if (!state.items.length) {
    html = tarvoNoItemsView();
  } else if (v.length === 1) {
    html = tarvoOverview();
  } else {
    html = tarvoFolderView(v);
  }
  area.innerHTML = html;
  tarvoListOnView = tarvoRowQueue.path;
  var list = area.querySelector('.file-list');
  if (list && tarvoRowQueue.next < tarvoRowQueue.entries.length) {
    list.addEventListener('scroll', function () { tarvoDrawVisibleRows(); }, { passive: true });
    tarvoDrawVisibleRows(0);
    tarvoDrawRowsAhead(tarvoRowQueue, TARVO_ROW_PIECE);
  }
  updateDropZone();
}

// ---- Level button and popup

function getAmpelLabels() {
  return {
    red: t('ap_red_label'), yellow: t('ap_yellow_label'), orange: t('ap_orange_label'), green: t('ap_green_label'),
  };
}

function _showAmpel(rowIndex, encodedPath, button) {
  showAmpelPopup(rowIndex, decodeURIComponent(encodedPath), button);
}

function tarvoHideAmpelPopup() {
  var popup = document.getElementById('ap');
  if (popup) popup.classList.remove('show');
}

function showAmpelPopup(rowIndex, path, button) {
  var popup = document.getElementById('ap');
  if (!popup) return;
  if (popup.classList.contains('show') && currentAmpelFilePath === path) {
    tarvoHideAmpelPopup();
    currentAmpelFilePath = null;
    return;
  }
  tarvoHideAmpelPopup();
  currentAmpelFilePath = path;
  var verdict = tarvoLevelVerdict(path);
  var level = verdict ? verdict.level : '';
  var reason = verdict && verdict.reason ? verdict.reason : '';
  popup.querySelectorAll('.ap-opt').forEach(function (option) {
    option.classList.toggle('active', option.getAttribute('data-l') === level);
    if (reason) option.setAttribute('aria-disabled', 'true');
    else option.removeAttribute('aria-disabled');
  });
  // A path held red whatever is stored: the popup says why and changes nothing.
  popup.classList.toggle('locked', !!reason);
  var note = tarvoAmpelNote(popup);
  note.textContent = tarvoLevelLockText(reason);
  note.hidden = !reason;
  window.renderAmpelPopup();

  var saved = { visibility: popup.style.visibility, display: popup.style.display, left: popup.style.left, top: popup.style.top };
  popup.style.visibility = 'hidden';
  popup.style.display = 'block';
  popup.style.left = '0px';
  popup.style.top = '0px';
  var height = popup.offsetHeight;
  var width = popup.offsetWidth;
  Object.assign(popup.style, saved);

  var box = button.getBoundingClientRect();
  // The popup opens towards the row it belongs to: left to right its right edge meets the
  // button's right edge; right to left, where the level column is the first one on the
  // left, its left edge meets the button's left edge, kept 4 pixels inside the window.
  if (getComputedStyle(button).direction === 'rtl') {
    popup.style.left = Math.max(4, Math.min(box.left, window.innerWidth - width - 4)) + 'px';
    popup.style.right = 'auto';
  } else {
    var right = window.innerWidth - box.right;
    if (right < 4 || window.innerWidth - right - width < 0) right = 4;
    popup.style.right = right + 'px';
    popup.style.left = 'auto';
  }
  var top;
  if (window.innerHeight - box.bottom >= height + 8) top = box.bottom + 4;
  else if (box.top >= height + 8) top = box.top - height - 4;
  else top = Math.max(4, window.innerHeight - height - 4);
  popup.style.top = top + 'px';
  popup.classList.add('show');
}

// The popup's line that says why a level cannot be changed, made at first need.
function tarvoAmpelNote(popup) {
  var note = popup.querySelector('.ap-note');
  if (note) return note;
  note = document.createElement('div');
  note.className = 'ap-note';
  note.setAttribute('role', 'note');
  note.hidden = true;
  var title = popup.querySelector('.ap-title');
  if (title && title.nextSibling) popup.insertBefore(note, title.nextSibling);
  else popup.appendChild(note);
  return note;
}

function renderAmpelPopup() {
  var popup = document.getElementById('ap');
  if (!popup) return;
  var title = document.getElementById('ap-title-h');
  if (title) title.textContent = t('ap_title');
  var labels = window.getAmpelLabels();
  popup.querySelectorAll('.ap-opt').forEach(function (option) {
    var level = option.getAttribute('data-l');
    var label = option.querySelector('.ap-label');
    var desc = option.querySelector('.ap-desc');
    var square = option.querySelector('.ap-sq2');
    if (label && labels[level]) label.textContent = labels[level];
    if (desc) desc.textContent = t('ap_' + level + '_desc');
    if (square && !square.firstChild) square.innerHTML = tarvoLevelIcons[level] || '';
  });
}

// ---- Status bar and toast

// The three texts of the status bar's right group: entries of the current listing (the
// shared folders and files in the overview and in projects), how many of those are active,
// and the summed size of every cached listing.
function tarvoStatusTexts() {
  var shared = getFoldersAndFiles();
  var entries = getCurrentEntries();
  var total = shared.length;
  var on = shared.filter(function (item) { return item.kiActive !== false; }).length;
  var bytes = 0;
  Object.keys(state.dirCache).forEach(function (key) {
    (state.dirCache[key] || []).forEach(function (entry) { bytes += Number(entry && entry.size) || 0; });
  });
  var connected = tarvoConnectedNames();
  var texts = {
    'st-conn': connected.length ? connected.join(', ') : t('st_no_ki'),
    'st-files': t('st_items', entries ? entries.length : total),
    'st-active': total === 0 ? t('st_no_folders') : on === 0 ? t('st_no_active')
      : on === total ? t('st_all_active') : t('st_some_active', on, total),
    'st-storage': bytes > 0 ? formatSize(bytes) : '–',
  };
  // No count, no size and no "nothing shared" before the stored state has answered, nor
  // when it could not be read; no connection status before it has answered (the AI apps'
  // handshakes are read after it).
  var unknown = tarvoSharesUnknownText();
  if (unknown) {
    texts['st-files'] = '–';
    texts['st-active'] = unknown;
    texts['st-storage'] = '–';
  }
  if (tarvoStateLoaded !== true) texts['st-conn'] = '';
  return texts;
}

// What the page says of the shares while it cannot know them ('' once it can): loading
// until the stored state has answered, or that it could not be read (also when an earlier
// load had brought shares: they may no longer be those stored, and nothing is saved).
function tarvoSharesUnknownText() {
  if (tarvoStateLoaded !== true) return t('loading');
  if (tarvoStateLoadError) return t('state_load_failed');
  return '';
}

// The AI apps the status bar names as connected: those whose row in the AI drawer says
// "verbunden" (ki-panel.js); without the drawer's code, the apps set up.
function tarvoConnectedNames() {
  if (typeof window.tarvoKiConnectedNames === 'function') return window.tarvoKiConnectedNames();
  return state.kiConnected ? (state.connectedApps || []).slice() : [];
}

function tarvoWriteStatus(texts) {
  Object.keys(texts).forEach(function (id) {
    var element = document.getElementById(id);
    if (element) element.textContent = texts[id];
  });
}

function updateStatus() {
  var texts = window.tarvoStatusTexts();
  tarvoWriteStatus(texts);
  var dot = document.getElementById('st-dot');
  if (dot) dot.className = 'st-dot ' + (tarvoConnectedNames().length ? 'on' : 'off');
}

function showToast(text, isError) {
  var toast = document.getElementById('toast');
  if (!toast) return;
  toast.textContent = String(text == null ? '' : text);
  toast.classList.toggle('error', !!isError);
  toast.classList.add('show');
  if (tarvoToastTimer !== null) clearTimeout(tarvoToastTimer);
  tarvoToastTimer = setTimeout(function () {
    tarvoToastTimer = null;
    toast.classList.remove('show');
  }, isError ? 4000 : 2200);
}

// Closes the toast at once. A toast tells what has just happened in the words of that
// moment; after a change of language it is closed rather than left in the old language
// (the panels, drawn anew, say their own errors in the new one).
function tarvoHideToast() {
  var toast = document.getElementById('toast');
  if (tarvoToastTimer !== null) clearTimeout(tarvoToastTimer);
  tarvoToastTimer = null;
  if (toast) toast.classList.remove('show');
}
tarvoOn('onLangChange', tarvoHideToast);

// ---- Drawers

function openPanel(id) {
  window.closePanel('ki');
  window.closePanel('settings');
  if (id === 'ki') window.renderKiPanel();
  if (id === 'settings') {
    kbEntriesVisible = false;
    renderSettingsPanel();
  }
  var panel = document.getElementById('panel-' + id);
  if (panel) panel.classList.add('open');
}

function closePanel(id) {
  var panel = document.getElementById('panel-' + id);
  if (panel) panel.classList.remove('open');
}

// ---- Fixed texts

var tarvoFixedTexts = [
  ['tb-menu-file', 'menu_file'], ['tb-menu-settings', 'menu_settings'], ['tb-menu-ki', 'menu_ki'], ['tb-menu-help', 'menu_help'],
  ['sb-btn-add', 'sb_add_folder'], ['sb-btn-add-file', 'sb_add_file'], ['sb-btn-ki', 'sb_connect_ki'],
  ['sb-btn-settings', 'sb_settings'], ['sb-btn-add-project', 'sb_add_project'], ['toolbar-add-text', 'toolbar_add'],
  ['sb-back-text', 'sb_overview_hint'], ['modal-close-btn', 'settings_close'], ['settings-close-btn', 'settings_close'],
  ['apps-close-btn', 'settings_close'], ['settings-save-btn', 'settings_save'],
];

function renderI18nElements() {
  tarvoFixedTexts.forEach(function (row) {
    var element = document.getElementById(row[0]);
    if (element) element.textContent = t(row[1]);
  });
}

// ---- First-start hints

function showHints() {
  if (!state.firstStart || document.getElementById('hints-overlay')) return;
  var overlay = document.createElement('div');
  overlay.id = 'hints-overlay';
  overlay.className = 'hints-overlay';
  overlay.innerHTML = '<div class="hints-card"><button class="hints-close" title="' + pathAttr(t('settings_close')) +
    '" onclick="dismissHints()">✕</button><h2>' + htmlText(t('hints_title')) + '</h2><div class="hints-sub">' +
    htmlText(t('hints_subtitle')) + '</div>' +
    '<div class="hint-step" role="button" tabindex="0" onclick="dismissHints(); addFolderToTarvo()"><span class="hint-num">1</span>' +
    '<span class="hint-text"><strong>' + htmlText(t('hints_step1_title')) + '</strong><span>' + htmlText(t('hints_step1_desc')) +
    '</span></span><span class="hint-arrow">›</span></div>' +
    '<div class="hint-step" role="button" tabindex="0" onclick="dismissHints(); openPanel(\'ki\')"><span class="hint-num">2</span>' +
    '<span class="hint-text"><strong>' + htmlText(t('hints_step2_title')) + '</strong><span>' + htmlText(t('hints_step2_desc')) +
    '</span></span></div><button class="hints-skip" onclick="dismissHints()">' + htmlText(t('hints_skip')) + '</button></div>';
  document.body.appendChild(overlay);
  // The first step names the sidebar's button "Ordner in den Tarvo legen": it stands
  // unfolded beside the hints, not hidden in the folded button block.
  window.tarvoOpenSidebarActions();
}

function dismissHints() {
  state.firstStart = false;
  var overlay = document.getElementById('hints-overlay');
  if (overlay) overlay.remove();
  scheduleSave();
}

// ---- Window controls (the head script defined them first; same effect)

function tarvoWindowCall(name) {
  try {
    var bridge = window.__TARVO__;
    var current = bridge && bridge.window ? bridge.window.getCurrent() : null;
    if (current && typeof current[name] === 'function') Promise.resolve(current[name]()).catch(function () { /* a shell without this window call leaves the window as it is */ });
  } catch (e) { /* no bridge */ }
}

function minimizeWindow() { tarvoWindowCall('minimize'); }
function toggleMaximize() { tarvoWindowCall('toggleMaximize'); }
function closeWindow() {
  Promise.resolve(saveState()).catch(function () { /* saveState logged it; the window closes all the same */ }).then(function () { tarvoWindowCall('close'); });
}

// ---- Start-up

(function () {
  var logo = document.querySelector('.tb-logo-img');
  if (logo) {
    logo.src = 'tarvo_logo_titlebar.png';
    logo.removeAttribute('width');
    logo.removeAttribute('height');
    logo.style.cssText = 'height:20px;width:auto;min-width:0;clip-path:none;image-rendering:auto';
  }
})();

document.addEventListener('mousedown', function (e) {
  tarvoClickGuard.x = e.clientX;
  tarvoClickGuard.y = e.clientY;
  tarvoClickGuard.moved = false;
});
document.addEventListener('mousemove', function (e) {
  if (e.buttons && (Math.abs(e.clientX - tarvoClickGuard.x) > 4 || Math.abs(e.clientY - tarvoClickGuard.y) > 4)) {
    tarvoClickGuard.moved = true;
  }
});
document.addEventListener('click', function (e) {
  if (contextMenu) {
    contextMenu.remove();
    contextMenu = null;
  }
  var target = e.target;
  if (!(target && target.closest && target.closest('.proj-add-btn, .proj-add-dd'))) {
    document.querySelectorAll('.proj-add-dd.show').forEach(function (menu) { menu.classList.remove('show'); });
  }
  if (!(target && target.closest && target.closest('.ampel, #ap'))) {
    tarvoHideAmpelPopup();
    currentAmpelFilePath = null;
  }
});
document.addEventListener('keydown', function (e) {
  if (e.key === 'Escape' && contextMenu) {
    contextMenu.remove();
    contextMenu = null;
  }
});

// Loads the stored state, then the shared folders' listings and the shared entries' own
// levels, so that the first drawing shows them, and draws the page.
function tarvoLoadShares() {
  return Promise.resolve(loadState()).then(function (hasEntries) {
    if (!hasEntries) return null;
    return getFolders().reduce(function (chain, folder) {
      return chain.then(function () { return Promise.resolve(loadDirectoryContents(folder.path)).catch(function () { /* loadDirectoryContents logged it and keeps it in state.dirErrors for the view */ }); });
    }, Promise.resolve()).then(function () {
      return tarvoAskLevels(getFoldersAndFiles().map(function (item) { return item.path; }));
    });
  }).then(tarvoReturnToKeptView).then(function () {
    renderAll();
  });
}

// The desktop shell keeps the window off the screen until the page has drawn itself: the
// stored state shown in the language of this start (the terms gate's card written too).
// Until then the root says data-tarvo-drawn="no".
document.documentElement.setAttribute('data-tarvo-drawn', 'no');

document.addEventListener('DOMContentLoaded', function () {
  var toast = document.getElementById('toast');
  if (toast) {
    toast.addEventListener('click', tarvoHideToast);
  }
  initResize();
  initDragDrop();
  // Drawn at once: until the stored state answers, the regions say that it is loading.
  renderAll();
  tarvoLoadShares().then(function () {
    window.renderAmpelPopup();
    // A state that could not be read is no first start: its message stays uncovered.
    if (state.firstStart && !tarvoStateLoadError) setTimeout(showHints, 400);
  }).finally(function () {
    // Also after a failed drawing: the window shows what there is rather than waiting.
    window.tarvoWhenLanguageSet(function () { document.documentElement.setAttribute('data-tarvo-drawn', 'yes'); });
  });
});
})();
