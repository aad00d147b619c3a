// Plain versions of operations that the core calls and that fuller page code owns: the
// sidebar tree, folder listings, opening and adding files, removing entries, projects,
// the drawers' contents. Each is installed only when no section above defined it, and a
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
      : '_openFile(decodeURIComponent(\'' + encStr(item.path) + '\'))';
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
tarvoDefault('renderSettingsPanel', function () {});
tarvoDefault('saveProfile', function () { return saveState(); });
tarvoDefault('openCloudBrowseDialog', function () {});

// Reads a folder's listing into the cache; a failure is kept as the folder's error text
// with an empty listing.
tarvoDefault('loadDirectoryContents', function (path) {
  return tarvoInvoke('read_directory', { path: path }).then(function (contents) {
    state.dirCache[path] = tarvoFilterEntries(contents && contents.entries);
    delete state.dirErrors[path];
    return state.dirCache[path];
  }, function (error) {
    state.dirCache[path] = [];
    state.dirErrors[path] = String(error);
    return [];
  });
});

tarvoDefault('_openFile', function (path) {
  return tarvoInvoke('open_file', { path: path }).catch(function (error) { showToast(String(error), true); });
});

function tarvoAddEntries(paths, type) {
  if (tarvoPolicyForbids('user_can_add_folders')) {
    showToast(t('policy_add_locked'), true);
    return Promise.resolve();
  }
  var added = [];
  (paths || []).forEach(function (path) {
    if (typeof path !== 'string' || !path) return;
    state.excluded = state.excluded.filter(function (entry) { return entry !== path; });
    tarvoRemovedPaths.delete(path);
    if (state.items.some(function (item) { return item.path === path; })) return;
    var entry = { type: type, name: tarvoLastSegment(path), path: path, kiActive: true, folder_id: null };
    state.items.push(entry);
    added.push(entry);
  });
  if (!added.length) return Promise.resolve();
  dismissHints();
  return Promise.all(added.map(function (entry) {
    return tarvoInvoke('get_folder_id', { path: entry.path }).then(function (answer) {
      entry.folder_id = answer && typeof answer.id === 'string' ? answer.id : null;
    }, function () {});
  })).then(function () {
    return Promise.all(added.filter(function (entry) { return entry.type === 'folder'; }).map(function (entry) {
      return loadDirectoryContents(entry.path);
    }));
  }).then(function () {
    renderAll();
    return saveState();
  });
}

tarvoDefault('addFolderToTarvo', function () {
  return tarvoInvoke('select_folder').then(function (path) {
    return path ? tarvoAddEntries([path], 'folder') : null;
  }, function (error) { showToast(String(error), true); });
});

tarvoDefault('addFilesToTarvo', function () {
  return tarvoInvoke('select_files').then(function (paths) {
    return Array.isArray(paths) ? tarvoAddEntries(paths, 'file') : null;
  }, function (error) { showToast(String(error), true); });
});

tarvoDefault('_removeFolder', function (name) { return removeFolderFromTarvo(name); });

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

tarvoDefault('createProject', function () {});
