// The cat's strips as written by the PNG encoder: chunks a strict decoder
// accepts, and the pixel grid back out of them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crc32, inflateSync } from 'node:zlib';
import { catIdleStrip, catIdle2Strip, catWalkStrip, CAT_GRID, CAT_PIXEL } from '../art/pixelart.mjs';

function readPng(data) {
  assert.deepEqual([...data.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunks = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const body = data.subarray(at + 4, at + 8 + length);
    assert.equal(data.readUInt32BE(at + 8 + length), crc32(body), 'chunk checksum');
    chunks.push({ type: body.subarray(0, 4).toString('latin1'), data: body.subarray(4) });
    at += 12 + length;
  }
  assert.deepEqual(chunks.map((c) => c.type), ['IHDR', 'IDAT', 'IEND']);
  const head = chunks[0].data;
  const width = head.readUInt32BE(0);
  const height = head.readUInt32BE(4);
  assert.deepEqual([...head.subarray(8)], [8, 6, 0, 0, 0], '8-bit RGBA, no interlace');
  const raw = inflateSync(chunks[1].data);
  assert.equal(raw.length, height * (1 + width * 4));
  const row = 1 + width * 4;
  return {
    width,
    height,
    filters: Array.from({ length: height }, (_, y) => raw[y * row]),
    pixel: (x, y) => raw.readUInt32BE(y * row + 1 + x * 4),
  };
}

test('cat strips: nine cells of the grid, each pixel clear or opaque, cells that move', () => {
  for (const [name, strip] of [['idle', catIdleStrip], ['idle2', catIdle2Strip], ['walk', catWalkStrip]]) {
    const asset = strip();
    assert.equal(asset.mime, 'image/png', name);
    const png = readPng(asset.data);
    const size = CAT_GRID * CAT_PIXEL;
    assert.deepEqual([png.width, png.height], [size * 9, size], name);
    assert.ok(png.filters.every((f) => f === 0), name);
    const cells = [];
    for (let k = 0; k < 9; k++) {
      let cell = '';
      for (let y = 0; y < CAT_GRID; y++) {
        for (let x = 0; x < CAT_GRID; x++) {
          const p = png.pixel(k * size + x * CAT_PIXEL + CAT_PIXEL - 1, y * CAT_PIXEL);
          assert.ok(p === 0 || (p & 0xff) === 0xff, `${name} cell ${k} (${x}, ${y}): ${p.toString(16)}`);
          cell += p.toString(16) + ',';
        }
      }
      cells.push(cell);
    }
    assert.ok(cells.every((c) => /[1-9a-f]/.test(c)), `${name}: every cell shows the cat`);
    assert.ok(new Set(cells).size > 1, `${name}: the cells differ`);
  }
});
