#!/usr/bin/env node
// Idle cost of the faceplate page in Debian's Chromium: the renderer's task
// time and CPU time per second, and the animation-frame and timer callbacks
// per second, split into those that changed the document and those that
// did not. Pages given with --page are measured in turns, round by round.
//
//   node bench/page/idle.mjs [--page build-page/index.html ...] [--rounds 5] [--seconds 5] [--scenario cat-idle ...]
//
// Scenarios: "cat-idle" and "cat-walk" (splash skipped and a level of 0
// sent, as the editor does when the output is silent; the cat held in one
// mode through its console controls, so that runs compare), "editor" (the
// same with the cat on its own), "no-host" (no level ever arrives, so the
// meter's idle pulse runs) and "hidden" (the editor scenario with the
// document reporting itself hidden, as when the host hides the window).

import { parseArgs } from 'node:util';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { launch, openPage, PAGE_FILE } from '../../page/testkit/browser.mjs';
import { COUNT_CALLBACKS, HIDE } from '../../page/testkit/activity.mjs';

const { values } = parseArgs({
  options: {
    page: { type: 'string', multiple: true },
    rounds: { type: 'string', default: '5' },
    seconds: { type: 'string', default: '5' },
    scenario: { type: 'string', multiple: true },
  },
});
const pages = (values.page && values.page.length ? values.page : [PAGE_FILE]).map((p) => resolve(p));
const rounds = Number(values.rounds);
const seconds = Number(values.seconds);

async function measure(browser, html, scenario) {
  const { page } = await openPage(browser, { html, initScripts: [COUNT_CALLBACKS] });
  if (scenario !== 'no-host') await page.evaluate(() => window.setLevel(0));
  if (scenario === 'cat-idle') await page.evaluate(() => window.buddy.idle());
  if (scenario === 'cat-walk') await page.evaluate(() => window.buddy.walk(-1));
  if (scenario === 'hidden') await page.evaluate(HIDE);
  await page.waitForTimeout(1500);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const a = await metrics();
  const c0 = await page.evaluate(() => ({ ...window.__idle }));
  await page.waitForTimeout(seconds * 1000);
  const b = await metrics();
  const c1 = await page.evaluate(() => ({ ...window.__idle }));
  await page.close();
  const wall = b.Timestamp - a.Timestamp;
  const per = (k) => (c1[k] - c0[k]) / wall;
  return {
    taskPct: ((b.TaskDuration - a.TaskDuration) / wall) * 100,
    cpuPct: ((b.ProcessTime - a.ProcessTime) / wall) * 100,
    raf: per('raf'),
    rafIdle: per('raf') - per('rafChanged'),
    timer: per('timer'),
    timerIdle: per('timer') - per('timerChanged'),
  };
}

const median = (xs) => { const s = [...xs].sort((x, y) => x - y); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

const browser = await launch();
const scenarios = values.scenario && values.scenario.length ? values.scenario : ['cat-idle', 'cat-walk', 'editor', 'no-host', 'hidden'];
const results = new Map();
for (let r = 0; r < rounds; r++) {
  for (const scenario of scenarios) {
    for (const file of pages) {
      const key = scenario + '\t' + file;
      if (!results.has(key)) results.set(key, []);
      results.get(key).push(await measure(browser, readFileSync(file), scenario));
    }
  }
}
await browser.close();

const fields = ['taskPct', 'cpuPct', 'raf', 'rafIdle', 'timer', 'timerIdle'];
console.log(`page idle, ${rounds} rounds of ${seconds} s, min / median (task and cpu in % of one core; callbacks per second, "idle" = changed nothing)`);
console.log(['scenario', 'page', ...fields].join('\t'));
for (const [key, runs] of results) {
  const cells = fields.map((f) => {
    const xs = runs.map((x) => x[f]);
    return `${Math.min(...xs).toFixed(1)} / ${median(xs).toFixed(1)}`;
  });
  console.log([key, ...cells].join('\t'));
}
