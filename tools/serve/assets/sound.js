// A short click for a move, lower for a capture; made by the browser's own
// synthesiser, so no sound file is needed.

let context = null;

export function movesound(capture) {
  try {
    context = context || new AudioContext();
    const now = context.currentTime;
    const tone = context.createOscillator();
    const volume = context.createGain();
    tone.frequency.value = capture ? 310 : 540;
    volume.gain.setValueAtTime(0.18, now);
    volume.gain.exponentialRampToValueAtTime(0.001, now + 0.12);
    tone.connect(volume).connect(context.destination);
    tone.start(now);
    tone.stop(now + 0.13);
  } catch (e) {
    // No audio here: the move stays silent.
  }
}
