"""The Windows build under Wine, in a private Xvfb: the game as a player
runs it from the zip's folder and from the installer, held against the
Linux build in the same run; its physics and its picture loading against
the Linux build's; and the zip the same from one build to the next."""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from PIL import Image

from kit import paths, wine
from kit.build import build
from kit.checks import EndingChecks, PictureChecks, PlayChecks, WindowIconChecks
from kit.facts import ASSETS, PICTURES, SOURCE
from kit.pixels import bricks_standing, differing
from kit.starts import Built
from kit.wine import WindowsBuild, Wine

# The Windows build, and in it the build of its tools and unit tests.
WINDOWS = WindowsBuild()
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora"


def write_png16(path, image):
    """An RGB picture as a PNG of 16 bits a channel, which PIL does not write."""
    w, h = image.size
    px = image.load()
    raw = b"".join(b"\0" + b"".join(struct.pack(">HHH", *(c * 257 + (x + y) % 3 for c in px[x, y]))
                                    for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 16, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class WineTest(wine.WineTest):
    NEEDS = ("zip", "setup")


class WinePlayTest(PlayChecks, EndingChecks, WindowIconChecks, WineTest):
    """The checks every platform's game passes. The window shows the
    program's own icon, which SDL's window class takes from its resources,
    at a size of its icon file: what Wine hands on to the X window."""

    def icons(self):
        pictures = {}
        with Image.open(os.path.join(SOURCE, "packaging", "icons", "kelvora.ico")) as ico:
            for size in sorted(ico.info["sizes"]):
                ico.size = size
                ico.load()
                pictures[size] = ico.convert("RGBA")
        return pictures


class WinePicturesTest(PictureChecks, WineTest):
    """The pictures the game cannot use, through the Windows side of the
    video layer."""


class LinuxTest(WineTest):
    """The Windows game held against the Linux build in the same run."""

    def test_opening_window_is_the_linux_builds(self):
        linux = self.start_window(Built())
        expected = linux.screenshot()
        self.assertEqual(linux.close(), 0)
        started = time.time()
        game = self.start_window()
        print(f"\nwindow after {time.time() - started:.2f} s", file=sys.stderr)
        first, count = differing(game.screenshot(), expected)
        self.assertEqual(first, [], f"{count} pixels differ from the Linux build's")
        self.assertEqual(game.close(), 0)


class InstallerTest(WineTest):
    def test_installs_silently_plays_from_its_folder_and_uninstalls_without_a_trace(self):
        before = self.listing()
        status, _, err = self.prefix.run([WINDOWS.setup, "/S"], timeout=120)
        self.assertEqual(status, 0, err)
        installed = self.prefix.drive_c("Program Files", "Kelvora")
        files = sorted(os.path.relpath(os.path.join(d, n), installed)
                       for d, _, names in os.walk(installed) for n in names)
        self.assertEqual(files, sorted(
            ["kelvora.exe", "SDL.dll", "README.txt", "LICENSE.txt", "uninstall.exe"] +
            list(PICTURES) + [os.path.join("licences", n) for n in (
                "SDL-LGPL-2.1.txt", "libpng.txt", "libjpeg-turbo.txt", "zlib.txt")]))
        shortcut = self.prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu",
                                       "Programs", "Kelvora.lnk")
        self.assertTrue(os.path.exists(shortcut), "no Start-menu shortcut")
        _, listed, _ = self.prefix.run(["reg", "query", UNINSTALL_KEY])
        for value in ("DisplayName", "DisplayVersion", "Publisher", "DisplayIcon",
                      "UninstallString"):
            self.assertIn(value, listed)
        self.assertIn(WINDOWS.version, listed)

        game = self.start_window(Wine(self.prefix, installed))
        self.assertEqual(len(bricks_standing(game.screenshot())), 12)
        self.assertEqual(game.close(), 0)

        status, _, err = self.prefix.run([os.path.join(installed, "uninstall.exe"), "/S"])
        self.assertEqual(status, 0, err)
        # The uninstaller runs on from a copy of itself: wait for it.
        deadline = time.time() + 60
        while os.path.exists(installed) and time.time() < deadline:
            time.sleep(0.2)
        self.assertFalse(os.path.exists(installed), os.listdir(installed)
                         if os.path.exists(installed) else "")
        self.assertFalse(os.path.exists(shortcut))
        status, _, _ = self.prefix.run(["reg", "query", UNINSTALL_KEY])
        self.assertNotEqual(status, 0, "the uninstaller's entry is still listed")
        self.assertEqual(self.listing(), before)

    def listing(self):
        """What is in Program Files and the Start menu."""
        found = []
        for top in (self.prefix.drive_c("Program Files"),
                    self.prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu")):
            for d, _, names in os.walk(top):
                found += [os.path.join(d, n) for n in names]
        return sorted(found)


class LibraryTest(WineTest):
    """The library and the picture loader built for Windows, against the
    Linux build's."""

    def tool(self, name):
        """A Windows tool in a folder of its own with SDL.dll beside it."""
        folder = tempfile.mkdtemp(prefix="kelvora-win-tool-")
        self.addCleanup(shutil.rmtree, folder, True)
        tests = WINDOWS.tests
        for path in (os.path.join(tests, name) if os.path.exists(os.path.join(tests, name))
                     else os.path.join(tests, "tests", "tools", name),
                     os.path.join(WINDOWS.folder, "SDL.dll")):
            shutil.copy(path, folder)
        return folder

    def test_the_windows_build_plays_the_same_games(self):
        native_paths = build().paths
        folder = self.tool("kelvora_paths.exe")

        def native(args):
            return subprocess.run([native_paths, *args], capture_output=True, text=True,
                                  timeout=600, check=True).stdout

        def windows(args):
            status, out, err = self.prefix.run(["kelvora_paths.exe", *args], cwd=folder,
                                               timeout=600)
            self.assertEqual(status, 0, err)
            return out
        paths.assert_same_games(self, native, windows, "the Windows build")

    def test_pictures_load_to_the_linux_builds_pixels(self):
        native_probe = build().sprite_probe
        folder = self.tool("kelvora_sprite_probe.exe")
        # Every PNG colour type, with and without transparency, and JPEG
        # baseline, progressive and grey, from one picture of the game's.
        universe = Image.open(os.path.join(ASSETS, "universe.jpg")).convert("RGB")
        small = universe.crop((100, 100, 164, 148))
        rgba = small.convert("RGBA")
        rgba.putalpha(Image.linear_gradient("L").resize(small.size))
        pictures = {
            "rgb.png": (small, {}),
            "rgba.png": (rgba, {}),
            "grey.png": (small.convert("L"), {}),
            "grey-alpha.png": (rgba.convert("LA"), {}),
            "grey-1bit.png": (small.convert("1"), {}),
            "palette.png": (small.convert("P", palette=Image.ADAPTIVE, colors=16), {}),
            "palette-transparent.png": (small.convert("P", palette=Image.ADAPTIVE, colors=16),
                                        {"transparency": 3}),
            "rgb-16bit.png": (None, {}),
            "interlaced.png": (small, {"interlace": 1}),
            "baseline.jpg": (small, {"quality": 90}),
            "progressive.jpg": (small, {"quality": 90, "progressive": True}),
            "grey.jpg": (small.convert("L"), {"quality": 90}),
            "game-background.jpg": (None, {}),
        }
        for name, (image, options) in pictures.items():
            path = os.path.join(folder, name)
            if name == "rgb-16bit.png":
                write_png16(path, small)
            elif name == "game-background.jpg":
                shutil.copy(os.path.join(ASSETS, "universe.jpg"), path)
            else:
                image.save(path, **options)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        for name in pictures:
            with self.subTest(name):
                native = subprocess.run([native_probe, name, "all"], cwd=folder, env=env,
                                        capture_output=True, text=True, timeout=60)
                status, out, err = self.prefix.run(["kelvora_sprite_probe.exe", name, "all"],
                                                   cwd=folder, env={"SDL_VIDEODRIVER": "dummy"})
                self.assertEqual((status, native.returncode), (0, 0), err)
                windows = out.replace("\r", "").splitlines()
                linux = native.stdout.splitlines()
                self.assertEqual(windows[0], linux[0])
                differ = sum(1 for a, b in zip(windows, linux) if a != b)
                self.assertEqual(differ, 0, f"{differ} pixels differ")


class ReproducibleTest(unittest.TestCase):
    def test_a_second_build_gives_the_same_zip(self):
        zip_path = WINDOWS.zip
        work = tempfile.mkdtemp(prefix="kelvora-win-again-")
        try:
            # The game's preset over the cache's own path (builds over other
            # paths need not match), packed below rather than by the build.
            deps = os.path.realpath(os.path.join(WINDOWS.root, "deps"))
            subprocess.run(["cmake", "--preset", "windows", "-B", os.path.join(work, "game"),
                            f"-DKELVORA_WIN_DEPS={deps}", "-DKELVORA_WIN_PACKAGE_DIR=",
                            "-DKELVORA_WIN_SOURCES="],
                           cwd=SOURCE, check=True, capture_output=True, timeout=120)
            subprocess.run(["cmake", "--build", os.path.join(work, "game"), "-j",
                            str(os.cpu_count() or 2)], check=True, capture_output=True,
                           timeout=600)
            sdl = [n for n in os.listdir(os.path.join(WINDOWS.root, "sources")) if n.endswith(".dsc")
                   and n.startswith("libsdl1.2_")][0][:-4].replace("_", " ")
            subprocess.run(["/usr/bin/python3",
                            os.path.join(SOURCE, "packaging", "windows", "package.py"),
                            "--build", os.path.join(work, "game"), "--deps",
                            os.path.join(WINDOWS.root, "deps"), "--sources",
                            os.path.join(WINDOWS.root, "sources"), "--out", work, "--version",
                            WINDOWS.version,
                            "--sdl-source", sdl], check=True, capture_output=True, timeout=120)
            again = os.path.join(work, os.path.basename(zip_path))

            def digest(path):
                with open(path, "rb") as f:
                    return hashlib.sha256(f.read()).hexdigest()
            self.assertEqual(digest(again), digest(zip_path))
            print(f"\nzip {os.path.getsize(zip_path)} bytes, installer "
                  f"{os.path.getsize(WINDOWS.setup)} bytes",
                  file=sys.stderr)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
