// The sidebar: the tree of shared folders, single files and projects in the user's order,
// its clicks, the AI switch of every entry, the drop zone below the content, the
// collapsible button block and the width handle.
//
// Nodes carry their entry's index in `state.items` (data-item-idx) and a project its id
// URI-encoded (data-projid); names reach markup only through htmlText/pathAttr.
(function () {
'use strict';

// Published on window: tarvoEntryIcon, renderSidebar, _sidebarFolderClick, toggleTreeNode,
//   _sidebarProjClick, toggleKiForItem, updateDropZone, initResize, tarvoOpenSidebarActions.
window.tarvoEntryIcon = tarvoEntryIcon;
window.renderSidebar = tarvoHooked('renderSidebar', renderSidebar);
window._sidebarFolderClick = tarvoHooked('_sidebarFolderClick', _sidebarFolderClick);
window.toggleTreeNode = toggleTreeNode;
window._sidebarProjClick = _sidebarProjClick;
window.toggleKiForItem = toggleKiForItem;
window.updateDropZone = updateDropZone;
window.initResize = initResize;
window.tarvoOpenSidebarActions = tarvoOpenSidebarActions;

var tarvoSidebarIcons = {
  grip: '<svg viewBox="0 0 10 16" aria-hidden="true"><circle cx="3" cy="4" r="1.2"/><circle cx="7" cy="4" r="1.2"/><circle cx="3" cy="8" r="1.2"/><circle cx="7" cy="8" r="1.2"/><circle cx="3" cy="12" r="1.2"/><circle cx="7" cy="12" r="1.2"/></svg>',
  arrow: '<svg viewBox="0 0 12 12" aria-hidden="true"><path d="M4.5 2.5L8 6l-3.5 3.5" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/></svg>',
  folderOpen: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M1 3.5C1 2.9 1.4 2.5 2 2.5h4l1.5 1.5H13c.6 0 1 .4 1 1V6H4.2c-.5 0-.9.3-1 .7L1 13z" fill="currentColor"/><path d="M3.4 7h11.4c.4 0 .7.4.5.8L13.2 13.4c-.1.4-.5.6-.9.6H1.5z" fill="currentColor" opacity=".75"/></svg>',
  chevronUp: '<svg viewBox="0 0 12 12" width="12" height="12" aria-hidden="true"><path d="M2.5 7.5L6 4l3.5 3.5" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/></svg>',
};

// ---- Nodes

function tarvoFolderIcon(open) {
  return '<span class="fr-icon ico-folder">' + (open ? tarvoSidebarIcons.folderOpen : tarvoTypeIcons.folder) + '</span>';
}

function tarvoEntryIcon(item) {
  return item.type === 'folder' ? tarvoFolderIcon(false) : fileIcon(item.name);
}

function tarvoGrip() {
  return '<span class="tree-grip" title="' + pathAttr(t('drag_to_sort')) + '">' + tarvoSidebarIcons.grip + '</span>';
}

function tarvoArrow(classes, handler) {
  return '<span class="tree-arrow' + classes + '"' + (handler ? ' onclick="' + handler + '"' : '') + '>' +
    tarvoSidebarIcons.arrow + '</span>';
}

// The AI switch of the entry at `index`; the click stays on the switch.
function tarvoKiSwitch(item, index) {
  var on = item.kiActive !== false;
  return '<span class="ki-tog' + (on ? ' on' : '') + '" title="' + pathAttr(t(on ? 'proj_ki_active' : 'proj_ki_inactive')) +
    '" onclick="event.stopPropagation(); toggleKiForItem(' + index + ', this)"></span>';
}

// A file or folder name reads left to right; a project's name (`project`) goes with the page.
function tarvoTreeName(text, title, project) {
  return '<span class="tree-name" title="' + pathAttr(title) + '">' + (project ? htmlText(text) : tarvoLtrHtml(text)) + '</span>';
}

function tarvoRootMenu(item) {
  return 'showRootContextMenu(event, \'' + encStr(item.name) + '\', \'' + encStr(item.path) + '\')';
}

function renderTreeNode(item, index) {
  var v = state.currentPath;
  var expanded = expandedPaths.has(item.path);
  var listing = tarvoHas(state.dirCache, item.path) ? tarvoFilterEntries(state.dirCache[item.path]) : null;
  var subFolders = (listing || []).filter(function (entry) { return entry && entry.entry_type === 'directory'; });
  var active = v[0] === 'Tarvo' && v[1] === item.name;
  var row = '<div class="tree-row' + (active ? ' active' : '') + '" onclick="_sidebarFolderClick(\'' +
    encPath(['Tarvo', item.name]) + '\', \'' + encStr(item.path) + '\')" oncontextmenu="' + tarvoRootMenu(item) + '">' +
    tarvoGrip() +
    tarvoArrow((expanded ? ' open' : '') + (subFolders.length ? '' : ' empty'),
      'event.stopPropagation(); toggleTreeNode(\'' + encStr(item.path) + '\')') +
    tarvoFolderIcon(expanded) + tarvoTreeName(item.name, item.name) + tarvoKiSwitch(item, index) + '</div>';
  var children = '';
  if (expanded && subFolders.length) {
    children = '<div class="tree-children">' + subFolders.map(function (sub) {
      var here = ['Tarvo', item.name, sub.name];
      var on = v.length === 3 && v[0] === 'Tarvo' && v[1] === item.name && v[2] === sub.name;
      return '<div class="tree-row' + (on ? ' active' : '') + '" onclick="_nav(\'' + encPath(here) + '\')">' +
        tarvoArrow(' empty') + tarvoFolderIcon(false) + tarvoTreeName(sub.name, sub.name) + '</div>';
    }).join('') + '</div>';
  }
  return '<div class="tree-node root" data-item-idx="' + index + '">' + row + children + '</div>';
}

function renderFileNode(item, index) {
  var v = state.currentPath;
  var active = v[0] === 'Tarvo' && v[1] === item.name;
  return '<div class="tree-node root file-node" data-item-idx="' + index + '"><div class="tree-row' + (active ? ' active' : '') +
    '" onclick="_openFile(\'' + encStr(item.path) + '\')" oncontextmenu="' + tarvoRootMenu(item) + '">' + tarvoGrip() +
    tarvoArrow(' empty') + fileIcon(item.name) + tarvoTreeName(item.name, item.path) + tarvoKiSwitch(item, index) + '</div></div>';
}

function tarvoProjectMembers(project) {
  var paths = project.folderPaths || [];
  return getFoldersAndFiles().filter(function (item) { return paths.indexOf(item.path) >= 0; });
}

function _renderProjNode(project, index) {
  var v = state.currentPath;
  var id = encStr(project.id);
  var expanded = expandedProjects.has(project.id);
  var members = tarvoProjectMembers(project);
  var active = v[0] === 'PROJEKT' && v[1] === project.id;
  var row = '<div class="tree-row' + (active ? ' active' : '') + '" onclick="_sidebarProjClick(\'' + id +
    '\')" oncontextmenu="showProjContextMenu(event, \'' + id + '\')">' + tarvoGrip() +
    tarvoArrow((expanded ? ' open' : '') + (members.length ? '' : ' empty') + ' no-pointer') +
    '<span class="fr-icon ico-project">' + tarvoTypeIcons.project + '</span>' + tarvoTreeName(project.name, project.name, true) +
    tarvoKiSwitch(project, index) + '</div>';
  var children = '';
  if (expanded && members.length) {
    children = '<div class="tree-children">' + members.map(function (item) {
      var on = v.length === 2 && v[0] === 'Tarvo' && v[1] === item.name;
      var click = item.type === 'file' ? '_openFile(\'' + encStr(item.path) + '\')' : '_nav(\'' + encPath(['Tarvo', item.name]) + '\')';
      return '<div class="tree-row' + (on ? ' active' : '') + '" onclick="event.stopPropagation(); ' + click +
        '" oncontextmenu="' + tarvoRootMenu(item) + '">' + tarvoArrow(' empty') + tarvoEntryIcon(item) +
        tarvoTreeName(item.name, item.type === 'file' ? item.path : item.name) + tarvoKiSwitch(item, state.items.indexOf(item)) + '</div>';
    }).join('') + '</div>';
  }
  return '<div class="tree-node root proj-node' + (expanded ? ' expanded' : '') + '" data-item-idx="' + index +
    '" data-projid="' + id + '">' + row + children + '</div>';
}

function renderSidebar() {
  var label = document.querySelector('#sidebar .sb-label');
  if (label) label.style.display = 'none';
  var v = state.currentPath;
  var back = document.getElementById('sb-back-row');
  if (back) back.style.display = v.length > 1 || v[0] === 'PROJEKT' ? 'flex' : 'none';
  var backText = document.getElementById('sb-back-text');
  if (backText) backText.textContent = t('sb_overview_hint');
  var list = document.getElementById('sb-items');
  if (!list) return;
  var unknown = tarvoSharesUnknownText();
  if (unknown || !state.items.length) {
    list.innerHTML = '<div class="sb-empty">' + htmlText(unknown || t('sb_no_folders')) + '</div>';
    return;
  }
  var nodes = [];
  state.items.forEach(function (item, index) {
    if (!item) return;
    if (item.type === 'project') {
      if (!item.parentId) nodes.push(_renderProjNode(item, index));
    } else if (!isInAnyProject(item.path)) {
      nodes.push(item.type === 'folder' ? renderTreeNode(item, index) : renderFileNode(item, index));
    }
  });
  list.innerHTML = nodes.join('');
}

// ---- Clicks

// A click on a folder's row: the expanded folder collapses (the sidebar alone is
// redrawn); any other is entered, which expands it and reads its listing.
function _sidebarFolderClick(encodedViewPath, encodedPath) {
  if (!tarvoClickIsNavigation()) return Promise.resolve();
  var path = decodeURIComponent(encodedPath);
  if (expandedPaths.has(path)) {
    expandedPaths.delete(path);
    window.renderSidebar();
    return Promise.resolve();
  }
  return navigateTo(JSON.parse(decodeURIComponent(encodedViewPath)));
}

function toggleTreeNode(encodedPath) {
  var path = decodeURIComponent(encodedPath);
  if (expandedPaths.has(path)) {
    expandedPaths.delete(path);
    window.renderSidebar();
    return Promise.resolve();
  }
  expandedPaths.add(path);
  return Promise.resolve(loadDirectoryContents(path)).catch(function () { /* loadDirectoryContents logged it and keeps it in state.dirErrors for the view */ }).then(function () { window.renderSidebar(); });
}

function _sidebarProjClick(encodedId) {
  if (!tarvoClickIsNavigation()) return Promise.resolve();
  var id = decodeURIComponent(encodedId);
  var v = state.currentPath;
  if (v[0] === 'PROJEKT' && v[1] === id && expandedProjects.has(id)) {
    expandedProjects.delete(id);
    window.renderSidebar();
    return Promise.resolve();
  }
  expandedProjects.add(id);
  return navigateTo(['PROJEKT', id]);
}

// The AI switch of folders, files and projects alike; saved at once.
function toggleKiForItem(index, toggle) {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  var item = state.items[index];
  if (!item) return Promise.resolve(false);
  item.kiActive = item.kiActive === false;
  if (toggle && toggle.classList) {
    toggle.classList.toggle('on', item.kiActive);
    toggle.title = t(item.kiActive ? 'ki_active' : 'ki_off');
  }
  renderAll();
  return saveState();
}

// ---- The drop zone below the content

function updateDropZone() {
  var zone = document.getElementById('drop-zone');
  if (!zone) return;
  // Its text follows the view, not a fixed key.
  zone.removeAttribute('data-i18n');
  var v = state.currentPath;
  if (v[0] === 'PROJEKT') {
    zone.style.display = '';
    zone.textContent = t('drop_zone_project');
    zone.setAttribute('onclick', '_addFilesToProjectDirect(\'' + encStr(v[1]) + '\')');
  } else if (v.length === 1) {
    zone.style.display = '';
    zone.textContent = t('drop_zone_root');
    zone.setAttribute('onclick', 'addFilesToTarvo()');
  } else {
    zone.style.display = 'none';
    zone.classList.remove('dragover');
  }
}

// ---- The button block and the width handle

(function collapseButtonBlock() {
  var block = document.querySelector('#sidebar .sb-bottom');
  if (!block || document.getElementById('sb-toggle-bar')) return;
  block.classList.add('collapsed');
  var bar = document.createElement('div');
  bar.id = 'sb-toggle-bar';
  bar.className = 'sb-toggle-bar';
  bar.setAttribute('role', 'button');
  bar.setAttribute('tabindex', '0');
  bar.title = t('tt_toggle_actions');
  bar.innerHTML = tarvoSidebarIcons.chevronUp;
  bar.addEventListener('click', function () { tarvoSetActionsOpen(block.classList.contains('collapsed')); });
  block.parentNode.insertBefore(bar, block);
})();

function tarvoSetActionsOpen(open) {
  var block = document.querySelector('#sidebar .sb-bottom');
  var bar = document.getElementById('sb-toggle-bar');
  if (!block) return;
  block.classList.toggle('collapsed', !open);
  block.classList.toggle('expanded', open);
  if (bar) bar.classList.toggle('open', open);
}

// Unfolds the button block (the first-start hints name its first button).
function tarvoOpenSidebarActions() {
  tarvoSetActionsOpen(true);
}

var TARVO_SIDEBAR_MIN = 160;
var TARVO_SIDEBAR_MAX = 320;
var tarvoResizeReady = false;

// Dragging the handle sets the sidebar's width (160 to 320 pixels); the width is not kept.
function initResize() {
  var handle = document.getElementById('resize1');
  var sidebar = document.getElementById('sidebar');
  if (!handle || !sidebar || tarvoResizeReady) return;
  tarvoResizeReady = true;
  var from = null;
  handle.addEventListener('mousedown', function (e) {
    from = { x: e.clientX, width: sidebar.getBoundingClientRect().width };
    handle.classList.add('dragging');
    e.preventDefault();
  });
  document.addEventListener('mousemove', function (e) {
    if (!from) return;
    var width = Math.min(TARVO_SIDEBAR_MAX, Math.max(TARVO_SIDEBAR_MIN, from.width + e.clientX - from.x));
    sidebar.style.width = width + 'px';
    sidebar.style.minWidth = width + 'px';
  });
  document.addEventListener('mouseup', function () {
    if (!from) return;
    from = null;
    handle.classList.remove('dragging');
  });
}
})();
