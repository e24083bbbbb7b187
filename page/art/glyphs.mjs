// The pictures' lettering as outlines. A picture drawn as a CSS background
// or an <img> loads an embedded font after its first paint, and the engine
// may never repaint it; outlines taken from the page's own font file at
// build time paint with the picture. Reads the WOFF2 file with node's
// built-ins (brotli, then the transformed glyf table of the WOFF2 format).

import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
export const FONT_FILE = join(here, '..', 'assets', 'vt323-latin-400-normal.woff2');

// WOFF2's table of known tags, indexed by the low 6 bits of a table's flags.
const KNOWN_TAGS = [
  'cmap', 'head', 'hhea', 'hmtx', 'maxp', 'name', 'OS/2', 'post', 'cvt ', 'fpgm', 'glyf', 'loca', 'prep', 'CFF ',
  'VORG', 'EBDT', 'EBLC', 'gasp', 'hdmx', 'kern', 'LTSH', 'PCLT', 'VDMX', 'vhea', 'vmtx', 'BASE', 'GDEF', 'GPOS',
  'GSUB', 'EBSC', 'JSTF', 'MATH', 'CBDT', 'CBLC', 'COLR', 'CPAL', 'SVG ', 'sbix', 'acnt', 'avar', 'bdat', 'bloc',
  'bsln', 'cvar', 'fdsc', 'feat', 'fmtx', 'fvar', 'gvar', 'hsty', 'just', 'lcar', 'mort', 'morx', 'opbd', 'prop',
  'trak', 'Zapf', 'Silf', 'Glat', 'Gloc', 'Feat', 'Sill',
];

class Reader {
  constructor(buf, pos = 0) {
    this.b = buf;
    this.p = pos;
  }
  u8() { return this.b[this.p++]; }
  u16() { const v = this.b.readUInt16BE(this.p); this.p += 2; return v; }
  i16() { const v = this.b.readInt16BE(this.p); this.p += 2; return v; }
  u32() { const v = this.b.readUInt32BE(this.p); this.p += 4; return v; }
  f2dot14() { return this.i16() / 16384; }
  base128() {
    let v = 0;
    for (let i = 0; i < 5; i++) {
      const c = this.u8();
      v = v * 128 + (c & 0x7f);
      if (!(c & 0x80)) return v;
    }
    throw new Error('bad UIntBase128');
  }
  u255() {
    const c = this.u8();
    if (c === 253) return this.u16();
    if (c === 255) return this.u8() + 253;
    if (c === 254) return this.u8() + 506;
    return c;
  }
}

function woff2Tables(file) {
  const r = new Reader(file);
  if (r.u32() !== 0x774f4632) throw new Error('not a WOFF2 file');
  r.p = 12;
  const numTables = r.u16();
  r.p = 48;
  const dir = [];
  for (let i = 0; i < numTables; i++) {
    const flags = r.u8();
    const tag = (flags & 63) === 63 ? file.toString('latin1', r.p, (r.p += 4)) : KNOWN_TAGS[flags & 63];
    const version = flags >> 6;
    const origLength = r.base128();
    const transformed = tag === 'glyf' || tag === 'loca' ? version === 0 : version !== 0;
    const length = transformed ? r.base128() : origLength;
    dir.push({ tag, transformed, length });
  }
  const data = brotliDecompressSync(file.subarray(r.p));
  const tables = {};
  let off = 0;
  for (const t of dir) {
    tables[t.tag] = { data: data.subarray(off, off + t.length), transformed: t.transformed };
    off += t.length;
  }
  return tables;
}

// One point's offset from the WOFF2 triplet encoding.
function triplet(flag, r) {
  const sign = (f, v) => (f & 1 ? v : -v);
  if (flag < 10) return [0, sign(flag, ((flag & 14) << 7) + r.u8())];
  if (flag < 20) return [sign(flag, (((flag - 10) & 14) << 7) + r.u8()), 0];
  if (flag < 84) {
    const b0 = flag - 20;
    const b1 = r.u8();
    return [sign(flag, 1 + (b0 & 0x30) + (b1 >> 4)), sign(flag >> 1, 1 + ((b0 & 0x0c) << 2) + (b1 & 0x0f))];
  }
  if (flag < 120) {
    const b0 = flag - 84;
    const b1 = r.u8();
    const b2 = r.u8();
    return [sign(flag, 1 + (Math.floor(b0 / 12) << 8) + b1), sign(flag >> 1, 1 + (((b0 % 12) >> 2) << 8) + b2)];
  }
  if (flag < 124) {
    const b1 = r.u8();
    const b2 = r.u8();
    const b3 = r.u8();
    return [sign(flag, (b1 << 4) + (b2 >> 4)), sign(flag >> 1, ((b2 & 0x0f) << 8) + b3)];
  }
  const dx = r.u16();
  return [sign(flag, dx), sign(flag >> 1, r.u16())];
}

// The transformed glyf table: every glyph as contours of points
// { x, y, on } in font units, or as components { glyph, dx, dy }.
function decodeGlyf(buf) {
  const h = new Reader(buf);
  h.u16(); // reserved
  h.u16(); // option flags: only an overlap bitmap after the streams
  const numGlyphs = h.u16();
  h.u16();
  const sizes = [];
  for (let i = 0; i < 7; i++) sizes.push(h.u32());
  let off = h.p;
  const stream = sizes.map((s) => { const r = new Reader(buf, off); off += s; return r; });
  const [nContours, nPoints, flagS, glyphS, compositeS] = stream;
  const glyphs = [];
  for (let g = 0; g < numGlyphs; g++) {
    const n = nContours.i16();
    if (n === 0) {
      glyphs.push({ contours: [] });
    } else if (n > 0) {
      const counts = [];
      for (let c = 0; c < n; c++) counts.push(nPoints.u255());
      let x = 0;
      let y = 0;
      const contours = counts.map((count) => {
        const pts = [];
        for (let i = 0; i < count; i++) {
          const flag = flagS.u8();
          const [dx, dy] = triplet(flag & 0x7f, glyphS);
          x += dx;
          y += dy;
          pts.push({ x, y, on: !(flag & 0x80) });
        }
        return pts;
      });
      glyphS.u255(); // hinting instructions: not drawn
      glyphs.push({ contours });
    } else {
      const parts = [];
      let more = true;
      while (more) {
        const flags = compositeS.u16();
        const glyph = compositeS.u16();
        const words = flags & 0x0001;
        const dx = words ? compositeS.i16() : (compositeS.u8() << 24) >> 24;
        const dy = words ? compositeS.i16() : (compositeS.u8() << 24) >> 24;
        if (!(flags & 0x0002)) throw new Error('components placed by point numbers are not supported');
        if (flags & 0x0008) compositeS.f2dot14();
        else if (flags & 0x0040) compositeS.p += 4;
        else if (flags & 0x0080) compositeS.p += 8;
        if (flags & 0x00c8) parts.scaled = true;
        parts.push({ glyph, dx, dy });
        more = Boolean(flags & 0x0020);
        if (!more && flags & 0x0100) glyphS.u255();
      }
      glyphs.push({ parts });
    }
  }
  return glyphs;
}

function cmap4(buf) {
  const r = new Reader(buf);
  r.u16();
  const n = r.u16();
  for (let i = 0; i < n; i++) {
    const platform = r.u16();
    const encoding = r.u16();
    const offset = r.u32();
    if (!((platform === 3 && encoding === 1) || platform === 0)) continue;
    const s = new Reader(buf, offset);
    if (s.u16() !== 4) continue;
    s.p += 4;
    const segs = s.u16() / 2;
    s.p += 6;
    const ends = [];
    for (let k = 0; k < segs; k++) ends.push(s.u16());
    s.u16();
    const starts = [];
    for (let k = 0; k < segs; k++) starts.push(s.u16());
    const deltas = [];
    for (let k = 0; k < segs; k++) deltas.push(s.i16());
    const rangeAt = s.p;
    const ranges = [];
    for (let k = 0; k < segs; k++) ranges.push(s.u16());
    return (code) => {
      for (let k = 0; k < segs; k++) {
        if (code > ends[k] || code < starts[k]) continue;
        if (!ranges[k]) return (code + deltas[k]) & 0xffff;
        const g = buf.readUInt16BE(rangeAt + 2 * k + ranges[k] + 2 * (code - starts[k]));
        return g ? (g + deltas[k]) & 0xffff : 0;
      }
      return 0;
    };
  }
  throw new Error('no Unicode cmap of format 4');
}

function loadFont(file) {
  const t = woff2Tables(readFileSync(file));
  if (!t.glyf.transformed || t.hmtx.transformed) throw new Error('unexpected WOFF2 table transforms');
  const head = new Reader(t.head.data, 18);
  const unitsPerEm = head.u16();
  const hhea = new Reader(t.hhea.data, 4);
  const ascent = hhea.i16();
  const descent = -hhea.i16();
  hhea.p = 34;
  const numMetrics = hhea.u16();
  const hmtx = t.hmtx.data;
  const advance = (g) => hmtx.readUInt16BE(4 * Math.min(g, numMetrics - 1));
  return { unitsPerEm, ascent, descent, glyphs: decodeGlyf(t.glyf.data), glyphOf: cmap4(t.cmap.data), advance };
}

let font = null;
function theFont() {
  if (!font) font = loadFont(FONT_FILE);
  return font;
}

function contoursOf(g, dx = 0, dy = 0) {
  const glyph = theFont().glyphs[g];
  if (glyph.parts) {
    if (glyph.parts.scaled) throw new Error(`glyph ${g}: scaled components are not supported`);
    return glyph.parts.flatMap((p) => contoursOf(p.glyph, dx + p.dx, dy + p.dy));
  }
  return glyph.contours.map((c) => c.map((p) => ({ x: p.x + dx, y: p.y + dy, on: p.on })));
}

// Hundredths of a design pixel, written relative to the previous point:
// the lettering is most of the faceplate picture's bytes.
const hundredths = (v) => Math.round(v * 100);
function num(h) {
  const t = String(Math.abs(h) / 100).replace(/^0\./, '.');
  return (h < 0 ? '-' : ' ') + t;
}

// A TrueType contour (quadratic, with implied on-curve midpoints) as path
// data, mapped by pt(x, y) from font units.
function contourPath(pts, pt) {
  if (!pts.length) return '';
  const mid = (a, b) => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, on: true });
  const i = pts.findIndex((p) => p.on);
  const start = i >= 0 ? pts[i] : mid(pts[pts.length - 1], pts[0]);
  const rest = i >= 0 ? [...pts.slice(i + 1), ...pts.slice(0, i)] : pts;
  const abs = (p) => pt(p.x, p.y).map(hundredths);
  let [cx, cy] = abs(start);
  let d = 'M' + (num(cx) + num(cy)).trim();
  // Offsets from the current point, rounded as absolute positions so that
  // no rounding error accumulates along a contour.
  let last = '';
  const put = (cmd, args) => {
    d += cmd === last ? args : cmd + args.trim();
    last = cmd;
  };
  const seg = (cmd, ...points) => {
    const xy = points.map(abs);
    const [x, y] = xy[xy.length - 1];
    if (cmd === 'l' && y === cy) put('h', num(x - cx));
    else if (cmd === 'l' && x === cx) put('v', num(y - cy));
    else put(cmd, xy.map(([px, py]) => num(px - cx) + num(py - cy)).join(''));
    [cx, cy] = [x, y];
  };
  let ctrl = null;
  for (const p of rest) {
    if (p.on) {
      if (ctrl) seg('q', ctrl, p);
      else seg('l', p);
      ctrl = null;
    } else {
      if (ctrl) seg('q', ctrl, mid(ctrl, p));
      ctrl = p;
    }
  }
  if (ctrl) seg('q', ctrl, start);
  return d + 'z';
}

// Laid out as the engines lay out SVG text: each sign's advance plus the
// letter spacing, the anchor taken over the whole advance.
export function layoutText(x, body, { size, spacing = 0, anchor = 'start' }) {
  const f = theFont();
  const scale = size / f.unitsPerEm;
  const glyphs = Array.from(String(body), (ch) => {
    const g = f.glyphOf(ch.codePointAt(0));
    if (!g && ch !== ' ') throw new Error(`the font has no sign for "${ch}"`);
    return g;
  });
  const width = glyphs.reduce((w, g) => w + f.advance(g) * scale + spacing, 0);
  const start = x - (anchor === 'middle' ? width / 2 : anchor === 'end' ? width : 0);
  return { glyphs, scale, start, width };
}

export function textOutline(x, y, body, opts) {
  const { glyphs, scale, start } = layoutText(x, body, opts);
  const f = theFont();
  let pen = start;
  let d = '';
  for (const g of glyphs) {
    const ox = pen;
    for (const c of contoursOf(g)) d += contourPath(c, (fx, fy) => [ox + fx * scale, y - fy * scale]);
    pen += f.advance(g) * scale + (opts.spacing || 0);
  }
  return d;
}

// The box SVG text occupies (for gradients that span it, as on text).
export function textBox(y, size) {
  const f = theFont();
  return { top: y - (f.ascent * size) / f.unitsPerEm, bottom: y + (f.descent * size) / f.unitsPerEm };
}
