// The script bridge every embedded page sees as window.__TARVO__. A transport prologue
// (webkit_transport.js in the desktop app, http_transport.js in the page tests) defines
// window.__TARVO_SEND__(message) -> Promise of {ok, value | error, kind} before this runs.
// Every call goes to the shell, which checks it against the grant list; the page's
// promise is fulfilled with the value or rejected with the error text. A command called
// with { withKind: true } is rejected with { message, kind } instead: the text and the
// failure's kind as the program names it ("busy", "no_space", …; null where it names
// none), for the callers that tell causes apart by what the program knows, never by the
// words of a text that may be the system's. A call that never reached the program is
// rejected with its text either way.
(function () {
  'use strict';
  if (window.__TARVO__) return;
  const send = window.__TARVO_SEND__;
  delete window.__TARVO_SEND__;

  function call(op, args, withKind) {
    return send({ op: op, args: args === undefined ? {} : args }).then(function (answer) {
      if (answer && answer.ok) return answer.value === undefined ? null : answer.value;
      if (!answer) throw 'Keine Antwort';
      throw withKind ? { message: answer.error, kind: answer.kind || null } : answer.error;
    });
  }

  // Events: listeners live in the page; the shell delivers each event to every page
  // through _emit. listen is still a call, so the grant check sees it.
  const listeners = new Map();
  let nextId = 1;
  function listen(event, handler) {
    return call('event.listen', { event: event }).then(function () {
      const id = nextId++;
      listeners.set(id, { event: event, handler: handler });
      return function () { listeners.delete(id); };
    });
  }
  function unlisten(id) { listeners.delete(id); }
  function emitLocal(event, payload) {
    listeners.forEach(function (entry) {
      if (entry.event === event) {
        try { entry.handler({ event: event, payload: payload }); } catch (e) { console.error(e); }
      }
    });
  }

  function windowHandle(label) {
    const op = function (name, args) { return function () { return call('window.' + name, args ? args.apply(null, arguments) : {}); }; };
    return {
      label: label,
      show: op('show'), hide: op('hide'), close: op('close'), destroy: op('destroy'),
      minimize: op('minimize'), unminimize: op('unminimize'),
      maximize: op('maximize'), unmaximize: op('unmaximize'), toggleMaximize: op('toggle_maximize'),
      startDragging: op('start_dragging'), setFocus: op('set_focus'),
      setAlwaysOnTop: op('set_always_on_top', function (on) { return { value: !!on }; }),
      requestUserAttention: op('request_user_attention'),
      isMaximized: op('is_maximized'), isMinimized: op('is_minimized'), isVisible: op('is_visible'),
      isFocused: op('is_focused'), isFullscreen: op('is_fullscreen'), isDecorated: op('is_decorated'),
      isResizable: op('is_resizable'), isAlwaysOnTop: op('is_always_on_top'),
      innerSize: op('inner_size'), outerSize: op('outer_size'), scaleFactor: op('scale_factor'),
      title: op('title'),
      setTitle: op('set_title', function (title) { return { value: String(title) }; }),
      setSize: op('set_size', function (size) { return { value: size }; }),
      listen: listen,
    };
  }

  let currentLabel = null;
  const currentWindow = windowHandle('');
  call('window.label').then(function (label) { currentLabel = label; currentWindow.label = label; }, function () {});

  window.__TARVO__ = Object.freeze({
    core: Object.freeze({
      invoke: function (command, args, options) {
        return call('core.invoke', { command: String(command), args: args === undefined ? {} : args }, !!(options && options.withKind));
      },
    }),
    event: Object.freeze({
      listen: listen,
      unlisten: unlisten,
      emit: function (event, payload) { return call('event.emit', { event: event, payload: payload === undefined ? null : payload }); },
    }),
    window: Object.freeze({ getCurrent: function () { return currentWindow; }, getCurrentWindow: function () { return currentWindow; } }),
    opener: Object.freeze({
      openUrl: function (url) { return call('opener.open_url', { url: String(url) }); },
      openPath: function (path) { return call('opener.open_path', { path: String(path) }); },
      revealItemInDir: function (path) { return call('opener.reveal_item_in_dir', { path: String(path) }); },
    }),
    dialog: Object.freeze({
      message: function (text, options) { return call('dialog.message', { text: String(text), options: options || {} }); },
      ask: function (text, options) { return call('dialog.ask', { text: String(text), options: options || {} }); },
      confirm: function (text, options) { return call('dialog.confirm', { text: String(text), options: options || {} }); },
      open: function (options) { return call('dialog.open', { options: options || {} }); },
      save: function (options) { return call('dialog.save', { options: options || {} }); },
    }),
    app: Object.freeze({
      getVersion: function () { return call('app.version'); },
      getName: function () { return call('app.name'); },
      getIdentifier: function () { return call('app.identifier'); },
    }),
    updater: Object.freeze({ check: function () { return call('updater.check'); } }),
    _emit: emitLocal,
  });

  // The drag region: a left press on an element that carries the marker itself moves the
  // window; a double press toggles maximised. Children need their own marker, so buttons
  // inside a title bar keep working.
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0 || !e.target || !e.target.hasAttribute || !e.target.hasAttribute('data-tarvo-drag-region')) return;
    e.preventDefault();
    call(e.detail === 2 ? 'window.toggle_maximize' : 'window.start_dragging').catch(function () {});
  }, true);
})();
