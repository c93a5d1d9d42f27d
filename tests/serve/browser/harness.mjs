// What the browser tests need: a tolm process of their own in a scratch
// folder, the address it prints, and Debian's Chromium.
import {spawn} from 'node:child_process';
import {copyFileSync, mkdirSync, mkdtempSync, readdirSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {chromium} from 'playwright-core';

const TOLM = process.env.TOLM;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// Puts the shipped opening book and the test suite's endgame database
// (TOLM_SOURCE and TOLM_TESTDATA) into a data folder.
export function withbookanddatabase(folder) {
  mkdirSync(join(folder, 'engines'));
  copyFileSync(join(process.env.TOLM_SOURCE, 'engines', 'book.bin'), join(folder, 'engines', 'book.bin'));
  mkdirSync(join(folder, 'db'));
  const from = join(process.env.TOLM_TESTDATA, 'db');
  for (const name of readdirSync(from))
    if (/^db\d\.(cpr|idx)$|^SHA256SUMS$/.test(name))
      copyFileSync(join(from, name), join(folder, 'db', name));
}

// Starts tolm --data FOLDER ARGS in a new scratch folder (its settings
// there too), once prepare (when given) has filled it, and waits for the
// address pattern matches on the stream (stdout or stderr). Returns
// { child, base, folder }.
export async function starttolm(name, args, pattern, stream, prepare) {
  const folder = mkdtempSync(join(tmpdir(), name + '-'));
  mkdirSync(join(folder, 'config'));
  if (prepare)
    prepare(folder);
  const stdio = stream === 'stdout' ? ['ignore', 'pipe', 'inherit'] : ['ignore', 'ignore', 'pipe'];
  const child = spawn(
      TOLM, ['--data', folder, ...args.map((a) => a.replace('FOLDER', folder))],
      {cwd: folder, env: {...process.env, XDG_CONFIG_HOME: join(folder, 'config')}, stdio});
  const base = await new Promise((resolve, reject) => {
    let said = '';
    child[stream].on('data', (chunk) => {
      said += chunk;
      const m = said.match(pattern);
      if (m)
        resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error('tolm ended with ' + code + ': ' + said)));
  });
  return {child, base, folder};
}

// Ends it with Ctrl-C, as a person would, and removes its folder.
export async function stoptolm(run) {
  if (!run)
    return;
  if (run.child.exitCode === null && run.child.signalCode === null) {
    const ended = new Promise((resolve) => run.child.on('exit', resolve));
    run.child.kill('SIGINT');
    await ended;
  }
  rmSync(run.folder, {recursive: true, force: true});
}

// Headless Chromium and a page on it, in a context of its own (nothing
// remembered from another test); options go to the context (colorScheme).
// The page's Content-Security-Policy forbids evaluating strings, which is
// how Playwright runs its waits in the page, so the context bypasses it.
export async function openpage(viewport, options = {}) {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({executablePath: CHROMIUM, headless: true, args});
  const context = await browser.newContext({viewport, bypassCSP: true, ...options});
  return {browser, page: await context.newPage()};
}
