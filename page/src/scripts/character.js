// Ebrelle's faces, the heart meter and the walking cat.

import { clamp } from './tables.js';
import { paramByPath, isOn, links } from './registry.js';
import { uiScale } from './stage.js';

// ---- Faces ----

const SMILE_MS = 22000;
const GRIN_MS = 14000;

function face(id) {
  const el = document.getElementById(id);
  let hideTimer = 0;
  return {
    el,
    show(on) {
      el.classList.toggle('on', on);
    },
    cancelHide() {
      clearTimeout(hideTimer);
      hideTimer = 0;
    },
    hideIn(ms) {
      clearTimeout(hideTimer);
      hideTimer = setTimeout(() => {
        hideTimer = 0;
        el.classList.remove('on');
      }, ms);
    },
  };
}

const faces = {
  bun: face('face-bun'),
  smile: face('face-smile'),
  grin: face('face-grin'),
  stop: face('face-stop'),
  mute: face('face-mute'),
};

export function smile() {
  faces.smile.show(true);
  faces.smile.hideIn(SMILE_MS);
}

export function setupFaces() {
  let stretchWasEngaged = false;
  links.stretchEngaged = (engaged) => {
    if (engaged) {
      faces.grin.cancelHide();
      faces.grin.show(true);
    } else if (stretchWasEngaged) {
      faces.grin.hideIn(GRIN_MS);
    }
    stretchWasEngaged = engaged;
  };
  links.stopEngaged = (engaged) => faces.stop.show(engaged);
  links.muted = (on) => faces.mute.show(on);
  // The blocks drew before the links existed: catch up once.
  ['/Morvantine/Stretch_On', '/Morvantine/Tape_Stop', '/Morvantine/Mute'].forEach((p) => {
    const e = paramByPath(p);
    if (e) e.render(e);
  });
  document.getElementById('tape-art').addEventListener('click', () => {
    faces.bun.el.classList.toggle('on');
  });
}

// ---- Heart meter ----

const HEART_COLOURS = ['#3fd650', '#3fd650', '#ffd23f', '#ff8a3f', '#ff3f3f'];
const HEART_PATH = 'M1 0h2v1h1V0h2v1h1v2H6v1H5v1H4v1H3V5H2V4H1V3H0V1h1z';
const SVG_NS = 'http://www.w3.org/2000/svg';
const hearts = [];
let hostLevel = null;

function drawLevel(v) {
  const mute = paramByPath('/Morvantine/Mute');
  const lit = mute && isOn(mute) ? 0 : Math.ceil(clamp(v, 0, 1) * 5);
  hearts.forEach((h, i) => h.classList.toggle('lit', i < lit));
}

export function setLevel(v) {
  v = Number(v);
  hostLevel = clamp(Number.isFinite(v) ? v : 0, 0, 1);
  drawLevel(hostLevel);
}

// Frames are only asked for while the pulse runs and the page is shown.
let pulseFrame = 0;

function idlePulse(now) {
  pulseFrame = 0;
  if (hostLevel !== null || document.hidden) return;
  const t = now / 1000;
  const level = 0.45 + 0.28 * Math.sin(2.1 * t) + 0.18 * Math.sin(5.3 * t + 1.1)
    + 0.08 * Math.sin(17.7 * t) + (Math.random() - 0.5) * 0.06;
  drawLevel(level);
  pulseFrame = requestAnimationFrame(idlePulse);
}

export function setupMeter() {
  const box = document.getElementById('hearts');
  HEART_COLOURS.forEach((c) => {
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 7 6');
    svg.style.setProperty('--c', c);
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', HEART_PATH);
    svg.appendChild(path);
    box.appendChild(svg);
    hearts.push(svg);
  });
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      cancelAnimationFrame(pulseFrame);
      pulseFrame = 0;
    } else if (hostLevel === null && !pulseFrame) {
      pulseFrame = requestAnimationFrame(idlePulse);
    }
  });
  pulseFrame = requestAnimationFrame(idlePulse);
}

// ---- The cat ----

const FRAMES = 9;
const FLOOR_TOP = 1262;
const SCALE = 1.125;
const CELL = 168;
const X_MIN = 2415;
const X_MAX = 2692 - CELL * SCALE - (CELL * (1 - SCALE)) / 2;
const IDLE_FPS = 6;
const WALK_FPS = 8;
const STRIP_FACING = { idle: -1, idle2: 1, walk: -1 };
// A frame's step is at most this long, so a stalled or hidden window moves
// the cat by no more than 0.1 s of walking, whatever the window's size.
const MAX_STEP_S = 0.1;
// Timers fire a little late; a sleep leaves this much of a step for that.
const WAKE_SLACK_S = 0.02;

// The cat changes its picture a few times a second and moves by a screen
// pixel a few dozen times a second while walking: the page sleeps between
// those moments instead of stepping on every display frame, and not at all
// while hidden.
export function setupCat() {
  const el = document.getElementById('buddy');
  const cat = {
    x: 2513, dir: -1, mode: 'idle', strip: 'idle', cell: 0, fps: IDLE_FPS, speed: 36,
    acc: 0, until: 0, last: 0, lastIdle: Math.random() < 0.5 ? 'idle' : 'idle2', auto: true,
  };
  let frame = 0;
  let wake = 0;
  let slept = 0;
  const shown = {};

  function put(key, value, write) {
    if (shown[key] === value) return;
    shown[key] = value;
    write(value);
  }

  function draw() {
    put('class', cat.strip === 'idle' ? '' : cat.strip, (v) => { el.className = v; });
    put('left', cat.x + 'px', (v) => { el.style.left = v; });
    put('top', FLOOR_TOP + 'px', (v) => { el.style.top = v; });
    put('cell', (cat.cell / (FRAMES - 1)) * 100 + '% 0', (v) => { el.style.backgroundPosition = v; });
    const mirror = cat.dir !== STRIP_FACING[cat.strip] ? -1 : 1;
    put('transform', 'scale(' + mirror * SCALE + ', ' + SCALE + ')', (v) => { el.style.transform = v; });
  }

  function startWalk(now, endless) {
    cat.mode = 'walk';
    cat.strip = 'walk';
    cat.fps = WALK_FPS;
    cat.cell = 0;
    cat.acc = 0;
    cat.until = endless ? Infinity : now + 1000 + Math.random() * 3000;
  }

  function startIdle(now, endless) {
    cat.mode = 'idle';
    cat.strip = cat.lastIdle === 'idle' ? 'idle2' : 'idle';
    cat.lastIdle = cat.strip;
    cat.fps = IDLE_FPS;
    cat.cell = 0;
    cat.acc = 0;
    cat.until = endless ? Infinity : now + 4000 + Math.random() * 6000;
    cat.dir = Math.random() < 0.75 ? -1 : 1;
  }

  // Milliseconds from now until something of the cat shows differently.
  function nextChange(now) {
    let ms = cat.fps > 0 ? (1 / cat.fps - cat.acc) * 1000 : Infinity;
    if (cat.auto) ms = Math.min(ms, cat.until - now + 1);
    if (cat.mode === 'walk' && cat.speed > 0) {
      const screenPx = cat.speed * uiScale * (window.devicePixelRatio || 1);
      // In a small window a screen pixel takes longer than a step: the cat
      // then wakes every step and moves by less than a pixel.
      ms = Math.min(ms, 1000 / screenPx, (MAX_STEP_S - WAKE_SLACK_S) * 1000);
    }
    return Math.max(0, ms);
  }

  function schedule(now) {
    if (document.hidden || frame || wake) return;
    const ms = nextChange(now);
    if (ms === Infinity) return;
    // A sleep stands for the frames it skipped.
    slept = ms / 1000;
    const id = setTimeout(() => {
      // Only the latest wake-up steps: one cat, one pace.
      if (wake !== id) return;
      wake = 0;
      step(performance.now());
    }, Math.ceil(ms));
    wake = id;
  }

  function inFrame() {
    const id = requestAnimationFrame((now) => {
      if (frame === id) step(now);
    });
    return id;
  }

  function wakeNow() {
    clearTimeout(wake);
    wake = 0;
    slept = 0;
    if (!frame && !document.hidden) frame = inFrame();
  }

  // Runs in a display frame at start and after a wake-up, else from the
  // timer that ends a sleep; the change shows in the next frame either way.
  function step(now) {
    frame = 0;
    // A walking cat never sleeps beyond a step. A sitting one sleeps a whole
    // cell (1/6 s) and moves nothing, so its step may be that cell: without
    // it the cell would come a wake-up late.
    const maxStep = cat.mode === 'walk' ? MAX_STEP_S : Math.max(MAX_STEP_S, slept + WAKE_SLACK_S);
    const dt = Math.min((now - cat.last) / 1000, maxStep);
    slept = 0;
    cat.last = now;
    cat.acc += dt;
    if (cat.acc >= 1 / cat.fps) {
      cat.acc -= 1 / cat.fps;
      cat.cell = (cat.cell + 1) % FRAMES;
    }
    if (cat.mode === 'walk') {
      cat.x += cat.dir * cat.speed * dt;
      if (cat.x <= X_MIN) { cat.x = X_MIN; cat.dir = 1; }
      if (cat.x >= X_MAX) { cat.x = X_MAX; cat.dir = -1; }
      if (cat.auto && now > cat.until) startIdle(now, false);
    } else if (cat.auto && now > cat.until) {
      if (Math.random() < 0.5) cat.dir = -cat.dir;
      if (cat.x - X_MIN <= 10) cat.dir = 1;
      if (X_MAX - cat.x <= 10) cat.dir = -1;
      const dir = cat.dir;
      startWalk(now, false);
      cat.dir = dir;
    }
    draw();
    schedule(now);
  }

  startIdle(0, false);
  cat.x = 2513;
  cat.dir = -1;
  draw();
  frame = inFrame();

  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      clearTimeout(wake);
      cancelAnimationFrame(frame);
      wake = 0;
      frame = 0;
    } else {
      wakeNow();
    }
  });

  window.buddy = {
    walk(d) {
      cat.auto = false;
      if (d) cat.dir = d < 0 ? -1 : 1;
      const dir = cat.dir;
      startWalk(performance.now(), true);
      cat.dir = dir;
      wakeNow();
    },
    idle() {
      cat.auto = false;
      const dir = cat.dir;
      startIdle(performance.now(), true);
      cat.dir = dir;
      wakeNow();
    },
    auto() {
      cat.auto = true;
      cat.until = 0;
      wakeNow();
    },
    face(d) {
      cat.dir = d < 0 ? -1 : 1;
      draw();
    },
    strip(name) {
      if (!Object.prototype.hasOwnProperty.call(STRIP_FACING, name)) return;
      cat.strip = name;
      cat.cell = 0;
      draw();
    },
    frame(k) {
      cat.cell = ((Math.trunc(k) % FRAMES) + FRAMES) % FRAMES;
      draw();
    },
    speed(v) { cat.speed = Number(v); wakeNow(); },
    fps(v) { cat.fps = Number(v); wakeNow(); },
    get state() { return cat.mode; },
  };
}
