// The pictures' lettering, drawn as outlines at build time, against the
// same words drawn by the browser in the loaded font.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launch } from '../testkit/browser.mjs';
import { textOutline, layoutText, FONT_FILE } from '../art/glyphs.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

test('outlines cover the same pixels as the font', async (t) => {
  const page = await browser.context.newPage();
  await page.setContent('<canvas width="1400" height="220"></canvas>');
  await page.evaluate(async (font) => {
    const face = new FontFace('VT323', `url(data:font/woff2;base64,${font})`);
    document.fonts.add(await face.load());
  }, readFileSync(FONT_FILE).toString('base64'));
  const cases = [
    { words: 'MORVANTINE', size: 150, spacing: 6, anchor: 'middle' },
    { words: 'THSL · MVT-279', size: 60, spacing: 6, anchor: 'start' },
    { words: 'OUTPUT & MUTE', size: 80, spacing: 4, anchor: 'end' },
    { words: 'ebrelle VOL.2 C60', size: 90, spacing: 0, anchor: 'start' },
  ];
  for (const c of cases) {
    await t.test(c.words, async () => {
      const x = 20;
      const d = textOutline(x, 170, c.words, { size: c.size, spacing: c.spacing });
      const r = await page.evaluate(({ c, x, d }) => {
        const canvas = document.querySelector('canvas');
        const g = canvas.getContext('2d', { willReadFrequently: true });
        const ink = (draw) => {
          g.clearRect(0, 0, canvas.width, canvas.height);
          draw();
          const px = g.getImageData(0, 0, canvas.width, canvas.height).data;
          const on = new Uint8Array(px.length / 4);
          for (let i = 0; i < on.length; i++) on[i] = px[4 * i + 3] > 127 ? 1 : 0;
          return on;
        };
        const byFont = ink(() => {
          g.font = `${c.size}px VT323`;
          g.letterSpacing = `${c.spacing}px`;
          g.fillText(c.words, x, 170);
        });
        const byOutline = ink(() => g.fill(new Path2D(d)));
        let both = 0; let either = 0;
        for (let i = 0; i < byFont.length; i++) {
          both += byFont[i] & byOutline[i];
          either += byFont[i] | byOutline[i];
        }
        return { both, either };
      }, { c, x, d });
      assert.ok(r.either > 1000, 'the words are drawn');
      assert.ok(r.both / r.either > 0.95, `overlap ${(r.both / r.either).toFixed(3)}`);
    });
  }
  await page.close();
});

test('anchors place the words where SVG text puts them', async () => {
  const page = await browser.context.newPage();
  await page.setContent('<svg width="1400" height="200"></svg>');
  await page.evaluate(async (font) => {
    const face = new FontFace('VT323', `url(data:font/woff2;base64,${font})`);
    document.fonts.add(await face.load());
  }, readFileSync(FONT_FILE).toString('base64'));
  for (const anchor of ['start', 'middle', 'end']) {
    const opts = { size: 80, spacing: 8, anchor };
    const svgStart = await page.evaluate(({ opts }) => {
      const t = document.createElementNS('http://www.w3.org/2000/svg', 'text');
      t.setAttribute('x', '700');
      t.setAttribute('y', '150');
      t.setAttribute('style', `font: ${opts.size}px VT323; letter-spacing: ${opts.spacing}px`);
      t.setAttribute('text-anchor', opts.anchor);
      t.textContent = 'SAMP-ULATION';
      document.querySelector('svg').replaceChildren(t);
      return t.getStartPositionOfChar(0).x;
    }, { opts });
    const ours = layoutText(700, 'SAMP-ULATION', opts).start;
    assert.ok(Math.abs(ours - svgStart) < 0.05, `${anchor}: ${ours} against ${svgStart}`);
  }
  await page.close();
});

test('a sign the font lacks stops the build', () => {
  assert.throws(() => textOutline(0, 0, '\u4e2d', { size: 10 }), /no sign/);
});
