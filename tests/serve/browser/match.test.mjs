// tolm match --serve in a real browser: the games in play on their boards,
// move by move, and the match's status line with the score and the Elo.
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {openpage, starttolm, stoptolm} from './harness.mjs';

const SHOTS = process.env.TOLM_SCREENSHOTS;

let match, base, browser, page;

before(async () => {
  // Two games of one opening, one after the other, short, at 0.05 s a
  // move: long enough to be watched for a few seconds.
  match = await starttolm(
      'tolm-match-browser',
      [
        'match', 'libtolm.so', 'libtolm.so', '--time', '0.05', '--range', '1-1', '--maxmoves', '40', '--concurrency',
        '1', '--serve', '0', '--quiet', '--pdn', 'FOLDER/m.pdn', '--log', 'FOLDER/m.log'
      ],
      /shown at (http:\/\/127\.0\.0\.1:\d+)\//, 'stderr');
  base = match.base;
  ({browser, page} = await openpage({width: 1000, height: 700}));
});

after(async () => {
  if (browser)
    await browser.close();
  await stoptolm(match);
});

test('the games in play are shown on their boards as they go', async () => {
  await page.goto(base + '/');
  // One slot: a board of 32 squares once its game has started.
  await page.waitForFunction(
      () => document.querySelectorAll('.livegame').length === 1 &&
          [...document.querySelectorAll('.livegame')].every(
              (g) => g.querySelectorAll('[data-square]').length === 32 && g.querySelector('.moves li')),
      null, {timeout: 20000});
  const first = await page.$$eval('.livegame .moves', (lists) => lists.map((l) => l.children.length));
  // The boards follow the games.
  await page.waitForFunction(
      (first) => [...document.querySelectorAll('.livegame .moves')].some((l, i) => l.children.length > first[i]), first,
      {timeout: 20000});
  const titles = await page.$$eval('.livegame h2', (hs) => hs.map((h) => h.textContent));
  assert.ok(titles.every((t) => /Game [12]: .* \(black\) against .* \(white\)/.test(t)), titles.join(' | '));
  // The pieces drawn are those of the FEN shown under the board.
  const consistent = await page.$$eval('.livegame', (games) => games.every((g) => {
    const pieces = g.querySelectorAll('[data-piece]').length;
    const fen = g.querySelector('.fen').textContent;
    const listed = fen.split(':').slice(1).map((f) => f.slice(1)).join(',').split(',').filter(Boolean).length;
    return pieces === listed;
  }));
  assert.ok(consistent);
  if (SHOTS)
    await page.screenshot({path: join(SHOTS, 'match-page.png')});
});

test('the status line gives the score and the Elo once a game has ended', async () => {
  await page.waitForFunction(
      () => /games [12]\/2/.test(document.getElementById('status').textContent), null, {timeout: 60000});
  const status = await page.locator('#status').innerText();
  assert.match(status, /score \d+\.\d%/);
  assert.match(status, /[+]\d+ =\d+ -\d+/);
  assert.match(status, /Elo/i);
});
