"""One repeatable game recorded blit by blit and replayed through the
game's library: the frames in the window are the ones the game computes."""
import subprocess
import unittest

from kit.build import build
from kit.cases import WindowTest
from kit.drawlog import BACKGROUND, BALL, BRICK, PADDLE, replay_lines
from kit.game import held_left_game
from kit.pixels import brick_places
from kit.starts import Built


class FramesTest(WindowTest):
    """One repeatable game, every frame of it read back from the test shim's
    draw log: the left arrow pressed to launch and held, so that the paddle
    slides to the left edge and stays there while the ball comes back down."""

    # This clock launches the ball at 108 degrees, up and to the left: it
    # breaks a brick, comes back down and bounces off the paddle in frame 76
    # at x 12, where only a paddle that went to the left edge catches it
    # (the paddle stands at 0 from frame 38 on).
    CLOCK = "1011"
    LAUNCH = 108
    # Three seconds of play at the game's pace: the bounce and the way back up.
    FRAMES = 150

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.status, cls.frames = held_left_game(cls.server, Built(), cls.CLOCK,
                                                cls.FRAMES)

    def test_game_ended_cleanly_after_enough_frames(self):
        self.assertEqual(self.status, 0)
        self.assertGreater(len(self.frames), self.FRAMES, "fewer frames than the game needs")

    def test_every_frame_draws_background_paddle_ball_then_bricks(self):
        grid = [(BRICK, x, y) for x, y in brick_places()]
        opening = self.frames[0]
        self.assertEqual(opening, [(BACKGROUND, 0, 0), (PADDLE, 190, 580),
                                   (BALL, 230, 560)] + grid)
        standing = grid
        for n, frame in enumerate(self.frames[1:], 1):
            kinds = [kind for kind, _, _ in frame]
            self.assertEqual(kinds[:3], [BACKGROUND, PADDLE, BALL],
                             f"frame {n}: {frame}")
            self.assertEqual(frame[0], (BACKGROUND, 0, 0), f"frame {n}")
            self.assertEqual(frame[1][2], 580, f"frame {n}: the paddle left its row")
            # The bricks over the ball, in list order: those of the frame
            # before, less any that broke.
            bricks = frame[3:]
            self.assertTrue(all(kind == BRICK for kind, _, _ in bricks), f"frame {n}")
            it = iter(standing)
            self.assertTrue(all(b in it for b in bricks),
                            f"frame {n}: bricks {bricks} are not those of {standing} in order")
            standing = bricks

    def test_ball_comes_back_up_off_the_paddle_where_it_stands(self):
        paddle = [next(x for kind, x, _ in f if kind == PADDLE) for f in self.frames[1:]]
        ball = [next((x + 10, y + 10) for kind, x, y in f if kind == BALL)
                for f in self.frames[1:]]
        # The launching press moved the paddle in the launch frame already,
        # 5 pixels a frame to the edge, and there it stays.
        want = [max(190 - 5 * n, 0) for n in range(1, len(paddle) + 1)]
        self.assertEqual(paddle, want)
        # The ball's lowest point on its first way down, which is where it
        # bounced: the first frame at which it goes up again. (The log may
        # go on into its next way down, as far as the game had got when it
        # was stopped.)
        falling = next(n for n in range(len(ball) - 1) if ball[n + 1][1] > ball[n][1])
        down = next(n for n in range(falling, len(ball) - 1) if ball[n + 1][1] < ball[n][1])
        bx, by = ball[down]
        self.assertEqual(paddle[down], 0)
        self.assertTrue(0 <= bx <= 100 and 565 <= by <= 570, (down, bx, by))
        later = [y for _, y in ball[down + 1:]]
        self.assertTrue(later and min(later) < by - 100,
                        f"the ball did not go back up off the paddle at frame {down + 1}: {later}")

    def test_every_frame_is_the_one_the_game_computes(self):
        result = subprocess.run([build().replay],
                                input=replay_lines(self.frames), capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(str(self.LAUNCH), result.stdout.split()[1:])


if __name__ == "__main__":
    unittest.main()
