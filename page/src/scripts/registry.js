// The parameter registry: one entry per control, keyed by parameter path,
// in registration order. userSet is the only road from a gesture to the
// editor; setParam (in main.js) is the only road back, and never echoes.

import { clamp, quantize } from './tables.js';

export const params = new Map();

// Links between blocks that are built later in the script; a drawing step
// calls one only once it exists.
export const links = {
  stopLatch: null,
  stretchLatch: null,
  amigaLabels: null,
  stretchEngaged: null,
  stopEngaged: null,
  muted: null,
};

function num(el, name, fallback) {
  const a = el.getAttribute(name);
  return a === null || a === '' ? fallback : Number(a);
}

export function register(el, kind, render) {
  const path = el.getAttribute('data-param');
  const options = el.getAttribute('data-options');
  const entry = {
    el,
    kind,
    path,
    min: num(el, 'data-min', 0),
    max: num(el, 'data-max', 1),
    def: num(el, 'data-default', 0),
    step: num(el, 'data-step', 0),
    curve: num(el, 'data-curve', 1),
    options: options === null ? null : options.split(','),
    value: 0,
    render,
  };
  entry.value = entry.def;
  params.set(path, entry);
  entry.render(entry);
  return entry;
}

export function paramByPath(path) {
  return params.get(path);
}

// Elements that show a path's value as text.
export function textsFor(path) {
  return document.querySelectorAll('[data-for="' + CSS.escape(path) + '"]');
}

const TRACE_MAX = 64;
const trace = [];
const t0 = performance.now();

export function traceAdd(direction, path, value) {
  trace.push([Math.trunc(performance.now() - t0), direction, path, value]);
  if (trace.length > TRACE_MAX) trace.shift();
}

export function traceCopy() {
  return trace.map((row) => row.slice());
}

export function userSet(entry, v) {
  v = quantize(entry, v);
  if (v === entry.value) return false;
  entry.value = v;
  entry.render(entry);
  traceAdd('ui>host', entry.path, v);
  window.onParamChange(entry.path, v);
  return true;
}

// A value from the editor: shown clamped, never stepped, never sent back.
export function hostSet(entry, v) {
  entry.value = clamp(v, entry.min, entry.max);
  entry.render(entry);
}

export function isOn(entry) {
  return entry.value >= 0.5;
}
