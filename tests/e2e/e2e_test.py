"""The built game played as a person plays it, in a real X window."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import Game, XServer, near, picture

BUILD = os.environ.get("KELVORA_BUILD", "")
FPS_CAPTION = r"Kelvora  \(FPS: ([0-9.]+(?:e[+-]?[0-9]+)?)\)"
# JPEG decoders may differ by a step or two between libraries.
JPEG_TOLERANCE = 6


class WindowTest(unittest.TestCase):
    """One X server for the class; every game it started is gone after each test."""

    @classmethod
    def setUpClass(cls):
        if not harness.GAME:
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

    def start(self, **kwargs):
        game = Game(self.server, **kwargs)
        self.games.append(game)
        return game

    def start_window(self, **kwargs):
        game = self.start(**kwargs)
        # The run command may have to build the game first.
        timeout = 240 if "command" in kwargs else 60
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
        text = game.wait_caption(FPS_CAPTION, 3)
        rate = float(re.fullmatch(FPS_CAPTION, text).group(1))
        self.assertGreaterEqual(rate, 45, text)
        self.assertLessEqual(rate, 50, text)

    def sample_paddle(self, game, seconds):
        """Paddle positions seen over some seconds, with their times."""
        board = picture("board.png")
        seen = []
        end = time.time() + seconds
        while time.time() < end:
            t = time.time()
            x = harness.paddle_x(game.screenshot(), board)
            if x is not None:
                seen.append((t, x))
        return seen


# The README's run command: how a player starts the game.
RUN = [os.path.join(harness.SOURCE, "scripts", "run.sh")]


class OpeningTest(WindowTest):
    def test_opening_picture(self):
        game = self.start_window(command=RUN, cwd="/")
        self.assertEqual(game.caption(), "Kelvora")
        shot = game.screenshot()
        self.assertEqual(shot.size, (480, 640))

        # Twelve bricks at their places, pixel for pixel (PNG is lossless).
        self.assertEqual(harness.bricks_standing(shot), harness.brick_places())

        # The paddle at (190, 580), 100 by 20.
        board = picture("board.png")
        self.assertEqual(shot.getpixel((190, 580)), board.getpixel((0, 0)))
        self.assertEqual(shot.getpixel((289, 599)), board.getpixel((99, 19)))
        self.assertEqual(harness.paddle_x(shot, board), 190)

        # The ball picture at (230, 560): its middle drawn, its cyan corners
        # not drawn, so the background shows through there.
        ball = picture("ball.png")
        universe = picture("universe.jpg")
        self.assertEqual(shot.getpixel((240, 570)), ball.getpixel((10, 10)))
        for x, y in [(230, 560), (249, 560), (230, 579), (249, 579), (231, 561)]:
            self.assertEqual(ball.getpixel((x - 230, y - 560)), harness.CYAN)
            self.assertNotEqual(shot.getpixel((x, y)), harness.CYAN)
            self.assertTrue(near(shot.getpixel((x, y)), universe.getpixel((x, y)), JPEG_TOLERANCE),
                            (x, y, shot.getpixel((x, y)), universe.getpixel((x, y))))

        # Background elsewhere, close to the JPEG as decoded here.
        for x, y in [(5, 5), (470, 630), (240, 400), (20, 590)]:
            self.assertTrue(near(shot.getpixel((x, y)), universe.getpixel((x, y)), JPEG_TOLERANCE))

        # Nothing moves while the ball waits.
        time.sleep(1.0)
        self.assertEqual(list(game.screenshot().getdata()), list(shot.getdata()))
        self.assertEqual(game.caption(), "Kelvora")
        self.assertEqual(game.close(), 0)


class PaddleTest(WindowTest):
    def test_arrow_keys_move_the_paddle_to_the_edges_and_no_further(self):
        game = self.start_window(command=RUN, cwd="/")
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
        self.assertEqual(harness.paddle_x(game.screenshot()), 380)

        game.keydown("Left")
        seen = self.sample_paddle(game, 2.8)
        game.keyup("Left")
        xs = [x for _, x in seen]
        self.assertEqual(xs[-1], 0)
        self.assertEqual(xs, sorted(xs, reverse=True))
        time.sleep(0.3)
        self.assertEqual(harness.paddle_x(game.screenshot()), 0)
        self.assertEqual(game.close(), 0)


class FlightTest(WindowTest):
    def test_launch_and_flight(self):
        game = self.start_window(env={"KELVORA_SHIM_TIME": "1000"}, preload=True)
        ball = picture("ball.png")
        self.assertEqual(harness.ball_centre(game.screenshot(), ball), (240, 570))
        game.key("space")
        time.sleep(0.3)
        first = harness.ball_centre(game.screenshot(), ball)
        self.assertIsNotNone(first)
        self.assertLess(first[1], 570, "the ball did not go up")
        time.sleep(0.2)
        second = harness.ball_centre(game.screenshot(), ball)
        self.assertNotEqual(first, second, "the ball stands still")
        # The paddle stays where it was: space is no arrow.
        self.assertEqual(harness.paddle_x(game.screenshot()), 190)
        self.assertEqual(game.close(), 0)


class BricksTest(WindowTest):
    def test_bricks_disappear_in_a_longer_game(self):
        # A fixed clock gives a fixed launch angle: the same game every time.
        game = self.start_window(env={"KELVORA_SHIM_TIME": "1000"}, preload=True)
        game.key("space")
        brick = picture("brick.png")
        counts = []
        end = time.time() + 8
        while time.time() < end:
            counts.append(len(harness.bricks_standing(game.screenshot(), brick)))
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
            finals.append(harness.bricks_standing(game.screenshot()))
            game.signal(signal.SIGCONT)
            game.signal(signal.SIGTERM)
            self.assert_ended(game, 0)
        # Frames are paced by the clock, so the two games may be a frame or
        # two apart; the bricks standing after 4 s are the same all the same
        # unless a brick broke just then.
        self.assertLessEqual(abs(len(finals[0]) - len(finals[1])), 1, finals)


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
    HOLD_SECONDS = 3.0

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        log = tempfile.mktemp(prefix="kelvora-draw-", suffix=".log")
        game = Game(cls.server, preload=True,
                    env={"KELVORA_SHIM_TIME": cls.CLOCK, "KELVORA_SHIM_DRAW_LOG": log})
        try:
            if game.wait_window() is None:
                raise AssertionError("the game ended before its window appeared")
            time.sleep(0.5)
            game.keydown("Left")
            time.sleep(cls.HOLD_SECONDS)
            # Ended with the arrow still held: a release would move the paddle.
            game.signal(signal.SIGTERM)
            cls.status = game.wait(30)
            game.keyup("Left")
            cls.frames = harness.read_draw_log(log)
        finally:
            game.kill()
            if os.path.exists(log):
                os.remove(log)

    def test_game_ended_cleanly_after_enough_frames(self):
        self.assertEqual(self.status, 0)
        self.assertGreater(len(self.frames), 120, "fewer frames than the game needs")

    def test_every_frame_draws_background_paddle_ball_then_bricks(self):
        grid = [(harness.BRICK, x, y) for x, y in harness.brick_places()]
        opening = self.frames[0]
        self.assertEqual(opening, [(harness.BACKGROUND, 0, 0), (harness.PADDLE, 190, 580),
                                   (harness.BALL, 230, 560)] + grid)
        standing = grid
        for n, frame in enumerate(self.frames[1:], 1):
            kinds = [kind for kind, _, _ in frame]
            self.assertEqual(kinds[:3], [harness.BACKGROUND, harness.PADDLE, harness.BALL],
                             f"frame {n}: {frame}")
            self.assertEqual(frame[0], (harness.BACKGROUND, 0, 0), f"frame {n}")
            self.assertEqual(frame[1][2], 580, f"frame {n}: the paddle left its row")
            # The bricks over the ball, in list order: those of the frame
            # before, less any that broke.
            bricks = frame[3:]
            self.assertTrue(all(kind == harness.BRICK for kind, _, _ in bricks), f"frame {n}")
            it = iter(standing)
            self.assertTrue(all(b in it for b in bricks),
                            f"frame {n}: bricks {bricks} are not those of {standing} in order")
            standing = bricks

    def test_ball_comes_back_up_off_the_paddle_where_it_stands(self):
        paddle = [next(x for kind, x, _ in f if kind == harness.PADDLE) for f in self.frames[1:]]
        ball = [next((x + 10, y + 10) for kind, x, y in f if kind == harness.BALL)
                for f in self.frames[1:]]
        # The launching press moved the paddle in the launch frame already,
        # 5 pixels a frame to the edge, and there it stays.
        want = [max(190 - 5 * n, 0) for n in range(1, len(paddle) + 1)]
        self.assertEqual(paddle, want)
        # The ball's lowest point on its way down, which is where it bounced.
        down = max(range(20, len(ball)), key=lambda n: ball[n][1])
        bx, by = ball[down]
        self.assertEqual(paddle[down], 0)
        self.assertTrue(0 <= bx <= 100 and 565 <= by <= 570, (down, bx, by))
        later = [y for _, y in ball[down + 1:]]
        self.assertTrue(later and min(later) < by - 100,
                        f"the ball did not go back up off the paddle at frame {down + 1}: {later}")

    def test_every_frame_is_the_one_the_game_computes(self):
        result = subprocess.run([os.environ["KELVORA_REPLAY"]],
                                input=harness.replay_lines(self.frames), capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(str(self.LAUNCH), result.stdout.split()[1:])


class CaptionTest(WindowTest):
    def test_frame_rate_in_the_caption(self):
        game = self.start_window()
        self.assertEqual(game.caption(), "Kelvora")
        self.launch_and_check_the_frame_rate(game)
        self.assertEqual(game.close(), 0)

    def test_first_refresh_after_a_long_wait_reports_a_low_rate(self):
        game = self.start_window()
        time.sleep(2.5)
        game.key("space")
        text = game.wait_caption(FPS_CAPTION, 3)
        rate = float(re.fullmatch(FPS_CAPTION, text).group(1))
        self.assertLess(rate, 1.0, text)
        self.assertEqual(game.close(), 0)


class EndingTest(WindowTest):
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


class FailuresTest(WindowTest):
    def assert_fails(self, status, **kwargs):
        game = self.start(**kwargs)
        code = game.wait(30)
        out, err = game.output()
        self.assertEqual(code, status, (out, err))
        self.assertEqual(out, "", "the game printed something")
        return game

    def assert_pictures_fail(self, **pictures):
        """Status 2 from a folder of pictures with one left out or replaced."""
        folder = harness.asset_copy(**pictures)
        try:
            self.assert_fails(2, cwd=folder)
        finally:
            shutil.rmtree(folder)

    def test_missing_pictures(self):
        for name in harness.PICTURES:
            with self.subTest(missing=name):
                self.assert_pictures_fail(skip=name)

    def test_bad_pictures(self):
        with open(os.path.join(harness.ASSETS, "brick.png"), "rb") as f:
            png = f.read()
        with open(os.path.join(harness.ASSETS, "universe.jpg"), "rb") as f:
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


class RunCommandTest(WindowTest):
    """The game as the README starts it."""

    def test_run_command_plays_and_reports_the_frame_rate(self):
        game = self.start(command=RUN, cwd="/")
        self.assertIsNotNone(game.wait_window(timeout=240), "the run command ended early")
        self.assertEqual(game.caption(), "Kelvora")
        time.sleep(0.3)
        self.launch_and_check_the_frame_rate(game)
        self.assertEqual(game.close(), 0)

    def test_run_command_explains_a_failure(self):
        game = self.start(command=RUN, cwd="/", env={"SDL_VIDEODRIVER": "no-such-driver"})
        self.assertEqual(game.wait(240), 1)
        _, err = game.output()
        self.assertIn("the window did not open", err)

    def test_without_root_or_sudo_it_says_what_to_install(self):
        # A user who is neither root nor has sudo, on a machine that lacks a
        # package: the script names the one command to run as root, and
        # stops. The scripts are copied where any user may read them; the
        # only commands on the PATH are the few they need, and dpkg-query is
        # made to miss SDL_image.
        scratch = tempfile.mkdtemp(prefix="kelvora-nosudo-")
        try:
            tools = os.path.join(scratch, "tools")
            os.makedirs(os.path.join(scratch, "scripts"))
            os.makedirs(tools)
            for script in ("run.sh", "deps.sh"):
                shutil.copy(os.path.join(harness.SOURCE, "scripts", script),
                            os.path.join(scratch, "scripts"))
            for tool in ("bash", "dirname", "grep", "awk", "id"):
                os.symlink(shutil.which(tool), os.path.join(tools, tool))
            with open(os.path.join(tools, "dpkg-query"), "w") as f:
                f.write('#!/bin/sh\n[ "$3" = libsdl-image1.2-dev ] && exit 1\n'
                        'echo "install ok installed"\n')
            for path in (scratch, tools, os.path.join(scratch, "scripts")):
                os.chmod(path, 0o755)
            os.chmod(os.path.join(tools, "dpkg-query"), 0o755)
            command = [shutil.which("bash"), os.path.join(scratch, "scripts", "run.sh")]
            if os.geteuid() == 0:
                command = [shutil.which("setpriv"), "--reuid=65534", "--regid=65534",
                           "--clear-groups"] + command
            result = subprocess.run(command, env={"PATH": tools, "HOME": "/"}, cwd="/",
                                    capture_output=True, text=True, timeout=60)
        finally:
            shutil.rmtree(scratch)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr.splitlines(), [
            "kelvora: some Debian packages are missing; as root, run:",
            "  apt-get install libsdl-image1.2-dev"])


class InstallTest(WindowTest):
    """cmake --install into a staging folder, then the installed launcher
    started from elsewhere, as a packager's user would start it."""

    APP_ID = "io.github.kelvora.Kelvora"

    def setUp(self):
        super().setUp()
        self.stage = tempfile.mkdtemp(prefix="kelvora-install-")
        env = dict(os.environ, DESTDIR=self.stage)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", "/opt/kelvora"], env=env,
                       check=True, capture_output=True, timeout=120)
        self.prefix = os.path.join(self.stage, "opt", "kelvora")
        self.launcher = os.path.join(self.prefix, "bin", "kelvora")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.stage, ignore_errors=True)

    def launch(self, *args, env=None, drop=()):
        """The launcher run to its end: status, output, errors."""
        run_env = dict(self.server.env)
        for name in drop:
            run_env.pop(name, None)
        run_env.update(env or {})
        result = subprocess.run([self.launcher, *args], env=run_env, cwd="/",
                                capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout, result.stderr

    def test_installed_files(self):
        for path in ["bin/kelvora", "libexec/kelvora/kelvora",
                     f"share/applications/{self.APP_ID}.desktop",
                     f"share/metainfo/{self.APP_ID}.metainfo.xml",
                     f"share/icons/hicolor/scalable/apps/{self.APP_ID}.svg",
                     "share/man/man6/kelvora.6"] + \
                [f"share/icons/hicolor/{s}x{s}/apps/{self.APP_ID}.png" for s in (48, 64, 128, 256)] + \
                ["share/kelvora/" + p for p in harness.PICTURES]:
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)), path)
        self.assertTrue(os.access(self.launcher, os.X_OK))
        for size in (48, 64, 128, 256):
            icon = harness.Image.open(os.path.join(
                self.prefix, f"share/icons/hicolor/{size}x{size}/apps/{self.APP_ID}.png"))
            self.assertEqual(icon.size, (size, size))
        with open(os.path.join(self.prefix, f"share/applications/{self.APP_ID}.desktop")) as f:
            desktop = f.read().splitlines()
        for line in ("Exec=kelvora", "TryExec=kelvora", f"Icon={self.APP_ID}",
                     "StartupWMClass=kelvora"):
            self.assertIn(line, desktop)

    def test_installed_launcher_plays_from_another_folder(self):
        game = self.start_window(command=[self.launcher], cwd=tempfile.gettempdir())
        self.assertEqual(game.caption(), "Kelvora")
        # The window's class is the one the desktop entry names.
        wm_class = subprocess.run(["xprop", "-id", game.window, "WM_CLASS"],
                                  env=self.server.env, capture_output=True, text=True)
        self.assertIn('"kelvora"', wm_class.stdout)
        shot = game.screenshot()
        self.assertEqual(len(harness.bricks_standing(shot)), 12)
        game.key("space")
        time.sleep(1.2)
        game.wait_caption(FPS_CAPTION, 3)
        self.assertEqual(game.close(), 0)

    def test_installed_launcher_explains_a_missing_picture(self):
        os.remove(os.path.join(self.prefix, "share", "kelvora", "ball.png"))
        game = self.start(command=[self.launcher], cwd="/")
        self.assertEqual(game.wait(30), 2)
        _, err = game.output()
        self.assertIn("a picture could not be loaded", err)

    def test_launcher_answers_its_options_by_itself(self):
        status, out, err = self.launch("--help")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("Usage: kelvora [--help | --version]\n"), out)
        self.assertIn("arrow keys", out)
        for option in ("--version", "-V"):
            self.assertEqual(self.launch(option), (0, f"kelvora {os.environ['KELVORA_VERSION']}\n", ""))
        for args in (["--fullscreen"], ["--help", "--version"], ["-"]):
            status, out, err = self.launch(*args)
            self.assertEqual((status, out), (64, ""), args)
            self.assertEqual(len(err.splitlines()), 1, err)

    def test_without_a_display_the_launcher_says_so_and_starts_nothing(self):
        # A stand-in for the game that leaves a mark when it is started.
        marker = os.path.join(self.stage, "started")
        game = os.path.join(self.prefix, "libexec", "kelvora", "kelvora")
        with open(game, "w") as f:
            f.write(f"#!/bin/sh\ntouch '{marker}'\n")
        no_display = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")
        status, out, err = self.launch(drop=no_display)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertIn("no display", err)
        self.assertFalse(os.path.exists(marker), "the game was started")
        # Either display, or a video driver asked for by name, is enough.
        for env in ({"WAYLAND_DISPLAY": "wayland-0"}, {"SDL_VIDEODRIVER": "dummy"}):
            self.assertEqual(self.launch(env=env, drop=no_display), (0, "", ""), env)
            self.assertTrue(os.path.exists(marker), env)
            os.remove(marker)

    def test_display_that_goes_away_is_not_blamed_on_the_window(self):
        # Its own X server, to pull from under the game.
        server = XServer()
        try:
            game = Game(server, command=[self.launcher], cwd="/")
            try:
                self.assertIsNotNone(game.wait_window())
                time.sleep(0.5)
                server.stop()
                self.assertEqual(game.wait(30), 1)
                _, err = game.output()
            finally:
                game.kill()
        finally:
            server.stop()
        # Xlib has its own say first; the launcher's is one line.
        ours = [line for line in err.splitlines() if line.startswith("kelvora:")]
        self.assertEqual(len(ours), 1, err)
        self.assertIn("the display went away", ours[0])

    def test_absolute_data_directory(self):
        # Pictures in a folder of their own outside the prefix, as a
        # packager may put them; the desktop files stay under the prefix.
        root = tempfile.mkdtemp(prefix="kelvora-absolute-")
        try:
            build, prefix, data = (os.path.join(root, d) for d in ("build", "prefix", "data"))
            subprocess.run(["cmake", "-S", harness.SOURCE, "-B", build, "-DKELVORA_TESTS=OFF",
                            f"-DCMAKE_INSTALL_PREFIX={prefix}", f"-DCMAKE_INSTALL_DATADIR={data}"],
                           check=True, capture_output=True, timeout=120)
            subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2)],
                           check=True, capture_output=True, timeout=600)
            subprocess.run(["cmake", "--install", build], check=True, capture_output=True,
                           timeout=120, env={k: v for k, v in os.environ.items() if k != "DESTDIR"})
            for name in harness.PICTURES:
                self.assertTrue(os.path.isfile(os.path.join(data, "kelvora", name)), name)
            self.assertTrue(os.path.isfile(
                os.path.join(prefix, "share", "applications", self.APP_ID + ".desktop")))
            game = self.start_window(command=[os.path.join(prefix, "bin", "kelvora")],
                                     cwd=tempfile.gettempdir())
            self.assertEqual(len(harness.bricks_standing(game.screenshot())), 12)
            self.assertEqual(game.close(), 0)
        finally:
            shutil.rmtree(root, ignore_errors=True)


class ValgrindTest(WindowTest):
    """A short scripted session under valgrind: no invalid read or write, nor
    any other memory error, in the game's own code. (The libraries under it
    have their own: glibc's loader shows a known strncmp false alarm when
    sdl12-compat loads SDL2.)"""

    def test_short_session(self):
        log = tempfile.mktemp(prefix="kelvora-valgrind-", suffix=".log")
        game = self.start(command=["valgrind", "--fullpath-after=", "--log-file=" + log,
                                   harness.GAME])
        try:
            # SDL2 under valgrind takes a while to start.
            self.assertIsNotNone(game.wait_window(timeout=180))
            time.sleep(2)
            game.keydown("Right")
            time.sleep(1.5)
            game.keyup("Right")
            game.keydown("Left")
            time.sleep(1.5)
            game.keyup("Left")
            game.signal(signal.SIGTERM)
            self.assertEqual(game.wait(120), 0)
            with open(log) as f:
                report = f.read()
        finally:
            if os.path.exists(log):
                os.remove(log)
        self.assertIn("ERROR SUMMARY", report)
        own_code = (os.path.join(harness.SOURCE, "src") + "/", "(in " + harness.GAME + ")")
        blocks = re.split(r"\n==\d+== \n", report)
        ours = [b for b in blocks
                if re.search(r"(Invalid (read|write|free)|uninitialised|Conditional jump|"
                             r"Mismatched free|overlap)", b)
                and any(mark in b for mark in own_code)]
        self.assertEqual(ours, [], "\n\n".join(ours))


if __name__ == "__main__":
    unittest.main()
