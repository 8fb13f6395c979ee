"""The Windows release as it is handed out: everything built again from
clean, from another folder, gives the same zip and the same installer;
the program carries its icon and version, the zip holds the staged folder
and its licences, the installer asks for the administrator's rights, and
no text is left with a placeholder in it."""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zipfile

import pefile

from kit.facts import PICTURES, SOURCE
from kit.wine import WindowsBuild
from kit.winfiles import ASM, RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION, resources
from kit.winfiles import ASM_V3 as SECURITY

BUILD = WindowsBuild()
LICENCES = ("SDL-LGPL-2.1.txt", "libpng.txt", "libjpeg-turbo.txt", "zlib.txt")
SDL_OUTPUT = ("stdout.txt", "stderr.txt")
# The identifiers of the versions of Windows that a manifest says a program
# is made for: 7, 8, 8.1, and 10, which 11 shares.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class PackageTest(unittest.TestCase):
    def test_the_program_has_its_icons_and_version(self):
        pe, found = resources(os.path.join(BUILD.folder, "kelvora.exe"))
        for kind, what in ((RT_ICON, "icon"), (RT_GROUP_ICON, "icon group"),
                           (RT_VERSION, "version")):
            self.assertIn(kind, found, f"kelvora.exe has no {what} resource")
        # One icon of each size that the icon file holds.
        self.assertGreaterEqual(len(found[RT_ICON]), 4)
        strings = {k.decode(): v.decode() for info in pe.FileInfo[0] if hasattr(info, "StringTable")
                   for table in info.StringTable for k, v in table.entries.items()}
        self.assertEqual(strings.get("ProductName"), "Kelvora")
        self.assertEqual(strings.get("ProductVersion"), BUILD.version)
        self.assertEqual(strings.get("OriginalFilename"), "kelvora.exe")
        # Its one icon named as SDL's window class loads it, so that the
        # game's window shows it: the first, which Explorer shows.
        self.assertEqual([name for name, _ in found[RT_GROUP_ICON]], ["SDL_APP"])

    def test_the_programs_manifest_names_windows_7_to_11_common_controls_6_and_no_scaling(self):
        _, found = resources(os.path.join(BUILD.folder, "kelvora.exe"))
        self.assertIn(RT_MANIFEST, found, "kelvora.exe has no manifest")
        # Resource 1: the manifest Windows reads as it makes the process.
        self.assertEqual([name for name, _ in found[RT_MANIFEST]], [1])
        manifest = ET.fromstring(found[RT_MANIFEST][0][1])
        self.assertEqual({e.get("Id") for e in manifest.iter(COMPATIBILITY + "supportedOS")},
                         SUPPORTED_OS)
        controls = [e for e in manifest.iter(ASM + "assemblyIdentity")
                    if e.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual([(e.get("version"), e.get("publicKeyToken"), e.get("type"))
                          for e in controls], [("6.0.0.0", "6595b64144ccf1df", "win32")])
        # Unaware of scaling, by both the old setting and the new: Windows
        # scales the 480 by 640 window up on a scaled display.
        self.assertEqual([e.text for e in manifest.iter(SETTINGS_2005 + "dpiAware")], ["false"])
        self.assertEqual([e.text for e in manifest.iter(SETTINGS_2016 + "dpiAwareness")],
                         ["unaware"])
        self.assertEqual([e.get("level") for e in manifest.iter(SECURITY + "requestedExecutionLevel")],
                         ["asInvoker"])
        identity = manifest.find(ASM + "assemblyIdentity")
        self.assertEqual(identity.get("version"), BUILD.version + ".0")

    def test_sdl_says_the_version_it_is_built_from(self):
        [dsc] = [n for n in os.listdir(os.path.join(BUILD.root, "sources"))
                 if n.startswith("libsdl1.2_") and n.endswith(".dsc")]
        # libsdl1.2_1.2.15+dfsg2-8.dsc: upstream 1.2.15, repacked by Debian.
        source = tuple(int(n) for n in re.match(r"libsdl1\.2_(\d+)\.(\d+)\.(\d+)", dsc).groups())
        pe = pefile.PE(os.path.join(BUILD.folder, "SDL.dll"))
        fixed = pe.VS_FIXEDFILEINFO[0]
        for what, high, low in (("file", fixed.FileVersionMS, fixed.FileVersionLS),
                                ("product", fixed.ProductVersionMS, fixed.ProductVersionLS)):
            self.assertEqual((high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF), (*source, 0),
                             f"SDL.dll's {what} version")
        strings = {k.decode(): v.decode() for info in pe.FileInfo[0] if hasattr(info, "StringTable")
                   for table in info.StringTable for k, v in table.entries.items()}
        words = ", ".join(map(str, (*source, 0)))
        self.assertEqual((strings.get("FileVersion"), strings.get("ProductVersion")),
                         (words, words))

    def test_the_installer_asks_for_the_administrators_rights(self):
        _, found = resources(BUILD.setup)
        self.assertIn(RT_MANIFEST, found, "the installer has no manifest")
        manifest = found[RT_MANIFEST][0][1].decode("utf-8", "replace")
        level = re.search(r'requestedExecutionLevel\s+level="(\w+)"', manifest)
        self.assertIsNotNone(level, manifest)
        self.assertEqual(level.group(1), "requireAdministrator")

    def test_the_zip_holds_the_staged_folder_and_the_licences(self):
        # SDL leaves its stdout.txt and stderr.txt where a game stopped from
        # outside ran: the suites play copies of the staged folder, but a
        # player of the build (bench/wine_rate.py) may have played it here.
        staged = sorted("Kelvora/" + os.path.relpath(os.path.join(d, n), BUILD.folder)
                        .replace(os.sep, "/") for d, _, names in os.walk(BUILD.folder)
                        for n in names if d != BUILD.folder or n not in SDL_OUTPUT)
        with zipfile.ZipFile(BUILD.zip) as z:
            self.assertEqual(sorted(z.namelist()), staged)
            for name in staged:
                with open(os.path.join(BUILD.folder, name[len("Kelvora/"):]), "rb") as f:
                    self.assertEqual(z.read(name), f.read(), name)
        for must in ["kelvora.exe", "SDL.dll", "README.txt", "LICENSE.txt", *PICTURES,
                     *("licences/" + n for n in LICENCES)]:
            self.assertIn("Kelvora/" + must, staged)
        for name in LICENCES:
            self.assertGreater(os.path.getsize(os.path.join(BUILD.folder, "licences", name)), 500)

    def test_no_text_keeps_a_placeholder_and_the_readme_names_the_pictures(self):
        for d, _, names in os.walk(BUILD.folder):
            for name in names:
                if name.endswith(".txt"):
                    with open(os.path.join(d, name), encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    self.assertIsNone(re.search(r"@[A-Za-z_]+@", text), name)
        with open(os.path.join(BUILD.folder, "README.txt")) as f:
            readme = f.read()
        for picture in PICTURES:
            self.assertIn(picture, readme)
        self.assertIn(BUILD.version, readme)

    def test_the_programs_carry_no_build_time(self):
        for name in ("kelvora.exe", "SDL.dll"):
            pe = pefile.PE(os.path.join(BUILD.folder, name), fast_load=True)
            self.assertEqual(pe.FILE_HEADER.TimeDateStamp, 0, name)


class ReproducibleTest(unittest.TestCase):
    # Everything built again from clean: the longest of the suites, and on a
    # small machine, where it shares two cores with the rest, longer still.
    COST = 300
    PROCESSORS = 2
    TIMEOUT = 2400
    def test_everything_built_again_from_clean_elsewhere_gives_the_same_zip_and_installer(self):
        """The sources copied to another folder, and scripts/windows.sh run
        there with a cache of its own: the dependencies, the game, the zip
        and the installer all built anew."""
        # Under /var/tmp, whose name sorts after /usr where a home folder's
        # (and so the usual cache's) sorts before it: a build path that
        # reached the program, in the order ld lays out its imports, say,
        # shows here.
        work = tempfile.mkdtemp(prefix="kelvora-again-",
                                dir="/var/tmp" if os.access("/var/tmp", os.W_OK) else None)
        self.addCleanup(shutil.rmtree, work, True)
        source = os.path.join(work, "another-clone")
        shutil.copytree(SOURCE, source, symlinks=True, ignore=shutil.ignore_patterns(
            "build*", ".git", "__pycache__"))
        out = os.path.join(work, "out")
        env = dict(os.environ, KELVORA_WIN_BUILD_DIR=out,
                   KELVORA_CACHE_DIR=os.path.join(work, "cache"))
        started = time.time()
        built = subprocess.run(["bash", os.path.join(source, "scripts", "windows.sh")], env=env,
                               capture_output=True, text=True, timeout=3600)
        self.assertEqual(built.returncode, 0, built.stderr[-3000:])
        print(f"\nbuilt again from clean in {time.time() - started:.0f} s", file=sys.stderr)
        for mine in (BUILD.zip, BUILD.setup):
            again = os.path.join(out, os.path.basename(mine))
            with self.subTest(os.path.basename(mine)):
                if digest(again) != digest(mine) and mine.endswith(".zip"):
                    with zipfile.ZipFile(mine) as a, zipfile.ZipFile(again) as b:
                        differ = [n for n in a.namelist() if n not in b.namelist()
                                  or a.read(n) != b.read(n)]
                    self.fail(f"the zips differ in {differ}")
                self.assertEqual(digest(again), digest(mine))
        print(f"zip {os.path.getsize(BUILD.zip)} bytes, installer {os.path.getsize(BUILD.setup)} "
              "bytes, the same", file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
