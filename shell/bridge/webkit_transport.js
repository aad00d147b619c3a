// Transport of the desktop app: WebKit's script message handler "tarvo" with replies.
(function () {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvo;
  window.__TARVO_SEND__ = function (message) {
    if (!handler) return Promise.reject('Keine Verbindung zur Anwendung');
    return handler.postMessage(JSON.stringify(message)).then(function (text) { return JSON.parse(text); });
  };
})();
