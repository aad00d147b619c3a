// The social media entries of the apps panel: on a social entry's detail page the
// connector path, the hidden token and client rows of the sign-in platforms, the list of
// signed-in accounts with their on/off switch, selection and removal, and LinkedIn's
// company pages; the sign-in button's action; the connector path of the other connector
// entries; and, once at load, the social entries' catalog texts in the further languages.
// The texts themselves are social-texts.js's tables.
//
// Account names, organisation names and relay texts come from outside: they reach markup
// only through htmlText/pathAttr, and inline handlers only as encStr arguments that the
// handler decodes. No command used here answers a token.
(function () {
'use strict';

// Published on window: _socialSel, _socialAcc, _appsSocialLogin, _socialFolder, _connAutoPath,
//   _socialAfterRender, _socialPick, _socialDisconnect, _socialToggle, _liOrgs, _liAddOrg.
// Variables (assigned below; other files may set them too): _socialSel, _socialAcc.
window._socialSel = window._socialSel || {};
window._socialAcc = window._socialAcc || {};
window._appsSocialLogin = _appsSocialLogin;
window._socialFolder = _socialFolder;
window._connAutoPath = _connAutoPath;
window._socialAfterRender = _socialAfterRender;
window._socialPick = _socialPick;
window._socialDisconnect = _socialDisconnect;
window._socialToggle = _socialToggle;
window._liOrgs = _liOrgs;
window._liAddOrg = _liAddOrg;

// The platforms signed in through the relay; the others take typed-in credentials.
var OAUTH_IDS = ['instagram', 'facebook', 'threads', 'tiktok', 'linkedin', 'reddit'];
// What the token field holds once an account of the platform is signed in: the required
// field is then filled, and the app reaches the account through TARVO_PROVIDER/TARVO_ACCOUNT.
var MARKER = 'via-tarvo-oauth';
var CONNECTORS_PREFIX = 'social-connectors/';
var GREEN = '#1a7f37';
var RED = '#c62828';

// ---- Texts

// The social block follows the page language _appLang.
tarvoTextWay(window.SOC, { follows: 'app' });

// ---- Helpers

function invoke(command, args) {
  try {
    return Promise.resolve(window.tarvoInvoke(command, args || {}));
  } catch (error) {
    return Promise.reject(error);
  }
}

function toast(text, isError) {
  if (typeof window.showToast === 'function') window.showToast(text, isError);
}

function hideRow(fieldId) {
  var row = document.getElementById('apps-dfrow-' + fieldId);
  if (row) row.style.display = 'none';
}

function checkFields() {
  if (typeof window._appsCheckFields === 'function') window._appsCheckFields();
}

function isOAuth(id) {
  return OAUTH_IDS.indexOf(id) >= 0;
}

// The catalog entry of a platform id; a bare entry when the catalog does not know it.
function catalogEntry(id) {
  var catalog = Array.isArray(window.CATALOG) ? window.CATALOG : [];
  for (var i = 0; i < catalog.length; i++) {
    if (catalog[i] && catalog[i].id === id) return catalog[i];
  }
  return { id: id, cat: 'social', fields: [] };
}

function redraw(id) {
  return window._socialAfterRender(catalogEntry(id));
}

// An inline handler's argument: the text as encStr, decoded again by the handler.
function handlerArg(text) {
  return "decodeURIComponent('" + encStr(text) + "')";
}

// The switch's dot, 9 by 9 pixels in the text colour: filled when on, an outline when off.
function dot(on) {
  return '<svg width="9" height="9" viewBox="0 0 10 10" aria-hidden="true" style="vertical-align:0">' +
    (on ? '<circle cx="5" cy="5" r="4.5" fill="currentColor"/>'
      : '<circle cx="5" cy="5" r="4" fill="none" stroke="currentColor" stroke-width="1.4"/>') + '</svg>';
}

// ---- Connector folder and path

function _socialFolder(id) {
  return id === 'instagram' || id === 'facebook' || id === 'threads' ? 'meta' : String(id);
}

function connectorsDir() {
  return invoke('social_connectors_dir').then(function (dir) {
    if (typeof dir !== 'string' || !dir) throw new Error('social_connectors_dir');
    return dir;
  });
}

function _connAutoPath(entry) {
  var fields = entry && Array.isArray(entry.fields) ? entry.fields : [];
  var field = fields.filter(function (f) { return f && f.id === 'path'; })[0];
  if (!field || typeof field.placeholder !== 'string' || field.placeholder.indexOf(CONNECTORS_PREFIX) !== 0) {
    return Promise.resolve();
  }
  return connectorsDir().then(function (dir) {
    var input = document.getElementById('apps-df-path');
    if (!input) return;
    if (!input.value) input.value = dir + '/' + field.placeholder.slice(CONNECTORS_PREFIX.length);
    hideRow('path');
    checkFields();
  }).catch(function () { /* the row stays visible, the field as it was */ });
}

// ---- Sign-in

// The platform whose sign-in waits for the browser (up to ten minutes), or null. While it
// waits, its detail page shows that it waits, with a button that ends the wait
// (cancel_social_auth frees the callback port); the block is drawn again whenever the
// detail page is.
var waitingFor = null;
// The OAuth platform whose detail page was drawn last.
var shownId = null;

function drawWaiting() {
  var old = document.getElementById('apps-social-wait');
  var login = document.querySelector('.apps-social-login');
  if (login) login.disabled = waitingFor !== null;
  if (waitingFor === null || !login || shownId !== waitingFor) {
    if (old) old.remove();
    return;
  }
  if (old) return;
  var box = document.createElement('div');
  box.id = 'apps-social-wait';
  box.className = 'apps-social-wait';
  box.setAttribute('role', 'status');
  box.innerHTML = '<span class="spinner" aria-hidden="true"></span><div class="apps-social-wait-words"><strong></strong>' +
    '<div class="set-hint"></div></div><button type="button" class="btn" id="apps-social-cancel"></button>';
  box.querySelector('strong').textContent = t('soc_wait');
  box.querySelector('.set-hint').textContent = t('soc_wait_hint');
  var cancel = box.querySelector('#apps-social-cancel');
  cancel.textContent = t('soc_cancel');
  cancel.addEventListener('click', function () {
    cancel.disabled = true;
    // The sign-in's own answer ("Anmeldung abgebrochen.") ends the waiting; a failed
    // cancel lets the user try again.
    invoke('cancel_social_auth').catch(function () { cancel.disabled = false; });
  });
  login.insertAdjacentElement('afterend', box);
}

function _appsSocialLogin(id) {
  if (waitingFor !== null) return Promise.resolve();
  toast(t(window.SOC, 'login_open'));
  waitingFor = id;
  shownId = id;
  drawWaiting();
  return invoke('start_social_auth', { provider: id }).then(function (answer) {
    waitingFor = null;
    if (answer && typeof answer.account_id === 'string' && answer.account_id) window._socialSel[id] = answer.account_id;
    var account = answer && typeof answer.account === 'string' ? answer.account : '';
    toast(t(window.SOC, 'login_ok', account ? t(window.SOC, 'login_as', account) : ''));
    if (typeof window._appsDetail === 'function') window._appsDetail(id);
  }, function (error) {
    waitingFor = null;
    if (tarvoBackendError(error).key === 'be_sign_in_cancelled') toast(t('be_sign_in_cancelled'));
    else toast(t(window.SOC, 'login_fail', tarvoErrorText(error)), true);
  }).then(drawWaiting);
}

// ---- The social block of the detail page

function _socialAfterRender(entry) {
  if (!entry || typeof entry.id !== 'string') return Promise.resolve();
  var id = entry.id;
  shownId = id;
  drawWaiting();
  var pathSet = connectorsDir().then(function (dir) {
    var input = document.getElementById('apps-df-path');
    if (!input) return;
    input.value = dir + '/' + _socialFolder(id) + '/server.js';
    hideRow('path');
  }).catch(function () { /* the path row stays visible */ });
  if (!isOAuth(id)) return pathSet.then(checkFields);
  ['token', 'client_id', 'client_secret'].forEach(hideRow);
  return pathSet.then(function () {
    return invoke('get_social_connectors');
  }).then(function (rows) {
    drawAccounts(id, (Array.isArray(rows) ? rows : []).filter(function (row) {
      return row && row.provider === id;
    }));
  }).catch(function (error) {
    console.warn('[TARVO SOCIAL] Kontenliste:', tarvoErrorText(error));
  }).then(checkFields);
}

function accountId(row) {
  return typeof row.account_id === 'string' ? row.account_id : '';
}

function drawAccounts(id, kept) {
  var earlier = document.getElementById('apps-social-accounts');
  if (earlier) earlier.remove();
  var token = document.getElementById('apps-df-token');
  if (!kept.length) {
    // Without an account the marker would let the connect button through for nobody.
    if (token && token.value === MARKER) token.value = '';
    return;
  }
  var ids = kept.map(accountId);
  // A selection that names no stored account (removed elsewhere) counts as none.
  if (ids.indexOf(window._socialSel[id]) < 0) window._socialSel[id] = ids[0];
  if (token && !token.value) token.value = MARKER;

  var labels = {};
  kept.forEach(function (row) { labels[accountId(row)] = row.account || accountId(row); });
  window._socialAcc[id] = labels;

  var selected = window._socialSel[id];
  var html = '<div id="apps-social-accounts" class="apps-social-accounts" style="margin:12px 0">' +
    '<div class="apps-social-title" style="font-size:11px;font-weight:600;text-transform:uppercase;letter-spacing:.05em;opacity:.7;margin-bottom:6px">' +
    htmlText(t(window.SOC, 'acc_title')) + '</div>';
  kept.forEach(function (row) {
    html += accountRow(id, row, row === kept[ids.indexOf(selected)], kept.length > 1);
  });
  html += '<div class="apps-social-more" style="font-size:12px;opacity:.75;margin-top:6px">' + htmlText(t(window.SOC, 'acc_more')) + '</div>';
  if (id === 'linkedin') {
    var person = kept.filter(function (row) { return accountId(row).indexOf('org:') !== 0; })[0];
    if (person) {
      html += '<button type="button" class="apps-li-org-add" style="margin-top:10px;width:100%;padding:8px;border:1px dashed currentColor;border-radius:8px;background:none;color:inherit;cursor:pointer" onclick="_liOrgs(' +
        handlerArg(accountId(person)) + ')">' + htmlText(t(window.SOC, 'org_add')) + '</button>' +
        '<div id="apps-li-orgs" class="apps-li-orgs" style="margin-top:6px"></div>';
    }
  }
  html += '</div>';
  var steps = document.querySelector('.apps-detail-steps');
  if (steps) steps.insertAdjacentHTML('afterend', html);
}

function accountRow(id, row, selected, several) {
  var account = accountId(row);
  var on = row.enabled !== false;
  var name = row.account || account || 'Konto';
  var args = handlerArg(id) + ', ' + handlerArg(account);
  var button = 'border:none;background:none;cursor:pointer;font-size:12px;padding:2px 6px;';
  var html = '<div class="apps-social-row' + (selected ? ' selected' : '') + (on ? '' : ' off') + '" data-account="' + pathAttr(account) +
    '" style="display:flex;align-items:center;gap:6px;padding:6px 8px;border-radius:8px;' +
    (selected ? 'background:rgba(26,127,55,.10);' : '') + (on ? '' : 'opacity:.6;') + '">' +
    '<span class="apps-social-name" style="flex:1;min-width:0;overflow-wrap:anywhere">' + htmlText(name);
  if (row.expired) html += ' <span class="apps-social-expired" style="color:' + RED + '">' + htmlText(t(window.SOC, 'acc_expired')) + '</span>';
  if (!on) html += ' <span class="apps-social-blocked" style="color:' + RED + '">' + htmlText(t(window.SOC, 'acc_blocked')) + '</span>';
  html += '</span>' +
    '<button type="button" class="apps-social-switch" title="' + pathAttr(t(window.SOC, on ? 'acc_block_t' : 'acc_allow_t')) +
    '" style="' + button + 'color:' + (on ? GREEN : RED) + '" onclick="_socialToggle(' + args + ', ' + (on ? 'false' : 'true') + ')">' +
    dot(on) + ' ' + htmlText(t(window.SOC, on ? 'acc_on' : 'acc_off')) + '</button>';
  if (several) {
    html += '<button type="button" class="apps-social-pick" style="' + button + 'color:inherit;' + (selected ? 'font-weight:600' : 'text-decoration:underline') +
      '" onclick="_socialPick(' + args + ')">' + htmlText(t(window.SOC, selected ? 'acc_active' : 'acc_pick')) + '</button>';
  }
  html += '<button type="button" class="apps-social-remove" style="' + button + 'color:' + RED + '" onclick="_socialDisconnect(' + args + ')">' +
    htmlText(t(window.SOC, 'acc_remove')) + '</button></div>';
  return html;
}

// ---- Account actions

function _socialPick(id, account) {
  window._socialSel[id] = account;
  return redraw(id);
}

function _socialDisconnect(id, account) {
  return invoke('disconnect_social', { provider: id, accountId: account }).then(function () {
    if (window._socialSel[id] === account) delete window._socialSel[id];
    toast(t(window.SOC, 'removed'));
    return redraw(id);
  }, function (error) {
    toast(t(window.SOC, 'remove_fail', tarvoErrorText(error)), true);
  });
}

function _socialToggle(id, account, on) {
  var enabled = on === true || on === 'true';
  return invoke('set_social_enabled', { provider: id, accountId: account, enabled: enabled }).then(function () {
    toast(t(window.SOC, enabled ? 'toggle_on' : 'toggle_off'));
    return redraw(id);
  }, function (error) {
    toast(t(window.SOC, 'toggle_fail', tarvoErrorText(error)), true);
  });
}

// ---- LinkedIn company pages

function orgArea(html) {
  var area = document.getElementById('apps-li-orgs');
  if (area) area.innerHTML = html;
}

function _liOrgs(person) {
  orgArea('<div style="font-size:12px;opacity:.75">' + htmlText(t(window.SOC, 'org_search')) + '</div>');
  return invoke('linkedin_list_orgs', { accountId: person }).then(function (orgs) {
    var found = (Array.isArray(orgs) ? orgs : []).filter(function (org) { return org && (org.org_id || org.org_name); });
    if (!found.length) {
      orgArea('<div style="font-size:12px">' + htmlText(t(window.SOC, 'org_none')) + '</div>');
      return;
    }
    var html = '<div style="font-size:12px;margin-bottom:4px">' + htmlText(t(window.SOC, 'org_pick')) + '</div>';
    found.forEach(function (org) {
      var orgId = String(org.org_id == null ? '' : org.org_id);
      // Quotes become their typographic forms: shown and stored that way.
      var label = String(org.org_name || orgId).replace(/'/g, '\u2019').replace(/"/g, '\u201D');
      html += '<button type="button" class="apps-li-org" style="display:block;width:100%;text-align:left;margin:3px 0;padding:6px 8px;border:1px solid rgba(0,0,0,.15);border-radius:6px;background:none;color:inherit;cursor:pointer" onclick="_liAddOrg(' +
        handlerArg(person) + ', ' + handlerArg(orgId) + ', ' + handlerArg(label) + ')">' + htmlText(label) + '</button>';
    });
    orgArea(html);
  }, function (error) {
    orgArea('<div style="font-size:12px;color:' + RED + '">' + htmlText(tarvoErrorText(error)) + '</div>');
  });
}

function _liAddOrg(person, orgId, orgName) {
  return invoke('linkedin_add_org', { accountId: person, orgId: orgId, orgName: orgName }).then(function () {
    window._socialSel.linkedin = 'org:' + orgId;
    toast(t(window.SOC, 'org_added'));
    return redraw('linkedin');
  }, function (error) {
    toast(t(window.SOC, 'error', tarvoErrorText(error)), true);
  });
}

// ---- Catalog texts of the social entries in the further languages

var KATALOG_LANGS = ['es', 'fr', 'it', 'nl', 'pt', 'pl', 'ru', 'tr', 'ja', 'zh', 'ko', 'hi', 'ar'];

function fillMissing(target, key, text) {
  if (target && typeof text === 'string' && text && !target[key]) target[key] = text;
}

function applyToEntry(entry, code, desc, labelOf, hintOf) {
  fillMissing(entry, code, desc);
  (Array.isArray(entry.fields) ? entry.fields : []).forEach(function (field) {
    if (!field) return;
    fillMissing(field, 'label_' + code, labelOf(field.id));
    fillMissing(field, 'hint_' + code, hintOf(field.id));
  });
}

function applyCatalogTexts() {
  var tables = window.TARVO_SOCIAL_KATALOG;
  var catalog = Array.isArray(window.CATALOG) ? window.CATALOG : [];
  var panel = window.TARVO_APPS_TEXTS;
  KATALOG_LANGS.forEach(function (code) {
    var ui = tables.UI[code] || {};
    if (panel) {
      panel[code] = panel[code] || {};
      Object.keys(ui).forEach(function (key) { fillMissing(panel[code], key, ui[key]); });
    }
  });
  catalog.forEach(function (entry) {
    if (!entry || entry.cat !== 'social') return;
    KATALOG_LANGS.forEach(function (code) {
      var pick = function (table, key) { return (table[code] || {})[key]; };
      applyToEntry(entry, code, pick(tables.DESC, entry.id),
        function (fieldId) { return fieldId === 'token' ? pick(tables.TOKL, entry.id) || pick(tables.FL, fieldId) : pick(tables.FL, fieldId); },
        function (fieldId) { return fieldId === 'token' ? pick(tables.TOKH, entry.id) || pick(tables.FH, fieldId) : pick(tables.FH, fieldId); });
    });
  });
  console.log('[patch181] Social-Apps i18n: 13 Sprachen ergaenzt');
  try {
    var mastodon = catalog.filter(function (entry) { return entry && entry.id === 'mastodon'; })[0];
    if (mastodon) {
      Object.keys(tables.MASTODON).forEach(function (code) {
        var row = tables.MASTODON[code];
        applyToEntry(mastodon, code, row.desc,
          function (fieldId) { return row['label_' + fieldId]; }, function (fieldId) { return row['hint_' + fieldId]; });
      });
    }
  } catch (error) { /* the Mastodon texts are a bonus */ }
}

try {
  applyCatalogTexts();
} catch (error) {
  console.log('[patch181] Social-i18n fehlgeschlagen', error);
}
})();
