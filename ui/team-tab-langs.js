// The team view's texts in the languages beyond German and English (those two are in
// ui/texts/<lang>.json): a table by language code merged into _teamTexts, where entries
// already present win. None yet.
(function () {
'use strict';

// Published on window: _teamTexts.
var further = {};
window._teamTexts = window._teamTexts || {};
Object.keys(further).forEach(function (lang) {
  window._teamTexts[lang] = Object.assign({}, further[lang], window._teamTexts[lang]);
});
})();
