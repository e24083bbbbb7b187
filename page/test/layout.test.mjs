// The stage: scaling into the window, what lies at each control's centre,
// and a page that asks the network for nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, events, repoRoot, PAGE_URL } from '../testkit/browser.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const close = (a, b, eps = 0.01) => Math.abs(a - b) <= eps;

test('the stage scales as one block and is centred', async (t) => {
  const cases = [
    { width: 1376, height: 768, scale: 0.5 },
    { width: 2000, height: 800, scale: 800 / 1536 },
    { width: 3440, height: 1920, scale: 1.25 },
    { width: 800, height: 800, scale: 800 / 2752 },
  ];
  for (const c of cases) {
    await t.test(`${c.width} x ${c.height}`, async () => {
      const { page } = await openPage(browser, { width: c.width, height: c.height });
      const r = await page.evaluate(() => {
        const s = document.getElementById('stage').getBoundingClientRect();
        return {
          x: s.x, y: s.y, w: s.width, h: s.height,
          scrollW: document.documentElement.scrollWidth, scrollH: document.documentElement.scrollHeight,
          layoutW: document.getElementById('stage').offsetWidth,
        };
      });
      assert.ok(close(r.w, 2752 * c.scale), `width ${r.w}`);
      assert.ok(close(r.h, 1536 * c.scale), `height ${r.h}`);
      assert.ok(close(r.x, (c.width - r.w) / 2, 0.51), `left ${r.x}`);
      assert.ok(close(r.y, (c.height - r.h) / 2, 0.51), `top ${r.y}`);
      assert.equal(r.layoutW, 2752, 'layout size stays the design size');
      assert.ok(r.scrollW <= c.width && r.scrollH <= c.height, 'nothing scrolls');
      await page.close();
    });
  }
});

test('resizing the window refits the stage', async () => {
  const { page } = await openPage(browser);
  await page.setViewportSize({ width: 2752, height: 1536 });
  await page.waitForFunction(() => Math.abs(document.getElementById('stage').getBoundingClientRect().width - 2752) < 0.5);
  await page.close();
});

// One point per control element: the element found there must be the
// control itself or something inside it.
test('the element at each control centre is that control', async () => {
  const { page } = await openPage(browser);
  const misses = await page.evaluate(() => {
    const out = [];
    const probe = (el, label) => {
      const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      if (!hit || !el.contains(hit)) out.push(label + ' -> ' + (hit && (hit.id || hit.className)));
    };
    const about = document.getElementById('about');
    const inAbout = (el) => about.contains(el);
    const controls = [...document.querySelectorAll('[data-param]')];
    controls.filter((el) => !inAbout(el)).forEach((el) => probe(el, el.getAttribute('data-param')));
    document.querySelectorAll('.dev, .rate, #tapevar button, #title-hit').forEach((el) => probe(el, el.id || el.className));
    // With the about terminal open, it covers the stage and holds the Amiga options.
    about.classList.add('open');
    controls.filter(inAbout).forEach((el) => probe(el, el.getAttribute('data-param')));
    const knob = document.querySelector('[data-param="/Morvantine/Stretch"]').getBoundingClientRect();
    const over = document.elementFromPoint(knob.x + knob.width / 2, knob.y + knob.height / 2);
    if (!about.contains(over)) out.push('the open terminal does not cover the stage');
    about.classList.remove('open');
    return out;
  });
  assert.deepEqual(misses, []);
  await page.close();
});

test('controls sit where the layout puts them', async () => {
  const { page } = await openPage(browser, { width: 2752, height: 1536 });
  const boxes = await page.evaluate(() => {
    const at = (sel) => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2), Math.round(r.width), Math.round(r.height)];
    };
    const rows = [...document.querySelectorAll('.dev')].map((r) => Math.round(r.getBoundingClientRect().y));
    return {
      inputGain: at('[data-param="/Morvantine/Input_Gain"]'),
      stretch: at('[data-param="/Morvantine/Stretch"]'),
      stretchOn: at('[data-param="/Morvantine/Stretch_On"]'),
      tapeStop: at('[data-param="/Morvantine/Tape_Stop"]'),
      mute: at('[data-param="/Morvantine/Mute"]'),
      hearts: at('#hearts'),
      variantsRight: Math.round(document.getElementById('tapevar').getBoundingClientRect().right),
      rows,
    };
  });
  assert.deepEqual(boxes.inputGain, [205, 303, 118, 118]);
  assert.deepEqual(boxes.stretch, [956, 629, 196, 196]);
  assert.deepEqual(boxes.stretchOn, [1074, 1151, 158, 158]);
  assert.deepEqual(boxes.tapeStop, [1758, 1148, 392, 129]);
  assert.deepEqual(boxes.mute, [2540, 1092, 234, 239]);
  assert.deepEqual(boxes.hearts, [2555, 563, 242, 36]);
  assert.equal(boxes.variantsRight, 2025);
  assert.deepEqual(boxes.rows, [425, 528, 631, 734, 837, 940, 1080, 1195, 1310]);
  await page.close();
});

test('load: no request but the page, no script error, one uiReady; screenshot', async () => {
  const { page, requests, errors } = await openPage(browser, { hideSplash: false });
  await page.waitForTimeout(300);
  assert.deepEqual(requests, [PAGE_URL]);
  assert.deepEqual(errors, []);
  const ids = (await events(page)).map(([id]) => id);
  assert.deepEqual(ids, ['uiReady']);
  const usesStorage = await page.evaluate(() => localStorage.length + sessionStorage.length);
  assert.equal(usesStorage, 0);
  await page.evaluate(() => window.setSplash(false));
  await page.evaluate(() => window.setLevel(0.5));
  const dir = join(repoRoot, 'build-page', 'artifacts');
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: join(dir, 'faceplate-1376x768.png') });
  await page.close();
});

// The first frames are held back for a second, as on a slow first opening:
// the splash must still show for its whole 4 s from the first painted frame.
const SLOW_FIRST_PAINT = `
  window.__firstFrameAt = null;
  const raf = window.requestAnimationFrame.bind(window);
  const painting = new Promise((resolve) => setTimeout(resolve, 1000));
  window.requestAnimationFrame = (cb) => {
    painting.then(() => raf((t) => {
      if (window.__firstFrameAt === null) window.__firstFrameAt = performance.now();
      cb(t);
    }));
    return 0;
  };
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => {
      const s = document.getElementById('loading');
      if (s && s.classList.contains('fade') && !window.__fadeAt) window.__fadeAt = performance.now();
    }).observe(document.getElementById('loading'), { attributes: true });
  });
`;

test('the splash shows 4 s from the first painted frame, then fades and goes', async () => {
  const { page } = await openPage(browser, { hideSplash: false, initScripts: [SLOW_FIRST_PAINT] });
  const shownAtStart = await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display !== 'none');
  assert.ok(shownAtStart);
  await page.waitForFunction(() => !document.getElementById('loading'), null, { timeout: 9000 });
  const { firstFrameAt, fadeAt } = await page.evaluate(() => ({ firstFrameAt: window.__firstFrameAt, fadeAt: window.__fadeAt }));
  assert.ok(firstFrameAt >= 1000, `first frame at ${firstFrameAt}`);
  const shown = fadeAt - firstFrameAt;
  assert.ok(shown >= 4000 && shown < 4400, `shown ${shown} ms from the first frame`);
  await page.close();
});

test('a right click opens no context menu', async () => {
  const { page } = await openPage(browser);
  const prevented = await page.evaluate(() => {
    const ev = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.querySelector('#stage').dispatchEvent(ev);
    return ev.defaultPrevented;
  });
  assert.equal(prevented, true);
  await page.close();
});
