// Shared set-up of the browser tests: Debian's Chromium driven by
// playwright-core, the built page served at a neutral address, the real
// bridge script injected before the page's own script, and a recording
// stand-in for the web view's native integration.

import { chromium } from 'playwright-core';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '..', '..');
export const PAGE_FILE = process.env.MVT_PAGE || join(repoRoot, 'build-page', 'index.html');
export const BRIDGE_FILE = join(repoRoot, 'editor', 'bridge', 'bridge.js');
export const CONTRACT_FILE = join(repoRoot, 'editor', 'PageContract.h');
export const PAGE_URL = 'https://faceplate.test/index.html';
export const P = (suffix) => '/Morvantine/' + suffix;

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
];

// The stand-in for window.__JUCE__: it records every event the way the
// native side would receive it (the payload passes through JSON).
const RECORDER = `
  window.__events = [];
  window.__JUCE__ = { backend: { emitEvent(id, payload) {
    const copy = JSON.parse(JSON.stringify(payload));
    window.__events.push([id, copy]);
    if (typeof window.__recordEvent === 'function') window.__recordEvent(id, copy);
  } } };
`;

export async function launch() {
  if (!existsSync(PAGE_FILE)) throw new Error(`no built page at ${PAGE_FILE}: run node page/build.mjs --out build-page/index.html`);
  const userDataDir = mkdtempSync(join(tmpdir(), 'mvt-chromium-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1376, height: 768 },
  });
  const html = readFileSync(PAGE_FILE);
  const bridge = readFileSync(BRIDGE_FILE, 'utf8');
  return {
    context,
    html,
    bridge,
    async close() {
      await context.close();
      rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// Opens the page in a new tab. Options: width, height, bridge (default true),
// hideSplash (default true: calls setSplash(false) once the page is ready),
// html (another document to serve in the faceplate's place), initScripts.
export async function openPage(browser, opts = {}) {
  const { width = 1376, height = 768, bridge = true, hideSplash = true, initScripts = [], html = browser.html } = opts;
  const page = await browser.context.newPage();
  await page.setViewportSize({ width, height });
  const requests = [];
  const errors = [];
  const nodeEvents = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.exposeFunction('__recordEvent', (id, payload) => { nodeEvents.push([id, payload]); });
  await page.route('**/*', (route) => {
    if (route.request().url() === PAGE_URL) {
      route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html });
    } else {
      route.abort();
    }
  });
  await page.addInitScript(RECORDER);
  for (const s of initScripts) await page.addInitScript(s);
  if (bridge) await page.addInitScript(browser.bridge);
  await page.goto(PAGE_URL, { waitUntil: 'load' });
  if (hideSplash) await page.evaluate(() => window.setSplash(false));
  return { page, requests, errors, nodeEvents };
}

export const events = (page) => page.evaluate(() => window.__events.slice());
export const clearEvents = (page) => page.evaluate(() => { window.__events.length = 0; });
export const paramEvents = async (page) =>
  (await events(page)).filter(([id]) => id === 'uiParamChange').map(([, p]) => [p.path, p.value]);

// The native side's list of the page contract's names (editor/PageContract.h):
// its named texts, its lists of them and its numbers.
export function nativeContract() {
  const source = readFileSync(CONTRACT_FILE, 'utf8');
  const texts = {};
  for (const [, name, value] of source.matchAll(/constexpr const char\* (\w+) = "([^"]*)";/g)) texts[name] = value;
  const contract = { texts };
  for (const [, name, items] of source.matchAll(/constexpr std::array<[^>]*> (\w+) \{([^}]*)\};/g)) {
    contract[name] = items.split(',').map((s) => s.trim()).filter(Boolean).map((item) => {
      if (!(item in texts)) throw new Error(`${CONTRACT_FILE}: ${name} lists ${item}, which it does not define`);
      return texts[item];
    });
  }
  for (const [, name, value] of source.matchAll(/constexpr int (\w+) = (\d+);/g)) contract[name] = Number(value);
  return contract;
}

// Centre of an element in window pixels.
export async function centreOf(page, selector) {
  const box = await page.locator(selector).first().boundingBox();
  if (!box) throw new Error('no box for ' + selector);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

export const ctl = (path) => `[data-param="${path}"]`;
