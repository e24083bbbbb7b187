// Value arithmetic of the faceplate, without a browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatValue, snapIndex, SYNC, quantize, normOf, valOf, groupThousands, MACH } from '../src/scripts/tables.js';

test('readout formats', () => {
  const STOP = '1/32,1/16,1/8T,1/16D,1/8,1/4T,1/8D,1/4,1/2T,1/4D,1/2,1/2D,1/1'.split(',');
  const cases = [
    ['x', 1, '1.00x'],
    ['x', 0.333, '0.33x'],
    ['ms', 40, '40 ms'],
    ['ms', 39.5, '40 ms'],
    ['st', -12, '-12 st'],
    ['st', 5, '5 st'],
    ['st', -0.4, '0 st'],
    ['pct', 0.85, '85 %'],
    ['pct0', 1, '100%'],
    ['int100', 0.3, '30'],
    ['f2', 0.5, '0.50'],
    ['db', 0.04, '0.0 dB'],
    ['db', -0.04, '0.0 dB'],
    ['db', 0.1, '+0.1 dB'],
    ['db', -0.1, '-0.1 dB'],
    ['db', 3.5, '+3.5 dB'],
    ['db', -24, '-24.0 dB'],
    ['nosuchformat', 0.125, '0.13'],
    [null, 2, '2.00'],
  ];
  for (const [fmt, v, want] of cases) assert.equal(formatValue(fmt, v), want, `${fmt} ${v}`);
  assert.equal(formatValue('opt', 4, STOP), '1/8');
  assert.equal(formatValue('opt', 12, STOP), '1/1');
});

test('sync snapping: a value on an edge belongs to the upper ratio', () => {
  const cases = [[0.25, '1/4'], [0.29, '1/4'], [0.291, '1/4T'], [1.1, '1/1'], [1.167, '1/1T'], [3.5, '4/1'], [4, '4/1'], [0.1, '1/4']];
  for (const [x, label] of cases) assert.equal(SYNC[snapIndex(x)].label, label, String(x));
});

test('the values a synced drag sends land inside their own ratio', () => {
  const entry = { min: 0.25, max: 4, step: 0.01, curve: 2 };
  const sent = SYNC.map((s) => quantize(entry, s.ratio));
  assert.deepEqual(sent, [0.25, 0.33, 0.5, 0.67, 0.75, 1, 1.33, 1.5, 2, 2.67, 3, 4]);
  sent.forEach((v, i) => assert.equal(snapIndex(v), i));
});

test('quantize: clamp, step with halves upwards, no binary remainders', () => {
  const gain = { min: -24, max: 24, step: 0.1 };
  assert.equal(quantize(gain, 0.30000000000000004), 0.3);
  assert.equal(quantize(gain, 3 * 0.1), 0.3);
  assert.equal(quantize(gain, 99), 24);
  assert.equal(quantize({ min: -12, max: 12, step: 1 }, 2.5), 3);
  assert.equal(quantize({ min: -12, max: 12, step: 1 }, -2.5), -2);
  assert.equal(quantize({ min: 0, max: 1, step: 0 }, 1), 1);
});

test('curve 2 gives the lower part of the Stretch range more travel', () => {
  const stretch = { min: 0.25, max: 4, curve: 2 };
  assert.ok(Math.abs(normOf(stretch, 1) - 0.447) < 0.001);
  assert.ok(Math.abs(normOf(stretch, 2) - 0.683) < 0.001);
  assert.ok(Math.abs(valOf(stretch, normOf(stretch, 2.5)) - 2.5) < 1e-12);
  assert.equal(valOf(stretch, 1.5), 4);
  assert.equal(valOf(stretch, -1), 0.25);
});

test('machine table: 26 variants, defaults inside each machine', () => {
  assert.equal(MACH.length, 12);
  assert.equal(MACH.reduce((n, m) => n + m.variants.length, 0), 26);
  MACH.forEach((m) => assert.ok(m.def < m.variants.length, m.name));
  assert.equal(groupThousands(28604), '28,604');
  assert.equal(groupThousands(8287), '8,287');
});
