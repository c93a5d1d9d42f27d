// What the page remembers in the browser between visits: the board turned
// from the player's view, the square numbers and the move sound. A browser
// that keeps nothing gets the defaults each time.

const KEY = 'tolm.page';
const DEFAULTS = {
  turned: false,
  numbers: true,
  sound: false
};

export function loadprefs() {
  try {
    return {...DEFAULTS, ...JSON.parse(localStorage.getItem(KEY) || '{}')};
  } catch (e) {
    return {...DEFAULTS};
  }
}

export function saveprefs(prefs) {
  try {
    localStorage.setItem(KEY, JSON.stringify(prefs));
  } catch (e) {
    // Storage refused (private window): remembered for this visit only.
  }
}
