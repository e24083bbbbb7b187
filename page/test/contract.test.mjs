// The page's side of the window functions: registry, setParam, getParam,
// listParams, __trace, the rule that the page never echoes a value, and the
// contract's names as the native side lists them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launch, openPage, events, paramEvents, nativeContract, BRIDGE_FILE, P } from '../testkit/browser.mjs';

const PATHS = [
  'Input_Gain', 'Output_Gain', 'Stretch', 'Grain_Size', 'Repitch', 'Fade', 'Tape_Mix', 'Tape_Drive',
  'Tape_Bias', 'Wow_Flutter', 'Tape_Wear', 'Stop_Time', 'Stop_Curve', 'Volume', 'Sync_Stretch',
  'Stretch_Latch', 'Loop', 'Latch', 'Stretch_On', 'Mute', 'Mode', 'Amiga_Model', 'Amiga_Clock',
  'Tape_Machine', 'Tape_Variant', 'Device', 'S1000_Rate', 'Amiga_Rate', 'Tape_Stop',
].map(P);

// The editor's probe script, word for word.
const PROBE = "(function(){var e=document.querySelectorAll('[data-param]'),s=new Set();e.forEach(function(x){s.add(x.getAttribute('data-param'));});return s.size+' unique / '+e.length+' elements';})()";

let browser;
let page;
before(async () => {
  browser = await launch();
  ({ page } = await openPage(browser));
});
after(async () => { await browser.close(); });

test('listParams gives the 29 paths in registration order', async () => {
  assert.deepEqual(await page.evaluate(() => window.listParams()), PATHS);
});

test("the editor's probe counts 29 unique paths on 29 elements", async () => {
  assert.equal(await page.evaluate(PROBE), '29 unique / 29 elements');
});

test('defaults as the page loads: each its element\'s data-default', async () => {
  const got = await page.evaluate((paths) => paths.map((p) => [window.getParam(p),
    Number(document.querySelector(`[data-param="${p}"]`).getAttribute('data-default'))]), PATHS);
  for (const [i, [value, declared]] of got.entries()) assert.equal(value, declared, PATHS[i]);
});

test('unknown paths: setParam false without a trace, getParam undefined', async () => {
  const r = await page.evaluate(() => {
    const before = window.__trace().length;
    return {
      bpm: window.setParam('/Morvantine/BPM', 120),
      typo: window.setParam('/Morvantine/volume', 0.5),
      get: window.getParam('/Morvantine/BPM'),
      traced: window.__trace().length - before,
    };
  });
  assert.deepEqual(r, { bpm: false, typo: false, get: undefined, traced: 0 });
});

test('setParam clamps for the page, records the value as sent, and answers true', async () => {
  const r = await page.evaluate(() => {
    const ok = window.setParam('/Morvantine/Volume', 7);
    const last = window.__trace().at(-1);
    return { ok, value: window.getParam('/Morvantine/Volume'), last, text: document.querySelector('[data-for="/Morvantine/Volume"]').textContent };
  });
  assert.equal(r.ok, true);
  assert.equal(r.value, 1);
  assert.equal(r.text, '100 %');
  assert.deepEqual(r.last.slice(1), ['host>ui', '/Morvantine/Volume', 7]);
  assert.ok(Number.isInteger(r.last[0]) && r.last[0] >= 0);
});

test('setParam does not round to the step', async () => {
  assert.equal(await page.evaluate(() => { window.setParam('/Morvantine/Input_Gain', 1.234567); return window.getParam('/Morvantine/Input_Gain'); }), 1.234567);
});

test('no value from the editor is ever echoed', async () => {
  // Every path, set to a value other than its current one and back.
  const values = {
    Input_Gain: -6, Output_Gain: 3.3, Stretch: 2.5, Grain_Size: 100, Repitch: -5, Fade: 50, Tape_Mix: 0.4,
    Tape_Drive: 0.9, Tape_Bias: 0.1, Wow_Flutter: 0.7, Tape_Wear: 0.6, Stop_Time: 9, Stop_Curve: 0.25,
    Volume: 0.5, Sync_Stretch: 1, Stretch_Latch: 1, Loop: 1, Latch: 1, Stretch_On: 1, Mute: 1, Mode: 1,
    Amiga_Model: 1, Amiga_Clock: 1, Tape_Machine: 10, Tape_Variant: 2, Device: 7, S1000_Rate: 1,
    Amiga_Rate: 2, Tape_Stop: 1,
  };
  await page.evaluate(() => { window.__events.length = 0; });
  const results = await page.evaluate((vals) => {
    const out = [];
    for (const [k, v] of Object.entries(vals)) {
      const p = '/Morvantine/' + k;
      const was = window.getParam(p);
      out.push(window.setParam(p, v), window.setParam(p, was), window.setParam(p, v));
    }
    return out;
  }, values);
  assert.ok(results.every((r) => r === true));
  await page.waitForTimeout(100);
  assert.deepEqual(await paramEvents(page), []);
  assert.deepEqual((await events(page)).map(([id]) => id), []);
});

test('Tape Variant beyond the machine shows its last variant and keeps the value', async () => {
  const r = await page.evaluate(() => {
    window.setParam('/Morvantine/Tape_Machine', 3);
    window.setParam('/Morvantine/Tape_Variant', 3);
    return {
      value: window.getParam('/Morvantine/Tape_Variant'),
      sel: [...document.querySelectorAll('#tapevar button.sel')].map((b) => b.textContent),
      menu: document.querySelector('#tapemachine .menu-value').textContent,
    };
  });
  assert.deepEqual(r, { value: 3, sel: ['BASS'], menu: 'Flat Studio' });
});

test('__trace keeps the last 64 messages, oldest first', async () => {
  const r = await page.evaluate(() => {
    for (let i = 0; i < 70; i++) window.setParam('/Morvantine/Fade', i + 1);
    const t = window.__trace();
    t[0][3] = 'changed';
    return { trace: t, again: window.__trace()[0] };
  });
  assert.equal(r.trace.length, 64);
  assert.deepEqual(r.trace.slice(1).map((e) => e[3]), Array.from({ length: 63 }, (_, i) => i + 8));
  assert.equal(r.again[3], 7, '__trace returns a copy');
  const times = r.trace.map((e) => e[0]);
  assert.deepEqual(times, [...times].sort((a, b) => a - b));
});

test('setBuildInfo shows the text, or v— when empty; setSplash(true) does nothing', async () => {
  const r = await page.evaluate(() => {
    window.setBuildInfo('v2.7.9 · DSP c8d7f97c · build 20261017220652');
    const a = document.getElementById('build').textContent;
    window.setBuildInfo('');
    const b = document.getElementById('build').textContent;
    window.setBuildInfo('<b>x</b>');
    const c = document.getElementById('build').innerHTML;
    window.setSplash(true);
    return { a, b, c, splash: !!document.querySelector('#loading:not(.gone)') };
  });
  assert.deepEqual(r, { a: 'v2.7.9 · DSP c8d7f97c · build 20261017220652', b: 'v—', c: '&lt;b&gt;x&lt;/b&gt;', splash: false });
});

test('setLevel lights ceil(level x 5) hearts, none while muted', async () => {
  const cases = [[0, 0], [0.2, 1], [0.2001, 2], [0.5, 3], [1, 5], [7, 5], [-1, 0]];
  for (const [level, lit] of cases) {
    const n = await page.evaluate((v) => {
      window.setParam('/Morvantine/Mute', 0);
      window.setLevel(v);
      return document.querySelectorAll('#hearts svg.lit').length;
    }, level);
    assert.equal(n, lit, `level ${level}`);
  }
  const muted = await page.evaluate(() => {
    window.setParam('/Morvantine/Mute', 1);
    window.setLevel(1);
    return document.querySelectorAll('#hearts svg.lit').length;
  });
  assert.equal(muted, 0);
});

// The names both sides agree on: the native side's list, the bridge and the
// page are held to it here.
test('the page contract has exactly three page events, and the bridge sends those and no others', async () => {
  const contract = nativeContract();
  assert.deepEqual(contract.events, ['uiParamChange', 'uiJsError', 'uiReady']);
  const bridge = readFileSync(BRIDGE_FILE, 'utf8');
  const emitted = new Set([...bridge.matchAll(/emit\('(\w+)'/g)].map(([, id]) => id));
  assert.deepEqual([...emitted].sort(), [...contract.events].sort());
  // And in use: readiness, a value, an error and a rejection from the faceplate.
  const { page: p } = await openPage(browser, { hideSplash: false });
  await p.evaluate(() => {
    window.onParamChange('/Morvantine/Volume', 0.5);
    window.dispatchEvent(new ErrorEvent('error', { message: 'm' }));
    Promise.reject(new Error('r'));
  });
  await p.waitForTimeout(100);
  const ids = new Set((await events(p)).map(([id]) => id));
  assert.deepEqual([...ids].sort(), [...contract.events].sort());
  await p.close();
});

test('the window functions are the contract\'s: the page\'s own, and the bridge\'s it keeps', async () => {
  const contract = nativeContract();
  const blank = '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body></body></html>';
  // Window functions a document has beyond those of a blank one without the bridge.
  const added = async (opts) => {
    const { page: p } = await openPage(browser, { hideSplash: false, ...opts });
    const own = await p.evaluate(() => Object.keys(window).filter((k) => typeof window[k] === 'function'));
    await p.close();
    return own;
  };
  const base = new Set(await added({ bridge: false, html: blank }));
  const beyond = async (opts) => (await added(opts)).filter((k) => !base.has(k)).sort();
  assert.deepEqual(await beyond({ html: blank }), [...contract.bridgeFunctions].sort(), 'the bridge alone');
  assert.deepEqual(await beyond({ bridge: false }), [...contract.pageFunctions, ...contract.bridgeFunctions].sort(),
    'the page without the bridge: its own and stubs for the bridge\'s');
});
