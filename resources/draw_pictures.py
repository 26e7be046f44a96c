#!/usr/bin/env python3
"""Draws the program's pictures and writes them as 16-colour XPM.

    python3 resources/draw_pictures.py [--preview DIR]

writes icon.xpm, icon16.xpm, icon48.xpm, toolbar.xpm and eventtypes.xpm beside this script;
--preview also writes each one enlarged 8 times as a PNG into DIR, to look at.

Every picture is drawn on a pixel grid with a few shape primitives. Only colours of the classic
16-colour palette are used, plus None for the icon's transparent ground. In the XPM text the
ground is a blank, the bright colours are capitals and their dark halves the same letters in
lower case, so a picture can be read (and reviewed in a diff) as text.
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
    def __init__(self, width, height, ground):
        self.width = width
        self.height = height
        self.ground = ground
        self.pixels = [[ground] * width for _ in range(height)]

    def get(self, x, y):
        return self.pixels[y][x]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), both included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, colour)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def shape(self, inside, colour_at):
        """Paints every pixel whose centre lies inside; colour_at(x, y) picks its colour (None
        leaves it). Returns the set of pixels inside, for outline()."""
        mask = set()
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    mask.add((x, y))
                    colour = colour_at(x, y)
                    if colour is not None:
                        self.put(x, y, colour)
        return mask

    def outline(self, mask, colour):
        """Paints the pixels of mask that touch a pixel outside it (4-neighbourhood)."""
        for x, y in mask:
            if any((x + dx, y + dy) not in mask for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                self.put(x, y, colour)

    def stamp(self, x0, y0, rows):
        """Copies a picture given as text; '.' leaves the pixel as it is."""
        for dy, row in enumerate(rows):
            for dx, char in enumerate(row):
                if char != ".":
                    self.put(x0 + dx, y0 + dy, COLOURS[char])

    def paste(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                self.put(x0 + x, y0 + y, other.get(x, y))

    def colours(self):
        return {colour for row in self.pixels for colour in row}


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


# The cake: a short white cylinder on a grey plate, a blue and a magenta stripe around it,
# shaded grey on its right, one red candle with a yellow and red flame. Drawn from the same
# proportions at every size; s is the picture's size in pixels.
def draw_cake(canvas, s):
    cx = s / 2
    a = 0.38 * s                 # half the cake's width
    e = 0.09 * s                 # half the height of its top and bottom ellipses
    top = 0.46 * s          # centre of the top ellipse
    bottom = 0.79 * s       # centre of the bottom ellipse
    height = bottom - top

    # Plate: light grey face, darker to the right.
    plate = ellipse(cx, bottom + 0.05 * s, 0.48 * s, 0.13 * s)
    mask = canvas.shape(plate, lambda x, y: SILVER if x + 0.5 < cx + 0.22 * s else GREY)
    canvas.outline(mask, BLACK)

    def in_side(x, y):
        """Between the top's centre line and the curved bottom edge."""
        u = (x - cx) / a
        return abs(u) <= 1 and top <= y <= bottom + e * math.sqrt(max(0.0, 1 - u * u))

    in_top = ellipse(cx, top, a, e)

    def cake_colour(x, y):
        px, py = x + 0.5, y + 0.5
        u = (px - cx) / a
        if in_top(px, py):
            edge = py > top and not in_top(px, py + 1)
            return GREY if u > 0.5 and edge else SILVER if u > 0.5 or edge else WHITE
        # Straight stripes: at these sizes a curved one breaks into steps.
        h = (bottom - py) / height
        shaded = u > 0.45
        if 0.52 <= h < 0.74:
            return NAVY if shaded else BLUE
        if 0.14 <= h < 0.36:
            return PURPLE if shaded else MAGENTA
        return GREY if shaded else WHITE

    mask = canvas.shape(lambda x, y: in_top(x, y) or in_side(x, y), cake_colour)
    canvas.outline(mask, BLACK)

    # Candle, standing in the middle of the top.
    w = max(2.0, 0.10 * s)
    ctop = top - 0.20 * s
    candle = lambda x, y: abs(x - cx) <= w / 2 + 0.01 and ctop <= y <= top
    mask = canvas.shape(candle, lambda x, y: MAROON if x + 0.5 > cx + w / 4 else RED)
    if s >= 24:
        canvas.outline(mask, BLACK)

    # Flame: a drop, round below and pointed above, a red heart in yellow.
    def drop(fx, fy, r):
        def inside(x, y):
            dx, dy = x - fx, y - fy
            if dy >= 0:
                return dx * dx + dy * dy <= r * r
            return abs(dx) <= r * (1 + dy / (2.2 * r))
        return inside

    r = 0.07 * s + 0.25
    fy = ctop - r
    outer, core = drop(cx, fy, r), drop(cx, fy + 0.4 * r, 0.5 * r)
    canvas.shape(outer, lambda x, y: RED if core(x + 0.5, y + 0.5) else YELLOW)


# At 16 pixels the cake is drawn by hand: the proportions above leave too little of it.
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


def draw_icon(size):
    canvas = Canvas(size, size, NONE)
    if size == 16:
        canvas.stamp(0, 0, CAKE_16)
    else:
        draw_cake(canvas, size)
    return canvas


# Event types, 16 x 16 each on white (white is the mask colour).
def birthday():
    canvas = Canvas(16, 16, WHITE)
    canvas.stamp(0, 0, CAKE_16)
    return canvas


def anniversary():
    """Two interlocked gold rings: yellow, shaded olive toward the lower right, outlined in
    black. Where they cross, the left ring lies in front at the top and the right ring at the
    bottom."""
    canvas = Canvas(16, 16, WHITE)
    left, right = (5.5, 9.5), (10.5, 6.0)

    def ring(c):
        """Colour of each pixel of the ring around c, as concentric discs."""
        pixels = {}
        for r, colour in ((5.5, BLACK), (4.6, None), (3.0, BLACK), (2.1, WHITE)):
            for y in range(16):
                for x in range(16):
                    px, py = x + 0.5, y + 0.5
                    if disc(*c, r)(px, py):
                        gold = OLIVE if (px - c[0]) + (py - c[1]) > 2.0 else YELLOW
                        pixels[(x, y)] = colour or gold
        return {p: colour for p, colour in pixels.items() if colour != WHITE}

    a, b = ring(left), ring(right)
    for (x, y), colour in list(b.items()) + list(a.items()):
        canvas.put(x, y, colour)
    for (x, y), colour in b.items():
        if (x, y) in a and y > 7:
            canvas.put(x, y, colour)
    return canvas


def alarm():
    """A clock: cyan face, black rim, dark blue hour marks, black hands at three o'clock."""
    canvas = Canvas(16, 16, WHITE)
    canvas.shape(disc(7.5, 7.5, 7.6), lambda x, y: BLACK)
    canvas.shape(disc(7.5, 7.5, 6.5), lambda x, y: CYAN)
    for hour in range(12):
        angle = math.radians(30 * hour)
        canvas.put(round(7 + 5.3 * math.sin(angle)), round(7 - 5.3 * math.cos(angle)), NAVY)
    canvas.line(7, 7, 7, 3, BLACK)
    canvas.line(7, 7, 10, 7, BLACK)
    return canvas


def annual_hide_years():
    """A large X of two striped bands: yellow, blue and black; red, blue and green."""
    canvas = Canvas(16, 16, WHITE)
    falling = {-1: YELLOW, 0: BLUE, 1: BLACK}
    rising = {-1: RED, 0: BLUE, 1: GREEN}
    for y in range(1, 15):
        for x in range(1, 15):
            if x - y in falling:
                canvas.put(x, y, falling[x - y])
    for y in range(1, 15):
        for x in range(1, 15):
            k = x + y - 15
            if k in rising:
                canvas.put(x, y, rising[k])
    return canvas


def annual_show_years():
    """A round badge of rings, from the outside: black, green, yellow, blue, red; a yellow
    centre."""
    canvas = Canvas(16, 16, WHITE)
    rings = ((7.6, BLACK), (6.5, GREEN), (5.2, YELLOW), (4.0, BLUE), (2.8, RED), (1.6, YELLOW))
    for r, colour in rings:
        canvas.shape(disc(7.5, 7.5, r), lambda x, y, c=colour: c)
    return canvas


def strip(width, height, ground, pictures):
    canvas = Canvas(width * len(pictures), height, ground)
    for i, draw in enumerate(pictures):
        canvas.paste(draw(), i * width, 0)
    return canvas


def event_types():
    return strip(16, 16, WHITE, [birthday, anniversary, alarm, annual_hide_years, annual_show_years])


# Toolbar buttons, 16 x 15 each on light grey, in button order.
NEW = [
    "................",
    "...#######......",
    "...#WWWWW##.....",
    "...#WWWWW#W#....",
    "...#WWWWW#WW#...",
    "...#WWWWW####...",
    "...#WWWWWWWW#...",
    "...#WWWWWWWW#...",
    "...#WWWWWWWW#...",
    "...#WWWWWWWW#...",
    "...#WWWWWWWW#...",
    "...#WWWWWWWW#...",
    "...#WWWWWWWW#...",
    "...##########...",
    "................",
]

OPEN = [
    "........#####...",
    ".......#.....#..",
    ".......#...#####",
    "............###.",
    "..###........#..",
    ".#YYY#..........",
    "#YYYYY#######...",
    "#YYYYYYYYYYY#...",
    "#YYY###########.",
    "#YY#yyyyyyyyyy#.",
    "#Y#yyyyyyyyyy#..",
    "##yyyyyyyyyy#...",
    "#yyyyyyyyyy#....",
    "###########.....",
    "................",
]

SAVE = [
    "................",
    ".##############.",
    ".#y#WWWWWWWW#y#.",
    ".#y#WWWWWWWW#y#.",
    ".#y#WWWWWWWW#y#.",
    ".#y#WWWWWWWW#y#.",
    ".#yy########yy#.",
    ".#yyyyyyyyyyyy#.",
    ".#yy########yy#.",
    ".#yy#--#----#y#.",
    ".#yy#--#----#y#.",
    ".#yy#--#----#y#.",
    "..############..",
    "................",
    "................",
]

QUESTION = [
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


def stamped(rows):
    def draw():
        canvas = Canvas(16, 15, SILVER)
        canvas.stamp(0, 0, rows)
        return canvas
    return draw


def form_card(ground):
    """A form card: three yellow fields, each behind a short label, on a coloured card."""
    def draw():
        canvas = Canvas(16, 15, SILVER)
        canvas.rect(2, 2, 14, 13, BLACK)  # shadow
        canvas.rect(1, 1, 13, 12, ground)
        canvas.frame(1, 1, 13, 12, BLACK)
        label = WHITE if ground == NAVY else BLACK
        for y in (3, 6, 9):
            canvas.rect(3, y + 1, 4, y + 1, label)
            canvas.rect(6, y, 11, y + 1, YELLOW)
            canvas.rect(6, y + 2, 11, y + 2, BLACK)
        return canvas
    return draw


def warning_days():
    """A calendar page: a dark header and a grid of coloured day squares."""
    canvas = Canvas(16, 15, SILVER)
    canvas.rect(1, 1, 14, 14, BLACK)
    canvas.rect(2, 2, 13, 3, MAROON)
    colours = [YELLOW, CYAN, GREEN, RED, MAGENTA, BLUE]
    i = 0
    for row in range(3):
        for col in range(4):
            x, y = 2 + 3 * col, 5 + 3 * row
            canvas.rect(x, y, x + 1, y + 1, colours[i % len(colours)])
            i += 1
    return canvas


def all_events():
    """A framed list of coloured bars."""
    canvas = Canvas(16, 15, SILVER)
    canvas.rect(1, 1, 14, 13, WHITE)
    canvas.frame(1, 1, 14, 13, BLACK)
    for y, colour, end in ((3, RED, 12), (5, BLUE, 10), (7, GREEN, 12), (9, YELLOW, 9), (11, LIME, 11)):
        canvas.rect(3, y, end, y, colour)
    return canvas


def toolbar():
    return strip(16, 15, SILVER, [stamped(NEW), stamped(OPEN), stamped(SAVE), form_card(CYAN),
                                  form_card(NAVY), form_card(RED), warning_days, all_events,
                                  stamped(QUESTION)])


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


def write_png(canvas, path, scale=8):
    """An enlarged preview; transparent pixels are shown as a pink check."""
    def rgb(colour, x, y):
        if colour == NONE:
            return (255, 200, 230) if (x // 4 + y // 4) % 2 else (255, 230, 245)
        return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))

    raw = bytearray()
    for y in range(canvas.height * scale):
        raw.append(0)
        for x in range(canvas.width * scale):
            raw.extend(rgb(canvas.get(x // scale, y // scale), x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", canvas.width * scale, canvas.height * scale, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


PICTURES = {
    "icon": lambda: draw_icon(32),
    "icon16": lambda: draw_icon(16),
    "icon48": lambda: draw_icon(48),
    "toolbar": toolbar,
    "eventtypes": event_types,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="DIR", help="also write 8x PNGs into DIR")
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in PICTURES.items():
        canvas = draw()
        assert len(canvas.colours()) <= 16, name
        with open(os.path.join(here, name + ".xpm"), "w") as out:
            out.write(xpm_text(canvas, name))
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            write_png(canvas, os.path.join(args.preview, name + ".png"))


if __name__ == "__main__":
    main()
