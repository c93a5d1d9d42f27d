// The engine's panel: the evaluation bar and its number from white's side,
// who wins where it is proven, the depth, speed, evaluation and threads of
// the search, its line as moves that show on the board when clicked, and
// the book's moves. Drawn from the engine's view of the position on the
// board, or emptied when there is none.
import {evalname, valuetext, valuewords, whiteshare, whiteview} from './evaluation.js';

const $ = (id) => document.getElementById(id);

// The bar: white's share from the bottom when white is at the bottom of
// the board.
function drawbar(value, decided, flipped) {
  const bar = $('evalbar');
  if (value === null && !decided)
    delete bar.dataset.value;
  else
    bar.dataset.value = value === null ? 0 : value;
  const share = whiteshare(value, decided);
  bar.classList.toggle('whitetop', flipped);
  $('evalfill').style.height = (100 * share).toFixed(1) + '%';
  bar.setAttribute('aria-valuenow', Math.round(100 * share));
  bar.title = value === null && !decided ? 'no evaluation yet' : valuetext(value) + ' ' + valuewords(value, decided);
}

function searchline(view) {
  const info = view && view.info;
  const parts = [];
  if (info && info.depth)
    parts.push('depth ' + info.depth);
  if (info && info.speed)
    parts.push(info.speed.toLocaleString('en') + ' kN/s');
  if (view && view.eval)
    parts.push(evalname(view.eval));
  if (view && view.threads)
    parts.push(view.threads === 1 ? '1 thread' : view.threads + ' threads');
  return parts.join(' \u00b7 ');
}

// The line's moves, numbered from the position's move number.
function drawline(pv, fen, number, preview, onpick) {
  const box = $('pv');
  box.textContent = '';
  const whitefirst = fen[0] === 'W';
  pv.forEach((step, i) => {
    const ply = i + (whitefirst ? 1 : 0);
    if (ply % 2 === 0 || i === 0) {
      const n = document.createElement('span');
      n.className = 'pvnumber';
      n.textContent = number + Math.floor(ply / 2) + (ply % 2 === 0 ? '.' : '...');
      box.appendChild(n);
    }
    const b = document.createElement('button');
    b.className = 'pvmove' + (i === preview ? ' current' : '');
    b.dataset.index = i;
    b.textContent = step.move;
    b.title = 'show the position after ' + step.move + ' on the board';
    b.addEventListener('click', () => onpick(i));
    box.appendChild(b);
  });
  $('pv-steps').hidden = !pv.length;
  $('pv-exit').disabled = preview < 0;
  $('pv-back').disabled = preview < 0;
  $('pv-next').disabled = preview >= pv.length - 1;
}

function drawbook(book) {
  $('book-moves').textContent =
      book.length ? 'Book: ' + book.map((m) => m.move + ' (' + valuetext(m.white) + ')').join(', ') : '';
}

// view: the engine's view of the position, or null; pv: its line, as the
// board steps through it; fen and number (the move number) of that
// position; preview: the line's move shown, -1 for none; onpick(i) shows
// move i of the line.
export function drawpanel(view, pv, fen, number, flipped, preview, onpick) {
  const {value, decided} = whiteview(view);
  drawbar(value, decided, flipped);
  $('eval-number').textContent = decided ? '' : valuetext(value);
  $('eval-words').textContent = valuewords(value, decided);
  $('eval-words').classList.toggle('decided', Boolean(decided));
  $('search-line').textContent = searchline(view);
  drawline(pv, fen, number, preview, onpick);
  drawbook((view && (view.book && view.book.length ? view.book : view.info && view.info.book)) || []);
  $('report').textContent = (view && view.report) || '';
}
