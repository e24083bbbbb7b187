// Knobs: strip drawing, readouts and the drag, fine-drag, wheel and
// double-click gestures.

import { KNOB_FRAMES, SYNC, snapIndex, normOf, valOf, formatValue, roundHalfUp } from './tables.js';
import { register, userSet, textsFor, paramByPath, isOn } from './registry.js';
import { uiScale } from './stage.js';

const STRETCH = '/Morvantine/Stretch';
const SYNC_STRETCH = '/Morvantine/Sync_Stretch';

// Design pixels of vertical travel for the whole range.
const DRAG_SPAN = 300;
const FINE_DRAG_SPAN = 1200;
const WHEEL_STEP = 0.02;
const FINE_WHEEL_STEP = 0.005;

function syncOn() {
  const sync = paramByPath(SYNC_STRETCH);
  return !!sync && isOn(sync);
}

function readout(entry) {
  if (entry.path === STRETCH && syncOn()) return SYNC[snapIndex(entry.value)].label;
  return formatValue(entry.el.getAttribute('data-fmt'), entry.value, entry.options);
}

export function renderKnob(entry) {
  const frame = roundHalfUp(normOf(entry, entry.value) * (KNOB_FRAMES - 1));
  entry.el.style.backgroundPosition = '0 ' + (frame / (KNOB_FRAMES - 1)) * 100 + '%';
  const text = readout(entry);
  textsFor(entry.path).forEach((el) => { el.textContent = text; });
}

export function redrawKnob(path) {
  const entry = paramByPath(path);
  if (entry) entry.render(entry);
}

// One record per pointer, so two fingers can turn two knobs at once.
const drags = new Map();

function attachGestures(entry) {
  const el = entry.el;
  el.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    el.setPointerCapture(e.pointerId);
    drags.set(e.pointerId, { entry, y0: e.clientY, n0: normOf(entry, entry.value) });
    el.classList.add('dragging');
  });
  el.addEventListener('pointermove', (e) => {
    const drag = drags.get(e.pointerId);
    if (!drag || drag.entry !== entry) return;
    // Absolute from the press point: overshoot past an end is not remembered.
    const travel = (drag.y0 - e.clientY) / uiScale;
    let v = valOf(entry, drag.n0 + travel / (e.shiftKey ? FINE_DRAG_SPAN : DRAG_SPAN));
    if (entry.path === STRETCH && syncOn()) v = SYNC[snapIndex(v)].ratio;
    userSet(entry, v);
  });
  const end = (e) => {
    const drag = drags.get(e.pointerId);
    if (!drag || drag.entry !== entry) return;
    drags.delete(e.pointerId);
    let still = false;
    drags.forEach((d) => { if (d.entry === entry) still = true; });
    if (!still) el.classList.remove('dragging');
  };
  el.addEventListener('pointerup', end);
  el.addEventListener('pointercancel', end);
  el.addEventListener('dblclick', () => userSet(entry, entry.def));
  el.addEventListener('wheel', (e) => {
    e.preventDefault();
    // Chromium turns Shift + wheel into a horizontal delta; fine mode still
    // follows the wheel the user turned.
    const delta = e.deltaY || (e.shiftKey ? e.deltaX : 0);
    if (!delta) return;
    const stepN = e.shiftKey ? FINE_WHEEL_STEP : WHEEL_STEP;
    userSet(entry, valOf(entry, normOf(entry, entry.value) - Math.sign(delta) * stepN));
  }, { passive: false });
}

export function setupKnobs() {
  document.querySelectorAll('#stage .knob').forEach((el) => {
    attachGestures(register(el, 'knob', renderKnob));
  });
}
