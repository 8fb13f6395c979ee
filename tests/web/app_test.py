"""The page as an app: played on a phone's screen with a finger, installed,
and played again with no network, on the build it last saw."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import kit
from kit import chromium
from kit.pages import RUNNING, Site
from webbuild import SITE, WEB_BUILD, require



class AppTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require(os.path.join(SITE, "index.html"))
        cls.browser = cls.enterClassContext(chromium.Chromium())

    def setUp(self):
        self.pages = []
        self.sites = []
        self.folder = tempfile.mkdtemp(prefix="kelvora-site-")
        for each in os.listdir(SITE):
            shutil.copy(os.path.join(SITE, each), self.folder)

    def tearDown(self):
        for page in self.pages:
            page.close()
        for site in self.sites:
            site.stop()
        shutil.rmtree(self.folder)

    def serve(self, port=0):
        site = Site(self.folder, port)
        self.sites.append(site)
        return site

    def page(self):
        page = self.browser.new_page()
        self.pages.append(page)
        return page

    def paddle(self, page):
        """The paddle's x on the canvas, looked at again while the ball
        hides it."""
        for _ in range(20):
            x = kit.paddle_x(page.canvas())
            if x is not None:
                return x
            time.sleep(0.05)
        self.fail("the paddle is not in view")

    def test_on_a_phone_the_game_fits_and_a_finger_plays_it(self):
        page = self.page()
        page.phone(390, 844)
        page.navigate(self.serve().url)
        page.wait_for(RUNNING)
        x, y, w, h = page.evaluate("(() => { const r = document.getElementById('canvas')"
                                   ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        # All of it on the screen, scaled as a whole, and nothing to scroll to.
        self.assertEqual((x, w, round(h)), (0, 390, 520))
        self.assertLessEqual(y + h, 844)
        self.assertEqual(page.evaluate("document.scrollingElement.scrollWidth"), 390)
        self.assertIn("Tap", page.evaluate("document.getElementById('how').textContent"))
        time.sleep(0.3)
        self.assertEqual(kit.ball_centre(page.canvas()), (240, 570))

        # A tap launches the ball and leaves the paddle where it is.
        page.touch("touchStart", (195, y + h / 2, 1))
        page.touch("touchEnd")
        time.sleep(0.4)
        ball = kit.ball_centre(page.canvas())
        self.assertTrue(ball is None or ball[1] < 570, f"the ball did not go up: {ball}")
        self.assertEqual(self.paddle(page), 190)

        # A finger held on either half steers to that side, and lifting it
        # stops the paddle.
        for where, edge, seconds in ((w * 0.9, 380, 1.5), (w * 0.1, 0, 2.2)):
            page.touch("touchStart", (x + where, y + h * 0.6, 2))
            time.sleep(seconds)
            self.assertEqual(self.paddle(page), edge)
            page.touch("touchEnd")
            time.sleep(0.2)
            self.assertEqual(self.paddle(page), edge)
        page.touch("touchStart", (x + w * 0.9, y + h * 0.6, 3))
        time.sleep(0.3)
        page.touch("touchEnd")
        time.sleep(0.1)
        stopped = self.paddle(page)
        self.assertTrue(0 < stopped < 380, stopped)
        time.sleep(0.5)
        self.assertEqual(self.paddle(page), stopped, "the paddle goes on after the finger is up")

    def test_installs_and_plays_offline_on_the_build_it_last_saw(self):
        site = self.serve()
        page = self.page()
        page.viewport(800, 800)
        page.navigate(site.url)
        page.wait_for(RUNNING)
        errors = page.send("Page.getInstallabilityErrors")["installabilityErrors"]
        self.assertEqual(errors, [])
        page.wait_for("navigator.serviceWorker.controller !== null", 20)

        # The network gone: the page comes back from what the worker kept.
        port = int(site.url.rsplit(":", 1)[1].strip("/"))
        site.stop()
        self.sites.remove(site)
        page.navigate(site.url)
        page.wait_for(RUNNING, 20)
        time.sleep(0.3)
        page.key("space")
        time.sleep(0.4)
        ball = kit.ball_centre(page.canvas())
        self.assertTrue(ball is None or ball[1] < 570, f"the ball did not go up offline: {ball}")

        # A new build on the same address: the next visit runs it, and the
        # old build's files are gone from the cache.
        index = os.path.join(self.folder, "index.html")
        with open(index) as f:
            html = f.read()
        with open(index, "w") as f:
            f.write(html.replace("<title>", '<meta name="kelvora-build" content="2">\n<title>', 1))
        subprocess.run(["cmake", f"-DSITE={self.folder}", "-P",
                        os.path.join(WEB_BUILD, "worker.cmake")], check=True, capture_output=True)
        self.serve(port)
        page.navigate(site.url)
        page.wait_for("document.querySelector('meta[name=kelvora-build]') !== null", 30)
        page.wait_for(RUNNING, 20)
        caches = page.evaluate("caches.keys()")
        self.assertEqual(len([c for c in caches if c.startswith("kelvora-")]), 1, caches)


if __name__ == "__main__":
    unittest.main()
