"""A short scripted session under valgrind."""
import os
import re
import signal
import tempfile
import time
import unittest

from kit.build import build
from kit.cases import WindowTest
from kit.facts import SOURCE
from kit.starts import Built


class ValgrindTest(WindowTest):
    """A short scripted session under valgrind: no invalid read or write, nor
    any other memory error, in the game's own code. (The libraries under it
    have their own: glibc's loader shows a known strncmp false alarm when
    sdl12-compat loads SDL2.)"""

    def test_short_session(self):
        log = tempfile.mktemp(prefix="kelvora-valgrind-", suffix=".log")
        game = self.start(Built(wrap=["valgrind", "--fullpath-after=",
                                      "--log-file=" + log]))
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
        own_code = (os.path.join(SOURCE, "src") + "/", "(in " + build().game + ")")
        blocks = re.split(r"\n==\d+== \n", report)
        ours = [b for b in blocks
                if re.search(r"(Invalid (read|write|free)|uninitialised|Conditional jump|"
                             r"Mismatched free|overlap)", b)
                and any(mark in b for mark in own_code)]
        self.assertEqual(ours, [], "\n\n".join(ours))


if __name__ == "__main__":
    unittest.main()
