// The faceplate picture, 2752 x 1536: the chassis, the four bays with
// their painted titles, the title, the cassette, the floppy, the hazard
// stripe, the brand slot and Ebrelle. Nothing of a control is painted:
// the page draws every control over the bays.

import {
  svgAsset, rect, circle, path, line, text, group,
  linearGradient, radialGradient,
} from './svg.mjs';
import { ebrelleDefs, ebrelleHead, ebrelleBody, HX, HY } from './ebrelle.mjs';
import { catHeadSvg } from './pixelart.mjs';
import { textBox } from './glyphs.mjs';

export const STAGE_W = 2752;
export const STAGE_H = 1536;

// Bay frames (outer edges); the controls' placements sit inside them.
export const BAYS = [
  { id: 'sampler', title: 'SAMP-ULATION', x: 44, y: 150, w: 712, h: 1312, edge: '#5b93d6', fill: '#0d1b2b', glow: '#2f5f96' },
  { id: 'stretch', title: 'STRETCH', x: 794, y: 400, w: 578, h: 1062, edge: '#c58ae0', fill: '#1b1226', glow: '#6c3f86' },
  { id: 'tape', title: 'TAPE EMULATION', x: 1410, y: 400, w: 662, h: 1062, edge: '#e0706a', fill: '#251012', glow: '#8a3030' },
  { id: 'output', title: 'OUTPUT & MUTE', x: 2110, y: 470, w: 602, h: 992, edge: '#68d66a', fill: '#0c1f12', glow: '#2f7a36' },
];

function defs() {
  const bayGrads = BAYS.map((b) =>
    radialGradient('bay-' + b.id, [[0, b.glow, 0.35], [1, b.glow, 0]], { cx: 0.5, cy: 0.0, r: 0.9 }),
  ).join('');
  return '<defs>' +
    linearGradient('chassis', [[0, '#37607f'], [0.5, '#2a4a63'], [1, '#1c3347']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    '<pattern id="brush" width="8" height="6" patternUnits="userSpaceOnUse">' +
      rect(0, 0, 8, 1, { fill: '#fff', 'fill-opacity': 0.035 }) + rect(0, 3, 8, 1, { fill: '#000', 'fill-opacity': 0.05 }) +
    '</pattern>' +
    '<pattern id="hazard" width="52" height="52" patternUnits="userSpaceOnUse" patternTransform="rotate(45)">' +
      rect(0, 0, 26, 52, { fill: '#f2c230' }) + rect(26, 0, 26, 52, { fill: '#111' }) +
    '</pattern>' +
    linearGradient('title', [[0, '#fff4e0'], [0.55, '#ffc9e6'], [1, '#c58ae0']], titleGradientSpan()) +
    linearGradient('glass', [[0, '#0a1119'], [1, '#121d29']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    radialGradient('spot', [[0, '#9dffb0', 0.16], [1, '#9dffb0', 0]], { cx: 0.5, cy: 0.45, r: 0.6 }) +
    linearGradient('shell', [[0, '#3b3a44'], [1, '#1d1c24']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    '<filter id="soft" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="6"/></filter>' +
    '<filter id="glow" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="10" result="b"/>' +
      '<feMerge><feMergeNode in="b"/><feMergeNode in="SourceGraphic"/></feMerge></filter>' +
    bayGrads + ebrelleDefs() +
    '</defs>';
}

function screw(x, y) {
  return circle(x, y, 13, { fill: '#8c9aa6', stroke: '#0c161f', 'stroke-width': 3 }) +
    circle(x, y, 9, { fill: '#b7c3cc' }) +
    line(x - 8, y - 3, x + 8, y + 3, { stroke: '#3c4a56', 'stroke-width': 3, 'stroke-linecap': 'round' });
}

function chassis() {
  return rect(0, 0, STAGE_W, STAGE_H, { fill: 'url(#chassis)' }) +
    rect(0, 0, STAGE_W, STAGE_H, { fill: 'url(#brush)' }) +
    rect(10, 10, STAGE_W - 20, STAGE_H - 20, { rx: 30, fill: 'none', stroke: '#0c1824', 'stroke-width': 6 }) +
    rect(14, 14, STAGE_W - 28, STAGE_H - 28, { rx: 26, fill: 'none', stroke: '#5a84a6', 'stroke-opacity': 0.5, 'stroke-width': 2 }) +
    screw(40, 40) + screw(STAGE_W - 40, 40) + screw(40, STAGE_H - 40) + screw(STAGE_W - 40, STAGE_H - 40);
}

function bay(b) {
  const { x, y, w, h } = b;
  return group(
    rect(x + 4, y + 10, w, h, { rx: 18, fill: '#000', 'fill-opacity': 0.45, filter: 'url(#soft)' }) +
    rect(x, y, w, h, { rx: 18, fill: '#0a121a', stroke: '#05090d', 'stroke-width': 4 }) +
    rect(x + 8, y + 8, w - 16, h - 16, { rx: 12, fill: b.fill }) +
    rect(x + 8, y + 8, w - 16, h - 16, { rx: 12, fill: `url(#bay-${b.id})` }) +
    rect(x + 8, y + 8, w - 16, h - 16, { rx: 12, fill: 'none', stroke: b.edge, 'stroke-width': 3, 'stroke-opacity': 0.85 }) +
    rect(x + 14, y + 14, w - 28, h - 28, { rx: 8, fill: 'none', stroke: b.edge, 'stroke-width': 1, 'stroke-opacity': 0.25 }),
  );
}

// A painted bay title.
function bayTitle(b, tx, ty, anchor = 'start', size = 44) {
  return text(tx, ty, b.title, {
    fill: b.edge, 'font-size': size, 'letter-spacing': size > 40 ? 6 : 4, 'text-anchor': anchor,
    style: 'paint-order:stroke', stroke: '#05090d', 'stroke-width': 6,
  });
}

const TITLE = { cx: 1393, y: 182, size: 150 };

// The title's gradient spans the line's box, as it did on text, not the
// outlines' tighter bounds.
function titleGradientSpan() {
  const { top, bottom } = textBox(TITLE.y, TITLE.size);
  return { gradientUnits: 'userSpaceOnUse', x1: 0, y1: top, x2: 0, y2: bottom };
}

function titleBlock() {
  const { cx, y, size } = TITLE;
  return group(
    rect(1058, 44, 670, 220, { rx: 22, fill: 'url(#glass)', stroke: '#060b10', 'stroke-width': 5 }) +
    rect(1066, 52, 654, 204, { rx: 16, fill: 'none', stroke: '#c58ae0', 'stroke-opacity': 0.35, 'stroke-width': 2 }) +
    text(cx, y, 'MORVANTINE', { 'font-size': size, 'letter-spacing': 6, 'text-anchor': 'middle', fill: '#ff7ac8', 'fill-opacity': 0.55, filter: 'url(#glow)' }) +
    text(cx, y, 'MORVANTINE', { 'font-size': size, 'letter-spacing': 6, 'text-anchor': 'middle', fill: 'url(#title)' }) +
    text(cx, 232, 'SAMPLER · STRETCH · TAPE', { 'font-size': 34, 'letter-spacing': 10, 'text-anchor': 'middle', fill: '#9fc3e0' }),
  );
}

// Small copies of Ebrelle's head on either side of the title.
function titleHeads() {
  const small = (cx, cy, flip) =>
    group(ebrelleHead('neutral'), {
      transform: `translate(${cx} ${cy}) scale(${flip ? -0.5 : 0.5} 0.5) translate(${-HX} ${-HY})`,
    });
  return small(955, 170, false) + small(1832, 170, true);
}

function floppy(x, y) {
  const s = 124;
  return group(
    rect(x + 4, y + 8, s, s, { rx: 6, fill: '#000', 'fill-opacity': 0.4, filter: 'url(#soft)' }) +
    path(`M${x} ${y + 6} q0 -6 6 -6 h${s - 20} l14 14 v${s - 20} q0 6 -6 6 h-${s - 8} q-8 0 -8 -8 z`, { fill: '#2a2c38', stroke: '#0b0c12', 'stroke-width': 3 }) +
    rect(x + 28, y, 64, 42, { fill: '#c4c9d2', stroke: '#6c727c', 'stroke-width': 2 }) +
    rect(x + 70, y + 6, 14, 30, { fill: '#2a2c38' }) +
    rect(x + 14, y + 58, s - 28, s - 64, { rx: 3, fill: '#f4ead8' }) +
    rect(x + 14, y + 58, s - 28, 8, { fill: '#5b93d6' }) +
    text(x + s / 2, y + 96, 'BREAKS', { 'font-size': 22, 'text-anchor': 'middle', fill: '#2a2c38', 'letter-spacing': 2 }) +
    text(x + s / 2, y + 114, 'VOL.2', { 'font-size': 18, 'text-anchor': 'middle', fill: '#5a5c68' }),
    { transform: `rotate(8 ${x + s / 2} ${y + s / 2})` },
  );
}

// The cassette in the Tape bay, on the outline the page's hot spot follows:
// corners (1395, 555), (1702, 398), (1818, 592), (1505, 768).
function cassette() {
  const w = 345;
  const h = 226;
  const reel = (cx) =>
    circle(cx, -6, 27, { fill: '#14131a', stroke: '#000', 'stroke-width': 2 }) +
    circle(cx, -6, 17, { fill: '#f4ead8' }) +
    circle(cx, -6, 7, { fill: '#14131a' }) +
    [0, 60, 120, 180, 240, 300].map((a) => {
      const r = (a * Math.PI) / 180;
      return line(cx + 9 * Math.cos(r), -6 + 9 * Math.sin(r), cx + 15 * Math.cos(r), -6 + 15 * Math.sin(r), { stroke: '#14131a', 'stroke-width': 3 });
    }).join('');
  return group(
    rect(-w / 2 + 6, -h / 2 + 12, w, h, { rx: 14, fill: '#000', 'fill-opacity': 0.5, filter: 'url(#soft)' }) +
    rect(-w / 2, -h / 2, w, h, { rx: 14, fill: 'url(#shell)', stroke: '#0a0a0e', 'stroke-width': 4 }) +
    [[-w / 2 + 14, -h / 2 + 14], [w / 2 - 14, -h / 2 + 14], [-w / 2 + 14, h / 2 - 14], [w / 2 - 14, h / 2 - 14]]
      .map(([sx, sy]) => circle(sx, sy, 5, { fill: '#6a6a76' })).join('') +
    rect(-w / 2 + 24, -h / 2 + 22, w - 48, 126, { rx: 6, fill: '#f6d7e6' }) +
    rect(-w / 2 + 24, -h / 2 + 22, w - 48, 24, { rx: 6, fill: '#ff5fa0' }) +
    text(0, -h / 2 + 41, 'BREAKCORE · C60', { 'font-size': 20, 'text-anchor': 'middle', fill: '#fff', 'letter-spacing': 3 }) +
    text(-108, -40, 'ebrelle', { 'font-size': 36, fill: '#5a1a4a', transform: 'rotate(-2)' }) +
    text(112, -42, 'A', { 'font-size': 30, 'text-anchor': 'middle', fill: '#5a1a4a' }) +
    rect(-92, -30, 184, 48, { rx: 24, fill: '#2a2833', stroke: '#0a0a0e', 'stroke-width': 2 }) +
    reel(-60) + reel(60) +
    rect(-26, -18, 52, 24, { fill: '#4a3a30' }) +
    path(`M${-w / 2 + 70} ${h / 2} l18 -46 h${w - 176} l18 46 z`, { fill: '#26252e', stroke: '#0a0a0e', 'stroke-width': 3 }) +
    [-60, -22, 22, 60].map((cx) => circle(cx, h / 2 - 22, 7, { fill: '#0a0a0e' })).join(''),
    { transform: 'translate(1605 578.25) rotate(-27.08)' },
  );
}

function hazardStripe() {
  return rect(52, 1046, 696, 26, { fill: 'url(#hazard)' }) +
    rect(52, 1046, 696, 26, { fill: 'none', stroke: '#05090d', 'stroke-width': 3 });
}

// Recessed wells behind the device rows, on either side of the stripe.
function deviceWells() {
  return rect(70, 415, 660, 626, { rx: 10, fill: '#060d16', 'fill-opacity': 0.75, stroke: '#23415f', 'stroke-width': 2 }) +
    rect(70, 1077, 660, 360, { rx: 10, fill: '#060d16', 'fill-opacity': 0.75, stroke: '#23415f', 'stroke-width': 2 });
}

function outputBayArt() {
  return rect(2118, 478, 300, 976, { rx: 12, fill: 'url(#spot)' }) +
    rect(2118, 1430, 586, 24, { fill: '#06120a', 'fill-opacity': 0.8 }) +
    line(2118, 1430, 2704, 1430, { stroke: '#68d66a', 'stroke-opacity': 0.4, 'stroke-width': 2 });
}

function brandSlot() {
  return rect(1168, 1476, 478, 56, { rx: 12, fill: '#070b10', stroke: '#000', 'stroke-width': 3 }) +
    rect(1172, 1480, 470, 6, { rx: 3, fill: '#000', 'fill-opacity': 0.6 });
}

function idPlate() {
  return text(70, 100, 'THSL · MVT-279', { 'font-size': 30, 'letter-spacing': 6, fill: '#a9c4da', 'fill-opacity': 0.55 }) +
    text(70, 130, 'STEREO IN · MONO CORE · STEREO OUT', { 'font-size': 20, 'letter-spacing': 4, fill: '#a9c4da', 'fill-opacity': 0.4 });
}

export function faceplate() {
  const [sampler, stretch, tape, output] = BAYS;
  const body =
    defs() + chassis() + idPlate() + titleBlock() + titleHeads() +
    BAYS.map(bay).join('') +
    bayTitle(sampler, 78, 198) + floppy(592, 204) + deviceWells() + hazardStripe() +
    bayTitle(stretch, 826, 452) + catHeadSvg(1010, 412, 4) +
    bayTitle(tape, 2052, 446, 'end', 38) + cassette() +
    bayTitle(output, 2555, 518, 'middle', 38) + outputBayArt() +
    ebrelleBody() + ebrelleHead('neutral') +
    brandSlot();
  return svgAsset(STAGE_W, STAGE_H, body);
}
