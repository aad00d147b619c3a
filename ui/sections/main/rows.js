// Row utilities: the icon of a name, the type text of an entry, the size text of a byte
// count, and the width of the lists' type column in the page's language.
(function () {
'use strict';

// Published on window: tarvoExtension, fileIcon, getFileType, formatSize, tarvoFitTypeColumn.
window.tarvoExtension = tarvoExtension;
window.fileIcon = fileIcon;
window.getFileType = getFileType;
window.formatSize = formatSize;
window.tarvoFitTypeColumn = tarvoFitTypeColumn;

function tarvoExtension(name) {
  var text = String(name);
  var dot = text.lastIndexOf('.');
  return (dot >= 0 ? text.slice(dot + 1) : text).toLowerCase();
}

// The icon markup of a file name, with the class that colours it.
function fileIcon(name) {
  var ext = tarvoExtension(name);
  var kind = 'text';
  if (ext === 'doc' || ext === 'docx') kind = 'doc';
  else if (ext === 'pdf') kind = 'pdf';
  else if (['jpg', 'jpeg', 'png', 'gif', 'webp', 'svg', 'bmp'].indexOf(ext) >= 0) kind = 'img';
  else if (['xlsx', 'xls', 'csv'].indexOf(ext) >= 0) kind = 'sheet';
  return '<span class="fr-icon ico-' + kind + '">' + tarvoTypeIcons[kind] + '</span>';
}

var tarvoFileTypes = {
  pdf: 'ft_pdf', doc: 'ft_word', docx: 'ft_word', xls: 'ft_excel', xlsx: 'ft_excel',
  ppt: '=PowerPoint', pptx: '=PowerPoint', txt: 'ft_text', md: '=Markdown',
  html: 'ft_html', htm: 'ft_html', css: 'ft_css', js: '=JavaScript', mjs: '=JavaScript',
  ts: '=TypeScript', tsx: '=TypeScript', json: 'ft_json', xml: 'ft_xml', yaml: 'ft_yaml', yml: 'ft_yaml',
  toml: 'ft_toml', rs: 'ft_rust', py: 'ft_python', java: 'ft_java', c: 'ft_c', cpp: 'ft_cpp', h: 'ft_header',
  sh: 'ft_shell', sql: 'ft_sql', log: 'ft_log', csv: 'ft_csv', jpg: 'ft_jpg', jpeg: 'ft_jpg', png: 'ft_png',
  gif: 'ft_gif', webp: 'ft_webp', svg: 'ft_svg', bmp: 'ft_bmp', zip: 'ft_zip', rar: 'ft_rar', '7z': 'ft_7z',
  exe: 'ft_exe', dll: 'ft_dll', ini: 'ft_config', cfg: 'ft_config',
};

// The type text of an entry: a FileEntry ({entry_type, extension}) or a bare extension
// text. A "=" row holds a text that stays the same in every language.
function getFileType(entry) {
  if (entry && typeof entry === 'object' && entry.entry_type === 'directory') return t('file_folder');
  var ext = entry && typeof entry === 'object' ? entry.extension : entry;
  ext = String(ext == null ? '' : ext).toLowerCase();
  if (!ext) return t('ft_file');
  var row = Object.prototype.hasOwnProperty.call(tarvoFileTypes, ext) ? tarvoFileTypes[ext] : null;
  if (row === null) return ext.toUpperCase() + t('ft_suffix');
  return row.charAt(0) === '=' ? row.slice(1) : t(row);
}

// The type column is as wide as the longest type word of the page's language (100 to 160
// px; styles.css reads --type-col), so "ファイル フォルダー" or "Hoja de cálculo de Excel" is
// never cut; only a type made of an unknown extension may still be shortened. Measured in
// the rows' own font once per language, and again when a font has arrived. The probe lies
// in the body, not in the file area: a language chosen in the settings of the menu page is
// measured while the file area is hidden, where every word would measure 0. A measurement
// that found nothing laid out is not kept, so the next drawing measures again.
var TARVO_TYPE_COLUMN_MIN = 100;
var TARVO_TYPE_COLUMN_MAX = 160;
var tarvoTypeColumnLang = null;

function tarvoTypeWords() {
  var words = [t('file_folder'), t('project_type'), t('ft_file')];
  Object.keys(tarvoFileTypes).forEach(function (ext) {
    var row = tarvoFileTypes[ext];
    words.push(row.charAt(0) === '=' ? row.slice(1) : t(row));
  });
  return words;
}

function tarvoFitTypeColumn() {
  var code = getLang();
  if (tarvoTypeColumnLang === code || !document.body) return;
  var probe = document.createElement('span');
  probe.className = 'fr-meta';
  probe.style.cssText = 'position:absolute;visibility:hidden;white-space:nowrap;left:0;top:0';
  document.body.appendChild(probe);
  var widest = 0;
  tarvoTypeWords().forEach(function (word) {
    probe.textContent = word;
    widest = Math.max(widest, probe.getBoundingClientRect().width);
  });
  document.body.removeChild(probe);
  if (widest === 0) return;
  tarvoTypeColumnLang = code;
  var width = Math.min(TARVO_TYPE_COLUMN_MAX, Math.max(TARVO_TYPE_COLUMN_MIN, Math.ceil(widest) + 1));
  document.documentElement.style.setProperty('--type-col', width + 'px');
}

if (document.fonts && document.fonts.addEventListener) {
  document.fonts.addEventListener('loadingdone', function () {
    tarvoTypeColumnLang = null;
    tarvoFitTypeColumn();
  });
}

function formatSize(bytes) {
  var n = Number(bytes) || 0;
  if (n <= 0) return '--';
  if (n < 1024) return n + ' B';
  if (n < 1024 * 1024) return Math.round(n / 1024) + ' KB';
  if (n < 1024 * 1024 * 1024) return (n / 1048576).toFixed(1) + ' MB';
  return (n / 1073741824).toFixed(1) + ' GB';
}
})();
