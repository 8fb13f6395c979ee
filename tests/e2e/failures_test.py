"""The game's failures and its exit statuses: pictures missing or broken,
a display that cannot be used, a frame that cannot be shown."""
import os
import shutil
import time
import unittest

import kit


class FailuresTest(kit.WindowTest):
    def assert_fails(self, status, start=None, **kwargs):
        game = self.start(start, **kwargs)
        code = game.wait(30)
        out, err = game.output()
        self.assertEqual(code, status, (out, err))
        self.assertEqual(out, "", "the game printed something")
        return game

    def assert_pictures_fail(self, **pictures):
        """Status 2 from a folder of pictures with one left out or replaced."""
        folder = kit.asset_copy(**pictures)
        try:
            self.assert_fails(2, kit.Built(cwd=folder))
        finally:
            shutil.rmtree(folder)

    def test_missing_pictures(self):
        for name in kit.PICTURES:
            with self.subTest(missing=name):
                self.assert_pictures_fail(skip=name)

    def test_bad_pictures(self):
        with open(os.path.join(kit.ASSETS, "brick.png"), "rb") as f:
            png = f.read()
        with open(os.path.join(kit.ASSETS, "universe.jpg"), "rb") as f:
            jpg = f.read()
        cases = {
            "empty png": {"ball.png": b""},
            "empty jpeg": {"universe.jpg": b""},
            "truncated png": {"brick.png": png[: len(png) // 2]},
            "truncated jpeg": {"universe.jpg": jpg[:300]},
            "not a picture": {"board.png": b"hello, not a picture\n" * 10},
        }
        for what, replace in cases.items():
            with self.subTest(what):
                self.assert_pictures_fail(replace=replace)

    def test_video_cannot_start(self):
        self.assert_fails(1, env={"SDL_VIDEODRIVER": "no-such-driver"})

    def test_first_frame_cannot_be_shown(self):
        self.assert_fails(3, env={"KELVORA_SHIM_FLIP_FAIL_AT": "1"}, preload=True)

    def test_frame_in_flight_cannot_be_shown(self):
        game = self.start(env={"KELVORA_SHIM_FLIP_FAIL_AT": "20"}, preload=True)
        self.assertIsNotNone(game.wait_window())
        time.sleep(0.3)
        game.key("space")
        self.assertEqual(game.wait(30), 3)


if __name__ == "__main__":
    unittest.main()
