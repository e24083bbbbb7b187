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

// Keys: the page takes Escape only while something of its own is open (the
// machine list, the about terminal), and says so by preventing its default;
// the native side passes every key the page leaves alone on to the host,
// which may use Space for its transport. The blocks register what they open.
const openables = [];
export function onEscape(isOpen, close) {
  openables.push({ isOpen, close });
}

const anyOpen = () => openables.some((o) => o.isOpen());

export function setupKeys() {
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !anyOpen()) return;
    e.preventDefault();
    openables.forEach((o) => o.close());
  });
  // A focused button turns Space and Enter into clicks: nothing on the page
  // keeps the focus, so those keys stay the host's.
  document.addEventListener('focusin', (e) => {
    if (e.target !== document.body && typeof e.target.blur === 'function') e.target.blur();
  });
}
