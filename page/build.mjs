#!/usr/bin/env node
// Builds the faceplate page: one self-contained UTF-8 HTML document with
// its style sheet, script, font and pictures inline.
//
//   node page/build.mjs --out <file>
//
// Uses node's built-ins only, so the C++ build can call it without npm.
// The output depends on the sources alone (no dates, no random numbers).

import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { buildAssets } from './art/index.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const src = (...p) => join(here, 'src', ...p);

// Style sheets, in cascade order.
const STYLES = ['base.css', 'controls.css', 'character.css'];

// Script modules, in the order the page runs them; main.js starts the page.
const SCRIPTS = [
  'tables.js', 'stage.js', 'registry.js', 'knobs.js', 'toggles.js', 'momentary.js',
  'menus.js', 'devices.js', 'character.js', 'about.js', 'main.js',
];

const FONT_FILE = join(here, 'assets', 'vt323-latin-400-normal.woff2');

function fail(message) {
  console.error('build.mjs: ' + message);
  process.exit(1);
}

// The page's modules share one function scope in the document: module
// syntax is removed and the files are joined in order. Only the two forms
// the sources use are accepted, so nothing is silently mistranslated.
export function joinModules(files) {
  const seen = new Map();
  const parts = [];
  for (const [name, text] of files) {
    const out = [];
    text.split('\n').forEach((line, i) => {
      if (/^import\s/.test(line)) {
        if (!/^import \{[^}]*\} from '\.\/[\w-]+\.js';\s*$/.test(line)) {
          fail(`${name}:${i + 1}: unsupported import form`);
        }
        return;
      }
      const m = /^export (?:(?:async )?function|const|let|class) (\w+)/.exec(line);
      if (/^export\s/.test(line) && !m) fail(`${name}:${i + 1}: unsupported export form`);
      const decl = m ? m[1] : (/^(?:function|const|let|class) (\w+)/.exec(line) || [])[1];
      if (decl) {
        if (seen.has(decl)) fail(`${name}:${i + 1}: "${decl}" is also declared in ${seen.get(decl)}`);
        seen.set(decl, name);
      }
      out.push(m ? line.replace(/^export /, '') : line);
    });
    parts.push('// ---- ' + name + ' ----\n' + out.join('\n').trimEnd());
  }
  return "(function () {\n'use strict';\n\n" + parts.join('\n\n') + '\n})();';
}

function fillPlaceholders(text, values, where, used) {
  return text.replace(/@@([A-Z]+(?::[\w-]+)?)@@/g, (all, key) => {
    if (!(key in values)) fail(`${where}: unknown placeholder ${all}`);
    used.add(key);
    return values[key];
  });
}

export function buildPage() {
  const values = {};
  for (const [name, asset] of Object.entries(buildAssets())) {
    values['ASSET:' + name] = `data:${asset.mime};base64,${Buffer.from(asset.data).toString('base64')}`;
  }
  values.FONT = 'data:font/woff2;base64,' + readFileSync(FONT_FILE).toString('base64');

  const used = new Set();
  const css = STYLES.map((f) => fillPlaceholders(readFileSync(src('styles', f), 'utf8'), values, f, used)).join('\n');
  const js = joinModules(SCRIPTS.map((f) => [f, readFileSync(src('scripts', f), 'utf8')]));
  if (/<\/script/i.test(js)) fail('a script contains "</script"');
  if (/<\/style/i.test(css)) fail('a style sheet contains "</style"');

  const page = { ...values, STYLE: css, SCRIPT: js };
  const html = fillPlaceholders(readFileSync(src('index.html'), 'utf8'), page, 'index.html', used);
  const unused = Object.keys(values).filter((k) => !used.has(k));
  if (unused.length) fail('assets never used: ' + unused.join(', '));
  return html;
}

function main() {
  const { values } = parseArgs({ options: { out: { type: 'string' } } });
  if (!values.out) fail('usage: node build.mjs --out <file>');
  const out = resolve(values.out);
  const html = buildPage();
  mkdirSync(dirname(out), { recursive: true });
  writeFileSync(out, html, 'utf8');
  console.log(`build.mjs: wrote ${out} (${Buffer.byteLength(html)} bytes)`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
