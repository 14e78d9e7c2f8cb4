// The game's sounds, played with Web Audio.
import {page} from './bridge.js';

// Browsers let a page make sound once the player has pressed a key or
// tapped (input.js tells allowSound); the audio is made only when a sound is
// to play, and rests when none plays (a running audio context costs the
// browser a core's percent).
let activated = false;
let audio = null;

export function allowSound() {
  activated = true;
}

export function audioState() {
  return audio ? audio.state : 'none';
}

// Each sound plays on the voice the game gives it, ending what that voice
// played: the game's voices never add up beyond full scale.
let playing = 0;
const voices = [];
const sounding = new Set(); // started, neither ended nor stopped
page.sound = function (samples, rate, voice) {
  if (!activated || !window.AudioContext) return;
  if (!audio) audio = new AudioContext();
  if (audio.state === 'suspended') audio.resume();
  const buffer = audio.createBuffer(1, samples.length, rate);
  const channel = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; i++) channel[i] = samples[i] / 32768;
  const source = audio.createBufferSource();
  source.buffer = buffer;
  source.connect(audio.destination);
  if (voices[voice]) {
    voices[voice].stop();
    sounding.delete(voices[voice]);
  }
  voices[voice] = source;
  playing++;
  sounding.add(source);
  page.mostSoundsAtOnce = Math.max(page.mostSoundsAtOnce, sounding.size);
  source.onended = () => {
    if (voices[voice] === source) voices[voice] = null;
    sounding.delete(source);
    if (--playing === 0) audio.suspend();
  };
  source.start();
  page.soundsPlayed++;
};
