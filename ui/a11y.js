// The accessibility layer, loaded last: keyboard activation of role="button" elements,
// Escape for the dialog and the drawers, lang/dir and accessible names kept current,
// landmarks, arrow-key navigation between rows, and focus guidance for the drawers. Every
// handler and timer body catches its own errors: a fault here never disturbs the page.
(function () {
  'use strict';

  function guarded(body) {
    return function () {
      try { return body.apply(this, arguments); } catch (e) { /* the page goes on */ }
    };
  }

  if (typeof window.closeModal !== 'function') {
    window.closeModal = function () {
      var overlay = document.getElementById('modal-ov');
      if (overlay) overlay.classList.remove('show');
    };
  }

  function isShown(element) {
    return !!element && getComputedStyle(element).display !== 'none';
  }

  // 1 and 2: Enter/Space on role="button", Escape.
  document.addEventListener('keydown', guarded(function (e) {
    var target = e.target;
    if ((e.key === 'Enter' || e.key === ' ') && target && target.matches && target.matches('[role="button"]') &&
        ['BUTTON', 'INPUT', 'A'].indexOf(target.tagName) < 0) {
      e.preventDefault();
      target.click();
      return;
    }
    if (e.key !== 'Escape') return;
    var overlay = document.getElementById('modal-ov');
    if (isShown(overlay) && overlay.classList.contains('show')) {
      window.closeModal();
      return;
    }
    var open = ['ki', 'settings', 'apps'].find(function (id) {
      var panel = document.getElementById('panel-' + id);
      return panel && panel.classList.contains('open');
    });
    if (open) window.closePanel(open);
  }));

  function setAttr(element, name, value) {
    if (element && element.getAttribute(name) !== value) element.setAttribute(name, value);
  }

  // 3: language, direction and names, compared before written.
  var sync = guarded(function () {
    var lang = window._appLang;
    if (typeof lang !== 'string' || !lang) {
      var spoken = window.state && window.state.profile ? window.state.profile.sprache : '';
      lang = { Deutsch: 'de', English: 'en' }[spoken] || '';
    }
    if (typeof lang === 'string' && lang && lang.length <= 5) {
      setAttr(document.documentElement, 'lang', lang);
      setAttr(document.documentElement, 'dir', lang === 'ar' ? 'rtl' : 'ltr');
    }
    var closeName = typeof window.t === 'function' ? window.t('settings_close') : '';
    if (!closeName || closeName === 'settings_close') closeName = 'Schliessen';
    document.querySelectorAll('.ip-close').forEach(function (button) { setAttr(button, 'aria-label', closeName); });
    var search = document.getElementById('tarvo-search-input');
    if (search && search.placeholder) setAttr(search, 'aria-label', search.placeholder);
  });

  // 5: landmarks.
  [['.titlebar', 'banner'], ['.sidebar', 'navigation'], ['.file-area', 'main'], ['.statusbar', 'contentinfo']]
    .forEach(guarded(function (row) {
      var element = document.querySelector(row[0]);
      if (element && !element.hasAttribute('role')) {
        element.setAttribute('role', row[1]);
        if (row[1] === 'navigation') element.setAttribute('aria-label', 'Tarvo');
      }
    }));

  // 6: rows.
  var ROWS = '.tree-row, .file-row';
  function tagRow(row) {
    if (!row.hasAttribute('tabindex')) row.setAttribute('tabindex', '0');
    var arrow = row.querySelector('.tree-arrow');
    if (arrow && !arrow.classList.contains('empty')) setAttr(row, 'aria-expanded', arrow.classList.contains('open') ? 'true' : 'false');
  }
  var tagAll = guarded(function (root) {
    (root || document).querySelectorAll(ROWS).forEach(tagRow);
  });
  function scopeOf(row) {
    return row.closest('#sb-items') || row.closest('#content-area') || document;
  }
  function visibleRows(scope) {
    return Array.prototype.filter.call(scope.querySelectorAll(ROWS), function (row) { return row.getClientRects().length > 0; });
  }

  // Folding redraws the tree, often only once the folder's listing has come, so the row the
  // key was pressed on is replaced: its new form is the row with the same click handler in
  // the same scope, else the row at the same place (folding changes only the rows below).
  // For a second the focus follows each redraw that dropped it to the page.
  var refocus = null;
  function focusAgain(always) {
    if (!refocus || Date.now() > refocus.until) {
      refocus = null;
      return;
    }
    var active = document.activeElement;
    if (!always && active && active !== document.body && active.isConnected) return;
    var row = refocus.row;
    if (!row.isConnected) {
      var scope = refocus.scope.isConnected ? refocus.scope : document;
      var rows = Array.prototype.slice.call(scope.querySelectorAll(ROWS));
      row = (refocus.key && rows.find(function (r) { return r.getAttribute('onclick') === refocus.key; })) || rows[refocus.index];
    }
    if (row && row !== active) row.focus();
  }
  document.addEventListener('mousedown', function () { refocus = null; }, true);
  document.addEventListener('keydown', guarded(function (e) {
    var row = e.target && e.target.matches && e.target.matches(ROWS) ? e.target : null;
    if (!row) return;
    refocus = null;
    var rows = visibleRows(scopeOf(row));
    var at = rows.indexOf(row);
    var next = null;
    if (e.key === 'ArrowDown') next = rows[Math.min(at + 1, rows.length - 1)];
    else if (e.key === 'ArrowUp') next = rows[Math.max(at - 1, 0)];
    else if (e.key === 'Home') next = rows[0];
    else if (e.key === 'End') next = rows[rows.length - 1];
    if (next) {
      e.preventDefault();
      next.focus();
      return;
    }
    if (e.key === 'Enter') {
      e.preventDefault();
      if (row.hasAttribute('onclick')) row.click();
      else row.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true }));
      return;
    }
    var arrow = row.querySelector('.tree-arrow');
    if (!arrow || arrow.classList.contains('empty')) return;
    var open = arrow.classList.contains('open');
    if ((e.key === 'ArrowRight' && !open) || (e.key === 'ArrowLeft' && open)) {
      e.preventDefault();
      var scope = scopeOf(row);
      refocus = { row: row, scope: scope, key: row.getAttribute('onclick'),
        index: Array.prototype.indexOf.call(scope.querySelectorAll(ROWS), row), until: Date.now() + 1000 };
      arrow.click();
      setTimeout(guarded(function () {
        tagAll(document);
        focusAgain(true);
      }), 50);
    }
  }));

  // 7: focus guidance for the drawers.
  // Each drawer call notes what it needs before the drawer moves, and the hook after it
  // takes that note (the calls nest: a drawer opened from inside another's call).
  var remembered = null;
  var focusBefore = [];
  var openBefore = [];
  tarvoBefore('openPanel', function () {
    var before = null;
    try { before = document.activeElement; } catch (e) { before = null; }
    focusBefore.push(before);
  });
  tarvoOn('openPanel', function (result, id) {
    remembered = focusBefore.pop();
    setTimeout(guarded(function () {
      var close = document.querySelector('#panel-' + id + ' .ip-close');
      // The drawer is still sliding in: scrolling it into view would shift the whole page.
      if (close) close.focus({ preventScroll: true });
    }), 60);
  });
  tarvoBefore('closePanel', function (id) {
    var panel = document.getElementById('panel-' + id);
    openBefore.push(!!(panel && panel.classList.contains('open')));
  });
  tarvoOn('closePanel', function () {
    if (!openBefore.pop()) return;
    try {
      if (remembered && document.contains(remembered) && remembered !== document.body) remembered.focus();
    } catch (e) { /* nothing to restore */ }
    remembered = null;
  });

  sync();
  tagAll(document);
  setInterval(sync, 1500);
  guarded(function () {
    // A row added is tagged itself; anything else has its parent looked through, once per
    // parent, so a chunk of a thousand rows costs a thousand tags and not a million.
    new MutationObserver(guarded(function (records) {
      var parents = new Set();
      records.forEach(function (record) {
        record.addedNodes.forEach(function (node) {
          if (node.nodeType !== 1 || !node.parentNode) return;
          if (node.matches(ROWS)) tagRow(node);
          else parents.add(node.parentNode);
        });
      });
      parents.forEach(tagAll);
      if (refocus) focusAgain(false);
    })).observe(document.body, { childList: true, subtree: true });
  })();
})();
