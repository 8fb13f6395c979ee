"""A picture drawn through the web side of the video layer by the rules of
the desktop's: the sprite probe, built for both, draws a small fixture (the
colour key, colours a step from it in one channel each, a half-transparent
pixel) over one colour, loaded twice (the web build's first load takes the
picture as its preload decoded it, a second decodes it anew), and the
browser's canvas must show what the desktop's display holds."""
import os
import subprocess
import unittest

from kit import chromium
from kit.build import build
from kit.facts import SOURCE
from kit.pages import Site
from webbuild import WEB_BUILD, require

FIXTURES = os.path.join(SOURCE, "tests", "fixtures")
COUNT = 8


class PicturesTest(unittest.TestCase):
    LABELS = ("chromium",)

    def native(self):
        out = subprocess.run([build().sprite_probe, "key_and_alpha.png", str(COUNT)], cwd=FIXTURES,
                             env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"),
                             capture_output=True, text=True, timeout=30, check=True).stdout
        return [tuple(int(v) for v in line.split()) for line in out.splitlines()]

    def web(self):
        with Site(os.path.join(WEB_BUILD, "sprite_probe")) as site, \
                chromium.Chromium() as engine:
            page = engine.new_page()
            page.navigate(site.url)
            page.wait_for("typeof Module === 'object' && Module.calledRun === true")
            # The fixture is one row high: the second load's row is the next.
            data = page.evaluate(f"Array.from(Module.canvas.getContext('2d')"
                                 f".getImageData(0, 0, {COUNT}, 2).data)")
            page.close()
        return [tuple(data[i:i + 3]) for i in range(0, len(data), 4)]

    def test_the_browser_keys_and_flattens_a_picture_as_the_desktop_does(self):
        require(os.path.join(WEB_BUILD, "sprite_probe", "index.html"))
        desktop = self.native()
        self.assertEqual(len(desktop), 2 * COUNT)
        # The rules themselves, on the desktop: the key alone is left undrawn,
        # and a half-transparent pixel is drawn opaque; both loads alike.
        self.assertEqual(desktop[:3], [(255, 0, 0), (255, 0, 0), (40, 80, 120)])
        self.assertEqual(desktop[COUNT:], desktop[:COUNT])
        web = self.web()
        self.assertEqual(web[:COUNT], desktop[:COUNT], "the first load")
        self.assertEqual(web[COUNT:], desktop[COUNT:], "the second load")


if __name__ == "__main__":
    unittest.main()
