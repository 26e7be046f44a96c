#!/usr/bin/env python3
"""Draws the program's pictures and writes them beside this script.

    python3 resources/draw_pictures.py [--preview DIR]

writes, from one description of each picture:
- icon.xpm, icon16.xpm, icon48.xpm, toolbar.xpm and eventtypes.xpm: 16 colours on a key colour,
  one pixel a unit of the description;
- toolbar@2x.png and eventtypes@2x.png: the same pictures drawn again at twice the size,
  anti-aliased, with an alpha channel;
- icon16.png to icon256.png and icon.svg: the icon theme's sizes of the program's icon;
--preview also writes each picture enlarged as a PNG into DIR, to look at.

Every picture is described in units with a few shape primitives and drawn on a pixel grid of
any scale. Only colours of the classic 16-colour palette are used, plus None for a transparent
ground. In the XPM text the ground is a blank, the bright colours are capitals and their dark
halves the same letters in lower case, so a picture can be read (and reviewed in a diff) as text.
"""

import argparse
import math
import os
import struct
import zlib

NONE = "None"
BLACK = "#000000"
MAROON = "#800000"
GREEN = "#008000"
OLIVE = "#808000"
NAVY = "#000080"
PURPLE = "#800080"
TEAL = "#008080"
SILVER = "#C0C0C0"
GREY = "#808080"
RED = "#FF0000"
LIME = "#00FF00"
YELLOW = "#FFFF00"
BLUE = "#0000FF"
MAGENTA = "#FF00FF"
CYAN = "#00FFFF"
WHITE = "#FFFFFF"

# XPM character of each colour; the ground colour of a file is written as a blank instead.
CHARS = {
    BLACK: "#", MAROON: "r", GREEN: "g", OLIVE: "y", NAVY: "b", PURPLE: "m", TEAL: "c",
    SILVER: "-", GREY: "=", RED: "R", LIME: "G", YELLOW: "Y", BLUE: "B", MAGENTA: "M",
    CYAN: "C", WHITE: "W", NONE: ".",
}

# Stamps (small pictures given as text) use the same letters.
COLOURS = {char: colour for colour, char in CHARS.items()}


class Canvas:
    """A picture width x height units large, each unit scale x scale pixels. Every primitive
    takes units, so one description draws the picture at any scale; at scale 1 a unit is a
    pixel of the 16-colour file. With supersample n each pixel is drawn as n x n finer ones,
    which rgba() averages into anti-aliased edges."""

    def __init__(self, width, height, ground, scale=1, supersample=1):
        self.width = width
        self.height = height
        self.ground = ground
        self.scale = scale
        self.supersample = supersample
        self.grid = scale * supersample  # pixels of self.pixels per unit
        self.pixels = [[ground] * (width * self.grid) for _ in range(height * self.grid)]

    def put(self, x, y, colour):
        """Paints the unit (x, y)."""
        if 0 <= x < self.width and 0 <= y < self.height:
            g = self.grid
            for row in self.pixels[y * g:(y + 1) * g]:
                row[x * g:(x + 1) * g] = [colour] * g

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the units from (x0, y0) to (x1, y1), both included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def shape(self, inside, colour_at):
        """Paints every pixel whose centre (px, py, in units) lies inside; colour_at(px, py)
        picks its colour (None leaves it). Returns the set of pixels inside, for outline()."""
        mask = set()
        g = self.grid
        for y in range(self.height * g):
            py = (y + 0.5) / g
            row = self.pixels[y]
            for x in range(self.width * g):
                px = (x + 0.5) / g
                if inside(px, py):
                    mask.add((x, y))
                    colour = colour_at(px, py)
                    if colour is not None:
                        row[x] = colour
        return mask

    def fill(self, inside, colour):
        return self.shape(inside, lambda px, py: colour)

    def stroke(self, points, colour, width=1.0):
        """A line width units wide through the points (given as units, so a stroke through
        pixel centres at scale 1 is one pixel wide), with round joins and ends."""
        return self.fill(near_path(points, width / 2), colour)

    def outline(self, mask, colour, width=1):
        """Paints the pixels of mask that lie within width units of a pixel outside it, along
        a row or a column (at scale 1 and width 1: those touching one in the 4-neighbourhood)."""
        reach = round(width * self.grid)
        w, h = self.width * self.grid, self.height * self.grid
        near = set()
        for y in range(h):
            run = [(x, y) in mask for x in range(w)]
            near |= {(x, y) for x in edge_distance_within(run, reach)}
        for x in range(w):
            run = [(x, y) in mask for y in range(h)]
            near |= {(x, y) for y in edge_distance_within(run, reach)}
        for x, y in near:
            self.pixels[y][x] = colour

    def stamp(self, x0, y0, rows):
        """Copies a picture given as text, one character a unit; '.' leaves the unit as it is."""
        for dy, row in enumerate(rows):
            for dx, char in enumerate(row):
                if char != ".":
                    self.put(x0 + dx, y0 + dy, COLOURS[char])

    def paste(self, other, x0, y0):
        assert other.grid == self.grid
        g = self.grid
        for y, row in enumerate(other.pixels):
            if 0 <= y0 * g + y < len(self.pixels):
                self.pixels[y0 * g + y][x0 * g:x0 * g + len(row)] = row

    def colours(self):
        return {colour for row in self.pixels for colour in row}

    def rgba(self):
        """The picture at its scale as rows of (r, g, b, a), each pixel the average of its
        supersample x supersample finer ones; the ground is transparent."""
        n = self.supersample
        out = []
        for y in range(self.height * self.scale):
            line = []
            for x in range(self.width * self.scale):
                r = g = b = a = 0
                for sy in range(y * n, (y + 1) * n):
                    for colour in self.pixels[sy][x * n:(x + 1) * n]:
                        if colour != NONE:
                            r += int(colour[1:3], 16)
                            g += int(colour[3:5], 16)
                            b += int(colour[5:7], 16)
                            a += 1
                # Colours averaged over the covered part only (straight alpha).
                line.append((round(r / a), round(g / a), round(b / a), round(255 * a / (n * n))) if a else (0, 0, 0, 0))
            out.append(line)
        return out


def edge_distance_within(run, reach):
    """The indexes of the True entries of run that are at most reach steps from a False entry
    or either end."""
    n = len(run)
    left = [0] * n
    d = 0
    for i in range(n):
        d = d + 1 if run[i] else 0
        left[i] = d
    right = [0] * n
    d = 0
    for i in reversed(range(n)):
        d = d + 1 if run[i] else 0
        right[i] = d
    return [i for i in range(n) if run[i] and min(left[i], right[i]) <= reach]


def near_path(points, r):
    """Inside within r of the polyline through points."""
    segments = list(zip(points, points[1:])) or [(points[0], points[0])]

    def inside(x, y):
        for (x0, y0), (x1, y1) in segments:
            dx, dy = x1 - x0, y1 - y0
            length = dx * dx + dy * dy
            t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length))
            ex, ey = x - x0 - t * dx, y - y0 - t * dy
            if ex * ex + ey * ey <= r * r:
                return True
        return False
    return inside


def polygon(points):
    """Inside the polygon (even-odd rule)."""
    edges = list(zip(points, points[1:] + points[:1]))

    def inside(x, y):
        crossings = False
        for (x0, y0), (x1, y1) in edges:
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                crossings = not crossings
        return crossings
    return inside


def centres(*cells):
    """The centres of the units (x, y): paths through them are one pixel wide at scale 1."""
    return [(x + 0.5, y + 0.5) for x, y in cells]


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


# The cake: a short white cylinder on a grey plate, a blue and a magenta stripe around it,
# shaded grey on its right, one red candle with a yellow and red flame. Drawn from the same
# proportions at every size; s is the picture's size in units, line its outlines' width.
def draw_cake(canvas, s, line=1):
    pixels = s * canvas.scale  # what the picture will be, for the choices that depend on it
    if pixels == 16:
        # At 16 pixels the cake is drawn by hand: the proportions leave too little of it.
        canvas.stamp(0, 0, CAKE_16)
        return
    g = cake_geometry(s, canvas.scale)
    cx, a, e, top, bottom = g["cx"], g["a"], g["e"], g["top"], g["bottom"]
    height = bottom - top

    # Plate: light grey face, darker to the right.
    mask = canvas.shape(ellipse(*g["plate"]), lambda px, py: SILVER if px < g["plate_light"] else GREY)
    canvas.outline(mask, BLACK, line)

    def in_side(x, y):
        """Between the top's centre line and the curved bottom edge."""
        u = (x - cx) / a
        return abs(u) <= 1 and top <= y <= bottom + e * math.sqrt(max(0.0, 1 - u * u))

    in_top = ellipse(cx, top, a, e)

    def cake_colour(px, py):
        u = (px - cx) / a
        if in_top(px, py):
            edge = py > top and not in_top(px, py + line)
            return GREY if u > 0.5 and edge else SILVER if u > 0.5 or edge else WHITE
        # Straight stripes: at these sizes a curved one breaks into steps.
        h = (bottom - py) / height
        shaded = u > 0.45
        for low, high, light, dark in CAKE_STRIPES:
            if low <= h < high:
                return dark if shaded else light
        return GREY if shaded else WHITE

    mask = canvas.shape(lambda x, y: in_top(x, y) or in_side(x, y), cake_colour)
    canvas.outline(mask, BLACK, line)

    # Candle, standing in the middle of the top.
    w, ctop = g["candle_width"], g["candle_top"]
    candle = lambda x, y: abs(x - cx) <= w / 2 + 0.01 and ctop <= y <= top
    mask = canvas.shape(candle, lambda px, py: MAROON if px > cx + w / 4 else RED)
    if pixels >= 24:
        canvas.outline(mask, BLACK, line)

    # Flame: a drop, round below and pointed above, a red heart in yellow.
    outer, core = drop(*g["flame"]), drop(*g["flame_core"])
    canvas.shape(outer, lambda px, py: RED if core(px, py) else YELLOW)


# The stripes' heights, from the bottom as a share of the side: the light colour and the
# shaded one.
CAKE_STRIPES = ((0.52, 0.74, BLUE, NAVY), (0.14, 0.36, MAGENTA, PURPLE))


def cake_geometry(s, scale=1):
    """The cake's measures in units for a picture s units large at scale pixels a unit."""
    cx = s / 2
    g = {
        "cx": cx,
        "a": 0.38 * s,          # half the cake's width
        "e": 0.09 * s,          # half the height of its top and bottom ellipses
        "top": 0.46 * s,        # centre of the top ellipse
        "bottom": 0.79 * s,     # centre of the bottom ellipse
        "candle_width": max(2.0 / scale, 0.10 * s),
    }
    g["plate"] = (cx, g["bottom"] + 0.05 * s, 0.48 * s, 0.13 * s)
    g["plate_light"] = cx + 0.22 * s
    g["candle_top"] = g["top"] - 0.20 * s
    r = 0.07 * s + 0.25 / scale
    fy = g["candle_top"] - r
    g["flame"] = (cx, fy, r)
    g["flame_core"] = (cx, fy + 0.4 * r, 0.5 * r)
    return g


def drop(fx, fy, r):
    """A drop around (fx, fy): round below, pointed above."""
    def inside(x, y):
        dx, dy = x - fx, y - fy
        if dy >= 0:
            return dx * dx + dy * dy <= r * r
        return abs(dx) <= r * (1 + dy / (2.2 * r))
    return inside


CAKE_16 = [
    "........Y.......",
    ".......YY.......",
    "......YRRY......",
    ".......YY.......",
    ".......Rr.......",
    ".......Rr.......",
    "...####Rr####...",
    "..#WWWWWWWW-=#..",
    "..#-WWWWWW--=#..",
    "..#BBBBBBBBbb#..",
    "..#WWWWWWWW==#..",
    "..#MMMMMMMMmm#..",
    ".##WWWWWWWW==##.",
    "#-############=#",
    ".#----------==#.",
    "..############..",
]


def icon(size, scale=1, supersample=1):
    """The program's icon, size units large; its outlines widen with it."""
    canvas = Canvas(size, size, NONE, scale, supersample)
    draw_cake(canvas, size, max(1, size // 32))
    return canvas


# Event types, 16 x 16 units each on white (white is the mask colour of the 16-colour file).
def birthday(canvas):
    draw_cake(canvas, 16)


def anniversary(canvas):
    """Two interlocked gold rings: yellow, shaded olive toward the lower right, outlined in
    black. Where they cross, the left ring lies in front at the top and the right ring at the
    bottom."""
    left, right = (5.5, 9.5), (10.5, 6.0)
    g = canvas.grid

    def ring(c):
        """Colour of each pixel of the ring around c, as concentric discs."""
        pixels = {}
        for r, colour in ((5.5, BLACK), (4.6, None), (3.0, BLACK), (2.1, WHITE)):
            inside = disc(*c, r)
            for y in range(16 * g):
                for x in range(16 * g):
                    px, py = (x + 0.5) / g, (y + 0.5) / g
                    if inside(px, py):
                        gold = OLIVE if (px - c[0]) + (py - c[1]) > 2.0 else YELLOW
                        pixels[(x, y)] = colour or gold
        return {p: colour for p, colour in pixels.items() if colour != WHITE}

    a, b = ring(left), ring(right)
    for (x, y), colour in list(b.items()) + list(a.items()):
        canvas.pixels[y][x] = colour
    for (x, y), colour in b.items():
        if (x, y) in a and (y + 0.5) / g > 8:
            canvas.pixels[y][x] = colour


def alarm(canvas):
    """A clock: cyan face, black rim, dark blue hour marks, black hands at three o'clock."""
    canvas.fill(disc(7.5, 7.5, 7.6), BLACK)
    canvas.fill(disc(7.5, 7.5, 6.5), CYAN)
    for hour in range(12):
        angle = math.radians(30 * hour)
        x, y = 7 + 5.3 * math.sin(angle), 7 - 5.3 * math.cos(angle)  # the mark's unit
        if canvas.scale == 1:  # on the coarse grid each mark takes the nearest pixel
            x, y = round(x), round(y)
        canvas.fill(disc(x + 0.5, y + 0.5, 0.5), NAVY)
    canvas.stroke(centres((7, 3), (7, 7), (10, 7)), BLACK)


def annual_hide_years(canvas):
    """A large X of two striped bands: yellow, blue and black; red, blue and green."""
    box = lambda x, y: 1 <= x < 15 and 1 <= y < 15
    for k, colour in ((-1, YELLOW), (0, BLUE), (1, BLACK)):
        canvas.fill(lambda x, y, k=k: box(x, y) and abs(x - y - k) < 0.5, colour)
    for k, colour in ((-1, RED), (0, BLUE), (1, GREEN)):
        canvas.fill(lambda x, y, k=k: box(x, y) and abs(x + y - 16 - k) < 0.5, colour)


def annual_show_years(canvas):
    """A round badge of rings, from the outside: black, green, yellow, blue, red; a yellow
    centre."""
    rings = ((7.6, BLACK), (6.5, GREEN), (5.2, YELLOW), (4.0, BLUE), (2.8, RED), (1.6, YELLOW))
    for r, colour in rings:
        canvas.fill(disc(7.5, 7.5, r), colour)


def strip(width, height, ground, pictures, scale, supersample):
    canvas = Canvas(width * len(pictures), height, ground, scale, supersample)
    for i, draw in enumerate(pictures):
        cell = Canvas(width, height, ground, scale, supersample)
        draw(cell)
        canvas.paste(cell, i * width, 0)
    return canvas


EVENT_TYPES = [birthday, anniversary, alarm, annual_hide_years, annual_show_years]


# Toolbar buttons, 16 x 15 units each on light grey, in button order. Outlines are strokes
# through the centres of units, so they are one pixel wide at 1x and two at 2x.
def new_page(canvas):
    """A blank white page with its top right corner folded."""
    edge = centres((3, 1), (9, 1), (12, 4), (12, 13), (3, 13), (3, 1))
    canvas.fill(polygon(edge[:-1]), WHITE)
    canvas.stroke(edge, BLACK)
    canvas.stroke(centres((9, 1), (9, 5), (12, 5)), BLACK)


def open_folder(canvas):
    """An open folder, its back yellow and its front olive, under a curved arrow."""
    back = centres((0, 13), (0, 6), (1, 5), (2, 4), (4, 4), (5, 5), (6, 6), (12, 6), (12, 8))
    canvas.fill(polygon(back), YELLOW)
    canvas.stroke(back, BLACK)
    front = centres((0, 12), (4, 8), (14, 8), (14, 9), (10, 13), (0, 13))
    canvas.fill(polygon(front), OLIVE)
    canvas.stroke(front, BLACK)
    canvas.stroke(centres((7, 2), (7, 1), (8, 0), (12, 0), (13, 1), (13, 2)), BLACK)
    canvas.fill(polygon([(11, 2), (16, 2), (13.5, 5)]), BLACK)


def save_disk(canvas):
    """An olive floppy disk: a white label above, a light grey shutter below."""
    body = centres((1, 1), (14, 1), (14, 11), (13, 12), (2, 12), (1, 11))
    canvas.fill(polygon(body), OLIVE)
    canvas.stroke(body + body[:1], BLACK)
    label = centres((3, 1), (3, 5), (4, 6), (11, 6), (12, 5), (12, 1))
    canvas.fill(polygon(label), WHITE)
    canvas.stroke(label + label[:1], BLACK)
    shutter = centres((4, 12), (4, 8), (11, 8), (12, 9), (12, 12))
    canvas.fill(polygon(shutter), SILVER)
    canvas.stroke(shutter, BLACK)
    canvas.stroke(centres((7, 9), (7, 11)), BLACK)


def question(canvas):
    """A yellow question mark outlined in black."""
    if canvas.scale == 1:
        # On the 16-pixel grid the curve is drawn by hand.
        canvas.stamp(0, 0, QUESTION_16)
        return
    hook = [(8 + 3 * math.cos(math.radians(a)), 4.6 - 2 * math.sin(math.radians(a)))
            for a in range(180, -41, -10)] + [(8, 7.6), (8, 8.6)]
    dot = disc(8, 12, 1.0)
    canvas.fill(lambda x, y: near_path(hook, 1.9)(x, y) or disc(8, 12, 1.9)(x, y), BLACK)
    canvas.fill(lambda x, y: near_path(hook, 1.0)(x, y) or dot(x, y), YELLOW)


QUESTION_16 = [
    "................",
    ".....######.....",
    "....#YYYYYY#....",
    "...#YY####YY#...",
    "...#YY#..#YY#...",
    "....##..#YY#....",
    ".......#YY#.....",
    "......#YY#......",
    "......#YY#......",
    ".......##.......",
    "......####......",
    "......#YY#......",
    "......#YY#......",
    ".......##.......",
    "................",
]


def form_card(ground):
    """A form card: three yellow fields, each behind a short label, on a coloured card."""
    def draw(canvas):
        canvas.rect(2, 2, 14, 13, BLACK)  # shadow
        canvas.rect(1, 1, 13, 12, ground)
        canvas.frame(1, 1, 13, 12, BLACK)
        label = WHITE if ground == NAVY else BLACK
        for y in (3, 6, 9):
            canvas.rect(3, y + 1, 4, y + 1, label)
            canvas.rect(6, y, 11, y + 1, YELLOW)
            canvas.rect(6, y + 2, 11, y + 2, BLACK)
    return draw


def warning_days(canvas):
    """A calendar page: a dark header and a grid of coloured day squares."""
    canvas.rect(1, 1, 14, 14, BLACK)
    canvas.rect(2, 2, 13, 3, MAROON)
    colours = [YELLOW, CYAN, GREEN, RED, MAGENTA, BLUE]
    i = 0
    for row in range(3):
        for col in range(4):
            x, y = 2 + 3 * col, 5 + 3 * row
            canvas.rect(x, y, x + 1, y + 1, colours[i % len(colours)])
            i += 1


def all_events(canvas):
    """A framed list of coloured bars."""
    canvas.rect(1, 1, 14, 13, WHITE)
    canvas.frame(1, 1, 14, 13, BLACK)
    for y, colour, end in ((3, RED, 12), (5, BLUE, 10), (7, GREEN, 12), (9, YELLOW, 9), (11, LIME, 11)):
        canvas.rect(3, y, end, y, colour)


TOOLBAR = [new_page, open_folder, save_disk, form_card(CYAN), form_card(NAVY), form_card(RED),
           warning_days, all_events, question]


def xpm_text(canvas, name):
    used = canvas.colours()
    chars = {colour: (" " if colour == canvas.ground else CHARS[colour]) for colour in used}
    order = sorted(used, key=lambda c: (c != canvas.ground, list(CHARS).index(c)))
    lines = ["/* XPM */", f"static const char* const {name}_xpm[] = {{",
             f'"{canvas.width} {canvas.height} {len(used)} 1",']
    lines += [f'"{chars[c]} c {c}",' for c in order]
    rows = ['"' + "".join(chars[c] for c in row) + '"' for row in canvas.pixels]
    lines += [row + "," for row in rows[:-1]] + [rows[-1], "};"]
    return "\n".join(lines) + "\n"


def png_bytes(width, height, rows, colour_type):
    """A PNG of 8-bit rows of pixel tuples: colour type 2 is RGB, 6 RGBA."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw.extend(pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def rgba_png(canvas):
    """The picture with an alpha channel, for the sizes an XPM of 16 colours cannot carry."""
    return png_bytes(canvas.width * canvas.scale, canvas.height * canvas.scale, canvas.rgba(), 6)


def preview_png(canvas, zoom=8):
    """An enlarged preview; transparent pixels are shown as a pink check."""
    check = lambda x, y: (255, 200, 230) if (x // 4 + y // 4) % 2 else (255, 230, 245)
    pixels = canvas.rgba()
    rows = []
    for y in range(len(pixels) * zoom):
        row = []
        for x in range(len(pixels[0]) * zoom):
            r, g, b, a = pixels[y // zoom][x // zoom]
            cr, cg, cb = check(x, y)
            row.append(tuple(round((c * a + k * (255 - a)) / 255) for c, k in ((r, cr), (g, cg), (b, cb))))
        rows.append(row)
    return png_bytes(len(rows[0]), len(rows), rows, 2)


def cake_svg():
    """The icon for any size: the cake's measures drawn as paths, as the 256-pixel picture."""
    s, line = 32, 1
    g = cake_geometry(s, 8)
    cx, a, e, top, bottom = g["cx"], g["a"], g["e"], g["top"], g["bottom"]
    height = bottom - top
    n = lambda v: f"{v:.3f}".rstrip("0").rstrip(".")
    px, py, prx, pry = g["plate"]
    plate = f'<ellipse cx="{n(px)}" cy="{n(py)}" rx="{n(prx)}" ry="{n(pry)}"/>'
    body = (f'<path d="M{n(cx - a)},{n(top)} A{n(a)},{n(e)} 0 0 1 {n(cx + a)},{n(top)} '
            f'L{n(cx + a)},{n(bottom)} A{n(a)},{n(e)} 0 0 1 {n(cx - a)},{n(bottom)} Z"/>')
    top_ellipse = f'<ellipse cx="{n(cx)}" cy="{n(top)}" rx="{n(a)}" ry="{n(e)}"/>'
    w, ctop = g["candle_width"], g["candle_top"]
    candle = f'<rect x="{n(cx - w / 2)}" y="{n(ctop)}" width="{n(w)}" height="{n(top - ctop)}"/>'

    def drop_path(fx, fy, r):
        return (f'<path d="M{n(fx - r)},{n(fy)} L{n(fx)},{n(fy - 2.2 * r)} L{n(fx + r)},{n(fy)} '
                f'A{n(r)},{n(r)} 0 0 1 {n(fx - r)},{n(fy)} Z"/>')

    def band(x0, y0, x1, y1, colour):
        return f'<rect x="{n(x0)}" y="{n(y0)}" width="{n(x1 - x0)}" height="{n(y1 - y0)}" fill="{colour}"/>'

    def outlined(clip_id, shape):
        # The pictures' outlines lie inside their shapes: a stroke twice as wide, clipped.
        return (f'<g clip-path="url(#{clip_id})" fill="none" stroke="{BLACK}" stroke-width="{2 * line}">'
                f'{shape}</g>')

    shade, rim_edge = cx + 0.45 * a, cx + 0.5 * a
    side = [band(0, 0, s, s, WHITE), band(shade, 0, s, s, GREY)]
    for low, high, light, dark in CAKE_STRIPES:
        y0, y1 = bottom - high * height, bottom - low * height
        side += [band(0, y0, shade, y1, light), band(shade, y0, s, y1, dark)]
    # The top: its lower rim, one line deep, and its right part shaded.
    lit = (f'{band(0, 0, s, top, "{0}")}<ellipse cx="{n(cx)}" cy="{n(top - line)}" rx="{n(a)}" '
           f'ry="{n(e)}" fill="{{0}}"/>')
    top_parts = [f'<g clip-path="url(#top)">{band(0, 0, s, s, SILVER)}',
                 f'<g clip-path="url(#left)">{lit.format(WHITE)}</g>',
                 f'<g clip-path="url(#right)">{band(0, 0, s, s, GREY)}{lit.format(SILVER)}</g></g>']
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 {s} {s}">',
        '<title>Yorvel</title>',
        '<defs>',
        f'<clipPath id="plate">{plate}</clipPath>',
        f'<clipPath id="body">{body}</clipPath>',
        f'<clipPath id="top">{top_ellipse}</clipPath>',
        f'<clipPath id="left"><rect width="{n(rim_edge)}" height="{s}"/></clipPath>',
        f'<clipPath id="right"><rect x="{n(rim_edge)}" width="{n(s - rim_edge)}" height="{s}"/></clipPath>',
        f'<clipPath id="candle">{candle}</clipPath>',
        '</defs>',
        f'<g clip-path="url(#plate)">{band(0, 0, g["plate_light"], s, SILVER)}'
        f'{band(g["plate_light"], 0, s, s, GREY)}</g>',
        outlined("plate", plate),
        f'<g clip-path="url(#body)">{"".join(side)}</g>',
        "".join(top_parts),
        outlined("body", body),
        f'<g clip-path="url(#candle)">{band(0, 0, cx + w / 4, s, RED)}{band(cx + w / 4, 0, s, s, MAROON)}</g>',
        outlined("candle", candle),
        f'<g fill="{YELLOW}">{drop_path(*g["flame"])}</g>',
        f'<g fill="{RED}">{drop_path(*g["flame_core"])}</g>',
        '</svg>',
    ]
    return "\n".join(parts) + "\n"


# The 16-colour files, one unit a pixel on the key colour; the window, the list and the about
# box show them at a scale of 1.
XPM_PICTURES = {
    "icon": lambda: icon(32),
    "icon16": lambda: icon(16),
    "icon48": lambda: icon(48),
    "toolbar": lambda: strip(16, 15, SILVER, TOOLBAR, 1, 1),
    "eventtypes": lambda: strip(16, 16, WHITE, EVENT_TYPES, 1, 1),
}

# The same descriptions at twice the size, anti-aliased on a transparent ground, for screens
# at a scale above 1.
LARGE_PICTURES = {
    "toolbar@2x": lambda: strip(16, 15, NONE, TOOLBAR, 2, 4),
    "eventtypes@2x": lambda: strip(16, 16, NONE, EVENT_TYPES, 2, 4),
}

# The icon theme's sizes: those of the 16-colour files as they are, the others drawn for their
# size (icon64 is also the window's icon at twice its size).
THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def theme_icon(size):
    if size in (16, 32, 48):
        return icon(size)
    return icon(size, 1, max(1, min(4, 512 // size)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="DIR", help="also write 8x PNGs into DIR")
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    outputs = {}
    for name, draw in XPM_PICTURES.items():
        canvas = draw()
        assert len(canvas.colours()) <= 16, name
        outputs[name + ".xpm"] = (xpm_text(canvas, name).encode(), canvas)
    for name, draw in LARGE_PICTURES.items():
        canvas = draw()
        outputs[name + ".png"] = (rgba_png(canvas), canvas)
    for size in THEME_SIZES:
        canvas = theme_icon(size)
        outputs[f"icon{size}.png"] = (rgba_png(canvas), canvas)
    outputs["icon.svg"] = (cake_svg().encode(), None)
    for name, (data, canvas) in outputs.items():
        with open(os.path.join(here, name), "wb") as out:
            out.write(data)
        if args.preview and canvas:
            os.makedirs(args.preview, exist_ok=True)
            with open(os.path.join(args.preview, name.rsplit(".", 1)[0] + ".png"), "wb") as out:
                out.write(preview_png(canvas, 8 if canvas.width * canvas.scale <= 160 else 2))


if __name__ == "__main__":
    main()
