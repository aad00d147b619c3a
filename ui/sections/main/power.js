// The power pill in the title bar: the gateway's on/off switch as the state file holds it.
// The pill follows the switch at load, after every language change, and whenever the
// program reports a change ("tarvo-enabled-changed", also from the tray). While the switch
// is off, the status bar says so in place of how many folders are active: every AI call
// is refused then, whatever the folders' switches say.
(function () {
'use strict';

// Published on window: toggleTarvoEnabled.
window.toggleTarvoEnabled = toggleTarvoEnabled;

// true or false as the state file holds it; null until it has been read, when the pill
// says nothing (no status before it is known).
var tarvoEnabled = null;
// Counts what the program said of the switch (a toggle's answer, its event): the reading
// at the start, asked again while the page's clicks are written, is older than either.
var tarvoPowerNews = 0;
// Counts the program's events alone. They come in the order of the changes, its own
// toggles' included, so an event heard after a toggle was sent is as new as its answer or
// newer (the tray switched meanwhile), and the answer then changes nothing.
var tarvoPowerEvents = 0;

function tarvoPowerSaid(on) {
  tarvoPowerNews += 1;
  tarvoSetPowerPill(on);
}

function tarvoReadEnabled() {
  return tarvoInvoke('load_state').then(function (text) {
    var saved = typeof text === 'string' ? JSON.parse(text) : text;
    return !(saved && typeof saved === 'object' && saved.tarvo_enabled === false);
  });
}

function tarvoSetPowerPill(on) {
  var known = on === null ? null : !!on;
  var changed = tarvoEnabled !== known;
  tarvoEnabled = known;
  if (changed) updateStatus();
  var pill = document.getElementById('tb-power-btn');
  if (!pill) return;
  pill.classList.toggle('tarvo-on', tarvoEnabled === true);
  pill.classList.toggle('tarvo-off', tarvoEnabled === false);
  if (tarvoEnabled === null) return;
  pill.title = t(tarvoEnabled ? 'power_tooltip_on' : 'power_tooltip_off');
  var label = pill.querySelector('.pw-label');
  if (label) label.textContent = t(tarvoEnabled ? 'power_active' : 'power_paused');
}

// A change of the page until the program answered (tarvoChangeWrite): a reading of the
// switch asked for before the click never sets the pill back.
function toggleTarvoEnabled() {
  var events = null;
  return tarvoChangeWrite(function () {
    return tarvoReadEnabled().then(function (on) {
      events = tarvoPowerEvents;
      return tarvoInvoke('toggle_tarvo_enabled', { enabled: !on });
    });
  }).then(function (now) {
    if (tarvoPowerEvents === events) tarvoPowerSaid(now !== false);
    showToast(t(now !== false ? 'power_toast_on' : 'power_toast_off'));
  }, function (error) {
    showToast(t('power_error', String(error)), true);
  });
}

tarvoOn('renderI18nElements', function () { tarvoSetPowerPill(tarvoEnabled); });

tarvoThen('tarvoStatusTexts', function (texts) {
  if (tarvoEnabled === false) texts['st-active'] = t('power_toast_off');
  return texts;
});

document.addEventListener('DOMContentLoaded', function () {
  // Asked again when the pill was clicked while the answer was on its way, and left
  // unused when the program has told the switch's state since.
  var news = tarvoPowerNews;
  var atStart = function (on) {
    if (tarvoPowerNews === news) tarvoSetPowerPill(on);
  };
  tarvoAskAfterChanges(tarvoReadEnabled).then(atStart, function () { atStart(true); });
  var bridge = window.__TARVO__;
  if (bridge && bridge.event) {
    bridge.event.listen('tarvo-enabled-changed', function (event) {
      tarvoPowerEvents += 1;
      tarvoPowerSaid(event && event.payload !== false);
    }).catch(function () { /* without events the pill is set at each drawing */ });
  }
});
})();
