"""Reading the game off a screenshot: where the paddle, the ball and the
bricks are, found by the pixels of their own pictures."""
import functools
import os

from PIL import Image

from .facts import ASSETS, CYAN


@functools.lru_cache(maxsize=None)
def picture(name):
    """One of the game's pictures as decoded here, in RGB; not to be changed."""
    return Image.open(os.path.join(ASSETS, name)).convert("RGB")


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def cyan_pixels(shot):
    """How many pixels show the transparent colour: none should."""
    return sum(1 for px in shot.getdata() if px == CYAN)


def paddle_x(shot, board=None):
    """Left edge of the paddle on its middle row, or None if not visible."""
    board = board or picture("board.png")
    left = board.getpixel((0, 10))
    right = board.getpixel((99, 10))
    for x in range(0, 381):
        if shot.getpixel((x, 590)) == left and shot.getpixel((x + 99, 590)) == right \
                and shot.getpixel((x + 50, 590)) == board.getpixel((50, 10)):
            return x
    return None


def brick_places():
    return [(80 + 80 * j, 100 + 40 * i) for i in range(3) for j in range(4)]


def bricks_standing(shot, brick=None):
    brick = brick or picture("brick.png")
    probes = [(40, 20), (0, 0), (79, 39), (10, 30)]
    return [(x, y) for x, y in brick_places()
            if all(shot.getpixel((x + px, y + py)) == brick.getpixel((px, py))
                   for px, py in probes)]


def ball_centre(shot, ball=None):
    """The ball's centre, found by the 3 by 3 pixels around the middle of its
    picture; None when they are not in view (under a brick, or gone)."""
    ball = ball or picture("ball.png")
    patch = [((dx, dy), ball.getpixel((10 + dx, 10 + dy))) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
    middle = ball.getpixel((10, 10))
    w, h = shot.size
    px = shot.load()
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            if px[x, y] == middle and all(px[x + dx, y + dy] == c for (dx, dy), c in patch):
                return x, y
    return None


def differing(a, b, limit=10):
    """The first pixels where two pictures of the window differ, and how
    many do."""
    w, h = a.size
    pa, pb = a.load(), b.load()
    found = [(x, y) for y in range(h) for x in range(w) if pa[x, y] != pb[x, y]]
    return found[:limit], len(found)
