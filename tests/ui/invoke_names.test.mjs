// Every command the pages name in invoke('name', …) (or tarvoInvoke) is a row of the
// shell's command table, so a renamed or removed command cannot leave a page calling
// nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

function pageFiles(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(folder, e.name);
    if (e.isDirectory()) return pageFiles(full);
    return /\.(js|html)$/.test(e.name) ? [full] : [];
  });
}

// The names the pages invoke: literal first arguments, and the literal texts a variable
// named `command` is given before it is passed on (the delete popup's decision).
function invokedNames(text) {
  const names = [...text.matchAll(/\b(?:tarvoInvoke|invoke)\(\s*(['"])([^'"]+)\1/g)].map((m) => m[2]);
  // `command = 'a'` or `command = <condition> ? 'a' : 'b'`: the texts it may take.
  for (const m of text.matchAll(/\bcommand\s*=\s*(?:[^;?\n]*\?\s*)?'([a-z_]+)'(?:\s*:\s*'([a-z_]+)')?/g)) {
    names.push(...m.slice(1).filter(Boolean));
  }
  return names;
}

test('every command a page invokes is in the command table', () => {
  const table = fs.readFileSync(path.join(root, 'shell/command_table.cpp'), 'utf8');
  // The table's ordered list of names, which the handler walks.
  const list = table.match(/kCommandNames\[\] = \{([^}]*)\}/);
  const rows = new Set(list ? [...list[1].matchAll(/"([a-z_]+)"/g)].map((m) => m[1]) : []);
  assert.ok(rows.size > 50, 'the command table was read');
  const unknown = [];
  let count = 0;
  for (const file of pageFiles(path.join(root, 'ui'))) {
    for (const name of invokedNames(fs.readFileSync(file, 'utf8'))) {
      count += 1;
      if (!rows.has(name)) unknown.push(`${path.relative(root, file)}: ${name}`);
    }
  }
  assert.ok(count > 20, 'the pages name their commands');
  assert.deepEqual(unknown, []);
});

test('the name finder reads the forms the pages use', () => {
  const cases = [
    { text: "tarvoInvoke('load_state')", names: ['load_state'] },
    { text: 'await invoke("get_pending_deletes", {})', names: ['get_pending_deletes'] },
    { text: "const command = action === 'ok' ? 'confirm_delete' : 'reject_delete';\nawait invoke(command, { id });", names: ['confirm_delete', 'reject_delete'] },
    { text: "let command = 'save_state'; invoke(command)", names: ['save_state'] },
    { text: 'bridge.core.invoke(command, args)', names: [] },
  ];
  for (const c of cases) assert.deepEqual(invokedNames(c.text), c.names, c.text);
});
