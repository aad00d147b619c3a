// The notice of a change the page could not save. While a save is owed (shared-state.js), a
// bar above the content says what the state file, which every AI reads, does not hold, and
// why: the program's failure in the page's language where the page knows it (the lock held
// by another process, a full disk), else as the program gave it. The bar stays until a save
// is written, and is drawn anew in a new language.
(function () {
'use strict';

// Published on window: tarvoSaveNotice, tarvoPartList.
window.tarvoSaveNotice = tarvoSaveNotice;
window.tarvoPartList = tarvoPartList;

// The owed save the bar shows ({ error, parts }), or null, and the markup last written.
var tarvoNoticeShown = null;
var tarvoNoticeDrawn = '';

// Shows the bar for `owed` (as shared-state.js keeps it), or takes it away for null.
function tarvoSaveNotice(owed) {
  tarvoNoticeShown = owed || null;
  tarvoDrawSaveNotice();
}

// The parts named as a list of the page's language ("A, B und C").
function tarvoPartList(parts) {
  var names = parts.map(function (part) { return t('save_part_' + part); });
  try {
    return new Intl.ListFormat(getLang(), { type: 'conjunction' }).format(names);
  } catch (e) {
    return names.join(', ');
  }
}

function tarvoDrawSaveNotice() {
  var bar = document.getElementById('save-notice');
  var owed = tarvoNoticeShown;
  if (!owed) {
    if (bar) bar.remove();
    tarvoNoticeDrawn = '';
    return;
  }
  var title = owed.parts.length ? t('save_unsaved_title', tarvoPartList(owed.parts)) : t('save_unsaved_change');
  var html = '<span class="sn-icon">' + tarvoIconWarn + '</span><div class="sn-text"><strong class="sn-title">' +
    htmlText(title) + '</strong> <span class="sn-hint">' + htmlText(t('save_unsaved_hint')) + '</span>' +
    '<div class="sn-reason">' + htmlText(tarvoErrorText(owed.error)) + '</div></div>';
  if (!bar) {
    var area = document.getElementById('content-area');
    if (!area || !area.parentNode) return;
    bar = document.createElement('div');
    bar.id = 'save-notice';
    bar.className = 'save-notice';
    bar.setAttribute('role', 'alert');
    area.parentNode.insertBefore(bar, area);
    tarvoNoticeDrawn = '';
  }
  // Unchanged, it is left alone: a reader hears an alert again whenever it is rewritten.
  if (tarvoNoticeDrawn === html) return;
  bar.innerHTML = html;
  tarvoNoticeDrawn = html;
}

tarvoOn('renderI18nElements', tarvoDrawSaveNotice);
})();
