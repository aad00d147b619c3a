// The MCP conformance suite against the remote mode, with the scenarios that fit any
// server without fixture tools. The suite sends no Authorization header, so it gets the
// token in the address; its DNS-rebinding scenario sends a foreign Host and expects 4xx.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeAppData, startRemote } from './harness.js';

const here = dirname(fileURLToPath(import.meta.url));
const suite = join(here, 'node_modules/@modelcontextprotocol/conformance/dist/index.js');
const stub = join(here, 'conformance/register-globsync-stub.mjs');
const token = 'f0e1d2c3b4a5968778695a4b3c2d1e0f';

const scenarios = [
  'server-initialize',
  'ping',
  'tools-list',
  'resources-list',
  'prompts-list',
  'dns-rebinding-protection',
];

function runScenario(url, scenario, outputDir) {
  return new Promise((done) => {
    execFile(
      process.execPath,
      ['--import', stub, suite, 'server', '--url', url, '--scenario', scenario, '--output-dir', outputDir],
      { timeout: 120000 },
      (error, stdout, stderr) => done({ code: error ? (error.code ?? 1) : 0, output: `${stdout}\n${stderr}` }),
    );
  });
}

test('the conformance suite passes the server scenarios', async () => {
  const appData = makeAppData();
  appData.writeState({ items: [] });
  const server = await startRemote(appData, token);
  try {
    for (const scenario of scenarios) {
      const { code, output } = await runScenario(server.url, scenario, join(appData.root, 'conformance'));
      assert.equal(code, 0, `${scenario}:\n${output}`);
      assert.match(output, /Passed: (\d+)\/\1, 0 failed/, `${scenario}:\n${output}`);
    }
  } finally {
    await server.stop();
    appData.remove();
  }
});
