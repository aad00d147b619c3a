// Rows open files and enter folders on a double click only: a single click selects
// nothing and opens nothing. Installed after the stand-ins, so it wraps whichever sidebar
// is in place.
(function () {
'use strict';

function tarvoMoveClickToDoubleClick(rows, wanted) {
  rows.forEach(function (row) {
    var handler = row.getAttribute('onclick');
    if (!handler || !wanted.test(handler)) return;
    // A double click also selects the word under the pointer; that selection is not the
    // user's, so it must not hold the navigation back.
    row.setAttribute('ondblclick', 'window.getSelection().removeAllRanges(); ' + handler);
    row.removeAttribute('onclick');
  });
}

window.renderContent = (function (kept) {
  return function () {
    var result = kept.apply(this, arguments);
    var area = document.getElementById('content-area');
    if (area) {
      tarvoMoveClickToDoubleClick(Array.from(area.querySelectorAll('.file-row:not(.is-folder)')), /^_openFile\(/);
      tarvoMoveClickToDoubleClick(Array.from(area.querySelectorAll('.file-row.is-folder')), /^_nav(Proj)?\(/);
    }
    return result;
  };
})(window.renderContent);

// Rows a big folder adds later, as its list is scrolled, take the same double click.
window.tarvoAddRows = (function (kept) {
  return function () {
    var rows = kept.apply(this, arguments);
    tarvoMoveClickToDoubleClick(rows.filter(function (row) { return !row.classList.contains('is-folder'); }), /^_openFile\(/);
    tarvoMoveClickToDoubleClick(rows.filter(function (row) { return row.classList.contains('is-folder'); }), /^_nav(Proj)?\(/);
    return rows;
  };
})(window.tarvoAddRows);

window.renderSidebar = (function (kept) {
  return function () {
    var result = kept.apply(this, arguments);
    var list = document.getElementById('sb-items');
    if (list) tarvoMoveClickToDoubleClick(Array.from(list.querySelectorAll('.file-node .tree-row')), /_openFile\(/);
    return result;
  };
})(window.renderSidebar);
})();
