# SPDX-License-Identifier: MIT
"""A heatmap's cells as one PNG image, a pixel a cell, for matrices too large to draw
a rectangle a cell: written here with zlib, each cell's colour that of its SVG cell."""

import base64
import struct
import zlib

from .palettes import NOT_FINITE_FILL, SELF_FILL


def png_bytes(width, height, rows):
    """An 8-bit RGB PNG of WIDTH x HEIGHT pixels; ROWS, top to bottom, each WIDTH
    (r, g, b) bytes joined."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))

    # Each scan line starts with filter type 0: the bytes as they are.
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def _bytes(colour):
    return bytes(int(colour[k:k + 2], 16) for k in (1, 3, 5))


def cells_png(kind, matrix, order, scale):
    """The PNG of MATRIX's cells with rows and columns in ORDER (0-based series, top
    to bottom): SCALE's colour, the not-finite grey, and for distances the diagonal
    apart, as the SVG cells have them."""
    colours = {}

    def pixel(i, j):
        if not matrix.finite(i, j):
            return _bytes(NOT_FINITE_FILL)
        if kind == "d" and i == j:
            return _bytes(SELF_FILL)
        value = matrix.values[i][j]
        if value not in colours:
            colours[value] = _bytes(scale.colour(value))
        return colours[value]

    rows = [b"".join(pixel(i, j) for j in order) for i in order]
    return png_bytes(len(order), len(order), rows)


def data_url(png):
    """PNG as a data: URL, which the page's policy allows for images."""
    return "data:image/png;base64," + base64.b64encode(png).decode("ascii")
