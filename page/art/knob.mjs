// The knob strip: 100 cells of 128 x 128 stacked top to bottom. The
// pointer sweeps 300 degrees, from the lower left (cell 0, minimum) over
// the top to the lower right (cell 99, maximum).

import { svgAsset, circle, path, line, group, radialGradient, linearGradient, r2 } from './svg.mjs';

export const KNOB_CELL = 128;
export const KNOB_CELLS = 100;
const C = KNOB_CELL / 2;
const SWEEP = 300;

function polar(r, deg) {
  const a = (deg * Math.PI) / 180;
  return [C + r * Math.sin(a), C - r * Math.cos(a)];
}

function arc(r, from, to) {
  const [x1, y1] = polar(r, from);
  const [x2, y2] = polar(r, to);
  const large = to - from > 180 ? 1 : 0;
  return `M${r2(x1)} ${r2(y1)}A${r} ${r} 0 ${large} 1 ${r2(x2)} ${r2(y2)}`;
}

function knobBody() {
  let ticks = '';
  for (let i = 0; i <= 10; i++) {
    const deg = -SWEEP / 2 + (SWEEP * i) / 10;
    const [x1, y1] = polar(58, deg);
    const [x2, y2] = polar(i % 5 === 0 ? 63 : 61.5, deg);
    ticks += line(x1, y1, x2, y2, { stroke: i % 5 === 0 ? '#d8cdb6' : '#8a7f6c', 'stroke-width': i % 5 === 0 ? 2.2 : 1.6, 'stroke-linecap': 'round' });
  }
  let knurl = '';
  for (let i = 0; i < 48; i++) {
    const [x1, y1] = polar(43, i * 7.5);
    const [x2, y2] = polar(47, i * 7.5);
    knurl += line(x1, y1, x2, y2, { stroke: '#050505', 'stroke-width': 1.4, 'stroke-opacity': 0.7 });
  }
  return (
    ticks +
    path(arc(53, -SWEEP / 2, SWEEP / 2), { fill: 'none', stroke: '#0b0908', 'stroke-width': 5, 'stroke-linecap': 'round' }) +
    circle(C, C + 2, 48, { fill: '#000', 'fill-opacity': 0.45 }) +
    circle(C, C, 47, { fill: 'url(#kSkirt)', stroke: '#000', 'stroke-width': 1.5 }) +
    knurl +
    circle(C, C, 40, { fill: 'url(#kCap)', stroke: '#0a0a0a', 'stroke-width': 1 }) +
    circle(C, C, 38.5, { fill: 'none', stroke: '#fff', 'stroke-opacity': 0.12, 'stroke-width': 1 }) +
    circle(C, C, 30, { fill: 'url(#kDish)' })
  );
}

export function knobStrip() {
  const defs =
    '<defs>' +
    linearGradient('kSkirt', [[0, '#4a4541'], [0.5, '#24211f'], [1, '#0e0d0c']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    radialGradient('kCap', [[0, '#6c6660'], [0.6, '#3a3632'], [1, '#1d1b19']], { cx: 0.38, cy: 0.3, r: 0.8 }) +
    radialGradient('kDish', [[0, '#000', 0], [0.8, '#000', 0.08], [1, '#000', 0.3]]) +
    `<g id="kBody">${knobBody()}</g>` +
    '</defs>';
  let cells = '';
  for (let k = 0; k < KNOB_CELLS; k++) {
    const deg = -SWEEP / 2 + (SWEEP * k) / (KNOB_CELLS - 1);
    const [px1, py1] = polar(12, deg);
    const [px2, py2] = polar(37, deg);
    const lit = k > 0 ? path(arc(53, -SWEEP / 2, deg), { fill: 'none', stroke: '#ffc861', 'stroke-width': 3, 'stroke-linecap': 'round', 'stroke-opacity': 0.9 }) : '';
    cells += group(
      '<use href="#kBody"/>' + lit +
      line(px1, py1, px2, py2, { stroke: '#000', 'stroke-opacity': 0.5, 'stroke-width': 6, 'stroke-linecap': 'round' }) +
      line(px1, py1, px2, py2, { stroke: '#f4ead8', 'stroke-width': 3.5, 'stroke-linecap': 'round' }),
      { transform: `translate(0 ${k * KNOB_CELL})` },
    );
  }
  return svgAsset(KNOB_CELL, KNOB_CELL * KNOB_CELLS, defs + cells);
}
