// Quitting while a save is owed. The program asks the window first when the app is to quit
// while the page owes a save (shared-state.js tells it): the page tries the save once more,
// showing that it does; once it is written the app ends. When it fails again a dialog says
// what is not written and why, and lets the user keep waiting (Tarvo goes on trying, the
// notice stays and says that Tarvo ends once the change is written, which it then does) or
// quit knowing the change is lost, which the program then records. Either way the page
// gives the program its answer ("answer_quit"). The page first says that it heard the
// question ("quit_heard"): a window that does not, the program does not wait for.
(function () {
'use strict';

// Published on window: tarvoQuitAsked, tarvoQuitWaiting.
window.tarvoQuitAsked = tarvoQuitAsked;
window.tarvoQuitWaiting = tarvoQuitWaiting;

var TARVO_QUIT_EVENT = 'tarvo://quit-requested';

// The open question ({ close, show(owed) }), or null.
var tarvoQuitQuestion = null;
// The user chose to wait: the app ends once the owed save is written.
var tarvoQuitOnceWritten = false;

function tarvoQuitWaiting() {
  return tarvoQuitOnceWritten;
}

// The user asked to quit and chose to wait for the save: the program's question is over
// (a further "Beenden" asks again), the notice says that Tarvo ends once the change is
// written, and it does.
function tarvoWaitThenQuit() {
  tarvoAnswerQuit(false, true);
  if (tarvoQuitOnceWritten) return;
  tarvoQuitOnceWritten = true;
  window.tarvoSaveNotice(tarvoOwedSave());
  tarvoWhenWritten(function () {
    if (tarvoQuitOnceWritten && !tarvoQuitQuestion) tarvoAnswerQuit(true, false);
  });
}

// `unsaved`: the change the page owes is lost by quitting (the program records it).
function tarvoAnswerQuit(quit, unsaved) {
  return tarvoInvoke('answer_quit', { quit: quit, unsaved: unsaved }).catch(function (error) {
    // The tray's next "Beenden" quits without asking: the program still counts this one as asked.
    console.error('[TARVO] answer_quit:', error);
  });
}

// The dialog, first saying that the save is tried once more; show(owed) turns it into the
// question. It is one of the page's dialogs (dialogs.js): above any other that is open, it
// alone answers keys. Enter and Escape keep waiting, as does the first button: losing a
// change takes the one button that says so.
function tarvoOpenQuitQuestion(onWait, onQuit) {
  var banner = tarvoQuitBanner('info', t('quit_trying'));
  // The save is on its way: a spinner where the banner's icon stands.
  banner.replaceChild(tarvoDialogElement('span', 'spinner tq-busy'), banner.firstChild);
  var body = tarvoDialogElement('div', 'tkm-body tq-body');
  body.hidden = true;
  var message = tarvoDialogElement('div', 'tkm-msg tq-msg');
  var reason = tarvoDialogElement('div', 'tkm-detail tq-reason');
  body.appendChild(message);
  body.appendChild(reason);
  var wait = tarvoDialogButton('tkm-ok tq-wait', t('quit_wait'));
  var quit = tarvoDialogButton('tkm-danger tq-quit', t('quit_anyway'));
  quit.hidden = true;
  wait.addEventListener('click', function () { onWait(); });
  quit.addEventListener('click', function () { onQuit(); });
  var dialog = tarvoShowDialog([banner, body], [wait, quit], onWait, onWait);
  var backdrop = dialog.backdrop;
  backdrop.classList.add('tq-backdrop');
  backdrop.querySelector('.tkm-card').classList.add('tq-card');
  backdrop.setAttribute('role', 'alertdialog');
  backdrop.setAttribute('aria-labelledby', 'tq-banner-text');
  wait.focus();
  return {
    close: dialog.close,
    show: function (owed) {
      var warning = tarvoQuitBanner('warn', tarvoSaveTitle(owed));
      banner.parentNode.replaceChild(warning, banner);
      banner = warning;
      message.textContent = t('quit_unsaved_text');
      reason.textContent = tarvoSaveReason(owed.error);
      body.hidden = false;
      quit.hidden = false;
      wait.focus();
    },
  };
}

// A dialog banner whose text the dialog is labelled by.
function tarvoQuitBanner(kind, text) {
  var banner = tarvoDialogBanner(kind, text);
  banner.classList.add('tq-banner');
  banner.lastChild.className = 'tq-banner-text';
  banner.lastChild.id = 'tq-banner-text';
  return banner;
}

// The program's question: with nothing owed the app ends at once; else the save is tried
// once more, and the user asked when that fails. A second question while one is open
// changes nothing (the program quits on the tray's next "Beenden" by itself).
function tarvoQuitAsked() {
  tarvoInvoke('quit_heard').catch(function (error) { console.error('[TARVO] quit_heard:', error); });
  if (tarvoQuitQuestion) return Promise.resolve(false);
  if (!tarvoOwedSave()) return tarvoAnswerQuit(true, false).then(function () { return true; });
  var settled = false;
  var settle = function (quit, unsaved) {
    if (settled) return;
    settled = true;
    tarvoQuitQuestion.close();
    tarvoQuitQuestion = null;
    if (!quit) tarvoWaitThenQuit();
    else tarvoAnswerQuit(quit, unsaved);
  };
  tarvoQuitQuestion = tarvoOpenQuitQuestion(function () { settle(false, true); }, function () { settle(true, true); });
  return tarvoSendOwedSave().then(function (saved) {
    if (settled) return false;
    var owed = tarvoOwedSave();
    if (saved || !owed) {
      settle(true, false);
      return true;
    }
    tarvoQuitQuestion.show(owed);
    return false;
  });
}

document.addEventListener('DOMContentLoaded', function () {
  var bridge = window.__TARVO__;
  if (!bridge || !bridge.event) return;
  bridge.event.listen(TARVO_QUIT_EVENT, function () { tarvoQuitAsked(); })
    .catch(function () { /* unheard, the tray's second "Beenden" quits without asking */ });
});

(function addQuitStyles() {
  var style = document.createElement('style');
  style.textContent = [
    '.tq-card { width: 460px; }',
    '.tq-busy { flex: none; width: 12px; height: 12px; margin-top: 1px; }',
    '@media (prefers-reduced-motion: reduce) { .tq-busy { animation: none; } }',
    '.tq-banner-text { font-weight: 600; }',
    '.tq-reason { word-break: normal; unicode-bidi: plaintext; }',
  ].join('\n');
  document.head.appendChild(style);
})();
})();
