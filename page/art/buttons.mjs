// Button sprites: the square Stretch button (2 cells of 128 x 128) and the
// Tape Stop button (2 cells of 420 x 140); released above, pressed below.

import { svgAsset, rect, group, linearGradient, radialGradient } from './svg.mjs';

export function squareSprite() {
  const defs = '<defs>' +
    linearGradient('sqUp', [[0, '#5a3f6a'], [1, '#2e1e3a']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    linearGradient('sqDown', [[0, '#c27dd6'], [1, '#7a3a92']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    radialGradient('sqSheen', [[0, '#fff', 0.35], [1, '#fff', 0]], { cx: 0.4, cy: 0.3, r: 0.7 }) +
    '</defs>';
  const cell = (y, down) => group(
    rect(6, 8, 116, 116, { rx: 14, fill: '#000', 'fill-opacity': 0.55 }) +
    rect(4, 4, 120, 118, { rx: 14, fill: '#120b16', stroke: '#000', 'stroke-width': 2 }) +
    rect(12, down ? 15 : 11, 104, 100, { rx: 10, fill: down ? 'url(#sqDown)' : 'url(#sqUp)', stroke: down ? '#f3d2fa' : '#7c5a8e', 'stroke-width': 2 }) +
    rect(20, down ? 21 : 17, 88, 40, { rx: 8, fill: 'url(#sqSheen)' }) +
    rect(40, down ? 86 : 82, 48, 8, { rx: 4, fill: down ? '#fbeaff' : '#1c1224', 'fill-opacity': down ? 0.9 : 1 }),
    { transform: `translate(0 ${y})` },
  );
  return svgAsset(128, 256, defs + cell(0, false) + cell(128, true));
}

export function stopSprite() {
  const defs = '<defs>' +
    linearGradient('stUp', [[0, '#e0484a'], [0.55, '#b3191d'], [1, '#7a0c0f']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    linearGradient('stDown', [[0, '#8c1114'], [1, '#5a0709']], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    linearGradient('stSheen', [[0, '#fff', 0.35], [1, '#fff', 0]], { x1: 0, y1: 0, x2: 0, y2: 1 }) +
    '</defs>';
  const cell = (y, down) => group(
    rect(4, 6, 412, 130, { rx: 22, fill: '#000', 'fill-opacity': 0.5 }) +
    rect(6, 4, 408, 126, { rx: 22, fill: '#1a0a0a', stroke: '#000', 'stroke-width': 3 }) +
    rect(16, down ? 18 : 12, 388, 106, { rx: 16, fill: down ? 'url(#stDown)' : 'url(#stUp)', stroke: down ? '#ff6a6a' : '#ff8a8a', 'stroke-width': 2, 'stroke-opacity': down ? 0.9 : 0.5 }) +
    (down ? '' : rect(26, 18, 368, 38, { rx: 12, fill: 'url(#stSheen)' })) +
    (down ? rect(16, 18, 388, 106, { rx: 16, fill: '#ff2020', 'fill-opacity': 0.12 }) : ''),
    { transform: `translate(0 ${y})` },
  );
  return svgAsset(420, 280, defs + cell(0, false) + cell(140, true));
}
