"""The page as an app in Chromium, where the DevTools protocol has touch
and the browser's own view of an app: played on a phone's screen with a
finger, and installable, with the manifest's id, icons and screenshots.
(What every engine passes as an app, the kept build, is in app_checks.)"""
import io
import json
import os
import time
import unittest

from PIL import Image

import kit
import sites
from kit import chromium
from kit.pages import RUNNING
from webbuild import SITE, require


class AppTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require(os.path.join(SITE, "index.html"))
        cls.browser = cls.enterClassContext(chromium.Chromium())

    def setUp(self):
        self.site = sites.Site()
        self.addCleanup(self.site.close)
        self.page = self.browser.new_page()
        self.addCleanup(self.page.close)

    def paddle(self):
        """The paddle's x on the canvas, looked at again while the ball
        hides it."""
        for _ in range(20):
            x = kit.paddle_x(self.page.canvas())
            if x is not None:
                return x
            time.sleep(0.05)
        self.fail("the paddle is not in view")

    def until_still(self, what):
        """The paddle's x once it stands: the same in every reading over a
        second and a half."""
        readings = []

        def still():
            readings.append((time.time(), self.paddle()))
            recent = {x for t, x in readings if t > time.time() - 1.5}
            return readings[0][0] < time.time() - 1.5 and len(recent) == 1
        kit.until(still, interval=0.3, what=f"{what}: the paddle at rest")
        return readings[-1][1]

    def test_on_a_phone_the_game_fits_and_a_finger_plays_it(self):
        page = self.page
        page.phone(390, 844)
        page.navigate(self.site.url)
        page.wait_for(RUNNING, kit.PATIENCE)
        x, y, w, h = page.evaluate("(() => { const r = document.getElementById('canvas')"
                                   ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        # All of it on the screen, scaled as a whole, and nothing to scroll to.
        self.assertEqual((x, w, round(h)), (0, 390, 520))
        self.assertLessEqual(y + h, 844)
        self.assertEqual(page.evaluate("document.scrollingElement.scrollWidth"), 390)
        self.assertIn("Tap", page.evaluate("document.getElementById('how').textContent"))
        kit.until(lambda: kit.paddle_x(page.canvas()) is not None, what="the opening picture")
        self.assertEqual(kit.ball_centre(page.canvas()), kit.BALL_START)
        right, left, middle = (x + w * 0.9, y + h * 0.6), (x + w * 0.1, y + h * 0.6), y + h * 0.6

        # A tap held a while on the right half launches the ball, and that
        # finger steers nothing.
        page.touch("touchStart", (right[0], right[1], 1))
        time.sleep(0.4)
        page.touch("touchEnd")
        kit.until(lambda: kit.ball_centre(page.canvas()) != kit.BALL_START, what="the launch")
        self.assertEqual(self.until_still("a held launching tap"), kit.PADDLE_START,
                         "the launching finger steered")

        # A finger held on either half steers to that side, as far as the
        # edge, and lifting it stops the paddle.
        for (fx, fy), edge in ((right, kit.RIGHT_EDGE), (left, kit.LEFT_EDGE)):
            page.touch("touchStart", (fx, fy, 2))
            kit.until(lambda: self.paddle() == edge, what=f"the paddle at {edge}")
            page.touch("touchEnd")
            time.sleep(0.2)
            self.assertEqual(self.paddle(), edge)

        # A finger that slides from the left half across the middle steers
        # to the right from there on, and lifting it stops the paddle.
        page.touch("touchStart", (left[0], left[1], 3))
        time.sleep(0.3)
        self.assertEqual(self.paddle(), kit.LEFT_EDGE)
        for step in range(1, 6):
            page.touch("touchMove", (left[0] + (right[0] - left[0]) * step / 5, middle, 3))
        kit.until(lambda: self.paddle() >= 20, what="the slide to the right half steering")
        page.touch("touchEnd")
        slid = self.until_still("a slide and a lift")
        self.assertTrue(kit.LEFT_EDGE < slid < kit.RIGHT_EDGE, slid)
        time.sleep(0.5)
        self.assertEqual(self.paddle(), slid, "the paddle goes on after the finger is up")

        # A touch the browser cancels lets go as a lift does.
        page.touch("touchStart", (right[0], right[1], 4))
        kit.until(lambda: self.paddle() >= slid + 10, what="the paddle steered again")
        page.touch("touchCancel")
        stopped = self.until_still("a cancelled touch")
        self.assertTrue(slid < stopped < kit.RIGHT_EDGE, f"the paddle ran on after the cancel: {stopped}")
        time.sleep(0.5)
        self.assertEqual(self.paddle(), stopped, "the paddle goes on after the cancel")

    def test_installs_as_an_app_with_its_id_icons_and_screenshots(self):
        page = self.page
        page.viewport(800, 800)
        page.navigate(self.site.url)
        page.wait_for(RUNNING, kit.PATIENCE)
        self.assertEqual(page.send("Page.getInstallabilityErrors")["installabilityErrors"], [])
        self.assertEqual(page.send("Page.getAppManifest").get("errors"), [])
        # The id stays the app's wherever its start page moves.
        self.assertEqual(page.send("Page.getAppId")["appId"], self.site.url + "kelvora")

        with open(self.site.path("manifest.json")) as f:
            manifest = json.load(f)
        named = [(each, "icon") for each in manifest["icons"]] + \
            [(each, "screenshot") for each in manifest["screenshots"]]
        for each, kind in named:
            with self.subTest(each["src"]):
                picture = Image.open(io.BytesIO(self.site.read(each["src"])))
                self.assertEqual("%dx%d" % picture.size, each["sizes"])
                self.assertEqual(Image.MIME[picture.format], each["type"])
        # A launcher crops a maskable icon to a circle and fills what is
        # transparent: the maskable one is opaque to its corners.
        masked = [each for each in manifest["icons"] if each.get("purpose") == "maskable"]
        self.assertEqual(len(masked), 1)
        icon = Image.open(io.BytesIO(self.site.read(masked[0]["src"]))).convert("RGBA")
        self.assertEqual(icon.getextrema()[3], (255, 255), "the maskable icon is see-through")
        # The install dialogue shows a phone's screenshot and a desktop's.
        self.assertEqual(sorted(s["form_factor"] for s in manifest["screenshots"]),
                         ["narrow", "wide"])


if __name__ == "__main__":
    unittest.main()
