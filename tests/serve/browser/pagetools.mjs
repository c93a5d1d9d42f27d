// What the page's browser tests do on a page, through its published
// contract only: the squares' data-square and data-piece, #fen, #moves
// (with #ahead, the moves after the board's position), #status, #report.
// A FEN's pieces, ranges and kings read independently of the page.
export function fenpieces(fen) {
  const out = {};
  for (const field of fen.split(':').slice(1)) {
    const side = field[0] === 'W' ? 'w' : 'b';
    for (let item of field.slice(1).split(',').filter(Boolean)) {
      const king = item.startsWith('K');
      if (king)
        item = item.slice(1);
      const [a, b] = item.split('-').map(Number);
      for (let s = a; s <= (b || a); s++) out[s] = king ? side.toUpperCase() : side;
    }
  }
  return out;
}

// The pieces on the board as square -> code, from the squares' attributes.
export async function pieces(page) {
  return page.$$eval(
      '[data-square]',
      (els) => Object.fromEntries(
          els.filter((e) => e.dataset.piece).map((e) => [Number(e.dataset.square), e.dataset.piece])));
}

export const text = (page, selector) => page.locator(selector).innerText();
// The moves up to the board's position, and all of the game's.
export const moves = (page) => page.$$eval('#moves > *', (els) => els.map((e) => e.textContent));
export const allmoves = (page) => page.$$eval('#moves > *, #ahead > *', (els) => els.map((e) => e.textContent));

export async function click(page, ...squares) {
  for (const s of squares) await page.click(`[data-square="${s}"]`);
}

// Waits until the move list has n moves up to the board's position.
export async function movecount(page, n, timeout = 15000) {
  try {
    await page.waitForFunction((n) => document.querySelectorAll('#moves > *').length === n, n, {timeout});
  } catch (e) {
    throw new Error(
        `no ${n} moves: the list holds ${JSON.stringify(await moves(page))}, the status says ` +
        `'${await text(page, '#status')}', the report '${await text(page, '#report')}'`);
  }
}

// Makes a move by clicking its squares, and waits for the list to take it.
export async function play(page, ...squares) {
  const n = (await moves(page)).length;
  await click(page, ...squares);
  await movecount(page, n + 1);
}

// Waits until the status line says what pattern matches.
export async function statussays(page, pattern, timeout = 10000) {
  try {
    await page.waitForFunction(
        (source) => new RegExp(source).test(document.getElementById('status').textContent), pattern.source, {timeout});
  } catch (e) {
    throw new Error(`the status says '${await text(page, '#status')}', not ${pattern}`);
  }
}

// Opens address and waits for the board's first position.
export async function open(page, base, address) {
  await page.goto(base + address);
  await page.waitForFunction(() => document.getElementById('fen').textContent.includes(':'));
}

// Asks the page's own server, as the page would.
export async function ask(page, path, body) {
  return page.evaluate(async ([path, body]) => {
    const options = body === undefined ?
        {} :
        {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body)};
    return (await fetch(path, options)).json();
  }, [path, body]);
}
