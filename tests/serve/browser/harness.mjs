// What both browser tests need: a tolm process of their own in a scratch
// folder, the address it prints, and Debian's Chromium.
import {spawn} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {chromium} from 'playwright-core';

const TOLM = process.env.TOLM;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// Starts tolm --data FOLDER ARGS in a new scratch folder (its settings
// there too) and waits for the address pattern matches on the stream
// (stdout or stderr). Returns { child, base, folder }.
export async function starttolm(name, args, pattern, stream) {
  const folder = mkdtempSync(join(tmpdir(), name + '-'));
  mkdirSync(join(folder, 'config'));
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

// Headless Chromium and a page on it. The page's Content-Security-Policy
// forbids evaluating strings, which is how Playwright runs its waits in
// the page, so the context bypasses it.
export async function openpage(viewport) {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({executablePath: CHROMIUM, headless: true, args});
  const context = await browser.newContext({viewport, bypassCSP: true});
  return {browser, page: await context.newPage()};
}
