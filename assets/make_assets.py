#!/usr/bin/python3
"""Regenerates the game's four pictures, its icon (a scalable SVG, PNGs of 48
to 256 pixels and of 192 and 512 for the web page, the Windows program's
.ico, and the window's icon that the game builds in) and the test fixtures with alpha and colours next to the colour key.

Run from anywhere: `/usr/bin/python3 assets/make_assets.py`. Needs Debian's
python3-pil. The output is deterministic (fixed random seed), so a rerun
changes nothing unless this script changes.

Colour plan, which the end-to-end tests rely on to tell things apart:
background dark (every channel well below 130, stars excepted), paddle green,
ball magenta, bricks orange. Exact cyan (0, 255, 255) marks transparency.
"""
import math
import os
import random

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
CYAN = (0, 255, 255)


def clamp(v):
    return max(0, min(255, int(round(v))))


def universe(path):
    w, h = 480, 640
    rng = random.Random(1979)
    img = Image.new("RGB", (w, h), (6, 6, 18))
    # A soft nebula: a few large blurred blobs of violet and teal.
    neb = Image.new("RGB", (w, h), (0, 0, 0))
    d = ImageDraw.Draw(neb)
    blobs = [((150, 260), 170, (70, 25, 95)), ((330, 420), 150, (20, 45, 90)),
             ((260, 330), 110, (90, 30, 70)), ((90, 520), 120, (25, 35, 80)),
             ((380, 150), 100, (45, 20, 85))]
    for (cx, cy), r, col in blobs:
        d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=col)
    neb = neb.filter(ImageFilter.GaussianBlur(70))
    img = Image.blend(img, neb, 0.8)
    px = img.load()
    # Faint grain so the nebula does not band after JPEG compression.
    for y in range(h):
        for x in range(w):
            r, g, b = px[x, y]
            n = rng.randint(-3, 3)
            px[x, y] = (clamp(r + n + 6), clamp(g + n + 6), clamp(b + n + 14))
    # Stars: mostly dim points, a few brighter ones with a small glow.
    for _ in range(420):
        x, y = rng.randrange(w), rng.randrange(h)
        v = rng.randint(90, 200)
        tint = rng.choice([(1.0, 1.0, 1.0), (0.85, 0.9, 1.0), (1.0, 0.95, 0.8)])
        px[x, y] = tuple(clamp(v * t) for t in tint)
    for _ in range(35):
        x, y = rng.randrange(2, w - 2), rng.randrange(2, h - 2)
        for dx in range(-2, 3):
            for dy in range(-2, 3):
                fall = max(0.0, 1.0 - math.hypot(dx, dy) / 2.3)
                r, g, b = px[x + dx, y + dy]
                add = 230 * fall
                px[x + dx, y + dy] = (clamp(r + add), clamp(g + add), clamp(b + add))
    # Cyan is the transparent colour: keep the background well away from it
    # so that no decoded pixel can land on it exactly.
    for y in range(h):
        for x in range(w):
            r, g, b = px[x, y]
            if r < 40 and g > 200 and b > 200:
                px[x, y] = (40, g, b)
    # Progressive: 2 KB smaller than baseline, and decoded to the very same
    # pixels by the desktop's libjpeg and by each browser engine.
    img.save(path, "JPEG", quality=92, optimize=True, progressive=True)


def bevel_box(w, h, base, light, dark, edge):
    """A rectangle with a raised bevel: light top-left, dark bottom-right."""
    img = Image.new("RGB", (w, h), base)
    px = img.load()
    for y in range(h):
        for x in range(w):
            t = y / max(1, h - 1)
            # Vertical sheen across the face.
            shade = 1.12 - 0.3 * t
            col = tuple(clamp(c * shade) for c in base)
            if x < edge or y < edge:
                col = light
            if x >= w - edge or y >= h - edge:
                col = dark
            if x < edge and y >= h - edge and x + (h - 1 - y) < edge:
                col = light
            if y < edge and x >= w - edge and (w - 1 - x) + y < edge:
                col = light
            px[x, y] = col
    return img


def board(path):
    img = bevel_box(100, 20, (60, 190, 70), (150, 240, 150), (20, 100, 30), 3)
    img.save(path, "PNG")


def brick(path):
    img = bevel_box(80, 40, (225, 120, 35), (250, 190, 110), (140, 60, 10), 4)
    d = ImageDraw.Draw(img)
    # A thin groove so neighbouring bricks read as separate.
    d.rectangle((0, 0, 79, 39), outline=(90, 35, 5))
    img.save(path, "PNG")


def ball(path):
    size, r = 20, 10.0
    img = Image.new("RGB", (size, size), CYAN)
    px = img.load()
    lx, ly, lz = -0.45, -0.55, 0.70  # light from the upper left
    norm = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / norm, ly / norm, lz / norm
    for y in range(size):
        for x in range(size):
            dx, dy = (x + 0.5 - r) / r, (y + 0.5 - r) / r
            dd = dx * dx + dy * dy
            if dd > 0.98:
                continue  # outside the disc: transparent
            dz = math.sqrt(max(0.0, 1.0 - dd))
            diffuse = max(0.0, dx * lx + dy * ly + dz * lz)
            specular = diffuse ** 18
            base = (200, 40, 170)
            col = tuple(clamp(c * (0.35 + 0.75 * diffuse) + 200 * specular) for c in base)
            px[x, y] = col
    img.save(path, "PNG")


def alpha_fixture(path):
    # Four pixels: opaque red, half-transparent red, fully transparent red, cyan.
    img = Image.new("RGBA", (4, 1))
    img.putdata([(255, 0, 0, 255), (255, 0, 0, 128), (255, 0, 0, 0), (0, 255, 255, 255)])
    img.save(path, "PNG")


def key_and_alpha_fixture(path):
    # Opaque red, half-transparent red, the colour key, then colours a step
    # from the key in blue, green and red alone, and opaque white.
    pixels = [(255, 0, 0, 255), (255, 0, 0, 128), (0, 255, 255, 255), (0, 255, 254, 255),
              (0, 254, 255, 255), (1, 255, 255, 255), (255, 255, 255, 255)]
    img = Image.new("RGBA", (len(pixels), 1))
    img.putdata(pixels)
    img.save(path, "PNG")


# The icon, as shapes on a 256-unit square: the night sky, two rows of
# bricks with one knocked out, the ball and the paddle. The same list is
# written out as the scalable SVG and drawn into each PNG size, so that they
# all show one picture.
ICON_UNITS = 256
ICON_SIZES = (48, 64, 128, 256)
# The web page's, for a phone's home screen and a desktop's app list, and
# the one a launcher may mask.
WEB_ICON_SIZES = (192, 512)
MASKABLE_SIZE = 512


def icon_shapes():
    shapes = [("rect", 8, 8, 248, 248, 44, (28, 16, 52)),
              ("circle", 92, 112, 72, (36, 20, 62))]
    for x, y in ((60, 150), (196, 62), (214, 176), (40, 92), (112, 126)):
        shapes.append(("circle", x, y, 3, (220, 220, 240)))
    for row, y in enumerate((40, 80)):
        for col, x in enumerate((30, 98, 166)):
            if (row, col) == (1, 1):
                continue  # the brick the ball has just broken
            shapes.append(("rect", x, y, x + 60, y + 34, 5, (140, 60, 10)))
            shapes.append(("rect", x, y, x + 60, y + 28, 5, (225, 120, 35)))
            shapes.append(("rect", x + 6, y + 4, x + 54, y + 9, 2, (250, 190, 110)))
    shapes += [("circle", 146, 150, 20, (200, 40, 170)),
               ("circle", 139, 143, 7, (240, 150, 225)),
               ("rect", 70, 206, 186, 228, 8, (20, 100, 30)),
               ("rect", 70, 206, 186, 222, 8, (60, 190, 70)),
               ("rect", 80, 209, 176, 213, 2, (150, 240, 150))]
    return shapes


def icon_svg(path):
    def colour(c):
        return "#%02x%02x%02x" % c

    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{ICON_UNITS}" '
             f'height="{ICON_UNITS}" viewBox="0 0 {ICON_UNITS} {ICON_UNITS}">',
             "  <title>Kelvora</title>"]
    for shape in icon_shapes():
        if shape[0] == "rect":
            _, x0, y0, x1, y1, r, c = shape
            lines.append(f'  <rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" '
                         f'rx="{r}" fill="{colour(c)}"/>')
        else:
            _, cx, cy, r, c = shape
            lines.append(f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="{colour(c)}"/>')
    lines.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# A launcher that masks icons (Android's, into a circle, a squircle or a
# rounded square) keeps only the circle of 40 % of the width around the
# middle, and fills transparent corners with white. The maskable icon is
# the night sky to every edge, with the picture shrunk to that circle: its
# farthest corners, the outer bricks', are 132 units from the middle.
MASKABLE_SCALE = 0.4 * ICON_UNITS / 132


def icon_png(path, size, maskable=False):
    # Drawn four times larger, then scaled down, for smooth edges.
    big = size * 4
    shapes = icon_shapes()
    if maskable:
        sky = shapes.pop(0)[-1]
        img = Image.new("RGBA", (big, big), sky + (255,))
        k = big / ICON_UNITS * MASKABLE_SCALE
        shift = big * (1 - MASKABLE_SCALE) / 2
    else:
        img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
        k = big / ICON_UNITS
        shift = 0
    d = ImageDraw.Draw(img)
    for shape in shapes:
        if shape[0] == "rect":
            _, x0, y0, x1, y1, r, c = shape
            d.rounded_rectangle((x0 * k + shift, y0 * k + shift, x1 * k + shift - 1,
                                 y1 * k + shift - 1), radius=r * k, fill=c)
        else:
            _, cx, cy, r, c = shape
            d.ellipse(((cx - r) * k + shift, (cy - r) * k + shift, (cx + r) * k + shift - 1,
                       (cy + r) * k + shift - 1), fill=c)
    img.resize((size, size), Image.LANCZOS).save(path, "PNG")


def icon_ico(path, png):
    # The Windows program's icon, every size Explorer asks for in one file.
    Image.open(png).save(path, "ICO", sizes=[(16, 16), (24, 24), (32, 32), (48, 48), (64, 64),
                                            (128, 128), (256, 256)])


# The window's icon, for task bars and window switchers, is built into the
# game, so that it needs no file beyond its four pictures: the pixels of the
# PNG of this size, which the video layer's source includes.
WINDOW_ICON_SIZE = 64


def window_icon_pixels(path, png):
    img = Image.open(png).convert("RGBA")
    assert img.size == (WINDOW_ICON_SIZE, WINDOW_ICON_SIZE)
    words = [f"0x{a:02x}{r:02x}{g:02x}{b:02x}," for r, g, b, a in img.getdata()]
    rows = [" ".join(words[i:i + 8]) for i in range(0, len(words), 8)]
    with open(path, "w", newline="\n") as f:
        f.write("// Made by assets/make_assets.py from packaging/icons/"
                f"kelvora-{WINDOW_ICON_SIZE}.png: not to be edited.\n"
                f"// {WINDOW_ICON_SIZE} by {WINDOW_ICON_SIZE} pixels as 0xAARRGGBB, "
                "row by row from the top.\n")
        f.write("\n".join(rows) + "\n")


def main():
    universe(os.path.join(HERE, "universe.jpg"))
    board(os.path.join(HERE, "board.png"))
    ball(os.path.join(HERE, "ball.png"))
    brick(os.path.join(HERE, "brick.png"))
    icons = os.path.join(HERE, "..", "packaging", "icons")
    os.makedirs(icons, exist_ok=True)
    icon_svg(os.path.join(icons, "kelvora.svg"))
    for size in ICON_SIZES + WEB_ICON_SIZES:
        icon_png(os.path.join(icons, f"kelvora-{size}.png"), size)
    icon_png(os.path.join(icons, f"kelvora-maskable-{MASKABLE_SIZE}.png"), MASKABLE_SIZE,
             maskable=True)
    icon_ico(os.path.join(icons, "kelvora.ico"), os.path.join(icons, "kelvora-256.png"))
    window_icon_pixels(os.path.join(HERE, "..", "src", "platform", "window_icon_pixels.inc"),
                       os.path.join(icons, f"kelvora-{WINDOW_ICON_SIZE}.png"))
    fixtures = os.path.join(HERE, "..", "tests", "fixtures")
    os.makedirs(fixtures, exist_ok=True)
    alpha_fixture(os.path.join(fixtures, "alpha.png"))
    key_and_alpha_fixture(os.path.join(fixtures, "key_and_alpha.png"))


if __name__ == "__main__":
    main()
