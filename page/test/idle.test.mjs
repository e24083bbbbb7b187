// An open page that nobody touches: every frame or timer callback changes
// what is shown, nothing runs while the page is hidden, and the cat keeps
// its pace although it sleeps between its changes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage } from '../testkit/browser.mjs';
import { COUNT_CALLBACKS, HIDE, SHOW } from '../testkit/activity.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const counts = (page) => page.evaluate(() => ({ ...window.__idle }));
const since = (a, b) => Object.fromEntries(Object.keys(b).map((k) => [k, b[k] - a[k]]));

test('idle: no callback that changes nothing; hidden: no callback at all', async (t) => {
  const { page } = await openPage(browser, { initScripts: [COUNT_CALLBACKS] });
  // As the editor does with a silent output: one level, then nothing.
  await page.evaluate(() => window.setLevel(0));
  await page.waitForTimeout(300);
  for (const mode of ['idle', 'walk']) {
    await t.test(`cat: ${mode}`, async () => {
      await page.evaluate((m) => (m === 'idle' ? window.buddy.idle() : window.buddy.walk(-1)), mode);
      await page.waitForTimeout(200);
      const a = await counts(page);
      await page.waitForTimeout(1200);
      const d = since(a, await counts(page));
      assert.ok(d.timerChanged + d.rafChanged > 0, 'the cat still moves');
      assert.equal(d.timer - d.timerChanged, 0, 'timer callbacks that changed nothing');
      assert.equal(d.raf - d.rafChanged, 0, 'frames that changed nothing');
    });
  }
  await t.test('hidden, then shown again', async () => {
    await page.evaluate(HIDE);
    const a = await counts(page);
    await page.waitForTimeout(1000);
    const d = since(a, await counts(page));
    assert.deepEqual(d, { raf: 0, rafChanged: 0, timer: 0, timerChanged: 0 });
    await page.evaluate(SHOW);
    await page.waitForFunction(() => window.__idle.timerChanged + window.__idle.rafChanged > 0);
  });
  await page.close();
});

test('the idle pulse runs only while shown and stops at the first level', async () => {
  const { page } = await openPage(browser, { initScripts: [COUNT_CALLBACKS] });
  await page.evaluate(() => { window.buddy.idle(); window.buddy.fps(0); });
  await page.evaluate(HIDE);
  const a = await counts(page);
  await page.waitForTimeout(500);
  assert.equal(since(a, await counts(page)).raf, 0, 'no frame while hidden');
  await page.evaluate(SHOW);
  const b = await counts(page);
  await page.waitForTimeout(500);
  assert.ok(since(b, await counts(page)).raf > 5, 'the pulse runs again when shown');
  await page.evaluate(() => window.setLevel(0));
  await page.waitForTimeout(100);
  const c = await counts(page);
  await page.waitForTimeout(500);
  assert.equal(since(c, await counts(page)).raf, 0, 'no frame after the first level');
  await page.close();
});

// Under a fake clock: the cells and the walk keep the pace of a cat stepped
// on every display frame, at the smallest, the first and the largest window
// sizes (the smaller the window, the longer the cat may sleep); a stall
// moves it by 0.1 s of walking at most.
test('the cat keeps 6 and 8 cells a second, walks 36 design pixels a second and a stall moves it 0.1 s worth', async (t) => {
  for (const [width, height] of [[344, 192], [1376, 768], [2752, 1536]]) {
    await t.test(`${width} x ${height}`, async () => {
      const { page } = await openPage(browser, { width, height });
      await page.clock.install();
      await page.clock.pauseAt(Date.now() + 1000);
      const cat = () => page.evaluate(() => {
        const el = document.getElementById('buddy');
        return { x: parseFloat(el.style.left), pos: el.style.backgroundPosition };
      });
      const cellsIn = async (ms) => {
        let cells = 0;
        let last = (await cat()).pos;
        for (let t = 0; t < ms; t += 10) {
          await page.clock.runFor(10);
          const now = (await cat()).pos;
          if (now !== last) cells++;
          last = now;
        }
        return cells;
      };
      await page.evaluate(() => window.buddy.idle());
      await page.clock.runFor(50);
      const idleCells = await cellsIn(2000);
      assert.ok(Math.abs(idleCells - 12) <= 1, `idle: 6 cells a second, ${idleCells} in 2 s`);
      await page.evaluate(() => window.buddy.walk(-1));
      await page.clock.runFor(50);
      const x0 = (await cat()).x;
      const cells = await cellsIn(2000);
      const x1 = (await cat()).x;
      assert.ok(Math.abs(cells - 16) <= 1, `walk: 8 cells a second, ${cells} in 2 s`);
      assert.ok(Math.abs(x0 - x1 - 72) < 2, `walk: ${x0 - x1} design pixels in 2 s`);

      // A 3 s stall in the middle of a sleep: the wake-up after it steps 0.1 s.
      await page.clock.runFor(30);
      const before = (await cat()).x;
      await page.clock.fastForward(3000);
      const after = (await cat()).x;
      assert.ok(Math.abs(before - after - 3.6) < 1e-6, `a 3 s stall moved the cat ${before - after} design pixels`);
      await page.close();
    });
  }
});
