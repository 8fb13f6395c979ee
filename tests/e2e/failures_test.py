"""The game's failures and its exit statuses: pictures missing or broken,
a display that cannot be used, a frame that cannot be shown."""
import unittest

import kit


class BuiltPicturesTest(kit.PictureChecks, kit.WindowTest):
    """The built game from a folder of pictures with one missing or broken."""

    def assert_no_picture(self, game):
        super().assert_no_picture(game)
        self.assertEqual(game.output()[0], "", "the game printed something")


class StatusTest(kit.WindowTest):
    """The other failures, through the test shim where no real machine gives
    them on request; the game prints nothing for any of them."""

    def assert_fails(self, game, status):
        code = game.wait()
        out, err = game.output()
        self.assertEqual(code, status, (out, err))
        self.assertEqual(out, "", "the game printed something")

    def test_pictures_that_are_not_files_fail_at_once(self):
        # Opened, a FIFO would hold the start for ever, waiting for a writer.
        def fifo(path):
            os.mkfifo(path)

        def link_to_fifo(path):
            os.mkfifo(path + ".fifo")
            os.symlink(path + ".fifo", path)

        cases = {
            "a FIFO": ("board.png", fifo),
            "a link to a FIFO": ("universe.jpg", link_to_fifo),
            "a folder": ("ball.png", os.mkdir),
            "a device": ("brick.png", lambda path: os.symlink("/dev/zero", path)),
        }
        for what, (name, make) in cases.items():
            with self.subTest(what):
                folder = kit.asset_copy(skip=name)
                try:
                    make(os.path.join(folder, name))
                    self.assert_fails(2, kit.Built(cwd=folder))
                finally:
                    shutil.rmtree(folder)

    def test_links_to_pictures_load_as_the_pictures_do(self):
        folder = kit.asset_copy(skip="board.png")
        try:
            os.symlink(os.path.join(kit.ASSETS, "board.png"), os.path.join(folder, "board.png"))
            game = self.start_window(kit.Built(cwd=folder))
            self.assertEqual(kit.paddle_x(game.screenshot()), 190)
            self.assertEqual(game.close(), 0)
        finally:
            shutil.rmtree(folder)

    def test_video_cannot_start(self):
        self.assert_fails(self.start(env=kit.Built().without_window()), kit.NO_WINDOW.code)

    def test_first_frame_cannot_be_shown(self):
        self.assert_fails(self.start(env={"KELVORA_SHIM_FLIP_FAIL_AT": "1"}, preload=True),
                          kit.NO_FRAME.code)

    def test_frame_in_flight_cannot_be_shown(self):
        game = self.start_window(env={"KELVORA_SHIM_FLIP_FAIL_AT": "20"}, preload=True)
        game.key("space")
        self.assert_fails(game, kit.NO_FRAME.code)


if __name__ == "__main__":
    unittest.main()
