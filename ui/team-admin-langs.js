// The team console's texts in the languages beyond German and English (those two are in
// ui/texts/<lang>.json): a table by language code merged into _teamAdminTexts, where
// entries already present win. None yet.
(function () {
'use strict';

// Published on window: _teamAdminTexts.
var further = {};
window._teamAdminTexts = window._teamAdminTexts || {};
Object.keys(further).forEach(function (lang) {
  window._teamAdminTexts[lang] = Object.assign({}, further[lang], window._teamAdminTexts[lang]);
});
})();
