// The board as SVG, shared by the pages of tolm serve and tolm match
// --serve. Each dark square is a <g data-square="N">, with data-piece b, w,
// B or W when a piece stands on it.

export const SVG = 'http://www.w3.org/2000/svg';
const CELL = 60;
// How long a piece takes from one square of its path to the next.
const HOPMS = 170;

// The square a press began on, while the pointer is down.
let pressed = 0;

// Square n (1..32, black's side at the top) as row and column.
export function squarecell(n, flipped) {
  const row = Math.floor((n - 1) / 4);
  const col = 2 * ((n - 1) % 4) + (row % 2 === 0 ? 1 : 0);
  return flipped ? [7 - row, 7 - col] : [row, col];
}

// The centre of square n on the drawing.
function centre(n, flipped) {
  const [row, col] = squarecell(n, flipped);
  return [col * CELL + CELL / 2, row * CELL + CELL / 2];
}

// The pieces of a FEN as square -> code ('b', 'w', 'B', 'W').
export function fenpieces(fen) {
  const pieces = {};
  const fields = fen.split(':');
  for (const field of fields.slice(1)) {
    const side = field[0] === 'W' ? 'w' : 'b';
    for (let item of field.slice(1).split(',')) {
      item = item.trim();
      if (!item)
        continue;
      const king = item[0] === 'K';
      if (king)
        item = item.slice(1);
      const range = item.split('-').map(Number);
      for (let s = range[0]; s <= (range[1] || range[0]); s++) pieces[s] = king ? side.toUpperCase() : side;
    }
  }
  return pieces;
}

export function squaresof(notation) {
  return notation.split(/[-x]/).map(Number);
}

function element(name, attributes, parent) {
  const e = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
  if (parent)
    parent.appendChild(e);
  return e;
}

function drawpiece(group, code, x, y) {
  const g = element('g', {class: 'piece'}, group);
  const dark = code.toLowerCase() === 'b';
  element('circle', {cx: x + 30.5, cy: y + 32.5, r: 24, fill: 'rgba(0,0,0,0.35)'}, g);
  element(
      'circle', {
        cx: x + 30,
        cy: y + 30,
        r: 24,
        fill: dark ? 'url(#blackpiece)' : 'url(#whitepiece)',
        stroke: dark ? '#111' : '#9b8a6e',
        'stroke-width': 1.5,
      },
      g);
  element(
      'circle', {cx: x + 30, cy: y + 30, r: 16, fill: 'none', stroke: dark ? '#555' : '#c9b996', 'stroke-width': 2}, g);
  if (code === code.toUpperCase()) {
    const cx = x + 30, cy = y + 31;
    element(
        'path', {
          d: `M${cx - 11} ${cy + 6} L${cx - 13} ${cy - 7} L${cx - 5} ${cy - 1} L${cx} ${cy - 10} ` +
              `L${cx + 5} ${cy - 1} L${cx + 13} ${cy - 7} L${cx + 11} ${cy + 6} Z`,
          fill: '#d8a928',
          stroke: '#7a5a10',
          'stroke-width': 1,
        },
        g);
  }
  return g;
}

function drawdefs(svg) {
  const defs = element('defs', {}, svg);
  for (const [id, inner, outer] of [['blackpiece', '#5a5a5a', '#151515'], ['whitepiece', '#fffdf6', '#d9ccb0']]) {
    const grad = element('radialGradient', {id, cx: '0.4', cy: '0.35', r: '0.7'}, defs);
    element('stop', {offset: '0', 'stop-color': inner}, grad);
    element('stop', {offset: '1', 'stop-color': outer}, grad);
  }
  for (const kind of ['best', 'next']) {
    const marker = element(
        'marker', {
          id: 'head-' + kind,
          viewBox: '0 0 10 10',
          refX: '5',
          refY: '5',
          markerWidth: '3.2',
          markerHeight: '3.2',
          orient: 'auto-start-reverse',
        },
        defs);
    element('path', {d: 'M0 0 L10 5 L0 10 Z', class: 'arrowhead ' + kind}, marker);
  }
}

// The marks of a square that need shapes of their own: a dot on a target,
// a ring round a piece that must capture, a cross where a piece was taken.
function drawmarks(g, classes, x, y) {
  if (classes.includes('target'))
    element('circle', {cx: x + 30, cy: y + 30, r: 9, class: 'dot'}, g);
  if (classes.includes('must'))
    element('circle', {cx: x + 30, cy: y + 30, r: 27, class: 'ring'}, g);
  if (classes.includes('captured'))
    element(
        'path',
        {d: `M${x + 20} ${y + 20} L${x + 40} ${y + 40} M${x + 40} ${y + 20} L${x + 20} ${y + 40}`, class: 'cross'}, g);
}

// An arrow along a move's squares, for the engine's line.
function drawarrow(layer, path, kind, flipped) {
  const points = path.map((n) => centre(n, flipped));
  // Stop short of the last centre so that the head ends inside the square.
  const [x1, y1] = points[points.length - 2], [x2, y2] = points[points.length - 1];
  const length = Math.hypot(x2 - x1, y2 - y1);
  points[points.length - 1] = [x2 - (x2 - x1) * 12 / length, y2 - (y2 - y1) * 12 / length];
  element(
      'polyline', {
        points: points.map((p) => p.join(',')).join(' '),
        class: 'arrow ' + kind,
        'marker-end': `url(#head-${kind})`,
      },
      layer);
}

// Draws the board into svg: pieces (square -> code), with options flipped,
// numbers, marks (square -> extra classes: last, selected, target, hint,
// must, captured), ghosts (square -> the code of a piece just taken, shown
// fading), arrows ([{path, kind: 'best' or 'next'}]) and onclick (square).
// A press on a square counts as a click on it, and so does letting go over
// another one: a piece is moved by clicking its squares or by dragging it.
export function drawsquares(svg, pieces, options) {
  svg.textContent = '';
  drawdefs(svg);
  for (let row = 0; row < 8; row++)
    for (let col = 0; col < 8; col++)
      if ((row + col) % 2 === 0)
        element('rect', {x: col * CELL, y: row * CELL, width: CELL, height: CELL, class: 'light'}, svg);
  for (let n = 1; n <= 32; n++) {
    const [row, col] = squarecell(n, options.flipped);
    const x = col * CELL, y = row * CELL;
    const marks = options.marks ? options.marks(n) : [];
    const g = element('g', {class: ['sq'].concat(marks).join(' ')}, svg);
    g.dataset.square = n;
    element('rect', {x, y, width: CELL, height: CELL, class: 'dark'}, g);
    if (options.ghosts && options.ghosts[n])
      drawpiece(g, options.ghosts[n], x, y).classList.add('ghost');
    if (pieces[n]) {
      g.dataset.piece = pieces[n];
      drawpiece(g, pieces[n], x, y);
    }
    drawmarks(g, marks, x, y);
    if (options.numbers)
      element('text', {x: x + 3, y: y + 13, class: 'number'}, g).textContent = n;
    if (options.onclick)
      listen(g, n, options.onclick);
  }
  // Drawn last, over every square: the arrows and a piece on its way.
  const overlay = element('g', {class: 'overlay'}, svg);
  element('g', {class: 'arrows'}, overlay);
  setarrows(svg, options.arrows || [], options.flipped);
}

// Replaces the arrows ([{path, kind: 'best' or 'next'}]) alone, leaving the
// board and a piece on its way as they are.
export function setarrows(svg, arrows, flipped) {
  const layer = svg.querySelector('.arrows');
  if (!layer)
    return;
  layer.textContent = '';
  for (const arrow of arrows)
    if (arrow.path.length >= 2)
      drawarrow(layer, arrow.path, arrow.kind, flipped);
}

function listen(g, n, onclick) {
  g.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    pressed = n;
    onclick(n);
  });
  g.addEventListener('pointerup', (e) => {
    // The board is redrawn on the press, and a touch keeps reporting to
    // where it began: ask which square it ended on.
    const under = document.elementFromPoint(e.clientX, e.clientY);
    const square = under && under.closest('[data-square]');
    const m = square ? Number(square.dataset.square) : 0;
    if (m && pressed && m !== pressed)
      onclick(m);
    pressed = 0;
  });
}

// Moves the piece now on the last square of path from the first one, square
// by square, above the board; the pieces it took fade meanwhile. Nothing
// moves for those who asked their system for less motion.
export function animatemove(svg, path, flipped) {
  if (path.length < 2 || window.matchMedia('(prefers-reduced-motion: reduce)').matches)
    return;
  const piece = svg.querySelector(`[data-square="${path[path.length - 1]}"] .piece`);
  const overlay = svg.querySelector('.overlay');
  if (!piece || !overlay || !piece.animate)
    return;
  overlay.appendChild(piece);
  const [ex, ey] = centre(path[path.length - 1], flipped);
  const frames = path.map((n) => {
    const [x, y] = centre(n, flipped);
    return {transform: `translate(${x - ex}px, ${y - ey}px)`};
  });
  const duration = HOPMS * (path.length - 1);
  piece.animate(frames, {duration, easing: 'ease-in-out'});
  for (const ghost of svg.querySelectorAll('.ghost'))
    ghost.animate([{opacity: 1}, {opacity: 1, offset: 0.5}, {opacity: 0.28}], {duration, fill: 'forwards'});
}
