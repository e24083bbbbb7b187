// What the page does while nobody touches it: scripts for the browser tests
// and the idle benchmark (bench/page/idle.mjs).

// Counts every frame and timer callback, and whether the document changed
// while it ran: a node added or removed, a text changed, or an attribute
// (class, style) that ends with another value than it had. Writing a value
// an attribute already holds is no change.
export const COUNT_CALLBACKS = `
  window.__idle = { raf: 0, rafChanged: 0, timer: 0, timerChanged: 0 };
  const observer = new MutationObserver(() => {});
  document.addEventListener('DOMContentLoaded', () => {
    observer.observe(document.documentElement, {
      subtree: true, attributes: true, attributeOldValue: true, childList: true, characterData: true,
    });
  });
  const changed = (records) => {
    const first = new Map();
    for (const r of records) {
      if (r.type !== 'attributes') return true;
      const key = r.target;
      if (!first.has(key)) first.set(key, new Map());
      if (!first.get(key).has(r.attributeName)) first.get(key).set(r.attributeName, r.oldValue);
    }
    for (const [el, attrs] of first) for (const [name, old] of attrs) if (el.getAttribute(name) !== old) return true;
    return false;
  };
  const counted = (kind, cb) => function (...args) {
    observer.takeRecords();
    try { return cb.apply(this, args); } finally {
      window.__idle[kind]++;
      if (changed(observer.takeRecords())) window.__idle[kind + 'Changed']++;
    }
  };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf(counted('raf', cb));
  const st = window.setTimeout.bind(window);
  window.setTimeout = (cb, ms, ...a) => st(typeof cb === 'function' ? counted('timer', cb) : cb, ms, ...a);
  const si = window.setInterval.bind(window);
  window.setInterval = (cb, ms, ...a) => si(typeof cb === 'function' ? counted('timer', cb) : cb, ms, ...a);
`;

// The document says it is hidden, as WebKit's does for an unmapped window.
export const HIDE = `
  Object.defineProperty(document, 'visibilityState', { get: () => 'hidden', configurable: true });
  Object.defineProperty(document, 'hidden', { get: () => true, configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
`;

export const SHOW = `
  delete document.visibilityState;
  delete document.hidden;
  document.dispatchEvent(new Event('visibilitychange'));
`;
