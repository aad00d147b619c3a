// The page's texts by language, the one lookup t, the language the profile names, and the
// compact layers in which page code may add keys to the table. The texts themselves are
// data: ui/texts/<lang>.json, one file per language, joined into the bundle ahead of this
// section as window.tarvoTextFiles.<lang> = { page, help, privacy, … }. t(key, …) says a
// text of the page's table, t(table, key, …) one of a script's own table (language code ->
// key -> text). A text that takes arguments holds the placeholders $1, $2, …
// (t('st_some_active', active, total)); a text that names a count may instead hold one
// form per plural category of its language ({ "one": "$1 Element", "other": "$1 Elemente" }).
(function () {
'use strict';

// Published on window: tarvoFillTexts, tarvoTexts, tarvoTextWay, tarvoAddTexts, tarvoPipeLayer,
//   tarvoNumberedTemplates, t, getLang, tarvoLangCode, translations,
//   TARVO_LANG_MAP, TARVO_LANG_ORDER.
// Variables (assigned below; other files may set them too): translations, TARVO_LANG_MAP,
//   TARVO_LANG_ORDER.
window.tarvoAddTexts = tarvoAddTexts;
window.tarvoPipeLayer = tarvoPipeLayer;
window.tarvoNumberedTemplates = tarvoNumberedTemplates;
window.t = t;
window.tarvoFillTexts = tarvoFillTexts;
window.tarvoTexts = tarvoTexts;
window.tarvoTextWay = tarvoTextWay;
window.getLang = getLang;
window.tarvoLangCode = tarvoLangCode;

// One table of the text files, by language code: textFileTable('help').de is the help
// drawer's German table. A language whose file lacks the table is left out.
function textFileTable(name) {
  var files = window.tarvoTextFiles || {};
  var table = {};
  Object.keys(files).forEach(function (lang) {
    if (files[lang] && files[lang][name]) table[lang] = files[lang][name];
  });
  return table;
}

// Fills `target`, a drawer's own table by language code, from table `name` of the text
// files; entries already in `target` (set by a file loaded earlier) win. Returns `target`.
function tarvoFillTexts(target, name) {
  var files = textFileTable(name);
  Object.keys(files).forEach(function (lang) {
    target[lang] = Object.assign({}, files[lang], target[lang]);
  });
  return target;
}

// How t reads a table: `follows` names the language, "profile" (getLang(), which follows a
// change at once) or "app" (window._appLang, which a change sets once the page has been
// drawn again, else getLang()); a code with a region ("pt-BR") reads as its language. `isolate` keeps each argument's own direction in a
// right-to-left page. The page's table follows the profile and isolates; a table not
// registered follows the profile and does not.
var textWays = new WeakMap();
var PAGE_WAY = { follows: 'profile', isolate: true };

// Registers how t reads `table` (see textWays); returns the table.
function tarvoTextWay(table, way) {
  textWays.set(table, way || {});
  return table;
}

// Table `name` of the text files, by language code, read by t as `way` says.
function tarvoTexts(name, way) {
  return tarvoTextWay(textFileTable(name), way);
}

// The texts by language code and key. An entry is a text, a text with the placeholders
// $1, $2, … or a template: a function of positional arguments that returns the text.
// Page code adds its own keys with tarvoAddTexts, tarvoPipeLayer or tarvoNumberedTemplates.
window.translations = window.translations || {};
tarvoAddTexts(textFileTable('page'));

// A language's own name, as the user picks it and the state stores it, to its code.
window.TARVO_LANG_MAP = {
  'Deutsch': 'de', 'English': 'en', 'Español': 'es', 'Français': 'fr', 'Italiano': 'it',
  'Nederlands': 'nl', 'Português': 'pt', 'Polski': 'pl', 'Русский': 'ru', 'Türkçe': 'tr',
  '日本語': 'ja', '中文': 'zh', '한국어': 'ko', 'हिन्दी': 'hi', 'العربية': 'ar',
};

// The order of the language list in the settings.
window.TARVO_LANG_ORDER = [
  'Deutsch', 'English', 'العربية', 'Español', 'Français', 'हिन्दी', 'Italiano', '日本語', '한국어',
  'Nederlands', 'Polski', 'Português', 'Русский', 'Türkçe', '中文',
];

function tarvoAddTexts(table) {
  Object.keys(table).forEach(function (lang) {
    var target = translations[lang] || (translations[lang] = {});
    Object.assign(target, table[lang]);
  });
}

// A pipe layer: the keys joined by "|" and, per language code, the values in the same order
// joined by "|". Value i goes to key i, for i below the smaller count; an empty value is
// skipped, so the key keeps the text it had.
function tarvoPipeLayer(keys, values) {
  var names = String(keys).split('|');
  Object.keys(values).forEach(function (lang) {
    var target = translations[lang] || (translations[lang] = {});
    var texts = String(values[lang]).split('|');
    for (var i = 0; i < Math.min(names.length, texts.length); i++) {
      if (texts[i] !== '') target[names[i]] = texts[i];
    }
  });
}

// A template of the further languages: a text with the placeholders $1, $2, …; argument i
// replaces the first $i. The text is read once, so an argument that itself contains "$2"
// stays as it is; a placeholder without an argument stays in the text.
function tarvoNumberedTemplate(text) {
  var template = String(text);
  return function () {
    var args = arguments;
    var used = {};
    return template.replace(/\$([1-9])/g, function (whole, digit) {
      var index = Number(digit) - 1;
      if (index >= args.length || used[digit]) return whole;
      used[digit] = true;
      return String(args[index]);
    });
  };
}

// Numbered templates per language: { code: { key: '$2 … $1' } }.
function tarvoNumberedTemplates(table) {
  Object.keys(table).forEach(function (lang) {
    var target = translations[lang] || (translations[lang] = {});
    Object.keys(table[lang]).forEach(function (key) {
      target[key] = tarvoNumberedTemplate(table[lang][key]);
    });
  });
}

// t(key, …args): the page's text for `key`; t(table, key, …args): the text of a script's
// own table (language code -> key -> entry). The entry in the table's language (see
// tarvoTextWay), else English, else German, else the key itself; an empty text counts as
// missing. A template is called with the arguments; otherwise argument i replaces each $i
// of the text, read once, so an argument that itself holds "$2" or "$&" stays as it is (null
// and undefined fill in nothing, a placeholder without an argument stays in the text). An
// entry of plural forms gives the form that its language's rules name for the count, the
// first argument that is a number (or a text of digits), else its "other" form.
function t(first) {
  var args = Array.prototype.slice.call(arguments, 1);
  if (first !== null && typeof first === 'object') return textIn(first, args[0], args.slice(1));
  return textIn(translations, first, args);
}

// In a right-to-left page every value set into a text (a name, a number, a size) keeps its
// own direction: it stands between the marks FSI and PDI, the text form of an isolated
// element, so "12 KB" or a name of Latin letters and brackets is not turned around.
function tarvoIsolated(args) {
  if (document.documentElement.dir !== 'rtl') return args;
  return args.map(function (arg) {
    return typeof arg === 'string' || typeof arg === 'number' ? '\u2068' + arg + '\u2069' : arg;
  });
}

// Each $i of `text` replaced by argument i, as t says.
function tarvoFilled(text, args) {
  return text.replace(/\$([1-9])/g, function (whole, digit) {
    var index = Number(digit) - 1;
    if (index >= args.length) return whole;
    return args[index] == null ? '' : String(args[index]);
  });
}

// The lookup of t in `table` with the arguments `args` (an array).
function textIn(table, key, args) {
  var way = table === translations ? PAGE_WAY : textWays.get(table) || {};
  var own = way.follows === 'app' ? window._appLang || getLang() : getLang();
  var codes = [String(own).toLowerCase().split('-')[0], 'en', 'de'];
  for (var i = 0; i < codes.length; i++) {
    var texts = table[codes[i]];
    var entry = texts && texts[key];
    if (entry && typeof entry === 'object' && !Array.isArray(entry)) entry = tarvoPluralForm(entry, codes[i], args);
    var values = way.isolate ? tarvoIsolated(args) : args;
    if (typeof entry === 'function') return entry.apply(null, values);
    if (typeof entry === 'string' && entry !== '') return values.length ? tarvoFilled(entry, values) : entry;
  }
  return key;
}

// The form of plural `forms` ({ one, few, other, … }) that the rules of language `lang` give
// for the count among `args`; the "other" form when there is no count, no rule or no form of
// that category.
function tarvoPluralForm(forms, lang, args) {
  var count = null;
  (args || []).some(function (arg) {
    if (typeof arg === 'number' && isFinite(arg)) count = arg;
    else if (typeof arg === 'string' && /^\d+$/.test(arg)) count = Number(arg);
    return count !== null;
  });
  var category = 'other';
  if (count !== null) {
    try {
      category = new Intl.PluralRules(lang).select(count);
    } catch (e) {
      category = count === 1 ? 'one' : 'other';
    }
  }
  return typeof forms[category] === 'string' && forms[category] !== '' ? forms[category] : forms.other;
}

// The code of the language the profile names; German when it names none or one the map
// does not know.
function getLang() {
  var profile = typeof state !== 'undefined' && state ? state.profile : null;
  return tarvoLangCode(profile && profile.sprache ? profile.sprache : 'Deutsch');
}

// The code of an own name; German for a name the map does not know.
function tarvoLangCode(name) {
  return Object.prototype.hasOwnProperty.call(TARVO_LANG_MAP, name) ? TARVO_LANG_MAP[name] : 'de';
}
})();
