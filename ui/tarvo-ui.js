// The tab bar, the menu page, the light and dark themes and the frosted glass of the main
// window. The theme is applied by the page's head before the first frame; this script offers
// the choice.
// The tabs (Menu, Files, Apps and those other modules register through TarvoUI.addTab)
// replace the title bar's text menus and the sidebar's management buttons; the menu page's
// tiles borrow text, tooltip and click of the existing buttons, so their texts stay those
// of the page in every language. Drawers are opened and closed only through the page's own
// openPanel/closePanel (and pfOpenPanel/pfClosePanel of the protected files).
//
// On Linux a GTK window has no blur behind it: the glass is the page's own tint over the
// transparent window, and the slider changes that tint.
(function () {
  'use strict';

  // Published on window: TarvoUI, TARVO_MENU_REFRESH.

  var SITE = 'https://tarvo.example.org';
  var EMBEDDABLE = ['settings', 'ki', 'activitylog'];

  function readStored(key) {
    try { return window.localStorage.getItem(key); } catch (e) { return null; }
  }

  function store(key, value) {
    try { window.localStorage.setItem(key, value); } catch (e) { /* kept for this page only */ }
  }

  // The translation of `key`, or `fallback` when the lookup fails or gives only the key.
  function tr(key, fallback) {
    try {
      var value = typeof window.t === 'function' ? window.t(key) : null;
      return typeof value === 'string' && value !== '' && value !== key ? value : fallback;
    } catch (e) {
      return fallback;
    }
  }

  // ---- Theme and glass: applied by the page's head from the first frame (window.tarvoTheme)

  var theme = window.tarvoTheme;

  // ---- Symbols (single-colour line drawings in the current text colour)

  function svg(body) {
    return '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round">' + body + '</svg>';
  }
  var ICONS = {
    menu: svg('<path d="M2.5 4h11M2.5 8h11M2.5 12h11"/>'),
    folder: svg('<path d="M1.5 3.5h4.5l1.5 1.5h7v8h-13z"/>'),
    apps: svg('<rect x="2" y="2" width="5" height="5"/><rect x="9" y="2" width="5" height="5"/><rect x="2" y="9" width="5" height="5"/><rect x="9" y="9" width="5" height="5"/>'),
    gear: svg('<circle cx="8" cy="8" r="2.2"/><path d="M8 1.5v2M8 12.5v2M1.5 8h2M12.5 8h2M3.4 3.4l1.4 1.4M11.2 11.2l1.4 1.4M3.4 12.6l1.4-1.4M11.2 4.8l1.4-1.4"/>'),
    sparkles: svg('<path d="M6 2l1.2 3.3L10.5 6.5 7.2 7.7 6 11 4.8 7.7 1.5 6.5l3.3-1.2z"/><path d="M12 9l.6 1.6 1.6.6-1.6.6L12 13.4l-.6-1.6-1.6-.6 1.6-.6z"/>'),
    clock: svg('<circle cx="8" cy="8" r="6"/><path d="M8 4.5V8l2.5 1.5"/>'),
    lock: svg('<rect x="3" y="7" width="10" height="7.5" rx="1.2"/><path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2"/>'),
    help: svg('<circle cx="8" cy="8" r="6.2"/><path d="M6.2 6.2a1.9 1.9 0 1 1 2.6 1.8c-.5.2-.8.6-.8 1.1v.5M8 11.6v.2"/>'),
    sun: svg('<circle cx="8" cy="8" r="2.8"/><path d="M8 1.5v1.5M8 13v1.5M1.5 8H3M13 8h1.5M3.4 3.4l1 1M11.6 11.6l1 1M3.4 12.6l1-1M11.6 4.4l1-1"/>'),
    moon: svg('<path d="M13 10.2A5.5 5.5 0 0 1 5.8 3a5.5 5.5 0 1 0 7.2 7.2z"/>'),
    monitor: svg('<rect x="1.5" y="2.5" width="13" height="8.5" rx="1"/><path d="M6 14h4M8 11v3"/>'),
    back: svg('<path d="M10 3L5 8l5 5"/>'),
  };

  // ---- Tabs

  var tabs = [];
  var activeId = null;
  var bar = null;
  var menuView = null;

  function normalTab(record) {
    var tab = Object.assign({}, record);
    var label = record.label;
    if (typeof label !== 'function') {
      var fixed = label == null ? String(record.id) : String(label);
      tab.label = function () { return fixed; };
    }
    if (!tab.icon) tab.icon = '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"></svg>';
    return tab;
  }

  function tabLabel(tab) {
    try { return String(tab.label()); } catch (e) { return String(tab.id); }
  }

  function drawTabs() {
    if (!bar) return;
    bar.textContent = '';
    bar.setAttribute('aria-label', tr('areas', 'Bereiche'));
    tabs.forEach(function (tab) {
      var button = document.createElement('button');
      var active = tab.id === activeId;
      button.type = 'button';
      button.className = 'kt-tab' + (tab.nurIcon ? ' kt-tab-icon' : '') + (active ? ' active' : '');
      button.id = 'kt-tab-' + tab.id;
      button.setAttribute('role', 'tab');
      button.setAttribute('aria-selected', active ? 'true' : 'false');
      button.setAttribute('tabindex', active ? '0' : '-1');
      button.innerHTML = tab.icon;
      var label = tabLabel(tab);
      if (tab.nurIcon) {
        button.setAttribute('aria-label', label);
        button.title = label;
      } else {
        var span = document.createElement('span');
        span.textContent = label;
        button.appendChild(span);
      }
      button.addEventListener('click', function () { switchTab(tab.id, true); });
      button.addEventListener('keydown', onTabKey);
      bar.appendChild(button);
    });
  }

  function onTabKey(e) {
    var index = tabs.findIndex(function (tab) { return 'kt-tab-' + tab.id === e.currentTarget.id; });
    if (index < 0) return;
    var target;
    if (e.key === 'ArrowRight') target = (index + 1) % tabs.length;
    else if (e.key === 'ArrowLeft') target = (index - 1 + tabs.length) % tabs.length;
    else if (e.key === 'Home') target = 0;
    else if (e.key === 'End') target = tabs.length - 1;
    else return;
    e.preventDefault();
    switchTab(tabs[target].id, true);
    var button = document.getElementById('kt-tab-' + tabs[target].id);
    if (button) button.focus();
  }

  function switchTab(id, remember) {
    var tab = tabs.find(function (each) { return each.id === id; });
    if (!tab) return;
    leaveProtectedView();
    tabs.forEach(function (other) {
      if (other === tab || typeof other.aus !== 'function') return;
      try { other.aus(); } catch (e) { /* the switch goes on */ }
    });
    activeId = id;
    if (typeof tab.an === 'function') {
      try { tab.an(); } catch (e) { /* the switch goes on */ }
    }
    if (remember !== false) store('tarvo_tab', id);
    drawTabs();
  }

  // A tab whose id is already in the bar is not added a second time.
  function addTab(record) {
    if (!record || record.id === undefined || record.id === null || record.id === '') return;
    if (tabs.some(function (tab) { return tab.id === record.id; })) return;
    tabs.push(normalTab(record));
    drawTabs();
  }

  function callPanel(name, id) {
    if (typeof window[name] === 'function') window[name](id);
  }

  // ---- Embedded pages and the protected-files view

  function openEmbedded(name) {
    EMBEDDABLE.forEach(function (other) {
      if (other === name) return;
      document.body.classList.remove('kt-mp-' + other);
      callPanel('closePanel', other);
    });
    document.body.classList.add('kt-mp', 'kt-mp-' + name);
    callPanel('openPanel', name);
    [60, 400].forEach(function (delay) {
      setTimeout(function () { addBackButton('panel-' + name, false); }, delay);
    });
  }

  function backToOverview() {
    EMBEDDABLE.forEach(function (name) {
      document.body.classList.remove('kt-mp-' + name);
      callPanel('closePanel', name);
    });
    document.body.classList.remove('kt-mp');
    drawMenu();
  }

  function closeEmbeddedPages() {
    if (!document.body.classList.contains('kt-mp')) return;
    EMBEDDABLE.forEach(function (name) {
      if (document.body.classList.contains('kt-mp-' + name)) callPanel('closePanel', name);
      document.body.classList.remove('kt-mp-' + name);
    });
    document.body.classList.remove('kt-mp');
  }

  function addBackButton(panelId, protectedView) {
    var panel = document.getElementById(panelId);
    var header = panel && panel.querySelector('.ip-header');
    if (!header || (header.firstElementChild && header.firstElementChild.classList.contains('kt-back'))) return;
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'kt-back';
    button.innerHTML = ICONS.back;
    var label = document.createElement('span');
    label.className = 'kt-back-label';
    if (protectedView) button.setAttribute('data-kt-back', 'protected');
    button.appendChild(label);
    labelBackButton(button);
    button.addEventListener('click', function (e) {
      e.stopPropagation();
      if (protectedView) { if (typeof window.pfClosePanel === 'function') window.pfClosePanel(); } else backToOverview();
    });
    header.insertBefore(button, header.firstChild);
  }

  // The back button's label in the current language; drawn anew after a change of language,
  // since the page headers that hold it stay.
  function labelBackButton(button) {
    var label = button.querySelector('.kt-back-label');
    if (!label) return;
    label.textContent = button.getAttribute('data-kt-back') === 'protected' ? tr('tt_back', 'Zurück') : tr('menu', 'Menü');
  }

  function leaveProtectedView() {
    if (!document.body.classList.contains('kt-vp')) return;
    document.body.classList.remove('kt-vp');
    if (typeof window.pfClosePanel === 'function') window.pfClosePanel();
  }

  function hookProtectedFiles() {
    tarvoOn('pfOpenPanel', function () {
      document.body.classList.add('kt-vp');
      setTimeout(function () { addBackButton('panel-protected', true); }, 60);
    });
    tarvoOn('pfClosePanel', function () {
      document.body.classList.remove('kt-vp');
    });
  }

  // ---- Menu page

  // A remote page is never loaded into the window that holds the bridge: it opens in the
  // system browser or not at all. When no browser opens (none can be started, or the
  // system's opener says that none took the address), the menu page says so with the
  // address, which stays there to be selected and copied until the user closes the notice.
  var siteFailed = false;

  function openSite() {
    var bridge = window.__TARVO__;
    var opener = bridge && bridge.opener;
    var opened = opener && typeof opener.openUrl === 'function'
      ? Promise.resolve().then(function () { return opener.openUrl(SITE); })
      : Promise.reject(new Error('Kein Opener'));
    return opened.then(function () {
      if (siteFailed) closeSiteNotice();
    }, function (error) {
      console.error('[Tarvo] Webseite nicht geöffnet:', error);
      siteFailed = true;
      drawMenu();
    });
  }

  function closeSiteNotice() {
    siteFailed = false;
    drawMenu();
  }

  // The notice in the page's language; the address, in the sentence where the language puts
  // it, is a piece of code: selectable, and read left to right.
  function drawSiteNotice(inner) {
    if (!siteFailed) return;
    var note = tileElement('div', 'kt-site-note');
    note.id = 'kt-site-note';
    note.setAttribute('role', 'alert');
    var words = tileElement('span', 'kt-site-words');
    // The text with a mark where the address goes (right to left, t sets it between the
    // isolating marks FSI and PDI, which the code element takes over).
    var MARK = '\u0001';
    var text = typeof window.t === 'function' ? String(window.t('help_site_failed', MARK)).replace('\u2068' + MARK + '\u2069', MARK) : MARK;
    var at = text.indexOf(MARK);
    var address = tileElement('code', 'kt-site-address');
    address.textContent = SITE;
    words.appendChild(document.createTextNode(at >= 0 ? text.slice(0, at) : text + ' '));
    words.appendChild(address);
    if (at >= 0) words.appendChild(document.createTextNode(text.slice(at + MARK.length)));
    var close = tileElement('button', 'kt-site-close');
    close.type = 'button';
    close.textContent = '✕';
    close.setAttribute('aria-label', tr('settings_close', 'Schließen'));
    close.addEventListener('click', closeSiteNotice);
    note.appendChild(words);
    note.appendChild(close);
    inner.appendChild(note);
  }

  function aiWarning() {
    try {
      if (typeof window.TARVO_KI_ACHTUNG !== 'function') return '';
      var list = window.TARVO_KI_ACHTUNG();
      if (!Array.isArray(list) || !list.length) return '';
      var names = list.map(function (entry) { return entry && entry.name; }).filter(Boolean).join(', ');
      if (typeof window.TARVO_KIL_T === 'function') return String(window.TARVO_KIL_T('menu_warn', names));
      var lang = typeof window.getLang === 'function' ? window.getLang() : 'de';
      return lang === 'de' ? names + ' muss neu verbunden werden' : names + ' needs reconnecting';
    } catch (e) {
      return '';
    }
  }

  function statusText(id) {
    var element = document.getElementById(id);
    return element ? element.textContent.trim() : '';
  }

  var TILES = [
    { label: 'Einstellungen', ziel: 'sb-settings-btn', icon: ICONS.gear, panel: 'settings' },
    { label: 'KI verbinden', ziel: 'sb-ki-btn', icon: ICONS.sparkles, panel: 'ki', info: function () { return statusText('st-conn'); }, warn: aiWarning },
    { label: 'Protokoll', key: 'activity_log', subKey: 'activity_log_sub', icon: ICONS.clock, panel: 'activitylog' },
    { label: 'Geschützte Dateien', ziel: 'sb-protected-btn', icon: ICONS.lock, info: function () { return statusText('st-protected'); } },
    { label: 'Hilfe', ziel: 'tb-menu-help', icon: ICONS.help, extern: true, klick: openSite },
  ];

  function callSafely(fn) {
    try { return typeof fn === 'function' ? String(fn() || '') : ''; } catch (e) { return ''; }
  }

  function tileElement(tag, className) {
    var element = document.createElement(tag);
    element.className = className;
    return element;
  }

  function tileHead(tile, icon, title) {
    var chip = tileElement('span', 'kt-mv-chip');
    chip.innerHTML = icon;
    tile.appendChild(chip);
    var heading = tileElement('span', 'kt-mv-title');
    heading.textContent = title;
    tile.appendChild(heading);
    return heading;
  }

  // The part of a tooltip after its dash goes on in lower case ("Settings – language, …");
  // standing alone as a subtitle it starts as a sentence, by the page language's rules.
  function sentenceStart(text) {
    if (!text) return text;
    var lang = typeof window.getLang === 'function' ? window.getLang() : undefined;
    var first = String.fromCodePoint(text.codePointAt(0));
    try {
      return first.toLocaleUpperCase(lang) + text.slice(first.length);
    } catch (e) {
      return first.toUpperCase() + text.slice(first.length);
    }
  }

  function drawTile(grid, spec) {
    var target = spec.ziel ? document.getElementById(spec.ziel) : null;
    if (spec.ziel && !target) return;
    var title;
    var subtitle;
    if (target) {
      title = target.textContent.trim() || spec.label;
      var tooltip = window.tarvoHintOf(target);
      var dash = tooltip.indexOf('–');
      subtitle = sentenceStart((dash >= 0 ? tooltip.slice(dash + 1) : tooltip).trim());
    } else {
      title = tr(spec.key, spec.label);
      subtitle = spec.subKey ? tr(spec.subKey, '') : '';
    }
    if (subtitle === title) subtitle = '';
    var live = callSafely(spec.info);
    if (live) subtitle = live;
    var warning = callSafely(spec.warn);
    if (warning) subtitle = warning;

    var tile = tileElement('button', 'kt-mv-tile kt-gr-' + (spec.gr || 2) + (warning ? ' kt-mv-warn' : ''));
    tile.type = 'button';
    var heading = tileHead(tile, spec.icon, title);
    if (spec.extern) heading.textContent = title + ' ↗';
    var sub = tileElement('span', 'kt-mv-sub');
    sub.textContent = subtitle;
    tile.appendChild(sub);
    if (warning) {
      var mark = tileElement('span', 'kt-mv-mark');
      mark.setAttribute('aria-hidden', 'true');
      mark.textContent = '!';
      tile.appendChild(mark);
      tile.setAttribute('aria-label', title + ' — ' + warning);
    }
    tile.addEventListener('click', function () {
      if (spec.panel) openEmbedded(spec.panel);
      else if (spec.klick) spec.klick();
      else if (target) target.click();
    });
    grid.appendChild(tile);
  }

  function drawThemeTile(grid) {
    var tile = tileElement('div', 'kt-mv-tile kt-gr-2 kt-mv-view');
    tileHead(tile, ICONS.monitor, tr('view', 'Ansicht'));
    var column = tileElement('div', 'kt-mv-seg');
    var current = theme.wish();
    [['hell', 'theme_light', 'Hell', ICONS.sun], ['dunkel', 'theme_dark', 'Dunkel', ICONS.moon],
      ['system', 'theme_system', 'Automatisch', ICONS.monitor]].forEach(function (row) {
      var button = tileElement('button', 'kt-seg-btn' + (row[0] === current ? ' aktiv' : ''));
      button.type = 'button';
      button.setAttribute('data-theme', row[0]);
      button.setAttribute('aria-pressed', row[0] === current ? 'true' : 'false');
      button.innerHTML = row[3];
      var label = document.createElement('span');
      label.textContent = tr(row[1], row[2]);
      button.appendChild(label);
      button.addEventListener('click', function () { setTheme(row[0]); });
      column.appendChild(button);
    });
    tile.appendChild(column);
    grid.appendChild(tile);
  }

  function drawGlassTile(grid) {
    var tile = tileElement('div', 'kt-mv-tile kt-gr-4 kt-mv-glass');
    tileHead(tile, ICONS.sparkles, tr('glass', 'Milchglas'));
    var line = tileElement('div', 'kt-glass-row');
    var clear = tileElement('span', 'kt-glass-word');
    clear.textContent = tr('glass_clear', 'Durchsichtig');
    var slider = document.createElement('input');
    slider.type = 'range';
    slider.min = '0';
    slider.max = '100';
    slider.step = '1';
    slider.value = String(theme.glass());
    slider.setAttribute('aria-label', tr('glass', 'Milchglas'));
    slider.addEventListener('input', function () { setGlass(slider.value); });
    var solid = tileElement('span', 'kt-glass-word');
    solid.textContent = tr('glass_solid', 'Deckend');
    line.appendChild(clear);
    line.appendChild(slider);
    line.appendChild(solid);
    tile.appendChild(line);
    grid.appendChild(tile);
  }

  function drawMenu() {
    if (!menuView) return;
    menuView.textContent = '';
    var inner = tileElement('div', 'kt-mv-inner');
    drawSiteNotice(inner);
    var grid = tileElement('div', 'kt-mv-grid');
    TILES.forEach(function (spec) { drawTile(grid, spec); });
    drawThemeTile(grid);
    drawGlassTile(grid);
    inner.appendChild(grid);
    menuView.appendChild(inner);
  }

  function setTheme(value) {
    if (value !== 'hell' && value !== 'dunkel' && value !== 'system') return;
    store('tarvo_theme', value);
    theme.apply();
    drawMenu();
  }

  function setGlass(value) {
    store('tarvo_glass', String(value));
    theme.apply();
  }

  // ---- The built-in tabs

  tabs.push(normalTab({
    id: 'menue', fest: true, nurIcon: true, icon: ICONS.menu, taste: 'm', label: function () { return tr('menu', 'Menü'); },
    an: function () { document.body.classList.add('kt-view-menu'); drawMenu(); },
    aus: function () { closeEmbeddedPages(); document.body.classList.remove('kt-view-menu'); },
  }));
  tabs.push(normalTab({
    id: 'dateien', fest: true, icon: ICONS.folder, taste: 'd', label: function () { return tr('tab_files', 'Dateien'); },
    an: function () {}, aus: function () {},
  }));
  tabs.push(normalTab({
    id: 'apps', fest: true, icon: ICONS.apps, taste: 'a', label: function () { return tr('sb_btn_apps', 'Apps'); },
    an: function () { document.body.classList.add('kt-view-apps'); callPanel('openPanel', 'apps'); },
    aus: function () {
      if (!document.body.classList.contains('kt-view-apps')) return;
      document.body.classList.remove('kt-view-apps');
      callPanel('closePanel', 'apps');
    },
  }));

  // ---- Keys and clicks

  function onKey(e) {
    if (e.key === 'Escape' && document.body.classList.contains('kt-mp')) {
      setTimeout(backToOverview, 0);
      return;
    }
    if (e.ctrlKey && e.key === 'Tab' && tabs.length) {
      e.preventDefault();
      var index = tabs.findIndex(function (tab) { return tab.id === activeId; });
      var step = e.shiftKey ? -1 : 1;
      switchTab(tabs[(index + step + tabs.length) % tabs.length].id, true);
      return;
    }
    if (e.altKey && !e.ctrlKey && !e.shiftKey) {
      var letter = String(e.key || '').toLowerCase();
      var code = String(e.code || '').toLowerCase();
      var matched = false;
      tabs.forEach(function (tab) {
        if (!tab.taste) return;
        var taste = String(tab.taste).toLowerCase();
        if (letter === taste || code === 'key' + taste) {
          matched = true;
          switchTab(tab.id, true);
        }
      });
      if (matched) e.preventDefault();
    }
  }

  // Inside an embedded page, its own ways out lead back to the menu overview.
  function onEmbeddedClick(e) {
    if (!document.body.classList.contains('kt-mp')) return;
    var element = e.target instanceof Element ? e.target : null;
    for (; element; element = element.parentElement) {
      var handler = element.getAttribute('onclick') || '';
      if (element.classList.contains('ip-close') || handler.indexOf('closePanel(') >= 0 ||
          (document.body.classList.contains('kt-mp-activitylog') && handler.indexOf('openPanel(\'settings\')') >= 0)) {
        setTimeout(backToOverview, 0);
        return;
      }
    }
  }

  function raiseWindow() {
    if (document.hasFocus()) return;
    var bridge = window.__TARVO__;
    var current = bridge && bridge.window && bridge.window.getCurrent ? bridge.window.getCurrent() : null;
    if (!current) return;
    try {
      Promise.resolve(current.setFocus()).catch(function () { /* a window that cannot take the focus stays where it is */ });
      var done = false;
      var off = function () {
        if (done) return;
        done = true;
        Promise.resolve(current.setAlwaysOnTop(false)).catch(function () { /* the window stays on top until the user moves it; nothing to tell */ });
      };
      var pending = current.setAlwaysOnTop(true);
      if (pending && typeof pending.then === 'function') pending.then(off, off);
      else setTimeout(off, 60);
    } catch (e) { /* no bridge: nothing to raise */ }
  }

  // ---- Install

  function install() {
    var titlebar = document.querySelector('.titlebar');
    if (!titlebar || document.getElementById('kt-tabs')) return;
    var menus = titlebar.querySelector('.tb-menus');
    if (menus) menus.style.display = 'none';
    bar = document.createElement('div');
    bar.id = 'kt-tabs';
    bar.className = 'kt-tabs';
    bar.setAttribute('role', 'tablist');
    var mark = titlebar.querySelector('.tb-icon');
    titlebar.insertBefore(bar, mark ? mark.nextSibling : titlebar.firstChild);
    menuView = document.createElement('div');
    menuView.id = 'kt-menu-view';
    menuView.className = 'kt-menu-view';
    menuView.setAttribute('role', 'tabpanel');
    menuView.setAttribute('aria-labelledby', 'kt-tab-menue');
    document.body.appendChild(menuView);

    document.addEventListener('mousedown', raiseWindow, true);
    hookProtectedFiles();
    document.addEventListener('click', onEmbeddedClick, true);
    document.addEventListener('keydown', onKey);

    var appsButton = document.getElementById('sb-apps-btn');
    if (appsButton) {
      appsButton.removeAttribute('onclick');
      appsButton.onclick = null;
      appsButton.addEventListener('click', function () { switchTab('apps', true); });
    }

    tarvoOn('renderI18nElements', function () {
      drawTabs();
      Array.prototype.forEach.call(document.querySelectorAll('.kt-back'), labelBackButton);
      if (document.body.classList.contains('kt-view-menu')) drawMenu();
    });

    // A switch of language sets the sidebar's tooltips after the texts were drawn; the menu
    // tiles that borrow them are drawn once more at its end.
    tarvoOn('onLangChange', function () {
      if (document.body.classList.contains('kt-view-menu')) drawMenu();
    });

    var remembered = readStored('tarvo_tab');
    var known = tabs.some(function (tab) { return tab.id === remembered; });
    switchTab(known ? remembered : 'dateien', false);
  }

  window.TarvoUI = {
    setTheme: setTheme,
    setGlass: setGlass,
    theme: theme.effective,
    switchTab: switchTab,
    addTab: addTab,
    tabs: tabs,
  };
  window.TARVO_MENU_REFRESH = function () { drawMenu(); };

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install);
  else install();
})();
