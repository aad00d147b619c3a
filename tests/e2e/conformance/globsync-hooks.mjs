// Module hooks for the conformance suite on Node 20: its bundle imports `globSync` from
// "fs", which Node 20 lacks. Only its tier-check command calls it, so the suite gets an
// "fs" that is Node's own plus a globSync that refuses.
const stubUrl = 'tarvo-stub:fs-with-globsync';

export async function resolve(specifier, context, next) {
  if ((specifier === 'fs' || specifier === 'node:fs') && context.parentURL?.includes('/@modelcontextprotocol/conformance/')) {
    return { url: stubUrl, shortCircuit: true };
  }
  return next(specifier, context);
}

export async function load(url, context, next) {
  if (url === stubUrl) {
    return {
      format: 'module',
      shortCircuit: true,
      source:
        "import fs from 'node:fs';\n" +
        "export * from 'node:fs';\n" +
        'export default fs;\n' +
        "export function globSync() { throw new Error('globSync is not available on this Node version'); }\n",
    };
  }
  return next(url, context);
}
