// The notice of a change the page could not save. While a save is owed (shared-state.js), a
// bar below the title bar says, on every view (the files, the menu page, Settings, the
// apps), what the state file, which every AI reads, does not hold, and why: the cause the
// program names by its kind (the lock held by another process, a full disk) or the page's
// own giving up, in the page's language, else the program's text as it gave it. The bar
// stays until a save is written, and is drawn anew in a new language.
(function () {
'use strict';

// Published on window: tarvoSaveNotice, tarvoSaveTitle, tarvoSaveReason.
window.tarvoSaveNotice = tarvoSaveNotice;
window.tarvoSaveTitle = tarvoSaveTitle;
window.tarvoSaveReason = tarvoSaveReason;

// The owed save the bar shows ({ error, parts }), or null, and the markup last written.
var tarvoNoticeShown = null;
var tarvoNoticeDrawn = '';

// The page text of a failed save's cause by its kind (shared-state.js, tarvoSaveCause).
var TARVO_SAVE_REASONS = { busy: 'be_state_locked', no_space: 'be_state_disk_full', given_up: 'be_time_limit' };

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

// What an owed save ({ error, parts }) leaves unwritten, as a heading.
function tarvoSaveTitle(owed) {
  return owed.parts.length ? t('save_unsaved_title', tarvoPartList(owed.parts)) : t('save_unsaved_change');
}

// Why a save failed, for people: its cause ({ text, kind }) in the page's language where
// the program named its kind, else the program's text.
function tarvoSaveReason(cause) {
  if (cause.kind && tarvoHas(TARVO_SAVE_REASONS, cause.kind)) return t(TARVO_SAVE_REASONS[cause.kind]);
  return tarvoErrorText(cause.text);
}

// The band that holds the bar: a child of the page's body right below the title bar, so it
// stands above whichever view is shown, each of which the tabs show or hide as a whole.
function tarvoNoticeBand() {
  var band = document.getElementById('save-notice-band');
  if (band) return band;
  var titlebar = document.querySelector('body > .titlebar');
  if (!titlebar) return null;
  band = document.createElement('div');
  band.id = 'save-notice-band';
  band.className = 'save-notice-band';
  titlebar.parentNode.insertBefore(band, titlebar.nextSibling);
  if (tarvoBandHeight) tarvoBandHeight.observe(band);
  return band;
}

// The drawers start below the band (the style sheets read --save-notice-h), so that none
// lies over it; its height follows the window's width and the language.
var tarvoBandHeight = typeof ResizeObserver === 'function' ? new ResizeObserver(function (entries) {
  entries.forEach(function (entry) {
    if (entry.target.isConnected) document.documentElement.style.setProperty('--save-notice-h', entry.target.offsetHeight + 'px');
  });
}) : null;

// After "Beenden" the user chose to wait for the save (quit-ask.js): the notice says the app
// then ends.
function tarvoNoticeHint() {
  var hint = t('save_unsaved_hint');
  return window.tarvoQuitWaiting && window.tarvoQuitWaiting() ? hint + ' ' + t('quit_when_written') : hint;
}

function tarvoDrawSaveNotice() {
  var owed = tarvoNoticeShown;
  if (!owed) {
    var shown = document.getElementById('save-notice-band');
    if (shown) shown.remove();
    if (tarvoBandHeight && shown) tarvoBandHeight.unobserve(shown);
    document.documentElement.style.removeProperty('--save-notice-h');
    tarvoNoticeDrawn = '';
    return;
  }
  var title = tarvoSaveTitle(owed);
  var html = '<span class="sn-icon">' + tarvoIconWarn + '</span><div class="sn-text"><strong class="sn-title">' +
    htmlText(title) + '</strong> <span class="sn-hint">' + htmlText(tarvoNoticeHint()) + '</span>' +
    '<div class="sn-reason">' + htmlText(tarvoSaveReason(owed.error)) + '</div></div>';
  var bar = document.getElementById('save-notice');
  if (!bar) {
    var band = tarvoNoticeBand();
    if (!band) return;
    bar = document.createElement('div');
    bar.id = 'save-notice';
    bar.className = 'save-notice';
    bar.setAttribute('role', 'alert');
    band.appendChild(bar);
    tarvoNoticeDrawn = '';
  }
  // Unchanged, it is left alone: a reader hears an alert again whenever it is rewritten.
  if (tarvoNoticeDrawn === html) return;
  bar.innerHTML = html;
  tarvoNoticeDrawn = html;
}

tarvoOn('renderI18nElements', tarvoDrawSaveNotice);
})();
