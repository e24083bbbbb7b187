// Ebrelle, the drawn character who stands in the Output bay. Everything is
// drawn in stage coordinates, so the faceplate, the face overlays (crops of
// the stage's top-right corner) and the splash portrait share one drawing.

import { path, ellipse, circle, rect, group, linearGradient, radialGradient } from './svg.mjs';

// Centre of the face.
export const HX = 2262;
export const HY = 262;

const SKIN = '#f3d5c3';
const SKIN_SHADE = '#dcae99';
const HAIR = '#3a1d4d';
const HAIR_LIGHT = '#5d3379';
const HAIR_DARK = '#230f31';
const INK = '#1a0f14';
const BLUSH = '#ff8fa3';
const PHONES = '#17161a';
const PHONES_ACCENT = '#7ff0e0';

export function ebrelleDefs() {
  return (
    linearGradient('ebHair', [[0, HAIR_LIGHT], [0.5, HAIR], [1, HAIR_DARK]], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    linearGradient('ebHoodie', [[0, '#2b2738'], [1, '#15131d']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    linearGradient('ebSkirt', [[0, '#4a1830'], [1, '#2a0c1b']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    radialGradient('ebFace', [[0, '#fbe3d4'], [0.75, SKIN], [1, SKIN_SHADE]], { cx: 0.45, cy: 0.4, r: 0.7 })
  );
}

const at = (dx, dy) => [HX + dx, HY + dy];
const P = (dx, dy) => `${HX + dx} ${HY + dy}`;

function hairBack() {
  return path(
    `M${P(-112, 10)} C${P(-120, -80)} ${P(-70, -140)} ${P(0, -142)} C${P(70, -140)} ${P(120, -80)} ${P(114, 10)}` +
    ` C${P(118, 80)} ${P(124, 150)} ${P(140, 222)} L${P(112, 200)} L${P(104, 232)} L${P(80, 196)} L${P(-80, 196)}` +
    ` L${P(-104, 232)} L${P(-112, 200)} L${P(-140, 222)}` +
    ` C${P(-122, 150)} ${P(-116, 80)} ${P(-112, 10)} Z`,
    { fill: 'url(#ebHair)', stroke: HAIR_DARK, 'stroke-width': 3 },
  );
}

function faceShape() {
  return path(
    `M${P(-82, -30)} C${P(-84, 30)} ${P(-70, 70)} ${P(-38, 96)} C${P(-18, 110)} ${P(18, 110)} ${P(38, 96)}` +
    ` C${P(70, 70)} ${P(84, 30)} ${P(82, -30)} C${P(70, -90)} ${P(-70, -90)} ${P(-82, -30)} Z`,
    { fill: 'url(#ebFace)', stroke: '#b98773', 'stroke-width': 2 },
  );
}

function fringe() {
  return path(
    `M${P(-96, 14)} C${P(-104, -70)} ${P(-50, -118)} ${P(4, -116)} C${P(62, -114)} ${P(104, -66)} ${P(98, 16)}` +
    ` L${P(82, -10)} L${P(70, 8)} L${P(56, -24)} L${P(38, -6)} L${P(24, -36)} L${P(6, -12)} L${P(-12, -38)}` +
    ` L${P(-28, -8)} L${P(-44, -30)} L${P(-58, 2)} L${P(-72, -20)} L${P(-82, 10)} Z`,
    { fill: 'url(#ebHair)', stroke: HAIR_DARK, 'stroke-width': 2.5 },
  ) + path(`M${P(-40, -96)} C${P(-10, -108)} ${P(30, -106)} ${P(56, -90)}`, { fill: 'none', stroke: '#8a5aa8', 'stroke-width': 5, 'stroke-linecap': 'round', 'stroke-opacity': 0.7 });
}

function headphones() {
  const [lx, ly] = at(-112, 28);
  const [rx, ry] = at(112, 28);
  return (
    path(`M${P(-108, 20)} C${P(-118, -150)} ${P(118, -150)} ${P(108, 20)}`, { fill: 'none', stroke: PHONES, 'stroke-width': 14, 'stroke-linecap': 'round' }) +
    path(`M${P(-100, -40)} C${P(-90, -128)} ${P(90, -128)} ${P(100, -40)}`, { fill: 'none', stroke: '#35323d', 'stroke-width': 4, 'stroke-linecap': 'round' }) +
    rect(lx - 20, ly - 36, 40, 72, { rx: 16, fill: PHONES, stroke: '#000', 'stroke-width': 2 }) +
    rect(rx - 20, ry - 36, 40, 72, { rx: 16, fill: PHONES, stroke: '#000', 'stroke-width': 2 }) +
    rect(lx - 10, ly - 22, 6, 44, { rx: 3, fill: PHONES_ACCENT, 'fill-opacity': 0.85 }) +
    rect(rx + 4, ry - 22, 6, 44, { rx: 3, fill: PHONES_ACCENT, 'fill-opacity': 0.85 })
  );
}

function blush(strength) {
  return ellipse(HX - 52, HY + 48, 17, 9, { fill: BLUSH, 'fill-opacity': strength }) +
    ellipse(HX + 52, HY + 48, 17, 9, { fill: BLUSH, 'fill-opacity': strength });
}

function openEyes(ry = 15, lookY = 0) {
  const eye = (dx) =>
    ellipse(HX + dx, HY + 16, 11, ry, { fill: INK }) +
    ellipse(HX + dx, HY + 20 + lookY, 8, ry - 5, { fill: '#6b3a8c' }) +
    circle(HX + dx - 3, HY + 9, 4, { fill: '#fff' }) +
    circle(HX + dx + 4, HY + 24, 2, { fill: '#fff', 'fill-opacity': 0.8 });
  return eye(-36) + eye(36);
}

const brow = (dx, dy, tilt) =>
  path(`M${P(dx - 15, dy + tilt)} Q${P(dx, dy - 5)} ${P(dx + 15, dy - tilt)}`, { fill: 'none', stroke: HAIR_DARK, 'stroke-width': 4, 'stroke-linecap': 'round' });

const stroke = (d, w = 4, colour = INK) => path(d, { fill: 'none', stroke: colour, 'stroke-width': w, 'stroke-linecap': 'round', 'stroke-linejoin': 'round' });

const FEATURES = {
  neutral: () =>
    brow(-36, -14, 2) + brow(36, -14, -2) + openEyes() + blush(0.35) +
    stroke(`M${P(-12, 60)} Q${P(0, 68)} ${P(12, 60)}`, 3.5, '#8a3a48'),
  smile: () =>
    brow(-36, -18, 2) + brow(36, -18, -2) +
    stroke(`M${P(-50, 20)} Q${P(-36, 2)} ${P(-22, 20)}`, 5) + stroke(`M${P(22, 20)} Q${P(36, 2)} ${P(50, 20)}`, 5) +
    blush(0.6) +
    path(`M${P(-22, 54)} Q${P(0, 80)} ${P(22, 54)} Q${P(0, 64)} ${P(-22, 54)} Z`, { fill: '#8a2a3c', stroke: '#6a1a2a', 'stroke-width': 2.5, 'stroke-linejoin': 'round' }),
  grin: () =>
    brow(-36, -22, 4) + brow(36, -22, -4) +
    // sparkling, wide-open eyes
    openEyes(16, -2) +
    path(`M${P(-44, -2)} l4 -9 l4 9 l9 4 l-9 4 l-4 9 l-4 -9 l-9 -4 z`, { fill: '#fff', 'fill-opacity': 0.9 }) +
    blush(0.7) +
    path(`M${P(-30, 50)} Q${P(0, 54)} ${P(30, 50)} Q${P(26, 88)} ${P(0, 90)} Q${P(-26, 88)} ${P(-30, 50)} Z`, { fill: '#5a1022', stroke: '#3a0812', 'stroke-width': 2.5 }) +
    path(`M${P(-27, 52)} Q${P(0, 56)} ${P(27, 52)} L${P(25, 60)} Q${P(0, 63)} ${P(-25, 60)} Z`, { fill: '#fff' }) +
    ellipse(HX, HY + 80, 13, 6, { fill: '#ff7a8c' }),
  stop: () =>
    brow(-36, -28, -3) + brow(36, -28, 3) +
    circle(HX - 36, HY + 16, 17, { fill: '#fff', stroke: INK, 'stroke-width': 3 }) +
    circle(HX + 36, HY + 16, 17, { fill: '#fff', stroke: INK, 'stroke-width': 3 }) +
    circle(HX - 36, HY + 17, 6, { fill: INK }) + circle(HX + 36, HY + 17, 6, { fill: INK }) +
    blush(0.25) +
    ellipse(HX, HY + 68, 11, 15, { fill: '#5a1022', stroke: '#3a0812', 'stroke-width': 2.5 }),
  mute: () =>
    brow(-36, -10, -7) + brow(36, -10, 7) +
    stroke(`M${P(-50, 8)} L${P(-24, 18)} L${P(-50, 28)}`, 5) + stroke(`M${P(50, 8)} L${P(24, 18)} L${P(50, 28)}`, 5) +
    blush(0.3) +
    stroke(`M${P(-18, 70)} Q${P(0, 56)} ${P(18, 70)}`, 4.5, '#8a3a48'),
};

// Marks drawn over the fringe and the headphones.
const OVER = {
  stop: () => path(`M${P(128, -40)} l14 -18 M${P(138, -14)} l22 -8 M${P(136, 14)} l22 4`,
    { fill: 'none', stroke: '#fff', 'stroke-width': 5, 'stroke-linecap': 'round' }),
  mute: () => path(`M${P(60, -92)} q10 10 0 20 M${P(70, -82)} q10 -10 20 0 M${P(90, -82)} q-10 10 0 20 M${P(70, -62)} q10 10 20 0`,
    { fill: 'none', stroke: '#ff3b4a', 'stroke-width': 6, 'stroke-linecap': 'round' }),
};

// The head with one of the faces: "neutral", "smile", "grin", "stop", "mute".
export function ebrelleHead(face = 'neutral') {
  return hairBack() + ebrelleFace(face);
}

// The face overlays redraw what lies over the face: the face itself, the
// fringe and the headphones.
export function ebrelleFace(face) {
  return faceShape() + FEATURES[face]() + fringe() + headphones() + (OVER[face] ? OVER[face]() : '');
}

export function ebrelleBun() {
  const [bx, by] = at(0, -150);
  return circle(bx, by, 46, { fill: 'url(#ebHair)', stroke: HAIR_DARK, 'stroke-width': 3 }) +
    path(`M${bx - 30} ${by - 14} C${bx - 18} ${by - 40} ${bx + 18} ${by - 40} ${bx + 30} ${by - 14}`, { fill: 'none', stroke: '#8a5aa8', 'stroke-width': 5, 'stroke-linecap': 'round', 'stroke-opacity': 0.7 }) +
    rect(bx - 42, by + 26, 84, 16, { rx: 8, fill: '#ff5fa0', stroke: '#7a1a48', 'stroke-width': 2 }) +
    circle(bx + 30, by + 34, 6, { fill: PHONES_ACCENT });
}

// Shoulders down to the boots; the feet stand on the floor line y 1430.
export function ebrelleBody() {
  const x = HX;
  const outline = { stroke: '#08070b', 'stroke-width': 3, 'stroke-linejoin': 'round' };
  const stripes = [];
  for (let y = 906; y < 1350; y += 30) {
    stripes.push(rect(x - 52, y, 38, 12, { fill: '#6b2a4a' }));
    stripes.push(rect(x + 14, y, 38, 12, { fill: '#6b2a4a' }));
  }
  const sleeve = (side) => {
    const s = side;
    return path(`M${x + s * 70} 418 Q${x + s * 112} 424 ${x + s * 118} 500 L${x + s * 138} 748 L${x + s * 98} 752 L${x + s * 84} 560 Z`,
      { fill: 'url(#ebHoodie)', ...outline }) +
      rect(side < 0 ? x - 140 : x + 96, 738, 44, 30, { rx: 8, fill: '#3e3850', ...outline }) +
      path(`M${x + s * 104} 768 q${s * 4} 34 ${s * 16} 36 q${s * 14} 0 ${s * 16} -36 z`, { fill: SKIN, stroke: '#b98773', 'stroke-width': 2 });
  };
  return group(
    ellipse(x, 1428, 120, 12, { fill: '#000', 'fill-opacity': 0.35 }) +
    // legs in striped tights, a little apart
    rect(x - 52, 880, 38, 480, { rx: 16, fill: '#1c1420' }) +
    rect(x + 14, 880, 38, 480, { rx: 16, fill: '#1c1420' }) +
    stripes.join('') +
    // boots
    path(`M${x - 58} 1352 h50 v44 q0 22 -10 34 h-64 q-10 0 -8 -12 q4 -22 32 -30 z`, { fill: '#0e0c10', ...outline }) +
    path(`M${x + 8} 1352 h50 v44 q0 22 10 34 h-64 q-8 0 -6 -34 z`, { fill: '#0e0c10', ...outline }) +
    rect(x - 92, 1422, 86, 8, { rx: 4, fill: '#3a3440' }) + rect(x + 4, 1422, 74, 8, { rx: 4, fill: '#3a3440' }) +
    // neck
    rect(x - 17, HY + 88, 34, 64, { fill: SKIN_SHADE }) +
    // skirt
    path(`M${x - 86} 760 L${x + 86} 760 L${x + 122} 900 Q${x} 918 ${x - 122} 900 Z`, { fill: 'url(#ebSkirt)', ...outline }) +
    path(`M${x - 52} 768 L${x - 74} 904 M${x - 17} 768 L${x - 24} 912 M${x + 17} 768 L${x + 24} 912 M${x + 52} 768 L${x + 74} 904`,
      { fill: 'none', stroke: '#1a0610', 'stroke-width': 2.5, 'stroke-opacity': 0.7 }) +
    sleeve(-1) + sleeve(1) +
    // hoodie body
    path(`M${x - 30} 404 Q${x - 84} 408 ${x - 96} 440 L${x - 86} 752 Q${x} 770 ${x + 86} 752 L${x + 96} 440 Q${x + 84} 408 ${x + 30} 404 Z`,
      { fill: 'url(#ebHoodie)', ...outline }) +
    path(`M${x - 88} 724 Q${x} 742 ${x + 88} 724 L${x + 86} 752 Q${x} 770 ${x - 86} 752 Z`, { fill: '#3e3850', ...outline }) +
    path(`M${x - 50} 640 Q${x} 652 ${x + 50} 640 L${x + 44} 712 Q${x} 722 ${x - 44} 712 Z`, { fill: '#1a1722', stroke: '#08070b', 'stroke-width': 2 }) +
    // hood bunched around the neck
    path(`M${x - 60} 410 Q${x} 452 ${x + 60} 410 Q${x + 40} 396 ${x} 398 Q${x - 40} 396 ${x - 60} 410 Z`, { fill: '#3e3850', ...outline }) +
    // drawstrings
    path(`M${x - 14} 428 L${x - 18} 510 M${x + 14} 428 L${x + 18} 500`, { fill: 'none', stroke: '#c9c2d8', 'stroke-width': 4, 'stroke-linecap': 'round' }) +
    // chest print: a small cassette
    rect(x - 40, 540, 80, 50, { rx: 6, fill: 'none', stroke: PHONES_ACCENT, 'stroke-width': 3, 'stroke-opacity': 0.8 }) +
    circle(x - 16, 563, 8, { fill: 'none', stroke: PHONES_ACCENT, 'stroke-width': 3, 'stroke-opacity': 0.8 }) +
    circle(x + 16, 563, 8, { fill: 'none', stroke: PHONES_ACCENT, 'stroke-width': 3, 'stroke-opacity': 0.8 }),
  );
}
