// Data tables and pure value arithmetic of the faceplate.
// Nothing here touches the document, so the tests import this file in node
// and the build inlines it ahead of every other script.

export const KNOB_FRAMES = 100;

// Sync Stretch: the twelve tempo ratios the stretch engine snaps to, with
// the note labels the readout shows.
export const SYNC = [
  { ratio: 0.25, label: '1/4' },
  { ratio: 1 / 3, label: '1/4T' },
  { ratio: 0.5, label: '1/2' },
  { ratio: 2 / 3, label: '1/2T' },
  { ratio: 0.75, label: '1/2D' },
  { ratio: 1, label: '1/1' },
  { ratio: 4 / 3, label: '1/1T' },
  { ratio: 1.5, label: '1/1D' },
  { ratio: 2, label: '2/1' },
  { ratio: 8 / 3, label: '2/1T' },
  { ratio: 3, label: '3/1' },
  { ratio: 4, label: '4/1' },
];

// Thresholds between neighbouring ratios, the same ones the engine uses.
export const SYNC_EDGES = [0.291, 0.417, 0.583, 0.708, 0.875, 1.167, 1.417, 1.75, 2.333, 2.833, 3.5];

// A value exactly on an edge belongs to the upper ratio, as in the engine.
export function snapIndex(x) {
  let i = 0;
  while (i < SYNC_EDGES.length && x >= SYNC_EDGES[i]) i++;
  return i;
}

// Tape machines in Tape Machine order: name, variant labels (index = Tape
// Variant), the variant picked with the machine, and the unit word.
export const MACH = [
  { name: 'Studio Master', variants: ['15', '30'], def: 1, unit: 'ips' },
  { name: 'Master Deck', variants: ['15', '7½'], def: 0, unit: 'ips' },
  { name: 'Pro 2-Track', variants: ['15', '7½', '7½ ALT'], def: 0, unit: 'ips' },
  { name: 'Flat Studio', variants: ['FLAT', 'BASS'], def: 0, unit: '' },
  { name: 'Lean Studio', variants: [''], def: 0, unit: '' },
  { name: 'Broadcast Reel', variants: ['BRIGHT', 'MID', 'WARM', 'DARK'], def: 0, unit: '' },
  { name: 'Vintage Reel', variants: ['DARK', 'BRIGHT'], def: 0, unit: '' },
  { name: '1-Inch 8-Track', variants: [''], def: 0, unit: '' },
  { name: 'Half-Inch 8-Track', variants: ['HS', 'LS'], def: 0, unit: '' },
  { name: 'Home Reel', variants: ['7½', '3¾'], def: 0, unit: 'ips' },
  { name: 'Portable Reel', variants: ['15/16', '1-7/8', '3¾', '7½'], def: 3, unit: 'ips' },
  { name: 'Cassette Deck', variants: [''], def: 0, unit: '' },
];

// Amiga Paula rates in Hz for Amiga Rate 0..2, by clock.
export const AMIGA_HZ = {
  PAL: [28604, 16574, 8287],
  NTSC: [28867, 16727, 8363],
};

export const AMIGA_NOTES = [
  'Paula at full speed (period 124)',
  'a sample played at C-3 in ProTracker (period 214)',
  'a sample played at C-2 in ProTracker (period 428, the classic tracker rate)',
];

// Rate families: which device rows carry which rate buttons.
export const RATES = [
  {
    param: '/Morvantine/S1000_Rate',
    rows: [1],
    labels: ['44.1K', '22K'],
    titles: ['44.1 kHz', '22.05 kHz (measured S1000 half rate)'],
  },
  {
    param: '/Morvantine/Amiga_Rate',
    rows: [6, 7, 8],
    labels: ['28.6K', '16.6K', '8.3K'],
    titles: ['', '', ''],
  },
];

export function clamp(v, lo, hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Math.round takes halves towards positive infinity, which is the rule the
// readouts and the step rounding follow.
export const roundHalfUp = Math.round;

// Knob position n in 0..1 from a plain value and back; curve 2 gives the
// lower part of the Stretch range more travel.
export function normOf(entry, value) {
  const span = entry.max - entry.min;
  const lin = span > 0 ? clamp((value - entry.min) / span, 0, 1) : 0;
  return Math.pow(lin, 1 / entry.curve);
}

export function valOf(entry, n) {
  return entry.min + (entry.max - entry.min) * Math.pow(clamp(n, 0, 1), entry.curve);
}

// What a gesture may send: clamped, on the step, free of binary remainders
// such as 0.30000000000000004.
export function quantize(entry, v) {
  v = clamp(v, entry.min, entry.max);
  if (entry.step > 0) v = roundHalfUp(v / entry.step) * entry.step;
  if (entry.step < 1) v = Number(v.toFixed(4));
  return v;
}

// Readout texts; toFixed rounds the exact binary value, ties away from zero.
export const FMT = {
  x: (v) => v.toFixed(2) + 'x',
  ms: (v) => roundHalfUp(v) + ' ms',
  st: (v) => roundHalfUp(v) + ' st',
  pct: (v) => roundHalfUp(v * 100) + ' %',
  pct0: (v) => roundHalfUp(v * 100) + '%',
  int100: (v) => String(roundHalfUp(v * 100)),
  f2: (v) => v.toFixed(2),
  db: (v) => (Math.abs(v) < 0.05 ? '0.0' : (v > 0 ? '+' : '') + v.toFixed(1)) + ' dB',
};

// -0 would print as "0" anyway; this keeps "-0 st" from ever appearing.
function noNegZero(v) {
  return v === 0 ? 0 : v;
}

export function formatValue(fmt, v, options) {
  if (fmt === 'opt' && options) {
    const label = options[roundHalfUp(v)];
    return label === undefined ? '' : label;
  }
  const f = Object.prototype.hasOwnProperty.call(FMT, fmt) ? FMT[fmt] : FMT.f2;
  return f(noNegZero(v));
}

// "28,604" style thousands for the Amiga rate tooltips.
export function groupThousands(n) {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}
