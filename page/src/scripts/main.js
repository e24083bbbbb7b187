// Start-up in registration order, then the window functions. setParam is
// defined last: the bridge waits for it before it tells the editor that
// the page is ready, so every path of the editor's full sync finds its
// control.

import { setupStage, setupKeys, fit } from './stage.js';
import { params, paramByPath, hostSet, traceAdd, traceCopy } from './registry.js';
import { setupKnobs } from './knobs.js';
import { setupToggles, setupMute } from './toggles.js';
import { setupStretchButton, setupTapeStop } from './momentary.js';
import { setupSegmented, setupMachineMenu, setupVariants } from './menus.js';
import { setupDevices, setupRates } from './devices.js';
import { setupFaces, setupMeter, setupCat, setLevel } from './character.js';
import { setupSplash, setSplash, setupAbout, setBuildInfo } from './about.js';

// The element a pointer down should be captured on: the innermost thing
// that takes the click. Capturing on a container would send the pointer up
// to the container, and the inner button would never see its click.
const CLICK_TARGETS = 'button, [role="button"], .menu-item';

function setupPointerCapture() {
  document.addEventListener('pointerdown', (e) => {
    const ctl = e.target.closest && e.target.closest('.ctl');
    if (!ctl) return;
    const inner = e.target.closest(CLICK_TARGETS);
    const el = inner && ctl.contains(inner) ? inner : ctl;
    if (!el.hasPointerCapture(e.pointerId)) el.setPointerCapture(e.pointerId);
  });
}

setupStage();
setupKeys();
setupKnobs();
setupToggles();
setupStretchButton();
setupMute();
setupSegmented();
setupMachineMenu();
setupVariants();
setupDevices();
setupRates();
setupTapeStop();
setupMeter();
setupFaces();
setupCat();
setupAbout();
setupPointerCapture();
setupSplash();

window.setParam = function (path, value) {
  const entry = paramByPath(path);
  if (!entry) return false;
  const v = Number(value);
  traceAdd('host>ui', path, v);
  // The editor always sends finite numbers; anything else leaves the control.
  if (Number.isFinite(v)) hostSet(entry, v);
  return true;
};
window.getParam = function (path) {
  const entry = paramByPath(path);
  return entry ? entry.value : undefined;
};
window.listParams = function () {
  return Array.from(params.keys());
};
window.__trace = traceCopy;
window.setLevel = setLevel;
window.setSplash = setSplash;
window.setBuildInfo = setBuildInfo;
if (typeof window.onParamChange !== 'function') window.onParamChange = function () {};
if (typeof window.uiReady !== 'function') window.uiReady = function () {};

window.addEventListener('load', () => {
  fit();
  window.uiReady();
});
