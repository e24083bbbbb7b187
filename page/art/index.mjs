// Every picture of the page, by the name the page's sources use
// (@@ASSET:name@@). Each generator returns { mime, data }.

import { faceplate } from './faceplate.mjs';
import { knobStrip } from './knob.mjs';
import { squareSprite, stopSprite } from './buttons.mjs';
import { catIdleStrip, catIdle2Strip, catWalkStrip, aboutPortrait } from './pixelart.mjs';
import { faceOverlay, loadingPicture } from './portraits.mjs';

export function buildAssets() {
  return {
    faceplate: faceplate(),
    knob: knobStrip(),
    square: squareSprite(),
    stop: stopSprite(),
    'cat-idle': catIdleStrip(),
    'cat-idle2': catIdle2Strip(),
    'cat-walk': catWalkStrip(),
    loading: loadingPicture(),
    'face-bun': faceOverlay('bun'),
    'face-smile': faceOverlay('smile'),
    'face-grin': faceOverlay('grin'),
    'face-stop': faceOverlay('stop'),
    'face-mute': faceOverlay('mute'),
    about: aboutPortrait(),
  };
}
