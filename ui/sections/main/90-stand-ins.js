// Plain versions of operations that the core calls and that fuller page code owns: the
// sidebar tree, the context menus' helpers, removing entries and projects, the drawers'
// contents. Each is installed only when no section above defined it, and a
// module loaded later replaces it under the same global name.

function tarvoDefault(name, operation) {
  if (typeof window[name] !== 'function') window[name] = operation;
}

// The sidebar: one row per project and per shared entry outside projects.
tarvoDefault('renderSidebar', function () {
  var list = document.getElementById('sb-items');
  if (!list) return;
  var v = state.currentPath;
  var rows = [];
  state.items.forEach(function (item) {
    if (!item) return;
    if (item.type === 'project') {
      if (item.parentId) return;
      var activeProject = v[0] === 'PROJEKT' && v[1] === item.id;
      rows.push('<div class="tree-row' + (activeProject ? ' active' : '') + '" onclick="_navProj(\'' + encStr(item.id) + '\')">' +
        '<span class="fr-icon ico-project">' + tarvoTypeIcons.project + '</span><span class="tree-name" title="' +
        pathAttr(item.name) + '">' + htmlText(item.name) + '</span></div>');
      return;
    }
    if (isInAnyProject(item.path)) return;
    var active = v[0] === 'Tarvo' && v[1] === item.name;
    var click = item.type === 'folder' ? '_nav(\'' + encPath(['Tarvo', item.name]) + '\')'
      : '_openFile(\'' + encStr(item.path) + '\')';
    var icon = item.type === 'folder' ? '<span class="fr-icon ico-folder">' + tarvoTypeIcons.folder + '</span>' : fileIcon(item.name);
    rows.push('<div class="tree-row' + (active ? ' active' : '') + '" onclick="' + click + '">' + icon +
      '<span class="tree-name" title="' + pathAttr(item.path) + '">' + htmlText(item.name) + '</span>' +
      '<span class="ki-tog' + (item.kiActive !== false ? ' on' : '') + '"></span></div>');
  });
  list.innerHTML = rows.join('');
  var back = document.getElementById('sb-back-row');
  if (back) back.style.display = v.length > 1 ? '' : 'none';
});

tarvoDefault('updateDropZone', function () {});
tarvoDefault('initDragDrop', function () {});
tarvoDefault('renderKiPanel', function () {});
tarvoDefault('openCloudBrowseDialog', function () {});

tarvoDefault('closeContextMenu', function () {
  if (contextMenu) {
    contextMenu.remove();
    contextMenu = null;
  }
});

// Moves a menu back inside the window where it would overflow.
tarvoDefault('_posCtx', function (menu) {
  var box = menu.getBoundingClientRect();
  if (box.right > window.innerWidth) menu.style.left = Math.max(0, window.innerWidth - box.width - 4) + 'px';
  if (box.bottom > window.innerHeight) menu.style.top = Math.max(0, window.innerHeight - box.height - 4) + 'px';
});

tarvoDefault('_copyName', function (encodedName) {
  var name = decodeURIComponent(encodedName);
  var clipboard = navigator.clipboard;
  var done = clipboard && clipboard.writeText ? clipboard.writeText(name) : Promise.reject();
  return done.then(function () { showToast(t('toast_name_copied')); }, function () {});
});

tarvoDefault('removeItemFromTarvo', function (index) {
  var item = state.items[index];
  if (!item) return;
  state.items.splice(index, 1);
  if (item.type !== 'project') {
    tarvoRemovedPaths.add(item.path);
    delete state.dirCache[item.path];
    delete state.dirErrors[item.path];
    state.items.forEach(function (other) {
      if (other.type === 'project') other.folderPaths = (other.folderPaths || []).filter(function (p) { return p !== item.path; });
    });
    if (state.currentPath[0] === 'Tarvo' && state.currentPath[1] === item.name) navigateTo(['Tarvo']);
  }
  renderAll();
  return saveState();
});

tarvoDefault('deleteProject', function (id) {
  var index = state.items.findIndex(function (item) { return item.type === 'project' && item.id === id; });
  if (index < 0) return;
  var scroll = tarvoGrabScroll();
  state.items.splice(index, 1);
  if (state.currentPath[0] === 'PROJEKT' && state.currentPath[1] === id) navigateTo(['Tarvo']);
  renderAll();
  tarvoApplyScroll(scroll);
  return saveState();
});

tarvoDefault('removeFolderFromProject', function (id, path) {
  var project = state.items.find(function (item) { return item.type === 'project' && item.id === id; });
  if (!project) return;
  var scroll = tarvoGrabScroll();
  project.folderPaths = (project.folderPaths || []).filter(function (p) { return p !== path; });
  renderAll();
  tarvoApplyScroll(scroll);
  return saveState();
});

