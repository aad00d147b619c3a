// Quitting while a save is owed. The program asks the window first when the app is to quit
// while the page owes a save (shared-state.js tells it): the page tries the save once more,
// showing that it does; once it is written the app ends. When it fails again a dialog says
// what is not written and why, and lets the user keep waiting (Tarvo goes on trying, the
// notice stays) or quit knowing the change is lost, which the program then records. Either
// way the page gives the program its answer ("answer_quit").
(function () {
'use strict';

// Published on window: tarvoQuitAsked.
window.tarvoQuitAsked = tarvoQuitAsked;

var TARVO_QUIT_EVENT = 'tarvo://quit-requested';

// The open question ({ close, show(owed) }), or null.
var tarvoQuitQuestion = null;

// `unsaved`: the change the page owes is lost by quitting (the program records it).
function tarvoAnswerQuit(quit, unsaved) {
  return tarvoInvoke('answer_quit', { quit: quit, unsaved: unsaved }).catch(function (error) {
    // The tray's next "Beenden" quits without asking: the program still counts this one as asked.
    console.error('[TARVO] answer_quit:', error);
  });
}

function tarvoQuitElement(tag, className, text) {
  var element = document.createElement(tag);
  element.className = className;
  if (text != null) element.textContent = text;
  return element;
}

// The dialog, first saying that the save is tried once more; show(owed) turns it into the
// question. Enter and Escape keep waiting, as does the first button, which has the focus:
// losing a change takes the one button that says so.
function tarvoOpenQuitQuestion(onWait, onQuit) {
  var backdrop = tarvoQuitElement('div', 'tkm-backdrop tq-backdrop');
  backdrop.setAttribute('role', 'alertdialog');
  backdrop.setAttribute('aria-modal', 'true');
  var card = tarvoQuitElement('div', 'tkm-card tq-card');
  card.appendChild(tarvoQuitElement('div', 'tkm-title', 'Tarvo'));
  var banner = tarvoQuitElement('div', 'tkm-banner tkm-info tq-banner');
  var bannerText = tarvoQuitElement('span', 'tq-banner-text', t('quit_trying'));
  banner.appendChild(tarvoQuitElement('span', 'tq-busy'));
  banner.appendChild(bannerText);
  card.appendChild(banner);
  var body = tarvoQuitElement('div', 'tkm-body tq-body');
  body.hidden = true;
  var message = tarvoQuitElement('div', 'tkm-msg tq-msg');
  var reason = tarvoQuitElement('div', 'tkm-detail tq-reason');
  body.appendChild(message);
  body.appendChild(reason);
  card.appendChild(body);
  var actions = tarvoQuitElement('div', 'tkm-actions');
  var wait = tarvoQuitElement('button', 'tkm-btn tkm-ok tq-wait', t('quit_wait'));
  var quit = tarvoQuitElement('button', 'tkm-btn tkm-danger tq-quit', t('quit_anyway'));
  wait.type = quit.type = 'button';
  quit.hidden = true;
  actions.appendChild(wait);
  actions.appendChild(quit);
  card.appendChild(actions);
  backdrop.appendChild(card);
  backdrop.setAttribute('aria-labelledby', 'tq-banner-text');
  bannerText.id = 'tq-banner-text';

  var onKey = function (event) {
    if (event.key !== 'Escape' && event.key !== 'Enter') return;
    if (event.key === 'Enter' && document.activeElement === quit) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    onWait();
  };
  document.addEventListener('keydown', onKey, true);
  wait.addEventListener('click', function () { onWait(); });
  quit.addEventListener('click', function () { onQuit(); });
  document.body.appendChild(backdrop);
  wait.focus();
  return {
    close: function () {
      document.removeEventListener('keydown', onKey, true);
      if (backdrop.parentNode) backdrop.parentNode.removeChild(backdrop);
    },
    show: function (owed) {
      banner.className = 'tkm-banner tkm-warn tq-banner';
      banner.replaceChild(tarvoQuitElement('span', 'tq-icon'), banner.firstChild);
      banner.firstChild.innerHTML = tarvoIconWarn;
      bannerText.textContent = owed.parts.length ? t('save_unsaved_title', tarvoPartList(owed.parts)) : t('save_unsaved_change');
      message.textContent = t('quit_unsaved_text');
      reason.textContent = tarvoSaveReason(owed.error);
      body.hidden = false;
      quit.hidden = false;
      wait.focus();
    },
  };
}

// The program's question: with nothing owed the app ends at once; else the save is tried
// once more, and the user asked when that fails. A second question while one is open
// changes nothing (the program quits on the tray's next "Beenden" by itself).
function tarvoQuitAsked() {
  if (tarvoQuitQuestion) return Promise.resolve(false);
  if (!tarvoOwedSave()) return tarvoAnswerQuit(true, false).then(function () { return true; });
  var settled = false;
  var settle = function (quit, unsaved) {
    if (settled) return;
    settled = true;
    tarvoQuitQuestion.close();
    tarvoQuitQuestion = null;
    tarvoAnswerQuit(quit, unsaved);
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
    '.tq-busy { flex: none; width: 12px; height: 12px; margin-top: 3px; border-radius: 50%;',
    '  border: 2px solid currentColor; border-right-color: transparent; animation: tqSpin .8s linear infinite; }',
    '@keyframes tqSpin { to { transform: rotate(360deg) } }',
    '@media (prefers-reduced-motion: reduce) { .tq-busy { animation: none; } }',
    '.tq-icon { flex: none; }',
    '.tq-banner-text { font-weight: 600; }',
    '.tq-reason { word-break: normal; unicode-bidi: plaintext; }',
  ].join('\n');
  document.head.appendChild(style);
})();
})();
