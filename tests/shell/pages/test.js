// The window test's page: it exercises the bridge, the policy and the page's storage,
// draws what it found, and leaves the findings in window.__results for the test.
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const results = {};
  const violations = [];
  document.addEventListener('securitypolicyviolation', function (e) {
    violations.push(e.effectiveDirective || e.violatedDirective);
  });
  function show(text, ok) {
    const item = document.createElement('li');
    item.textContent = text;
    item.className = ok ? 'ok' : 'bad';
    document.getElementById('list').appendChild(item);
  }
  async function failure(promise) {
    try { await promise; return null; } catch (e) { return String(e); }
  }
  // Resolves once `done()` holds, looked at now and on each of `events` on `target`.
  const when = (target, events, done) => new Promise((resolve) => {
    const look = () => {
      if (!done()) return;
      events.forEach((name) => target.removeEventListener(name, look));
      resolve();
    };
    events.forEach((name) => target.addEventListener(name, look));
    look();
  });

  async function write() {
    localStorage.setItem('tarvo_test_token', params.get('token'));
    results.written = true;
  }

  async function check() {
    // The window is created hidden; the test shows it, and only then has the page a size.
    await when(window, ['resize'], () => window.innerWidth > 0);
    const T = window.__TARVO__;
    results.bridge = !!T;
    results.stored = localStorage.getItem('tarvo_test_token');
    results.size = { width: window.innerWidth, height: window.innerHeight };
    document.getElementById('inline').click();
    results.inlineHandler = window.__inlineRan === true;
    results.evalWorks = eval('6 * 7') === 42;
    const dataImage = document.getElementById('dataimg');
    await dataImage.decode().catch(function () {});
    results.dataImage = dataImage.naturalWidth === 1;
    const foreign = new Image();
    const foreignLoaded = new Promise((resolve) => { foreign.onload = () => resolve(true); foreign.onerror = () => resolve(false); });
    foreign.src = 'http://127.0.0.1:8123/pixel.png';
    results.foreignImageLoaded = await foreignLoaded;
    results.foreignFetch = await failure(fetch('http://127.0.0.1:8123/data'));
    const missing = await fetch('/nicht-im-satz.html');
    results.missing = { status: missing.status, length: (await missing.text()).length };
    const own = await fetch('/test.css');
    results.own = { status: own.status, csp: own.headers.get('content-security-policy') };
    results.invoke = await T.core.invoke('get_activity_log_config');
    results.unknown = await failure(T.core.invoke('Get_activity_log_config'));
    results.missingArg = await failure(T.core.invoke('toggle_terminal_enabled', {}));
    results.openerFile = await failure(T.opener.openUrl('file:///etc/passwd'));
    results.openerNoBrowser = await failure(T.opener.openUrl('https://example.org/kein-browser'));
    results.openerOpened = await failure(T.opener.openUrl('https://example.org/hilfe'));
    results.setTitle = await failure(T.window.getCurrent().setTitle('x'));
    results.updater = await failure(T.updater.check());
    results.label = await T.window.getCurrent().label;
    // Listening is a call of its own: the switch is thrown once the listener stands.
    let hear;
    const heard = new Promise((resolve) => { hear = resolve; });
    await T.event.listen('tarvo-enabled-changed', (e) => hear(e.payload));
    results.toggle = await T.core.invoke('toggle_tarvo_enabled', { enabled: false });
    results.event = await heard;
    results.windowOpen = window.open('https://example.org/') === null;
    // The blocked image and fetch are reported as violations on a task of their own.
    await when(document, ['securitypolicyviolation'], () => violations.includes('img-src') && violations.includes('connect-src'));
  }

  async function main() {
    // Live while the checks run, for the test's message when the page does not finish.
    window.__results = results;
    results.violations = violations;
    const mode = params.get('mode') || 'check';
    document.getElementById('mode').textContent = 'Modus: ' + mode;
    try {
      if (mode === 'write') await write(); else await check();
    } catch (e) {
      results.fault = String(e && e.stack || e);
    }
    for (const [key, value] of Object.entries(results)) show(key + ': ' + JSON.stringify(value), key !== 'fault');
    window.__results = results;
    window.__done = true;
  }
  main();
})();
