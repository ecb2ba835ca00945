#!/usr/bin/env python3
"""Draws the Quenvar icon (a bright ring with a tail on a dark rounded square)
and writes the PNG, ICO and ICNS files the application configuration lists.
Pure Python: run it again after changing the drawing."""
import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
SAMPLES = 4  # supersampling per axis


def coverage_at(x, y):
    """RGBA of the icon at (x, y) in the unit square."""
    # Rounded square background.
    r = 0.22
    dx = max(abs(x - 0.5) - (0.5 - r), 0)
    dy = max(abs(y - 0.5) - (0.5 - r), 0)
    if dx * dx + dy * dy > r * r:
        return (0, 0, 0, 0)
    top = (30, 30, 38)
    bottom = (12, 12, 16)
    bg = tuple(int(top[i] + (bottom[i] - top[i]) * y) for i in range(3))
    # The ring of the Q, with a soft gradient from violet to cyan.
    cx, cy = 0.48, 0.47
    dist = math.hypot(x - cx, y - cy)
    ring = 0.22 <= dist <= 0.31
    # Its tail, a short bar towards the lower right.
    t = ((x - 0.62) + (y - 0.62)) / 2
    along = max(min(t, 0.12), -0.02)
    px, py = 0.62 + along, 0.62 + along
    tail = math.hypot(x - px, y - py) <= 0.045 and -0.02 <= t <= 0.12
    if ring or tail:
        k = min(max((x + y) / 2, 0), 1)
        a = (167, 139, 250)
        b = (34, 211, 238)
        return tuple(int(a[i] + (b[i] - a[i]) * k) for i in range(3)) + (255,)
    return bg + (255,)


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = coverage_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    for i in range(3):
                        acc[i] += c[i] * c[3]
                    acc[3] += c[3]
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            color = [int(acc[i] / acc[3]) if acc[3] else 0 for i in range(3)]
            row += bytes(color + [int(alpha)])
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def icns(images):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in images)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    sizes = {size: render(size) for size in (32, 128, 256, 512)}
    (HERE / "32x32.png").write_bytes(sizes[32])
    (HERE / "128x128.png").write_bytes(sizes[128])
    (HERE / "128x128@2x.png").write_bytes(sizes[256])
    (HERE / "icon.ico").write_bytes(ico([(32, sizes[32]), (128, sizes[128]), (256, sizes[256])]))
    (HERE / "icon.icns").write_bytes(icns([(b"ic07", sizes[128]), (b"ic08", sizes[256]), (b"ic09", sizes[512])]))


if __name__ == "__main__":
    main()
