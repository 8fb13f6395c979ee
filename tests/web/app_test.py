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

import sites
from kit import chromium
from kit.checks import BALL_START, LEFT_EDGE, PADDLE_START, RIGHT_EDGE
from kit.drawlog import ball_in, paddle_in
from kit.game import PATIENCE, until
from kit.pages import RUNNING, DrawLog
from kit.pixels import ball_centre, paddle_x
from webbuild import SITE, require


class AppTest(unittest.TestCase):
    LABELS = ("chromium",)
    COST = 60

    @classmethod
    def setUpClass(cls):
        require(os.path.join(SITE, "index.html"))
        cls.browser = cls.enterClassContext(chromium.Chromium())

    def setUp(self):
        self.site = sites.Site()
        self.addCleanup(self.site.close)
        self.page = self.browser.new_page()
        self.addCleanup(self.page.close)

    def after_key(self, log, mark, kind, key, count=25):
        """The frames the game drew once it took a key event (kind, key)
        after the first mark key events of the log; there are count of them
        at least."""
        def taken():
            found = [k for k, (_, kind_, key_) in enumerate(log.keys()[mark:])
                     if (kind_, key_) == (kind, key)]
            if not found:
                return None
            shown = log.keys()[mark + found[-1]][0]
            frames = log.frames()
            return len(frames) >= shown + count and frames[shown:]
        return until(taken, what=f"the game taking the {kind} of {key} and drawing on")

    def until_paddle(self, log, test, what):
        """The paddle's x in the last frame drawn, once test(x) holds."""
        return until(lambda: paddle_in(log.frames()[-1]), test, what=what)

    def to_the_edge(self, log, finger, edge, key):
        """A finger held on a half takes the paddle to that edge and stands
        there once lifted."""
        page = self.page
        mark = len(log.keys())
        begun = paddle_in(log.frames()[-1])
        page.touch("touchStart", (*finger, 10))
        moved = self.until_paddle(log, lambda x: x != begun, f"the paddle steered to {edge}")
        self.assertLess(abs(edge - moved), abs(edge - begun), f"the paddle steered away from {edge}")
        self.until_paddle(log, lambda x: x == edge, f"the paddle at {edge}")
        page.touch("touchEnd")
        after = self.after_key(log, mark, "keyup", key)
        self.assertEqual({paddle_in(f) for f in after}, {edge}, "the paddle left the edge")

    def run_and_stop(self, log, start, stop, what):
        """The paddle set running to the right by start(), and stop() once
        the game has moved it 10 pixels: where the game stood it from the
        release on, which is where it was when the game took the release,
        and never further. A release that the game took with the paddle
        already at the right edge, on a machine that made the test late,
        shows nothing: the paddle is taken back and it is tried again."""
        for _ in range(5):
            frames = log.frames()
            begun = paddle_in(frames[-1])
            mark = len(log.keys())
            start()
            self.until_paddle(log, lambda x: x >= begun + 10, f"{what}: the paddle running")
            stop()
            after = self.after_key(log, mark, "keyup", "ArrowRight")
            stood = {paddle_in(f) for f in after}
            self.assertEqual(len(stood), 1, f"{what}: the paddle ran on after it: {sorted(stood)}")
            stood = stood.pop()
            if stood < RIGHT_EDGE:
                self.assertGreater(stood, begun, what)
                return begun, stood
            self.to_the_edge(log, self.left, LEFT_EDGE, "ArrowLeft")
        self.fail(f"{what}: the paddle reached the edge before the game took the release, 5 times")

    def test_on_a_phone_the_game_fits_and_a_finger_plays_it(self):
        page = self.page
        page.phone(390, 844)
        page.navigate(self.site.url)
        page.wait_for(RUNNING, PATIENCE)
        x, y, w, h = page.evaluate("(() => { const r = document.getElementById('canvas')"
                                   ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        # All of it on the screen, scaled as a whole, and nothing to scroll to.
        self.assertEqual((x, w, round(h)), (0, 390, 520))
        self.assertLessEqual(y + h, 844)
        self.assertEqual(page.evaluate("document.scrollingElement.scrollWidth"), 390)
        self.assertIn("Tap", page.evaluate("document.getElementById('how').textContent"))
        until(lambda: paddle_x(page.canvas()) is not None, what="the opening picture")
        self.assertEqual(ball_centre(page.canvas()), BALL_START)
        log = DrawLog(page)
        right, self.left = (x + w * 0.9, y + h * 0.6), (x + w * 0.1, y + h * 0.6)
        middle = y + h * 0.6

        # A tap held a while on the right half launches the ball, and that
        # finger steers nothing.
        page.touch("touchStart", (right[0], right[1], 1))
        time.sleep(0.4)
        page.touch("touchEnd")
        flight = self.after_key(log, 0, "keyup", " ", count=50)
        self.assertNotEqual({ball_in(f) for f in flight}, {BALL_START}, "no launch")
        self.assertEqual({paddle_in(f) for f in log.frames()}, {PADDLE_START},
                         "the launching finger steered")

        # A finger held on either half steers to that side, as far as the
        # edge, and lifting it stops the paddle.
        self.to_the_edge(log, right, RIGHT_EDGE, "ArrowRight")
        self.to_the_edge(log, self.left, LEFT_EDGE, "ArrowLeft")

        # A finger that slides from the left half across the middle steers
        # to the right from there on, and lifting it stops the paddle.
        def slide():
            page.touch("touchStart", (self.left[0], self.left[1], 3))
            for step in range(1, 6):
                page.touch("touchMove", (self.left[0] + (right[0] - self.left[0]) * step / 5,
                                         middle, 3))
        self.run_and_stop(log, slide, lambda: page.touch("touchEnd"), "a slide and a lift")

        # A touch the browser cancels lets go as a lift does.
        self.run_and_stop(log, lambda: page.touch("touchStart", (right[0], right[1], 4)),
                          lambda: page.touch("touchCancel"), "a cancelled touch")

    def canvas_rect(self):
        return self.page.evaluate("(() => { const r = document.getElementById('canvas')"
                                  ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")

    def tap(self, at, finger):
        self.page.touch("touchStart", (at[0], at[1], finger))
        time.sleep(0.4)
        self.page.touch("touchEnd")

    def test_a_tap_while_the_game_loads_counts_for_nothing_and_the_next_only_launches(self):
        page = self.page
        page.phone(390, 844)
        release = self.site.hold("index.data")
        page.navigate(self.site.url)
        # Until the page's document is there, no line.
        line = "(e => e ? e.textContent : '')(document.getElementById('how'))"
        # The line says so, and the page is laid out by its style: the game's
        # place is where it will stay (the page's script shows its parts
        # once it has given them their look).
        styled = "document.adoptedStyleSheets.length > 0 && !document.getElementById('place').hidden"
        until(lambda: page.evaluate(line).startswith("Loading the game")
              and page.evaluate(styled), what="the page laid out, loading")
        x, y, w, h = self.canvas_rect()
        right = (x + w * 0.9, y + h * 0.6)
        # A tap, and a finger put down and held, while the game loads.
        self.tap(right, 1)
        page.touch("touchStart", (right[0], right[1], 2))
        release.set()
        page.wait_for(RUNNING, PATIENCE)
        until(lambda: page.evaluate(line).startswith("Tap"), what="the line on how to play")
        log = DrawLog(page)
        page.touch("touchEnd")
        self.assertEqual(ball_centre(page.canvas()), BALL_START,
                         "a tap while the game loaded launched the ball")
        # The first tap after it launches, and only launches.
        self.tap(right, 3)
        flight = self.after_key(log, 0, "keyup", " ", count=50)
        self.assertNotEqual({ball_in(f) for f in flight}, {BALL_START}, "no launch")
        self.assertEqual({paddle_in(f) for f in log.frames()}, {PADDLE_START},
                         "the launching tap steered")
        self.assertEqual([k for k in log.keys() if k[2] != " "], [], "a finger steered")

    def test_on_its_side_each_half_of_the_game_steers_its_way(self):
        # The game stands in the middle of a wide window: each half is
        # the game's own, not the window's.
        page = self.page
        page.phone(844, 390)
        page.navigate(self.site.url)
        page.wait_for(RUNNING, PATIENCE)
        x, y, w, h = self.canvas_rect()
        self.assertGreater(x + w * 0.3, w / 2, "the game is not off the window's left edge")
        until(lambda: paddle_x(page.canvas()) is not None, what="the opening picture")
        log = DrawLog(page)
        self.tap((x + w / 2, y + h / 2), 1)
        self.after_key(log, 0, "keyup", " ")
        self.to_the_edge(log, (x + w * 0.3, y + h * 0.5), LEFT_EDGE, "ArrowLeft")
        self.to_the_edge(log, (x + w * 0.7, y + h * 0.5), RIGHT_EDGE, "ArrowRight")

    def test_installs_as_an_app_with_its_id_icons_and_screenshots(self):
        page = self.page
        page.viewport(800, 800)
        page.navigate(self.site.url)
        page.wait_for(RUNNING, PATIENCE)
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
