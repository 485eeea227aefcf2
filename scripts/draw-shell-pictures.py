#!/usr/bin/env python3
"""Draws the shell's pictures as 16-colour palette PNGs, with nothing but the
standard library:

  src/resources/shell/zelvane.png  the program icon, 32x32: a small user
                                   figure between two curved blue arrows that
                                   together form a circle
  src/resources/shell/splash.png   the splash picture, 220x120: a turtle whose
                                   shell carries a directory tree
  src/resources/shell/tree.png     the search dialog's tree button, 20x20

Run from anywhere: python3 scripts/draw-shell-pictures.py
"""

import math
import os
import struct
import zlib

# The classic 16-colour palette, so the pictures look at home at 4 bits.
PALETTE = [
    (0, 0, 0),        # 0 black
    (128, 0, 0),      # 1 maroon
    (0, 128, 0),      # 2 green
    (128, 128, 0),    # 3 olive
    (0, 0, 128),      # 4 navy
    (128, 0, 128),    # 5 purple
    (0, 128, 128),    # 6 teal
    (192, 192, 192),  # 7 silver
    (128, 128, 128),  # 8 grey
    (255, 0, 0),      # 9 red
    (0, 255, 0),      # 10 lime
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (255, 0, 255),    # 13 fuchsia
    (0, 255, 255),    # 14 aqua
    (255, 255, 255),  # 15 white
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)


class Canvas:
    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def shape(self, inside, fill, outline=None):
        """Paints every pixel whose centre lies inside; with an outline, the
        shape's own edge pixels (a 4-neighbour lies outside) take it."""
        mask = [[inside(x + 0.5, y + 0.5) for x in range(self.width)]
                for y in range(self.height)]
        for y in range(self.height):
            for x in range(self.width):
                if not mask[y][x]:
                    continue
                colour = fill
                if outline is not None:
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                        nx, ny = x + dx, y + dy
                        if not (0 <= nx < self.width and 0 <= ny < self.height) \
                                or not mask[ny][nx]:
                            colour = outline
                            break
                self.pixels[y][x] = colour

    def line(self, x0, y0, x1, y1, colour, width=1.0):
        self.shape(lambda x, y: SegmentDistance(x, y, x0, y0, x1, y1) <= width / 2, colour)

    def rect(self, left, top, width, height, fill, outline=None):
        self.shape(lambda x, y: left <= x < left + width and top <= y < top + height,
                   fill, outline)

    def save_png(self, path, transparent=None):
        """Writes a 4-bit palette PNG; transparent names a palette index that
        the tRNS chunk makes fully transparent."""
        rows = bytearray()
        for row in self.pixels:
            rows.append(0)  # filter: none
            for x in range(0, self.width, 2):
                high = row[x]
                low = row[x + 1] if x + 1 < self.width else 0
                rows.append((high << 4) | low)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + \
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 4, 3, 0, 0, 0))
        png += chunk(b"PLTE", bytes(c for rgb in PALETTE for c in rgb))
        if transparent is not None:
            png += chunk(b"tRNS", bytes(0 if i == transparent else 255
                                        for i in range(transparent + 1)))
        png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as out:
            out.write(png)


def SegmentDistance(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def InEllipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def InTriangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def AngleIn(angle, start, end):
    """True when angle (degrees) lies on the clockwise sweep from start to end."""
    return (angle - start) % 360 <= (end - start) % 360


def DrawIcon(path):
    # The ground is a colour the picture does not use (fuchsia), made
    # transparent in the file.
    icon = Canvas(32, 32, FUCHSIA)
    cx, cy = 16.0, 16.0
    inner, outer = 11.0, 14.5
    middle = (inner + outer) / 2

    def Ring(start, end):
        def inside(x, y):
            r = math.hypot(x - cx, y - cy)
            angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
            return inner <= r <= outer and AngleIn(angle, start, end)
        return inside

    def Head(end):
        # An arrowhead at the arc's clockwise end, pointing on round the circle.
        a = math.radians(end)
        tip = math.radians(end + 32)
        base_in = (cx + (inner - 3.5) * math.cos(a), cy + (inner - 3.5) * math.sin(a))
        base_out = (cx + (outer + 3.0) * math.cos(a), cy + (outer + 3.0) * math.sin(a))
        point = (cx + middle * math.cos(tip), cy + middle * math.sin(tip))
        return lambda x, y: InTriangle(x, y, base_in, base_out, point)

    # Two arcs, clockwise on screen (angles grow downwards): one over the top
    # from the left, one under the bottom from the right.
    for start, end in ((170, 300), (350, 120)):
        icon.shape(Ring(start, end), BLUE, NAVY)
        icon.shape(Head(end), BLUE, NAVY)

    # The user: red shoulders, a face and black hair.
    icon.shape(lambda x, y: InEllipse(x, y, 16, 23.5, 6.0, 5.5) and y <= 23.0, RED, MAROON)
    icon.shape(lambda x, y: InEllipse(x, y, 16, 13.5, 3.8, 4.2), SILVER, BLACK)
    icon.shape(lambda x, y: InEllipse(x, y, 16, 12.5, 3.8, 3.4) and y <= 12.2, BLACK)
    icon.save_png(path, transparent=FUCHSIA)


def DrawSplash(path):
    splash = Canvas(220, 120, WHITE)
    ground = 108

    # Legs first, so the shell's rim lies over their tops.
    for left in (40, 70, 126, 156):
        splash.shape(lambda x, y, l=left: l <= x < l + 15 and 80 <= y < ground
                     and not (y > ground - 4 and (x < l + 2 or x > l + 13)), TEAL, BLACK)
    # Tail and neck.
    splash.shape(lambda x, y: InTriangle(x, y, (34, 76), (34, 88), (12, 86)), TEAL, BLACK)
    splash.shape(lambda x, y: SegmentDistance(x, y, 160, 80, 188, 62) <= 8, TEAL, BLACK)
    # Head, eye and mouth.
    splash.shape(lambda x, y: InEllipse(x, y, 194, 58, 17, 13), TEAL, BLACK)
    splash.shape(lambda x, y: InEllipse(x, y, 199, 53, 3.2, 3.2), WHITE, BLACK)
    splash.shape(lambda x, y: InEllipse(x, y, 200, 53.5, 1.4, 1.4), BLACK)
    splash.line(196, 64, 210, 62, BLACK, 1.2)

    # The shell: a dome over a rim.
    splash.shape(lambda x, y: InEllipse(x, y, 100, 80, 74, 70) and y <= 80, GREEN, BLACK)
    splash.shape(lambda x, y: 24 <= x < 178 and 78 <= y < 88
                 and not (y > 84 and (x < 27 or x > 174)), OLIVE, BLACK)
    for x in range(34, 176, 14):
        splash.line(x, 79, x, 87, BLACK, 1.0)

    # The directory on the shell: the tree's root at the top, three
    # containers below it, and their members along the bottom.
    root = (100, 24)
    middle = [(58, 48), (100, 48), (142, 48)]
    leaves = [(40, 68), (70, 68), (100, 68), (130, 68), (160, 68)]
    for m in middle:
        splash.line(root[0], root[1], m[0], m[1], LIME, 2.0)
    for leaf, m in zip(leaves, (middle[0], middle[0], middle[1], middle[2], middle[2])):
        splash.line(m[0], m[1], leaf[0], leaf[1], LIME, 2.0)
    splash.rect(root[0] - 9, root[1] - 6, 18, 12, YELLOW, BLACK)
    for m in middle:
        splash.rect(m[0] - 8, m[1] - 5, 16, 10, AQUA, BLACK)
    for leaf in leaves:
        splash.shape(lambda x, y, c=leaf: InEllipse(x, y, c[0], c[1], 5, 5), RED, BLACK)

    splash.line(4, ground + 0.5, 216, ground + 0.5, GREY, 1.0)
    splash.save_png(path)


def DrawTree(path):
    tree = Canvas(20, 20, WHITE)
    # The trunk and its two branches.
    tree.line(4.5, 6, 4.5, 16.5, BLACK)
    tree.line(4.5, 10.5, 8, 10.5, BLACK)
    tree.line(4.5, 16.5, 8, 16.5, BLACK)
    # Three boxes stepping to the right, each with a line beside it.
    for left, top in ((2, 2), (8, 8), (8, 14)):
        tree.rect(left, top, 5, 5, YELLOW, BLACK)
        tree.line(left + 7, top + 2.5, min(left + 12, 19), top + 2.5, NAVY)
    tree.save_png(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "src", "resources", "shell")
    os.makedirs(out, exist_ok=True)
    DrawIcon(os.path.join(out, "zelvane.png"))
    DrawSplash(os.path.join(out, "splash.png"))
    DrawTree(os.path.join(out, "tree.png"))


if __name__ == "__main__":
    main()
