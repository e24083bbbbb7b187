// The device list and the rate buttons inside its rows. Rows are not
// <button>s because some of them hold buttons of their own.

import { RATES, AMIGA_HZ, AMIGA_NOTES, groupThousands, roundHalfUp } from './tables.js';
import { register, userSet, paramByPath, isOn, links } from './registry.js';

const AMIGA_ROWS = [6, 7, 8];
const rows = [];

function renderDevices(entry) {
  const sel = roundHalfUp(entry.value);
  rows.forEach((row, i) => row.classList.toggle('sel', i === sel));
}

function renderRates(entry) {
  const lit = roundHalfUp(entry.value);
  document.querySelectorAll('.rate[data-rp="' + CSS.escape(entry.path) + '"]').forEach((b) => {
    b.classList.toggle('lit', Number(b.getAttribute('data-k')) === lit);
  });
}

// Amiga rows follow the model and clock chosen in the about terminal.
function amigaLabels() {
  const clock = paramByPath('/Morvantine/Amiga_Clock');
  const model = paramByPath('/Morvantine/Amiga_Model');
  const clockName = clock && isOn(clock) ? 'NTSC' : 'PAL';
  const modelName = model && isOn(model) ? 'A1200' : 'A500';
  const hz = AMIGA_HZ[clockName];
  AMIGA_ROWS.forEach((r) => {
    const row = rows[r];
    if (!row) return;
    row.querySelector('.name').textContent = row.getAttribute('data-name').replace('Amiga', modelName);
    row.querySelectorAll('.rate').forEach((b) => {
      const j = Number(b.getAttribute('data-k'));
      b.textContent = (hz[j] / 1000).toFixed(1) + 'K';
      b.title = groupThousands(hz[j]) + ' Hz (' + clockName + ') — ' + AMIGA_NOTES[j];
    });
  });
}

function buildRows(list) {
  const names = list.getAttribute('data-options').split(',');
  const specs = list.getAttribute('data-specs').split(',');
  const firstSet = new Set();
  names.forEach((name, i) => {
    const row = document.createElement('div');
    row.className = 'dev';
    if (AMIGA_ROWS.includes(i)) row.classList.add('amiga');
    if (i === AMIGA_ROWS[0]) row.classList.add('first');
    row.setAttribute('role', 'button');
    row.setAttribute('data-i', String(i));
    row.setAttribute('data-name', name);
    const lamp = document.createElement('span');
    lamp.className = 'lamp';
    const label = document.createElement('span');
    label.className = 'name';
    label.textContent = name;
    row.append(lamp, label);

    const family = RATES.find((f) => f.rows.includes(i));
    if (family) {
      const set = document.createElement('span');
      set.className = 'rates';
      if (!firstSet.has(family.param)) {
        // The registry knows each rate parameter once: only the first set
        // of a family carries its path.
        firstSet.add(family.param);
        set.classList.add('ctl');
        set.setAttribute('data-param', family.param);
        set.setAttribute('data-min', '0');
        set.setAttribute('data-max', String(family.labels.length - 1));
        set.setAttribute('data-default', '0');
      }
      family.labels.forEach((text, k) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'rate';
        b.setAttribute('data-k', String(k));
        b.setAttribute('data-rp', family.param);
        b.textContent = text;
        if (family.titles[k]) b.title = family.titles[k];
        set.appendChild(b);
      });
      row.appendChild(set);
    } else {
      const spec = document.createElement('span');
      spec.className = 'spec';
      spec.textContent = specs[i] || '';
      row.appendChild(spec);
    }
    list.appendChild(row);
    rows.push(row);
  });
}

export function setupDevices() {
  const list = document.getElementById('devices');
  buildRows(list);
  const device = register(list, 'menu', renderDevices);
  list.addEventListener('click', (e) => {
    const rate = e.target.closest('.rate');
    if (rate) {
      // Picking a rate also picks its device, the rate first.
      const rateEntry = paramByPath(rate.getAttribute('data-rp'));
      const row = rate.closest('.dev');
      if (rateEntry) userSet(rateEntry, Number(rate.getAttribute('data-k')));
      userSet(device, Number(row.getAttribute('data-i')));
      return;
    }
    const row = e.target.closest('.dev');
    if (row) userSet(device, Number(row.getAttribute('data-i')));
  });
  links.amigaLabels = amigaLabels;
  amigaLabels();
}

export function setupRates() {
  RATES.forEach((family) => {
    const set = document.querySelector('.rates[data-param="' + CSS.escape(family.param) + '"]');
    register(set, 'menu', renderRates);
  });
}
