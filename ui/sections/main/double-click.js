// Rows open files and enter folders on a double click only: a single click selects
// nothing and opens nothing. Hooked in after the stand-ins, so it follows whichever
// sidebar is in place.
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

tarvoOn('renderContent', function () {
  var area = document.getElementById('content-area');
  if (area) {
    tarvoMoveClickToDoubleClick(Array.from(area.querySelectorAll('.file-row:not(.is-folder)')), /^_openFile\(/);
    tarvoMoveClickToDoubleClick(Array.from(area.querySelectorAll('.file-row.is-folder')), /^_nav(Proj)?\(/);
  }
});

// Rows a big folder adds later, as its list is scrolled, take the same double click.
tarvoOn('tarvoAddRows', function (rows) {
  tarvoMoveClickToDoubleClick(rows.filter(function (row) { return !row.classList.contains('is-folder'); }), /^_openFile\(/);
  tarvoMoveClickToDoubleClick(rows.filter(function (row) { return row.classList.contains('is-folder'); }), /^_nav(Proj)?\(/);
});

tarvoOn('renderSidebar', function () {
  var list = document.getElementById('sb-items');
  if (list) tarvoMoveClickToDoubleClick(Array.from(list.querySelectorAll('.file-node .tree-row')), /_openFile\(/);
});
})();
