// Slide and pill toggles, and the Mute panel.

import { register, userSet, textsFor, isOn, links } from './registry.js';
import { redrawKnob } from './knobs.js';

function flip(entry) {
  userSet(entry, isOn(entry) ? 0 : 1);
}

export function renderToggle(entry) {
  const on = isOn(entry);
  entry.el.classList.toggle('on', on);
  textsFor(entry.path).forEach((el) => {
    const word = el.getAttribute('data-text');
    el.textContent = (word || (on ? 'on' : 'off')).toUpperCase();
    el.classList.toggle('lit', on);
  });
  switch (entry.path) {
    case '/Morvantine/Sync_Stretch':
      redrawKnob('/Morvantine/Stretch');
      break;
    case '/Morvantine/Latch':
      if (links.stopLatch) links.stopLatch(on);
      break;
    case '/Morvantine/Stretch_Latch':
      if (links.stretchLatch) links.stretchLatch(on);
      break;
  }
}

export function setupToggles() {
  document.querySelectorAll('#stage .slide, #stage .pill').forEach((el) => {
    const entry = register(el, 'toggle', renderToggle);
    el.addEventListener('click', () => flip(entry));
  });
}

function renderMute(entry) {
  const on = isOn(entry);
  const el = entry.el;
  el.classList.toggle('on', on);
  el.querySelector('.big').textContent = on ? 'MUTED' : 'LIVE';
  el.querySelector('.line').textContent = on ? 'OUTPUT OFF' : 'OUTPUT ON';
  if (links.muted) links.muted(on);
}

export function setupMute() {
  const el = document.getElementById('mute');
  const entry = register(el, 'toggle', renderMute);
  el.addEventListener('click', () => flip(entry));
}
