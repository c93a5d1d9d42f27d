// A game clock for both sides: a base time and an increment added after
// each move of one's own (Fischer). Times are milliseconds; "now" is given
// by the caller, so that the arithmetic can be checked without waiting.

export function newclock(baseseconds, incrementseconds) {
  const base = Math.round(baseseconds * 1000);
  return {
    base,
    increment: Math.round(incrementseconds * 1000),
    left: {black: base, white: base},  // at the last start or stop
    running: '',                       // the side whose time runs, '' when none
    since: 0,                          // when it started running
  };
}

// The time side has left at now.
export function timeleft(clock, side, now) {
  const left = clock.left[side];
  return clock.running === side ? left - (now - clock.since) : left;
}

// Stops the running side's time, at most to zero.
export function stopclock(clock, now) {
  if (clock.running)
    clock.left[clock.running] = Math.max(0, timeleft(clock, clock.running, now));
  clock.running = '';
}

export function startclock(clock, side, now) {
  stopclock(clock, now);
  clock.running = side;
  clock.since = now;
}

// The side that moved ends its turn: its time stops and it gains the
// increment.
export function pressclock(clock, side, now) {
  if (clock.running === side)
    stopclock(clock, now);
  clock.left[side] += clock.increment;
}

// The side whose time has run out, or ''.
export function flagged(clock, now) {
  return clock.running && timeleft(clock, clock.running, now) <= 0 ? clock.running : '';
}

// "1:05:00", "4:59", "0:09.3": tenths once under ten seconds.
export function clockface(ms) {
  const t = Math.max(0, ms);
  if (t < 10000)
    return '0:0' + (Math.floor(t / 100) / 10).toFixed(1);
  const seconds = Math.ceil(t / 1000);
  const h = Math.floor(seconds / 3600), m = Math.floor(seconds / 60) % 60, s = seconds % 60;
  const mm = h ? String(m).padStart(2, '0') : String(m);
  return (h ? h + ':' : '') + mm + ':' + String(s).padStart(2, '0');
}

// The engine's time for a move when it plays by its clock: a share of what
// is left and most of the increment, never more than a sixth of what is
// left (the engine may think up to four times its budget when a move is
// hard), nor less than a twentieth of a second. In seconds.
export function enginebudget(leftms, incrementms) {
  const share = leftms / 25 + incrementms * 0.8;
  return Math.max(50, Math.min(share, leftms / 6)) / 1000;
}
