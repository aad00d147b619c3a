// The search field of the toolbar: finds files and folders by name below the current view
// (inside a shared folder that folder and all its sub-folders; on the top level every shared
// folder and the shared entries' own names). The walk is breadth-first over the listings in
// state.dirCache, loading the missing ones through loadDirectoryContents, 10 folders per
// step; it stops at 1000 hits. Hits replace the content area while the field holds text;
// navigating elsewhere or clearing the field brings back the normal view. A newer search,
// a clear or a navigation abandons a running one through the token.
(function () {
  'use strict';

  // Published on window: _tarvoSearchInput, _tarvoSearchClear, _tarvoSearchNav,
  //   __TARVO_SEARCH_LOADED.
  if (window.__TARVO_SEARCH_LOADED) return;
  window.__TARVO_SEARCH_LOADED = true;

  var DEBOUNCE_MS = 180;
  var MAX_HITS = 1000;
  var FOLDERS_PER_STEP = 10;

  var query = '';
  var timer = null;
  var token = 0;
  var lastViewKey = null;
  // Set while the normal view is drawn: the search's own step of renderContent stands aside.
  var drawingNormal = false;

  // The texts of the further languages; German and English are in ui/texts/<lang>.json.
  if (typeof window.tarvoAddTexts === 'function') {
    // The counts of hits ("search_searching", "search_hits") have plural forms per language
    // and stand in the text files only.
    var keys = ['search_no_hits', 'search_no_hits_desc', 'search_limit',
      'search_col_name', 'search_col_loc', 'search_col_type', 'search_col_size'];
    var further = {
      es: ['Sin resultados', 'No se encontró ningún archivo o carpeta con "$1".', ' (límite alcanzado)', 'Nombre', 'Ubicación', 'Tipo', 'Tamaño'],
      fr: ['Aucun résultat', 'Aucun fichier ou dossier trouvé pour « $1 ».', ' (limite atteinte)', 'Nom', 'Emplacement', 'Type', 'Taille'],
      it: ['Nessun risultato', 'Nessun file o cartella trovato per "$1".', ' (limite raggiunto)', 'Nome', 'Posizione', 'Tipo', 'Dimensione'],
      nl: ['Geen resultaten', 'Geen bestand of map gevonden voor "$1".', ' (limiet bereikt)', 'Naam', 'Locatie', 'Type', 'Grootte'],
      pt: ['Sem resultados', 'Nenhum ficheiro ou pasta encontrado para "$1".', ' (limite atingido)', 'Nome', 'Localização', 'Tipo', 'Tamanho'],
      pl: ['Brak wyników', 'Nie znaleziono pliku ani folderu pasującego do "$1".', ' (osiągnięto limit)', 'Nazwa', 'Lokalizacja', 'Typ', 'Rozmiar'],
      ru: ['Нет результатов', 'Файл или папка по запросу «$1» не найдены.', ' (достигнут лимит)', 'Имя', 'Расположение', 'Тип', 'Размер'],
      tr: ['Sonuç yok', '"$1" ile eşleşen dosya veya klasör bulunamadı.', ' (limit aşıldı)', 'Ad', 'Konum', 'Tür', 'Boyut'],
      ja: ['結果なし', '「$1」に一致するファイルやフォルダが見つかりませんでした。', ' (上限に達しました)', '名前', '場所', '種類', 'サイズ'],
      zh: ['无结果', '未找到与"$1"匹配的文件或文件夹。', ' (已达上限)', '名称', '位置', '类型', '大小'],
      ko: ['결과 없음', '"$1"과(와) 일치하는 파일이나 폴더가 없습니다.', ' (한도 도달)', '이름', '위치', '유형', '크기'],
      hi: ['कोई परिणाम नहीं', '"$1" से मेल खाने वाली कोई फ़ाइल या फ़ोल्डर नहीं मिला।', ' (सीमा पूरी)', 'नाम', 'स्थान', 'प्रकार', 'आकार'],
      ar: ['لا نتائج', 'لم يتم العثور على ملف أو مجلد مطابق لـ "$1".', ' (تم بلوغ الحد)', 'الاسم', 'الموقع', 'النوع', 'الحجم'],
    };
    var table = {};
    Object.keys(further).forEach(function (lang) {
      table[lang] = {};
      keys.forEach(function (key, i) { table[lang][key] = further[lang][i]; });
    });
    window.tarvoAddTexts(table);
    // The field's placeholder inside a folder; $1 is the folder's name.
    var searchIn = {
      de: '$1 durchsuchen', en: 'Search $1', es: 'Buscar en $1', fr: 'Rechercher dans $1', it: 'Cerca in $1',
      nl: '$1 doorzoeken', pt: 'Pesquisar em $1', pl: 'Przeszukaj $1', ru: 'Поиск в $1', tr: '$1 içinde ara',
      ja: '$1 を検索', zh: '在 $1 中搜索', ko: '$1에서 검색', hi: '$1 में खोजें', ar: 'البحث في $1',
    };
    window.tarvoAddTexts(Object.keys(searchIn).reduce(function (all, lang) {
      all[lang] = { search_in: searchIn[lang] };
      return all;
    }, {}));
  }

  // A text of the search in the page's language, else English, else the key; "$1" takes
  // the argument. A count of hits takes its plural form through the page's lookup.
  function text(key, arg) {
    if (typeof arg === 'number' && typeof window.t === 'function') return window.t(key, arg);
    var all = window.translations || {};
    var lang = window._appLang || 'de';
    var pick = function (code) {
      var value = all[code] && all[code][key];
      return typeof value === 'string' && value !== '' ? value : null;
    };
    var value = pick(lang) || pick('en') || key;
    return arg === undefined ? value : value.split('$1').join(String(arg));
  }

  function encodeText(value) {
    if (typeof window.encStr === 'function') return window.encStr(value);
    return encodeURIComponent(String(value)).replace(/['()!*~]/g, function (c) {
      return '%' + c.charCodeAt(0).toString(16).toUpperCase();
    });
  }

  function encodeView(viewPath) {
    if (typeof window.encPath === 'function') return window.encPath(viewPath);
    return encodeText(JSON.stringify(viewPath));
  }

  function field() { return document.getElementById('tarvo-search-input'); }

  function viewPath() {
    return window.state && Array.isArray(window.state.currentPath) ? window.state.currentPath : ['Tarvo'];
  }

  function realFolder() {
    return typeof window.resolveRealPath === 'function' ? window.resolveRealPath(viewPath()) : null;
  }

  function sharedEntries() {
    return typeof window.getFoldersAndFiles === 'function' ? window.getFoldersAndFiles() : [];
  }

  function cache() {
    return window.state && window.state.dirCache ? window.state.dirCache : {};
  }

  function cached(path) {
    return Object.prototype.hasOwnProperty.call(cache(), path);
  }

  function updateClear() {
    var input = field();
    var button = document.getElementById('tarvo-search-clear');
    if (button) button.style.display = input && input.value ? 'flex' : 'none';
  }

  function setPlaceholder() {
    var input = field();
    if (!input) return;
    var v = viewPath();
    // On the top level the page language's text stands (the markup's own placeholder).
    var top = text('search_placeholder');
    input.placeholder = v.length > 1 ? text('search_in', v[v.length - 1]) : (top === 'search_placeholder' ? 'Tarvo durchsuchen' : top);
  }

  // Drops the query and any running search; the field is emptied.
  function drop() {
    var input = field();
    if (input) input.value = '';
    query = '';
    token += 1;
    if (timer !== null) clearTimeout(timer);
    timer = null;
    updateClear();
  }

  function drawNormal() {
    drawingNormal = true;
    try {
      window.renderContent();
    } finally {
      drawingNormal = false;
    }
  }

  // The place of a hit, relative to what the user is looking at: a path text, or the
  // names from the shared folder down (an array) when the search runs on the top level.
  function placeOf(hit) {
    if (hit.top) return '.';
    var folder = hit.folder;
    var real = realFolder();
    if (real !== null && folder.indexOf(real) === 0) {
      var rest = folder.slice(real.length).replace(/^[\\/]+/, '');
      return rest || '.';
    }
    if (real === null) {
      var owner = ownerOf(folder);
      if (owner) {
        var deeper = folder.slice(owner.path.length).split(/[\\/]/).filter(Boolean);
        return [owner.name].concat(deeper);
      }
    }
    return folder || '.';
  }

  // The shared folder at or above `path`: equal to it or followed in it by "\" or "/".
  function ownerOf(path) {
    return sharedEntries().find(function (item) {
      if (item.type === 'file') return false;
      if (path === item.path) return true;
      var next = path.charAt(item.path.length);
      return path.indexOf(item.path) === 0 && (next === '\\' || next === '/');
    }) || null;
  }

  function folderIcon() {
    var icons = window.tarvoTypeIcons;
    return '<span class="fr-icon ico-folder">' + (icons ? icons.folder : '') + '</span>';
  }

  function hitRow(hit) {
    var entry = hit.entry;
    var isDir = entry.entry_type === 'directory';
    var place = placeOf(hit);
    // A path reads left to right in every language; the names of a place are a breadcrumb,
    // each name left to right and the row of them, with its chevrons, the page's way.
    var placeHtml = Array.isArray(place) ? place.map(tarvoLtrHtml).join(' <span class="crumb-sep">›</span> ') : tarvoLtrHtml(place);
    var placeClass = Array.isArray(place) ? 'fr-meta fr-path fr-place' : 'fr-meta fr-path';
    if (Array.isArray(place)) place = place.join(' › ');
    var handler;
    if (isDir && hit.top) handler = ' onclick="_tarvoSearchClear(); _nav(\'' + encodeView(['Tarvo', entry.name]) + '\')"';
    else if (isDir) handler = ' onclick="_tarvoSearchNav(\'' + encodeText(entry.path) + '\')"';
    else handler = ' ondblclick="_openFile(\'' + encodeText(entry.path) + '\')"';
    var icon = isDir ? folderIcon() : (typeof window.fileIcon === 'function' ? window.fileIcon(entry.name) : '<span class="fr-icon"></span>');
    var type = typeof window.getFileType === 'function' ? window.getFileType(entry) : '';
    var size = isDir ? '--' : (typeof window.formatSize === 'function' ? window.formatSize(entry.size) : String(entry.size || 0));
    return '<div class="file-row search-row' + (isDir ? ' is-folder' : '') + '"' + handler + '>' + icon +
      '<span class="fr-name" title="' + htmlText(entry.path) + '">' + tarvoLtrHtml(entry.name) + '</span>' +
      '<span class="' + placeClass + '" title="' + htmlText(place) + '">' + placeHtml + '</span>' +
      '<span class="fr-meta">' + htmlText(type) + '</span><span class="fr-meta">' + htmlText(size) + '</span>' +
      '<span class="fr-end"></span></div>';
  }

  // The status line above the hits.
  function statusHtml(hits, searching) {
    var status = searching
      ? '<span class="spinner spinner-sm"></span>' + htmlText(text('search_searching', hits.length))
      : htmlText(text('search_hits', hits.length));
    if (hits.length >= MAX_HITS) status += '<span style="color:var(--txt3)">' + htmlText(text('search_limit')) + '</span>';
    return status;
  }

  // Draws the hits of the search run `run`. While the list of that run is on screen, only
  // the hits found since the last step are appended and the status line is rewritten, so a
  // long walk does not build its growing list anew at every step.
  function draw(hits, searching, run) {
    var area = document.getElementById('content-area');
    if (!area) return;
    if (!hits.length && !searching) {
      area.innerHTML = '<div class="empty-state" style="padding:32px 24px;text-align:center"><h3>' + htmlText(text('search_no_hits')) +
        '</h3><p>' + htmlText(text('search_no_hits_desc', query)) + '</p></div>';
      return;
    }
    var list = run === undefined ? null : area.querySelector('.file-list[data-search-run="' + run + '"]');
    var shown = list ? Number(list.getAttribute('data-search-shown')) : 0;
    if (list && shown <= hits.length) {
      area.querySelector('.search-status').innerHTML = statusHtml(hits, searching);
      if (hits.length > shown) list.insertAdjacentHTML('beforeend', hits.slice(shown).map(hitRow).join(''));
      list.setAttribute('data-search-shown', String(hits.length));
      return;
    }
    area.innerHTML = '<div class="search-status">' + statusHtml(hits, searching) + '</div><div class="file-list"' +
      (run === undefined ? '' : ' data-search-run="' + run + '" data-search-shown="' + hits.length + '"') + '>' +
      '<div class="file-header"><span></span><span>' + htmlText(text('search_col_name')) + '</span><span>' +
      htmlText(text('search_col_loc')) + '</span><span>' + htmlText(text('search_col_type')) + '</span><span>' +
      htmlText(text('search_col_size')) + '</span><span></span></div>' + hits.map(hitRow).join('') + '</div>';
  }

  function applySearch() {
    if (!query) { drawNormal(); return; }
    var v = viewPath();
    if (v[0] === 'PROJEKT') { drawNormal(); return; }
    var real = realFolder();
    var top = real === null;
    var roots = top ? sharedEntries().filter(function (item) { return item.type !== 'file'; })
      .map(function (item) { return item.path; }) : [real];
    if (!roots.length && !(top && sharedEntries().length)) {
      token += 1;
      draw([], false);
      return;
    }
    run(roots, top);
  }

  function pause() {
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
  }

  function run(roots, top) {
    token += 1;
    var mine = token;
    var wanted = query;
    var hits = [];
    var seen = new Set();
    var queue = [];
    roots.forEach(function (root) {
      if (seen.has(root)) return;
      seen.add(root);
      queue.push(root);
    });
    if (top) {
      sharedEntries().forEach(function (item) {
        if (String(item.name).toLowerCase().indexOf(wanted) < 0) return;
        hits.push({
          entry: { name: item.name, path: item.path, entry_type: item.type === 'file' ? 'file' : 'directory', size: 0 },
          folder: '', top: true,
        });
      });
    }
    draw(hits, queue.length > 0, mine);

    function step() {
      if (token !== mine) return Promise.resolve();
      if (!queue.length || hits.length >= MAX_HITS) {
        draw(hits, false, mine);
        return Promise.resolve();
      }
      var batch = queue.splice(0, FOLDERS_PER_STEP);
      var loads = batch.filter(function (path) { return !cached(path); }).map(function (path) {
        if (typeof window.loadDirectoryContents !== 'function') return Promise.resolve();
        return Promise.resolve().then(function () { return window.loadDirectoryContents(path); }).catch(function () { /* loadDirectoryContents logged it; the search goes on without that folder */ });
      });
      return Promise.all(loads).then(function () {
        if (token !== mine) return undefined;
        batch.forEach(function (folder) {
          (cache()[folder] || []).forEach(function (entry) {
            if (!entry) return;
            if (hits.length < MAX_HITS && String(entry.name).toLowerCase().indexOf(wanted) >= 0) {
              hits.push({ entry: entry, folder: folder, top: false });
            }
            if (entry.entry_type === 'directory' && !seen.has(entry.path)) {
              seen.add(entry.path);
              queue.push(entry.path);
            }
          });
        });
        draw(hits, queue.length > 0 && hits.length < MAX_HITS, mine);
        return pause().then(step);
      });
    }
    return step();
  }

  window._tarvoSearchInput = function (event) {
    var input = (event && event.target) || field();
    var value = input ? String(input.value) : '';
    query = value.trim().toLowerCase();
    updateClear();
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(function () {
      timer = null;
      applySearch();
    }, DEBOUNCE_MS);
  };

  window._tarvoSearchClear = function () {
    drop();
    drawNormal();
  };

  window._tarvoSearchNav = function (encodedPath) {
    var path;
    try { path = decodeURIComponent(encodedPath); } catch (e) { return; }
    var target = null;
    var real = realFolder();
    var rest = function (base) { return path.slice(base.length).split(/[\\/]/).filter(Boolean); };
    if (real !== null && path.indexOf(real) === 0) {
      target = viewPath().concat(rest(real));
    } else {
      var owner = ownerOf(path);
      if (owner) target = ['Tarvo', owner.name].concat(rest(owner.path));
    }
    drop();
    if (target && typeof window.navigateTo === 'function') window.navigateTo(target);
    else drawNormal();
  };


  function leaveSearch() {
    drop();
    setTimeout(setPlaceholder, 30);
  }

  function install() {
    tarvoOn('navigateTo', leaveSearch);
    tarvoOn('navigate', leaveSearch);
    // The language pass writes the field's placeholder from its markup attribute; the
    // search's own one, which names the open folder, is put back after it.
    tarvoOn('renderI18nElements', setPlaceholder);
    // While the field holds text, the hits stand in the content area instead of the folder.
    tarvoInstead('renderContent', function () {
      if (drawingNormal) return undefined;
      var key = JSON.stringify(viewPath());
      if (query && key !== lastViewKey) drop();
      lastViewKey = key;
      setPlaceholder();
      if (!query) return undefined;
      applySearch();
      return tarvoTaken(undefined);
    });
    setPlaceholder();
  }

  function start() {
    install();
    lastViewKey = JSON.stringify(viewPath());
    updateClear();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();

  document.addEventListener('keydown', function (e) {
    var input = field();
    if (!input) return;
    if (e.key === 'Escape' && document.activeElement === input) {
      if (input.value) window._tarvoSearchClear();
      else input.blur();
      return;
    }
    if ((e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && String(e.key).toLowerCase() === 'f') {
      e.preventDefault();
      input.focus();
      input.select();
    }
  });
})();
