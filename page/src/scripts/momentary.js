// Momentary buttons: Stretch On and Tape Stop. The value on the wire is 1
// while any pointer holds the button and 0 when the last one lets go; the
// latch light mirrors the engine's own latched state for presses made here
// and is never sent.

import { register, userSet, textsFor, isOn, paramByPath, links } from './registry.js';

function makeMomentary(el, latchPath, draw) {
  const holders = new Set();
  let latchLight = false;
  const render = (entry) => draw(entry, isOn(entry) || latchLight);
  const entry = register(el, 'momentary', render);

  el.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    el.setPointerCapture(e.pointerId);
    holders.add(e.pointerId);
    if (holders.size === 1) {
      const latch = paramByPath(latchPath);
      if (latch && isOn(latch)) latchLight = !latchLight;
    }
    userSet(entry, 1);
    render(entry);
  });
  const release = (e) => {
    if (!holders.delete(e.pointerId)) return;
    if (holders.size === 0) {
      userSet(entry, 0);
      render(entry);
    }
  };
  el.addEventListener('pointerup', release);
  el.addEventListener('pointercancel', release);

  // Called when the latch control is drawn: off puts the light out.
  return function latchChanged(on) {
    if (on || !latchLight) return;
    latchLight = false;
    render(entry);
  };
}

function drawStretch(entry, engaged) {
  entry.el.classList.toggle('on', engaged);
  textsFor(entry.path).forEach((el) => {
    el.textContent = engaged ? 'ON' : 'OFF';
    el.classList.toggle('lit', engaged);
  });
  if (links.stretchEngaged) links.stretchEngaged(engaged);
}

function drawStop(entry, engaged) {
  entry.el.classList.toggle('down', engaged);
  if (links.stopEngaged) links.stopEngaged(engaged);
}

export function setupStretchButton() {
  links.stretchLatch = makeMomentary(document.getElementById('stretch-btn'), '/Morvantine/Stretch_Latch', drawStretch);
}

export function setupTapeStop() {
  links.stopLatch = makeMomentary(document.getElementById('tapestop'), '/Morvantine/Latch', drawStop);
}
