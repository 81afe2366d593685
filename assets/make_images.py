#!/usr/bin/env python3
"""Draws the two images the agent embeds: the application icon and the header image.

Run from anywhere: python3 assets/make_images.py. Writes icon.png and header-icon.png
beside this script. Only the standard library is used, so the output does not depend on
an imaging package's version.
"""
import math
import struct
import zlib
from pathlib import Path

SIZE = 1024
CENTRE = (SIZE - 1) / 2


def png(width, height, channels, rows):
    """PNG bytes of 8-bit rows (bytes of width * channels each); RGB or RGBA."""
    colour_type = {3: 2, 4: 6}[channels]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = bytearray()
    previous = bytes(width * channels)
    for row in rows:
        # The "up" filter turns the long runs of identical rows into zeros.
        raw.append(2)
        raw.extend(bytes((a - b) & 0xFF for a, b in zip(row, previous)))
        previous = row
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def ring_cover(distance, inner, outer):
    """How much of a pixel at this distance from the centre the ring covers (anti-aliased edges)."""
    return clamp01(outer - distance + 0.5) * clamp01(distance - inner + 0.5)


def app_icon():
    """RGB: a thick ring shaded from black (left) to mid-grey (right) on a flat mid-grey square."""
    background, right_grey = 140, 104
    inner, outer = 220.0, 360.0
    rows = []
    for y in range(SIZE):
        dy = y - CENTRE
        row = bytearray((background,) * (3 * SIZE))
        if abs(dy) <= outer + 1:
            for x in range(SIZE):
                dx = x - CENTRE
                cover = ring_cover(math.hypot(dx, dy), inner, outer)
                if cover == 0.0:
                    continue
                shade = right_grey * clamp01((dx + outer) / (2 * outer))
                value = round(background + (shade - background) * cover)
                row[3 * x:3 * x + 3] = bytes((value,) * 3)
        rows.append(bytes(row))
    return png(SIZE, SIZE, 3, rows)


def header_icon():
    """RGBA: the same ring in dark greys inside a soft light halo; transparent elsewhere."""
    inner, outer = 240.0, 380.0
    halo_width, halo_alpha, halo_grey = 70.0, 0.55, 232
    reach = outer + 3 * halo_width
    rows = []
    for y in range(SIZE):
        dy = y - CENTRE
        row = bytearray(4 * SIZE)
        if abs(dy) <= reach:
            for x in range(SIZE):
                dx = x - CENTRE
                distance = math.hypot(dx, dy)
                if distance > reach:
                    continue
                # The halo glows on both sides of the ring and fades with distance from it.
                gap = max(inner - distance, distance - outer, 0.0)
                glow = halo_alpha * math.exp(-(gap / halo_width) ** 2)
                cover = ring_cover(distance, inner, outer)
                grey = 22 + 52 * clamp01((dx + outer) / (2 * outer))
                alpha = cover + glow * (1 - cover)
                if alpha <= 0.0:
                    continue
                value = (grey * cover + halo_grey * glow * (1 - cover)) / alpha
                row[4 * x:4 * x + 4] = bytes((round(value),) * 3 + (round(255 * alpha),))
        rows.append(bytes(row))
    return png(SIZE, SIZE, 4, rows)


def main():
    here = Path(__file__).resolve().parent
    (here / "icon.png").write_bytes(app_icon())
    (here / "header-icon.png").write_bytes(header_icon())


if __name__ == "__main__":
    main()
