// Transport of the page tests: the same calls as HTTP POST to the bridge shim, events
// through a server-sent event stream. The stream is window.__TARVO_EVENTS__, so that a test
// posts events only once the page hears them (readyState 1).
(function () {
  'use strict';
  window.__TARVO_SEND__ = function (message) {
    return fetch('/__tarvo/call', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(message) })
      .then(function (response) { return response.json(); });
  };
  const events = window.__TARVO_EVENTS__ = new EventSource('/__tarvo/events');
  events.onmessage = function (e) {
    const event = JSON.parse(e.data);
    if (window.__TARVO__) window.__TARVO__._emit(event.event, event.payload);
  };
})();
