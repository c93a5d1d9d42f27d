// The page of tolm match --serve: each game in play on its board, and the
// match's score, Elo difference and interval, polled from the runner.
import {drawsquares, fenpieces, squaresof, SVG} from './board.js';

const $ = (id) => document.getElementById(id);

function gamebox(game) {
  const box = document.createElement('section');
  box.className = 'livegame';
  box.dataset.slot = game.slot;
  const title = document.createElement('h2');
  title.textContent = game.round ?
      'Game ' + game.round + ': ' + game.black + ' (black) against ' + game.white + ' (white)' :
      'Waiting for a game';
  box.appendChild(title);
  const frame = document.createElement('div');
  frame.className = 'board-frame';
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', '0 0 480 480');
  svg.setAttribute('class', 'board');
  frame.appendChild(svg);
  box.appendChild(frame);
  const last = game.moves.length ? squaresof(game.moves[game.moves.length - 1]) : [];
  drawsquares(svg, game.fen ? fenpieces(game.fen) : {}, {marks: (n) => (last.includes(n) ? ['last'] : [])});
  const fen = document.createElement('code');
  fen.className = 'fen';
  fen.textContent = game.fen;
  box.appendChild(fen);
  const moves = document.createElement('ol');
  moves.className = 'moves';
  for (const m of game.moves) {
    const li = document.createElement('li');
    li.textContent = m;
    moves.appendChild(li);
  }
  box.appendChild(moves);
  if (game.ending) {
    const end = document.createElement('div');
    end.className = 'ending';
    end.textContent = 'Ended: ' + game.ending;
    box.appendChild(end);
  }
  return box;
}

async function poll() {
  let data;
  try {
    data = await (await fetch('/api/match')).json();
  } catch (e) {
    $('status').textContent = 'The match has ended (the runner no longer answers)';
    return;
  }
  $('status').textContent = (data.finished ? 'Finished: ' : '') + (data.status || 'starting');
  const games = $('games');
  games.textContent = '';
  for (const g of data.games) games.appendChild(gamebox(g));
  if (!data.finished)
    setTimeout(poll, 500);
}

poll();
