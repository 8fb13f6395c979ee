"""The base of the window tests: one private X server for each class of
tests, and every game a test started gone after it."""
import os
import time
import unittest

from . import game as kgame
from .display import XServer
from .facts import caption_rate, CAPTION_PATTERN
from .pixels import paddle_x, picture

BUILD = os.environ.get("KELVORA_BUILD", "")
# JPEG decoders may differ by a step or two between libraries.
JPEG_TOLERANCE = 6


def require_build(setting, *paths):
    """Skips a suite run outside ctest, which names the build it tests in
    the environment variable setting; through ctest, a build or a tool that
    is not there fails."""
    if not os.environ.get(setting):
        raise unittest.SkipTest(f"{setting} is not set (run through ctest)")
    for path in paths:
        if not path or not os.path.exists(path):
            raise AssertionError(f"{path or 'a build'} is missing")


class WindowTest(unittest.TestCase):
    """One X server for the class; every game it started is gone after each test."""

    @classmethod
    def setUpClass(cls):
        if not kgame.GAME:
            raise unittest.SkipTest("KELVORA_GAME is not set (run through ctest)")
        cls.server = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.games = []

    def tearDown(self):
        for game in self.games:
            game.kill()

    def start(self, start=None, **kwargs):
        """The game started on the class's server; see kit.Game."""
        game = kgame.Game(self.server, start, **kwargs)
        self.games.append(game)
        return game

    def start_window(self, start=None, timeout=60, **kwargs):
        """The game started, with its opening picture shown."""
        game = self.start(start, **kwargs)
        self.assertIsNotNone(game.wait_window(timeout), "the game ended before its window appeared")
        # The opening picture is shown once the caption is set and the first
        # flip has happened; give it a moment.
        time.sleep(0.5)
        return game

    def assert_ended(self, game, status, timeout=30):
        code = game.wait(timeout)
        self.assertEqual(code, status, game.output())

    def launch_and_check_the_frame_rate(self, game):
        """After launch and two seconds of flight the caption shows a rate
        close to the 50 frames a second the game is paced to."""
        game.key("space")
        time.sleep(2.2)
        text = game.wait_caption(CAPTION_PATTERN, 3)
        rate = caption_rate(text)
        self.assertGreaterEqual(rate, 45, text)
        # Paced on the whole-millisecond tick counter, a refresh's window can
        # hold one frame more than its length in 20 ms steps: 51 frames in
        # 1019 ms read 50.0491, as the caption's own unit test has it.
        self.assertLessEqual(rate, 50.05, text)

    def sample_paddle(self, game, seconds):
        """Paddle positions seen over some seconds, with their times."""
        board = picture("board.png")
        seen = []
        end = time.time() + seconds
        while time.time() < end:
            t = time.time()
            x = paddle_x(game.screenshot(), board)
            if x is not None:
                seen.append((t, x))
        return seen

    def paddle_now(self, game):
        """The paddle's x, looked at again while the falling ball hides it."""
        for _ in range(20):
            x = paddle_x(game.screenshot())
            if x is not None:
                return x
            time.sleep(0.05)
        self.fail("the paddle is not in view")
