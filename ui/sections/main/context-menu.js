// The context menus: the one open menu (`contextMenu`), opening and placing it, and the
// core's menus of projects, folder contents, a project's entries and the add-to-project
// menu. The shared entry's menu with the disk actions lives in 70-disk.js and opens
// through tarvoOpenMenu like the others.
//
// Names and paths reach a menu's markup only through htmlText, and its handlers only as
// encStr arguments.
(function () {
'use strict';

// Published on window: closeContextMenu, _posCtx, tarvoMenuItem, tarvoOpenMenu, tarvoProjectById,
//   tarvoSharedEntry, showProjContextMenu, showFileContextMenu, showProjFolderCtx,
//   showAddToProjMenu, _copyName, tarvoMenuDivider, tarvoIconOpen, tarvoIconCopy.
// Variables (assigned below; other files may set them too): tarvoMenuDivider, tarvoIconOpen,
//   tarvoIconCopy.
window.closeContextMenu = closeContextMenu;
window._posCtx = _posCtx;
window.tarvoMenuItem = tarvoMenuItem;
window.tarvoOpenMenu = tarvoOpenMenu;
window.tarvoProjectById = tarvoProjectById;
window.tarvoSharedEntry = tarvoSharedEntry;
window.showProjContextMenu = showProjContextMenu;
window.showFileContextMenu = tarvoHooked('showFileContextMenu', showFileContextMenu);
window.showProjFolderCtx = tarvoHooked('showProjFolderCtx', showProjFolderCtx);
window.showAddToProjMenu = showAddToProjMenu;
window._copyName = _copyName;

// Where the last menu was opened: a menu opened from a menu entry takes its place.
var tarvoMenuAt = { x: 0, y: 0 };

function closeContextMenu() {
  if (contextMenu) {
    contextMenu.remove();
    contextMenu = null;
  }
}

// Moves a menu, in the next frame, back inside the window where it would leave it on the
// right or at the bottom, so that it ends 4 pixels inside.
function _posCtx(menu) {
  requestAnimationFrame(function () {
    var box = menu.getBoundingClientRect();
    if (box.right > window.innerWidth) menu.style.left = (window.innerWidth - box.width - 4) + 'px';
    if (box.bottom > window.innerHeight) menu.style.top = (window.innerHeight - box.height - 4) + 'px';
  });
}

// One menu entry; `text` is plain text, `handler` inline code built from encStr arguments.
function tarvoMenuItem(handler, icon, text, extraClass) {
  return '<div class="ctx-item' + (extraClass ? ' ' + extraClass : '') + '"' + (handler ? ' onclick="' + handler + '"' : '') +
    '><span class="ctx-ico">' + icon + '</span>' + htmlText(text) + '</div>';
}

window.tarvoMenuDivider = '<div class="ctx-divider"></div>';

// Opens a menu of `parts` (entry markup) at the pointer, or where the menu that the event
// came from stood; closes the open one first.
function tarvoOpenMenu(event, parts) {
  var fromMenu = !!(event && event.target && event.target.closest && event.target.closest('.ctx-menu'));
  if (event) {
    event.preventDefault();
    event.stopPropagation();
  }
  closeContextMenu();
  if (!fromMenu) tarvoMenuAt = { x: event ? event.clientX : 0, y: event ? event.clientY : 0 };
  var menu = document.createElement('div');
  menu.className = 'ctx-menu';
  menu.innerHTML = parts.join('');
  menu.style.left = tarvoMenuAt.x + 'px';
  menu.style.top = tarvoMenuAt.y + 'px';
  document.body.appendChild(menu);
  contextMenu = menu;
  _posCtx(menu);
  return menu;
}

function tarvoProjectById(id) {
  return state.items.find(function (item) { return item && item.type === 'project' && item.id === id; }) || null;
}

function tarvoSharedEntry(path) {
  return state.items.find(function (item) { return item && item.type !== 'project' && item.path === path; }) || null;
}

window.tarvoIconOpen = '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M9 2.5h4.5V7M13.5 2.5L7.5 8.5M11.5 9.5v4h-9v-9h4" fill="none" stroke="currentColor" stroke-width="1.3" stroke-linecap="round" stroke-linejoin="round"/></svg>';
window.tarvoIconCopy = '<svg viewBox="0 0 16 16" aria-hidden="true"><rect x="5" y="5" width="8.5" height="9" rx="1" fill="none" stroke="currentColor" stroke-width="1.3"/><path d="M3 11V2.5h7.5" fill="none" stroke="currentColor" stroke-width="1.3"/></svg>';
var tarvoMenuIcons = {
  add: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M8 3v10M3 8h10" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"/></svg>',
  remove: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M3 8h10" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"/></svg>',
};

function showProjContextMenu(event, encodedId) {
  var id = '\'' + encStr(decodeURIComponent(encodedId)) + '\'';
  return tarvoOpenMenu(event, [
    tarvoMenuItem('closeContextMenu(); navigateTo([\'PROJEKT\', decodeURIComponent(' + id + ')])', tarvoIconOpen, t('ctx_open')),
    tarvoMenuItem('closeContextMenu(); _addFilesToProjectDirect(' + id + ')', tarvoMenuIcons.add, t('ctx_add_files')),
    tarvoMenuDivider,
    tarvoMenuItem('closeContextMenu(); deleteProject(' + id + ')', tarvoIconTrash, t('ctx_delete_project'), 'danger'),
  ]);
}

// A row of the folder view: a folder opens by navigating into it, a file through the
// system, under the current folder's real path (or the entry's own path where the row
// passes it); both can be renamed and deleted from disk.
function showFileContextMenu(event, encodedName, isFolder, encodedPath) {
  var name = decodeURIComponent(encodedName);
  var folder = resolveRealPath(state.currentPath);
  var path = encodedPath !== undefined ? decodeURIComponent(encodedPath)
    : folder === null ? null : folder.replace(/\/+$/, '') + '/' + name;
  var open;
  if (isFolder === true || isFolder === 'true') {
    open = '_nav(\'' + encPath(state.currentPath.concat([name])) + '\')';
  } else {
    open = path === null ? '' : '_openFile(\'' + encStr(path) + '\')';
  }
  var parts = [
    tarvoMenuItem('closeContextMenu(); ' + open, tarvoIconOpen, t('ctx_open')),
    tarvoMenuItem('closeContextMenu(); _copyName(\'' + encStr(name) + '\')', tarvoIconCopy, t('ctx_copy_name')),
  ];
  return tarvoOpenMenu(event, path === null ? parts : parts.concat(tarvoDiskMenuEntries(path, name, false)));
}

// A row of the project view.
function showProjFolderCtx(event, encodedProjectId, encodedPath, encodedName) {
  var path = decodeURIComponent(encodedPath);
  var entry = tarvoSharedEntry(path);
  var open = entry && entry.type === 'file' ? '_openFile(\'' + encStr(path) + '\')'
    : 'navigateTo([\'Tarvo\', decodeURIComponent(\'' + encStr(decodeURIComponent(encodedName)) + '\')])';
  return tarvoOpenMenu(event, [
    tarvoMenuItem('closeContextMenu(); ' + open, tarvoIconOpen, t('ctx_open')),
    tarvoMenuDivider,
    tarvoMenuItem('closeContextMenu(); removeFolderFromProject(\'' + encStr(decodeURIComponent(encodedProjectId)) + '\', \'' +
      encStr(path) + '\')', tarvoMenuIcons.remove, t('proj_remove_folder'), 'danger'),
  ].concat(tarvoDiskMenuEntries(path, decodeURIComponent(encodedName), true)));
}

// One entry per project; a project that already holds the path is dimmed, marked " ✓" and
// takes no clicks.
function showAddToProjMenu(event, encodedPath) {
  var path = decodeURIComponent(encodedPath);
  var projects = getProjects();
  if (!projects.length) {
    if (event) {
      event.preventDefault();
      event.stopPropagation();
    }
    closeContextMenu();
    showToast(t('proj_empty'));
    return null;
  }
  return tarvoOpenMenu(event, projects.map(function (project) {
    var holds = (project.folderPaths || []).indexOf(path) >= 0;
    var icon = '<span class="ico-project">' + tarvoTypeIcons.project + '</span>';
    if (holds) return tarvoMenuItem('event.stopPropagation()', icon, project.name + ' ✓', 'ctx-held');
    return tarvoMenuItem('closeContextMenu(); _addFolderToProj(\'' + encStr(project.id) + '\', \'' + encStr(path) + '\')',
      icon, project.name);
  }));
}

// Copies a name to the clipboard; where the clipboard refuses, through a hidden selected
// text field. Both ways end in the same toast.
function _copyName(encodedName) {
  var name = decodeURIComponent(encodedName);
  var done = function () { showToast(t('toast_name_copied', name)); };
  var fallback = function () {
    var field = document.createElement('textarea');
    field.value = name;
    field.setAttribute('readonly', '');
    field.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0';
    document.body.appendChild(field);
    field.focus();
    field.select();
    try { document.execCommand('copy'); } catch (e) { /* nothing more to try */ }
    field.remove();
    done();
  };
  var clipboard = navigator.clipboard;
  if (!clipboard || typeof clipboard.writeText !== 'function') {
    fallback();
    return Promise.resolve();
  }
  return clipboard.writeText(name).then(done, fallback);
}
})();
