// The team console: the drawer panel-teamadmin (openPanel('teamadmin')) where the policy
// source is set or changed (set_policy_source) and reloaded (reload_team_policy), and a
// policy file is put together and written (write_team_policy) to the place the user picks
// in the system's save dialog, never to a typed path. Changing the source is offered only
// while no team policy is in force or the user is an administrator of the one in force.
// The Settings entry teamadmin-entry opens it.
(function () {
'use strict';

// Published on window: tarvoTeamAdminRender, tarvoTeamAdminOpened, _teamAdminTexts.
// Variables (assigned below; other files may set them too): _teamAdminTexts.
if (window.__TARVO_TEAM_ADMIN_LOADED) return;
window.__TARVO_TEAM_ADMIN_LOADED = true;

// The console's own texts (ui/texts/<lang>.json, table "teamadmin"; further languages
// from team-admin-langs.js).
window._teamAdminTexts = tarvoFillTexts(window._teamAdminTexts || {}, 'teamadmin');
var texts = window._teamAdminTexts;

function el(tag, className, text) {
  var element = document.createElement(tag);
  if (className) element.className = className;
  if (text != null) element.textContent = String(text);
  return element;
}

// The rules the console writes as switches, each on by default.
var RULES = ['allow_write', 'allow_delete', 'user_can_add_folders', 'user_can_change_permissions', 'allow_app_proxy', 'force_activity_log'];
var RULE_DEFAULTS = { allow_write: true, allow_delete: true, user_can_add_folders: true, user_can_change_permissions: true, allow_app_proxy: true, force_activity_log: false };

var info = { active: false };

// Whether the source may be changed here: no policy in force, or the user administers it.
function sourceChangeAllowed() {
  if (!info || !info.active || !info.policy) return true;
  return typeof window.tarvoTeamIsAdmin === 'function' && window.tarvoTeamIsAdmin();
}

function afterChange() {
  return (typeof window.tarvoTeamRefresh === 'function' ? window.tarvoTeamRefresh() : Promise.resolve()).then(readInfo);
}

function failed(text) {
  showToast(t(texts, 'failed') + ' ' + text, true);
}

// Why the stored source cannot be read, shown in the drawer until a read succeeds; null
// while it can.
var sourceProblem = null;

// Sets the source and reads it at once: only a source that can be read is reported as
// saved; one that cannot is said so right away, with the reason.
function setSource(value) {
  var source = String(value || '').trim();
  if (!source) return Promise.resolve();
  return tarvoInvoke('set_policy_source', { source: source }).then(function (answer) {
    if (answer && answer.success) {
      return tarvoInvoke('reload_team_policy').then(function (loaded) {
        if (loaded && loaded.success) return readable();
        return unreadable(loaded && loaded.error ? loaded.error : '');
      }, unreadable).then(afterChange);
    }
    failed(answer && answer.error ? tarvoErrorText(answer.error) : '');
    return undefined;
  }, function (error) { failed(tarvoErrorText(error)); });
}

function readable() {
  sourceProblem = null;
  showToast(t(texts, 'source_set'));
}

function unreadable(error) {
  // Kept as the backend gave it: the drawer says it in the language of its drawing.
  sourceProblem = error == null ? '' : error;
  showToast(t('ta_source_unreadable'), true);
}

function reload() {
  return tarvoInvoke('reload_team_policy').then(function (answer) {
    if (answer && answer.success) {
      sourceProblem = null;
      showToast(t(texts, 'reloaded', answer.team_name || ''));
    } else {
      failed(answer && answer.error ? tarvoErrorText(answer.error) : '');
    }
    return afterChange();
  }, function (error) { failed(tarvoErrorText(error)); });
}

function policyFromForm() {
  var policy = { policy_version: 1, team_name: (document.getElementById('ta-team-name') || {}).value || '' };
  RULES.forEach(function (key) {
    var tick = document.getElementById('ta-rule-' + key);
    policy[key] = tick ? tick.checked : RULE_DEFAULTS[key];
  });
  var admins = (document.getElementById('ta-admins') || {}).value || '';
  policy.admins = admins.split(',').map(function (name) { return name.trim(); }).filter(Boolean);
  return policy;
}

// Asks for the place in the system's save dialog and writes the policy there.
function writePolicy() {
  var bridge = window.__TARVO__;
  if (!bridge || !bridge.dialog || typeof bridge.dialog.save !== 'function') return Promise.resolve();
  var content = JSON.stringify(policyFromForm(), null, 2) + '\n';
  return Promise.resolve(bridge.dialog.save({ defaultPath: 'tarvo-policy.json', filters: [{ name: 'JSON', extensions: ['json'] }] }))
    .then(function (path) {
      if (typeof path !== 'string' || !path) return undefined;
      return tarvoInvoke('write_team_policy', { path: path, content: content }).then(function (answer) {
        if (answer && answer.success) showToast(t(texts, 'written', path));
        else failed(answer && answer.error ? answer.error : '');
      });
    }).catch(function (error) { failed(tarvoErrorText(error)); });
}

function render() {
  var body = document.getElementById('teamadmin-body');
  if (!body) return;
  tarvoDrawerFrame('teamadmin', t(texts, 'title'), t(texts, 'close'));
  body.textContent = '';
  body.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph, t(texts, 'explain')));

  var source = tarvoDrawerSection(t(texts, 'source_title'));
  var current = el('div', 'ta-current', info.active ? t(texts, 'current') + ' ' + info.source : t(texts, 'no_source'));
  current.id = 'ta-current';
  source.appendChild(current);
  if (info.active && info.team_name) source.appendChild(el('div', 'ta-team', info.team_name));
  if (sourceProblem !== null && info.active && !info.policy) {
    var problem = el('div', 'ta-problem');
    problem.id = 'ta-source-problem';
    problem.setAttribute('role', 'alert');
    problem.appendChild(el('div', null, t('ta_source_unreadable')));
    if (sourceProblem) problem.appendChild(el('div', 'ta-problem-why', tarvoErrorText(sourceProblem)));
    source.appendChild(problem);
  }
  if (sourceChangeAllowed()) {
    var row = el('div', 'ta-row');
    var field = el('input');
    field.type = 'text';
    field.id = 'ta-source-input';
    field.className = 'tarvo-ltr';
    field.placeholder = t(texts, 'source_placeholder');
    field.setAttribute('aria-label', t(texts, 'source_placeholder'));
    var set = el('button', 'btn primary', t(texts, 'set_source'));
    set.type = 'button';
    set.id = 'ta-set-source';
    set.addEventListener('click', function () { setSource(field.value); });
    row.appendChild(field);
    row.appendChild(set);
    source.appendChild(row);
  } else {
    var locked = el('div', 'ta-locked', t(texts, 'source_locked'));
    locked.id = 'ta-source-locked';
    source.appendChild(locked);
  }
  if (info.active) {
    var again = el('button', 'btn', t(texts, 'reload'));
    again.type = 'button';
    again.id = 'ta-reload';
    again.addEventListener('click', reload);
    source.appendChild(again);
  }

  var write = tarvoDrawerSection(t(texts, 'write_title'));
  write.appendChild(tarvoDrawerElement('p', tarvoDrawerParagraph, t(texts, 'write_explain')));
  var nameRow = el('label', 'ta-field');
  nameRow.appendChild(el('span', null, t(texts, 'team_name')));
  var name = el('input');
  name.type = 'text';
  name.id = 'ta-team-name';
  name.value = info.team_name || '';
  nameRow.appendChild(name);
  write.appendChild(nameRow);
  var policy = info.policy || {};
  RULES.forEach(function (key) {
    var rule = el('label', 'set-check');
    var tick = el('input');
    tick.type = 'checkbox';
    tick.id = 'ta-rule-' + key;
    tick.checked = typeof policy[key] === 'boolean' ? policy[key] : RULE_DEFAULTS[key];
    rule.appendChild(tick);
    rule.appendChild(el('span', null, window._teamTexts ? t(window._teamTexts, key) : key));
    write.appendChild(rule);
  });
  var adminRow = el('label', 'ta-field');
  adminRow.appendChild(el('span', null, t(texts, 'admins')));
  var admins = el('input');
  admins.type = 'text';
  admins.id = 'ta-admins';
  admins.value = Array.isArray(policy.admins) ? policy.admins.join(', ') : '';
  adminRow.appendChild(admins);
  write.appendChild(adminRow);
  var save = el('button', 'btn primary', t(texts, 'write'));
  save.type = 'button';
  save.id = 'ta-write';
  save.addEventListener('click', writePolicy);
  write.appendChild(save);

  body.appendChild(source);
  body.appendChild(write);
}
window.tarvoTeamAdminRender = render;

function readInfo() {
  return tarvoInvoke('get_team_policy_info').then(function (found) {
    info = found && typeof found === 'object' ? found : { active: false };
  }, function () {
    info = { active: false };
  }).then(render);
}

// The drawer owns the id "teamadmin": opening it closes the other drawers first.
tarvoMakeDrawer('teamadmin', 'teamadmin-body');
window.tarvoTeamAdminOpened = function () {
  if (typeof window.pfClosePanel === 'function') window.pfClosePanel();
  render();
  readInfo();
};
tarvoOwnDrawer('teamadmin', ['ki', 'settings', 'apps', 'help', 'privacy', 'activitylog'], 'tarvoTeamAdminOpened');

tarvoAddSettingsEntry('teamadmin-entry', 'teamadmin-open', 'teamadmin', {
  title: function () { return t(texts, 'settings_title'); },
  explain: function () { return t(texts, 'settings_explain'); },
  button: function () { return t(texts, 'open'); },
});

(function addStyles() {
  var style = el('style');
  style.id = 'ta-styles';
  style.textContent = [
    '.ta-current { font-size: 12.5px; overflow-wrap: anywhere; margin-bottom: 4px; }',
    '.ta-team { font-weight: 700; margin-bottom: 6px; overflow-wrap: anywhere; }',
    '.ta-row { display: flex; gap: 6px; margin: 6px 0; }',
    '.ta-row input, .ta-field input { flex: 1; min-width: 0; padding: 5px 8px; border: 1px solid var(--border); border-radius: var(--radius); }',
    '.ta-problem { margin: 6px 0; padding: 8px 10px; font-size: 12px; border-radius: var(--radius); background: var(--red-bg); color: var(--red); }',
    '.ta-problem-why { margin-top: 4px; color: var(--txt2); overflow-wrap: anywhere; }',
    '.ta-locked { margin: 6px 0; padding: 8px 10px; font-size: 12px; border-radius: var(--radius); background: var(--surface2); color: var(--txt2); }',
    '.ta-field { display: flex; flex-direction: column; gap: 4px; font-size: 12.5px; margin: 6px 0; }',
    '#panel-teamadmin .set-check { margin: 4px 0; }',
    'body.kt-team-admin #panel-teamadmin.open { position: relative; top: auto; width: auto; flex: 1; min-height: 0; order: 1; transform: none;',
    '  visibility: visible; border: none; box-shadow: none; }',
    'body.kt-team-admin .main { display: none; }',
    'body.kt-view-team.kt-team-admin:not(:has(#panel-teamadmin.open)) .kt-team-view { display: block; }',
  ].join('\n');
  document.head.appendChild(style);
})();

})();
