// Toggles, momentary buttons, Mute, segmented controls, the tape machine
// menu with its variants, the device list with its rate buttons, and the
// about terminal's opening and closing.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, clearEvents, paramEvents, centreOf, ctl, P } from '../testkit/browser.mjs';

let browser;
let page;
let cdp;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser));
  cdp = await page.context().newCDPSession(page);
});
after(async () => { await browser.close(); });

const set = (path, v) => page.evaluate(([p, x]) => window.setParam(p, x), [path, v]);
const get = (path) => page.evaluate((p) => window.getParam(p), path);
const has = (sel, cls) => page.evaluate(([s, c]) => document.querySelector(s).classList.contains(c), [sel, cls]);
const text = (sel) => page.evaluate((s) => document.querySelector(s).textContent, sel);
const texts = (sel) => page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent), sel);
const clickAt = async (sel) => { const { x, y } = await centreOf(page, sel); await page.mouse.click(x, y); };

// Touch points through the DevTools protocol: real pointer events with
// their own pointer ids, so two fingers can act at once.
const touches = new Map();
// A point missing from a touchMove is released; touchEnd releases the last.
async function touch(type, id, sel) {
  if (type === 'touchStart') touches.set(id, await centreOf(page, sel));
  else touches.delete(id);
  const points = [...touches.entries()].map(([i, p]) => ({ x: p.x, y: p.y, id: i }));
  if (type === 'touchStart') await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  else if (points.length) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points });
  else await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

beforeEach(async () => {
  await page.keyboard.press('Escape');
  await clearEvents(page);
});

test('toggles: a click flips the value; the state text follows', async (t) => {
  const cases = [
    ['Sync_Stretch', 'ON', 'OFF'],
    ['Stretch_Latch', 'LATCH', 'LATCH'],
    ['Loop', 'LOOP', 'LOOP'],
    ['Latch', 'LATCH', 'LATCH'],
  ];
  for (const [name, onText, offText] of cases) {
    await t.test(name, async () => {
      await set(P(name), 0);
      await clearEvents(page);
      const state = `[data-for="${P(name)}"]`;
      assert.equal(await text(state), offText);
      assert.equal(await has(state, 'lit'), false);
      await clickAt(ctl(P(name)));
      assert.equal(await text(state), onText);
      assert.equal(await has(state, 'lit'), true);
      await clickAt(ctl(P(name)));
      assert.deepEqual(await paramEvents(page), [[P(name), 1], [P(name), 0]]);
    });
  }
});

test('Mute panel: LIVE / MUTED and the muted face', async () => {
  await set(P('Mute'), 0);
  assert.deepEqual([await text('#mute .big'), await text('#mute .line')], ['LIVE', 'OUTPUT ON']);
  await clickAt('#mute');
  assert.deepEqual([await text('#mute .big'), await text('#mute .line')], ['MUTED', 'OUTPUT OFF']);
  assert.equal(await has('#face-mute', 'on'), true);
  await clickAt('#mute');
  assert.equal(await has('#face-mute', 'on'), false);
  assert.deepEqual(await paramEvents(page), [[P('Mute'), 1], [P('Mute'), 0]]);
});

test('momentary buttons send 1 while held and 0 on release', async (t) => {
  for (const [name, sel, cls] of [['Tape_Stop', '#tapestop', 'down'], ['Stretch_On', '#stretch-btn', 'on']]) {
    await t.test(name, async () => {
      const { x, y } = await centreOf(page, sel);
      await page.mouse.move(x, y);
      await page.mouse.down();
      assert.equal(await has(sel, cls), true);
      assert.deepEqual(await paramEvents(page), [[P(name), 1]]);
      await page.mouse.move(x + 300, y + 200); // slides off: the hold stays captured
      await page.mouse.up();
      assert.equal(await has(sel, cls), false);
      assert.deepEqual(await paramEvents(page), [[P(name), 1], [P(name), 0]]);
    });
  }
});

test('latched momentary: press and release leaves the light on until the next press', async (t) => {
  for (const [name, latch, sel, cls, face] of [
    ['Tape_Stop', 'Latch', '#tapestop', 'down', '#face-stop'],
    ['Stretch_On', 'Stretch_Latch', '#stretch-btn', 'on', '#face-grin'],
  ]) {
    await t.test(name, async () => {
      await set(P(latch), 1);
      await clearEvents(page);
      await clickAt(sel);
      assert.equal(await has(sel, cls), true, 'latched on');
      assert.equal(await has(face, 'on'), true);
      await clickAt(sel);
      assert.equal(await has(sel, cls), false, 'latched off');
      await clickAt(sel);
      assert.equal(await has(sel, cls), true);
      // Latch off (here from the editor) puts the light out.
      await set(P(latch), 0);
      assert.equal(await has(sel, cls), false);
      assert.deepEqual(await paramEvents(page), [
        [P(name), 1], [P(name), 0], [P(name), 1], [P(name), 0], [P(name), 1], [P(name), 0],
      ]);
    });
  }
});

test('two fingers on Tape Stop: one 1 at the first press, one 0 at the last release', async () => {
  await set(P('Latch'), 1);
  await clearEvents(page);
  await touch('touchStart', 1, '#tapestop');
  await touch('touchStart', 2, '#tapestop');
  assert.deepEqual(await paramEvents(page), [[P('Tape_Stop'), 1]]);
  await touch('touchEnd', 1);
  assert.deepEqual(await paramEvents(page), [[P('Tape_Stop'), 1]]);
  assert.equal(await has('#tapestop', 'down'), true);
  await touch('touchEnd', 2);
  assert.deepEqual(await paramEvents(page), [[P('Tape_Stop'), 1], [P('Tape_Stop'), 0]]);
  assert.equal(await has('#tapestop', 'down'), true, 'the second finger did not flip the latch light');
  await set(P('Latch'), 0);
  assert.equal(await has('#tapestop', 'down'), false);
});

test('a value from the editor redraws a momentary button but never flips its light', async () => {
  await set(P('Latch'), 1);
  await set(P('Tape_Stop'), 1);
  assert.equal(await has('#tapestop', 'down'), true);
  await set(P('Tape_Stop'), 0);
  assert.equal(await has('#tapestop', 'down'), false);
  await set(P('Latch'), 0);
  assert.deepEqual(await paramEvents(page), []);
});

test('segmented Mode', async () => {
  await set(P('Mode'), 0);
  await clickAt(`${ctl(P('Mode'))} button[data-i="1"]`);
  assert.deepEqual(await texts(`${ctl(P('Mode'))} button.sel`), ['Melodic']);
  await clickAt(`${ctl(P('Mode'))} button[data-i="1"]`);
  assert.deepEqual(await paramEvents(page), [[P('Mode'), 1]]);
});

test('tape machine menu: machine first, then its default variant', async (t) => {
  const pick = async (i) => {
    await clickAt('#tapemachine .menu-btn');
    assert.equal(await has('#tapemachine', 'open'), true);
    await clickAt(`#tapemachine .menu-item[data-i="${i}"]`);
    assert.equal(await has('#tapemachine', 'open'), false);
  };
  const cases = [
    // from machine, from variant, pick, expected messages
    [3, 0, 10, [['Tape_Machine', 10], ['Tape_Variant', 3]]],
    [3, 0, 0, [['Tape_Machine', 0], ['Tape_Variant', 1]]],
    [3, 1, 3, [['Tape_Variant', 0]]],
    [3, 0, 3, []],
    [3, 0, 4, [['Tape_Machine', 4]]],
  ];
  for (const [fromM, fromV, to, want] of cases) {
    await t.test(`from ${fromM}/${fromV} pick ${to}`, async () => {
      await set(P('Tape_Machine'), fromM);
      await set(P('Tape_Variant'), fromV);
      await clearEvents(page);
      await pick(to);
      assert.deepEqual(await paramEvents(page), want.map(([n, v]) => [P(n), v]));
    });
  }
  await t.test('variant buttons of Portable Reel', async () => {
    await set(P('Tape_Machine'), 10);
    await set(P('Tape_Variant'), 3);
    assert.deepEqual(await texts('#tapevar .unit'), ['IPS']);
    assert.deepEqual(await texts('#tapevar button'), ['15/16', '1-7/8', '3¾', '7½']);
    assert.deepEqual(await texts('#tapevar button.sel'), ['7½']);
    const right = await page.evaluate(() => document.getElementById('tapevar').getBoundingClientRect().right);
    const menuRight = await page.evaluate(() => document.getElementById('tapemachine').getBoundingClientRect().right);
    assert.ok(Math.abs(right - menuRight) < 0.6, 'the variant row ends at the menu edge');
    await clearEvents(page);
    await clickAt('#tapevar button[data-j="1"]');
    assert.deepEqual(await paramEvents(page), [[P('Tape_Variant'), 1]]);
    await set(P('Tape_Machine'), 11);
    assert.deepEqual(await texts('#tapevar button'), [], 'one variant: no buttons');
  });
  await t.test('a click elsewhere or Escape closes the list', async () => {
    await clickAt('#tapemachine .menu-btn');
    await page.mouse.click(5, 5);
    assert.equal(await has('#tapemachine', 'open'), false);
    await clickAt('#tapemachine .menu-btn');
    await page.keyboard.press('Escape');
    assert.equal(await has('#tapemachine', 'open'), false);
    await clickAt('#tapemachine .menu-btn');
    await clickAt('#tapemachine .menu-btn');
    assert.equal(await has('#tapemachine', 'open'), false, 'a second click on the button closes it');
  });
});

test('device list and rate buttons', async (t) => {
  await t.test('a row click sets Device', async () => {
    await set(P('Device'), 0);
    await clearEvents(page);
    await clickAt('.dev[data-i="3"]');
    assert.deepEqual(await paramEvents(page), [[P('Device'), 3]]);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.dev.sel')].map((r) => r.dataset.i)), ['3']);
  });
  await t.test('a rate button sends the rate, then the device', async () => {
    await set(P('Device'), 0);
    await set(P('Amiga_Rate'), 0);
    await clearEvents(page);
    await clickAt('.dev[data-i="7"] .rate[data-k="1"]');
    assert.deepEqual(await paramEvents(page), [[P('Amiga_Rate'), 1], [P('Device'), 7]]);
    const lit = await page.evaluate(() => [...document.querySelectorAll('.rate.lit[data-rp="/Morvantine/Amiga_Rate"]')].map((b) => b.closest('.dev').dataset.i + ':' + b.dataset.k));
    assert.deepEqual(lit, ['6:1', '7:1', '8:1']);
  });
  await t.test('S1000 rate on its own row', async () => {
    await set(P('Device'), 1);
    await set(P('S1000_Rate'), 0);
    await clearEvents(page);
    await clickAt('.dev[data-i="1"] .rate[data-k="1"]');
    assert.deepEqual(await paramEvents(page), [[P('S1000_Rate'), 1]]);
    assert.deepEqual(await texts('.dev[data-i="1"] .rate'), ['44.1K', '22K']);
  });
  await t.test('rows are not buttons, rate buttons are', async () => {
    const r = await page.evaluate(() => ({
      rowTags: [...new Set([...document.querySelectorAll('.dev')].map((e) => e.tagName))],
      nested: document.querySelectorAll('button button, button [role="button"]').length,
    }));
    assert.deepEqual(r, { rowTags: ['DIV'], nested: 0 });
  });
  await t.test('Amiga clock and model relabel the Amiga rows', async () => {
    await set(P('Amiga_Clock'), 0);
    await set(P('Amiga_Model'), 0);
    assert.deepEqual(await texts('.dev[data-i="6"] .rate'), ['28.6K', '16.6K', '8.3K']);
    assert.deepEqual(await texts('.dev.amiga .name'), ['A500', 'A500 + LED', 'A500 14-bit']);
    await set(P('Amiga_Clock'), 1);
    await set(P('Amiga_Model'), 1);
    assert.deepEqual(await texts('.dev[data-i="8"] .rate'), ['28.9K', '16.7K', '8.4K']);
    assert.deepEqual(await texts('.dev.amiga .name'), ['A1200', 'A1200 + LED', 'A1200 14-bit']);
    const title = await page.evaluate(() => document.querySelector('.dev[data-i="6"] .rate[data-k="0"]').title);
    assert.equal(title, '28,867 Hz (NTSC) — Paula at full speed (period 124)');
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.dev .name')).textTransform), 'uppercase');
  });
});

test('about terminal: opens from the title, holds the Amiga options, closes with a smile', async () => {
  await set(P('Amiga_Model'), 0);
  await clickAt('#title-hit');
  assert.equal(await has('#about', 'open'), true);
  await page.waitForFunction(() => document.getElementById('typed').textContent.length > 10);
  await clickAt(`${ctl(P('Amiga_Model'))} button[data-i="1"]`);
  assert.equal(await has('#about', 'open'), true, 'a click on an option keeps it open');
  assert.deepEqual(await paramEvents(page), [[P('Amiga_Model'), 1]]);
  await clickAt('.term-amiga span');
  assert.equal(await has('#about', 'open'), false);
  assert.equal(await has('#face-smile', 'on'), true);
  await clickAt('#title-hit');
  await page.keyboard.press('Escape');
  assert.equal(await has('#about', 'open'), false);
  const link = await page.evaluate(() => { const a = document.querySelector('#about a'); return [a.href, a.rel]; });
  assert.deepEqual(link, ['https://example.com/', 'noopener noreferrer']);
});

test('the cassette toggles the bun only inside its outline', async () => {
  const box = await page.locator('#tape-art').boundingBox();
  const s = box.width / 423;
  await page.mouse.click(box.x + 5 * s, box.y + 5 * s); // outside the polygon
  assert.equal(await has('#face-bun', 'on'), false);
  await page.mouse.click(box.x + 200 * s, box.y + 180 * s);
  assert.equal(await has('#face-bun', 'on'), true);
  await page.mouse.click(box.x + 200 * s, box.y + 180 * s);
  assert.equal(await has('#face-bun', 'on'), false);
});
