"""One repeatable game of each ARM build, every frame of it read back from
the draw log of the test shim built for ARM, preloaded into the game under
qemu, and replayed through the desktop build's library: the frames the ARM
game draws are the ones the desktop computes."""
import subprocess
import unittest

from kit.build import build
from kit.drawlog import BACKGROUND, BALL, BRICK, PADDLE, replay_lines
from kit.facts import OK
from kit.game import held_left_game
from kit.pixels import brick_places
from kit.qemu import ArmTest


class Arm64FramesTest(ArmTest):
    """The left arrow pressed to launch and held: the paddle slides to the
    left edge and stays there while the ball comes back down onto it."""

    ARCH = "arm64"
    # This clock launches the ball at 108 degrees, up and to the left; it
    # breaks a brick, comes back down and bounces off the paddle at the left
    # edge in frame 76.
    CLOCK = "1011"
    LAUNCH = 108
    FRAMES = 150

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.status, cls.frames = held_left_game(cls.server, cls.start_kind(cls), cls.CLOCK,
                                                cls.FRAMES)

    def test_game_ended_cleanly_after_enough_frames(self):
        self.assertEqual(self.status, OK.code)
        self.assertGreater(len(self.frames), self.FRAMES, "fewer frames than the game needs")

    def test_opening_picture_draws_background_paddle_ball_then_the_bricks(self):
        grid = [(BRICK, x, y) for x, y in brick_places()]
        self.assertEqual(self.frames[0], [(BACKGROUND, 0, 0), (PADDLE, 190, 580),
                                          (BALL, 230, 560)] + grid)

    def test_every_frame_is_the_one_the_desktop_computes(self):
        # The paddle 5 pixels a frame to the edge, and the ball off it where
        # it stands: the replay holds every frame against the library.
        paddle = [next(x for kind, x, _ in f if kind == PADDLE) for f in self.frames[1:]]
        self.assertEqual(paddle, [max(190 - 5 * n, 0) for n in range(1, len(paddle) + 1)])
        result = subprocess.run([build().replay],
                                input=replay_lines(self.frames), capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(str(self.LAUNCH), result.stdout.split()[1:])


class ArmhfFramesTest(Arm64FramesTest):
    ARCH = "armhf"


if __name__ == "__main__":
    unittest.main()
