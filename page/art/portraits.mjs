// Pictures made from Ebrelle's drawing: the five face overlays (crops of
// the stage's top-right 643 x 460 corner) and the splash portrait.

import { svgAsset, rect, text, group, linearGradient } from './svg.mjs';
import { ebrelleDefs, ebrelleFace, ebrelleBun, ebrelleHead, ebrelleBody, HX } from './ebrelle.mjs';
import { STAGE_W } from './faceplate.mjs';

export const FACE_W = 643;
export const FACE_H = 460;
const CROP = `${STAGE_W - FACE_W} 0 ${FACE_W} ${FACE_H}`;

export function faceOverlay(face) {
  const body = face === 'bun' ? ebrelleBun() : ebrelleFace(face);
  return svgAsset(FACE_W, FACE_H, '<defs>' + ebrelleDefs() + '</defs>' + body, CROP);
}

// The splash: a framed portrait with a model caption, 573 x 621.
export function loadingPicture() {
  const W = 573;
  const H = 621;
  const inner = { x: 30, y: 30, w: 513, h: 470 };
  const defs = '<defs>' + ebrelleDefs() +
    linearGradient('lpBack', [[0, '#3a1f66'], [0.6, '#1b1030'], [1, '#0b0714']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    `<clipPath id="lpClip"><rect x="${inner.x}" y="${inner.y}" width="${inner.w}" height="${inner.h}"/></clipPath>` +
    '</defs>';
  const stripes = [];
  for (let y = inner.y; y < inner.y + inner.h; y += 6) stripes.push(rect(inner.x, y, inner.w, 2, { fill: '#000', 'fill-opacity': 0.18 }));
  const body =
    rect(0, 0, W, H, { fill: '#e4ddc9' }) +
    rect(12, 12, W - 24, H - 24, { fill: '#14101c' }) +
    rect(inner.x, inner.y, inner.w, inner.h, { fill: 'url(#lpBack)' }) +
    group(
      group(ebrelleBody() + ebrelleHead('smile'), { transform: `translate(${inner.x + inner.w / 2 - HX} ${inner.y - 70})` }) +
      stripes.join(''),
      { 'clip-path': 'url(#lpClip)' },
    ) +
    rect(inner.x, inner.y, inner.w, inner.h, { fill: 'none', stroke: '#000', 'stroke-width': 3 }) +
    text(W / 2, 556, 'EBRELLE', { 'font-size': 60, 'letter-spacing': 12, 'text-anchor': 'middle', fill: '#f4ead8' }) +
    text(W / 2, 590, 'MODEL V2 · MORVANTINE', { 'font-size': 24, 'letter-spacing': 6, 'text-anchor': 'middle', fill: '#c58ae0' });
  return svgAsset(W, H, defs + body);
}
