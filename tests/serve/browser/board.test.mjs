// tolm serve's page in a real browser: Debian's Chromium, headless, driven
// by Playwright. The page is used only through its published contract:
// data-square and data-piece on the squares, #fen, #moves, #report,
// #status, #undo, and the ?fen=&play= address.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {openpage, starttolm, stoptolm, withbookanddatabase} from './harness.mjs';
import * as tools from './pagetools.mjs';

let server, base, browser, page;

const fenpieces = tools.fenpieces;
const pieces = () => tools.pieces(page);
const text = (selector) => tools.text(page, selector);
const moves = () => tools.moves(page);
const click = (...squares) => tools.click(page, ...squares);
const play = (...squares) => tools.play(page, ...squares);
const movecount = (n, timeout) => tools.movecount(page, n, timeout);
const statussays = (pattern) => tools.statussays(page, pattern);
const open = (address) => tools.open(page, base, address);

before(async () => {
  server = await starttolm(
      'tolm-serve-browser', ['serve', '--port', '0'], /open (http:\/\/127\.0\.0\.1:\d+)\//, 'stdout',
      withbookanddatabase);
  base = server.base;
  ({browser, page} = await openpage({width: 1100, height: 820}));
});

after(async () => {
  if (browser)
    await browser.close();
  await stoptolm(server);
});

test('the board shows the start: 32 squares, 24 pieces, the FEN', async () => {
  await open('/?play=none');
  assert.equal(await page.locator('[data-square]').count(), 32);
  const start = fenpieces('B:W21-32:B1-12');
  assert.deepEqual(await pieces(), start);
  assert.deepEqual(fenpieces(await text('#fen')), start);
  assert.match(await text('#fen'), /^B:/);
});

test('a short game by clicking, with a multiple jump and a capture that must be made', async () => {
  await open('/?play=none');
  await play(9, 13);
  await play(21, 17);
  await play(6, 9);
  await play(17, 14);
  // A step while a capture is due is refused, and the capture named.
  const before = await text('#fen');
  await click(12, 16);
  await statussays(/9x18/);
  assert.equal(await text('#fen'), before);
  await play(9, 18);
  // White's double jump, one landing square at a time.
  await click(22, 15);
  assert.equal((await moves()).length, 5, 'half a jump is not a move');
  await click(6);
  await movecount(6);
  assert.deepEqual(await moves(), ['9-13', '21-17', '6-9', '17-14', '9x18', '22x15x6']);
  const p = await pieces();
  assert.equal(p[6], 'w');
  assert.equal(p[10], undefined, 'the man jumped on 10 is gone');
  assert.equal(p[18], undefined, 'the man jumped on 18 is gone');
  assert.equal(p[22], undefined);
});

test('a piece dragged to its landing square', async () => {
  await open('/?play=none');
  const from = await page.locator('[data-square="11"]').boundingBox();
  const to = await page.locator('[data-square="15"]').boundingBox();
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, {steps: 5});
  await page.mouse.up();
  await movecount(1);
  assert.deepEqual(await moves(), ['11-15']);
  assert.equal(await page.getAttribute('[data-square="15"]', 'data-piece'), 'b');
});

test('an illegal move changes nothing and says why', async () => {
  await open('/?play=none');
  const before = await text('#fen');
  await click(11, 18);
  await statussays(/not a legal move/);
  assert.equal(await text('#fen'), before);
  assert.equal((await moves()).length, 0);
  // White may not move first.
  await click(22, 18);
  assert.equal((await moves()).length, 0);
});

test('the engine replies, reports, and undo takes back both moves', async () => {
  await page.fill('#time', '0.2');
  await open('/?play=black');
  await page.fill('#time', '0.2');
  await click(11, 15);
  await movecount(2);
  assert.equal((await moves())[0], '11-15');
  assert.notEqual(await text('#report'), '');
  assert.equal(Object.values(await pieces()).filter((c) => c === 'w').length, 12);
  await page.click('#undo');
  await movecount(0);
  assert.deepEqual(await pieces(), fenpieces('B:W21-32:B1-12'));
});

test('a position from its address, and the engine playing white', async () => {
  await open('/?fen=' + encodeURIComponent('W:WK10,18:B14,K26') + '&play=black');
  // White is the engine's side: it moves at once.
  await movecount(1);
  assert.match(await text('#status'), /black/);
});

test('a FEN set up by typing it and by placing pieces', async () => {
  await open('/?play=none');
  await page.fill('#fen-input', 'W:WK10,18:B14,K26');
  await page.click('#load-fen');
  await page.waitForFunction(() => document.querySelector('[data-square="10"]').dataset.piece === 'W');
  assert.deepEqual(await pieces(), {10: 'W', 18: 'w', 14: 'b', 26: 'B'});
  assert.deepEqual(fenpieces(await text('#fen')), {10: 'W', 18: 'w', 14: 'b', 26: 'B'});
  assert.match(await text('#fen'), /^W:/);
  // A bad FEN is refused with the reason, the board left alone.
  await page.fill('#fen-input', 'B:W33:B1');
  await page.click('#load-fen');
  await statussays(/FEN/);
  assert.equal(await page.getAttribute('[data-square="10"]', 'data-piece'), 'W');

  await page.click('#setup');
  await page.click('#setup-clear');
  await page.selectOption('#setup-piece', 'w');
  await click(21, 22);
  await page.selectOption('#setup-piece', 'B');
  await click(5);
  await page.selectOption('#setup-side', 'W');
  await page.click('#setup');
  await page.waitForFunction(() => !document.getElementById('fen').textContent.includes('K10'));
  assert.deepEqual(await pieces(), {21: 'w', 22: 'w', 5: 'B'});
  assert.deepEqual(fenpieces(await text('#fen')), {21: 'w', 22: 'w', 5: 'B'});
  assert.match(await text('#fen'), /^W:/);
});

test('a game saved as PDN and loaded back', async () => {
  await open('/?fen=' + encodeURIComponent('B:W18,22,27:B9,K30') + '&play=none');
  await play(9, 13);
  await play(22, 17);
  const fen = await text('#fen');
  await page.click('#save-pdn');
  await page.waitForFunction(() => document.getElementById('pdn').value.includes('22-17'));
  const pdn = await page.inputValue('#pdn');
  assert.match(pdn, /\[FEN "B:W18,22,27:B9,K30"\]/);
  assert.match(pdn, /1\. 9-13 22-17/);
  await page.click('#new');
  await movecount(0);
  await page.fill('#pdn', pdn);
  await page.click('#pdn-load');
  await movecount(2);
  assert.deepEqual(await moves(), ['9-13', '22-17']);
  assert.equal(await text('#fen'), fen);
  // Clicking a move goes back to the position after it.
  await page.click('#moves > :first-child');
  await page.waitForFunction(
      () => document.querySelector('[data-square="13"]').dataset.piece === 'b' &&
          document.querySelector('[data-square="22"]').dataset.piece === 'w');
});

test('a three-move opening by its number, and the end of a game announced', async () => {
  await open('/?play=none');
  await page.waitForFunction(() => document.querySelectorAll('#openings option').length > 100);
  await page.selectOption('#openings', '1');
  await movecount(3);
  const name = await page.locator('#openings option[value="1"]').innerText();
  assert.deepEqual(await moves(), name.replace(/^1\. /, '').split(' '));
  // White's last man taken: black wins, and no move is taken after.
  await open('/?fen=' + encodeURIComponent('B:W14:B9,1') + '&play=none');
  await play(9, 18);
  await statussays(/black wins: white has no pieces left/);
  await click(1, 6);
  assert.equal((await moves()).length, 1);
});

test('the analysis shows the value, depth and line, and keeps running until stopped', async () => {
  await open('/?play=none');
  await play(11, 15);
  await page.click('#analyse');
  await page.waitForFunction(
      () => /depth \d+/.test(document.getElementById('search-line').textContent) &&
          document.querySelectorAll('#pv .pvmove').length > 0,
      null, {timeout: 15000});
  assert.match(await text('#eval-number'), /^[+\u2212]?\d+\.\d\d$/);
  assert.notEqual(await page.getAttribute('#evalbar', 'data-value'), null);
  const first = await text('#search-line');
  await page.waitForFunction(
      (first) => document.getElementById('search-line').textContent !== first, first, {timeout: 15000});
  await page.click('#analyse');
  await page.waitForFunction(async () => !(await (await fetch('/api/engine')).json()).busy, null, {timeout: 15000});
});
