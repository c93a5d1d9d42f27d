// The game's moves in two columns, black's and white's, numbered by moves:
// those up to the board's position in #moves, those after it (which redo
// plays again) in #ahead. Each is an element with data-ply="N" (N from 1)
// that jumps there when clicked; the current one is marked and kept in
// sight as the game goes on.

const $ = (id) => document.getElementById(id);

export function drawmoves(start, line, cursor, onclick) {
  const list = $('moves'), ahead = $('ahead');
  list.textContent = '';
  ahead.textContent = '';
  const whitefirst = start.trim()[0] === 'W';
  line.forEach((move, i) => {
    const li = document.createElement('li');
    const ply = i + (whitefirst ? 1 : 0);
    li.dataset.ply = i + 1;
    li.className = ply % 2 === 0 ? 'black' : 'white';
    if (ply % 2 === 0)
      li.dataset.label = ply / 2 + 1 + '.';
    else if (i === 0) {
      li.dataset.label = (ply + 1) / 2 + '...';
      li.classList.add('first');
    }
    li.textContent = move;
    li.title = 'the position after ' + move;
    if (i === cursor - 1) {
      li.classList.add('current');
      li.setAttribute('aria-current', 'step');
    }
    li.addEventListener('click', () => onclick(i + 1));
    (i < cursor ? list : ahead).appendChild(li);
  });
  keepinsight();
}

// Scrolls the list, and only the list, so that the current move shows
// (the list is the moves' offset parent).
function keepinsight() {
  const box = $('movelist');
  const current = box.querySelector('.current');
  if (!current) {
    box.scrollTop = 0;
    return;
  }
  const top = current.offsetTop, bottom = top + current.offsetHeight;
  if (top < box.scrollTop)
    box.scrollTop = top;
  else if (bottom > box.scrollTop + box.clientHeight)
    box.scrollTop = bottom - box.clientHeight;
}
