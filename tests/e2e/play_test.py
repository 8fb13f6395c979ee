"""The built game played as a person plays it, in a real X window: the
opening picture, the paddle, the flight, the bricks, the caption and the
ways a game ends."""
import os
import re
import signal
import time
import unittest

import kit

# The README's run command: how a player starts the game.
RUN = [os.path.join(kit.SOURCE, "scripts", "run.sh")]


class OpeningTest(kit.WindowTest):
    def test_opening_picture(self):
        game = self.start_window(kit.Command(RUN), timeout=240)
        self.assertEqual(game.caption(), kit.CAPTION)
        shot = game.screenshot()
        self.assertEqual(shot.size, (480, 640))

        # Twelve bricks at their places, pixel for pixel (PNG is lossless).
        self.assertEqual(kit.bricks_standing(shot), kit.brick_places())

        # The paddle at (190, 580), 100 by 20.
        board = kit.picture("board.png")
        self.assertEqual(shot.getpixel((190, 580)), board.getpixel((0, 0)))
        self.assertEqual(shot.getpixel((289, 599)), board.getpixel((99, 19)))
        self.assertEqual(kit.paddle_x(shot, board), 190)

        # The ball picture at (230, 560): its middle drawn, its cyan corners
        # not drawn, so the background shows through there.
        ball = kit.picture("ball.png")
        universe = kit.picture("universe.jpg")
        self.assertEqual(shot.getpixel((240, 570)), ball.getpixel((10, 10)))
        for x, y in [(230, 560), (249, 560), (230, 579), (249, 579), (231, 561)]:
            self.assertEqual(ball.getpixel((x - 230, y - 560)), kit.CYAN)
            self.assertNotEqual(shot.getpixel((x, y)), kit.CYAN)
            self.assertTrue(kit.near(shot.getpixel((x, y)), universe.getpixel((x, y)), kit.JPEG_TOLERANCE),
                            (x, y, shot.getpixel((x, y)), universe.getpixel((x, y))))

        # Background elsewhere, close to the JPEG as decoded here.
        for x, y in [(5, 5), (470, 630), (240, 400), (20, 590)]:
            self.assertTrue(kit.near(shot.getpixel((x, y)), universe.getpixel((x, y)), kit.JPEG_TOLERANCE))

        # Nothing moves while the ball waits.
        time.sleep(1.0)
        self.assertEqual(list(game.screenshot().getdata()), list(shot.getdata()))
        self.assertEqual(game.caption(), kit.CAPTION)
        self.assertEqual(game.close(), 0)


class PaddleTest(kit.WindowTest):
    def test_arrow_keys_move_the_paddle_to_the_edges_and_no_further(self):
        game = self.start_window(kit.Command(RUN), timeout=240)
        game.keydown("Right")  # also launches the ball
        seen = self.sample_paddle(game, 2.8)
        game.keyup("Right")
        xs = [x for _, x in seen]
        self.assertTrue(xs, "paddle never seen")
        self.assertEqual(xs[-1], 380)
        self.assertTrue(all(x % 5 == 0 for x in xs), xs)
        self.assertEqual(xs, sorted(xs), "the paddle went back while right was held")
        # 5 pixels a frame at 50 frames a second: 250 pixels a second.
        moving = [(t, x) for t, x in seen if 190 < x < 380]
        if len(moving) >= 2:
            (t0, x0), (t1, x1) = moving[0], moving[-1]
            if t1 - t0 > 0.3:
                rate = (x1 - x0) / (t1 - t0)
                self.assertGreater(rate, 180)
                self.assertLess(rate, 290)
        time.sleep(0.3)
        self.assertEqual(kit.paddle_x(game.screenshot()), 380)

        game.keydown("Left")
        seen = self.sample_paddle(game, 2.8)
        game.keyup("Left")
        xs = [x for _, x in seen]
        self.assertEqual(xs[-1], 0)
        self.assertEqual(xs, sorted(xs, reverse=True))
        time.sleep(0.3)
        self.assertEqual(kit.paddle_x(game.screenshot()), 0)
        self.assertEqual(game.close(), 0)


    def test_focus_changes_while_an_arrow_is_held_leave_no_drift(self):
        """An arrow whose press or release goes to another window: once it is
        up, the paddle stands still wherever it is."""
        cases = {
            # Pressed while the other window has the focus, released in the game.
            "pressed elsewhere": ("focus other", "down", "focus game", "up"),
            # Held in the game while the focus goes away and comes back.
            "held across a focus change": ("down", "focus other", "focus game", "up"),
        }
        for what, steps in cases.items():
            with self.subTest(what), kit.OtherWindow(self.server) as other:
                game = self.start_window()
                game.key("space")  # the launch: from now on the paddle moves
                time.sleep(0.3)
                for step in steps:
                    if step == "down":
                        game.keydown("Right")
                    elif step == "up":
                        game.keyup("Right")
                    elif step == "focus other":
                        other.focus()
                    else:
                        game.focus()
                    time.sleep(0.4)
                # Where it stood after the release, it still stands.
                first = self.paddle_now(game)
                time.sleep(0.8)
                last = self.paddle_now(game)
                self.assertEqual(first, last, "the paddle runs with no key held")
                self.assertGreaterEqual(first, 190)
                self.assertEqual(game.close(), 0)


class FlightTest(kit.WindowTest):
    def test_launch_and_flight(self):
        game = self.start_window(env={"KELVORA_SHIM_TIME": "1000"}, preload=True)
        ball = kit.picture("ball.png")
        self.assertEqual(kit.ball_centre(game.screenshot(), ball), (240, 570))
        game.key("space")
        time.sleep(0.3)
        first = kit.ball_centre(game.screenshot(), ball)
        self.assertIsNotNone(first)
        self.assertLess(first[1], 570, "the ball did not go up")
        time.sleep(0.2)
        second = kit.ball_centre(game.screenshot(), ball)
        self.assertNotEqual(first, second, "the ball stands still")
        # The paddle stays where it was: space is no arrow.
        self.assertEqual(kit.paddle_x(game.screenshot()), 190)
        self.assertEqual(game.close(), 0)


class BricksTest(kit.WindowTest):
    def test_bricks_disappear_in_a_longer_game(self):
        # A fixed clock gives a fixed launch angle: the same game every time.
        game = self.start_window(env={"KELVORA_SHIM_TIME": "1000"}, preload=True)
        game.key("space")
        brick = kit.picture("brick.png")
        counts = []
        end = time.time() + 8
        while time.time() < end:
            counts.append(len(kit.bricks_standing(game.screenshot(), brick)))
            time.sleep(0.2)
        self.assertEqual(counts, sorted(counts, reverse=True), "bricks came back")
        self.assertLess(counts[-1], 12, "no brick was broken")
        self.assertEqual(game.close(), 0)

    def test_same_clock_same_game(self):
        finals = []
        for _ in range(2):
            game = self.start_window(env={"KELVORA_SHIM_TIME": "777"}, preload=True)
            game.key("space")
            time.sleep(4)
            game.signal(signal.SIGSTOP)
            finals.append(kit.bricks_standing(game.screenshot()))
            game.signal(signal.SIGCONT)
            game.signal(signal.SIGTERM)
            self.assert_ended(game, 0)
        # Frames are paced by the clock, so the two games may be a frame or
        # two apart; the bricks standing after 4 s are the same all the same
        # unless a brick broke just then.
        self.assertLessEqual(abs(len(finals[0]) - len(finals[1])), 1, finals)


class CaptionTest(kit.WindowTest):
    def test_frame_rate_in_the_caption(self):
        game = self.start_window()
        self.assertEqual(game.caption(), kit.CAPTION)
        self.launch_and_check_the_frame_rate(game)
        self.assertEqual(game.close(), 0)

    def test_first_refresh_after_a_long_wait_reports_a_low_rate(self):
        game = self.start_window()
        time.sleep(2.5)
        game.key("space")
        text = game.wait_caption(kit.CAPTION_PATTERN, 3)
        rate = float(re.fullmatch(kit.CAPTION_PATTERN, text).group(1))
        self.assertLess(rate, 1.0, text)
        self.assertEqual(game.close(), 0)


class EndingTest(kit.WindowTest):
    def test_close_request_while_waiting(self):
        game = self.start_window()
        self.assertEqual(game.close(), 0)

    def test_close_request_while_flying(self):
        game = self.start_window()
        game.key("space")
        time.sleep(1)
        self.assertEqual(game.close(), 0)

    def test_sigterm_while_waiting(self):
        game = self.start_window()
        game.signal(signal.SIGTERM)
        self.assert_ended(game, 0)

    def test_sigterm_and_sigint_while_flying(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            game = self.start_window()
            game.key("Left")
            time.sleep(1)
            game.signal(sig)
            self.assert_ended(game, 0)

    def test_keeps_running_after_the_ball_is_lost(self):
        game = self.start_window(env={"KELVORA_SHIM_TIME": "1000"}, preload=True)
        game.key("space")
        # Move the paddle away to the left edge: the ball is lost soon.
        game.keydown("Left")
        time.sleep(6)
        game.keyup("Left")
        self.assertIsNone(game.proc.poll(), "the game ended by itself")
        self.assertEqual(game.close(), 0)


if __name__ == "__main__":
    unittest.main()
