// The team view: when a team policy source is set up, the tab "team" is registered once
// through TarvoUI.addTab and shows the policy in force (get_team_policy_info) on its own
// full-area view kt-team-view; for an administrator of that policy the tab opens the team
// console (panel-teamadmin) instead. Team names, sources and rules are drawn as text.
(function () {
'use strict';

// Published on window: tarvoTeamRefresh, tarvoTeamInfo, tarvoTeamIsAdmin, _teamTexts.
// Variables (assigned below; other files may set them too): _teamTexts.
if (window.__TARVO_TEAM_TAB_LOADED) return;
window.__TARVO_TEAM_TAB_LOADED = true;

// The view's own texts (ui/texts/<lang>.json, table "team"; further languages from
// team-tab-langs.js).
window._teamTexts = tarvoFillTexts(window._teamTexts || {}, 'team');
var texts = window._teamTexts;

function el(tag, className, text) {
  var element = document.createElement(tag);
  if (className) element.className = className;
  if (text != null) element.textContent = String(text);
  return element;
}

var TEAM_ICON = '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.4" ' +
  'stroke-linecap="round" stroke-linejoin="round"><circle cx="6" cy="5.5" r="2.3"/><path d="M1.8 13.5c.4-2.4 2.1-3.8 4.2-3.8s3.8 1.4 4.2 3.8"/>' +
  '<circle cx="11.3" cy="6.3" r="1.8"/><path d="M11 9.8c1.7 0 3 1.1 3.3 3.2"/></svg>';

// The last answer of get_team_policy_info, and whether the tab is registered.
var info = { active: false };
var registered = false;

// Whether the user is an administrator of the policy in force: the policy names the
// profile's name among its admins (compared without case and surrounding blanks).
function isAdmin() {
  var policy = info && info.policy;
  var profile = typeof state !== 'undefined' && state && state.profile ? state.profile : {};
  var name = String(profile.name || '').trim().toLowerCase();
  if (!policy || !Array.isArray(policy.admins) || !name) return false;
  return policy.admins.some(function (admin) { return String(admin).trim().toLowerCase() === name; });
}
window.tarvoTeamIsAdmin = isAdmin;
window.tarvoTeamInfo = function () { return info; };

function ruleText(value) {
  if (value === true) return t(texts, 'yes');
  if (value === false) return t(texts, 'no');
  return t(texts, 'unset');
}

function listText(value) {
  if (!Array.isArray(value)) return t(texts, 'all');
  return value.length ? value.join(', ') : t(texts, 'none');
}

function line(list, label, value) {
  var row = el('div', 'kt-team-row');
  row.appendChild(el('span', 'kt-team-label', label));
  row.appendChild(el('span', 'kt-team-value', value));
  list.appendChild(row);
}

function makeView() {
  var view = document.getElementById('kt-team-view');
  if (view) return view;
  view = el('div', 'kt-team-view');
  view.id = 'kt-team-view';
  view.setAttribute('role', 'tabpanel');
  view.setAttribute('aria-labelledby', 'kt-tab-team');
  document.body.appendChild(view);
  return view;
}

function render() {
  var view = makeView();
  view.textContent = '';
  var inner = el('div', 'kt-team-inner');
  var head = el('div', 'kt-team-head');
  head.appendChild(el('h2', null, t(texts, 'title')));
  if (isAdmin()) {
    var consoleButton = el('button', 'btn', t(texts, 'console'));
    consoleButton.type = 'button';
    consoleButton.id = 'kt-team-console-btn';
    consoleButton.addEventListener('click', function () { openConsole(); });
    head.appendChild(consoleButton);
  }
  inner.appendChild(head);
  inner.appendChild(el('p', 'kt-team-explain', t(texts, 'explain')));
  var facts = el('div', 'kt-team-card');
  var name = el('div', 'kt-team-name', info.team_name || '—');
  name.id = 'kt-team-name';
  facts.appendChild(name);
  line(facts, t(texts, 'source'), info.source || '');
  if (info.error || !info.policy) {
    // The backend's reason once, in the page's language beside its German text.
    var problem = el('div', 'kt-team-error', info.error ? tarvoErrorText(info.error) : t(texts, 'error'));
    facts.appendChild(problem);
  } else {
    line(facts, t(texts, 'age'), Number(info.cache_age_days) > 0 ? t(texts, 'age_days', info.cache_age_days) : t(texts, 'age_today'));
  }
  inner.appendChild(facts);
  var policy = info.policy;
  if (policy) {
    var rules = el('div', 'kt-team-card');
    rules.appendChild(el('div', 'kt-team-sub', t(texts, 'rules')));
    ['allow_write', 'allow_delete', 'user_can_add_folders', 'user_can_change_permissions', 'allow_app_proxy', 'force_activity_log']
      .forEach(function (key) { line(rules, t(texts, key), ruleText(policy[key])); });
    line(rules, t(texts, 'max_file_size_mb'), policy.max_file_size_mb == null ? t(texts, 'unset') : t(texts, 'mb', policy.max_file_size_mb));
    line(rules, t(texts, 'allowed_extensions'), Array.isArray(policy.allowed_extensions) && policy.allowed_extensions.length ? policy.allowed_extensions.join(', ') : t(texts, 'all'));
    line(rules, t(texts, 'blocked_paths'), Array.isArray(policy.blocked_paths) && policy.blocked_paths.length ? policy.blocked_paths.join(', ') : t(texts, 'none'));
    line(rules, t(texts, 'allowed_ki'), Array.isArray(policy.allowed_ki) && policy.allowed_ki.length ? listText(policy.allowed_ki) : t(texts, 'all'));
    inner.appendChild(rules);
  }
  view.appendChild(inner);
}

function openConsole() {
  document.body.classList.add('kt-team-admin');
  if (typeof window.openPanel === 'function') window.openPanel('teamadmin');
}

function tabRecord() {
  return {
    id: 'team',
    fest: true,
    icon: TEAM_ICON,
    taste: 't',
    label: function () { return t(texts, 'tab'); },
    an: function () {
      document.body.classList.add('kt-view-team');
      render();
      if (isAdmin()) openConsole();
    },
    aus: function () {
      document.body.classList.remove('kt-view-team', 'kt-team-admin');
      if (typeof window.closePanel === 'function') window.closePanel('teamadmin');
    },
  };
}

// Asks for the policy in force; registers the tab the first time a source is set up and
// redraws the view. Resolves with the answer.
function refresh() {
  return tarvoInvoke('get_team_policy_info').then(function (answer) {
    info = answer && typeof answer === 'object' ? answer : { active: false };
  }, function () {
    info = { active: false };
  }).then(function () {
    if (info.active && !registered && window.TarvoUI && typeof window.TarvoUI.addTab === 'function') {
      registered = true;
      window.TarvoUI.addTab(tabRecord());
    }
    if (document.getElementById('kt-team-view')) render();
    return info;
  });
}
window.tarvoTeamRefresh = refresh;

(function addStyles() {
  var style = el('style');
  style.id = 'kt-team-styles';
  style.textContent = [
    '.kt-team-view { display: none; flex: 1; min-height: 0; overflow-y: auto; order: 1; }',
    'body.kt-view-team .main { display: none; }',
    'body.kt-view-team:not(.kt-team-admin):not(.kt-vp) .kt-team-view { display: block; }',
    '.kt-team-inner { max-width: 920px; margin: 0 auto; padding: 14px 28px 18px; }',
    '.kt-team-head { display: flex; align-items: center; justify-content: space-between; gap: 12px; }',
    '.kt-team-head h2 { font-size: 20px; font-weight: 800; margin: 6px 0; }',
    '.kt-team-explain { font-size: 12.5px; color: var(--txt2); margin: 0 0 12px; }',
    '.kt-team-card { padding: 12px 16px; margin-bottom: 12px; border: 1px solid var(--border-lt); border-radius: 12px; box-shadow: var(--shadow-md); }',
    '.kt-team-name { font-size: 16px; font-weight: 700; margin-bottom: 6px; overflow-wrap: anywhere; }',
    '.kt-team-sub { font-weight: 700; font-size: 13px; margin-bottom: 6px; }',
    '.kt-team-row { display: flex; gap: 12px; font-size: 12.5px; padding: 3px 0; }',
    '.kt-team-label { flex: 0 0 200px; color: var(--txt2); }',
    '.kt-team-value { flex: 1; min-width: 0; overflow-wrap: anywhere; unicode-bidi: plaintext; }',
    '.kt-team-error { margin-top: 6px; font-size: 12.5px; color: var(--red); }',
  ].join('\n');
  document.head.appendChild(style);
})();

function start() { refresh(); }
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
})();
