#!/usr/bin/python3
"""How the suites find the build they test, and how the build lists them:
the desktop build lists the web suites while the web build beside it may
not have begun, and a suite run by hand with no build, or with the build
it reads not made, fails and says which; none passes by skipping.

  tests/build_facts_test.py"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TESTS = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"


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


if __name__ == "__main__":
    sys.exit(unittest.main())
