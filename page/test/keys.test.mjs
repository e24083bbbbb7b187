// Keys belong to the host (Space starts its transport) except Escape while
// the page has a list or its terminal open. The page says which keys it took
// only by preventing their default: the native side passes the rest on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, clearEvents, paramEvents, centreOf, ctl, P } from '../testkit/browser.mjs';

let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser));
  // Listens last, on the window: sees what the page did with each key.
  await page.evaluate(() => {
    window.__keys = [];
    window.addEventListener('keydown', (e) => window.__keys.push([e.key, e.defaultPrevented]));
    window.addEventListener('keyup', (e) => { if (e.defaultPrevented) window.__keys.push([e.key, 'keyup taken']); });
  });
});
after(async () => { await browser.close(); });

const clickAt = async (sel) => { const { x, y } = await centreOf(page, sel); await page.mouse.click(x, y); };
const take = (name) => page.evaluate((n) => window[n].splice(0), name);
const isOpen = (sel) => page.evaluate((s) => document.querySelector(s).classList.contains('open'), sel);

test('after a click on any control, other keys are neither taken nor turned into clicks', async (t) => {
  const targets = [
    ctl(P('Volume')),
    `${ctl(P('Mode'))} button[data-i="1"]`,
    '#devices .dev[data-i="2"]',
    '#devices .rate',
    ctl(P('Mute')),
    `${ctl(P('Loop'))}`,
  ];
  const keys = [' ', 'Enter', 'ArrowUp', 'a', 'Escape'];
  for (const target of targets) {
    await t.test(target, async () => {
      await clickAt(target);
      await clearEvents(page);
      await take('__keys');
      for (const k of keys) await page.keyboard.press(k);
      assert.deepEqual(await take('__keys'), keys.map((k) => [k, false]));
      assert.deepEqual(await paramEvents(page), [], 'no key acted on a control');
      assert.equal(await page.evaluate(() => document.activeElement === document.body), true, 'nothing keeps the focus');
    });
  }
});

test('Escape is the page\'s while a list or the terminal is open', async (t) => {
  const cases = [
    { name: 'machine list', open: '#tapemachine .menu-btn', sel: '#tapemachine' },
    { name: 'about terminal', open: '#title-hit', sel: '#about' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await take('__keys');
      await clickAt(c.open);
      assert.equal(await isOpen(c.sel), true);
      await page.keyboard.press(' ');
      await page.keyboard.press('Escape');
      assert.equal(await isOpen(c.sel), false);
      await page.keyboard.press('Escape');
      // Space goes on to the host even while something is open; a key
      // release is never taken, so no press the host saw is left held.
      assert.deepEqual(await take('__keys'), [[' ', false], ['Escape', true], ['Escape', false]]);
    });
  }
  await t.test('a click elsewhere closes the list and Escape is the host\'s again', async () => {
    await clickAt('#tapemachine .menu-btn');
    await page.mouse.click(5, 5);
    assert.equal(await isOpen('#tapemachine'), false);
    await take('__keys');
    await page.keyboard.press('Escape');
    assert.deepEqual(await take('__keys'), [['Escape', false]]);
  });
});
