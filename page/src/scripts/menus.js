// Segmented controls, the tape machine menu and its variant buttons.

import { MACH, roundHalfUp } from './tables.js';
import { register, userSet, paramByPath, links } from './registry.js';
import { onEscape } from './stage.js';

const TAPE_MACHINE = '/Morvantine/Tape_Machine';
const TAPE_VARIANT = '/Morvantine/Tape_Variant';

function renderSegmented(entry) {
  const sel = roundHalfUp(entry.value);
  entry.el.querySelectorAll('button').forEach((b) => {
    b.classList.toggle('sel', Number(b.getAttribute('data-i')) === sel);
  });
  if (entry.path === '/Morvantine/Amiga_Clock' || entry.path === '/Morvantine/Amiga_Model') {
    if (links.amigaLabels) links.amigaLabels();
  }
}

export function setupSegmented() {
  document.querySelectorAll('#stage .seg').forEach((el) => {
    el.getAttribute('data-options').split(',').forEach((label, i) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.setAttribute('data-i', String(i));
      b.textContent = label;
      el.appendChild(b);
    });
    const entry = register(el, 'menu', renderSegmented);
    el.addEventListener('click', (e) => {
      const b = e.target.closest('button');
      if (b && el.contains(b)) userSet(entry, Number(b.getAttribute('data-i')));
    });
  });
}

// ---- Tape machine menu ----

const openMenus = () => document.querySelectorAll('#stage .menu.open');

function closeMenus() {
  openMenus().forEach((m) => m.classList.remove('open'));
}

function renderMenu(entry) {
  const sel = roundHalfUp(entry.value);
  const label = entry.options[sel];
  entry.el.querySelector('.menu-value').textContent = label === undefined ? '' : label;
  entry.el.querySelectorAll('.menu-item').forEach((it) => {
    it.classList.toggle('sel', Number(it.getAttribute('data-i')) === sel);
  });
  const variant = paramByPath(TAPE_VARIANT);
  if (variant) variant.render(variant);
}

export function setupMachineMenu() {
  const el = document.getElementById('tapemachine');
  const btn = document.createElement('button');
  btn.type = 'button';
  btn.className = 'menu-btn';
  const value = document.createElement('span');
  value.className = 'menu-value';
  const caret = document.createElement('span');
  caret.className = 'caret';
  caret.textContent = '▾';
  btn.append(value, caret);
  const list = document.createElement('div');
  list.className = 'menu-list';
  el.getAttribute('data-options').split(',').forEach((label, i) => {
    const it = document.createElement('div');
    it.className = 'menu-item';
    it.setAttribute('data-i', String(i));
    it.textContent = label;
    list.appendChild(it);
  });
  el.append(btn, list);

  const entry = register(el, 'menu', renderMenu);

  btn.addEventListener('click', () => {
    const wasOpen = el.classList.contains('open');
    closeMenus();
    if (!wasOpen) el.classList.add('open');
  });
  list.addEventListener('click', (e) => {
    const it = e.target.closest('.menu-item');
    if (!it) return;
    const i = Number(it.getAttribute('data-i'));
    userSet(entry, i);
    closeMenus();
    // A new machine starts on its own default speed or tone.
    const variant = paramByPath(TAPE_VARIANT);
    if (variant && MACH[i]) userSet(variant, MACH[i].def);
  });
  document.addEventListener('pointerdown', (e) => {
    if (!e.target.closest || !e.target.closest('.menu')) closeMenus();
  }, true);
  onEscape(() => openMenus().length > 0, closeMenus);
}

// ---- Variant buttons ----

function renderVariants(entry) {
  const machine = paramByPath(TAPE_MACHINE);
  const m = MACH[machine ? roundHalfUp(machine.value) : 0] || MACH[0];
  const shown = Math.min(roundHalfUp(entry.value), m.variants.length - 1);
  const el = entry.el;
  el.replaceChildren();
  if (m.variants.length < 2) return;
  if (m.unit) {
    const unit = document.createElement('span');
    unit.className = 'unit';
    unit.textContent = m.unit.toUpperCase();
    el.appendChild(unit);
  }
  m.variants.forEach((label, j) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.setAttribute('data-j', String(j));
    b.textContent = label;
    if (j === shown) b.classList.add('sel');
    el.appendChild(b);
  });
}

export function setupVariants() {
  const el = document.getElementById('tapevar');
  const entry = register(el, 'menu', renderVariants);
  el.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (b && el.contains(b)) userSet(entry, Number(b.getAttribute('data-j')));
  });
}
