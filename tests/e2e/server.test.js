// The SDK client against the server's methods: the published tool list, the three
// request gates, and the knowledge tool with its resource.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAppData, connect } from './harness.js';

const OWN_TOOLS = [
  'tarvo_hilfe', 'tarvo_list_files', 'tarvo_read_file', 'tarvo_read_file_lines', 'tarvo_read_file_base64_chunk',
  'tarvo_get_file_info', 'tarvo_write_file', 'tarvo_save_file', 'tarvo_save_file_chunked', 'tarvo_patch_text',
  'tarvo_move_file', 'tarvo_rename_file', 'tarvo_copy_file', 'tarvo_create_directory', 'tarvo_delete_file',
  'tarvo_search_in_files', 'tarvo_diff_files', 'tarvo_list_projects', 'tarvo_list_root_folders',
  'tarvo_prepare_for_editing', 'tarvo_bild_info', 'tarvo_bild_zuschneiden', 'tarvo_bild_skalieren',
  'tarvo_bild_ecken_abrunden', 'tarvo_bild_konvertieren', 'tarvo_bild_zusammenfuegen', 'tarvo_store_knowledge',
];

async function withServer(state, args, body) {
  const appData = makeAppData();
  try {
    if (state) appData.writeState(state);
    const { client } = await connect(appData, args);
    try {
      await body(client, appData);
    } finally {
      await client.close();
    }
  } finally {
    appData.remove();
  }
}

test('tools/list publishes the 27 own tools', async () => {
  await withServer(null, ['--ki=claude'], async (client) => {
    const { tools } = await client.listTools();
    assert.deepEqual(new Set(tools.map((t) => t.name)), new Set(OWN_TOOLS));
    assert.equal(tools.length, 27);
    for (const tool of tools) {
      assert.ok(tool.description.startsWith('[Tarvo] '), tool.name);
      assert.equal(tool.inputSchema.type, 'object', tool.name);
    }
  });
});

test('each closed gate answers with its own error', async () => {
  const policyFile = (appData) => {
    const path = join(appData.root, 'policy.json');
    writeFileSync(path, JSON.stringify({ allowed_ki: ['cursor', 'codex'] }));
    return path;
  };
  const cases = [
    { label: 'switched off', state: () => ({ tarvo_enabled: false }), code: -32001,
      message: 'Tarvo ist deaktiviert. Bitte Tarvo öffnen und aktivieren.' },
    { label: 'client paused', state: () => ({ disabled_ki: ['claude'] }), code: -32001,
      message: 'Tarvo hat den Zugriff für diese KI-App pausiert.' },
    { label: 'client not allowed', state: (appData) => ({ policy_source: policyFile(appData) }), code: -32005,
      message: '[POLICY] Diese KI-App ist nicht erlaubt. Erlaubte Apps: cursor, codex.' },
  ];
  for (const c of cases) {
    const appData = makeAppData();
    try {
      appData.writeState(c.state(appData));
      const { client } = await connect(appData, ['--ki=claude']);
      await assert.rejects(client.callTool({ name: 'tarvo_hilfe', arguments: {} }), (err) => {
        assert.equal(err.code, c.code, c.label);
        assert.ok(err.message.includes(c.message), `${c.label}: ${err.message}`);
        return true;
      });
      // A closed gate still lists one explanatory tool.
      const { tools } = await client.listTools();
      assert.equal(tools.length, 1, c.label);
      await client.close();
    } finally {
      appData.remove();
    }
  }
});

test('store_knowledge, then the entry as a resource', async () => {
  await withServer({}, ['--ki=claude'], async (client) => {
    const stored = await client.callTool({
      name: 'tarvo_store_knowledge',
      arguments: { title: 'Kompost', content: 'Gruenschnitt unten, Kuechenabfall oben.', tags: 'garten' },
    });
    assert.deepEqual(stored.content, [{ type: 'text', text: "Gespeichert: 'Kompost' (allgemein)" }]);
    const { contents } = await client.readResource({ uri: 'knowledge://tarvo/1' });
    assert.equal(contents.length, 1);
    assert.equal(contents[0].mimeType, 'text/plain');
    assert.match(contents[0].text, /^# Kompost\n\nKategorie: allgemein\nTags: garten\nErstellt: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n\nGruenschnitt unten/);
    await assert.rejects(client.readResource({ uri: 'knowledge://tarvo/2' }), (err) => err.code === -32001);
  });
});

test('an unknown tool is a JSON-RPC error, not an error result', async () => {
  await withServer({}, ['--ki=claude'], async (client) => {
    await assert.rejects(client.callTool({ name: 'tarvo_gibtsnicht', arguments: {} }), (err) => {
      assert.equal(err.code, -32601);
      assert.ok(err.message.includes('Unbekanntes Tool: gibtsnicht'));
      return true;
    });
  });
});
