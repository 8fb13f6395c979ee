"""The game as players start it: the README's run command, and the
installed launcher with what it explains."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image

import kit

# The README's run command: how a player starts the game.
RUN = [os.path.join(kit.SOURCE, "scripts", "run.sh")]


class RunCommandTest(kit.WindowTest):
    """The game as the README starts it."""

    def test_run_command_plays_and_reports_the_frame_rate(self):
        game = self.start(kit.Command(RUN))
        self.assertIsNotNone(game.wait_window(timeout=240), "the run command ended early")
        self.assertEqual(game.caption(), kit.CAPTION)
        time.sleep(0.3)
        self.launch_and_check_the_frame_rate(game)
        self.assertEqual(game.close(), 0)

    def test_run_command_explains_a_failure(self):
        game = self.start(kit.Command(RUN), env={"SDL_VIDEODRIVER": "no-such-driver"})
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
                shutil.copy(os.path.join(kit.SOURCE, "scripts", script),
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


class InstallTest(kit.WindowTest):
    """cmake --install into a staging folder, then the installed launcher
    started from elsewhere, as a packager's user would start it."""

    APP_ID = kit.APP_ID

    def setUp(self):
        super().setUp()
        self.stage = tempfile.mkdtemp(prefix="kelvora-install-")
        env = dict(os.environ, DESTDIR=self.stage)
        subprocess.run(["cmake", "--install", kit.BUILD, "--prefix", "/opt/kelvora"], env=env,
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
                ["share/kelvora/" + p for p in kit.PICTURES]:
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)), path)
        self.assertTrue(os.access(self.launcher, os.X_OK))
        for size in (48, 64, 128, 256):
            icon = Image.open(os.path.join(
                self.prefix, f"share/icons/hicolor/{size}x{size}/apps/{self.APP_ID}.png"))
            self.assertEqual(icon.size, (size, size))
        with open(os.path.join(self.prefix, f"share/applications/{self.APP_ID}.desktop")) as f:
            desktop = f.read().splitlines()
        for line in ("Exec=kelvora", "TryExec=kelvora", f"Icon={self.APP_ID}",
                     "StartupWMClass=kelvora"):
            self.assertIn(line, desktop)

    def test_installed_launcher_plays_from_another_folder(self):
        game = self.start_window(kit.Installed(self.launcher, cwd=tempfile.gettempdir()))
        self.assertEqual(game.caption(), kit.CAPTION)
        # The window's class is the one the desktop entry names.
        wm_class = subprocess.run(["xprop", "-id", game.window, "WM_CLASS"],
                                  env=self.server.env, capture_output=True, text=True)
        self.assertIn(f'"{kit.WM_CLASS}"', wm_class.stdout)
        shot = game.screenshot()
        self.assertEqual(len(kit.bricks_standing(shot)), 12)
        game.key("space")
        time.sleep(1.2)
        game.wait_caption(kit.CAPTION_PATTERN, 3)
        self.assertEqual(game.close(), 0)

    def test_installed_launcher_explains_a_missing_picture(self):
        os.remove(os.path.join(self.prefix, "share", "kelvora", "ball.png"))
        game = self.start(kit.Installed(self.launcher))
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
        server = kit.XServer()
        try:
            game = kit.Game(server, kit.Installed(self.launcher))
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
            subprocess.run(["cmake", "-S", kit.SOURCE, "-B", build, "-DKELVORA_TESTS=OFF",
                            f"-DCMAKE_INSTALL_PREFIX={prefix}", f"-DCMAKE_INSTALL_DATADIR={data}"],
                           check=True, capture_output=True, timeout=120)
            subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2)],
                           check=True, capture_output=True, timeout=600)
            subprocess.run(["cmake", "--install", build], check=True, capture_output=True,
                           timeout=120, env={k: v for k, v in os.environ.items() if k != "DESTDIR"})
            for name in kit.PICTURES:
                self.assertTrue(os.path.isfile(os.path.join(data, "kelvora", name)), name)
            self.assertTrue(os.path.isfile(
                os.path.join(prefix, "share", "applications", self.APP_ID + ".desktop")))
            game = self.start_window(kit.Installed(os.path.join(prefix, "bin", "kelvora"),
                                                   cwd=tempfile.gettempdir()))
            self.assertEqual(len(kit.bricks_standing(game.screenshot())), 12)
            self.assertEqual(game.close(), 0)
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
