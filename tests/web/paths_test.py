"""The library built for the browser, run under node, plays the games the
desktop build plays, over many random games."""
import os
import subprocess
import unittest

from kit import paths
from kit.build import build
from webbuild import WEB_BUILD, require



def runner(command):
    return lambda args: subprocess.run(command + args, capture_output=True, text=True,
                                       timeout=600, check=True).stdout


class PathsTest(unittest.TestCase):
    def test_the_browser_build_plays_the_same_games(self):
        web_paths = os.path.join(WEB_BUILD, "kelvora_paths.js")
        require(web_paths)
        paths.assert_same_games(self, runner([build().paths]), runner(["node", web_paths]),
                                "the browser's build")


if __name__ == "__main__":
    unittest.main()
