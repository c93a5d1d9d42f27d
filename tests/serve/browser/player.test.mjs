// tolm serve's page as a player uses it, in Debian's Chromium: a game read
// through and left whole, playing on from its middle only when asked, the
// player's side at the bottom, the evaluation bar's sign, the games of a
// PDN file, a clock that runs out, the keyboard, the dark theme, the phone
// layout, the engine's line on the board; and the README's screenshot of a
// game in progress, from a server with the book and a database.
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {openpage, starttolm, stoptolm, withbookanddatabase} from './harness.mjs';
import * as tools from './pagetools.mjs';

const SHOTS = process.env.TOLM_SCREENSHOTS;
const VIEWPORT = {
  width: 1280,
  height: 900
};

let server, base, browser, page;

const ask = (path, body) => tools.ask(page, path, body);
const open = (address) => tools.open(page, base, address);
const movecount = (n, timeout) => tools.movecount(page, n, timeout);
const text = (selector) => tools.text(page, selector);

// A page in a browser context of its own: nothing remembered.
async function freshpage(options = {}) {
  const context = await browser.newContext({viewport: VIEWPORT, bypassCSP: true, ...options});
  return context.newPage();
}

// A game of legal moves (each chosen by its place in the server's list),
// the position after each, and its PDN.
async function somegame(plies) {
  const moves = [], fens = [];
  let game = await ask('/api/game', {moves});
  fens.push(game.fen);
  for (let i = 0; i < plies && !game.over; i++) {
    moves.push(game.legal[(i * 5 + 3) % game.legal.length].move);
    game = await ask('/api/game', {moves});
    fens.push(game.fen);
  }
  const {pdn} = await ask('/api/pdn/save', {moves, black: 'Ann', white: 'Bo'});
  return {moves, fens, pdn};
}

async function loadpdn(pdn, plies) {
  await page.fill('#pdn', pdn);
  await page.click('#pdn-load');
  await movecount(plies);
}

async function fenis(fen) {
  await page.waitForFunction((fen) => document.getElementById('fen').textContent === fen, fen, {timeout: 10000});
}

// The squares to click for a move of the server's list.
function squaresof(legal, move) {
  return legal.find((m) => m.move === move).paths[0];
}

async function stopanalysis(p = page) {
  if ((await p.getAttribute('#analyse', 'aria-pressed')) === 'true')
    await p.click('#analyse');
  await p.waitForFunction(async () => !(await (await fetch('/api/engine')).json()).busy, null, {timeout: 15000});
}

before(async () => {
  server = await starttolm(
      'tolm-serve-player', ['serve', '--port', '0'], /open (http:\/\/127\.0\.0\.1:\d+)\//, 'stdout',
      withbookanddatabase);
  base = server.base;
  ({browser, page} = await openpage(VIEWPORT));
  await open('/?play=black');
});

after(async () => {
  if (browser)
    await browser.close();
  await stoptolm(server);
});

test('a whole game clicked through move by move, against the engine, is left intact', async () => {
  await open('/?play=black');
  const game = await somegame(60);
  const n = game.moves.length;
  assert.ok(n >= 30, 'a long game: ' + n);
  await loadpdn(game.pdn, n);
  const job = (await ask('/api/engine')).job;
  // Every position in turn, half of them with the engine's side to move.
  for (let ply = 1; ply <= n; ply++) {
    await page.click(`[data-ply="${ply}"]`);
    await fenis(game.fens[ply]);
  }
  await page.click('[data-ply="1"]');
  await fenis(game.fens[1]);
  await page.click('#undo');
  await fenis(game.fens[0]);
  await page.click(`[data-ply="${n}"]`);
  await fenis(game.fens[n]);
  await page.waitForTimeout(1200);
  assert.deepEqual(await tools.allmoves(page), game.moves);
  assert.equal((await ask('/api/engine')).job, job, 'the engine was never asked to move');
});

test('playing on from the middle of a game asks first, then drops the moves after it', async () => {
  await open('/?play=black');
  await page.fill('#time', '0.2');
  const game = await somegame(16);
  await loadpdn(game.pdn, 16);
  // A position of black's (the player's) with a choice of moves.
  let k = 2, at;
  for (;; k += 2) {
    at = await ask('/api/game', {moves: game.moves.slice(0, k)});
    if (at.legal.length >= 2)
      break;
  }
  assert.ok(k <= 12, 'a choice within the game');
  await page.click(`[data-ply="${k}"]`);
  await fenis(game.fens[k]);
  const own = game.moves[k];
  const other = at.legal.find((m) => m.move !== own);
  // Another move: asked, and kept as it was when the answer is no.
  await tools.click(page, ...other.paths[0]);
  await page.waitForSelector('#confirm:not([hidden])');
  assert.match(await text('#confirm'), new RegExp(`${16 - k} moves after this position will be dropped`));
  assert.deepEqual(await tools.allmoves(page), game.moves);
  await page.click('#confirm-no');
  assert.equal(await page.isHidden('#confirm'), true);
  assert.deepEqual(await tools.allmoves(page), game.moves);
  // The game's own next move is only a step forward.
  await tools.click(page, ...squaresof(at.legal, own));
  await fenis(game.fens[k + 1]);
  assert.equal(await page.isHidden('#confirm'), true);
  assert.deepEqual(await tools.allmoves(page), game.moves);
  // Played on when the answer is yes: the engine answers the new line.
  await page.click(`[data-ply="${k}"]`);
  await fenis(game.fens[k]);
  await tools.click(page, ...other.paths[0]);
  await page.click('#confirm-yes');
  await movecount(k + 2);
  const line = await tools.allmoves(page);
  assert.equal(line.length, k + 2, 'the dropped moves are gone: ' + line);
  assert.deepEqual(line.slice(0, k + 1), [...game.moves.slice(0, k), other.move]);
});

test('the player\'s side at the bottom, turned by F and remembered, numbers on by default', async () => {
  const p = await freshpage();
  const blackbelow = () => p.evaluate(() => {
    const top = (n) => document.querySelector(`[data-square="${n}"]`).getBoundingClientRect().top;
    return top(1) > top(32);
  });
  await tools.open(p, base, '/?play=black');
  assert.equal(await blackbelow(), true, 'as black, 1-12 at the bottom');
  assert.equal(await p.locator('#board .number').count(), 32, 'square numbers shown');
  await tools.open(p, base, '/?play=white');
  assert.equal(await blackbelow(), false, 'as white, 21-32 at the bottom');
  await p.keyboard.press('f');
  assert.equal(await blackbelow(), true, 'F turns the board');
  await tools.open(p, base, '/?play=white');
  assert.equal(await blackbelow(), true, 'and the turn is remembered');
  await p.click('#flip');
  assert.equal(await blackbelow(), false);
  await p.uncheck('#numbers');
  await tools.open(p, base, '/?play=black');
  assert.equal(await p.locator('#board .number').count(), 0, 'numbers off is remembered');
  assert.equal(await p.isChecked('#numbers'), false);
  await p.context().close();
});

test('the evaluation bar gives white\'s side, whichever side is to move', async () => {
  // White two men up, then black two men up, each with both sides to move.
  const cases = [
    ['B:W21-32:B1-10', 1],
    ['W:W21-32:B1-10', 1],
    ['B:W23-32:B1-12', -1],
    ['W:W23-32:B1-12', -1],
  ];
  for (const [fen, sign] of cases) {
    await open('/?play=none&fen=' + encodeURIComponent(fen));
    await page.click('#analyse');
    await page.waitForFunction(
        () => document.getElementById('evalbar').dataset.value !== undefined &&
            /depth ([5-9]|\d\d)/.test(document.getElementById('search-line').textContent),
        null, {timeout: 15000});
    const value = Number(await page.getAttribute('#evalbar', 'data-value'));
    assert.equal(Math.sign(value), sign, fen + ': ' + value);
    assert.match(await text('#eval-words'), sign > 0 ? /white/ : /black/);
    await stopanalysis();
  }
});

test('a PDN file of three games: a chooser by players and result, and the tags shown', async () => {
  await open('/?play=black');
  const three = '[Event "First"]\n[Black "Ann"]\n[White "Bo"]\n[Result "1-0"]\n1. 11-15 22-18 2. 15x22 25x18 1-0\n\n' +
      '[Event "Second"]\n[Black "Cy"]\n[White "Di"]\n[Result "0-1"]\n1. 9-13 22-18 2. 11-15 0-1\n\n' +
      '[Event "Third"]\n[FEN "B:W18,22,27:B9,K30"]\n1. 9-13 22-17 *\n';
  await loadpdn(three, 4);
  assert.equal(await page.isVisible('#pdn-game'), true);
  const options = await page.$$eval('#pdn-game option', (els) => els.map((e) => e.textContent));
  assert.equal(options.length, 3);
  assert.match(options[0], /Ann.*Bo.*1-0/);
  assert.match(options[1], /Cy.*Di.*0-1/);
  assert.match(await text('#game-tags'), /First.*Ann \(black\).*Bo \(white\).*1-0/);
  // The second game ends with the engine's side to move: it stays so.
  const job = (await ask('/api/engine')).job;
  await page.selectOption('#pdn-game', '2');
  await movecount(3);
  assert.deepEqual(await tools.moves(page), ['9-13', '22-18', '11-15']);
  assert.match(await text('#game-tags'), /Cy/);
  await page.waitForTimeout(800);
  assert.equal((await tools.moves(page)).length, 3);
  assert.equal((await ask('/api/engine')).job, job, 'loading never starts the engine');
  await page.selectOption('#pdn-game', '3');
  await movecount(2);
  assert.equal(await text('#fen'), (await ask('/api/game', {fen: 'B:W18,22,27:B9,K30', moves: ['9-13', '22-17']})).fen);
});

test('a clock that runs out ends the game as a loss on time', async () => {
  await open('/?play=none');
  await page.fill('#clock-base', '0.05');
  await page.fill('#clock-increment', '0');
  await page.click('#new');
  await page.waitForSelector('#clock-black.running');
  assert.equal(await page.isVisible('#clock-white'), true);
  await tools.play(page, 11, 15);
  await page.waitForSelector('#clock-white.running');
  assert.doesNotMatch(await page.getAttribute('#clock-black', 'class'), /running/);
  await tools.statussays(page, /black wins on time/);
  assert.match(await text('#clock-white'), /0:00\.0/);
  assert.match(await page.getAttribute('#clock-white', 'class'), /flagged/);
  await tools.click(page, 22, 18);
  assert.equal((await tools.moves(page)).length, 1, 'no move after the flag');
  await page.fill('#clock-base', '0');
  await page.click('#new');
  await page.waitForSelector('#clock-black', {state: 'hidden'});
  assert.equal(await page.isHidden('#clock-white'), true);
});

test('the arrows step through the game, Home and End jump, the current move stays in sight', async () => {
  await open('/?play=none');
  const game = await somegame(60);
  const n = game.moves.length;
  await loadpdn(game.pdn, n);
  await page.keyboard.press('Home');
  await movecount(0);
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
  await movecount(3);
  await page.keyboard.press('ArrowLeft');
  await movecount(2);
  await fenis(game.fens[2]);
  await page.keyboard.press('End');
  await movecount(n);
  const insight = () => page.evaluate(() => {
    const box = document.getElementById('movelist').getBoundingClientRect();
    const current = document.querySelector('#moves .current').getBoundingClientRect();
    return current.top >= box.top - 1 && current.bottom <= box.bottom + 1;
  });
  assert.equal(await insight(), true, 'the last move in sight');
  await page.keyboard.press('Home');
  await movecount(0);
  for (let i = 0; i < 40; i++) await page.keyboard.press('ArrowRight');
  await movecount(40);
  assert.equal(await insight(), true, 'move 40 in sight');
  // Keys typed into a field are the field's.
  await page.focus('#fen-input');
  await page.keyboard.press('Home');
  await page.waitForTimeout(300);
  assert.equal((await tools.moves(page)).length, 40);
  assert.deepEqual(await tools.allmoves(page), game.moves);
});

test('the dark theme follows the system', async () => {
  const luminance = (p) => p.evaluate(() => {
    const [r, g, b] = getComputedStyle(document.body).backgroundColor.match(/\d+/g).map(Number);
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  });
  const dark = await freshpage({colorScheme: 'dark'});
  await tools.open(dark, base, '/?play=none');
  assert.ok((await luminance(dark)) < 0.25, 'a dark page');
  const light = await freshpage({colorScheme: 'light'});
  await tools.open(light, base, '/?play=none');
  assert.ok((await luminance(light)) > 0.75, 'a light page');
  await dark.context().close();
  await light.context().close();
});

test('at phone width the board, the evaluation and the moves share the first screen', async () => {
  const phone = await freshpage({viewport: {width: 390, height: 844}});
  await tools.open(phone, base, '/?play=none');
  await tools.play(phone, 11, 15);
  await tools.play(phone, 22, 18);
  await phone.click('#analyse');
  await phone.waitForFunction(
      () => document.getElementById('evalbar').dataset.value !== undefined, null, {timeout: 15000});
  const box = async (selector) => phone.locator(selector).boundingBox();
  const board = await box('#board'), bar = await box('#evalbar'), list = await box('#movelist');
  const value = await box('#eval-line');
  assert.ok(board.width >= 320, 'the board takes the width: ' + board.width);
  assert.ok(bar.x + bar.width <= board.x && bar.height >= board.height, 'the bar beside the board');
  for (const [name, b] of [['the evaluation', value], ['the moves', list]]) {
    assert.ok(b.y >= board.y + board.height, name + ' under the board');
    assert.ok(b.y + b.height <= 844, name + ' on the first screen: ' + JSON.stringify(b));
  }
  assert.ok((await phone.evaluate(() => document.documentElement.scrollWidth)) <= 390, 'nothing wider than the phone');
  await stopanalysis(phone);
  await phone.context().close();
});

test('the engine\'s line steps on the board, with its arrows', async () => {
  const fen = 'B:W18,21,23-32:B1-10,12,15';
  await open('/?play=none&fen=' + encodeURIComponent(fen));
  await page.click('#analyse');
  await page.waitForFunction(() => document.querySelectorAll('#pv .pvmove').length >= 3, null, {timeout: 15000});
  await stopanalysis();
  assert.equal(await page.locator('#board .arrow.best').count(), 1, 'the best move\'s arrow');
  const line = await page.$$eval('#pv .pvmove', (els) => els.map((e) => e.textContent));
  const after = async (k) => (await ask('/api/game', {fen, moves: line.slice(0, k)})).fen;
  await page.click('#pv .pvmove[data-index="1"]');
  assert.deepEqual(await tools.pieces(page), tools.fenpieces(await after(2)));
  assert.equal(await page.locator('#board .arrow.next').count(), 1, 'the next move\'s arrow');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await tools.pieces(page), tools.fenpieces(await after(3)));
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await tools.pieces(page), tools.fenpieces(await after(2)));
  await page.keyboard.press('Escape');
  assert.deepEqual(await tools.pieces(page), tools.fenpieces(fen));
  assert.equal(await text('#fen'), (await ask('/api/game', {fen})).fen, 'the game is where it was');
});

test('a capture that is due is marked before any move; a double jump moves square by square', async () => {
  await open('/?play=none&fen=' + encodeURIComponent('B:W14,22,32:B9,12'));
  assert.match(await page.getAttribute('[data-square="9"]', 'class'), /\bmust\b/);
  await tools.click(page, 12);
  await tools.statussays(page, /a capture must be made: 9x18x25/);
  assert.doesNotMatch(await page.getAttribute('[data-square="12"]', 'class'), /selected/);
  await open('/?play=none');
  for (const squares of [[9, 13], [21, 17], [6, 9], [17, 14], [9, 18]]) await tools.play(page, ...squares);
  await tools.click(page, 22, 15, 6);
  // Three points of a path, 22, 15 and 6, in one animation.
  await page.waitForFunction(() => {
    const piece = document.querySelector('#board .overlay .piece');
    return piece && piece.getAnimations().some((a) => a.effect.getKeyframes().length === 3);
  }, null, {polling: 'raf', timeout: 5000});
  for (const square of [10, 18]) {
    assert.match(await page.getAttribute(`[data-square="${square}"]`, 'class'), /\bcaptured\b/);
    assert.equal(await page.getAttribute(`[data-square="${square}"]`, 'data-piece'), null);
  }
  assert.match(await page.getAttribute('[data-square="6"]', 'class'), /\blast\b/);
});

test('the clock\'s arithmetic and the evaluation\'s words, worked by hand', async () => {
  const results = await page.evaluate(async () => {
    const c = await import('/clock.js');
    const e = await import('/evaluation.js');
    const k = c.newclock(60, 2);
    c.startclock(k, 'black', 1000);
    const blackleft = c.timeleft(k, 'black', 31000);
    c.pressclock(k, 'black', 31000);
    c.startclock(k, 'white', 31000);
    return {
      blackleft,
      afterpress: c.timeleft(k, 'black', 50000),
      white: c.timeleft(k, 'white', 41000),
      flag: c.flagged(k, 91001),
      faces: [59000, 61000, 9300, 0, 3600000, 600000].map(c.clockface),
      budgets: [[60000, 0], [1000, 0], [600000, 5000]].map(([l, i]) => c.enginebudget(l, i)),
      texts: [35, -120, 0].map(e.valuetext),
      words: [[0, ''], [60, ''], [-180, ''], [400, ''], [-1950, 'black wins']].map(([v, d]) => e.valuewords(v, d)),
      shares: [[0, ''], [2000, 'white wins'], [-300, ''], [100, 'draw']].map(([v, d]) => e.whiteshare(v, d)),
      views: [
        {db: 'black wins', info: {white: 30, decided: ''}},
        {book: [{white: 4}], info: null},
        {db: 'draw', info: null},
        {db: '', info: {white: -1960, decided: 'black wins'}},
      ].map(e.whiteview),
    };
  });
  assert.equal(results.blackleft, 30000);
  assert.equal(results.afterpress, 32000, 'the increment after the move');
  assert.equal(results.white, 50000);
  assert.equal(results.flag, 'white');
  assert.deepEqual(results.faces, ['0:59', '1:01', '0:09.3', '0:00.0', '1:00:00', '10:00']);
  assert.deepEqual(results.budgets, [2.4, 0.05, 28]);
  assert.deepEqual(results.texts, ['+0.35', '\u22121.20', '0.00']);
  assert.deepEqual(
      results.words,
      ['about level', 'white is slightly better', 'black is better', 'white is much better', 'black wins']);
  assert.equal(results.shares[0], 0.5);
  assert.equal(results.shares[1], 1);
  assert.ok(results.shares[2] < 0.2);
  assert.equal(results.shares[3], 0.5);
  assert.deepEqual(results.views, [
    {value: -2000, decided: 'black wins'},
    {value: 4, decided: ''},
    {value: 0, decided: 'draw'},
    {value: -1960, decided: 'black wins'},
  ]);
});

test('a screenshot of a game in progress, with the book, the database and the engine\'s panel', async () => {
  const p = await freshpage();
  await tools.open(p, base, '/?play=black');
  await p.fill('#time', '0.3');
  await p.fill('#clock-base', '5');
  await p.fill('#clock-increment', '3');
  await p.click('#new');
  // Black's moves by the engine as well, white's in answer.
  for (let ply = 0; ply < 14; ply += 2) {
    await p.waitForFunction(
        () => !document.getElementById('engine-move').disabled &&
            document.getElementById('status').textContent.includes('your move'));
    await p.click('#engine-move');
    await tools.movecount(p, ply + 2);
  }
  await p.click('#analyse');
  await p.waitForFunction(
      () => /depth (1[1-9]|[2-9]\d)/.test(document.getElementById('search-line').textContent) &&
          document.querySelectorAll('#pv .pvmove').length >= 4,
      null, {timeout: 20000});
  assert.match(await tools.text(p, '#dbline'), /endgame database: up to \d pieces/);
  assert.match(await tools.text(p, '#bookline'), /opening book: [\d,]+ positions/);
  // The last move has stopped sliding.
  await p.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
  if (SHOTS) {
    await p.screenshot({path: join(SHOTS, 'serve-page.png')});
    await p.locator('#board-frame').screenshot({path: join(SHOTS, 'serve-board.png')});
  }
  await stopanalysis(p);
  await p.context().close();
});
