"""The game as players start it: the README's run command, and the
installed launcher with what it explains."""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

from kit.build import build
from kit.cases import WindowTest
from kit.checks import EndingChecks, PictureChecks, PlayChecks, WindowIconChecks
from kit.display import XServer
from kit.facts import (APP_ID, CAPTION, CAPTION_PATTERN, KILLED_AFTER_GRACE, NO_WAYLAND_WINDOW,
                       NO_PICTURE, NO_WINDOW, PICTURES, SOURCE, STATUSES, STOP_GRACE_S, WM_CLASS)
from kit.game import PATIENCE, Game, running, until
from kit.pixels import bricks_standing
from kit.starts import Built, Command, Installed

# The README's run command: how a player starts the game.
RUN = [os.path.join(SOURCE, "scripts", "run.sh")]


# The README's command builds into the tree's build-game/: one class at a
# time may run it.
RUN_FOLDER = "the tree's build-game folder"


class RunCommandPlayTest(PlayChecks, WindowTest):
    """The game as the README starts it, which builds it first where it has
    not been built."""

    RESOURCE = RUN_FOLDER

    def start_kind(self):
        return Command(RUN)

    def play(self, frames=False):
        return self.start_window(timeout=600, frames=frames)


class RunCommandTest(WindowTest):
    """What the README's command does around the game."""

    RESOURCE = RUN_FOLDER

    def test_run_command_explains_a_failure(self):
        game = self.start(Command(RUN), env=Built().without_window())
        self.assertEqual(game.wait(600), NO_WINDOW.code)
        _, err = game.output()
        self.assertIn(NO_WINDOW.launcher, err)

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
            for script in ("run.sh", "deps.sh", "apt.sh"):
                shutil.copy(os.path.join(SOURCE, "scripts", script),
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


class WebCommandTest(unittest.TestCase):
    """The README's web command on a port that another program holds: one
    line that says so and how to pick another, before anything is built."""

    def test_a_taken_port_is_said_in_one_line(self):
        with socket.socket() as held, tempfile.TemporaryDirectory() as build:
            held.bind(("127.0.0.1", 0))
            held.listen()
            port = held.getsockname()[1]
            result = subprocess.run(
                ["bash", os.path.join(SOURCE, "scripts", "web.sh")],
                env=dict(os.environ, KELVORA_WEB_PORT=str(port), KELVORA_WEB_BUILD_DIR=build),
                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
            self.assertEqual(os.listdir(build), [], "web.sh built before it knew its port")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr.splitlines(), [
            f"web.sh: port {port} of 127.0.0.1 is taken; "
            "KELVORA_WEB_PORT=PORT bash scripts/web.sh serves on another"])


class InstalledTree(WindowTest):
    """cmake --install into a staging folder for each test, and its launcher
    started from elsewhere, as a packager's user would start it."""

    def setUp(self):
        super().setUp()
        # Staged where a name holds what a shell would take apart.
        self.stage = tempfile.mkdtemp(prefix='kelvora-install "$x" `y` ')
        # Any user may walk the tree, so that a test can run it as another.
        os.chmod(self.stage, 0o755)
        env = dict(os.environ, DESTDIR=self.stage)
        subprocess.run(["cmake", "--install", build().folder, "--prefix", "/opt/kelvora"], env=env,
                       check=True, capture_output=True, timeout=120)
        self.prefix = os.path.join(self.stage, "opt", "kelvora")
        self.launcher = os.path.join(self.prefix, "bin", "kelvora")
        self.data = os.path.join(self.prefix, "share", "kelvora")
        # The game as the launcher finds it, beside itself.
        self.game_seen = os.path.join(self.prefix, "bin", "..", "libexec", "kelvora", "kelvora")
        self.game = os.path.join(self.prefix, "libexec", "kelvora", "kelvora")

    def tearDown(self):
        super().tearDown()
        for folder, _, _ in os.walk(self.stage):
            os.chmod(folder, 0o755)
        shutil.rmtree(self.stage, ignore_errors=True)

    def launch(self, *args, env=None, drop=(), command=None, cwd="/", user=None, timeout=60):
        """The launcher run to its end: status, output, errors."""
        run_env = dict(self.server.env)
        for name in drop:
            run_env.pop(name, None)
        run_env.update(env or {})
        argv = [*(command or [self.launcher]), *args]
        if user is not None and os.geteuid() == 0:
            argv = [shutil.which("setpriv"), f"--reuid={user}", f"--regid={user}",
                    "--clear-groups"] + argv
        # In a session of its own, so that a launcher that hangs is stopped
        # with all that it started.
        proc = subprocess.Popen(argv, env=run_env, cwd=cwd, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, start_new_session=True)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            raise AssertionError(f"{argv} did not end within {timeout} s")
        return proc.returncode, out, err

    def stand_in(self, script):
        """The installed game replaced by a shell script."""
        with open(self.game, "w") as f:
            f.write("#!/bin/sh\n" + script + "\n")
        os.chmod(self.game, 0o755)


class InstalledPlayTest(PlayChecks, EndingChecks, PictureChecks, WindowIconChecks,
                        InstalledTree):
    """The installed launcher, started from another folder: the checks every
    platform's game passes, and a line for the missing or broken picture."""

    COST = 100

    def start_kind(self):
        return Installed(self.launcher, cwd=tempfile.gettempdir(), prefix=self.prefix)

    def assert_no_picture(self, game):
        super().assert_no_picture(game)
        out, err = game.output()
        lines = [line for line in err.splitlines() if line.startswith("kelvora:")]
        self.assertEqual(len(lines), 1, err)
        # From the copy of the tree that holds the changed pictures.
        self.assertTrue(lines[0].startswith(NO_PICTURE.launcher.partition("{folder}")[0]), err)


class InstallTest(InstalledTree):
    def test_installed_files(self):
        for path in ["bin/kelvora", "libexec/kelvora/kelvora",
                     f"share/applications/{APP_ID}.desktop",
                     f"share/metainfo/{APP_ID}.metainfo.xml",
                     f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                     "share/man/man6/kelvora.6"] + \
                [f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (48, 64, 128, 256)] + \
                ["share/kelvora/" + p for p in PICTURES]:
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)), path)
        self.assertTrue(os.access(self.launcher, os.X_OK))
        for size in (48, 64, 128, 256):
            with Image.open(os.path.join(
                    self.prefix, f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")) as icon:
                self.assertEqual(icon.size, (size, size))
        with open(os.path.join(self.prefix, f"share/applications/{APP_ID}.desktop")) as f:
            desktop = f.read().splitlines()
        for line in ("Exec=kelvora", "TryExec=kelvora", f"Icon={APP_ID}",
                     "StartupWMClass=kelvora"):
            self.assertIn(line, desktop)

    def test_installed_launcher_plays_from_another_folder(self):
        game = self.start_window(Installed(self.launcher, cwd=tempfile.gettempdir()))
        self.assertEqual(game.caption(), CAPTION)
        # The window's class is the one the desktop entry names.
        wm_class = subprocess.run(["xprop", "-id", game.window, "WM_CLASS"],
                                  env=self.server.env, capture_output=True, text=True)
        self.assertIn(f'"{WM_CLASS}"', wm_class.stdout)
        shot = game.screenshot()
        self.assertEqual(len(bricks_standing(shot)), 12)
        game.key("space")
        game.wait_caption(CAPTION_PATTERN)
        self.assertEqual(game.close(), 0)

    def test_installed_launcher_explains_a_missing_picture(self):
        os.remove(os.path.join(self.prefix, "share", "kelvora", "ball.png"))
        game = self.start(Installed(self.launcher))
        self.assertEqual(game.wait(), 2)
        _, err = game.output()
        self.assertIn(NO_PICTURE.launcher.format(folder=self.data), err)

    def test_launcher_answers_its_options_by_itself(self):
        status, out, err = self.launch("--help")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("Usage: kelvora [--help | --version]\n"), out)
        self.assertIn("arrow keys", out)
        for option in ("--version", "-V"):
            self.assertEqual(self.launch(option), (0, f"kelvora {build().version}\n", ""))
        for args in (["--fullscreen"], ["--help", "--version"], ["-"]):
            status, out, err = self.launch(*args)
            self.assertEqual((status, out), (64, ""), args)
            self.assertEqual(len(err.splitlines()), 1, err)

    def test_the_manual_page_tells_all_that_the_launcher_does(self):
        """Each option that the launcher answers is in kelvora(6)'s synopsis
        and options, each status it can end with (its own and the game's)
        under EXIT STATUS, each variable it reads under ENVIRONMENT, and
        under FILES the launcher, the game and the pictures where the build
        installs them, and its footer the version; man reads the page
        without a warning, as lintian has it read."""
        page = os.path.join(self.prefix, "share", "man", "man6", "kelvora.6")
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="1000", MANPAGER="cat", MANROFFSEQ="")
        warned = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                                env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual((warned.returncode, warned.stderr), (0, ""))
        shown = subprocess.run(["man", "-l", page], env=env, capture_output=True, text=True,
                               timeout=60, check=True).stdout
        self.assertIn(f"Kelvora {build().version} ", shown.splitlines()[-1])
        sections, heading = {}, None
        for line in shown.splitlines()[1:-1]:
            if line[:1].isalpha():
                heading = line.strip()
            elif heading:
                sections[heading] = sections.get(heading, "") + line.strip() + "\n"

        def terms(section):
            """The options, numbers, variables and paths that the section names."""
            return set(re.findall(r"(?<![\w-])(?:--?\w[\w-]*|\d+|[A-Z_]{2,}|/[^\s,]+)",
                                  sections[section]))

        _, helped, _ = self.launch("--help")
        options = {option for pair in re.findall(r"^\s+(-\w), (--[\w-]+)", helped, re.M)
                   for option in pair}
        self.assertEqual(options, {"-h", "--help", "-V", "--version"}, helped)
        self.assertLessEqual(options, terms("SYNOPSIS"))
        self.assertLessEqual(options, terms("OPTIONS"))
        with open(self.launcher) as f:
            script = f.read()
        statuses = {int(code) for code in re.findall(r"\bexit (\d+)", script)}
        statuses |= {status.code for status in STATUSES} | {128 + signal.SIGKILL}
        self.assertLessEqual({0, 1, 2, 3, 64, 126, 127, 137}, statuses)
        listed = terms("EXIT STATUS")
        self.assertEqual(sorted(str(code) for code in statuses if str(code) not in listed), [],
                         sections["EXIT STATUS"])
        variables = set(re.findall(r"\$\{(\w+):-\}", script))
        self.assertLessEqual({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"},
                             variables)
        self.assertEqual(sorted(variables - terms("ENVIRONMENT")), [], sections["ENVIRONMENT"])
        # The prefix this install was given, not the one the build was
        # configured with.
        prefix = "/" + os.path.relpath(self.prefix, self.stage)
        self.assertEqual(sorted(terms("FILES")), sorted(
            f"{prefix}/{path}" for path in ("bin/kelvora", "libexec/kelvora/kelvora",
                                            "share/kelvora")), sections["FILES"])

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
            game = Game(server, Installed(self.launcher))
            try:
                self.assertIsNotNone(game.wait_window())
                game.wait_drawn()
                server.stop()
                self.assertEqual(game.wait(), 1)
                _, err = game.output()
            finally:
                game.kill()
        finally:
            server.stop()
        # Xlib has its own say first; the launcher's is one line.
        ours = [line for line in err.splitlines() if line.startswith("kelvora:")]
        self.assertEqual(len(ours), 1, err)
        self.assertEqual(ours[0], NO_WINDOW.launcher)

    def test_absolute_folders_whose_names_hold_quotes_dollars_and_backquotes(self):
        # Pictures and game in folders of their own outside the prefix, as a
        # packager may put them, named as no launcher should run them; the
        # desktop files stay under the prefix.
        root = tempfile.mkdtemp(prefix="kelvora-absolute-")
        marker = os.path.join(root, "ran")
        try:
            build = os.path.join(root, "build")
            # CMake's own install scripts cannot take a double quote in a
            # folder's name: the staging folder of the other tests has one.
            prefix = os.path.join(root, "pre fix $HOME `true`")
            data = os.path.join(root, f"abs data/$(touch {marker})")
            libexec = os.path.join(root, f"it's `touch {marker}`")
            subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-DKELVORA_TESTS=OFF",
                            f"-DCMAKE_INSTALL_PREFIX={prefix}", f"-DCMAKE_INSTALL_DATADIR={data}",
                            f"-DCMAKE_INSTALL_LIBEXECDIR={libexec}"],
                           check=True, capture_output=True, timeout=120)
            subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2)],
                           check=True, capture_output=True, timeout=600)
            subprocess.run(["cmake", "--install", build], check=True, capture_output=True,
                           timeout=120, env={k: v for k, v in os.environ.items() if k != "DESTDIR"})
            for name in PICTURES:
                self.assertTrue(os.path.isfile(os.path.join(data, "kelvora", name)), name)
            self.assertTrue(os.path.isfile(os.path.join(libexec, "kelvora", "kelvora")))
            # The manual page names them where they are.
            with open(os.path.join(prefix, "share", "man", "man6", "kelvora.6")) as f:
                page = f.read().splitlines()
            for path in (f"{prefix}/bin/kelvora", f"{libexec}/kelvora/kelvora",
                         f"{data}/kelvora"):
                self.assertIn(f".I {path}", page)
            self.assertTrue(os.path.isfile(
                os.path.join(prefix, "share", "applications", APP_ID + ".desktop")))
            launcher = os.path.join(prefix, "bin", "kelvora")
            self.assertEqual(self.launch(command=[launcher, "--version"])[0], 0)
            game = self.start_window(Installed(launcher, cwd=tempfile.gettempdir()))
            self.assertEqual(len(bricks_standing(game.screenshot())), 12)
            self.assertEqual(game.close(), 0)
            self.assertEqual(game.output(), ("", ""))
            self.assertFalse(os.path.exists(marker), "the launcher ran part of a folder's name")
        finally:
            shutil.rmtree(root, ignore_errors=True)


class LauncherTest(InstalledTree):
    """What the installed launcher does around the game: the display and
    sound it gives SDL, the signals it hands on, the one line it gives for
    every way a start can end."""

    def test_a_display_that_cannot_be_used_ends_the_start_at_once(self):
        # Nothing listens at :79; the others are no display names at all.
        cases = {
            "dead X display": ({"DISPLAY": ":79"}, ()),
            "garbage X display": ({"DISPLAY": "garbage!!"}, ()),
            "very long X display": ({"DISPLAY": "x" * 5000}, ()),
            # In a folder where a session keeps its sockets, as Wayland has it.
            "dead Wayland display": ({"WAYLAND_DISPLAY": "kelvora-nowhere-79",
                                      "XDG_RUNTIME_DIR": self.stage}, ("DISPLAY",)),
        }
        for what, (env, drop) in cases.items():
            with self.subTest(what):
                started = time.time()
                status, out, err = self.launch(env=env, drop=drop + ("SDL_VIDEODRIVER",),
                                               timeout=20)
                took = time.time() - started
                # The launcher chose Wayland itself: the line says what this
                # SDL may lack, and what will serve.
                line = NO_WAYLAND_WINDOW if "WAYLAND_DISPLAY" in env else NO_WINDOW.launcher
                self.assertEqual((status, out, err), (1, "", line + "\n"))
                print(f"{what}: status 1 after {took:.2f} s", file=sys.stderr)

    def test_a_wayland_driver_asked_for_by_name_is_not_explained_as_the_launchers(self):
        status, out, err = self.launch(env={"SDL_VIDEODRIVER": "wayland",
                                            "WAYLAND_DISPLAY": "kelvora-nowhere-79",
                                            "XDG_RUNTIME_DIR": self.stage}, drop=("DISPLAY",))
        self.assertEqual((status, out, err), (1, "", NO_WINDOW.launcher + "\n"))

    def test_a_display_that_never_answers_is_stopped_through_the_launcher(self):
        # A listener on the loopback port of an X display number: it takes
        # the connection and never answers, so the game waits in the
        # display's opening, where SDL may not act on the request to stop.
        listener = socket.socket()
        self.addCleanup(listener.close)
        for number in range(200, 1000):
            try:
                listener.bind(("127.0.0.1", 6000 + number))
                break
            except OSError:
                continue
        listener.listen(1)
        listener.settimeout(PATIENCE)
        game = self.start(Installed(self.launcher),
                          env={"DISPLAY": f"127.0.0.1:{number}", "SDL_VIDEODRIVER": None})
        connection, _ = listener.accept()
        self.addCleanup(connection.close)
        connection.settimeout(PATIENCE)
        with open(f"/proc/{game.proc.pid}/task/{game.proc.pid}/children") as f:
            [pid] = [int(p) for p in f.read().split()]
        # The game has sent the opening of its X connection (12 bytes first)
        # and waits for the answer, its main thread in poll().
        self.assertGreater(len(connection.recv(12)), 0)

        def in_poll():
            with open(f"/proc/{pid}/syscall") as f:
                return f.read().split()[0] == "7"
        until(in_poll, interval=0.01, what="the game waiting for the display's answer")
        started = time.monotonic()
        game.signal(signal.SIGTERM)
        status = game.wait(STOP_GRACE_S + PATIENCE)
        took = time.monotonic() - started
        out, err = game.output()
        print(f"\nstatus {status} after {took:.2f} s", file=sys.stderr)
        self.assertLessEqual(took, STOP_GRACE_S + 1)
        # How the request ends the game in the display's opening is the
        # runtime's: it kills it (classic SDL), or SDL takes it and does not
        # act on it (sdl12-compat); either way one line says how it ended.
        self.assertIn((status, out, err), [
            (128 + signal.SIGTERM, "", f"kelvora: the game was ended by signal {signal.SIGTERM}\n"),
            (128 + signal.SIGKILL, "", KILLED_AFTER_GRACE + "\n"),
            (1, "", NO_WINDOW.launcher + "\n")])
        self.assertFalse(os.path.exists(f"/proc/{pid}"), "the game is still running")

    def test_a_game_that_ignores_the_request_to_stop_is_killed_after_the_grace(self):
        ready = os.path.join(self.stage, "ready")
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sig.name):
                # A stand-in deaf to the request, as a game stuck where SDL
                # cannot act on it; ready once it is deaf.
                self.stand_in(f"trap '' TERM INT HUP\ntouch '{ready}'\nexec sleep 600")
                game = self.start(Installed(self.launcher))
                until(lambda: os.path.exists(ready), interval=0.01, what="the stand-in")
                os.remove(ready)
                with open(f"/proc/{game.proc.pid}/task/{game.proc.pid}/children") as f:
                    [pid] = [int(p) for p in f.read().split()]
                started = time.monotonic()
                game.signal(sig)
                status = game.wait(STOP_GRACE_S + PATIENCE)
                took = time.monotonic() - started
                self.assertEqual((status, game.output()),
                                 (128 + signal.SIGKILL, ("", KILLED_AFTER_GRACE + "\n")))
                self.assertGreaterEqual(took, STOP_GRACE_S - 0.1)
                self.assertLessEqual(took, STOP_GRACE_S + 1)
                self.assertFalse(os.path.exists(f"/proc/{pid}"), "the game is still running")

    def test_a_stopped_launcher_leaves_no_game_behind(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sig.name):
                game = self.start_window(Installed(self.launcher))
                with open(f"/proc/{game.proc.pid}/task/{game.proc.pid}/children") as f:
                    [pid] = [int(p) for p in f.read().split()]
                game.key("space")
                time.sleep(0.3)
                # Only the launcher is told: the game is its child.
                game.signal(sig)
                status = game.wait()
                self.assertEqual((status, game.output(timeout=5)), (0, ("", "")))
                self.assertFalse(os.path.exists(f"/proc/{pid}"), "the game is still running")

    def test_a_normal_start_prints_and_leaves_nothing(self):
        # A home and a temporary folder of its own, to see what a sound
        # server's client would write there.
        home = tempfile.mkdtemp(prefix="kelvora-home-")
        try:
            env = {"HOME": home, "TMPDIR": home, "XDG_RUNTIME_DIR": home}
            env["SDL_AUDIODRIVER"] = None  # the launcher's own choice
            with running(Installed(self.launcher), server=self.server, env=env) as game:
                self.assertEqual(game.close(), 0)
                self.assertEqual(game.output(), ("", ""))
            self.assertEqual(os.listdir(home), [])
        finally:
            shutil.rmtree(home)

    def test_each_way_a_start_ends_has_one_line_that_names_it(self):
        statuses = [(s.code, s.launcher.format(folder=self.data)) for s in STATUSES if s.code]
        # A signal's statuses, 129 to 159, at their edges and between.
        statuses += [(5, "kelvora: ended with status 5"),
                     (128, "kelvora: ended with status 128"),
                     (129, "kelvora: the game was ended by signal 1"),
                     (137, "kelvora: the game was ended by signal 9"),
                     (159, "kelvora: the game was ended by signal 31"),
                     (160, "kelvora: ended with status 160")]
        killed_by = {129: 1, 137: 9}
        for code, line in statuses:
            with self.subTest(status=code):
                self.stand_in(f"kill -{killed_by[code]} $$" if code in killed_by
                              else f"exit {code}")
                self.assertEqual(self.launch(), (code, "", line + "\n"))

    def test_a_broken_install_has_one_line_that_names_it(self):
        def no_data():
            shutil.rmtree(self.data)

        def file_for_data():
            shutil.rmtree(self.data)
            with open(self.data, "w") as f:
                f.write("not a folder\n")

        def unreadable_data():
            os.chmod(self.data, 0o311)

        def closed_data():
            os.chmod(self.data, 0)

        def no_game():
            os.remove(self.game)

        def game_not_executable():
            os.chmod(self.game, 0o644)

        cases = {
            "pictures' folder missing": (no_data, 2, "the pictures' folder {data} is missing"),
            "a file for the pictures' folder":
                (file_for_data, 2, "the pictures' folder {data} is not a folder"),
            "pictures' folder unreadable":
                (unreadable_data, 2, "the pictures' folder {data} cannot be read"),
            "pictures' folder closed":
                (closed_data, 2, "the pictures' folder {data} cannot be read"),
            "game missing": (no_game, 127, "the game program {game} is missing"),
            "game not executable":
                (game_not_executable, 126, "the game program {game} cannot be run"),
        }
        for what, (breaks, code, line) in cases.items():
            with self.subTest(what):
                # A fresh install for each.
                self.tearDown()
                self.setUp()
                breaks()
                # The folder by its real path, not the launcher's way to it.
                line = line.format(data=os.path.realpath(self.data), game=self.game_seen)
                # As a user who is not root, to whom permissions apply.
                self.assertEqual(self.launch(user=65534), (code, "", f"kelvora: {line}\n"))

    def test_an_argument_is_shown_on_one_line_as_it_is(self):
        for arg, shown in (("--a\nb", "--a?b"), ("--x\\cy", "--x\\cy"), ("-%s%n", "-%s%n")):
            with self.subTest(arg=arg):
                self.assertEqual(self.launch(arg), (64, "", f"kelvora: unknown option '{shown}' "
                                                            "(kelvora --help lists them)\n"))

    def test_started_by_a_relative_path_or_through_a_link(self):
        # A stand-in that says where it was started and from which folder.
        self.stand_in('echo "$(pwd)"')
        links = tempfile.mkdtemp(prefix="kelvora-links-")
        try:
            os.symlink(self.launcher, os.path.join(links, "kelvora"))
            os.symlink(os.path.join(links, "kelvora"), os.path.join(links, "kelvora-again"))
            cases = {
                "bin/kelvora": (["bin/kelvora"], self.prefix),
                "./kelvora": (["./kelvora"], os.path.dirname(self.launcher)),
                "a link to it": ([os.path.join(links, "kelvora")], "/"),
                "a link to a link to it": (["./kelvora-again"], links),
            }
            for what, (command, cwd) in cases.items():
                with self.subTest(what):
                    self.assertEqual(self.launch(command=command, cwd=cwd),
                                     (0, os.path.realpath(self.data) + "\n", ""))
        finally:
            shutil.rmtree(links)


if __name__ == "__main__":
    unittest.main()
