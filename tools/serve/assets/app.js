// The page of tolm serve. The server decides every rule: this script only
// draws what it answers, sends what the person clicks, and asks the engine.
import {api} from './api.js';
import {drawsquares, fenpieces, squarecell, squaresof} from './board.js';

const STARTFEN = 'B:W21-32:B1-12';
// How often the engine's view is asked for: the next request goes out this
// long after the last answer came.
const POLLMS = 150;
const $ = (id) => document.getElementById(id);

// Everything the page knows, in one place.
const state = {
  start: STARTFEN,
  line: [],       // every move of the game, also those undone
  cursor: 0,      // how many of them are on the board
  game: null,     // the server's answer for the position on the board
  play: 'black',  // the person's side: black, white or none
  flipped: false,
  selected: [],  // the squares clicked so far of the move being made
  hint: [],      // squares of the capture that must be made
  setup: null,   // while placing pieces: square -> piece code
  analysing: false,
  analysed: '',  // the FEN the analysis was last started on
  job: 0,        // the engine's search we wait for
  jobKind: '',   // 'move' or 'analyze'
  jobFen: '',
  asked: '',           // the FEN "Engine move" was pressed in
  turnpending: false,  // an engine move is being asked for
  event: '',           // the worker's last news already shown
  started: false,      // the first view has been read (its news is old)
  message: '',
  openings: [],  // the deck's openings, as the server lists them
};

function setupfen() {
  const list = (codes) => Object.keys(state.setup)
                              .filter((s) => codes.includes(state.setup[s]))
                              .map(Number)
                              .sort((a, b) => a - b)
                              .map((s) => (state.setup[s] === state.setup[s].toUpperCase() ? 'K' : '') + s)
                              .join(',');
  return $('setup-side').value + ':W' + list(['w', 'W']) + ':B' + list(['b', 'B']);
}

function cell(n) {
  return squarecell(n, state.flipped);
}

function drawboard() {
  const pieces = state.setup || (state.game ? fenpieces(state.game.fen) : {});
  const last = state.cursor > 0 && state.game ? squaresof(state.line[state.cursor - 1]) : [];
  const targets = new Set();
  for (const m of legalmoves())
    for (const path of m.paths)
      if (startswith(path, state.selected) && path.length > state.selected.length)
        targets.add(path[state.selected.length]);
  drawsquares($('board'), pieces, {
    flipped: state.flipped,
    numbers: $('numbers').checked,
    marks: (n) => {
      const classes = [];
      if (last.includes(n))
        classes.push('last');
      if (state.selected.includes(n))
        classes.push('selected');
      else if (state.selected.length && targets.has(n))
        classes.push('target');
      if (state.hint.includes(n))
        classes.push('hint');
      return classes;
    },
    onclick: clicked,
  });
}

function startswith(path, prefix) {
  return prefix.every((s, i) => path[i] === s);
}

function legalmoves() {
  return state.game && !state.setup ? state.game.legal : [];
}

// The moves up to the position on the board go in #moves; those undone,
// which redo plays again, follow in #ahead.
function drawmoves() {
  const list = $('moves'), ahead = $('ahead');
  list.textContent = '';
  ahead.textContent = '';
  const startcolour = state.start.trim()[0] === 'W' ? 1 : 0;
  state.line.forEach((m, i) => {
    const li = document.createElement('li');
    const ply = i + startcolour;
    if (ply % 2 === 0)
      li.dataset.label = (ply / 2 + 1) + '.';
    else if (i === 0 || i === state.cursor)
      li.dataset.label = ((ply + 1) / 2) + '...';
    li.textContent = m;
    if (i === state.cursor - 1)
      li.classList.add('current');
    li.addEventListener('click', () => goto(i + 1));
    (i < state.cursor ? list : ahead).appendChild(li);
  });
}

function enginesside() {
  if (state.play === 'none' || !state.game)
    return false;
  return state.game.tomove !== state.play;
}

function showstatus() {
  let text = state.message;
  if (!text && state.setup)
    text = 'Placing pieces: click a square to put the chosen piece there';
  if (!text && state.game) {
    text = state.game.status;
    if (!state.game.over && state.job && state.jobKind === 'move')
      text += ' (the engine is thinking)';
    else if (!state.game.over && state.play !== 'none')
      text += enginesside() ? '' : ' (your move)';
  }
  $('status').textContent = text;
}

function render() {
  drawboard();
  drawmoves();
  $('fen').textContent = state.setup ? setupfen() : (state.game ? state.game.fen : '');
  showstatus();
}

// Asks the server for the game as far as the cursor.
async function refresh() {
  const {status, data} = await api('/api/game', {fen: state.start, moves: state.line.slice(0, state.cursor)});
  if (status !== 200) {
    state.message = data.error || 'the server refused the game';
    render();
    return false;
  }
  state.game = data;
  state.start = data.start;
  state.selected = [];
  state.hint = [];
  render();
  engineturn();
  return true;
}

// Plays a move given as text; the server says whether it is legal.
async function playmove(text) {
  const {status, data} =
      await api('/api/game', {fen: state.start, moves: state.line.slice(0, state.cursor), move: text});
  state.selected = [];
  if (status !== 200) {
    state.message = data.error || 'the move was refused';
    // The capture that must be made instead, marked on the board.
    const must = (data.error || '').match(/(\d+(x\d+)+)/g) || [];
    state.hint = [...new Set(must.flatMap(squaresof))];
    render();
    return false;
  }
  state.line = state.line.slice(0, state.cursor);
  state.line.push(data.moves[data.moves.length - 1]);
  state.cursor = state.line.length;
  state.message = '';
  state.game = data;
  state.hint = [];
  $('verdict').textContent = '';
  render();
  engineturn();
  return true;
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
  if (!state.game || state.game.over)
    return;
  if (enginesside() || (state.job && state.jobKind === 'move')) {
    state.message = 'wait for the engine\'s move';
    showstatus();
    return;
  }
  const pieces = fenpieces(state.game.fen);
  const mine = state.game.tomove === 'black' ? ['b', 'B'] : ['w', 'W'];
  if (state.selected.length <= 1 && mine.includes(pieces[n])) {
    state.selected = state.selected[0] === n ? [] : [n];
    state.message = '';
    state.hint = [];
    render();
    return;
  }
  if (!state.selected.length) {
    state.message =
        pieces[n] ? 'that piece is not ' + state.game.tomove + '\'s' : 'click a ' + state.game.tomove + ' piece first';
    showstatus();
    return;
  }
  const path = state.selected.concat([n]);
  const moves = legalmoves();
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
  const [r1, c1] = cell(path[0]);
  const [r2, c2] = cell(n);
  const step = path.length === 2 && Math.abs(r1 - r2) === 1 && Math.abs(c1 - c2) === 1;
  playmove(step ? path.join('-') : path.join('x'));
}

function goto(cursor) {
  if (state.job && state.jobKind === 'move')
    stopengine();
  state.cursor = Math.max(0, Math.min(cursor, state.line.length));
  state.message = '';
  $('verdict').textContent = '';
  refresh();
}

function newgame(start, line, cursor) {
  if (state.job && state.jobKind === 'move')
    stopengine();
  state.start = start;
  state.line = line || [];
  state.cursor = cursor === undefined ? state.line.length : cursor;
  state.setup = null;
  state.message = '';
  $('setup').setAttribute('aria-pressed', 'false');
  $('setup-tools').hidden = true;
  $('verdict').textContent = '';
  return refresh();
}

// The engine.

async function stopengine() {
  await api('/api/engine/stop', {});
}

async function startjob(kind) {
  const fen = state.game.fen;
  const body = kind === 'move' ? {fen, seconds: Number($('time').value) || 1} : {fen};
  const {status, data} = await api(kind === 'move' ? '/api/engine/go' : '/api/engine/analyze', body);
  if (status !== 200) {
    state.message = data.error || 'the engine refused';
    showstatus();
    return false;
  }
  state.job = data.job;
  state.jobKind = kind;
  state.jobFen = fen;
  showstatus();
  return true;
}

async function engineturn() {
  if (!state.game || state.game.over || state.setup || !enginesside() || state.turnpending)
    return;
  if (state.job)
    return;  // the poll starts it once the running search ends
  state.turnpending = true;
  await startjob('move');
  state.turnpending = false;
}

function verdicttext(verdict, mover) {
  const other = mover === 'black' ? 'white' : 'black';
  if (verdict === 'win')
    return 'The engine announces a win for ' + mover;
  if (verdict === 'loss')
    return 'The engine announces a win for ' + other;
  if (verdict === 'draw')
    return 'The engine judges the game a draw';
  return '';
}

function showanalysis(report) {
  const depth = report.match(/depth (\d+)/);
  const value = report.match(/value[=<> ]*([+-]?\d+)/);
  const pv = report.match(/pv (.*)$/);
  if (!depth && !pv) {
    $('analysis').textContent = report;
    return;
  }
  $('analysis').textContent = 'value ' + (value ? value[1] : '?') + '  depth ' + (depth ? depth[1] : '?') + '  ' +
      (pv ? pv[1].replace(/\s+/g, ' ').replace(/(\d)- (\d)/g, '$1-$2').trim() : '');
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
    if (data.report)
      $('report').textContent = data.report;
    if (state.jobKind === 'analyze' && data.report)
      showanalysis(data.report);
    if (data.busy && state.jobKind === 'analyze' && (!state.analysing || !state.game || data.fen !== state.game.fen))
      stopengine();
    if (data.done) {
      const kind = state.jobKind, fen = state.jobFen;
      state.job = 0;
      state.jobKind = '';
      if (data.error) {
        state.message = 'The engine gave no answer: ' + data.error;
        showstatus();
      } else if (kind === 'move' && state.game && fen === state.game.fen && (enginesside() || state.asked === fen)) {
        state.asked = '';
        const mover = state.game.tomove;
        if (data.move && await playmove(data.move))
          $('verdict').textContent = verdicttext(data.verdict, mover);
        else if (!data.move)
          $('verdict').textContent = verdicttext(data.verdict, mover);
      }
      showstatus();
    }
  } else if (state.job && data.job > state.job) {
    state.job = 0;
  }
  if (!state.job && state.analysing && state.game && !state.game.over && state.analysed !== state.game.fen) {
    state.analysed = state.game.fen;
    // Busy with another page's search: tried again at the next poll.
    if (!(await startjob('analyze')))
      state.analysed = '';
  } else if (!state.job) {
    engineturn();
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
  goto(state.cursor + 1);
}

function newgameclicked() {
  newgame(STARTFEN);
}

function flip() {
  state.flipped = !state.flipped;
  render();
}

function sidechosen() {
  state.play = $('play').value;
  state.message = '';
  if (state.play !== 'none' && state.game && state.game.tomove !== state.play)
    state.flipped = state.play === 'white';
  render();
  engineturn();
}

async function enginemoveclicked() {
  if (!state.game || state.game.over || state.job)
    return;
  state.asked = state.game.fen;
  await startjob('move');
}

function analyseclicked() {
  state.analysing = !state.analysing;
  state.analysed = '';
  $('analyse').setAttribute('aria-pressed', String(state.analysing));
  if (!state.analysing && state.jobKind === 'analyze')
    stopengine();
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
    state.setup = null;
    $('setup').setAttribute('aria-pressed', 'false');
    $('setup-tools').hidden = true;
    $('setup').textContent = 'Place pieces';
    state.message = '';
    newgame(fen).then((ok) => {
      if (!ok)
        state.message = state.message || 'that position cannot be played';
    });
    return;
  }
  state.setup = state.game ? fenpieces(state.game.fen) : {};
  $('setup-side').value = state.game && state.game.tomove === 'white' ? 'W' : 'B';
  $('setup').setAttribute('aria-pressed', 'true');
  $('setup').textContent = 'Done';
  $('setup-tools').hidden = false;
  state.message = '';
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
  const {status, data} =
      await api('/api/pdn/save', {fen: state.start, moves: state.line.slice(0, state.cursor), ...players});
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

async function loadpdn() {
  const {status, data} = await api('/api/pdn/load', {pdn: $('pdn').value});
  if (status !== 200) {
    state.message = data.error;
    showstatus();
    return;
  }
  newgame(data.fen, data.moves);
}

async function pdnfilechosen() {
  const file = $('pdn-file').files[0];
  if (file)
    $('pdn').value = await file.text();
}

async function applysettings() {
  for (const name of ['hashsize', 'book']) {
    const {status, data} = await api('/api/settings', {name, value: Number($(name).value)});
    if (status !== 200) {
      state.message = data.error;
      showstatus();
      return;
    }
  }
  state.message = 'settings applied';
  showstatus();
  loadsettings();
}

const controls = [
  ['undo', 'click', undo],
  ['redo', 'click', redo],
  ['new', 'click', newgameclicked],
  ['flip', 'click', flip],
  ['numbers', 'change', render],
  ['play', 'change', sidechosen],
  ['engine-move', 'click', enginemoveclicked],
  ['move-now', 'click', stopengine],
  ['analyse', 'click', analyseclicked],
  ['copy-fen', 'click', copyfen],
  ['load-fen', 'click', loadfen],
  ['openings', 'change', openingchosen],
  ['setup', 'click', setupclicked],
  ['setup-clear', 'click', setupclear],
  ['setup-side', 'change', render],
  ['save-pdn', 'click', savepdn],
  ['load-pdn', 'click', loadpdn],
  ['pdn-file', 'change', pdnfilechosen],
  ['apply-settings', 'click', applysettings],
];

function wire() {
  for (const [id, kind, handler] of controls) $(id).addEventListener(kind, handler);
}

async function loadsettings() {
  const {status, data} = await api('/api/settings');
  if (status === 409) {
    setTimeout(loadsettings, 1000);
    return;
  }
  if (status !== 200)
    return;
  $('hashsize').value = data.hashsize;
  $('book').value = data.book;
  $('dbinfo').textContent = 'Database: ' + data.dbinfo;
  $('bookinfo').textContent = 'Book: ' + data.bookinfo;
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

async function main() {
  wire();
  const params = new URLSearchParams(location.search);
  const play = params.get('play');
  if (['black', 'white', 'none'].includes(play))
    state.play = play;
  $('play').value = state.play;
  state.flipped = state.play === 'white';
  const fen = params.get('fen');
  await loadsettings();
  if (fen) {
    state.start = fen;
    if (!(await refresh())) {
      state.message = 'the address\'s position cannot be used: ' + state.message;
      state.start = STARTFEN;
      await refresh();
    }
  } else {
    await refresh();
  }
  loadopenings();
  poll();
}

main();
