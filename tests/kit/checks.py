"""The checks of the game that every platform's build passes, written once
and run against every start kind: the built game, the installed launcher,
kelvora.exe under Wine, the page in a browser engine. A suite mixes in the
checks that its start kind can meet and says how its game starts:

    class WinePlayTest(PlayChecks, EndingChecks, WineSuite): ...

Every check waits for what it looks for, with a bound that only a machine
far slower than any player's reaches; none of them measures speed. A fourth
platform gets all of them by giving one start kind."""
import os
import random
import shutil
import struct
import time
import zlib

from PIL import Image

from .costly import VAST_PICTURES, cmyk_jpeg, fixture, interlaced_png, jpeg_segments
from .facts import (ASSETS, CAPTION, CAPTION_PATTERN, CYAN, NO_PICTURE, NO_WINDOW, OK, PICTURES,
                    RATE_CAP, caption_rate)
from .game import PATIENCE, until
from .drawlog import BALL, PADDLE, paddle_in
from .icons import ICONS, WINDOW_ICON_SIZE, icon_differences, window_icons
from .pixels import (ball_centre, brick_places, bricks_standing, cyan_pixels, near, paddle_x,
                     picture)

# JPEG decoders may differ by a step or two between libraries.
JPEG_TOLERANCE = 6
# The paddle's edges: it is 100 pixels wide in a window of 480.
LEFT_EDGE, RIGHT_EDGE, PADDLE_START = 0, 380, 190
BALL_START = (240, 570)


def paddle_at_rest(game, board=None, still=1.0):
    """Where the paddle stands once it no longer moves: the same place in
    every reading over still seconds (fifty frames' steps at the game's
    pace), however long each reading takes."""
    board = board or picture("board.png")
    readings = []

    def resting():
        x = paddle_x(game.screenshot(), board)
        if x is None:
            return False
        if readings and readings[-1][1] != x:
            readings.clear()
        readings.append((time.time(), x))
        return len(readings) >= 2 and readings[-1][0] - readings[0][0] >= still
    until(resting, interval=0.2, what="the paddle at rest")
    return readings[-1][1]


# Frames of the flight that the launch check reads: a fifth of a second.
FLIGHT_FRAMES = 10


def ball_places(frame):
    """Where the ball's picture is drawn in a frame of the game's own
    account (kit.drawlog): its top-left corners."""
    return [(x, y) for kind, x, y in frame if kind == BALL]


def paddle_places(frame):
    return [x for kind, x, _ in frame if kind == PADDLE]


class Played:
    """What a suite that mixes in the checks provides.

    play(frames=False) starts the game and gives it once its opening
    picture is shown; the game has screenshot() (the game's 480 by 640
    pixels), key(), keydown(), keyup() with X key names, and caption();
    started with frames, also frames() and captions(): the game's own
    account of each frame it drew, in the shape read_draw_log gives,
    and of each caption it set, so that a check holds what the game did
    however late a busy machine lets the test look."""

    def assert_status(self, game, status):
        """The game ends with status; what it said is read only if not."""
        code = game.wait(PATIENCE)
        if code != status:
            self.fail(f"status {code}, not {status}: {game.output(timeout=5)}")

    def frames_after(self, game, count, what):
        """The game's frames once it has drawn count after the opening one."""
        return until(game.frames, lambda f: len(f) > count, what=what)


class PlayChecks(Played):
    """How the game plays, for every start kind."""

    def test_opening_picture(self):
        game = self.play()
        self.assertEqual(game.caption(), CAPTION)
        shot = game.screenshot()
        self.assertEqual(shot.size, (480, 640))
        # Twelve bricks at their places, pixel for pixel (PNG is lossless).
        self.assertEqual(bricks_standing(shot), brick_places())
        # The paddle at (190, 580), 100 by 20.
        board = picture("board.png")
        self.assertEqual(shot.getpixel((190, 580)), board.getpixel((0, 0)))
        self.assertEqual(shot.getpixel((289, 599)), board.getpixel((99, 19)))
        self.assertEqual(paddle_x(shot, board), PADDLE_START)
        # The ball picture at (230, 560): its middle drawn, its cyan corners
        # not drawn, so that the background shows through there.
        ball = picture("ball.png")
        universe = picture("universe.jpg")
        self.assertEqual(ball_centre(shot, ball), BALL_START)
        for x, y in [(230, 560), (249, 560), (230, 579), (249, 579), (231, 561)]:
            self.assertEqual(ball.getpixel((x - 230, y - 560)), CYAN)
            self.assertTrue(near(shot.getpixel((x, y)), universe.getpixel((x, y)), JPEG_TOLERANCE),
                            (x, y, shot.getpixel((x, y)), universe.getpixel((x, y))))
        # The background elsewhere, close to the JPEG as decoded here, and
        # the transparent colour nowhere.
        for x, y in [(5, 5), (470, 630), (240, 400), (20, 590)]:
            self.assertTrue(near(shot.getpixel((x, y)), universe.getpixel((x, y)), JPEG_TOLERANCE))
        self.assertEqual(cyan_pixels(shot), 0, "a cyan pixel is drawn: the colour key fails")
        # Nothing moves while the ball waits.
        time.sleep(1.0)
        self.assertEqual(list(game.screenshot().getdata()), list(shot.getdata()))
        self.assertEqual(game.caption(), CAPTION)

    def test_any_key_launches_the_ball_and_a_letter_leaves_the_paddle(self):
        game = self.play(frames=True)
        ball = picture("ball.png")
        self.assertEqual(ball_centre(game.screenshot(), ball), BALL_START)
        game.key("a")
        # By the game's own account: from its resting place the ball goes
        # up the board frame by frame, and the paddle stays where it was.
        frames = self.frames_after(game, FLIGHT_FRAMES, f"{FLIGHT_FRAMES} frames of flight")
        rest = (BALL_START[0] - 10, BALL_START[1] - 10)
        self.assertEqual(ball_places(frames[0]), [rest], "the ball did not wait on the paddle")
        flight = [ball_places(f) for f in frames[1:FLIGHT_FRAMES + 1]]
        self.assertTrue(all(len(places) == 1 for places in flight), flight)
        heights = [rest[1]] + [places[0][1] for places in flight]
        self.assertTrue(all(b < a for a, b in zip(heights, heights[1:])),
                        f"the ball does not go up the board: {flight}")
        self.assertEqual({x for f in frames for x in paddle_places(f)}, {PADDLE_START},
                         "a letter moved the paddle")
        # And the window shows it: the ball off the paddle (in flight, or
        # gone below), with nothing of the transparent colour drawn.
        shot = until(game.screenshot, lambda s: ball_centre(s, ball) != BALL_START,
                     what="the ball off the paddle in the window")
        self.assertEqual(cyan_pixels(shot), 0, "a cyan pixel is drawn: the colour key fails")

    def test_arrows_take_the_paddle_to_both_edges_and_it_stands_when_they_are_up(self):
        game = self.play()
        board = picture("board.png")
        # A press that is let go early: the paddle stands where it is.
        game.keydown("Right")  # also launches the ball
        until(lambda: (self.paddle(game, board) or PADDLE_START) > PADDLE_START,
              what="the paddle's first step")
        game.keyup("Right")
        stopped = paddle_at_rest(game, board)
        self.assertGreater(stopped, PADDLE_START)
        for key, edge in (("Right", RIGHT_EDGE), ("Left", LEFT_EDGE)):
            game.keydown(key)
            seen = []

            def at_edge():
                x = self.paddle(game, board)
                if x is not None:
                    seen.append(x)
                return x == edge
            until(at_edge, what=f"the paddle at {edge}")
            game.keyup(key)
            # Five pixels a frame, one way only, and no further than the edge.
            self.assertTrue(all(x % 5 == 0 for x in seen), seen)
            self.assertEqual(seen, sorted(seen, reverse=edge == LEFT_EDGE), seen)
            self.assertEqual(paddle_at_rest(game, board), edge)

    def test_caption_tells_the_frame_rate_and_never_more_than_the_cap(self):
        game = self.play(frames=True)
        self.assertEqual(game.caption(), CAPTION)
        game.key("space")
        # The game's name, then its first three refreshes, each about a
        # second after the last, by the game's own account...
        captions = until(game.captions, lambda c: len(c) > 3, interval=0.1,
                         what="three refreshes of the caption")
        self.assertEqual(captions[0], CAPTION)
        for text in captions[1:4]:
            self.assertRegex(text, CAPTION_PATTERN)
            self.assertGreater(caption_rate(text), 0, text)
            self.assertLessEqual(caption_rate(text), RATE_CAP, text)
        # ... and the window shows what the game set.
        shown = until(game.caption, CAPTION_PATTERN.fullmatch, interval=0.1,
                      what="a frame rate in the window's caption")
        self.assertIn(shown, game.captions())

    def paddle(self, game, board):
        """The paddle's x, or None while the falling ball hides its row."""
        return paddle_x(game.screenshot(), board)


class FocusChecks(Played):
    """An arrow whose press or release the game does not see, or sees
    across a change of the keyboard's focus: once it is up, the paddle
    stands still wherever it is. The suite gives lose_focus(game), which
    lets something else take the keyboard, and regain_focus(game)."""

    # The steps, in order ("away" and "back": the focus goes and comes
    # back), and where the paddle may stand once they are done.
    FOCUS_CASES = {
        # Held in the game while the focus goes away and comes back: it ran
        # until the focus went (an SDL over SDL2 may hand on the held key as
        # a press when the focus comes back, as a key held then is).
        "held across a focus change": (("down", "away", "back", "up"), lambda x: x > PADDLE_START),
        # Pressed while something else has the focus, released in the game.
        "pressed elsewhere": (("away", "down", "back", "up"), lambda x: x >= PADDLE_START),
        # A release the game never saw pressed.
        "a lone release": (("up",), lambda x: x == PADDLE_START),
    }

    def lose_focus(self, game):
        raise NotImplementedError

    def regain_focus(self, game):
        raise NotImplementedError

    def test_an_arrow_whose_press_the_game_missed_leaves_no_drift(self):
        for what, (steps, where) in self.FOCUS_CASES.items():
            with self.subTest(what):
                game = self.play(frames=True)
                game.key("space")  # the launch: from now on the paddle moves
                until(lambda: ball_centre(game.screenshot()) != BALL_START, what="the launch")
                focused = True
                for step in steps:
                    if step == "down":
                        game.keydown("Right")
                        if focused:
                            # The game took it: it draws the paddle moved.
                            until(lambda: (paddle_in(game.frames()[-1]) or 0) > PADDLE_START,
                                  what="the paddle moved by the arrow")
                    elif step == "up":
                        game.keyup("Right")
                    elif step == "away":
                        self.lose_focus(game)
                        focused = False
                    else:
                        self.regain_focus(game)
                        focused = True
                stopped = paddle_at_rest(game)
                self.assertTrue(where(stopped), f"{what}: the paddle at rest at {stopped}")


class EndingChecks(Played):
    """How a game in a window ends, for the start kinds that have one.
    start_kind() gives the suite's start kind; start(kind, env=...) starts
    it without waiting for its window."""

    def test_a_close_request_ends_the_game_with_0_while_the_ball_waits_or_flies(self):
        for launched in (False, True):
            with self.subTest(launched=launched):
                game = self.play()
                if launched:
                    game.key("space")
                    until(lambda: ball_centre(game.screenshot()) != BALL_START,
                          what="the launch")
                self.assertEqual(game.close(PATIENCE), OK.code)

    def test_a_window_that_cannot_open_ends_the_game_with_1(self):
        kind = self.start_kind()
        game = self.start(kind, env=kind.without_window())
        self.assert_status(game, NO_WINDOW.code)


class WindowIconChecks(Played):
    """The window's icon, as task bars and window switchers read it from
    the X window, for the start kinds whose game has one. icons() gives the
    game's icon at each size the window may carry it: the one the game
    builds in, unless the suite's program shows another of its own."""

    def icons(self):
        """{(width, height): RGBA picture}"""
        with Image.open(os.path.join(ICONS, f"kelvora-{WINDOW_ICON_SIZE}.png")) as icon:
            return {icon.size: icon.convert("RGBA")}

    def test_the_window_carries_the_games_icon(self):
        game = self.play()
        shown = window_icons(game.server.name, game.window)
        self.assertTrue(shown, "the window carries no icon: no _NET_WM_ICON, no icon in WM_HINTS")
        expected = self.icons()
        for form, pictures in shown.items():
            for icon in pictures:
                with self.subTest(form=form, size=icon.size):
                    self.assertIn(icon.size, expected, "an icon of a size the game has not")
                    differ = icon_differences(icon, form, expected[icon.size])
                    self.assertEqual(differ[:10], [],
                                     f"{len(differ)} pixels differ from the game's icon")


FAILS, PLAYS, EITHER = "fails", "plays", "either"


def broken_pictures():
    """Pictures that are not what the game can draw, each with what the game
    must do with it: FAILS (status 2), PLAYS (loaded after all: the game
    plays and a close ends it with 0), or EITHER where a platform's picture
    library may take it or not. name: ({picture: bytes or a maker}, outcome)."""
    with open(os.path.join(ASSETS, "brick.png"), "rb") as f:
        png = f.read()
    with open(os.path.join(ASSETS, "universe.jpg"), "rb") as f:
        jpg = f.read()
    rng = random.Random(7)
    # A PNG whose header claims 100000 by 100000 pixels, its CRC mended.
    ihdr = b"IHDR" + struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)
    forged_png = png[:8] + struct.pack(">I", 13) + ihdr + \
        struct.pack(">I", zlib.crc32(ihdr)) + png[33:]
    # Its frame header, baseline (SOF0) or progressive (SOF2), and where its
    # headers end and the first scan begins.
    sof = first_scan = 2
    for marker, part in jpeg_segments(jpg):
        if marker in (0xC0, 0xC2):
            sof = first_scan
        if marker == 0xDA:
            break
        first_scan += len(part)
    forged_jpg = jpg[:sof + 5] + struct.pack(">HH", 60000, 60000) + jpg[sof + 9:]
    return {
        "empty png": ({"ball.png": b""}, FAILS),
        "empty jpeg": ({"universe.jpg": b""}, FAILS),
        "truncated png": ({"brick.png": png[: len(png) // 2]}, FAILS),
        "truncated jpeg": ({"universe.jpg": jpg[:(sof + first_scan) // 2]}, FAILS),
        # Cut short in its pixels: a library may draw the rest grey.
        "jpeg cut in its pixels": ({"universe.jpg": jpg[: len(jpg) // 2]}, EITHER),
        "random bytes": ({"board.png": bytes(rng.randrange(256) for _ in range(300))}, FAILS),
        "random bytes after a PNG signature": (
            {"board.png": png[:8] + bytes(rng.randrange(256) for _ in range(300))}, FAILS),
        # Pictures are known by what they hold, not by their names.
        "a JPEG named .png": ({"ball.png": jpg}, PLAYS),
        "not a picture": ({"board.png": b"hello, not a picture\n" * 10}, FAILS),
        "PNG too large": ({"brick.png": forged_png}, FAILS),
        "JPEG too large": ({"universe.jpg": forged_jpg}, FAILS),
        "a folder": ({"brick.png": os.mkdir}, FAILS),
        # Each refused before it is decoded, which would take a decoder
        # seconds and gigabytes (kit.costly.costly_pictures holds the game to
        # that).
        **{f"{name}, a vast size claimed": ({picture: fixture(name)}, FAILS)
           for name, picture in VAST_PICTURES.items()},
        # Print colours: the desktop's SDL_image would draw them with red
        # for blue and no black; refused alike on every platform.
        "a CMYK JPEG": ({"universe.jpg": cmyk_jpeg()}, FAILS),
        # Cut short in its pixels and closed with the end marker.
        "jpeg cut in its pixels and closed": (
            {"universe.jpg": jpg[: len(jpg) // 2] + b"\xff\xd9"}, EITHER),
        # Interlaced, as some editors save a PNG for the web: its size is
        # reckoned pass by pass.
        "an interlaced PNG": ({"brick.png": interlaced_png("brick.png")}, PLAYS),
        # Text, Exif and the like, which the game has no use for, are no harm.
        "a PNG with text and Exif": ({"ball.png": fixture("rgba-with-text-and-exif.png")}, PLAYS),
        # Not files: opened, a FIFO waits for a writer for ever, and a
        # device may be read for ever; links to them are refused alike.
        "a FIFO": ({"board.png": os.mkfifo}, FAILS),
        "a link to a FIFO": ({"universe.jpg": link_to_fifo}, FAILS),
        "a device": ({"ball.png": lambda path: os.symlink("/dev/zero", path)}, FAILS),
        # Asked whether it is a file, the system answers with an error (too
        # many links), which must end the game with 2 as any other.
        "a link to itself": ({"brick.png": lambda path: os.symlink(os.path.basename(path), path)},
                             FAILS),
        "a link to a picture": (
            {"board.png": lambda path: os.symlink(os.path.join(ASSETS, "board.png"), path)},
            PLAYS),
    }


def link_to_fifo(path):
    """A FIFO beside path, and path a link to it."""
    os.mkfifo(path + ".fifo")
    os.symlink(path + ".fifo", path)


class PictureChecks(Played):
    """The pictures the game cannot use, for the start kinds whose pictures
    a test can change: start_kind().with_pictures(skip, replace)."""

    def broken_start(self, **change):
        kind = self.start_kind().with_pictures(**change)
        self.addCleanup(shutil.rmtree, kind.scratch, True)
        return kind

    def assert_no_picture(self, game):
        self.assert_status(game, NO_PICTURE.code)

    def test_a_missing_picture_ends_the_game_with_2(self):
        for name in PICTURES:
            with self.subTest(missing=name):
                self.assert_no_picture(self.start(self.broken_start(skip=name)))

    def test_broken_pictures_fail_to_load_or_load_but_never_crash(self):
        for what, (replace, outcome) in broken_pictures().items():
            with self.subTest(what):
                game = self.start(self.broken_start(replace=replace))
                if outcome == FAILS:
                    self.assert_no_picture(game)
                    continue
                # The window opens before the pictures load: what tells is
                # whether the game ends or shows its opening picture.
                drawn = game.wait_drawn_or_end()
                if outcome == EITHER and not drawn:
                    self.assert_no_picture(game)
                else:
                    if not drawn:
                        self.fail(f"the game ended with {game.wait()}: {game.output()}")
                    # It loaded: the game plays on and closes as it should.
                    self.assertEqual(game.close(PATIENCE), OK.code)
