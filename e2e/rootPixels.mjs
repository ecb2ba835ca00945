// What the compositor puts on the screen, read back from the X root window:
// a busy wallpaper set the way desktop wallpaper setters do, captures of the
// root window, and comparisons of captured regions against that wallpaper.
import { execFile, spawn } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const MAX_BUFFER = 256 * 1024 * 1024;

/** The size of the X screen (the root window) in pixels. */
export async function screenSize() {
  const { stdout } = await run('xwininfo', ['-root']);
  const field = (name) => Number(stdout.match(new RegExp(`${name}:\\s+(\\d+)`))[1]);
  return { width: field('Width'), height: field('Height') };
}

/** Raw 8-bit RGB pixels of an image, row by row. */
class Pixels {
  constructor(width, height, data) {
    this.width = width;
    this.height = height;
    this.data = data;
  }

  at(x, y) {
    const i = (y * this.width + x) * 3;
    return [this.data[i], this.data[i + 1], this.data[i + 2]];
  }
}

async function readRgb(source, { width, height }) {
  // ImageMagick 6's own convert: any other one on the PATH may rewrite the image.
  const { stdout } = await run('/usr/bin/convert', [source, '-depth', '8', 'rgb:-'], {
    encoding: 'buffer',
    maxBuffer: MAX_BUFFER,
  });
  if (stdout.length !== width * height * 3) {
    throw new Error(`${source}: ${stdout.length} bytes, not a ${width}x${height} RGB image`);
  }
  return new Pixels(width, height, stdout);
}

/**
 * Makes a busy, photo-like wallpaper the size of the screen (clouds with a
 * fine grid over them, the same for every run) and sets it as the root
 * window's background. hsetroot also publishes the pixmap in _XROOTPMAP_ID,
 * where compositors read the background they paint behind windows: a root
 * background set without that property (ImageMagick's `display -window
 * root`, xsetroot) is not what a compositor shows. Answers the wallpaper's
 * pixels for comparisons.
 */
export async function setBusyWallpaper(folder) {
  const size = await screenSize();
  const file = path.join(folder, 'wallpaper.png');
  await run('/usr/bin/convert', [
    '-size',
    `${size.width}x${size.height}`,
    '-seed',
    '19',
    'plasma:fractal',
    '-fill',
    'none',
    '-stroke',
    '#20304080',
    '-draw',
    gridLines(size, 37),
    '-depth',
    '8',
    `png24:${file}`,
  ]);
  await run('hsetroot', ['-full', file]);
  return readRgb(file, size);
}

function gridLines({ width, height }, step) {
  const lines = [];
  for (let x = 0; x < width; x += step) lines.push(`line ${x},0 ${x},${height}`);
  for (let y = 0; y < height; y += step) lines.push(`line 0,${y} ${width},${y}`);
  return lines.join(' ');
}

/**
 * Captures the whole root window as the compositor has painted it. With
 * `keepAs`, also keeps the capture as a PNG under QUENVAR_SHOTS_DIR (when
 * set), to look at.
 */
export async function captureRoot(keepAs) {
  const size = await screenSize();
  const { stdout } = await run('import', ['-window', 'root', '-depth', '8', 'rgb:-'], {
    encoding: 'buffer',
    maxBuffer: MAX_BUFFER,
  });
  if (stdout.length !== size.width * size.height * 3) {
    throw new Error(
      `root capture of ${stdout.length} bytes for a ${size.width}x${size.height} screen`,
    );
  }
  const shot = new Pixels(size.width, size.height, stdout);
  const folder = process.env.QUENVAR_SHOTS_DIR;
  if (keepAs && folder) {
    await mkdir(folder, { recursive: true });
    await new Promise((resolve) => {
      const child = spawn('/usr/bin/convert', [
        '-size',
        `${size.width}x${size.height}`,
        '-depth',
        '8',
        'rgb:-',
        path.join(folder, `${keepAs}.png`),
      ]);
      child.on('exit', resolve);
      child.on('error', resolve);
      child.stdin.end(stdout);
    });
  }
  return shot;
}

const TOLERANCE = 12;

function differs(a, b, tolerance = TOLERANCE) {
  return Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]), Math.abs(a[2] - b[2])) > tolerance;
}

/**
 * Where a captured region is not the wallpaper: the number of pixels that
 * differ, how many of them are near white or near black, and a few examples.
 */
export function compareRegion(shot, wallpaper, { x, y, width, height }) {
  const result = { pixels: 0, differing: 0, white: 0, black: 0, examples: [] };
  for (let row = Math.max(0, y); row < Math.min(shot.height, y + height); row++) {
    for (let col = Math.max(0, x); col < Math.min(shot.width, x + width); col++) {
      result.pixels++;
      const seen = shot.at(col, row);
      const expected = wallpaper.at(col, row);
      if (!differs(seen, expected)) continue;
      result.differing++;
      if (Math.min(...seen) > 235) result.white++;
      if (Math.max(...seen) < 20) result.black++;
      if (result.examples.length < 5) result.examples.push({ x: col, y: row, seen, expected });
    }
  }
  return result;
}

/**
 * How opaque a black shadow would have to be to turn the wallpaper's pixel
 * into the captured one: 0 where the wallpaper shows unchanged, 1 for black.
 */
export function darkening(shot, wallpaper, x, y) {
  const seen = shot.at(x, y);
  const expected = wallpaper.at(x, y);
  const total = expected[0] + expected[1] + expected[2];
  if (total < 30) return 0;
  return 1 - (seen[0] + seen[1] + seen[2]) / total;
}
