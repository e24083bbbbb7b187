// The page against the core's control records (build/controls.json, made by
// the build from the core's declarations): every range, default, step and
// menu length on the page, the option texts it shows as declared, and the
// tables it shares with the core. The page keeps only its own labels,
// positions and formats.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, repoRoot, centreOf, ctl } from '../testkit/browser.mjs';
import { SYNC, SYNC_EDGES, MACH, AMIGA_HZ } from '../src/scripts/tables.js';

const RECORDS_FILE = process.env.MVT_CONTROLS_JSON || join(repoRoot, 'build', 'controls.json');
if (!existsSync(RECORDS_FILE)) {
  throw new Error(`no control records at ${RECORDS_FILE}: cmake --build build --target mvt_controls_json`);
}
const records = JSON.parse(readFileSync(RECORDS_FILE, 'utf8'));
const byPath = new Map(records.controls.map((r) => [r.path, r]));

// Values are single-precision on the core's side: 0.01 on the page is the
// core's 0.01f.
const f32 = Math.fround;
const sameFloat = (pageText, recordValue) => f32(Number(pageText)) === f32(recordValue);

// Option texts the page shows as declared; the others carry labels of its own.
const DECLARED_TEXTS = ['Mode', 'Amiga_Model', 'Amiga_Clock', 'Tape_Machine'].map((s) => '/Morvantine/' + s);

let browser;
let page;
let elements;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser));
  elements = await page.evaluate(() =>
    [...document.querySelectorAll('[data-param]')].map((e) => {
      const data = {};
      for (const a of e.getAttributeNames()) if (a.startsWith('data-')) data[a.slice(5)] = e.getAttribute(a);
      return data;
    }));
});
after(async () => { await browser.close(); });

test('the page has every control but the host-only one (BPM, which follows the host)', () => {
  const onPage = new Set(elements.map((e) => e.param));
  const declared = records.controls.filter((r) => r.use !== 'hostOnly').map((r) => r.path);
  assert.deepEqual([...onPage].sort(), declared.sort());
  assert.deepEqual(records.controls.filter((r) => r.use === 'hostOnly').map((r) => r.path), ['/Morvantine/BPM']);
});

test('the on/off controls the page holds only while pressed are the momentary ones', async () => {
  const get = (path) => page.evaluate((p) => window.getParam(p), path);
  const onOff = records.controls.filter((r) => r.kind === 'checkBox' || r.kind === 'button');
  const heldOnly = [];
  for (const { path } of onOff) {
    const { x, y } = await centreOf(page, ctl(path));
    await page.mouse.move(x, y);
    await page.mouse.down();
    const down = await get(path);
    await page.mouse.up();
    const up = await get(path);
    if (down === 1 && up === 0) heldOnly.push(path);
    await page.evaluate((p) => window.setParam(p, 0), path);
  }
  const momentary = records.controls.filter((r) => r.use === 'momentary').map((r) => r.path);
  assert.deepEqual(heldOnly.sort(), momentary.sort());
  assert.deepEqual(momentary.sort(), ['/Morvantine/Stretch_On', '/Morvantine/Tape_Stop']);
});

test('every control element carries its record\'s range, default and step', () => {
  for (const e of elements) {
    const r = byPath.get(e.param);
    assert.ok(r, e.param);
    assert.ok(sameFloat(e.min, r.min), `${e.param} min ${e.min} vs ${r.min}`);
    assert.ok(sameFloat(e.max, r.max), `${e.param} max ${e.max} vs ${r.max}`);
    assert.ok(sameFloat(e.default, r.init), `${e.param} default ${e.default} vs ${r.init}`);
    if (e.step !== undefined) assert.ok(sameFloat(e.step, r.step), `${e.param} step ${e.step} vs ${r.step}`);
    if (r.kind === 'slider') assert.notEqual(e.step, undefined, `${e.param} needs its step`);
  }
});

test('menus: one option per value, declared texts where the page shows them', () => {
  for (const e of elements.filter((x) => x.options !== undefined)) {
    const r = byPath.get(e.param);
    const options = e.options.split(',');
    assert.equal(options.length, r.max - r.min + 1, e.param);
    if (r.options.length > 0) assert.equal(options.length, r.options.length, e.param);
    if (DECLARED_TEXTS.includes(e.param)) assert.deepEqual(options, r.options, e.param);
  }
  for (const path of DECLARED_TEXTS) assert.ok(elements.some((e) => e.param === path && e.options), path);
});

test('machines: names and variant counts as the core has them', () => {
  assert.deepEqual(MACH.map((m) => m.name), records.machines.map((m) => m.name));
  assert.deepEqual(MACH.map((m) => m.variants.length), records.machines.map((m) => m.variants));
  assert.deepEqual(MACH.map((m) => m.name), byPath.get('/Morvantine/Tape_Machine').options);
});

test('sync ratios and edges, and the Amiga rates, as the core has them', () => {
  assert.deepEqual(SYNC_EDGES.map(f32), records.syncEdges.map(f32));
  assert.equal(SYNC.length, records.syncRatios.length);
  SYNC.forEach((s, i) => assert.ok(Math.abs(s.ratio - records.syncRatios[i]) < 1e-6, `ratio ${i}`));
  assert.deepEqual(AMIGA_HZ, records.amigaHz);
});
