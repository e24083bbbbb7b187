// Pixel art: the cat's three strips, its head on the faceplate and the
// about terminal's portrait of Ebrelle. Drawn on coarse grids and written
// as runs of square pixels, so the pictures stay crisp at any scale.

import { PixelGrid, svgAsset } from './svg.mjs';
import { pngAsset } from './png.mjs';

const CAT = {
  fur: '#e8944a',
  stripe: '#b35d22',
  belly: '#f8dcb0',
  ear: '#ff9fb0',
  eye: '#7dff8a',
  nose: '#ff7f9a',
  line: '#2a1208',
};

export const CAT_GRID = 28; // cells of 28 x 28 pixels ...
export const CAT_PIXEL = 6; // ... of 6 x 6 design pixels: 168 x 168
const CAT_FRAMES = 9;

function catHead(g, hx, hy, { blink = 0, earFlick = 0 } = {}) {
  g.poly([[hx - 5, hy - 1], [hx - 4.5, hy - 7 - earFlick], [hx - 1, hy - 3]], CAT.fur);
  g.poly([[hx + 1, hy - 3], [hx + 4.5, hy - 7], [hx + 5, hy - 1]], CAT.fur);
  g.set(hx - 4, hy - 4 - earFlick, CAT.ear);
  g.set(hx + 3, hy - 4, CAT.ear);
  g.ellipse(hx, hy + 1, 5.6, 4.8, CAT.fur);
  g.rect(hx - 1, hy - 3, 1, 2, CAT.stripe);
  g.rect(hx + 1, hy - 3, 1, 2, CAT.stripe);
  g.ellipse(hx - 0.5, hy + 3, 2.6, 1.6, CAT.belly);
  if (blink >= 1) {
    g.rect(hx - 3, hy + 1, 2, 1, CAT.line);
    g.rect(hx + 1, hy + 1, 2, 1, CAT.line);
  } else {
    g.rect(hx - 3, hy, 2, 2, CAT.eye);
    g.rect(hx + 1, hy, 2, 2, CAT.eye);
    g.set(hx - 3, hy, CAT.line);
    g.set(hx + 1, hy, CAT.line);
    if (blink > 0) {
      g.rect(hx - 3, hy, 2, 1, CAT.fur);
      g.rect(hx + 1, hy, 2, 1, CAT.fur);
    }
  }
  g.set(hx - 1, hy + 2, CAT.nose);
  g.set(hx, hy + 2, CAT.nose);
}

// Sitting, facing left; the tail sways along the floor.
function sittingCat(k, { tailSwing = 1, blinkAt = [4], earAt = [] } = {}) {
  const g = new PixelGrid(CAT_GRID, CAT_GRID);
  const phase = (k / CAT_FRAMES) * Math.PI * 2;
  const tip = Math.round(Math.sin(phase) * 2 * tailSwing);
  // tail
  g.rect(19, 25, 5, 2, CAT.fur);
  g.rect(23, 23 + Math.min(tip, 1), 2, 3 - Math.min(tip, 1), CAT.fur);
  g.rect(24, 20 + tip, 2, 4, CAT.fur);
  g.set(25, 20 + tip, CAT.stripe);
  // haunch and chest
  g.ellipse(16, 21, 7, 6, CAT.fur);
  g.rect(16, 17, 1, 3, CAT.stripe);
  g.rect(19, 18, 1, 3, CAT.stripe);
  g.ellipse(10.5, 19, 4.5, 6.5, CAT.fur);
  g.ellipse(10, 20, 2.5, 4.5, CAT.belly);
  // front legs
  g.rect(8, 22, 2, 5, CAT.fur);
  g.rect(12, 22, 2, 5, CAT.fur);
  g.rect(8, 26, 2, 1, CAT.belly);
  g.rect(12, 26, 2, 1, CAT.belly);
  g.rect(16, 26, 4, 1, CAT.fur);
  const blink = blinkAt.includes(k) ? 1 : blinkAt.includes(k - 1) ? 0.5 : 0;
  catHead(g, 9, 11, { blink, earFlick: earAt.includes(k) ? 1 : 0 });
  g.outline(CAT.line);
  return g;
}

// Walking, facing left: legs in two diagonal pairs, a small bob.
function walkingCat(k) {
  const g = new PixelGrid(CAT_GRID, CAT_GRID);
  const phase = (k / CAT_FRAMES) * Math.PI * 2;
  const bob = Math.round(Math.sin(phase * 2) * 0.6);
  const leg = (x, off) => {
    const s = Math.sin(phase + off);
    const dx = Math.round(s * 1.6);
    const lift = Math.cos(phase + off) > 0.3 ? 1 : 0;
    g.rect(x + dx, 21 + bob, 2, 6 - lift, CAT.fur);
    g.rect(x + dx, 26 - lift, 2, 1, CAT.belly);
  };
  leg(20, Math.PI);
  leg(10, 0);
  // tail up
  const sway = Math.round(Math.sin(phase) * 1.2);
  g.rect(22, 15 + bob, 3, 2, CAT.fur);
  g.rect(24, 10 + bob, 2, 6, CAT.fur);
  g.rect(24 + sway, 7 + bob, 2, 4, CAT.fur);
  g.set(24 + sway, 7 + bob, CAT.stripe);
  g.ellipse(15.5, 18 + bob, 9, 4.6, CAT.fur);
  g.ellipse(14, 20 + bob, 6, 2, CAT.belly);
  [13, 16, 19].forEach((x) => g.rect(x, 14 + bob, 1, 3, CAT.stripe));
  leg(18, 0);
  leg(8, Math.PI);
  catHead(g, 6, 13 + bob);
  g.outline(CAT.line);
  return g;
}

function mirror(g) {
  const m = new PixelGrid(g.w, g.h);
  for (let y = 0; y < g.h; y++) for (let x = 0; x < g.w; x++) m.set(g.w - 1 - x, y, g.get(x, y));
  return m;
}

// A raster at the strip's design size: as SVG each strip was a thousand
// rectangles that the web engine keeps parsed and laid out for as long as
// the page lives, and the repeated pixels compress to a few kilobytes.
function strip(cellOf) {
  const cells = Array.from({ length: CAT_FRAMES }, (_, k) => cellOf(k));
  const cellSize = CAT_GRID * CAT_PIXEL;
  return pngAsset(cellSize * CAT_FRAMES, cellSize, (x, y) =>
    cells[Math.floor(x / cellSize)].get(Math.floor((x % cellSize) / CAT_PIXEL), Math.floor(y / CAT_PIXEL)));
}

export function catIdleStrip() {
  return strip((k) => sittingCat(k, { blinkAt: [5] }));
}

// The second idle faces right: a slower tail, a slow blink and an ear flick.
export function catIdle2Strip() {
  return strip((k) => mirror(sittingCat(k, { tailSwing: 0.6, blinkAt: [3, 4, 5], earAt: [7, 8] })));
}

export function catWalkStrip() {
  return strip(walkingCat);
}

// The cat's head alone, for the faceplate beside the Stretch bay's title.
export function catHeadSvg(x, y, pixel) {
  const g = new PixelGrid(13, 12);
  catHead(g, 6, 6);
  g.outline(CAT.line);
  return g.toSvg(pixel, x, y);
}

// ---- About portrait: 48 x 44 pixels of 4 x 4 = 192 x 176 ----

export function aboutPortrait() {
  const W = 48;
  const H = 44;
  const g = new PixelGrid(W, H);
  const bands = ['#1b0f2a', '#21123a', '#281649', '#301a56', '#3a1f66'];
  for (let y = 0; y < H; y++) g.rect(0, y, W, 1, bands[Math.min(bands.length - 1, Math.floor((y / H) * bands.length))]);
  // scan glow behind the head
  g.ellipse(24, 20, 20, 18, '#46207a');
  // hoodie
  g.ellipse(24, 47, 19, 10, '#262231');
  g.rect(21, 36, 6, 3, '#3e3850');
  g.rect(20, 38, 1, 5, '#c9c2d8');
  g.rect(27, 38, 1, 5, '#c9c2d8');
  // hair
  g.ellipse(24, 20, 15, 15, '#3a1d4d');
  g.rect(9, 20, 30, 17, '#3a1d4d');
  g.rect(9, 33, 4, 5, '#230f31');
  g.rect(35, 33, 4, 5, '#230f31');
  // neck and face
  g.rect(21, 32, 6, 4, '#dcae99');
  g.ellipse(24, 23, 10.5, 11, '#f3d5c3');
  g.rect(15, 30, 1, 1, '#dcae99');
  g.rect(32, 30, 1, 1, '#dcae99');
  // fringe
  g.poly([[12, 22], [13, 11], [20, 6.5], [28, 6.5], [35, 11], [36, 22], [33, 15], [31, 19], [29, 14], [26, 18], [24, 13], [21, 18], [19, 14], [17, 19], [15, 15]], '#3a1d4d');
  g.rect(18, 8, 8, 1, '#5d3379');
  g.rect(16, 9, 3, 1, '#5d3379');
  // eyes
  [[18, 23], [27, 23]].forEach(([x, y]) => {
    g.rect(x, y, 3, 4, '#1a0f14');
    g.rect(x, y + 2, 3, 2, '#6b3a8c');
    g.set(x, y, '#ffffff');
  });
  g.rect(18, 21, 3, 1, '#230f31');
  g.rect(27, 21, 3, 1, '#230f31');
  // blush and mouth
  g.rect(15, 28, 3, 1, '#ff8fa3');
  g.rect(30, 28, 3, 1, '#ff8fa3');
  g.rect(23, 30, 3, 1, '#8a3a48');
  g.set(22, 29, '#8a3a48');
  g.set(26, 29, '#8a3a48');
  // headphones
  for (let x = 12; x <= 36; x++) {
    const y = Math.round(9 - Math.sqrt(Math.max(0, 144 - (x - 24) * (x - 24))) * 0.55);
    g.rect(x, y, 1, 2, '#17161a');
  }
  g.rect(8, 19, 5, 9, '#17161a');
  g.rect(35, 19, 5, 9, '#17161a');
  g.rect(9, 21, 1, 5, '#7ff0e0');
  g.rect(38, 21, 1, 5, '#7ff0e0');
  return svgAsset(192, 176, g.toSvg(4));
}
