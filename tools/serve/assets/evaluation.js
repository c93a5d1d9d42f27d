// The engine's view of a position as a player reads it: one value from
// white's side (the engine's units, about 100 a man), shown in men, a share
// of the evaluation bar, words for who stands better, and who wins where
// the database or the search proves it.

// {value, decided} of an engine view from the server (/api/engine): value
// from white's side, null when the view has none; decided "black wins",
// "white wins", "draw" or ''.
export function whiteview(view) {
  if (!view)
    return {value: null, decided: ''};
  const info = view.info || {};
  const book = (view.book && view.book.length ? view.book : info.book) || [];
  let value = null;
  if (typeof info.white === 'number')
    value = info.white;
  else if (book.length)
    value = book[0].white;
  const decided = view.db || info.decided || '';
  // The database's proof stands over a shallow search's guess.
  if (decided === 'draw' && value === null)
    value = 0;
  else if (decided === 'white wins' && !(value > 0))
    value = 2000;
  else if (decided === 'black wins' && !(value < 0))
    value = -2000;
  return {value, decided};
}

// "+0.35", "-1.20", "0.00": men from white's side.
export function valuetext(value) {
  if (value === null)
    return '';
  const men = (value / 100).toFixed(2);
  return value > 0 ? '+' + men : value < 0 ? '\u2212' + men.slice(1) : '0.00';
}

// White's share of the bar, 0 to 1: half for level, nearly all a few men
// ahead, all of it for a proven win.
export function whiteshare(value, decided) {
  if (decided === 'white wins')
    return 1;
  if (decided === 'black wins')
    return 0;
  if (value === null || decided === 'draw')
    return 0.5;
  return 0.5 + 0.5 * Math.tanh(value / 300);
}

// What a player says of the value.
export function valuewords(value, decided) {
  if (decided)
    return decided;
  if (value === null)
    return '';
  const side = value > 0 ? 'white' : 'black', size = Math.abs(value);
  if (size <= 20)
    return 'about level';
  if (size <= 100)
    return side + ' is slightly better';
  if (size <= 250)
    return side + ' is better';
  return side + ' is much better';
}

// The evaluation's name as the settings offer it.
export function evalname(name) {
  if (name === 'net')
    return 'network';
  if (name === 'classic' || name === 'spec')
    return 'hand-written';
  return name || '';
}
