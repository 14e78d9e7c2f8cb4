// Reads the PNG files ormen-headless --screenshot writes and the browser's
// screenshots and canvas images (8-bit RGB or RGBA, not interlaced) into
// RGBA bytes, to compare with a canvas's pixels.
import {readFileSync} from 'node:fs';
import {inflateSync} from 'node:zlib';

export function readPng(path) {
  return decodePng(readFileSync(path), path);
}

// A PNG file's bytes (8-bit RGB or RGBA, not interlaced) as RGBA bytes.
export function decodePng(file, path = 'the image') {
  if (file.readUInt32BE(0) !== 0x89504e47) throw new Error(`${path}: not a PNG file`);
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6))
        throw new Error(`${path}: only 8-bit RGB or RGBA PNG files are read here`);
      channels = colour === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = value & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    rgba[i * 4] = rows[i * channels];
    rgba[i * 4 + 1] = rows[i * channels + 1];
    rgba[i * 4 + 2] = rows[i * channels + 2];
    rgba[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 255;
  }
  return {width, height, data: rgba};
}

// The picture scaled up `factor` times by repeating each pixel.
export function scaleUp(picture, factor) {
  const width = picture.width * factor, height = picture.height * factor;
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const from = ((Math.floor(y / factor) * picture.width) + Math.floor(x / factor)) * 4;
      picture.data.copy(data, (y * width + x) * 4, from, from + 4);
    }
  }
  return {width, height, data};
}

// The first pixel where two pictures differ, as text, or '' when equal.
export function firstDifference(expected, actual) {
  if (expected.width !== actual.width || expected.height !== actual.height)
    return `size ${actual.width}x${actual.height}, expected ${expected.width}x${expected.height}`;
  for (let i = 0; i < expected.data.length; i += 4) {
    for (let c = 0; c < 4; c++) {
      if (expected.data[i + c] !== actual.data[i + c]) {
        const p = i / 4;
        const rgb = (d) => `${d[i]},${d[i + 1]},${d[i + 2]}`;
        return `pixel (${p % expected.width}, ${Math.floor(p / expected.width)}) is ` +
            `${rgb(actual.data)}, expected ${rgb(expected.data)}`;
      }
    }
  }
  return '';
}
