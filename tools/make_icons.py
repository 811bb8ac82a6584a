#!/usr/bin/env python3
"""Draws the application icon and writes every icon file the bundle names into icons/.

One drawing, rendered afresh at each size: a rounded square in a calm blue holding a white speech
bubble with three dots. Shapes are signed distance fields, so every edge is antialiased from the
exact geometry and the corners carry real partial alpha. Standard library only; the same input
gives the same bytes, so the committed files can be regenerated and compared.

Usage: python3 tools/make_icons.py
"""

import math
import struct
import zlib
from pathlib import Path

ICON_DIR = Path(__file__).resolve().parent.parent / "icons"

# The executable's icon group: 32-bit BMP entries, the 256 one as PNG as Windows Vista+ expects.
ICO_SIZES = (16, 24, 32, 48, 64, 256)
ICO_PNG_SIZES = {256}

# Apple's PNG-carrying icon types and their pixel sizes.
ICNS_TYPES = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"icp6", 64),
    (b"ic07", 128),
    (b"ic08", 256),
    (b"ic09", 512),
    (b"ic10", 1024),
    (b"ic11", 32),
    (b"ic12", 64),
    (b"ic13", 256),
    (b"ic14", 512),
)

PNG_FILES = (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256), ("icon.png", 512))

# The drawing, in units of the icon's side, y pointing down.
TILE_MARGIN = 0.055
TILE_RADIUS = 0.2
TOP_BLUE = (78, 146, 226)
BOTTOM_BLUE = (38, 98, 190)
BUBBLE_BOX = (0.21, 0.24, 0.79, 0.66)
BUBBLE_RADIUS = 0.13
BUBBLE_TAIL = ((0.30, 0.60), (0.47, 0.60), (0.26, 0.81))
DOT_RADIUS = 0.048
DOT_CENTRES = ((0.36, 0.45), (0.50, 0.45), (0.64, 0.45))


def clamp(value, low, high):
    return low if value < low else high if value > high else value


def sd_rounded_box(px, py, box, radius):
    left, top, right, bottom = box
    half_w = (right - left) / 2
    half_h = (bottom - top) / 2
    qx = abs(px - (left + right) / 2) - (half_w - radius)
    qy = abs(py - (top + bottom) / 2) - (half_h - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def sd_circle(px, py, centre, radius):
    return math.hypot(px - centre[0], py - centre[1]) - radius


def sd_triangle(px, py, a, b, c):
    corners = (a, b, c)
    edges = [(corners[(i + 1) % 3][0] - corners[i][0], corners[(i + 1) % 3][1] - corners[i][1])
             for i in range(3)]
    orientation = math.copysign(1.0, edges[0][0] * edges[2][1] - edges[0][1] * edges[2][0])
    nearest = math.inf
    inside_sign = math.inf
    for (cx, cy), (ex, ey) in zip(corners, edges):
        vx, vy = px - cx, py - cy
        t = clamp((vx * ex + vy * ey) / (ex * ex + ey * ey), 0.0, 1.0)
        dx, dy = vx - ex * t, vy - ey * t
        nearest = min(nearest, dx * dx + dy * dy)
        inside_sign = min(inside_sign, orientation * (vx * ey - vy * ex))
    return -math.sqrt(nearest) * math.copysign(1.0, inside_sign)


def coverage(distance, size):
    """Share of a pixel that lies inside a shape whose edge is `distance` (in icon units) away."""
    return clamp(0.5 - distance * size, 0.0, 1.0)


def render(size):
    """Rows from top to bottom of straight-alpha RGBA pixels."""
    tile = (TILE_MARGIN, TILE_MARGIN, 1 - TILE_MARGIN, 1 - TILE_MARGIN)
    tile_radius = TILE_RADIUS * (1 - 2 * TILE_MARGIN)
    rows = []
    for y in range(size):
        py = (y + 0.5) / size
        shade = clamp((py - TILE_MARGIN) / (1 - 2 * TILE_MARGIN), 0.0, 1.0)
        blue = [TOP_BLUE[i] + (BOTTOM_BLUE[i] - TOP_BLUE[i]) * shade for i in range(3)]
        row = bytearray()
        for x in range(size):
            px = (x + 0.5) / size
            alpha = coverage(sd_rounded_box(px, py, tile, tile_radius), size)
            if alpha == 0.0:
                row += b"\0\0\0\0"
                continue
            bubble = min(sd_rounded_box(px, py, BUBBLE_BOX, BUBBLE_RADIUS),
                         sd_triangle(px, py, *BUBBLE_TAIL))
            for centre in DOT_CENTRES:
                bubble = max(bubble, -sd_circle(px, py, centre, DOT_RADIUS))
            white = coverage(bubble, size)
            row += bytes(round(channel + (255 - channel) * white) for channel in blue)
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def encode_png(rows):
    size = len(rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def encode_bmp_entry(rows):
    """BITMAPINFOHEADER, bottom-up BGRA colour rows, then the bottom-up 1-bit AND mask."""
    size = len(rows)
    mask_stride = (size + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        mask_row = bytearray(mask_stride)
        for x in range(size):
            red, green, blue, alpha = row[4 * x:4 * x + 4]
            colour += bytes((blue, green, red, alpha))
            if alpha == 0:
                mask_row[x // 8] |= 0x80 >> (x % 8)
        mask += mask_row
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0,
                         0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def encode_ico(images):
    directory = struct.pack("<HHH", 0, 1, len(ICO_SIZES))
    offset = len(directory) + 16 * len(ICO_SIZES)
    entries = []
    for size in ICO_SIZES:
        data = encode_png(images[size]) if size in ICO_PNG_SIZES else encode_bmp_entry(images[size])
        side = size % 256  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        entries.append(data)
    return directory + b"".join(entries)


def encode_icns(images):
    body = b"".join(kind + struct.pack(">I", 8 + len(png)) + png
                    for kind, png in ((kind, encode_png(images[size])) for kind, size in ICNS_TYPES))
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    sizes = set(ICO_SIZES) | {size for _, size in ICNS_TYPES} | {size for _, size in PNG_FILES}
    images = {size: render(size) for size in sorted(sizes)}
    ICON_DIR.mkdir(exist_ok=True)
    for name, size in PNG_FILES:
        (ICON_DIR / name).write_bytes(encode_png(images[size]))
    (ICON_DIR / "icon.icns").write_bytes(encode_icns(images))
    (ICON_DIR / "icon.ico").write_bytes(encode_ico(images))


if __name__ == "__main__":
    main()
