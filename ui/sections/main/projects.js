// Projects (create, delete, add and remove entries, the project view's add drop-down) and
// taking a shared entry out of the app. Every change is saved at once. Project and entry
// names reach the confirmation dialog as plain text, never as markup.
//
// Taking an entry out removes what is stored for it and below it by its exact path: on
// Linux "Docs" and "docs" are two folders, and "Docs2" is a sibling, not a child. Only
// keys written on Windows (drive letter or backslash) match in any case and with either
// separator, as the level lookup reads them.
(function () {
'use strict';

// Published on window: _isSubPath, _hasFileExtension, tarvoAddingRefused, createProject,
//   deleteProject, _addFolderToProj, _addFolderToProjectDirect, _addFilesToProjectDirect,
//   removeFolderFromProject, toggleProjAddMenu, removeItemFromTarvo.
window._isSubPath = _isSubPath;
window._hasFileExtension = _hasFileExtension;
window.tarvoAddingRefused = tarvoAddingRefused;
window.createProject = createProject;
window.deleteProject = deleteProject;
window._addFolderToProj = _addFolderToProj;
window._addFolderToProjectDirect = _addFolderToProjectDirect;
window._addFilesToProjectDirect = _addFilesToProjectDirect;
window.removeFolderFromProject = removeFolderFromProject;
window.toggleProjAddMenu = toggleProjAddMenu;
window.removeItemFromTarvo = removeItemFromTarvo;

// True when `path` is `prefix` or lies below it.
function _isSubPath(path, prefix) {
  if (typeof path !== 'string' || typeof prefix !== 'string' || !path || !prefix) return false;
  if (path === prefix || tarvoIsBelow(path, prefix)) return true;
  if (!tarvoIsWindowsKey(path)) return false;
  var key = tarvoWindowsForm(path);
  var base = tarvoWindowsForm(prefix);
  return key === base || (base !== '' && key.slice(0, base.length + 1) === base + '/');
}

// True when a name ends in a dot and one to ten ASCII letters or digits.
function _hasFileExtension(name) {
  return /\.[A-Za-z0-9]{1,10}$/.test(String(name));
}

// Whether adding is refused (and the notice shown): while the stored state is not loaded,
// or by the team policy.
function tarvoAddingRefused() {
  if (tarvoChangeRefused()) return true;
  if (!tarvoPolicyForbids('user_can_add_folders')) return false;
  showToast(t('policy_add_locked'), true);
  return true;
}

function createProject() {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  return tarvoPrompt({ message: t('proj_new_name') + t('label_end') }).then(function (name) {
    if (!name) return null;
    state.items.push({ type: 'project', id: 'proj-' + Date.now(), name: name, folderPaths: [], kiActive: true });
    renderAll();
    return saveState(t('proj_created', name));
  });
}

function deleteProject(encodedId) {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  var id = decodeURIComponent(encodedId);
  var project = tarvoProjectById(id);
  if (!project) return Promise.resolve(false);
  return tarvoConfirm(t('confirm_delete_project', project.name)).then(function (yes) {
    if (!yes) return false;
    var index = state.items.indexOf(project);
    if (index >= 0) state.items.splice(index, 1);
    expandedProjects.delete(id);
    var v = state.currentPath;
    if (v[0] === 'PROJEKT' && v[1] === id) {
      navigateTo(['Tarvo']);
    } else {
      var scroll = tarvoGrabScroll();
      renderAll();
      tarvoApplyScroll(scroll);
    }
    saveState(t('proj_deleted', project.name));
    return true;
  });
}

// Adds a shared entry's path to a project; the toast names the entry.
function _addFolderToProj(encodedId, encodedPath) {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  var project = tarvoProjectById(decodeURIComponent(encodedId));
  var path = decodeURIComponent(encodedPath);
  if (!project) return Promise.resolve(false);
  project.folderPaths = project.folderPaths || [];
  if (project.folderPaths.indexOf(path) >= 0) return Promise.resolve(false);
  project.folderPaths.push(path);
  var entry = tarvoSharedEntry(path);
  renderAll();
  return saveState(t('proj_folder_added', entry ? entry.name : path));
}

// A folder picked on the PC joins the project, shared first when it is not yet.
function _addFolderToProjectDirect(encodedId) {
  closeContextMenu();
  var id = decodeURIComponent(encodedId);
  if (!tarvoProjectById(id) || tarvoAddingRefused()) return Promise.resolve();
  return tarvoInvoke('select_folder').then(function (path) {
    if (typeof path !== 'string' || !path) return null;
    var name = tarvoNameOfPath(path);
    var shared = tarvoSharedEntry(path) ? Promise.resolve() : Promise.resolve(loadDirectoryContents(path)).then(function () {
      return tarvoFolderIdOf(path);
    }).then(function (folderId) {
      if (tarvoSharedEntry(path)) return;
      tarvoTakeBackPath(path);
      state.items.push({ type: 'folder', name: name, path: path, kiActive: true, folder_id: folderId });
      expandedPaths.add(path);
    });
    return shared.then(function () {
      var project = tarvoProjectById(id);
      var joined = !!project && (project.folderPaths || []).indexOf(path) < 0;
      if (joined) project.folderPaths = (project.folderPaths || []).concat([path]);
      renderAll();
      return saveState(joined ? t('proj_folder_added', name) : undefined);
    });
  }).catch(function (error) {
    console.error('[Tarvo] Ordner zum Projekt:', error);
  });
}

// Files picked on the PC join the project, shared first where they are not yet.
function _addFilesToProjectDirect(encodedId) {
  closeContextMenu();
  var id = decodeURIComponent(encodedId);
  if (!tarvoProjectById(id) || tarvoAddingRefused()) return Promise.resolve();
  return tarvoInvoke('select_files').then(function (paths) {
    if (!Array.isArray(paths) || !paths.length) return null;
    var counted = 0;
    return paths.reduce(function (chain, path) {
      return chain.then(function () {
        if (typeof path !== 'string' || !path) return null;
        var shared = tarvoSharedEntry(path) ? Promise.resolve() : tarvoFolderIdOf(path).then(function (folderId) {
          if (tarvoSharedEntry(path)) return;
          tarvoTakeBackPath(path);
          state.items.push({ type: 'file', name: tarvoNameOfPath(path), path: path, kiActive: true, folder_id: folderId });
        });
        return shared.then(function () {
          var project = tarvoProjectById(id);
          if (project && (project.folderPaths || []).indexOf(path) < 0) {
            project.folderPaths = (project.folderPaths || []).concat([path]);
            counted += 1;
          }
        });
      });
    }, Promise.resolve()).then(function () {
      renderAll();
      if (counted === 0) {
        showToast(t('toast_file_exists'));
        return saveState();
      }
      return saveState(counted === 1 ? t('toast_file_added', tarvoNameOfPath(paths[0])) : t('toast_files_added', counted));
    });
  }).catch(function (error) {
    console.error('[Tarvo] Dateien zum Projekt:', error);
  });
}

function removeFolderFromProject(encodedId, encodedPath) {
  closeContextMenu();
  if (tarvoChangeRefused()) return Promise.resolve(false);
  var id = decodeURIComponent(encodedId);
  var path = decodeURIComponent(encodedPath);
  if (!tarvoProjectById(id)) return Promise.resolve(false);
  var entry = tarvoSharedEntry(path);
  return tarvoConfirm(t('confirm_remove_folder_from_proj', entry ? entry.name : path)).then(function (yes) {
    var project = tarvoProjectById(id);
    if (!yes || !project || (project.folderPaths || []).indexOf(path) < 0) return false;
    project.folderPaths = project.folderPaths.filter(function (member) { return member !== path; });
    // A path the page read in the project and no longer holds stays out of the file; in
    // another project the page still holds it, the save sends it there.
    var scroll = tarvoGrabScroll();
    renderAll();
    tarvoApplyScroll(scroll);
    saveState(t('proj_folder_removed'));
    return true;
  });
}

// The project view's add drop-down: files or a folder from the PC, and the shared entries
// the project does not hold yet.
function toggleProjAddMenu(encodedId) {
  var head = document.querySelector('#content-area .proj-head');
  if (!head) return;
  var open = head.querySelector('.proj-add-dd');
  if (open && open.classList.contains('show')) {
    open.classList.remove('show');
    return;
  }
  var project = tarvoProjectById(decodeURIComponent(encodedId));
  if (!project) return;
  var id = '\'' + encStr(project.id) + '\'';
  var hide = 'this.closest(\'.proj-add-dd\').classList.remove(\'show\'); ';
  var parts = [
    tarvoMenuItem(hide + '_addFilesToProjectDirect(' + id + ')', tarvoIconPlus, t('proj_add_files_pc')),
    tarvoMenuItem(hide + '_addFolderToProjectDirect(' + id + ')', tarvoTypeIcons.folder, t('proj_add_folder_pc')),
  ];
  var outside = getFoldersAndFiles().filter(function (item) { return (project.folderPaths || []).indexOf(item.path) < 0; });
  if (outside.length) {
    parts.push(tarvoMenuDivider);
    parts.push('<div class="proj-add-caption">' + htmlText(t('proj_existing_items')) + '</div>');
    outside.forEach(function (item) {
      parts.push('<div class="ctx-item" onclick="' + hide + '_addFolderToProj(' + id + ', \'' + encStr(item.path) + '\')">' +
        tarvoEntryIcon(item) + tarvoLtrHtml(item.name) + '</div>');
    });
  }
  if (!open) {
    open = document.createElement('div');
    open.className = 'proj-add-dd';
    head.appendChild(open);
  }
  open.innerHTML = parts.join('');
  open.classList.add('show');
}

// Takes the shared folder or file with exactly this path out of the app: its levels,
// listings and open state go with it; nothing on disk is touched.
function removeItemFromTarvo(path) {
  if (tarvoChangeRefused()) return Promise.resolve(false);
  var item = tarvoSharedEntry(path);
  if (!item) return Promise.resolve(false);
  state.items.forEach(function (other) {
    if (other && other.type === 'project') {
      other.folderPaths = (other.folderPaths || []).filter(function (member) { return member !== path; });
    }
  });
  Object.keys(state.permissions).forEach(function (key) {
    if (_isSubPath(key, path)) delete state.permissions[key];
  });
  [state.dirCache, state.dirErrors].forEach(function (table) {
    Object.keys(table).forEach(function (key) { if (_isSubPath(key, path)) delete table[key]; });
  });
  Array.from(expandedPaths).forEach(function (open) { if (_isSubPath(open, path)) expandedPaths.delete(open); });
  state.items.splice(state.items.indexOf(item), 1);
  var v = state.currentPath;
  if (v.length > 1 && v[0] === 'Tarvo' && v[1] === item.name) navigateTo(['Tarvo']);
  else renderAll();
  return saveState(t(item.type === 'file' ? 'toast_file_removed' : 'toast_folder_removed', item.name)).then(function () { return true; });
}
})();
