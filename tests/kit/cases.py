"""The base of the window tests: one private X server for each class of
tests, and every game a test started gone after it."""
import unittest

from . import game as kgame
from . import starts
from .build import build
from .display import XServer
from .pixels import paddle_x


class WindowTest(unittest.TestCase):
    """One X server for the class; every game it started is gone after each
    test. start_kind() says how the suite starts its game: the built one
    unless a suite says otherwise. A class runs on its own, beside any
    other (ctest runs them side by side)."""

    @classmethod
    def setUpClass(cls):
        build().game  # a suite without its build fails here, saying which
        cls.server = cls.enterClassContext(XServer())

    def setUp(self):
        self.games = []

    def tearDown(self):
        for game in self.games:
            game.kill()

    def start_kind(self):
        return starts.Built()

    def start(self, start=None, **kwargs):
        """The game started on the class's server; see kit.Game."""
        game = kgame.Game(self.server, start or self.start_kind(), **kwargs)
        self.games.append(game)
        return game

    def start_window(self, start=None, timeout=kgame.PATIENCE, **kwargs):
        """The game started, with its opening picture shown."""
        game = self.start(start, **kwargs)
        if game.wait_window(timeout) is None:
            self.fail(f"the game ended with {game.proc.returncode} before its window "
                      f"appeared: {game.output()}")
        game.wait_drawn(timeout)
        return game

    def play(self, frames=False):
        return self.start_window(frames=frames)

    def assert_ended(self, game, status, timeout=kgame.PATIENCE):
        code = game.wait(timeout)
        self.assertEqual(code, status, game.output())

    def paddle_now(self, game):
        """The paddle's x, looked at again while the falling ball hides it."""
        return kgame.until(lambda: paddle_x(game.screenshot()), what="the paddle in view")
