// The board as SVG, shared by the pages of tolm serve and tolm match
// --serve. Each dark square is a <g data-square="N">, with data-piece b, w,
// B or W when a piece stands on it.

export const SVG = 'http://www.w3.org/2000/svg';

// The square a press began on, while the pointer is down.
let pressed = 0;

// Square n (1..32, black's side at the top) as row and column.
export function squarecell(n, flipped) {
  const row = Math.floor((n - 1) / 4);
  const col = 2 * ((n - 1) % 4) + (row % 2 === 0 ? 1 : 0);
  return flipped ? [7 - row, 7 - col] : [row, col];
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

function drawpiece(group, code, x, y) {
  const g = document.createElementNS(SVG, 'g');
  g.setAttribute('class', 'piece');
  const dark = code.toLowerCase() === 'b';
  const rim = document.createElementNS(SVG, 'circle');
  rim.setAttribute('cx', x + 30.5);
  rim.setAttribute('cy', y + 32.5);
  rim.setAttribute('r', 24);
  rim.setAttribute('fill', 'rgba(0,0,0,0.35)');
  g.appendChild(rim);
  const body = document.createElementNS(SVG, 'circle');
  body.setAttribute('cx', x + 30);
  body.setAttribute('cy', y + 30);
  body.setAttribute('r', 24);
  body.setAttribute('fill', dark ? 'url(#blackpiece)' : 'url(#whitepiece)');
  body.setAttribute('stroke', dark ? '#111' : '#9b8a6e');
  body.setAttribute('stroke-width', 1.5);
  g.appendChild(body);
  const ring = document.createElementNS(SVG, 'circle');
  ring.setAttribute('cx', x + 30);
  ring.setAttribute('cy', y + 30);
  ring.setAttribute('r', 16);
  ring.setAttribute('fill', 'none');
  ring.setAttribute('stroke', dark ? '#555' : '#c9b996');
  ring.setAttribute('stroke-width', 2);
  g.appendChild(ring);
  if (code === code.toUpperCase()) {
    const crown = document.createElementNS(SVG, 'path');
    const cx = x + 30, cy = y + 31;
    crown.setAttribute(
        'd',
        `M${cx - 11} ${cy + 6} L${cx - 13} ${cy - 7} L${cx - 5} ${cy - 1} L${cx} ${cy - 10} ` +
            `L${cx + 5} ${cy - 1} L${cx + 13} ${cy - 7} L${cx + 11} ${cy + 6} Z`);
    crown.setAttribute('fill', '#d8a928');
    crown.setAttribute('stroke', '#7a5a10');
    crown.setAttribute('stroke-width', 1);
    g.appendChild(crown);
  }
  group.appendChild(g);
}

// Draws the board into svg: pieces (square -> code), with options flipped,
// numbers, marks (square -> extra classes) and onclick (square). A press
// on a square counts as a click on it, and so does letting go over another
// one: a piece is moved by clicking its squares or by dragging it.
export function drawsquares(svg, pieces, options) {
  svg.textContent = '';
  const defs = document.createElementNS(SVG, 'defs');
  for (const [id, inner, outer] of [['blackpiece', '#5a5a5a', '#151515'], ['whitepiece', '#fffdf6', '#d9ccb0']]) {
    const grad = document.createElementNS(SVG, 'radialGradient');
    grad.setAttribute('id', id);
    grad.setAttribute('cx', '0.4');
    grad.setAttribute('cy', '0.35');
    grad.setAttribute('r', '0.7');
    for (const [offset, colour] of [['0', inner], ['1', outer]]) {
      const stop = document.createElementNS(SVG, 'stop');
      stop.setAttribute('offset', offset);
      stop.setAttribute('stop-color', colour);
      grad.appendChild(stop);
    }
    defs.appendChild(grad);
  }
  svg.appendChild(defs);
  for (let row = 0; row < 8; row++)
    for (let col = 0; col < 8; col++)
      if ((row + col) % 2 === 0) {
        const r = document.createElementNS(SVG, 'rect');
        r.setAttribute('x', col * 60);
        r.setAttribute('y', row * 60);
        r.setAttribute('width', 60);
        r.setAttribute('height', 60);
        r.setAttribute('class', 'light');
        svg.appendChild(r);
      }
  for (let n = 1; n <= 32; n++) {
    const [row, col] = squarecell(n, options.flipped);
    const g = document.createElementNS(SVG, 'g');
    g.dataset.square = n;
    const classes = ['sq'].concat(options.marks ? options.marks(n) : []);
    g.setAttribute('class', classes.join(' '));
    const r = document.createElementNS(SVG, 'rect');
    r.setAttribute('x', col * 60);
    r.setAttribute('y', row * 60);
    r.setAttribute('width', 60);
    r.setAttribute('height', 60);
    r.setAttribute('class', 'dark');
    g.appendChild(r);
    if (pieces[n]) {
      g.dataset.piece = pieces[n];
      drawpiece(g, pieces[n], col * 60, row * 60);
    }
    if (options.numbers) {
      const t = document.createElementNS(SVG, 'text');
      t.setAttribute('x', col * 60 + 3);
      t.setAttribute('y', row * 60 + 13);
      t.setAttribute('class', 'number');
      t.textContent = n;
      g.appendChild(t);
    }
    if (options.onclick) {
      g.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        pressed = n;
        options.onclick(n);
      });
      g.addEventListener('pointerup', (e) => {
        // The board is redrawn on the press, and a touch keeps reporting to
        // where it began: ask which square it ended on.
        const under = document.elementFromPoint(e.clientX, e.clientY);
        const square = under && under.closest('[data-square]');
        const m = square ? Number(square.dataset.square) : 0;
        if (m && pressed && m !== pressed)
          options.onclick(m);
        pressed = 0;
      });
    }
    svg.appendChild(g);
  }
}
