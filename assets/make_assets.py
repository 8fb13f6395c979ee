#!/usr/bin/python3
"""Regenerates the game's four pictures, and the test fixture with alpha.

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
    img.save(path, "JPEG", quality=92, optimize=True)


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


def icon(path):
    """48 by 48: a brick, the ball and the paddle on the night sky."""
    size = 48
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, size - 1, size - 1), radius=8, fill=(28, 16, 52, 255))
    b = Image.open(os.path.join(HERE, "brick.png")).convert("RGBA").resize((32, 16))
    img.alpha_composite(b, (8, 6))
    p = Image.open(os.path.join(HERE, "board.png")).convert("RGBA").resize((28, 6))
    img.alpha_composite(p, (10, 38))
    ball_img = Image.open(os.path.join(HERE, "ball.png")).convert("RGBA")
    px = ball_img.load()
    for y in range(20):
        for x in range(20):
            if px[x, y][:3] == CYAN:
                px[x, y] = (0, 0, 0, 0)
    img.alpha_composite(ball_img.resize((12, 12)), (22, 24))
    img.save(path, "PNG")


def main():
    universe(os.path.join(HERE, "universe.jpg"))
    board(os.path.join(HERE, "board.png"))
    ball(os.path.join(HERE, "ball.png"))
    brick(os.path.join(HERE, "brick.png"))
    icon(os.path.join(HERE, "..", "packaging", "kelvora.png"))
    fixtures = os.path.join(HERE, "..", "tests", "fixtures")
    os.makedirs(fixtures, exist_ok=True)
    alpha_fixture(os.path.join(fixtures, "alpha.png"))


if __name__ == "__main__":
    main()
