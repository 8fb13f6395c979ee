"""The game's failures and its exit statuses: pictures missing or broken,
a display that cannot be used, a frame that cannot be shown."""
import unittest

from kit.cases import WindowTest
from kit.checks import PictureChecks
from kit.facts import NO_FRAME, NO_WINDOW
from kit.starts import Built


class BuiltPicturesTest(PictureChecks, WindowTest):
    """The built game from a folder of pictures with one missing or broken."""

    def assert_no_picture(self, game):
        super().assert_no_picture(game)
        self.assertEqual(game.output()[0], "", "the game printed something")


class StatusTest(WindowTest):
    """The other failures, through the test shim where no real machine gives
    them on request; the game prints nothing for any of them."""

    def assert_fails(self, game, status):
        code = game.wait()
        out, err = game.output()
        self.assertEqual(code, status, (out, err))
        self.assertEqual(out, "", "the game printed something")

    def test_video_cannot_start(self):
        self.assert_fails(self.start(env=Built().without_window()), NO_WINDOW.code)

    def test_first_frame_cannot_be_shown(self):
        self.assert_fails(self.start(env={"KELVORA_SHIM_FLIP_FAIL_AT": "1"}, preload=True),
                          NO_FRAME.code)

    def test_frame_in_flight_cannot_be_shown(self):
        game = self.start_window(env={"KELVORA_SHIM_FLIP_FAIL_AT": "20"}, preload=True)
        game.key("space")
        self.assert_fails(game, NO_FRAME.code)


if __name__ == "__main__":
    unittest.main()
