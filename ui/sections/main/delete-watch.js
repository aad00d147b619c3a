// The main window's watch on the delete requests of AI clients: every 3 seconds it reads
// the pending list and asks for the confirmation popup whenever the list holds a request
// it has not seen before. The window shows no delete dialog of its own.
(function () {
'use strict';

// Published on window: tarvoCheckPendingDeletes.
window.tarvoCheckPendingDeletes = tarvoCheckPendingDeletes;

var tarvoDeleteRequestsSeen = new Set();

function tarvoPendingDeleteIds(answer) {
  var list = answer;
  if (typeof answer === 'string') list = answer.trim() ? JSON.parse(answer) : [];
  if (list == null) list = [];
  if (!Array.isArray(list)) throw new Error('Antwort ist keine Liste');
  return list.map(function (request) { return request && request.id != null ? String(request.id) : ''; })
    .filter(function (id) { return id !== ''; });
}

// One look at the pending list; resolves true when it asked for the popup.
function tarvoCheckPendingDeletes() {
  return tarvoInvoke('get_pending_deletes').then(function (answer) {
    var ids = tarvoPendingDeleteIds(answer);
    if (!ids.length) {
      tarvoDeleteRequestsSeen.clear();
      return false;
    }
    var fresh = ids.filter(function (id) { return !tarvoDeleteRequestsSeen.has(id); });
    fresh.forEach(function (id) { tarvoDeleteRequestsSeen.add(id); });
    if (!fresh.length) return false;
    return tarvoInvoke('open_delete_popup').then(function () { return true; }, function (error) {
      console.warn('[Tarvo] Popup oeffnen fehlgeschlagen:', error);
      return true;
    });
  }).catch(function (error) {
    console.warn('[Tarvo] Pending-Delete Polling Fehler:', error);
    return false;
  });
}

(function startDeleteWatch() {
  var bridge = window.__TARVO__;
  if (!bridge || !bridge.core || typeof bridge.core.invoke !== 'function') {
    console.warn('[Tarvo] Keine Verbindung zum Programm – Lösch-Anträge werden nicht beobachtet.');
    return;
  }
  setTimeout(function () {
    tarvoCheckPendingDeletes();
    setInterval(tarvoCheckPendingDeletes, 3000);
  }, 2000);
})();
})();
