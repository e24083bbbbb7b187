// The built document: reproducible, self-contained, safe forms.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildPage } from '../build.mjs';

const pageDir = join(dirname(fileURLToPath(import.meta.url)), '..');
const html = buildPage();

test('two builds give the same bytes', () => {
  assert.equal(buildPage(), html);
});

test('utf-8 is declared before any embedded data', () => {
  const charset = html.indexOf('<meta charset="utf-8">');
  assert.ok(charset > 0);
  assert.ok(charset < html.indexOf('data:'));
  assert.ok(charset < html.indexOf('<style>'));
  assert.ok(Buffer.from(html, 'utf8').toString('utf8') === html);
});

test('no address outside the document but the about link', () => {
  const urls = [...html.matchAll(/\bhttps?:\/\/[^\s"'<>)]*/g)].map((m) => m[0]);
  const allowed = new Set(['https://example.com/', 'http://www.w3.org/2000/svg']);
  assert.deepEqual(urls.filter((u) => !allowed.has(u)), []);
  assert.match(html, /<a href="https:\/\/example\.com\/" rel="noopener noreferrer">/);
  for (const m of html.matchAll(/url\("?([^")]*)/g)) assert.match(m[1], /^data:/, 'every style sheet picture is inline');
  for (const m of html.matchAll(/\bsrc="([^"]*)"/g)) assert.match(m[1], /^data:/, 'every element picture is inline');
});

test('the page script sets text with text properties only', () => {
  const scripts = readdirSync(join(pageDir, 'src', 'scripts')).map((f) => readFileSync(join(pageDir, 'src', 'scripts', f), 'utf8')).join('\n');
  assert.doesNotMatch(scripts, /innerHTML|outerHTML|insertAdjacentHTML|document\.write|eval\(|new Function/);
  assert.doesNotMatch(scripts, /localStorage|sessionStorage|indexedDB|document\.cookie|fetch\(|XMLHttpRequest/);
});

test('the build needs node built-ins only', () => {
  const files = ['build.mjs', ...readdirSync(join(pageDir, 'art')).map((f) => join('art', f))];
  for (const f of files) {
    const src = readFileSync(join(pageDir, f), 'utf8');
    for (const m of src.matchAll(/^import .* from '([^']+)';$/gm)) {
      assert.match(m[1], /^(node:|\.\/|\.\.\/)/, `${f} imports ${m[1]}`);
    }
  }
});

// A picture shown as a background or an <img> may be painted before a font
// it embeds has loaded, and then stays without its lettering.
test('no picture depends on a font: lettering is drawn as outlines', () => {
  const svgs = [...html.matchAll(/data:image\/svg\+xml;base64,([A-Za-z0-9+/=]+)/g)]
    .map((m) => Buffer.from(m[1], 'base64').toString('utf8'));
  assert.ok(svgs.length > 0);
  for (const svg of svgs) {
    assert.doesNotMatch(svg, /<text\b|@font-face|font-family/);
  }
});
