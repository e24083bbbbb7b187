// The bridge script on its own: readiness, error reports, the emit guard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, events, nativeContract } from '../testkit/browser.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const doc = (body) => `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>${body}</body></html>`;
const ids = async (page) => (await events(page)).map(([id]) => id);

test('a late setParam: uiReady follows at a poll tick once it exists, once', async () => {
  const { page } = await openPage(browser, {
    hideSplash: false,
    html: doc('<script>window.defineSetParam = function () { window.setParam = function () { return true; }; };</script>'),
  });
  await page.waitForTimeout(200);
  assert.deepEqual(await ids(page), [], 'nothing before setParam exists');
  await page.evaluate(() => window.defineSetParam());
  await page.waitForFunction(() => window.__events.length > 0);
  await page.waitForTimeout(200);
  assert.deepEqual(await events(page), [['uiReady', {}]]);
  await page.close();
});

test('the page calling uiReady on load and the poll together send one uiReady', async () => {
  const { page } = await openPage(browser, {
    hideSplash: false,
    html: doc('<script>window.setParam = function () { return true; }; addEventListener("load", function () { uiReady(); uiReady(); });</script>'),
  });
  await page.waitForTimeout(200);
  await page.evaluate(() => window.uiReady());
  assert.deepEqual(await ids(page), ['uiReady']);
  await page.close();
});

test('the faceplate sends one uiReady per document, a reload one more', async () => {
  const { page, nodeEvents } = await openPage(browser, { hideSplash: false });
  await page.waitForTimeout(200);
  await page.reload({ waitUntil: 'load' });
  await page.waitForTimeout(200);
  assert.deepEqual(nodeEvents.filter(([id]) => id === 'uiReady').length, 2);
  assert.deepEqual(await ids(page), ['uiReady']);
  await page.close();
});

test('error reports', async (t) => {
  const cases = [
    {
      name: 'a failed image load names the address and the tag',
      body: '<img src="data:image/png;base64,AAAA">',
      want: { message: 'Failed to load resource: data:image/png;base64,AAAA', source: 'IMG', line: 0 },
    },
    {
      name: 'an unhandled rejection with no reason',
      body: '<script>Promise.reject(undefined);</script>',
      want: { message: 'Unhandled promise rejection: undefined', source: '', line: 0 },
    },
    {
      name: 'an unhandled rejection with a reason',
      body: '<script>Promise.reject(new Error("boom"));</script>',
      want: { message: 'Unhandled promise rejection: Error: boom', source: '', line: 0 },
    },
    {
      name: 'a script error without a message',
      body: '<script>window.dispatchEvent(new ErrorEvent("error", { message: "" }));</script>',
      want: { message: 'unknown error', source: '', line: 0 },
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page } = await openPage(browser, { hideSplash: false, html: doc(c.body) });
      await page.waitForTimeout(100);
      const errs = (await events(page)).filter(([id]) => id === 'uiJsError').map(([, p]) => p);
      assert.deepEqual(errs, [c.want]);
      await page.close();
    });
  }
});

test('a thrown script error carries its message, file and line', async () => {
  const { page } = await openPage(browser, {
    hideSplash: false,
    html: doc('<script>\n\nnoSuchFunction();\n</script>'),
  });
  const errs = (await events(page)).filter(([id]) => id === 'uiJsError').map(([, p]) => p);
  assert.equal(errs.length, 1);
  assert.match(errs[0].message, /noSuchFunction is not defined/);
  assert.equal(errs[0].source, 'https://faceplate.test/index.html');
  assert.equal(errs[0].line, 3);
  await page.close();
});

test('a broken backend: onParamChange logs, the others stay silent', async () => {
  const { page, errors } = await openPage(browser, {
    hideSplash: false,
    html: doc('<script>window.__JUCE__ = null; window.setParam = function () { return true; };</script>'),
  });
  await page.evaluate(() => window.onParamChange('/Morvantine/Volume', 0.5));
  await page.waitForTimeout(120);
  assert.equal(errors.length, 1);
  assert.match(errors[0], /^MVT native bridge failed:/);
  await page.close();
});

test('uiJsError payloads: missing source is "", a missing or zero line is 0', async () => {
  const { page } = await openPage(browser, { hideSplash: false, html: doc('') });
  await page.evaluate(() => {
    window.dispatchEvent(new ErrorEvent('error', { message: 'm1', filename: 'f.js', lineno: 12 }));
    window.dispatchEvent(new ErrorEvent('error', { message: 'm2', filename: '', lineno: 0 }));
  });
  const errs = (await events(page)).filter(([id]) => id === 'uiJsError').map(([, p]) => p);
  assert.deepEqual(errs, [
    { message: 'm1', source: 'f.js', line: 12 },
    { message: 'm2', source: '', line: 0 },
  ]);
  await page.close();
});

test('a long message or source goes only as far as the editor needs to show the cut', async () => {
  const keep = nativeContract().maxErrorTextLength;
  const sent = 2 * (keep + 1); // a character may take two units of a script's string
  const { page } = await openPage(browser, { hideSplash: false, html: doc('') });
  const errs = await page.evaluate(([keep]) => {
    window.__events.length = 0;
    for (const n of [keep, 3 * keep, 1 << 20]) {
      window.dispatchEvent(new ErrorEvent('error', { message: 'm'.repeat(n), filename: 'f'.repeat(n), lineno: 2 }));
    }
    return window.__events.map(([, p]) => [p.message.length, p.source.length, p.line]);
  }, [keep]);
  assert.deepEqual(errs, [[keep, keep, 2], [sent, sent, 2], [sent, sent, 2]]);
  await page.close();
});

test('without the bridge the faceplate still works and sends nothing', async () => {
  const { page, errors } = await openPage(browser, { bridge: false });
  const box = await page.locator('#mute').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  assert.equal(await page.evaluate(() => window.getParam('/Morvantine/Mute')), 1);
  assert.deepEqual(await page.evaluate(() => window.__trace().at(-1).slice(1)), ['ui>host', '/Morvantine/Mute', 1]);
  await page.waitForTimeout(120);
  assert.deepEqual(await events(page), []);
  assert.deepEqual(errors, []);
  await page.close();
});
