// Knobs: drag, fine drag, wheel, double click, readouts and Sync Stretch.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, clearEvents, paramEvents, centreOf, ctl, P } from '../testkit/browser.mjs';

let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser)); // 1376 x 768: uiScale 0.5
});
after(async () => { await browser.close(); });

const set = (path, v) => page.evaluate(([p, x]) => window.setParam(p, x), [path, v]);
const get = (path) => page.evaluate((p) => window.getParam(p), path);
const readout = (path) => page.evaluate((p) => document.querySelector(`[data-for="${p}"]`).textContent, path);

async function drag(path, dy, { shift = false, steps = 10, back = false } = {}) {
  const { x, y } = await centreOf(page, ctl(path));
  await page.mouse.move(x, y);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.down();
  await page.mouse.move(x, y - dy, { steps });
  if (back) await page.mouse.move(x, y, { steps });
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
}

beforeEach(async () => {
  await page.mouse.move(0, 0);
  await clearEvents(page);
});

test('a drag of 300 design pixels sweeps the whole range (150 window pixels at half size)', async () => {
  await set(P('Input_Gain'), -24);
  await drag(P('Input_Gain'), 150, { steps: 30 });
  const sent = await paramEvents(page);
  assert.ok(sent.length > 5);
  assert.ok(sent.every(([p]) => p === P('Input_Gain')));
  const values = sent.map(([, v]) => v);
  assert.equal(values.at(-1), 24);
  values.forEach((v, i) => {
    assert.equal(Number(v.toFixed(1)), v, `${v} is on the 0.1 step`);
    if (i) assert.ok(v > values[i - 1], 'each message carries a new value');
  });
});

test('fine drag with Shift: 1200 design pixels for the range', async () => {
  await set(P('Volume'), 0);
  await drag(P('Volume'), 60, { shift: true });
  assert.equal(await get(P('Volume')), 0.1);
  await set(P('Volume'), 0);
  await drag(P('Volume'), 60);
  assert.equal(await get(P('Volume')), 0.4);
});

test('the drag is absolute from the press point', async () => {
  await set(P('Tape_Drive'), 0.3);
  await clearEvents(page);
  await drag(P('Tape_Drive'), 400, { back: true, steps: 20 });
  const values = (await paramEvents(page)).map(([, v]) => v);
  assert.ok(values.includes(1), 'overshoot is clamped');
  assert.equal(values.at(-1), 0.3, 'back at the press point, back at the value');
});

test('a drag only sends when the rounded value changes', async () => {
  await set(P('Repitch'), 0);
  await drag(P('Repitch'), 6, { steps: 12 }); // 12 design px: 0.96 semitones of travel
  assert.deepEqual(await paramEvents(page), [[P('Repitch'), 1]]);
});

test('wheel: 0.02 of the range per event, rounded to the step', async (t) => {
  const cases = [
    // path, start, wheel delta, shift, expected value after one event
    ['Grain_Size', 40, -100, false, 44],
    ['Grain_Size', 40, 100, false, 36],
    ['Grain_Size', 40, -3, false, 44],
    ['Input_Gain', 0, -100, false, 1],
    ['Tape_Wear', 0.2, -100, false, 0.22],
    ['Volume', 0.85, 100, false, 0.83],
    ['Repitch', 0, -100, false, 0],
    ['Stop_Time', 4, -100, false, 4],
    ['Grain_Size', 40, -100, true, 41],
  ];
  for (const [name, start, delta, shift, want] of cases) {
    await t.test(`${name} ${start}, wheel ${delta}${shift ? ' with Shift' : ''}`, async () => {
      await set(P(name), start);
      await clearEvents(page);
      const { x, y } = await centreOf(page, ctl(P(name)));
      await page.mouse.move(x, y);
      if (shift) await page.keyboard.down('Shift');
      await page.mouse.wheel(0, delta);
      if (shift) await page.keyboard.up('Shift');
      if (want !== start) await page.waitForFunction(([p, v]) => window.getParam(p) === v, [P(name), want], { timeout: 2000 }).catch(() => {});
      else await page.waitForTimeout(100);
      assert.equal(await get(P(name)), want);
      assert.deepEqual(await paramEvents(page), want === start ? [] : [[P(name), want]]);
    });
  }
});

test('the wheel never scrolls the page', async () => {
  const { x, y } = await centreOf(page, ctl(P('Volume')));
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, 500);
  assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [0, 0]);
});

test('double click sets the default, and sends nothing at the default', async () => {
  await set(P('Grain_Size'), 120);
  const { x, y } = await centreOf(page, ctl(P('Grain_Size')));
  await page.mouse.dblclick(x, y);
  assert.deepEqual(await paramEvents(page), [[P('Grain_Size'), 40]]);
  await clearEvents(page);
  await page.mouse.dblclick(x, y);
  assert.deepEqual(await paramEvents(page), []);
});

test('readouts', async (t) => {
  const cases = [
    ['Input_Gain', 0.04, '0.0 dB'],
    ['Input_Gain', -0.04, '0.0 dB'],
    ['Output_Gain', 0.1, '+0.1 dB'],
    ['Output_Gain', -24, '-24.0 dB'],
    ['Stretch', 1, '1.00x'],
    ['Stretch', 1.167, '1.17x'],
    ['Grain_Size', 40, '40 ms'],
    ['Repitch', -12, '-12 st'],
    ['Fade', 5, '5 ms'],
    ['Tape_Mix', 1, '100%'],
    ['Tape_Drive', 0.3, '30'],
    ['Stop_Time', 4, '1/8'],
    ['Stop_Time', 12, '1/1'],
    ['Stop_Curve', 0.5, '0.50'],
    ['Volume', 0.85, '85 %'],
  ];
  for (const [name, v, text] of cases) {
    await t.test(`${name} ${v} reads ${text}`, async () => {
      await set(P(name), v);
      assert.equal(await readout(P(name)), text);
    });
  }
});

test('the knob strip shows cell round(n x 99)', async () => {
  const pos = async (path, v) => {
    await set(path, v);
    return page.evaluate((p) => document.querySelector(`[data-param="${p}"]`).style.backgroundPosition, path);
  };
  assert.equal(await pos(P('Volume'), 0), '0px 0%');
  assert.equal(await pos(P('Volume'), 1), '0px 100%');
  assert.match(await pos(P('Stretch'), 1), /^0px 44\.44/); // n 0.447: cell 44
});

test('Sync Stretch: labels, snapping on drag, no change to the value when switched', async (t) => {
  await set(P('Stretch'), 1.1);
  await set(P('Sync_Stretch'), 1);
  await t.test('readout follows the ratio the engine plays', async () => {
    const cases = [[1.1, '1/1'], [1.167, '1/1T'], [0.33, '1/4T'], [0.25, '1/4'], [4, '4/1']];
    for (const [v, label] of cases) {
      await set(P('Stretch'), v);
      assert.equal(await readout(P('Stretch')), label, String(v));
    }
  });
  await t.test('a drag steps through the twelve ratios only', async () => {
    await set(P('Stretch'), 0.25);
    await clearEvents(page);
    await drag(P('Stretch'), 160, { steps: 40 });
    const sent = (await paramEvents(page)).map(([, v]) => v);
    const ratios = [0.25, 0.33, 0.5, 0.67, 0.75, 1, 1.33, 1.5, 2, 2.67, 3, 4];
    assert.ok(sent.length >= 6);
    sent.forEach((v) => assert.ok(ratios.includes(v), `${v} is a synced ratio`));
    assert.equal(sent.at(-1), 4);
  });
  await t.test('switching Sync Stretch on the page redraws but never sends Stretch', async () => {
    await set(P('Stretch'), 1.167);
    await clearEvents(page);
    const { x, y } = await centreOf(page, ctl(P('Sync_Stretch')));
    await page.mouse.click(x, y);
    assert.deepEqual(await paramEvents(page), [[P('Sync_Stretch'), 0]]);
    assert.equal(await readout(P('Stretch')), '1.17x');
    assert.equal(await get(P('Stretch')), 1.167);
  });
});

test('the dragged knob glows while held', async () => {
  const { x, y } = await centreOf(page, ctl(P('Fade')));
  await page.mouse.move(x, y);
  await page.mouse.down();
  assert.equal(await page.evaluate(() => document.querySelector('[data-param="/Morvantine/Fade"]').classList.contains('dragging')), true);
  await page.mouse.up();
  assert.equal(await page.evaluate(() => document.querySelector('[data-param="/Morvantine/Fade"]').classList.contains('dragging')), false);
});

test('a window resize during a drag: the next step uses the new scale', async () => {
  await set(P('Volume'), 0);
  await clearEvents(page);
  const { x, y } = await centreOf(page, ctl(P('Volume')));
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.setViewportSize({ width: 2752, height: 1536 }); // uiScale 0.5 -> 1
  await page.waitForFunction(() => Math.abs(document.getElementById('stage').getBoundingClientRect().width - 2752) < 0.5);
  await page.mouse.move(x, y - 150, { steps: 5 }); // 150 design pixels now, half the range
  await page.mouse.up();
  await page.setViewportSize({ width: 1376, height: 768 });
  assert.equal(await get(P('Volume')), 0.5);
});
