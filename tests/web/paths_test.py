"""The library built for the browser, run under node, plays the games the
desktop build plays, over many random games."""
import os
import subprocess
import sys
import unittest

from webbuild import WEB_BUILD, require

NATIVE_PATHS = os.environ.get("KELVORA_PATHS", "")


class PathsTest(unittest.TestCase):
    """The same launch, the same game: the library built for the browser
    plays the games the desktop build plays. The browser's sin, cos and
    atan2 are not glibc's, so a heading may differ in its last bits; that
    must seldom change where the ball goes."""

    GAMES = 300
    FRAMES = 2000

    def paths(self, command):
        out = subprocess.run(command + [str(self.GAMES), str(self.FRAMES)], capture_output=True,
                             text=True, timeout=300, check=True).stdout
        return {int(seed): (path, headings)
                for seed, path, headings in (line.split() for line in out.splitlines())}

    def dump(self, command, seed):
        out = subprocess.run(command + ["--dump", str(seed), str(self.FRAMES)],
                             capture_output=True, text=True, timeout=60, check=True).stdout
        return [line.split() for line in out.splitlines()]

    def test_the_browser_build_plays_the_same_games(self):
        web_paths = os.path.join(WEB_BUILD, "kelvora_paths.js")
        require(NATIVE_PATHS, web_paths)
        native_command = [NATIVE_PATHS]
        web_command = ["node", web_paths]
        native = self.paths(native_command)
        web = self.paths(web_command)
        self.assertEqual(sorted(native), sorted(web))
        self.assertEqual(len(native), self.GAMES)
        diverged = sorted(s for s in native if native[s][0] != web[s][0])
        headings = sum(1 for s in native if native[s][1] != web[s][1])
        report = [f"same path in {self.GAMES - len(diverged)} of {self.GAMES} games of "
                  f"{self.FRAMES} frames; headings differ in their last bits in {headings}"]
        for seed in diverged:
            a, b = self.dump(native_command, seed), self.dump(web_command, seed)
            frame = next(n for n, (x, y) in enumerate(zip(a, b), 1) if x[:3] != y[:3])
            report.append(f"game {seed} leaves the desktop's path at frame {frame}")
            # Where the paths part, the arithmetic parted first or then.
            first_heading = next(n for n, (x, y) in enumerate(zip(a, b), 1) if x[3] != y[3])
            self.assertLessEqual(first_heading, frame, f"game {seed}")
        print("\n" + "; ".join(report), file=sys.stderr)
        self.assertLessEqual(len(diverged), self.GAMES // 50, report)


if __name__ == "__main__":
    unittest.main()
