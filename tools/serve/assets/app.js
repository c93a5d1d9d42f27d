// The page of tolm serve. The server decides every rule: this script only
// draws what it answers, sends what the person clicks, and asks the engine.
//
// Review and play are apart: moving through the game, loading PDN or
// reaching its end never starts the engine. It moves by itself only in a
// game in play (live): after a move of the person's at the end of the game,
// after "Engine move", and from a new position. Playing on from the middle
// of a game asks first, and only then drops the moves after it.
import {api} from './api.js';
import {animatemove, drawsquares, fenpieces, setarrows, squarecell, squaresof} from './board.js';
import {clockface, enginebudget, flagged, newclock, pressclock, startclock, stopclock, timeleft} from './clock.js';
import {evalname} from './evaluation.js';
import {drawmoves} from './movelist.js';
import {drawpanel} from './panel.js';
import {loadprefs, saveprefs} from './prefs.js';
import {movesound} from './sound.js';

const STARTFEN = 'B:W21-32:B1-12';
// How long after one answer of the engine's view the next is asked for.
const POLLMS = 150;
// How often a running clock is redrawn and checked.
const TICKMS = 100;
const $ = (id) => document.getElementById(id);
const other = (side) => (side === 'black' ? 'white' : 'black');

// Everything the page knows, in one place.
const state = {
  // The game.
  start: STARTFEN,
  line: [],       // every move of the game, also those after the board's position
  cursor: 0,      // how many of them are on the board
  game: null,     // the server's answer for the position on the board
  live: false,    // a game in play: the engine answers the person's moves
  play: 'black',  // the person's side: black, white or none
  tags: {},       // the PDN tags of a game loaded from a file
  pending: null,  // what waits for "Play on": {game} (the person's move) or {engine: true}
  asking: 0,      // the number of the last request for the game: answers to older ones are late
  // The board.
  prefs: loadprefs(),  // turned (from the player's view), numbers, sound
  selected: [],        // the squares clicked so far of the move being made
  hint: [],            // squares of the capture that must be made
  setup: null,         // while placing pieces: square -> piece code
  drawn: null,         // the position last drawn: {key, pieces}, to animate a step
  drawing: '',         // what the board last drew, so that a redraw of the same leaves a move sliding
  preview: null,       // the engine's line shown on the board: {fen, line, index}, the line as it was
  // The engine.
  view: null,  // its view (/api/engine) of a position: shown while that is on the board
  analysing: false,
  analysed: '',  // the FEN the analysis was last started on
  job: 0,        // the engine's search we wait for
  jobKind: '',   // 'move' or 'analyze'
  jobFen: '',
  asked: '',           // the FEN "Engine move" was pressed in
  turnpending: false,  // an engine move is being asked for
  event: '',           // the worker's last news already shown
  started: false,      // the first view has been read (its news is old)
  settings: null,      // the engine's settings as last read
  bookmode: 3,         // how the book chooses, when it is on
  // The clocks.
  clock: null,   // both sides' time (clock.js), null without a clock
  flag: '',      // the side whose time ran out
  ticktimer: 0,  // the clock's next redraw
  // The rest.
  message: '',
  openings: [],  // the deck's openings, as the server lists them
  pdntext: '',   // the PDN text last loaded, its games' tags, and the game shown
  pdngames: [],
  pdnnumber: 0,
};

// What follows from the state.

function over() {
  return !state.game || state.game.over || Boolean(state.flag);
}

function atend() {
  return state.cursor === state.line.length;
}

function enginesside() {
  return state.play !== 'none' && Boolean(state.game) && state.game.tomove !== state.play;
}

// The player's side at the bottom: black's men start at the top of the
// unturned drawing.
function flipped() {
  return (state.play === 'black') !== state.prefs.turned;
}

// The number of the move to be played on the board.
function movenumber() {
  const ply = state.cursor + (state.start.trim()[0] === 'W' ? 1 : 0);
  return Math.floor(ply / 2) + 1;
}

// The engine's view of the position on the board, if it has one.
function panelview() {
  return state.view && state.game && state.view.fen === state.game.fen ? state.view : null;
}

// The engine's line for the position on the board: the one being shown,
// held still, else the search's latest.
function pvline() {
  if (previewindex() >= 0)
    return state.preview.line;
  const view = panelview();
  return (view && view.info && view.info.pv) || [];
}

// The move of the engine's line shown on the board, or -1.
function previewindex() {
  const p = state.preview;
  return p && state.game && p.fen === state.game.fen && p.index < p.line.length ? p.index : -1;
}

function legalmoves() {
  return state.game && !state.setup ? state.game.legal : [];
}

function capturedue() {
  const legal = legalmoves();
  return legal.length > 0 && legal.every((m) => m.move.includes('x'));
}

function startswith(path, prefix) {
  return prefix.every((s, i) => path[i] === s);
}

function setupfen() {
  const list = (codes) => Object.keys(state.setup)
                              .filter((s) => codes.includes(state.setup[s]))
                              .map(Number)
                              .sort((a, b) => a - b)
                              .map((s) => (state.setup[s] === state.setup[s].toUpperCase() ? 'K' : '') + s)
                              .join(',');
  return $('setup-side').value + ':W' + list(['w', 'W']) + ':B' + list(['b', 'B']);
}

// Drawing.

// What the board shows: the game's position, or a move of the engine's
// line: {fen, last: {path, captured}, arrows}.
function shownposition() {
  const index = previewindex();
  const pv = pvline();
  if (index >= 0) {
    const next = pv[index + 1];
    return {
      fen: pv[index].fen,
      last: {path: squaresof(pv[index].move), captured: []},
      arrows: next ? [{path: squaresof(next.move), kind: 'next'}] : [],
    };
  }
  return {
    fen: state.game ? state.game.fen : '',
    last: state.game && state.game.last,
    arrows: pv.length ? [{path: squaresof(pv[0].move), kind: 'best'}] : [],
  };
}

function drawboard() {
  const shown = shownposition();
  const pieces = state.setup || (shown.fen ? fenpieces(shown.fen) : {});
  const last = !state.setup && shown.last ? shown.last : {path: [], captured: []};
  const targets = new Set();
  for (const m of legalmoves())
    for (const path of m.paths)
      if (startswith(path, state.selected) && path.length > state.selected.length)
        targets.add(path[state.selected.length]);
  const must = new Set();
  if (capturedue() && !state.selected.length && !enginesside() && previewindex() < 0)
    for (const m of legalmoves()) must.add(m.paths[0][0]);
  // A step forward from the position drawn last is shown moving, with the
  // pieces it takes fading where they stood.
  const key = state.start + '|' + state.line.slice(0, state.cursor).join(' ');
  const before = state.start + '|' + state.line.slice(0, state.cursor - 1).join(' ');
  const stepped = !state.setup && previewindex() < 0 && state.cursor > 0 && state.drawn && state.drawn.key === before;
  const ghosts = {};
  if (stepped)
    for (const n of last.captured) ghosts[n] = state.drawn.pieces[n];
  const drawing = JSON.stringify([pieces, last, state.selected, state.hint, [...must], flipped(), state.prefs.numbers]);
  if (drawing === state.drawing && !stepped) {
    setarrows($('board'), shown.arrows, flipped());
    return;
  }
  state.drawing = drawing;
  drawsquares($('board'), pieces, {
    flipped: flipped(),
    numbers: state.prefs.numbers,
    marks: (n) => {
      const classes = [];
      if (last.path.includes(n))
        classes.push('last');
      if (last.captured.includes(n))
        classes.push('captured');
      if (state.selected.includes(n))
        classes.push('selected');
      else if (state.selected.length && targets.has(n))
        classes.push('target');
      if (state.hint.includes(n))
        classes.push('hint');
      if (must.has(n))
        classes.push('must');
      return classes;
    },
    ghosts,
    arrows: shown.arrows,
    onclick: clicked,
  });
  if (stepped) {
    animatemove($('board'), last.path, flipped());
    if (state.prefs.sound)
      movesound(last.captured.length > 0);
  }
  state.drawn = state.setup || previewindex() >= 0 ? null : {key, pieces};
}

function drawenginepanel() {
  const fen = state.game ? state.game.fen : '';
  drawpanel(panelview(), pvline(), fen, movenumber(), flipped(), previewindex(), pvpicked);
}

function drawclocks() {
  const c = state.clock;
  for (const side of ['black', 'white']) {
    const e = $('clock-' + side);
    e.hidden = !c;
    if (!c)
      continue;
    const left = timeleft(c, side, performance.now());
    e.textContent = side + ' ' + clockface(left);
    e.classList.toggle('running', c.running === side);
    e.classList.toggle('low', left < 10000);
    e.classList.toggle('flagged', state.flag === side);
    // Each side's clock on its side of the board.
    const top = flipped() ? 'white' : 'black';
    const slot = $(side === top ? 'clock-top' : 'clock-bottom');
    if (e.parentElement !== slot)
      slot.appendChild(e);
  }
}

function statustext() {
  if (state.message)
    return state.message;
  if (state.setup)
    return 'Placing pieces: click a square to put the chosen piece there';
  const index = previewindex();
  if (index >= 0)
    return 'The engine\'s line, move ' + (index + 1) + ' of ' + pvline().length + ': ' + pvline()[index].move +
        ' (Esc or a click on the board: back to the game)';
  if (!state.game)
    return '';
  if (state.flag)
    return other(state.flag) + ' wins on time';
  let text = state.game.status;
  if (state.game.over)
    return text;
  if (state.job && state.jobKind === 'move')
    return text + ' (the engine is thinking)';
  if (state.play !== 'none' && !enginesside())
    text += ' (your move)';
  else if (state.play !== 'none' && !(state.live && atend()))
    text += ' (the engine\'s side: Engine move lets it play)';
  if (!atend())
    text += ' \u00b7 move ' + state.cursor + ' of ' + state.line.length;
  return text;
}

function showstatus() {
  $('status').textContent = statustext();
}

function drawbuttons() {
  $('undo').disabled = state.cursor === 0;
  $('redo').disabled = atend();
  $('move-now').disabled = !(state.job && state.jobKind === 'move');
  $('engine-move').disabled = over() || Boolean(state.setup);
}

function drawtags() {
  const t = state.tags || {};
  const parts = [];
  if (t.Event || t.Date)
    parts.push([t.Event, t.Date].filter(Boolean).join(', '));
  if (t.Black || t.White)
    parts.push((t.Black || '?') + ' (black) \u2013 ' + (t.White || '?') + ' (white)');
  if (t.Result)
    parts.push(t.Result);
  $('game-tags').textContent = parts.join(' \u00b7 ');
}

function render() {
  drawboard();
  drawmoves(state.start, state.line, state.cursor, goto);
  $('fen').textContent = state.setup ? setupfen() : state.game ? state.game.fen : '';
  drawenginepanel();
  drawclocks();
  drawtags();
  drawbuttons();
  showstatus();
}

// The clocks run for the side to move of a game in play, and only then.

function syncclock() {
  const c = state.clock;
  if (!c)
    return;
  const want = state.live && !over() && atend() && !state.setup ? state.game.tomove : '';
  if (c.running !== want) {
    if (want)
      startclock(c, want, performance.now());
    else
      stopclock(c, performance.now());
  }
  if (c.running && !state.ticktimer)
    state.ticktimer = setTimeout(tick, TICKMS);
}

function tick() {
  state.ticktimer = 0;
  const c = state.clock;
  if (!c || !c.running)
    return;
  const side = flagged(c, performance.now());
  if (side) {
    flagfall(side);
    return;
  }
  drawclocks();
  state.ticktimer = setTimeout(tick, TICKMS);
}

function flagfall(side) {
  stopclock(state.clock, performance.now());
  state.clock.left[side] = 0;
  state.flag = side;
  state.message = '';
  // The engine's move would come too late.
  if (state.job && state.jobKind === 'move')
    stopengine();
  render();
}

// The game.

// Asks the server for the game as far as the cursor; false when it refuses.
// Of answers that cross (keys pressed fast), only the last request's counts.
async function refresh() {
  const ticket = ++state.asking;
  const {status, data} = await api('/api/game', {fen: state.start, moves: state.line.slice(0, state.cursor)});
  if (ticket !== state.asking)
    return true;  // a later request speaks for the board
  if (status !== 200) {
    state.message = data.error || 'the server refused the game';
    render();
    return false;
  }
  state.game = data;
  state.start = data.start;
  state.selected = [];
  state.hint = [];
  syncclock();
  render();
  return true;
}

// A move made on the board: the server's answer for it (the game after it).
function applymove(data) {
  const mover = state.game.tomove;
  state.line = state.line.slice(0, state.cursor);
  state.line.push(data.moves[data.moves.length - 1]);
  state.cursor = state.line.length;
  state.game = data;
  state.live = true;
  state.selected = [];
  state.hint = [];
  state.message = '';
  state.pending = null;
  $('confirm').hidden = true;
  $('verdict').textContent = '';
  if (state.clock && state.clock.running === mover)
    pressclock(state.clock, mover, performance.now());
  syncclock();
  render();
  engineturn();
}

// Plays a move given as text; the server says whether it is legal. In the
// middle of the game the game's own next move steps forward, and another
// one waits for the person's word.
async function playmove(text) {
  const ticket = ++state.asking;
  const {status, data} =
      await api('/api/game', {fen: state.start, moves: state.line.slice(0, state.cursor), move: text});
  // The board has moved on meanwhile: the move was for another position.
  if (ticket !== state.asking)
    return false;
  state.selected = [];
  if (status !== 200) {
    state.message = data.error || 'the move was refused';
    // The capture that must be made instead, marked on the board.
    const must = (data.error || '').match(/(\d+(x\d+)+)/g) || [];
    state.hint = [...new Set(must.flatMap(squaresof))];
    render();
    return false;
  }
  const move = data.moves[data.moves.length - 1];
  if (!atend() && move === state.line[state.cursor]) {
    state.cursor++;
    state.game = data;
    state.message = '';
    render();
    return true;
  }
  if (!atend()) {
    askplayon({game: data}, 'Play ' + move + ' here?');
    return false;
  }
  applymove(data);
  return true;
}

function askplayon(pending, question) {
  const after = state.line.length - state.cursor;
  state.pending = pending;
  $('confirm-text').textContent = question + ' The ' + (after === 1 ? 'move' : after + ' moves') +
      ' after this position will be dropped from the game.';
  $('confirm').hidden = false;
  render();
  $('confirm-yes').focus();
}

function mustcapture() {
  const legal = legalmoves();
  state.message = 'a capture must be made: ' + [...new Set(legal.map((m) => m.move))].join(' or ');
  state.hint = [...new Set(legal.flatMap((m) => m.paths[0]))];
  render();
}

function clicked(n) {
  if (state.setup) {
    const piece = $('setup-piece').value;
    if (!piece || state.setup[n] === piece)
      delete state.setup[n];
    else
      state.setup[n] = piece;
    render();
    return;
  }
  if (previewindex() >= 0) {
    state.preview = null;
    render();
    return;
  }
  if (over() || state.pending)
    return;
  if (state.job && state.jobKind === 'move') {
    state.message = 'wait for the engine\'s move';
    showstatus();
    return;
  }
  if (enginesside()) {
    state.message = 'it is the engine\'s side to move: Engine move lets it play, or choose both sides';
    showstatus();
    return;
  }
  const pieces = fenpieces(state.game.fen);
  const mine = state.game.tomove === 'black' ? ['b', 'B'] : ['w', 'W'];
  const moves = legalmoves();
  if (state.selected.length <= 1 && mine.includes(pieces[n])) {
    // A piece that cannot take while a capture is due: the capture is
    // named before any move is tried.
    if (capturedue() && !moves.some((m) => m.paths.some((p) => p[0] === n))) {
      mustcapture();
      return;
    }
    state.selected = state.selected[0] === n ? [] : [n];
    state.message = '';
    state.hint = [];
    render();
    return;
  }
  if (!state.selected.length) {
    if (capturedue()) {
      mustcapture();
      return;
    }
    state.message =
        pieces[n] ? 'that piece is not ' + state.game.tomove + '\'s' : 'click a ' + state.game.tomove + ' piece first';
    showstatus();
    return;
  }
  const path = state.selected.concat([n]);
  const full = moves.find((m) => m.paths.some((p) => p.length === path.length && startswith(p, path)));
  const longer = moves.some((m) => m.paths.some((p) => p.length > path.length && startswith(p, path)));
  if (longer && !full) {
    // A multiple jump: each landing square in turn.
    state.selected = path;
    state.message = 'the jump goes on: click the next landing square';
    render();
    return;
  }
  if (full) {
    playmove(full.move.includes('x') ? path.join('x') : path.join('-'));
    return;
  }
  // Not a move: the server says why (a capture must be made, or the step is
  // not legal).
  const [r1, c1] = squarecell(path[0], false);
  const [r2, c2] = squarecell(n, false);
  const step = path.length === 2 && Math.abs(r1 - r2) === 1 && Math.abs(c1 - c2) === 1;
  playmove(step ? path.join('-') : path.join('x'));
}

// Moving through the game: never a move of the engine's, and a game in
// play waits (its clocks too) until a move is played again.
function goto(cursor) {
  const n = Math.max(0, Math.min(cursor, state.line.length));
  if (n === state.cursor && !state.pending)
    return;
  if (state.job && state.jobKind === 'move')
    stopengine();
  state.cursor = n;
  state.live = false;
  state.pending = null;
  state.preview = null;
  $('confirm').hidden = true;
  state.message = '';
  $('verdict').textContent = '';
  refresh();
}

// A new game from start (with moves, the board after cursor of them); a
// game in play unless live is false (a game loaded to be read).
async function newgame(start, line, cursor, live = true) {
  if (state.job && state.jobKind === 'move')
    stopengine();
  state.start = start;
  state.line = line || [];
  state.cursor = cursor === undefined ? state.line.length : cursor;
  state.live = live;
  state.setup = null;
  state.message = '';
  state.pending = null;
  state.preview = null;
  state.asked = '';
  state.tags = {};
  state.flag = '';
  const base = Number($('clock-base').value) || 0, increment = Number($('clock-increment').value) || 0;
  state.clock = live && base > 0 ? newclock(base * 60, Math.max(0, increment)) : null;
  $('confirm').hidden = true;
  $('setup').setAttribute('aria-pressed', 'false');
  $('setup').textContent = 'Place pieces';
  $('setup-tools').hidden = true;
  $('verdict').textContent = '';
  const ok = await refresh();
  if (ok)
    engineturn();
  return ok;
}

// The engine.

async function stopengine() {
  await api('/api/engine/stop', {});
}

// The seconds the engine may take for a move: its level's.
function enginetime() {
  const c = state.clock;
  if (c && $('level').value === 'clock')
    return enginebudget(timeleft(c, state.game.tomove, performance.now()), c.increment);
  return Number($('time').value) || 1;
}

async function startjob(kind) {
  const fen = state.game.fen;
  const body = kind === 'move' ? {fen, seconds: enginetime()} : {fen};
  const {status, data} = await api(kind === 'move' ? '/api/engine/go' : '/api/engine/analyze', body);
  if (status !== 200) {
    state.message = data.error || 'the engine refused';
    showstatus();
    return false;
  }
  state.job = data.job;
  state.jobKind = kind;
  state.jobFen = fen;
  render();
  return true;
}

// The engine's reply in a game in play, when it is its side to move.
async function engineturn() {
  if (!state.live || !atend() || over() || state.setup || !enginesside() || state.turnpending || state.pending)
    return;
  if (state.job)
    return;  // the poll starts it once the running search ends
  state.turnpending = true;
  await startjob('move');
  state.turnpending = false;
}

function verdicttext(verdict, mover) {
  if (verdict === 'win')
    return 'The engine announces a win for ' + mover;
  if (verdict === 'loss')
    return 'The engine announces a win for ' + other(mover);
  if (verdict === 'draw')
    return 'The engine judges the game a draw';
  return '';
}

// The engine's view of the position it searched, when that is on the board:
// the panel and the arrow follow it live.
function takeview(data) {
  if (!state.game || data.fen !== state.game.fen)
    return;
  const before = pvline()[0];
  state.view = data;
  drawenginepanel();
  const now = pvline()[0];
  if (previewindex() < 0 && (before && before.move) !== (now && now.move))
    setarrows($('board'), shownposition().arrows, flipped());
}

// The engine's own move played: its report stays in the panel, and what
// its search saw of the position after the move, its line a move shorter.
function carryview(view, move) {
  if (!view || !state.game)
    return;
  const pv = (view.info && view.info.pv) || [];
  const info = pv.length && pv[0].move === move ? {...view.info, pv: pv.slice(1)} : null;
  state.view = {...view, fen: state.game.fen, book: [], db: '', info};
  render();
}

async function jobdone(data) {
  const kind = state.jobKind, fen = state.jobFen;
  state.job = 0;
  state.jobKind = '';
  if (data.error) {
    state.message = 'The engine gave no answer: ' + data.error;
  } else if (
      kind === 'move' && state.game && fen === state.game.fen && atend() && !over() &&
      ((state.live && enginesside()) || state.asked === fen)) {
    state.asked = '';
    const mover = state.game.tomove;
    const view = panelview();
    if (data.move && (await playmove(data.move)))
      carryview(view, data.move);
    $('verdict').textContent = verdicttext(data.verdict, mover);
  }
  render();
}

// Asks for the engine's view again once this answer has been dealt with,
// so that requests never overlap.
async function poll() {
  try {
    await pollonce();
  } finally {
    setTimeout(poll, POLLMS);
  }
}

async function pollonce() {
  const {status, data} = await api('/api/engine');
  if (status !== 200)
    return;
  if (data.name)
    $('engine-name').textContent = data.name;
  if (data.event && data.event !== state.event) {
    state.event = data.event;
    if (state.started)
      state.message = data.event;
    showstatus();
  }
  state.started = true;
  if (state.job && data.job === state.job) {
    takeview(data);
    if (data.busy && state.jobKind === 'analyze' &&
        (!state.analysing || !state.game || data.fen !== state.game.fen || (state.live && enginesside())))
      stopengine();
    if (data.done)
      await jobdone(data);
  } else if (state.job && data.job > state.job) {
    state.job = 0;
  }
  if (state.job)
    return;
  // The engine's move in a game in play comes before an analysis.
  if (state.live && enginesside() && atend() && !over()) {
    engineturn();
  } else if (state.analysing && state.game && !over() && !state.setup && state.analysed !== state.game.fen) {
    state.analysed = state.game.fen;
    // Busy with another page's search: tried again at the next poll.
    if (!(await startjob('analyze')))
      state.analysed = '';
  }
}

// The controls, each with its handler.

function undo() {
  let back = state.cursor - 1;
  // Against the engine, back to the person's own move.
  if (state.play !== 'none' && back > 0) {
    const startblack = state.start.trim()[0] !== 'W';
    const tomove = (back % 2 === 0) === startblack ? 'black' : 'white';
    if (tomove !== state.play)
      back--;
  }
  goto(back);
}

function redo() {
  let ahead = state.cursor + 1;
  // Against the engine, on to the person's own move, as undo went back.
  if (state.play !== 'none' && ahead < state.line.length) {
    const startblack = state.start.trim()[0] !== 'W';
    const tomove = (ahead % 2 === 0) === startblack ? 'black' : 'white';
    if (tomove !== state.play)
      ahead++;
  }
  goto(ahead);
}

function newgameclicked() {
  newgame(STARTFEN);
}

function flip() {
  state.prefs.turned = !state.prefs.turned;
  saveprefs(state.prefs);
  render();
}

function numberschanged() {
  state.prefs.numbers = $('numbers').checked;
  saveprefs(state.prefs);
  render();
}

function soundchanged() {
  state.prefs.sound = $('sound').checked;
  saveprefs(state.prefs);
}

function sidechosen() {
  state.play = $('play').value;
  state.message = '';
  render();
  engineturn();
}

async function enginemoveclicked() {
  if (over() || state.job || state.setup)
    return;
  if (!atend()) {
    askplayon({engine: true}, 'Let the engine play here?');
    return;
  }
  state.asked = state.game.fen;
  state.live = true;
  syncclock();
  await startjob('move');
}

function confirmyes() {
  const pending = state.pending;
  if (!pending)
    return;
  state.pending = null;
  $('confirm').hidden = true;
  state.line = state.line.slice(0, state.cursor);
  if (pending.engine)
    enginemoveclicked();
  else
    applymove(pending.game);
}

function confirmno() {
  state.pending = null;
  $('confirm').hidden = true;
  state.message = 'the game is kept as it was';
  render();
}

function analyseclicked() {
  state.analysing = !state.analysing;
  state.analysed = '';
  $('analyse').setAttribute('aria-pressed', String(state.analysing));
  if (!state.analysing && state.jobKind === 'analyze')
    stopengine();
}

function movenow() {
  stopengine();
}

// The engine's line on the board, move i of it; the line stays as it is
// while it is shown, however the search goes on.
function pvpicked(i) {
  const line = pvline();
  if (!state.game || i < 0 || i >= line.length)
    return;
  state.preview = {fen: state.game.fen, line, index: i};
  render();
}

function pvback() {
  const i = previewindex();
  if (i > 0)
    pvpicked(i - 1);
  else
    pvexit();
}

function pvnext() {
  pvpicked(previewindex() + 1);
}

function pvexit() {
  state.preview = null;
  render();
}

function keypressed(e) {
  if (e.altKey || e.ctrlKey || e.metaKey || (e.target.closest && e.target.closest('input, textarea, select')))
    return;
  const previewing = previewindex() >= 0;
  const actions = {
    ArrowLeft: () => (previewing ? pvback() : goto(state.cursor - 1)),
    ArrowRight: () => (previewing ? pvnext() : goto(state.cursor + 1)),
    Home: () => goto(0),
    End: () => goto(state.line.length),
    f: flip,
    F: flip,
    Escape: () => (state.pending ? confirmno() : pvexit()),
  };
  const action = actions[e.key];
  if (!action)
    return;
  e.preventDefault();
  action();
}

async function copyfen() {
  try {
    await navigator.clipboard.writeText($('fen').textContent);
    state.message = 'FEN copied';
  } catch (e) {
    state.message = 'the browser did not allow copying: select the FEN by hand';
  }
  showstatus();
}

async function loadfen() {
  const fen = $('fen-input').value.trim();
  const {status, data} = await api('/api/game', {fen});
  if (status !== 200) {
    state.message = data.error;
    showstatus();
    return;
  }
  newgame(data.start);
}

function openingchosen() {
  const o = state.openings[Number($('openings').value) - 1];
  if (!o)
    return;
  if (o.moves.length)
    newgame(STARTFEN, o.moves.slice());
  else
    newgame(o.fen);
}

function setupclicked() {
  if (state.setup) {
    const fen = setupfen();
    newgame(fen).then((ok) => {
      if (!ok) {
        state.message = state.message || 'that position cannot be played';
        showstatus();
      }
    });
    return;
  }
  state.setup = state.game ? fenpieces(state.game.fen) : {};
  $('setup-side').value = state.game && state.game.tomove === 'white' ? 'W' : 'B';
  $('setup').setAttribute('aria-pressed', 'true');
  $('setup').textContent = 'Done';
  $('setup-tools').hidden = false;
  state.message = '';
  syncclock();
  render();
}

function setupclear() {
  state.setup = {};
  render();
}

async function savepdn() {
  const players = {black: state.play === 'white' ? 'Tolm' : 'You', white: state.play === 'black' ? 'Tolm' : 'You'};
  if (state.play === 'none') {
    players.black = 'Black';
    players.white = 'White';
  }
  if (state.tags.Black || state.tags.White) {
    players.black = state.tags.Black || players.black;
    players.white = state.tags.White || players.white;
  }
  // The whole game, also the moves after the position looked at.
  const {status, data} = await api('/api/pdn/save', {fen: state.start, moves: state.line, ...players});
  if (status !== 200) {
    state.message = data.error;
    showstatus();
    return;
  }
  $('pdn').value = data.pdn;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([data.pdn], {type: 'application/x-checkers-pdn'}));
  link.download = 'tolm-game.pdn';
  link.click();
  URL.revokeObjectURL(link.href);
}

// The chooser of a text's games, by number with their players and result.
function drawpdnchooser() {
  const chooser = $('pdn-game');
  chooser.textContent = '';
  state.pdngames.forEach((tags, i) => {
    const option = document.createElement('option');
    option.value = i + 1;
    const players = (tags.Black || '?') + ' \u2013 ' + (tags.White || '?');
    option.textContent = [(i + 1) + '. ' + players, tags.Result, tags.Event].filter((s) => s && s !== '*').join(', ');
    chooser.appendChild(option);
  });
  chooser.value = String(state.pdnnumber);
  chooser.hidden = state.pdngames.length < 2;
}

// Game number of text, to be read from its end backwards: loading never
// starts the engine.
async function loadgame(text, number) {
  const {status, data} = await api('/api/pdn/load', {pdn: text, game: number});
  if (status !== 200) {
    state.message = data.error;
    showstatus();
    return;
  }
  state.pdntext = text;
  state.pdngames = data.list || [];
  state.pdnnumber = number;
  drawpdnchooser();
  await newgame(data.fen, data.moves, data.moves.length, false);
  state.tags = data.tags || {};
  render();
}

function pdnloadclicked() {
  loadgame($('pdn').value, 1);
}

function pdngamechosen() {
  loadgame(state.pdntext, Number($('pdn-game').value));
}

async function pdnfilechosen() {
  const file = $('pdn-file').files[0];
  if (file)
    $('pdn').value = await file.text();
}

// Waits until the engine is free: an analysis of ours is stopped first.
async function engineidle() {
  if (state.jobKind === 'analyze')
    await stopengine();
  for (let i = 0; i < 100; i++) {
    const {status, data} = await api('/api/engine');
    if (status === 200 && !data.busy)
      return true;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return false;
}

async function applysettings() {
  if (state.job && state.jobKind === 'move') {
    state.message = 'the engine is thinking: apply the settings once it has moved';
    showstatus();
    return;
  }
  const s = state.settings || {};
  const wanted = {
    eval: $('eval').value,
    threads: Number($('threads').value),
    hashsize: Number($('hashsize').value),
    book: $('book').checked ? state.bookmode : 0,
  };
  const changed = Object.keys(wanted).filter((name) => String(wanted[name]) !== String(s[name]));
  if (!changed.length) {
    state.message = 'the settings are as they were';
    showstatus();
    return;
  }
  if (!(await engineidle())) {
    state.message = 'the engine is busy: try again';
    showstatus();
    return;
  }
  const replies = [];
  for (const name of changed) {
    const {status, data} = await api('/api/settings', {name, value: wanted[name]});
    if (status !== 200) {
      state.message = data.error;
      showstatus();
      return;
    }
    if (data.reply)
      replies.push(data.reply);
  }
  state.message = replies.length ? replies.join('; ') : 'settings applied';
  state.analysed = '';
  showstatus();
  loadsettings();
}

function drawsettings(data) {
  state.settings = data;
  $('eval').value = data.eval === 'net' ? 'net' : 'classic';
  $('threads').max = data.maxthreads || 1;
  $('threads').value = data.threads;
  $('hashsize').value = data.hashsize;
  $('book').checked = data.book !== '0';
  if (data.book !== '0')
    state.bookmode = Number(data.book) || 3;
  $('dbline').textContent =
      data.dbpieces ? 'endgame database: up to ' + data.dbpieces + ' pieces' : 'no endgame database';
  $('bookline').textContent =
      data.bookslots ? 'opening book: ' + data.bookslots.toLocaleString('en') + ' positions' : 'no opening book';
  $('dbinfo').textContent = 'Database: ' + data.dbinfo;
  $('bookinfo').textContent = 'Book: ' + data.bookinfo;
  $('eval').title = 'in use: ' + evalname(data.eval);
}

async function loadsettings() {
  const {status, data} = await api('/api/settings');
  if (status === 409) {
    setTimeout(loadsettings, 1000);
    return;
  }
  if (status === 200)
    drawsettings(data);
}

async function loadopenings() {
  const {status, data} = await api('/api/openings');
  if (status !== 200)
    return;
  state.openings = data.openings;
  for (const o of data.openings) {
    const option = document.createElement('option');
    option.value = o.number;
    option.textContent = o.number + '. ' + o.name;
    $('openings').appendChild(option);
  }
}

const controls = [
  ['undo', 'click', undo],
  ['redo', 'click', redo],
  ['new', 'click', newgameclicked],
  ['flip', 'click', flip],
  ['numbers', 'change', numberschanged],
  ['sound', 'change', soundchanged],
  ['play', 'change', sidechosen],
  ['engine-move', 'click', enginemoveclicked],
  ['move-now', 'click', movenow],
  ['analyse', 'click', analyseclicked],
  ['confirm-yes', 'click', confirmyes],
  ['confirm-no', 'click', confirmno],
  ['pv-back', 'click', pvback],
  ['pv-next', 'click', pvnext],
  ['pv-exit', 'click', pvexit],
  ['copy-fen', 'click', copyfen],
  ['load-fen', 'click', loadfen],
  ['openings', 'change', openingchosen],
  ['setup', 'click', setupclicked],
  ['setup-clear', 'click', setupclear],
  ['setup-side', 'change', render],
  ['save-pdn', 'click', savepdn],
  ['pdn-load', 'click', pdnloadclicked],
  ['pdn-game', 'change', pdngamechosen],
  ['pdn-file', 'change', pdnfilechosen],
  ['apply-settings', 'click', applysettings],
];

// A page closed in the middle of its analysis stops it, so that the next
// page finds the engine free.
function leaving() {
  if (state.jobKind === 'analyze')
    fetch(
        '/api/engine/stop',
        {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}', keepalive: true});
}

function wire() {
  for (const [id, kind, handler] of controls) $(id).addEventListener(kind, handler);
  document.addEventListener('keydown', keypressed);
  window.addEventListener('pagehide', leaving);
}

async function main() {
  wire();
  const params = new URLSearchParams(location.search);
  const play = params.get('play');
  if (['black', 'white', 'none'].includes(play))
    state.play = play;
  $('play').value = state.play;
  $('numbers').checked = state.prefs.numbers;
  $('sound').checked = state.prefs.sound;
  const fen = params.get('fen');
  await loadsettings();
  if (!(await newgame(fen || STARTFEN)) && fen) {
    const why = 'the address\'s position cannot be used: ' + state.message;
    await newgame(STARTFEN);
    state.message = why;
    showstatus();
  }
  loadopenings();
  poll();
}

main();
