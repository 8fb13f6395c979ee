#!/usr/bin/python3
"""How the suites find the build they test, and how the build lists them:
the desktop build lists the web suites while the web build beside it may
not have begun, and every suite where it names no such build at all; a
suite run by hand with no build, or with the build it reads not named or
not made, fails and says which; none passes by skipping or by running
nothing. The build under test lists every end-to-end class and unit test
once on each SDL it names.

  tests/build_facts_test.py"""
import collections
import json
import os
import subprocess
import sys
import tempfile
import unittest

TESTS = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
sys.path.insert(0, TESTS)
from kit.build import build  # noqa: E402  (the kit beside this file)
from kit.register import RUNTIME_FOLDER, classes  # noqa: E402


class BuildFactsTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="kelvora-facts-")
        self.addCleanup(scratch.cleanup)
        self.folder = scratch.name
        self.web = os.path.join(self.folder, "web-not-built-yet")

    def facts(self, **facts):
        """A build folder whose facts name what is given."""
        with open(os.path.join(self.folder, "kelvora-tests.json"), "w") as f:
            json.dump({"source": os.path.dirname(TESTS), "build": self.folder, **facts}, f)

    def run_python(self, args, cwd, build):
        env = dict(os.environ, PYTHONPATH=TESTS, PYTHONDONTWRITEBYTECODE="1",
                   KELVORA_BUILD=build)
        return subprocess.run([PYTHON, *args], cwd=cwd, env=env, capture_output=True,
                              text=True, timeout=120)

    def test_the_web_suites_are_listed_before_the_web_build_is_there(self):
        self.facts(web_build=self.web, version="1.0.0")
        listed = os.path.join(self.folder, "python_tests.cmake")
        run = self.run_python(["-m", "kit.register", listed, self.folder, PYTHON, "web:web:600"],
                              TESTS, self.folder)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(listed) as f:
            text = f.read()
        self.assertIn('add_test("web.webkit.WebKitPageTest"', text)
        self.assertIn('add_test("web.paths.PathsTest"', text)

    def test_every_suite_is_listed_where_its_build_is_not_named_and_fails_saying_how(self):
        self.facts(web_build="", windows_build="", arm_build="", version="1.0.0")
        listed = os.path.join(self.folder, "python_tests.cmake")
        run = self.run_python(["-m", "kit.register", listed, self.folder, PYTHON,
                               "web:web:600", "windows:windows:1200", "arm:arm:1200"],
                              TESTS, self.folder)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(listed) as f:
            text = f.read()
        # Each engine's label, as CONTRIBUTING's commands pick one.
        for test, label in (("web.firefox.FirefoxPageTest", "firefox"),
                            ("web.webkit.WebKitPageTest", "webkit"),
                            ("web.chromium.ChromiumPageTest", "chromium"),
                            ("windows.installer.InstalledTest", "windows"),
                            ("arm.play.Arm64PlayTest", "arm")):
            with self.subTest(test):
                line = next((line for line in text.splitlines()
                             if line.startswith(f'set_tests_properties("{test}"')), None)
                self.assertIsNotNone(line, f"{test} is not listed")
                self.assertRegex(line, rf'LABELS "[^"]*\b{label}\b')
        # Run, a test of a build not named fails, saying how to make it.
        for folder, module, said in (
                ("web", "firefox_test", "-DKELVORA_WEB_BUILD_DIR=FOLDER (scripts/web.sh"),
                ("windows", "installer_test", "-DKELVORA_WINDOWS_BUILD_DIR=FOLDER"),
                ("arm", "play_test", "-DKELVORA_ARM_BUILD_DIR=FOLDER")):
            with self.subTest(module):
                ran = self.run_python(["-m", "unittest", module], os.path.join(TESTS, folder),
                                      self.folder)
                self.assertNotEqual(ran.returncode, 0, ran.stderr)
                self.assertIn(said, ran.stderr)

    def test_a_suite_run_by_hand_without_what_it_reads_fails_saying_which(self):
        cases = {
            # (the facts, or None for no build at all; what the suite says)
            "no build": (None, "no build to test"),
            "the web build not made": ({"web_build": self.web}, self.web),
            "the web build not named": ({"web_build": ""}, "names no web build"),
        }
        for what, (facts, said) in cases.items():
            with self.subTest(what):
                if facts is None:
                    build = os.path.join(self.folder, "nothing-here")
                else:
                    self.facts(**facts)
                    build = self.folder
                run = self.run_python(["-m", "unittest", "site_test"],
                                      os.path.join(TESTS, "web"), build)
                self.assertNotEqual(run.returncode, 0, run.stderr)
                self.assertIn(said, run.stderr)
                self.assertNotIn("skipped", run.stderr)


class CompatTest(unittest.TestCase):
    """Where the desktop build looks for sdl12-compat, configured afresh
    with dpkg's answers as given: found in its package's files under this
    build's multiarch folder, and never dropped without a word where it is
    installed or asked for."""

    def configure(self, listed=None, installed=True, asked="AUTO"):
        """The configure's status, errors and the SDLs its facts name, with
        dpkg's own list of the package's files, or the one given."""
        scratch = tempfile.TemporaryDirectory(prefix="kelvora-compat-")
        self.addCleanup(scratch.cleanup)
        stand_ins = os.path.join(scratch.name, "bin")
        os.makedirs(stand_ins)
        status = "installed" if installed else "not-installed"
        files = os.path.join(scratch.name, "files")
        if listed is not None:
            with open(files, "w") as f:
                f.write("".join(line + "\n" for line in listed))
        for name, text in (
                ("dpkg-query", f'[ "$1" = -W ] && printf {status} || exec /usr/bin/dpkg-query "$@"'),
                ("dpkg", f'[ "$1" = -L ] && [ -f {files} ] && exec cat {files}\n'
                         'exec /usr/bin/dpkg "$@"')):
            with open(os.path.join(stand_ins, name), "w") as f:
                f.write(f"#!/bin/sh\n{text}\n")
            os.chmod(os.path.join(stand_ins, name), 0o755)
        folder = os.path.join(scratch.name, "build")
        run = subprocess.run(["cmake", "-S", os.path.dirname(TESTS), "-B", folder,
                              "-DKELVORA_TESTS=ON", f"-DKELVORA_SDL12_COMPAT={asked}"],
                             env=dict(os.environ, PATH=f"{stand_ins}:{os.environ['PATH']}"),
                             capture_output=True, text=True, timeout=300)
        runtimes = None
        if run.returncode == 0:
            with open(os.path.join(folder, "kelvora-tests.json")) as f:
                runtimes = json.load(f)["runtimes"]
        return run.returncode, run.stderr, runtimes

    def test_sdl12_compat_is_found_where_debian_puts_it_or_the_configure_fails(self):
        real = subprocess.run(["dpkg", "-L", "libsdl1.2-compat"], capture_output=True, text=True)
        [library] = [line for line in real.stdout.splitlines()
                     if line.endswith("/libSDL-1.2.so.0")]
        here = os.path.dirname(library)
        multiarch = subprocess.run(["gcc", "-print-multiarch"], capture_output=True,
                                   text=True).stdout.strip()
        # Debian's folder for it: /usr/lib/MULTIARCH/sdl12-compat.
        self.assertEqual(here, f"/usr/lib/{multiarch}/sdl12-compat")
        elsewhere = library.replace(f"/{multiarch}/", "/" + multiarch.split("-")[0] + "/")
        cases = {
            # (dpkg's list or None for its own, installed, asked): the
            # runtimes the facts name, or the words of a failed configure.
            "Debian's own list": ((None, True, "AUTO"), {"sdl12-compat": here}),
            "asked for": ((None, True, "ON"), {"sdl12-compat": here}),
            "left out": ((None, True, "OFF"), {}),
            "not installed": (([], False, "AUTO"), {}),
            "not installed, asked for": (([], False, "ON"), "is not among the files"),
            "its library under the processor's name": (([elsewhere], True, "AUTO"),
                                                       "is not among the files"),
        }
        for what, ((listed, installed, asked), expected) in cases.items():
            with self.subTest(what):
                status, err, runtimes = self.configure(listed, installed, asked)
                if isinstance(expected, dict):
                    self.assertEqual((status, runtimes), (0, expected), err[-2000:])
                else:
                    self.assertNotEqual(status, 0)
                    self.assertIn(expected, err)
                    self.assertIn("-DKELVORA_SDL12_COMPAT=OFF", err)


class RuntimesTest(unittest.TestCase):
    """The build under test (build/, or KELVORA_BUILD) runs every
    end-to-end class and every unit test once as built and once more on
    each other SDL it names (sdl12-compat), through that SDL's folder: a
    runtime dropped from the listing would leave its runs out and pass."""

    def test_every_e2e_class_and_unit_test_is_listed_once_per_runtime(self):
        facts = build()
        runtimes = facts.runtimes
        shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=facts.folder,
                               capture_output=True, text=True, timeout=300)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        tests = json.loads(shown.stdout)["tests"]
        count = collections.Counter(test["name"] for test in tests)
        environment = {test["name"]: [p["value"] for p in test.get("properties", [])
                                      if p["name"] == "ENVIRONMENT"] for test in tests}
        e2e = [f"{RUNTIME_FOLDER}.{module[:-len('_test')]}.{cls.__name__}"
               for module, cls in classes(TESTS, RUNTIME_FOLDER)]
        # GoogleTest's, each run by its program with a filter.
        unit = [test["name"] for test in tests if "@" not in test["name"]
                and any(a.startswith("--gtest_filter=") for a in test.get("command", []))]
        self.assertGreater(len(e2e), 10)
        self.assertGreater(len(unit), 50)
        for name in e2e + unit:
            with self.subTest(name):
                self.assertEqual(count[name], 1)
                for runtime, libs in runtimes.items():
                    self.assertEqual(count[f"{name}@{runtime}"], 1, f"{name}@{runtime}")
                    self.assertIn(f"LD_LIBRARY_PATH={libs}",
                                  sum(environment[f"{name}@{runtime}"], []))
        # What ran on no runtime that the build names.
        self.assertEqual(sorted(n for n in count if "@" in n
                                and n.split("@", 1)[1] not in runtimes), [])


if __name__ == "__main__":
    sys.exit(unittest.main())
