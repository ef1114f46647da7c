#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the pictures of Pelorin's window into ui/pictures/.

The window icon (also in the sizes a desktop's icon theme wants, and as SVG), the tool-bar
buttons (each with a greyed twin for the disabled state), the search button, the About box
sheet and the loading spinner are all drawn here from simple shapes. They are generated
rather than painted, so a colour, a size or a shape is changed in this file and the whole
set is made again; two runs give byte-identical files.

Only Python's standard library is used: shapes are filled at four times the final size and
averaged down (anti-aliasing), and the PNG and GIF files are written by the small encoders
below; the SVG takes the same shapes as vector elements.

    python3 scripts/make-pictures.py                 # (re)write ui/pictures/*
    python3 scripts/make-pictures.py --check         # read the files back and compare them
    python3 scripts/make-pictures.py --preview DIR   # enlarged previews for a look, into DIR
"""

import argparse
import math
import struct
import sys
import zlib
from pathlib import Path
from xml.etree import ElementTree

PICTURES = Path(__file__).resolve().parent.parent / "ui" / "pictures"
SUPERSAMPLE = 4  # samples per pixel along each axis


def rgb(hex_colour, alpha=1.0):
    """'#RRGGBB' -> (r, g, b, a) with every component in 0..1."""
    h = hex_colour.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, alpha)


# The palette: one blue accent, slate ink, white paper; red only for quitting.
ACCENT = rgb("#2563EB")
ACCENT_LIGHT = rgb("#BFDBFE")
GLASS = rgb("#DBEAFE")
INK = rgb("#334155")
TEXT_LINE = rgb("#94A3B8")
PAPER = rgb("#FFFFFF")
PAPER_BACK = rgb("#E2E8F0")
FOLD = rgb("#CBD5E1")
WHITE = rgb("#FFFFFF")
STOP = rgb("#DC2626")
DESKTOP = rgb("#EEF2F7")  # a light desktop / dialog background, behind the spinner


# --------------------------------------------------------------------------------------------
# Shapes. Each knows its bounding box and whether a point lies inside it; coordinates are in
# the picture's design units (the canvas scales them to pixels).

def segment_distance(px, py, ax, ay, bx, by):
    """Distance from point P to the segment AB."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


class Circle:
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def bbox(self):
        return (self.cx - self.r, self.cy - self.r, self.cx + self.r, self.cy + self.r)

    def contains(self, x, y):
        return (x - self.cx) ** 2 + (y - self.cy) ** 2 <= self.r * self.r

    def svg(self, paint, defs):
        return f'<circle cx="{num(self.cx)}" cy="{num(self.cy)}" r="{num(self.r)}" {paint("fill")}/>'


class Capsule:
    """A thick line from A to B with round ends."""

    def __init__(self, a, b, width):
        self.a, self.b, self.half = a, b, width / 2

    def bbox(self):
        (ax, ay), (bx, by), h = self.a, self.b, self.half
        return (min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h)

    def contains(self, x, y):
        return segment_distance(x, y, *self.a, *self.b) <= self.half

    def svg(self, paint, defs):
        (ax, ay), (bx, by) = self.a, self.b
        return (f'<line x1="{num(ax)}" y1="{num(ay)}" x2="{num(bx)}" y2="{num(by)}" '
                f'stroke-width="{num(2 * self.half)}" stroke-linecap="round" {paint("stroke")}/>')


class Arc:
    """A thick circular arc with round ends. Angles in degrees, clockwise from 12 o'clock;
    the arc runs from start to end (start < end; 0 and 360 give a full ring)."""

    def __init__(self, cx, cy, radius, width, start=0.0, end=360.0):
        self.cx, self.cy, self.radius, self.half = cx, cy, radius, width / 2
        self.start, self.end = start, end

    def bbox(self):
        r = self.radius + self.half
        return (self.cx - r, self.cy - r, self.cx + r, self.cy + r)

    def point(self, angle):
        a = math.radians(angle)
        return (self.cx + self.radius * math.sin(a), self.cy - self.radius * math.cos(a))

    def contains(self, x, y):
        angle = math.degrees(math.atan2(x - self.cx, self.cy - y)) % 360
        if self.start <= angle <= self.end or self.start <= angle + 360 <= self.end:
            return abs(math.hypot(x - self.cx, y - self.cy) - self.radius) <= self.half
        return any(math.hypot(x - ex, y - ey) <= self.half
                   for ex, ey in (self.point(self.start), self.point(self.end)))

    def svg(self, paint, defs):
        width = f'stroke-width="{num(2 * self.half)}"'
        if self.end - self.start >= 360:
            return (f'<circle cx="{num(self.cx)}" cy="{num(self.cy)}" r="{num(self.radius)}" '
                    f'fill="none" {width} {paint("stroke")}/>')
        (sx, sy), (ex, ey) = self.point(self.start), self.point(self.end)
        large = 1 if self.end - self.start > 180 else 0
        r = num(self.radius)
        return (f'<path d="M{num(sx)} {num(sy)}A{r} {r} 0 {large} 1 {num(ex)} {num(ey)}" '
                f'fill="none" {width} stroke-linecap="round" {paint("stroke")}/>')


class Polygon:
    def __init__(self, points):
        self.points = points

    def bbox(self):
        xs, ys = [p[0] for p in self.points], [p[1] for p in self.points]
        return (min(xs), min(ys), max(xs), max(ys))

    def edges(self):
        return zip(self.points, self.points[1:] + self.points[:1])

    def contains(self, x, y):
        inside = False  # even-odd rule
        for (ax, ay), (bx, by) in self.edges():
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return inside

    def edge_distance(self, x, y):
        return min(segment_distance(x, y, ax, ay, bx, by) for (ax, ay), (bx, by) in self.edges())

    def svg_points(self):
        return " ".join(f"{num(x)},{num(y)}" for x, y in self.points)

    def svg(self, paint, defs):
        return f'<polygon points="{self.svg_points()}" {paint("fill")}/>'


class Outline:
    """The band of a polygon within `width` of its edge, drawn inside it, so the outer edge of
    the band stays where the polygon's edge is (crisp when that edge is on the pixel grid)."""

    def __init__(self, polygon, width):
        self.polygon, self.width = polygon, width

    def bbox(self):
        return self.polygon.bbox()

    def contains(self, x, y):
        return self.polygon.contains(x, y) and self.polygon.edge_distance(x, y) < self.width

    def svg(self, paint, defs):
        """A stroke twice as wide, centred on the edge and clipped to the polygon: its inner
        half is the band."""
        clip = f"inside{len(defs) + 1}"
        defs.append(f'<clipPath id="{clip}"><polygon points="{self.polygon.svg_points()}"/></clipPath>')
        return (f'<polygon points="{self.polygon.svg_points()}" fill="none" '
                f'stroke-width="{num(2 * self.width)}" clip-path="url(#{clip})" {paint("stroke")}/>')


def rectangle(x0, y0, x1, y1):
    return Polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


# --------------------------------------------------------------------------------------------
# Canvas: premultiplied RGBA samples at SUPERSAMPLE times the picture size.

class Image:
    def __init__(self, width, height, rgba):
        self.width, self.height, self.rgba = width, height, bytes(rgba)


class Canvas:
    def __init__(self, width, height, scale=1.0, background=None):
        self.width, self.height, self.scale = width, height, scale
        self.sw, self.sh = width * SUPERSAMPLE, height * SUPERSAMPLE
        r, g, b, a = background if background else (0.0, 0.0, 0.0, 0.0)
        n = self.sw * self.sh
        self.r, self.g, self.b, self.a = [r * a] * n, [g * a] * n, [b * a] * n, [a] * n

    def fill(self, shape, colour):
        """Paints colour over every sample whose centre lies inside the shape."""
        cr, cg, cb, ca = colour
        k = self.scale * SUPERSAMPLE  # design units -> samples
        x0, y0, x1, y1 = shape.bbox()
        for sy in range(max(0, math.floor(y0 * k)), min(self.sh, math.ceil(y1 * k) + 1)):
            y = (sy + 0.5) / k
            row = sy * self.sw
            for sx in range(max(0, math.floor(x0 * k)), min(self.sw, math.ceil(x1 * k) + 1)):
                if shape.contains((sx + 0.5) / k, y):
                    i = row + sx
                    keep = 1.0 - ca
                    self.r[i] = cr * ca + self.r[i] * keep
                    self.g[i] = cg * ca + self.g[i] * keep
                    self.b[i] = cb * ca + self.b[i] * keep
                    self.a[i] = ca + self.a[i] * keep

    def image(self):
        """Averages each SUPERSAMPLE x SUPERSAMPLE block into one 8-bit RGBA pixel."""
        out = bytearray()
        count = SUPERSAMPLE * SUPERSAMPLE
        for y in range(self.height):
            for x in range(self.width):
                sums = [0.0, 0.0, 0.0, 0.0]
                for sy in range(y * SUPERSAMPLE, (y + 1) * SUPERSAMPLE):
                    row = sy * self.sw
                    for sx in range(x * SUPERSAMPLE, (x + 1) * SUPERSAMPLE):
                        i = row + sx
                        sums[0] += self.r[i]
                        sums[1] += self.g[i]
                        sums[2] += self.b[i]
                        sums[3] += self.a[i]
                alpha = sums[3] / count
                if alpha <= 0.0:
                    out += b"\0\0\0\0"
                    continue
                out += bytes(min(255, round(c / sums[3] * 255)) for c in sums[:3])
                out.append(min(255, round(alpha * 255)))
        return Image(self.width, self.height, out)


def num(value):
    """A coordinate for SVG: as short as it is exact to a thousandth."""
    text = f"{value:.3f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


class SvgCanvas:
    """Takes the same fills as Canvas and writes them as SVG shapes on a size x size view box
    in design units: the vector twin of a picture, for sizes no PNG was drawn at."""

    def __init__(self, size):
        self.size, self.defs, self.shapes = size, [], []

    def fill(self, shape, colour):
        r, g, b, a = colour
        hex_colour = "#" + "".join(f"{round(c * 255):02x}" for c in (r, g, b))

        def paint(kind):
            return f'{kind}="{hex_colour}"' + (f' {kind}-opacity="{num(a)}"' if a < 1 else "")

        self.shapes.append(shape.svg(paint, self.defs))

    def text(self, comment):
        size = num(self.size)
        lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
                 f'viewBox="0 0 {size} {size}">', f"<!-- {comment} -->"]
        if self.defs:
            lines += ["<defs>"] + self.defs + ["</defs>"]
        return "\n".join(lines + self.shapes + ["</svg>", ""]).encode("ascii")


def greyed(image):
    """The disabled look: the same shape in a lighter grey. The grey is the mean of the three
    channels (which keeps blue fills apart from slate outlines), pulled half-way to white."""
    out = bytearray(image.rgba)
    for i in range(0, len(out), 4):
        mean = (out[i] + out[i + 1] + out[i + 2]) / 3
        out[i:i + 3] = bytes([round(mean + (255 - mean) * 0.5)] * 3)
    return Image(image.width, image.height, out)


# --------------------------------------------------------------------------------------------
# The pictures. Tool-bar buttons are drawn on a 16 x 16 grid, larger pictures on 48 x 48.

def draw_open():
    """An open folder: the back with its tab, the front flap tilted towards the viewer."""
    c = Canvas(16, 16)
    back = Polygon([(1, 2), (6, 2), (8, 4), (14, 4), (14, 14), (1, 14)])
    c.fill(back, ACCENT_LIGHT)
    c.fill(Outline(back, 1), INK)
    front = Polygon([(4, 7), (16, 7), (13, 14), (1, 14)])
    c.fill(front, ACCENT)
    c.fill(Outline(front, 1), INK)
    return c.image()


def draw_filter():
    """A funnel: a wide mouth narrowing to a spout cut on the slant."""
    c = Canvas(16, 16)
    funnel = Polygon([(1, 2), (15, 2), (10, 8), (10, 12), (6, 14), (6, 8)])
    c.fill(funnel, ACCENT)
    c.fill(Outline(funnel, 1), INK)
    return c.image()


def draw_about():
    """A white 'i' in a blue disc."""
    c = Canvas(16, 16)
    c.fill(Circle(8, 8, 7.5), ACCENT)
    c.fill(Circle(8, 4.5, 1.25), WHITE)
    c.fill(rectangle(7, 6.75, 9, 12.25), WHITE)
    return c.image()


def draw_quit():
    """The power symbol: a ring open at the top with a bar through the gap."""
    c = Canvas(16, 16)
    c.fill(Arc(8, 8.5, 5.5, 2, start=40, end=320), STOP)
    c.fill(Capsule((8, 1.75), (8, 7.5), 2), STOP)
    return c.image()


def draw_search():
    """A magnifier for the search button: a glass ring and a handle at 45 degrees."""
    c = Canvas(20, 21)
    c.fill(Circle(8.5, 9, 5), GLASS)
    c.fill(Arc(8.5, 9, 5.75, 2.5), INK)
    c.fill(Capsule((13.2, 13.7), (17, 17.5), 3), INK)
    return c.image()


def draw_page(c, box, fold, border, lines):
    """A white sheet whose top-right corner is folded down by `fold`, with a shaded corner,
    an outline `border` wide and lines of text (y, x from, x to, thickness, colour).
    Lines have square ends, so every edge can sit on the pixel grid."""
    left, top, right, bottom = box
    page = Polygon([(left, top), (right - fold, top), (right, top + fold),
                    (right, bottom), (left, bottom)])
    c.fill(page, PAPER)
    for y, x0, x1, thickness, colour in lines:
        c.fill(rectangle(x0, y, x1, y + thickness), colour)
    corner = Polygon([(right - fold, top), (right - fold, top + fold), (right, top + fold)])
    c.fill(corner, FOLD)
    c.fill(Outline(corner, border), INK)
    c.fill(Outline(page, border), INK)


def draw_window_icon(size):
    """The log sheet with a magnifier over its lower right corner. Drawn on a 48 grid whose
    straight edges fall on multiples of 3, so they are sharp at 48 and 32 pixels, and at 16
    and every multiple of 16."""
    k = size / 48
    c = Canvas(size, size, scale=k)
    border = round(size / 24) / k  # 2 pixels at 48, 1 at 32
    paint_window_icon(c, border)
    return c.image()


def svg_window_icon():
    """The window icon as SVG, with the outline of the 48-pixel picture."""
    c = SvgCanvas(48)
    paint_window_icon(c, 2)
    return c.text("Pelorin's icon, drawn by scripts/make-pictures.py")


def paint_window_icon(c, border):
    lines = [(15, 12, 30, 3, ACCENT), (21, 12, 24, 3, TEXT_LINE), (27, 12, 27, 3, TEXT_LINE),
             (33, 12, 21, 3, TEXT_LINE), (39, 12, 18, 3, TEXT_LINE)]
    draw_page(c, (6, 3, 36, 45), 9, border, lines)
    c.fill(Circle(30, 30, 7.5), GLASS)
    c.fill(rectangle(24, 27, 36, 30), ACCENT)  # text seen through the glass
    c.fill(rectangle(24, 33, 30, 36), ACCENT)
    c.fill(Arc(30, 30, 8.5, 3.5), ACCENT)
    c.fill(Capsule((36.5, 36.5), (43, 43), 5.5), INK)


def draw_about_sheet():
    """Two stacked sheets for the About box; the front one has a blue heading and text."""
    c = Canvas(48, 48)
    back = rectangle(14, 2, 42, 38)
    c.fill(back, PAPER_BACK)
    c.fill(Outline(back, 2), TEXT_LINE)
    lines = [(15, 11, 22, 3, ACCENT), (22, 11, 30, 2, TEXT_LINE), (27, 11, 30, 2, TEXT_LINE),
             (32, 11, 27, 2, TEXT_LINE), (37, 11, 23, 2, TEXT_LINE)]
    draw_page(c, (6, 8, 35, 46), 9, 2, lines)
    return c.image()


SPINNER_FRAMES = 12
SPINNER_DELAY = 7  # hundredths of a second per frame
TRAIL = [1.0, 0.78, 0.6, 0.46, 0.35, 0.27, 0.21]  # dot strength by steps behind the lead
TRAIL_FLOOR = 0.16


def draw_spinner_frame(step):
    """12 dots on a circle; the lead dot is at position `step` (clockwise from the top), the
    dots behind it fade and shrink. Every dot is ACCENT mixed with the background, so each
    pixel lies on the line from DESKTOP to ACCENT (see spinner_palette)."""
    c = Canvas(100, 100, background=DESKTOP)
    for dot in range(SPINNER_FRAMES):
        behind = (step - dot) % SPINNER_FRAMES
        strength = TRAIL[behind] if behind < len(TRAIL) else TRAIL_FLOOR
        colour = tuple(d + (a - d) * strength for d, a in zip(DESKTOP[:3], ACCENT[:3])) + (1.0,)
        angle = math.radians(dot * 360 / SPINNER_FRAMES)
        x, y = 50 + 32 * math.sin(angle), 50 - 32 * math.cos(angle)
        c.fill(Circle(x, y, 4.5 + 2.5 * strength), colour)
    return c.image()


# --------------------------------------------------------------------------------------------
# PNG and GIF writers.

def png_chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))


def encode_png(image):
    """8-bit RGBA, no interlace, every row with filter 0."""
    stride = image.width * 4
    raw = b"".join(b"\0" + image.rgba[y * stride:(y + 1) * stride] for y in range(image.height))
    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def spinner_palette():
    """256 steps from the background to the accent, finer than any channel changes along the
    way, so every spinner pixel is within one unit per channel of a palette entry."""
    return [tuple(round(255 * (d + (a - d) * i / 255)) for d, a in zip(DESKTOP[:3], ACCENT[:3]))
            for i in range(256)]


def palette_indices(image):
    """Maps each pixel to its step on the background-to-accent line."""
    lo = [round(255 * v) for v in DESKTOP[:3]]
    span = [round(255 * a) - d for a, d in zip(ACCENT[:3], lo)]
    norm = sum(s * s for s in span)
    out = bytearray()
    for i in range(0, len(image.rgba), 4):
        t = sum((image.rgba[i + k] - lo[k]) * span[k] for k in range(3)) / norm
        out.append(max(0, min(255, round(t * 255))))
    return bytes(out)


def lzw_compress(indices, min_code_size):
    """GIF's variable-width LZW, codes packed from the least significant bit."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, acc, nbits = bytearray(), 0, 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table, next_code, width = {}, end + 1, min_code_size + 1
    emit(clear, width)
    prefix = indices[0]
    for k in indices[1:]:
        if (prefix, k) in table:
            prefix = table[(prefix, k)]
            continue
        emit(prefix, width)
        if next_code < 4096:
            table[(prefix, k)] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:  # table full: start again
            emit(clear, width)
            table, next_code, width = {}, end + 1, min_code_size + 1
        prefix = k
    emit(prefix, width)
    emit(end, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    """Data cut into GIF sub-blocks of at most 255 bytes, then the empty terminator."""
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                    for i in range(0, len(data), 255)) + b"\0"


def encode_gif(frames, palette, delay):
    """An endlessly looping GIF89a; all frames full size, sharing one 256-colour palette."""
    width, height = frames[0].width, frames[0].height
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)  # global table of 2^(7+1) colours
    out += b"".join(bytes(colour) for colour in palette)
    out += b"\x21\xFF\x0BNETSCAPE2.0" + struct.pack("<BBHB", 3, 1, 0, 0)  # loop forever
    for frame in frames:
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x04, delay, 0, 0)  # dispose: keep
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out += b"\x08" + sub_blocks(lzw_compress(palette_indices(frame), 8))
    out += b"\x3B"
    return bytes(out)


# --------------------------------------------------------------------------------------------
# The set of files.

def make_all():
    """{file name: bytes} for every picture."""
    files = {
        "pelorin.svg": svg_window_icon(),
        "search.png": encode_png(draw_search()),
        "about-sheet.png": encode_png(draw_about_sheet()),
    }
    for size in ICON_SIZES:
        files[f"pelorin-{size}.png"] = encode_png(draw_window_icon(size))
    for name, draw in (("open", draw_open), ("filter", draw_filter),
                       ("about", draw_about), ("quit", draw_quit)):
        image = draw()
        files[name + ".png"] = encode_png(image)
        files[name + "-disabled.png"] = encode_png(greyed(image))
    frames = [draw_spinner_frame(step) for step in range(SPINNER_FRAMES)]
    files["loading.gif"] = encode_gif(frames, spinner_palette(), SPINNER_DELAY)
    return files


# The window uses 32 and 48; the package installs every size into the desktop's icon theme.
ICON_SIZES = (16, 32, 48, 64, 128, 256)

EXPECTED_SIZES = {
    **{f"pelorin-{size}.png": (size, size) for size in ICON_SIZES}, "pelorin.svg": (48, 48),
    "open.png": (16, 16), "open-disabled.png": (16, 16),
    "filter.png": (16, 16), "filter-disabled.png": (16, 16),
    "about.png": (16, 16), "about-disabled.png": (16, 16),
    "quit.png": (16, 16), "quit-disabled.png": (16, 16),
    "search.png": (20, 21), "about-sheet.png": (48, 48), "loading.gif": (100, 100),
}


# --------------------------------------------------------------------------------------------
# Readers, written from the file formats rather than from the writers above, for --check and
# --preview.

def read_png(data):
    """-> Image (8-bit RGBA only), after checking the signature, chunk CRCs and layout."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks = 8, []
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(tag + body) != crc:
            raise ValueError(f"bad CRC in {tag!r}")
        chunks.append((tag, body))
        pos += 12 + length
    if chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        raise ValueError("IHDR must come first and IEND last")
    width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, kind, interlace) != (8, 6, 0):
        raise ValueError(f"expected 8-bit RGBA, got depth {depth}, colour type {kind}")
    raw = zlib.decompress(b"".join(body for tag, body in chunks if tag == b"IDAT"))
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise ValueError("pixel data has the wrong length")
    rows, previous = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        previous = unfilter_row(raw[start], bytearray(raw[start + 1:start + 1 + stride]), previous)
        rows.append(previous)
    return Image(width, height, b"".join(rows))


def paeth(left, up, up_left):
    p = left + up - up_left
    pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
    return left if pa <= pb and pa <= pc else up if pb <= pc else up_left


def unfilter_row(method, line, previous):
    """Undoes one of PNG's five row filters (4 bytes per pixel)."""
    if method > 4:
        raise ValueError(f"unknown row filter {method}")
    for i in range(len(line)):
        left = line[i - 4] if i >= 4 else 0
        up, up_left = previous[i], previous[i - 4] if i >= 4 else 0
        predictor = (0, left, up, (left + up) // 2, paeth(left, up, up_left))[method]
        line[i] = (line[i] + predictor) & 0xFF
    return bytes(line)


def lzw_decompress(data, min_code_size):
    """GIF LZW data (sub-blocks already joined) -> the pixel indices."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    first_table = [bytes([i]) for i in range(clear)] + [b"", b""]
    out, pos, width = bytearray(), 0, min_code_size + 1
    table, previous = list(first_table), None
    while True:
        if pos + width > len(data) * 8:
            raise ValueError("LZW data ends without an end code")
        code = int.from_bytes(data[pos // 8:pos // 8 + 3], "little") >> (pos % 8)
        code &= (1 << width) - 1
        pos += width
        if code == clear:
            table, width, previous = list(first_table), min_code_size + 1, None
            continue
        if code == end:
            return bytes(out)
        if code < len(table):
            entry = table[code]
        elif code == len(table) and previous is not None:
            entry = previous + previous[:1]
        else:
            raise ValueError("LZW code out of range")
        if previous is not None and len(table) < 4096:
            table.append(previous + entry[:1])
        out += entry
        previous = entry
        if len(table) == (1 << width) and width < 12:
            width += 1


def read_gif(data):
    """-> dict with the screen size, palette, loop count and a list of frames
    (left, top, width, height, delay, pixel indices)."""
    if data[:6] != b"GIF89a":
        raise ValueError("not a GIF89a")
    width, height, flags, _, _ = struct.unpack("<HHBBB", data[6:13])
    pos, palette = 13, []
    if flags & 0x80:
        n = 2 << (flags & 7)
        palette = [tuple(data[pos + 3 * i:pos + 3 * i + 3]) for i in range(n)]
        pos += 3 * n

    def blocks():
        nonlocal pos
        body = bytearray()
        while data[pos]:
            body += data[pos + 1:pos + 1 + data[pos]]
            pos += 1 + data[pos]
        pos += 1
        return bytes(body)

    gif = {"width": width, "height": height, "palette": palette, "loop": None, "frames": []}
    delay = None
    while True:
        introducer = data[pos]
        pos += 1
        if introducer == 0x3B:
            return gif
        if introducer == 0x21:
            label = data[pos]
            pos += 1
            body = blocks()
            if label == 0xF9:
                delay = struct.unpack("<H", body[1:3])[0]
            elif label == 0xFF and body[:11] == b"NETSCAPE2.0" and body[11] == 1:
                gif["loop"] = struct.unpack("<H", body[12:14])[0]
        elif introducer == 0x2C:
            left, top, w, h, flags = struct.unpack("<HHHHB", data[pos:pos + 9])
            pos += 9
            if flags & 0x80:
                pos += 3 * (2 << (flags & 7))
            min_code_size = data[pos]
            pos += 1
            pixels = lzw_decompress(blocks(), min_code_size)
            gif["frames"].append((left, top, w, h, delay, pixels))
            delay = None
        else:
            raise ValueError(f"unknown block 0x{introducer:02X} at byte {pos - 1}")


def check(files):
    """Reads every picture back from disk and checks it; returns the number of problems."""
    problems = 0
    for name, (width, height) in EXPECTED_SIZES.items():
        path = PICTURES / name
        try:
            data = path.read_bytes()
            if name.endswith(".png"):
                image = read_png(data)
                size, note = (image.width, image.height), "8-bit RGBA"
            elif name.endswith(".svg"):
                svg = ElementTree.fromstring(data)
                if svg.tag != "{http://www.w3.org/2000/svg}svg":
                    raise ValueError("not an SVG document")
                size = (int(svg.get("width")), int(svg.get("height")))
                if svg.get("viewBox") != f"0 0 {size[0]} {size[1]}":
                    raise ValueError("the view box is not the picture's size")
                note = f"SVG, {sum(1 for _ in svg.iter()) - 1} elements"
            else:
                gif = read_gif(data)
                size = (gif["width"], gif["height"])
                frames = gif["frames"]
                if len(frames) != SPINNER_FRAMES:
                    raise ValueError(f"{len(frames)} frames, expected {SPINNER_FRAMES}")
                for left, top, w, h, delay, pixels in frames:
                    if (left, top, w, h) != (0, 0, width, height) or len(pixels) != w * h:
                        raise ValueError("a frame does not cover the whole screen")
                    if delay != SPINNER_DELAY:
                        raise ValueError(f"a frame has delay {delay}, expected {SPINNER_DELAY}")
                if gif["loop"] != 0:
                    raise ValueError("no endless NETSCAPE2.0 loop")
                if len({f[5] for f in frames}) != len(frames):
                    raise ValueError("two frames are the same")
                note = (f"{len(frames)} frames of {SPINNER_DELAY * 10} ms, "
                        f"{len(gif['palette'])} colours, loops forever")
            if size != (width, height):
                raise ValueError(f"{size[0]}x{size[1]}, expected {width}x{height}")
            if data != files[name]:
                raise ValueError("differs from a fresh drawing: run the script again")
            print(f"ok   {name:22} {width}x{height}  {note}")
        except (OSError, ValueError) as error:
            print(f"FAIL {name:22} {error}")
            problems += 1
        except (IndexError, TypeError, struct.error, zlib.error, ElementTree.ParseError) as error:
            print(f"FAIL {name:22} cut short or malformed ({error})")
            problems += 1
    return problems


# --------------------------------------------------------------------------------------------
# Previews: each picture enlarged on the desktop colour, and two spinner frames.

def enlarged(image, factor, background=(0xEE, 0xF2, 0xF7)):
    """The image `factor` times larger (each pixel a square), laid over the background."""
    out = bytearray()
    for y in range(image.height * factor):
        for x in range(image.width * factor):
            i = ((y // factor) * image.width + x // factor) * 4
            r, g, b, a = image.rgba[i:i + 4]
            out += bytes(round((c * a + bg * (255 - a)) / 255)
                         for c, bg in zip((r, g, b), background))
            out.append(255)
    return Image(image.width * factor, image.height * factor, out)


def write_previews(folder):
    folder.mkdir(parents=True, exist_ok=True)
    for name in EXPECTED_SIZES:
        if name.endswith(".svg"):
            continue  # any browser shows it as it is
        data = (PICTURES / name).read_bytes()
        if name.endswith(".png"):
            image = read_png(data)
            factor = max(1, 256 // image.width)
            (folder / name).write_bytes(encode_png(enlarged(image, factor)))
            continue
        gif = read_gif(data)
        for number in (0, 6):
            pixels = gif["frames"][number][5]
            rgba = b"".join(bytes(gif["palette"][i]) + b"\xFF" for i in pixels)
            frame = Image(gif["width"], gif["height"], rgba)
            (folder / f"loading-frame{number}.png").write_bytes(encode_png(enlarged(frame, 3)))
    print(f"previews written to {folder}")


def main():
    parser = argparse.ArgumentParser(description="Draws Pelorin's pictures into ui/pictures/.")
    parser.add_argument("--check", action="store_true",
                        help="read the pictures back, check them and compare with a fresh drawing")
    parser.add_argument("--preview", metavar="DIR", type=Path,
                        help="also write enlarged previews of the pictures into DIR")
    args = parser.parse_args()

    files = make_all()
    if args.check:
        problems = check(files)
        if args.preview:
            write_previews(args.preview)
        return 1 if problems else 0
    PICTURES.mkdir(parents=True, exist_ok=True)
    for name, data in files.items():
        (PICTURES / name).write_bytes(data)
        print(f"wrote {PICTURES / name}")
    if args.preview:
        write_previews(args.preview)
    return 0


if __name__ == "__main__":
    sys.exit(main())
