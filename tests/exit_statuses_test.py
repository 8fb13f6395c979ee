#!/usr/bin/python3
"""The game's exit statuses are written once, in src/app/exit_statuses.txt,
and the build makes every other copy from it: main returns the table's
names, each place that says the words takes them from the build, and no
other file of the tree holds a status's words, so that they change in one
place. The launcher's, the Windows message box's and the page's lines are
checked as a player meets them by the suites that start the game there.

  tests/exit_statuses_test.py"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kit.build import build  # noqa: E402
from kit.facts import SOURCE, STATUS_TABLE, STATUSES  # noqa: E402

# Each place the build writes the statuses into, and the mark it holds for
# them.
MARKS = (
    ("src/app/main.cpp", '#include "app/exit_status.h"'),
    ("src/platform/windows/start.cpp", '#include "exit_lines.inc"'),
    ("packaging/kelvora-launcher.sh.in", "@KELVORA_LAUNCHER_FAILURES@"),
    ("packaging/kelvora.6.in", "@KELVORA_MAN_STATUSES@"),
    ("cmake/platform/web.cmake", "@KELVORA_PAGE_STOPPED@"),
)
# Prose for people, which tells the statuses in its own words.
PROSE = re.compile(r"(\.md$|^docs/|^debian/changelog$)")


def tree_files():
    """The tree's own files, relative to it: git's list where there is one,
    else every file outside the build folders."""
    if os.path.isdir(os.path.join(SOURCE, ".git")):
        listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z"], check=True,
                                capture_output=True).stdout.decode().split("\0")
        return [name for name in listed if name and os.path.isfile(os.path.join(SOURCE, name))]
    found = []
    for folder, dirs, files in os.walk(SOURCE):
        dirs[:] = [d for d in dirs if d != ".git"
                   and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))]
        found += [os.path.relpath(os.path.join(folder, f), SOURCE) for f in files]
    return found


def joined(text):
    """Text with string literals that go on across lines or side by side
    joined, and every run of spaces one space: a line split to fit the
    page is still the line."""
    text = re.sub(r'"\s*(\\\s*)?\n?\s*L?"', "", text)
    return re.sub(r"\s+", " ", text)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def words(status):
    """What a copy of the status's words would hold."""
    said = [status.manual]
    if status.launcher:
        said += [part.strip() for part in
                 status.launcher[len("kelvora: "):].split("{folder}") if part.strip()]
    if status.page:
        said.append(status.page[len("Kelvora stopped: "):])
    return said


class ExitStatusesTest(unittest.TestCase):
    def test_no_file_but_the_table_holds_a_statuss_words(self):
        table = os.path.relpath(STATUS_TABLE, SOURCE)
        copies = []
        for name in tree_files():
            if name == table or PROSE.search(name):
                continue
            with open(os.path.join(SOURCE, name), "rb") as f:
                data = f.read()
            if b"\0" in data:
                continue
            text = joined(data.decode("utf-8", errors="replace"))
            for status in STATUSES:
                for said in words(status):
                    if said in text:
                        copies.append(f"{name}: {status}: {said!r}")
        self.assertFalse(copies, "written again outside the table: change them there, and make "
                                 "each copy from it (cmake/exit_statuses.cmake):\n"
                                 + "\n".join(copies))

    def test_every_place_that_says_them_takes_them_from_the_build(self):
        for pattern, mark in MARKS:
            with self.subTest(pattern):
                holding = [path for path in glob.glob(os.path.join(SOURCE, pattern))
                           if mark in read(path)]
                self.assertTrue(holding, f"no {pattern} holds {mark}")

    def test_main_returns_the_tables_names_and_no_number(self):
        main = read(os.path.join(SOURCE, "src", "app", "main.cpp"))
        self.assertEqual(re.findall(r"return\s+[-0-9][^;]*;", main), [])
        for status in STATUSES:
            with self.subTest(status):
                self.assertIn(f"return {status.name};", main)

    def test_the_manual_page_tells_each_status_as_the_table_does(self):
        # The page is written as the game is installed.
        game = os.path.join(build().folder, "kelvora")
        if not os.path.exists(game):
            self.skipTest("this build made no game to install (a build of the unit tests alone)")
        with tempfile.TemporaryDirectory(prefix="kelvora-man-") as prefix:
            env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
            subprocess.run(["cmake", "--install", build().folder, "--prefix", prefix], env=env,
                           check=True, capture_output=True, timeout=120)
            page = read(os.path.join(prefix, "share", "man", "man6", "kelvora.6"))
        section = page.split(".SH EXIT STATUS\n", 1)[1]
        for status in STATUSES:
            with self.subTest(status):
                self.assertIn(f".TP\n.B {status.code}\n{status.manual}\n", section)


if __name__ == "__main__":
    unittest.main()
