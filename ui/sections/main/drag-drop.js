// Dragging in the sidebar and from the file manager: reordering entries by their grip
// (and dropping a folder or file onto a project's row), and the files the shell reports
// as dropped on the window, which are shared (and join the shown project) without a
// question.
(function () {
'use strict';

// Published on window: initDragDrop, drag.
// Variables (assigned below; other files may set them too): drag.
window.initDragDrop = initDragDrop;

// The one reorder drag in progress.
window.drag = {
  active: false, srcIndex: -1, targetIndex: -1, targetProjId: null, type: 'item',
  ghost: null, indicator: null,
};
var tarvoDragReady = false;

// The shell's events for files dragged from the file manager over the window, leaving it,
// and dropped on it (the payload of the drop is the list of absolute paths).
var TARVO_FILE_DROP_EVENTS = { over: 'tarvo://file-drop-over', leave: 'tarvo://file-drop-leave', drop: 'tarvo://file-drop' };

function tarvoPlaceGhost(e) {
  drag.ghost.style.left = (e.clientX + 12) + 'px';
  drag.ghost.style.top = (e.clientY - 10) + 'px';
}

function tarvoTopNodes() {
  return Array.from(document.querySelectorAll('#sb-items > .tree-node.root'));
}

function tarvoNodeRow(node) {
  return node.querySelector(':scope > .tree-row');
}

function tarvoShowIndicator(box, top) {
  drag.indicator.style.left = box.left + 'px';
  drag.indicator.style.width = box.width + 'px';
  drag.indicator.style.top = top + 'px';
  drag.indicator.classList.add('visible');
}

function tarvoDragStart(e) {
  if (drag.active || e.button !== 0 || !e.target || !e.target.closest) return;
  var grip = e.target.closest('.tree-grip');
  var node = grip ? grip.closest('.tree-node.root') : null;
  var index = node ? parseInt(node.getAttribute('data-item-idx'), 10) : NaN;
  if (isNaN(index) || !state.items[index]) return;
  e.preventDefault();
  e.stopPropagation();
  document.body.style.cursor = 'grabbing';
  document.body.style.userSelect = 'none';
  drag.active = true;
  drag.srcIndex = index;
  drag.targetIndex = index;
  drag.targetProjId = null;
  drag.ghost = document.getElementById('drag-ghost');
  drag.indicator = document.getElementById('drag-indicator');
  drag.ghost.textContent = state.items[index].name;
  tarvoPlaceGhost(e);
  drag.ghost.classList.add('visible');
  node.classList.add('drag-source');
}

function tarvoDragMove(e) {
  if (!drag.active) return;
  tarvoPlaceGhost(e);
  document.querySelectorAll('#sb-items .proj-node.drag-over').forEach(function (node) { node.classList.remove('drag-over'); });
  drag.targetProjId = null;
  var source = state.items[drag.srcIndex];
  var nodes = tarvoTopNodes();
  if (source && source.type !== 'project') {
    var onto = nodes.find(function (node) {
      if (!node.classList.contains('proj-node')) return false;
      var box = tarvoNodeRow(node).getBoundingClientRect();
      return e.clientX >= box.left && e.clientX <= box.right && e.clientY >= box.top && e.clientY <= box.bottom;
    });
    if (onto) {
      onto.classList.add('drag-over');
      drag.targetProjId = decodeURIComponent(onto.getAttribute('data-projid'));
      drag.indicator.classList.remove('visible');
      return;
    }
  }
  for (var i = 0; i < nodes.length; i++) {
    var box = tarvoNodeRow(nodes[i]).getBoundingClientRect();
    if (box.top + box.height / 2 > e.clientY) {
      var index = parseInt(nodes[i].getAttribute('data-item-idx'), 10);
      drag.targetIndex = isNaN(index) ? i : index;
      tarvoShowIndicator(box, box.top);
      return;
    }
  }
  drag.targetIndex = state.items.length;
  if (nodes.length) {
    var last = tarvoNodeRow(nodes[nodes.length - 1]).getBoundingClientRect();
    tarvoShowIndicator(last, last.bottom);
  }
}

function tarvoDragEnd() {
  if (!drag.active) return;
  drag.ghost.classList.remove('visible');
  drag.indicator.classList.remove('visible');
  document.querySelectorAll('#sb-items .drag-source, #sb-items .drag-over').forEach(function (node) {
    node.classList.remove('drag-source', 'drag-over');
  });
  document.body.style.cursor = '';
  document.body.style.userSelect = '';
  drag.active = false;
  var source = state.items[drag.srcIndex];
  if (!source) return;
  if (drag.targetProjId !== null) {
    var project = tarvoProjectById(drag.targetProjId);
    if (!project || tarvoChangeRefused()) return;
    project.folderPaths = project.folderPaths || [];
    if (project.folderPaths.indexOf(source.path) < 0) project.folderPaths.push(source.path);
    renderAll();
    saveState(t('proj_folder_added', source.name));
    return;
  }
  var to = drag.targetIndex;
  if (to === drag.srcIndex || to === drag.srcIndex + 1) return;
  if (tarvoChangeRefused()) return;
  if (drag.srcIndex < to) to -= 1;
  state.items.splice(drag.srcIndex, 1);
  state.items.splice(to, 0, source);
  renderAll();
  saveState(t('toast_order_changed'));
}

function initDragDrop() {
  if (tarvoDragReady) return;
  tarvoDragReady = true;
  document.addEventListener('mousedown', tarvoDragStart);
  document.addEventListener('mousemove', tarvoDragMove);
  document.addEventListener('mouseup', tarvoDragEnd);
}

// ---- Files dropped from the file manager

function tarvoDropName(path) {
  var parts = String(path).split(/[\\/]/).filter(function (part) { return part !== ''; });
  return parts.length ? parts[parts.length - 1] : String(path);
}

// "folder" when the path lists as a folder (its listing is kept), else "file"; a name with
// an extension is taken as a file without looking.
function tarvoDroppedType(path, name) {
  if (_hasFileExtension(name)) return Promise.resolve('file');
  return tarvoInvoke('read_directory', { path: path }).then(function (contents) {
    state.dirCache[path] = tarvoFilterEntries(contents && contents.entries);
    delete state.dirErrors[path];
    return 'folder';
  }, function () { return 'file'; });
}

// Shares the dropped paths in order; in a project view they (and paths already shared)
// join the shown project. Resolves to the number of paths counted.
function _handleExternalDrop(paths) {
  if (!Array.isArray(paths) || !paths.length) return Promise.resolve(0);
  if (tarvoAddingRefused()) return Promise.resolve(0);
  var v = state.currentPath;
  var projectId = v[0] === 'PROJEKT' ? v[1] : null;
  var joinProject = function (path) {
    var project = projectId === null ? null : tarvoProjectById(projectId);
    if (!project || (project.folderPaths || []).indexOf(path) >= 0) return false;
    project.folderPaths = (project.folderPaths || []).concat([path]);
    return true;
  };
  var counted = 0;
  return paths.reduce(function (chain, path) {
    return chain.then(function () {
      if (typeof path !== 'string' || !path) return null;
      if (tarvoSharedEntry(path)) {
        if (joinProject(path)) counted += 1;
        return null;
      }
      var name = tarvoDropName(path);
      return tarvoDroppedType(path, name).then(function (type) {
        return tarvoFolderIdOf(path).then(function (folderId) {
          // A drop running alongside may have shared it meanwhile.
          if (tarvoSharedEntry(path)) {
            if (joinProject(path)) counted += 1;
            return;
          }
          tarvoTakeBackPath(path);
          state.items.push({ type: type, name: name, path: path, kiActive: true, folder_id: folderId });
          if (type === 'folder') expandedPaths.add(path);
          joinProject(path);
          counted += 1;
        });
      });
    });
  }, Promise.resolve()).then(function () {
    if (!counted) return 0;
    dismissHints();
    renderAll();
    var said = counted > 1 ? t('toast_files_added', counted) : t(projectId !== null ? 'proj_folder_added' : 'toast_file_added', tarvoDropName(paths[0]));
    saveState(said);
    return counted;
  });
}

(function listenForFileDrops() {
  var bridge = window.__TARVO__;
  if (!bridge || !bridge.event || typeof bridge.event.listen !== 'function') return;
  var mark = function (on) {
    var zone = document.getElementById('drop-zone');
    if (!zone) return;
    if (on && zone.style.display !== 'none') zone.classList.add('dragover');
    else zone.classList.remove('dragover');
  };
  var ignore = function () {};
  bridge.event.listen(TARVO_FILE_DROP_EVENTS.over, function () { mark(true); }).catch(ignore);
  bridge.event.listen(TARVO_FILE_DROP_EVENTS.leave, function () { mark(false); }).catch(ignore);
  bridge.event.listen(TARVO_FILE_DROP_EVENTS.drop, function (event) {
    mark(false);
    var paths = Array.isArray(event && event.payload) ? event.payload.filter(function (path) {
      return typeof path === 'string' && path !== '';
    }) : [];
    if (paths.length) _handleExternalDrop(paths);
  }).catch(ignore);
})();
})();
