// The staging step (cmake/stage_pages.cmake) joins the bundles in the order ui/manifest.txt
// gives, wraps a text file as window.tarvoTextFiles.<lang>, copies nothing of sections/ or
// texts/, and refuses a manifest that misses a section or names a file that is not there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

function stage(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-stage-'));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, 'ui', name)), { recursive: true });
    fs.writeFileSync(path.join(dir, 'ui', name), text);
  }
  const run = spawnSync(process.env.CMAKE_COMMAND || 'cmake', [`-DSOURCE=${dir}/ui`, `-DOUTPUT=${dir}/out`, '-P', path.join(root, 'cmake/stage_pages.cmake')], { encoding: 'utf8' });
  const staged = fs.existsSync(path.join(dir, 'out')) ? fs.readdirSync(path.join(dir, 'out'), { recursive: true }).sort() : [];
  const texts = Object.fromEntries(staged.map((name) => [name, fs.readFileSync(path.join(dir, 'out', name), 'utf8')]));
  fs.rmSync(dir, { recursive: true, force: true });
  return { ok: run.status === 0, message: run.stderr, out: (name) => texts[name], staged };
}

const sections = {
  'index.html': '<p>page</p>',
  'sections/main/zeta.js': '// zeta\n',
  'sections/main/alpha.js': '// alpha\n',
  'texts/de.json': '{ "page": { "k": "Wert $1" } }\n',
};

test('bundles are joined in the listed order, with the texts as data first', () => {
  const result = stage({ ...sections, 'manifest.txt': '# order\nmain.bundle.js\n  texts/de.json\n  sections/main/zeta.js\n  sections/main/alpha.js\n' });
  assert.ok(result.ok, result.message);
  const bundle = result.out('main.bundle.js');
  const at = (text) => bundle.indexOf(text);
  assert.ok(at("window.tarvoTextFiles['de'] = {") > 0);
  assert.ok(at("window.tarvoTextFiles['de'] = {") < at('// zeta') && at('// zeta') < at('// alpha'), bundle);
  assert.deepEqual(result.staged, ['index.html', 'main.bundle.js']);
});

test('a manifest that does not match the files stops the staging', () => {
  const cases = [
    { name: 'a section in no bundle', manifest: 'main.bundle.js\n  texts/de.json\n  sections/main/zeta.js\n', error: 'sections/main/alpha.js is in no bundle' },
    { name: 'a listed file that is not there', manifest: 'main.bundle.js\n  texts/de.json\n  sections/main/zeta.js\n  sections/main/alpha.js\n  sections/main/gone.js\n', error: 'sections/main/gone.js does not exist' },
    { name: 'a file listed twice', manifest: 'main.bundle.js\n  texts/de.json\n  sections/main/zeta.js\n  sections/main/alpha.js\n  sections/main/zeta.js\n', error: 'sections/main/zeta.js is listed twice' },
    { name: 'a member before any bundle', manifest: '  sections/main/zeta.js\n', error: 'cannot read the line' },
  ];
  for (const c of cases) {
    const result = stage({ ...sections, 'manifest.txt': c.manifest });
    assert.ok(!result.ok, c.name);
    assert.match(result.message.replace(/\s+/g, ' '), new RegExp(c.error), c.name);
  }
});
