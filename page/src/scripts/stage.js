// The stage: scaling into the window and the page-wide pointer rules.

export const DESIGN_W = 2752;
export const DESIGN_H = 1536;

export const stage = document.getElementById('stage');
const stageWrap = document.getElementById('stage-wrap');

// Window pixels per design pixel; knob drags divide by it.
export let uiScale = 1;

export function fit() {
  uiScale = Math.min(window.innerWidth / DESIGN_W, window.innerHeight / DESIGN_H);
  stage.style.transform = 'scale(' + uiScale + ')';
  stageWrap.style.width = DESIGN_W * uiScale + 'px';
  stageWrap.style.height = DESIGN_H * uiScale + 'px';
}

export function setupStage() {
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  window.addEventListener('resize', fit);
  fit();
}

// Every "open" element closes on Escape and on pointer downs elsewhere;
// the blocks register what they close.
const closers = [];
export function onEscape(fn) {
  closers.push(fn);
}

export function setupEscape() {
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') closers.forEach((fn) => fn());
  });
}
