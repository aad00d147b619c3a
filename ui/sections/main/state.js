// The page's state object and the small helpers every later section uses: escaping for
// markup, the icons, the lookups on the shared entries. Every operation here is published
// and may be replaced by a later module; the bridge call tarvoInvoke, which the page tests
// replace, is called through window even here.
//
// Names, paths and error texts come from outside (a file may be called "<b>.txt" on
// Linux) and reach markup only through htmlText or pathAttr, and inline handlers only as
// encStr/encPath arguments, which contain no quote of any kind.
(function () {
'use strict';

// Published on window: tarvoInvoke, htmlText, pathAttr, tarvoLtrHtml, tarvoLtrPiece, tarvoIsolateLtr,
//   encStr, encPath, getProjects, getFolders,
//   getFiles, getFoldersAndFiles, getFolderProject, isInAnyProject, state, navHistory,
//   expandedPaths, expandedProjects, currentAmpelFilePath, contextMenu, kbEntriesVisible,
//   tarvoClickGuard, tarvoIconWarn, tarvoIconRetry, tarvoIconTrash, tarvoIconPlus, tarvoLevelIcons,
//   tarvoTypeIcons, tarvoIconLock.
// Variables (assigned below; other files may set them too): state, navHistory, expandedPaths,
//   expandedProjects, currentAmpelFilePath, contextMenu, kbEntriesVisible, tarvoClickGuard,
//   tarvoIconWarn, tarvoIconRetry, tarvoIconTrash, tarvoIconPlus, tarvoLevelIcons, tarvoTypeIcons,
//   tarvoIconLock.
window.tarvoInvoke = tarvoInvoke;
window.htmlText = htmlText;
window.pathAttr = pathAttr;
window.tarvoLtrHtml = tarvoLtrHtml;
window.tarvoLtrPiece = tarvoLtrPiece;
window.tarvoIsolateLtr = tarvoIsolateLtr;
window.encStr = encStr;
window.encPath = encPath;
window.getProjects = getProjects;
window.getFolders = getFolders;
window.getFiles = getFiles;
window.getFoldersAndFiles = getFoldersAndFiles;
window.getFolderProject = getFolderProject;
window.isInAnyProject = isInAnyProject;

window.state = {
  items: [],
  currentPath: ['Tarvo'],
  permissions: {},
  dirCache: {},
  dirErrors: {},
  firstStart: true,
  kiConnected: false,
  connectedApps: [],
  disabledKi: [],
  profile: { name: '', beruf: '', sprache: 'Deutsch' },
  excluded: [],
  tooltipsEnabled: true,
};

window.navHistory = { stack: [['Tarvo']], index: 0 };
window.expandedPaths = new Set();
window.expandedProjects = new Set();
window.currentAmpelFilePath = null;
window.contextMenu = null;
window.kbEntriesVisible = false;
window.tarvoClickGuard = { x: 0, y: 0, moved: false };

// Calls the program's `command`; with `options` { withKind: true } a failure is rejected as
// { message, kind } (shell/bridge/bridge.js says which), else as its text.
function tarvoInvoke(command, args, options) {
  var bridge = window.__TARVO__;
  if (!bridge || !bridge.core) return Promise.reject('Keine Verbindung zum Programm');
  return bridge.core.invoke(command, args || {}, options);
}

function htmlText(text) {
  return String(text == null ? '' : text)
    .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

function pathAttr(text) {
  return String(text == null ? '' : text)
    .replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/'/g, '&#39;').replace(/</g, '&lt;');
}

// File names, name patterns, paths and addresses are pieces that read left to right also in
// a right-to-left page, where the page's direction would otherwise carry a leading dot or
// slash to the piece's far end (".env" drawn as "env.", "*.key" as "key.*"). Each is drawn
// isolated, as a left-to-right element of its own: tarvoLtrHtml gives the markup of such a
// piece for a text, tarvoLtrPiece the element. Its text stays as it is (no marks), and the
// element around it keeps its own direction and alignment.
function tarvoLtrHtml(text) {
  return '<bdi dir="ltr">' + htmlText(text) + '</bdi>';
}

function tarvoLtrPiece(text) {
  var piece = document.createElement('bdi');
  piece.dir = 'ltr';
  piece.textContent = String(text == null ? '' : text);
  return piece;
}

// Inside a sentence of a right-to-left text, the pieces that read left to right are marked
// with LRI … PDI: paths, addresses and settings sections, and names that start with a dot
// (".rss", ".obsidian"). A piece with a slash takes the Latin letters before it and an
// address scheme along ("POP3/IMAP", "https://…"), and never a guillemet: isolating only the
// part from the slash on would put it on the wrong side of the rest.
var TARVO_LTR_TOKEN = /((?:[A-Za-z][\w+.-]*:)?[\w.~-]*\/[^\s،,;)«»]*[^\s،,;).«»]|[\w.-]*\.(?:tarvo-backup|toml|json|ya?ml|db|xlsx|rss|xml|obsidian)\b|\[[\w.]+\])/g;

function tarvoIsolateLtr(text) {
  return String(text == null ? '' : text).replace(TARVO_LTR_TOKEN, '\u2066$1\u2069');
}

// URI component encoding that also encodes the characters encodeURIComponent leaves
// alone but that end a quoted handler argument or a call: ' ( ) ! * ~.
function encStr(text) {
  return encodeURIComponent(String(text)).replace(/['()!*~]/g, function (c) {
    return '%' + c.charCodeAt(0).toString(16).toUpperCase();
  });
}

function encPath(viewPath) {
  return encStr(JSON.stringify(viewPath));
}

// Monochrome icons: they take the colour and size of the surrounding text.
window.tarvoIconWarn = '<svg class="tarvo-icon" viewBox="0 0 16 16" aria-hidden="true"><path d="M8 1.8L15 14H1z" stroke-width="1.4" stroke-linejoin="round"/><path d="M8 6v4M8 11.6v.8" stroke-width="1.4" stroke-linecap="round"/></svg>';
window.tarvoIconRetry = '<svg class="tarvo-icon" style="margin-right:5px" viewBox="0 0 16 16" aria-hidden="true"><path d="M13.5 8A5.5 5.5 0 1 1 11.9 4.1" stroke-width="1.5" stroke-linecap="round"/><path d="M12.5 1.5v3h-3" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/></svg>';
window.tarvoIconLock = '<svg class="tarvo-icon" viewBox="0 0 16 16" aria-hidden="true"><rect x="3" y="7" width="10" height="7.5" rx="1.2" stroke-width="1.4"/><path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2" stroke-width="1.4"/></svg>';
window.tarvoIconTrash = '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M2.5 4.5h11M6 4.5V2.5h4v2M4 4.5l.8 9.5h6.4l.8-9.5" fill="none" stroke="currentColor" stroke-width="1.3" stroke-linejoin="round"/></svg>';
window.tarvoIconPlus = '<svg class="tarvo-icon" viewBox="0 0 16 16" aria-hidden="true"><path d="M8 3v10M3 8h10" stroke-width="1.6" stroke-linecap="round"/></svg>';

// The white symbols on the level squares.
window.tarvoLevelIcons = {
  red: '<svg viewBox="0 0 10 10" aria-hidden="true"><path d="M2 2l6 6M8 2L2 8" stroke="currentColor" stroke-width="1.8" stroke-linecap="round"/></svg>',
  yellow: '<svg viewBox="0 0 10 10" aria-hidden="true"><path d="M.8 5C2.2 2.6 3.5 1.8 5 1.8S7.8 2.6 9.2 5C7.8 7.4 6.5 8.2 5 8.2S2.2 7.4.8 5z" fill="none" stroke="currentColor" stroke-width="1.1"/><circle cx="5" cy="5" r="1.4" fill="currentColor"/></svg>',
  orange: '<svg viewBox="0 0 10 10" aria-hidden="true"><rect x="2" y="1.8" width="6" height="7.4" rx=".8" fill="none" stroke="currentColor" stroke-width="1.1"/><rect x="3.6" y=".8" width="2.8" height="1.8" rx=".4" fill="currentColor"/></svg>',
  teal: '<svg viewBox="0 0 10 10" aria-hidden="true"><path d="M5 .9l3.5 1.4v2.6c0 2.2-1.5 3.6-3.5 4.2C3 8.5 1.5 7.1 1.5 4.9V2.3z" fill="none" stroke="currentColor" stroke-width="1.1" stroke-linejoin="round"/></svg>',
  green: '<svg viewBox="0 0 10 10" aria-hidden="true"><path d="M2 1h4l2 2v6H2z" fill="none" stroke="currentColor" stroke-width="1"/><path d="M3.5 7.2l.3-1.3 2.6-2.6 1 1-2.6 2.6z" fill="currentColor"/></svg>',
};

window.tarvoTypeIcons = {
  folder: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M1 3.5C1 2.9 1.4 2.5 2 2.5h4l1.5 1.5H14c.6 0 1 .4 1 1V13c0 .6-.4 1-1 1H2c-.6 0-1-.4-1-1z" fill="currentColor"/></svg>',
  project: '<svg viewBox="0 0 16 16" aria-hidden="true"><rect x="1.5" y="3" width="13" height="10.5" rx="1.5" fill="none" stroke="currentColor" stroke-width="1.3"/><path d="M1.5 6h13M5 3V1.8h6V3" fill="none" stroke="currentColor" stroke-width="1.3"/></svg>',
  doc: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M3 1h6.5L13 4.5V15H3z" fill="currentColor"/><path d="M5 8h6M5 10.5h6M5 13h4" stroke="#fff" stroke-width="1"/></svg>',
  pdf: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M3 1h6.5L13 4.5V15H3z" fill="currentColor"/><path d="M5.2 11.5h5.6" stroke="#fff" stroke-width="1.2"/></svg>',
  img: '<svg viewBox="0 0 16 16" aria-hidden="true"><rect x="1.5" y="2.5" width="13" height="11" rx="1" fill="currentColor"/><path d="M3.5 11.5l3-3.5 2.2 2.3 1.6-1.6 2.2 2.8z" fill="#fff"/></svg>',
  sheet: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M3 1h6.5L13 4.5V15H3z" fill="currentColor"/><path d="M5 7.5h6v5H5zM8 7.5v5M5 10h6" fill="none" stroke="#fff" stroke-width=".9"/></svg>',
  text: '<svg viewBox="0 0 16 16" aria-hidden="true"><path d="M3 1h6.5L13 4.5V15H3z" fill="none" stroke="currentColor" stroke-width="1.2"/><path d="M5 8h6M5 10.5h6M5 13h4" stroke="currentColor" stroke-width="1"/></svg>',
};

function getProjects() {
  return state.items.filter(function (item) { return item && item.type === 'project' && !item.parentId; });
}

function getFolders() {
  return state.items.filter(function (item) { return item && item.type === 'folder'; });
}

function getFiles() {
  return state.items.filter(function (item) { return item && item.type === 'file'; });
}

function getFoldersAndFiles() {
  return state.items.filter(function (item) { return item && (item.type === 'folder' || item.type === 'file'); });
}

function getFolderProject(path) {
  var projects = state.items.filter(function (item) { return item && item.type === 'project'; });
  for (var i = 0; i < projects.length; i++) {
    if ((projects[i].folderPaths || []).indexOf(path) >= 0) return projects[i];
  }
  return null;
}

function isInAnyProject(path) {
  return getFolderProject(path) !== null;
}
})();
