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

/** Raw 8-bit RGB pixels of an area of the screen, row by row; read by screen coordinates. */
class Pixels {
  constructor({ x = 0, y = 0, width, height }, data) {
    Object.assign(this, { x, y, width, height, data });
  }

  at(x, y) {
    const i = ((y - this.y) * this.width + (x - this.x)) * 3;
    return [this.data[i], this.data[i + 1], this.data[i + 2]];
  }

  contains(x, y) {
    return x >= this.x && y >= this.y && x < this.x + this.width && y < this.y + this.height;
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
  return new Pixels({ width, height }, stdout);
}

/**
 * Makes a busy, photo-like wallpaper of `size` in `folder` (grainy clouds
 * under a fine grid, the same for every run): its file and its pixels.
 */
export async function makeBusyWallpaper(folder, size) {
  const file = path.join(folder, 'wallpaper.png');
  // Clouds drawn small and enlarged: drawn at full size they take seconds.
  await run('/usr/bin/convert', [
    '-size',
    `${Math.ceil(size.width / 4)}x${Math.ceil(size.height / 4)}`,
    '-seed',
    '19',
    'plasma:fractal',
    '-resize',
    `${size.width}x${size.height}!`,
    '-attenuate',
    '0.5',
    '+noise',
    'Gaussian',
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
  return { file, pixels: await readRgb(file, size) };
}

/**
 * Sets an image as the root window's background. hsetroot also publishes the
 * pixmap in _XROOTPMAP_ID, where compositors read the background they paint
 * behind windows: a root background set without it (ImageMagick's `display
 * -window root`, xsetroot) is not what a compositor shows. The X server drops
 * the background when its last client leaves, so set it while the window
 * manager runs.
 */
export async function setWallpaper(file) {
  await run('hsetroot', ['-full', file]).catch((error) => {
    if (error.code === 'ENOENT') throw new Error('hsetroot is missing (Debian package hsetroot)');
    throw error;
  });
}

function gridLines({ width, height }, step) {
  const lines = [];
  for (let x = 0; x < width; x += step) lines.push(`line ${x},0 ${x},${height}`);
  for (let y = 0; y < height; y += step) lines.push(`line 0,${y} ${width},${y}`);
  return lines.join(' ');
}

/**
 * Captures an area of the root window as the compositor has painted it. With
 * `keepAs`, also keeps the capture as a PNG under QUENVAR_SHOTS_DIR (when
 * set), to look at.
 */
export async function captureRoot(area, keepAs) {
  const geometry = `${area.width}x${area.height}+${area.x}+${area.y}`;
  const { stdout } = await run(
    'import',
    ['-window', 'root', '-crop', geometry, '-depth', '8', 'rgb:-'],
    { encoding: 'buffer', maxBuffer: MAX_BUFFER },
  );
  if (stdout.length !== area.width * area.height * 3) {
    throw new Error(`root capture of ${stdout.length} bytes for an area of ${geometry}`);
  }
  const folder = process.env.QUENVAR_SHOTS_DIR;
  if (keepAs && folder) {
    await mkdir(folder, { recursive: true });
    await new Promise((resolve) => {
      const args = ['-size', `${area.width}x${area.height}`, '-depth', '8', 'rgb:-'];
      const child = spawn('/usr/bin/convert', [...args, path.join(folder, `${keepAs}.png`)]);
      child.on('exit', resolve);
      child.on('error', resolve);
      child.stdin.end(stdout);
    });
  }
  return new Pixels(area, stdout);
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
  for (let row = y; row < y + height; row++) {
    for (let col = x; col < x + width; col++) {
      if (!shot.contains(col, row)) continue;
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
