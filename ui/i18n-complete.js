// Completes the main page's translation table and applies the language attributes of the
// markup (data-i18n, data-i18n-title, data-i18n-placeholder). Loaded after the main script,
// so it sees every key the page's sections defined; it only fills keys nobody defined and
// never replaces an entry, not even an empty one.
(function () {
  'use strict';
  if (typeof window.translations !== 'object' || !window.translations) {
    console.warn('[TARVO] i18n-complete: Übersetzungstabelle fehlt – nichts ergänzt.');
    return;
  }
  var translations = window.translations;

  var completion = {
    de: {
      search_placeholder: 'Tarvo durchsuchen', search_tooltip: 'Dateien und Ordner im Tarvo durchsuchen',
      search_close: 'Suche schließen', sb_btn_apps: 'Apps', sb_btn_cloud: 'Cloud-Ordner hinzufügen',
      error_prefix: 'Fehler: ', managed_by: function (team) { return 'Verwaltet von ' + team; },
      managed_hint: 'Diese Einstellung legt deine Organisation fest.', managed_title: 'Verwaltet',
      menu: 'Menü', tab_files: 'Dateien', view: 'Ansicht', theme_light: 'Hell', theme_dark: 'Dunkel',
      theme_system: 'Automatisch', glass: 'Milchglas', glass_clear: 'Durchsichtig', glass_solid: 'Deckend', areas: 'Bereiche',
      activity_log: 'Protokoll', activity_log_sub: 'Was die KI gelesen und geändert hat',
    },
    en: {
      search_placeholder: 'Search Tarvo', search_tooltip: 'Search files and folders in Tarvo',
      search_close: 'Close search', sb_btn_apps: 'Apps', sb_btn_cloud: 'Add cloud folder',
      error_prefix: 'Error: ', managed_by: function (team) { return 'Managed by ' + team; },
      managed_hint: 'Your organisation sets this setting.', managed_title: 'Managed',
      menu: 'Menu', tab_files: 'Files', view: 'View', theme_light: 'Light', theme_dark: 'Dark',
      theme_system: 'Automatic', glass: 'Frosted glass', glass_clear: 'Clear', glass_solid: 'Solid', areas: 'Areas',
      activity_log: 'Activity log', activity_log_sub: 'What the AI read and changed',
    },
  };
  Object.keys(completion).forEach(function (lang) {
    var table = translations[lang] || (translations[lang] = {});
    Object.keys(completion[lang]).forEach(function (key) {
      if (table[key] === undefined) table[key] = completion[lang][key];
    });
  });

  // The text of a key when the table has one: non-empty and not the key itself.
  function textOf(key) {
    var text = window.t(key);
    return typeof text === 'string' && text !== '' && text !== key ? text : null;
  }

  function applyDataI18n() {
    [['data-i18n', null], ['data-i18n-title', 'title'], ['data-i18n-placeholder', 'placeholder']].forEach(function (pair) {
      document.querySelectorAll('[' + pair[0] + ']').forEach(function (element) {
        try {
          var text = textOf(element.getAttribute(pair[0]));
          if (text === null) return;
          if (pair[1]) element.setAttribute(pair[1], text);
          else element.textContent = text;
        } catch (e) { /* this element keeps its text */ }
      });
    });
  }
  window.applyDataI18n = applyDataI18n;

  window.renderI18nElements = (function (kept) {
    return function () {
      var result = typeof kept === 'function' ? kept.apply(this, arguments) : undefined;
      applyDataI18n();
      return result;
    };
  })(window.renderI18nElements);

  ['renderI18nElements', 'updateSbTitles', 'updateStatusBar'].forEach(function (name) {
    try {
      if (typeof window[name] === 'function') window[name]();
    } catch (e) { /* the first refresh is best effort */ }
  });

  // Elements that did not exist yet get their texts once the document is parsed.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', applyDataI18n);
  else setTimeout(applyDataI18n, 100);
})();
