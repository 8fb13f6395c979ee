"""The key that launches the ball, as the window shows it: the game takes it
while it waits, once, and the next frame it draws is the first of the
flight, with the paddle already moving when the key is an arrow. Keys go
through XTEST and the test shim times the frames on the same clock."""
import os
import time
import unittest

from kit.cases import WindowTest
from kit.checks import PADDLE_START
from kit.display import TimedKeys
from kit.drawlog import BALL, PADDLE, new_log, read_timed_log, wait_in_timed_log
from kit.facts import OK
from kit.game import PATIENCE

KEYDOWN = 2  # SDL_KEYDOWN
REST_Y = 560  # the top edge of the ball's picture on the paddle


class LaunchTest(WindowTest):
    def timed_game(self):
        log = new_log("kelvora-launch-")
        self.addCleanup(os.unlink, log)
        game = self.start(env={"KELVORA_SHIM_DRAW_LOG": log, "KELVORA_SHIM_CLOCK": "1"},
                          preload=True)
        self.assertIsNotNone(game.wait_window(), "the game ended before its window appeared")
        wait_in_timed_log(log, lambda frames, _: frames or None, game.proc, PATIENCE)
        return game, log

    def test_the_launch_key_shows_in_the_next_frame(self):
        # The key, and where the paddle stands in the first frame of flight.
        start = PADDLE_START
        cases = {"space": start, "Right": start + 5, "Left": start - 5, "a": start}
        with TimedKeys(self.server) as keys:
            for key, paddle in cases.items():
                with self.subTest(key):
                    game, log = self.timed_game()
                    # A moment of waiting, in which nothing may be drawn.
                    time.sleep(0.3)
                    sent = keys.send(key, True)

                    # Within a bound that only tells a key that is seen from
                    # one that is not: how soon it shows is the launch
                    # latency benchmark's (bench/launch_latency.py).
                    def flying(frames, _):
                        return frames if len(frames) >= 2 else None
                    frames = wait_in_timed_log(log, flying, game.proc, PATIENCE)
                    shown, first = frames[1]
                    balls = [(x, y) for kind, x, y in first if kind == BALL]
                    paddles = [x for kind, x, _ in first if kind == PADDLE]
                    self.assertEqual(len(balls), 1, first)
                    self.assertLess(balls[0][1], REST_Y, "the ball did not go up")
                    self.assertEqual(paddles, [paddle])
                    keys.send(key, False)
                    # The key was taken once, after it was sent, before the frame.
                    _, taken = read_timed_log(log)
                    presses = [t for kind, _, t in taken if kind == KEYDOWN]
                    self.assertEqual(len(presses), 1, taken)
                    self.assertTrue(sent <= presses[0] <= shown)
                    self.assertEqual(game.close(), OK.code)


if __name__ == "__main__":
    unittest.main()
