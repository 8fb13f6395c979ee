"""The built game played as a person plays it, in a real X window: the
checks every platform's game passes, and what only the desktop build shows
(a clock fixed by the test shim, focus changes, signals, the frame rate
beside a minimal SDL program)."""
import os
import signal
import statistics
import tempfile
import time
import unittest

from kit.build import build
from kit.cases import WindowTest
from kit.checks import (BALL_START, PADDLE_START, EndingChecks, FocusChecks, PlayChecks,
                        WindowIconChecks)
from kit.display import OtherWindow
from kit.drawlog import BALL, PADDLE, new_log, read_draw_log, read_timed_captions, read_timed_log
from kit.facts import ASSETS, CAPTION, RATE_SHARE_OF_FLOOR, caption_rate
from kit.game import until
from kit.pixels import ball_centre, bricks_standing, picture
from kit.starts import Command


class BuiltPlayTest(PlayChecks, EndingChecks, WindowIconChecks, WindowTest):
    """The built game, started from the folder of its pictures."""


class FocusTest(FocusChecks, WindowTest):
    """Another window of the test's own takes the keyboard from the game,
    as a player's click on it does."""

    def setUp(self):
        super().setUp()
        self.other = self.enterContext(OtherWindow(self.server))

    def play(self, frames=False):
        # One game's window at a time, where the keys go.
        for game in self.games:
            game.kill()
        return super().play(frames)

    def lose_focus(self, game):
        self.other.focus()

    def regain_focus(self, game):
        game.focus()


class FlightTest(WindowTest):
    # A fixed clock gives a fixed launch angle: the same game every time.
    CLOCK = {"KELVORA_SHIM_TIME": "1000"}

    def test_space_launches_the_ball_and_leaves_the_paddle(self):
        game = self.start_window(env=self.CLOCK, frames=True)
        ball = picture("ball.png")
        self.assertEqual(ball_centre(game.screenshot(), ball), BALL_START)
        game.key("space")
        # The ball off the paddle and on up the board in the frames the game
        # drew after the key, each a new place; the paddle where it was in
        # every one of them: space is no arrow.
        frames = until(game.frames, lambda f: len(f) > 20, what="20 frames of flight")
        balls = [[(x, y) for kind, x, y in f if kind == BALL] for f in frames]
        self.assertEqual(balls[0], [(230, 560)])
        heights = [places[0][1] for places in balls[:21]]
        self.assertTrue(all(b < a for a, b in zip(heights, heights[1:])), balls[:21])
        self.assertEqual({x for f in frames for kind, x, _ in f if kind == PADDLE},
                         {PADDLE_START})
        self.assertEqual(game.close(), 0)

    def test_bricks_disappear_and_never_come_back(self):
        game = self.start_window(env=self.CLOCK, preload=True)
        game.key("space")
        brick = picture("brick.png")
        counts = []

        def standing():
            counts.append(len(bricks_standing(game.screenshot(), brick)))
            return counts[-1]
        until(lambda: standing() < 12, interval=0.2, what="a brick broken")
        # And for some seconds after, none comes back.
        end = time.time() + 3
        while time.time() < end:
            standing()
        self.assertEqual(counts, sorted(counts, reverse=True), "bricks came back")
        self.assertEqual(game.close(), 0)

    def test_same_clock_same_game(self):
        """Two games with the same clock and the same key draw the same
        frames, one for one."""
        games = []
        for _ in range(2):
            log = tempfile.mktemp(prefix="kelvora-draw-", suffix=".log")
            self.addCleanup(lambda path=log: os.path.exists(path) and os.remove(path))
            game = self.start_window(env={"KELVORA_SHIM_TIME": "777", "KELVORA_SHIM_DRAW_LOG": log},
                                     preload=True)
            game.key("space")
            # 150 frames: three seconds of play at the game's pace.
            until(lambda: len(read_draw_log(log)) > 150, interval=0.2,
                  what="150 frames drawn")
            game.signal(signal.SIGTERM)
            self.assert_ended(game, 0)
            games.append(read_draw_log(log))
        frames = min(len(g) for g in games)
        self.assertEqual(games[0][:frames], games[1][:frames])


class CaptionTest(WindowTest):
    # Measured beside a minimal program: room for both on a busy machine.
    PROCESSORS = 2

    def test_first_refresh_after_a_long_wait_reports_a_low_rate(self):
        game = self.start_window(frames=True)
        time.sleep(2.5)
        game.key("space")
        # The game's first refresh, by its own account: a second later the
        # window shows the next one.
        captions = until(game.captions, lambda c: len(c) > 1,
                         what="the first refresh of the caption")
        self.assertEqual(captions[0], CAPTION)
        self.assertLess(caption_rate(captions[1]), 1.0, captions[1])
        self.assertEqual(game.close(), 0)

    def test_frame_rate_keeps_up_with_a_minimal_sdl_program_beside_it(self):
        """Beside a minimal SDL program that draws the same frame, paced the
        same way, at the same time on the same display, the game shows as
        many frames a second, and says so in its caption, within a share
        that leaves the machine's own load out of it. Both are counted over
        the same seconds: those of the game's caption refreshes, timed by
        the test shim on one clock with every frame either program showed."""
        timed = {"KELVORA_SHIM_CLOCK": "1"}
        game = self.start_window(frames=True, env=timed)
        game.key("space")
        floor_log = new_log("kelvora-floor-")
        self.addCleanup(os.remove, floor_log)
        floor = self.start(Command([build().floor, "frame"], cwd=ASSETS),
                           preload=True, env=dict(timed, KELVORA_SHIM_DRAW_LOG=floor_log))

        def shown(log):
            return [at for at, _ in read_timed_log(log)[0]]

        def refreshes():
            """Four of the game's refreshes after the one that opens the
            span, all while the minimal program was drawing."""
            if floor.proc.poll() is not None:
                self.fail(f"the minimal program ended: {floor.output()}")
            floor_times = shown(floor_log)
            if not floor_times:
                return None
            # The first refresh may hold the time before the launch.
            captions = [(at, text) for at, text in read_timed_captions(game.log)[1:]
                        if at > floor_times[0]]
            return captions[:5] if len(captions) >= 5 else None

        captions = until(refreshes, interval=0.2,
                         what="four refreshes beside the minimal program")
        floor.signal(signal.SIGTERM)
        self.assertEqual(floor.wait(), 0, floor.output())
        begin, end = captions[0][0], captions[-1][0]

        def counted(log):
            return sum(1 for at in shown(log) if begin < at <= end)

        seconds = (end - begin) / 1e9
        floor_rate = counted(floor_log) / seconds
        game_rate = counted(game.log) / seconds
        said = statistics.mean(caption_rate(text) for _, text in captions[1:])
        print(f"\nover {seconds:.2f} s the game {game_rate:.2f} frames a second, its caption "
              f"{said:.2f}, the minimal program {floor_rate:.2f}", flush=True)
        self.assertGreaterEqual(game_rate, RATE_SHARE_OF_FLOOR * floor_rate, captions)
        self.assertGreaterEqual(said, RATE_SHARE_OF_FLOOR * floor_rate, captions)
        self.assertEqual(game.close(), 0)


class EndingTest(WindowTest):
    def test_sigterm_while_waiting(self):
        game = self.start_window()
        game.signal(signal.SIGTERM)
        self.assert_ended(game, 0)

    def test_sigterm_and_sigint_while_flying(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig.name):
                game = self.start_window()
                game.key("Left")
                until(lambda: ball_centre(game.screenshot()) != BALL_START,
                      what="the launch")
                game.signal(sig)
                self.assert_ended(game, 0)

    def test_keeps_running_after_the_ball_is_lost(self):
        game = self.start_window(env={"KELVORA_SHIM_TIME": "1000"}, preload=True)
        game.key("space")
        # The paddle to the left edge: the ball falls past it and is gone.
        game.keydown("Left")
        # Gone: for two seconds in a row, nowhere on screen.
        gone_since = []

        def lost():
            if ball_centre(game.screenshot()) is None:
                gone_since.append(gone_since[-1] if gone_since else time.time())
            else:
                gone_since.clear()
            return gone_since and time.time() - gone_since[-1] > 2.0
        until(lost, interval=0.2, what="the ball lost")
        game.keyup("Left")
        self.assertIsNone(game.proc.poll(), "the game ended by itself")
        self.assertEqual(game.close(), 0)


if __name__ == "__main__":
    unittest.main()
