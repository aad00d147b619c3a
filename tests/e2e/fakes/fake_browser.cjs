// Stands in for the system browser that xdg-open would start (a test puts a script named
// xdg-open that runs this file first on PATH). Every address it is given is recorded as
// one JSON line in $TARVO_FAKE_BROWSER_DIR/opened.jsonl. For the Drive picker page it
// reads the mode and parent the page was made with and reports the next scripted choice
// of $TARVO_FAKE_BROWSER_DIR/answers.json (a list; each element a list of picked items,
// or "cancel"), as Google's picker in a real browser would.
const fs = require('node:fs');
const path = require('node:path');

const dir = process.env.TARVO_FAKE_BROWSER_DIR;
const address = process.argv[2] ?? '';

async function main() {
  const record = { url: address };
  const picker = /^http:\/\/127\.0\.0\.1:(\d+)\/picker\?n=([0-9a-f]+)$/.exec(address);
  if (picker) {
    const page = await (await fetch(address)).text();
    record.mode = /MODE='([^']*)'/.exec(page)?.[1];
    record.parent = /PARENT='([^']*)'/.exec(page)?.[1];
    const file = path.join(dir, 'answers.json');
    const answers = JSON.parse(fs.readFileSync(file, 'utf8'));
    const next = answers.shift();
    fs.writeFileSync(file, JSON.stringify(answers));
    const route = next === 'cancel' || next === undefined ? 'cancelled' : 'picked';
    await fetch(`http://127.0.0.1:${picker[1]}/${route}?n=${picker[2]}`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(route === 'picked' ? next : []),
    });
  }
  fs.appendFileSync(path.join(dir, 'opened.jsonl'), `${JSON.stringify(record)}\n`);
}

main().catch((err) => {
  fs.appendFileSync(path.join(dir, 'opened.jsonl'), `${JSON.stringify({ url: address, error: String(err) })}\n`);
});
