// The loading splash and the about terminal.

import { onEscape } from './stage.js';
import { smile } from './character.js';

// ---- Loading splash ----

const SPLASH_MS = 4000;
const FADE_MS = 700;
const splash = document.getElementById('loading');
let splashTimer = 0;
let splashOver = false;

function removeSplashSoon() {
  setTimeout(() => splash.remove(), FADE_MS);
}

// The second frame's callback runs once the first frame is on screen. A
// first opening can take seconds to paint, and a clock started with the
// script would end the splash before anyone saw it.
function afterFirstPaint(fn) {
  requestAnimationFrame(() => requestAnimationFrame(fn));
}

export function setupSplash() {
  afterFirstPaint(() => {
    if (splashOver) return;
    splashTimer = setTimeout(() => {
      splashTimer = 0;
      splashOver = true;
      splash.classList.add('fade');
      removeSplashSoon();
    }, SPLASH_MS);
  });
}

// Only false acts: a splash can be skipped, never brought back.
export function setSplash(on) {
  if (on !== false) return;
  if (!splashOver) {
    splashOver = true;
    clearTimeout(splashTimer);
    splashTimer = 0;
    removeSplashSoon();
  }
  splash.classList.add('gone');
}

// ---- About terminal ----

const LINE = '> Ebrelle v2 the Morvantine is here to bring your dull breaks back to life.';
const TYPE_MS = 28;
const about = document.getElementById('about');
const typed = document.getElementById('typed');
const build = document.getElementById('build');
let typingTimer = 0;

function stopTyping() {
  clearInterval(typingTimer);
  typingTimer = 0;
}

const aboutOpen = () => about.classList.contains('open');

function openAbout() {
  about.classList.add('open');
  stopTyping();
  typed.textContent = '';
  let shown = 0;
  typingTimer = setInterval(() => {
    shown++;
    typed.textContent = LINE.slice(0, shown);
    if (shown >= LINE.length) stopTyping();
  }, TYPE_MS);
}

function closeAbout() {
  if (!aboutOpen()) return;
  about.classList.remove('open');
  stopTyping();
  smile();
}

export function setBuildInfo(text) {
  build.textContent = text ? String(text) : 'v—';
}

export function setupAbout() {
  document.getElementById('title-hit').addEventListener('click', openAbout);
  about.addEventListener('click', (e) => {
    if (e.target.closest('a, .ctl')) return;
    closeAbout();
  });
  onEscape(aboutOpen, closeAbout);
}
