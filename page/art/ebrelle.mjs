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
    ` C${P(118, 80)} ${P(124, 150)} ${P(138, 205)} L${P(60, 190)} L${P(-60, 190)} L${P(-136, 205)}` +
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
    ellipse(HX, HY + 68, 11, 15, { fill: '#5a1022', stroke: '#3a0812', 'stroke-width': 2.5 }) +
    path(`M${P(70, -40)} l10 -22 M${P(82, -30)} l20 -12 M${P(86, -12)} l22 -2`, { fill: 'none', stroke: '#fff', 'stroke-width': 4, 'stroke-linecap': 'round' }),
  mute: () =>
    brow(-36, -10, -7) + brow(36, -10, 7) +
    stroke(`M${P(-50, 8)} L${P(-24, 18)} L${P(-50, 28)}`, 5) + stroke(`M${P(50, 8)} L${P(24, 18)} L${P(50, 28)}`, 5) +
    blush(0.3) +
    stroke(`M${P(-18, 70)} Q${P(0, 56)} ${P(18, 70)}`, 4.5, '#8a3a48') +
    // anger mark
    path(`M${P(52, -70)} q8 8 0 16 M${P(60, -62)} q8 -8 16 0 M${P(76, -62)} q-8 8 0 16 M${P(60, -46)} q8 8 16 0`,
      { fill: 'none', stroke: '#ff3b4a', 'stroke-width': 5, 'stroke-linecap': 'round' }),
};

// The head with one of the faces: "neutral", "smile", "grin", "stop", "mute".
export function ebrelleHead(face = 'neutral') {
  return hairBack() + ebrelleFace(face);
}

// The face overlays redraw what lies over the face: the face itself, the
// fringe and the headphones.
export function ebrelleFace(face) {
  return faceShape() + FEATURES[face]() + fringe() + headphones();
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
  const limb = (d, w, colour) => path(d, { fill: 'none', stroke: colour, 'stroke-width': w, 'stroke-linecap': 'round', 'stroke-linejoin': 'round' });
  const stripes = [];
  for (let y = 960; y < 1360; y += 34) {
    stripes.push(rect(x - 72, y, 44, 13, { fill: '#6b2a4a', 'fill-opacity': 0.9 }));
    stripes.push(rect(x + 28, y, 44, 13, { fill: '#6b2a4a', 'fill-opacity': 0.9 }));
  }
  return group(
    // neck
    rect(x - 20, HY + 90, 40, 60, { fill: SKIN_SHADE }) +
    // legs in striped tights
    rect(x - 72, 900, 44, 470, { rx: 18, fill: '#1c1420' }) +
    rect(x + 28, 900, 44, 470, { rx: 18, fill: '#1c1420' }) +
    stripes.join('') +
    // boots
    path(`M${x - 82} 1350 h66 v40 q0 40 -20 40 h-66 q-14 0 -10 -20 q6 -24 30 -30 z`, { fill: '#0e0c10', stroke: '#000', 'stroke-width': 3 }) +
    path(`M${x + 16} 1350 h66 v40 q0 40 20 40 h-66 q-20 0 -20 -40 z`, { fill: '#0e0c10', stroke: '#000', 'stroke-width': 3 }) +
    rect(x - 90, 1420, 80, 10, { rx: 4, fill: '#3a3440' }) + rect(x + 16, 1420, 92, 10, { rx: 4, fill: '#3a3440' }) +
    // skirt
    path(`M${x - 92} 780 L${x + 92} 780 L${x + 132} 950 Q${x} 972 ${x - 132} 950 Z`, { fill: 'url(#ebSkirt)', stroke: '#1a0610', 'stroke-width': 3 }) +
    path(`M${x - 60} 790 L${x - 80} 955 M${x - 20} 790 L${x - 26} 966 M${x + 20} 790 L${x + 26} 966 M${x + 60} 790 L${x + 80} 955`, { fill: 'none', stroke: '#1a0610', 'stroke-width': 2.5, 'stroke-opacity': 0.7 }) +
    // arms (behind the hoodie's sides)
    limb(`M${x - 100} 440 Q${x - 150} 620 ${x - 128} 790`, 46, '#201c2a') +
    limb(`M${x + 100} 440 Q${x + 150} 620 ${x + 128} 790`, 46, '#201c2a') +
    circle(x - 126, 806, 22, { fill: SKIN, stroke: '#b98773', 'stroke-width': 2 }) +
    circle(x + 126, 806, 22, { fill: SKIN, stroke: '#b98773', 'stroke-width': 2 }) +
    // hoodie
    path(`M${x - 36} ${HY + 130} Q${x - 110} ${HY + 140} ${x - 118} ${HY + 210} L${x - 104} 800 Q${x} 822 ${x + 104} 800 L${x + 118} ${HY + 210} Q${x + 110} ${HY + 140} ${x + 36} ${HY + 130} Z`,
      { fill: 'url(#ebHoodie)', stroke: '#08070b', 'stroke-width': 3 }) +
    path(`M${x - 62} 690 Q${x} 710 ${x + 62} 690 L${x + 54} 770 Q${x} 786 ${x - 54} 770 Z`, { fill: '#1a1722', stroke: '#08070b', 'stroke-width': 2 }) +
    path(`M${x - 44} ${HY + 136} Q${x} ${HY + 190} ${x + 44} ${HY + 136}`, { fill: 'none', stroke: '#3e3850', 'stroke-width': 10, 'stroke-linecap': 'round' }) +
    // drawstrings
    limb(`M${x - 18} ${HY + 170} L${x - 22} ${HY + 250}`, 4, '#c9c2d8') +
    limb(`M${x + 18} ${HY + 170} L${x + 22} ${HY + 250}`, 4, '#c9c2d8') +
    // chest print: a small cassette
    rect(x - 44, 560, 88, 56, { rx: 6, fill: 'none', stroke: PHONES_ACCENT, 'stroke-width': 3, 'stroke-opacity': 0.8 }) +
    circle(x - 18, 586, 9, { fill: 'none', stroke: PHONES_ACCENT, 'stroke-width': 3, 'stroke-opacity': 0.8 }) +
    circle(x + 18, 586, 9, { fill: 'none', stroke: PHONES_ACCENT, 'stroke-width': 3, 'stroke-opacity': 0.8 }) +
    // headphone cable down to the pocket
    limb(`M${x + 124} ${HY + 58} Q${x + 140} 480 ${x + 70} 560 Q${x + 30} 640 ${x + 40} 700`, 3, '#0a0a0a'),
  );
}
