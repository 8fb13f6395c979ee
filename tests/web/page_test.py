"""The browser build, tested as a player meets it: the page in headless
Chromium, served from loopback, driven through the DevTools protocol and
read back pixel by pixel."""
import os
import re
import shutil
import tempfile
import time
import unittest

import kit
from kit import browser
from webbuild import SITE, require


class PageTest(unittest.TestCase):
    """The page in headless Chromium: one browser for the class, a fresh tab
    for each test."""

    @classmethod
    def setUpClass(cls):
        require(os.path.join(SITE, "index.html"))
        cls.site = browser.Site(SITE)
        cls.browser = browser.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.stop()
        cls.site.stop()

    def setUp(self):
        self.pages = []

    def tearDown(self):
        for page in self.pages:
            page.close()

    def open(self, width=800, height=800, site=None):
        """A new tab with the game loaded and waiting for its launch."""
        page = self.browser.new_page()
        self.pages.append(page)
        page.viewport(width, height)
        page.navigate((site or self.site).url)
        page.wait_for("typeof Module === 'object' && Module.calledRun === true")
        rect = page.evaluate("(() => { const r = document.getElementById('canvas')"
                             ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        self.assertEqual(rect[2:], [480, 640])
        page.canvas = rect
        time.sleep(0.3)  # the opening picture is drawn right after the start
        return page

    def shot(self, page):
        # Off whole pixels the screenshot would be resampled.
        self.assertTrue(all(float(v).is_integer() for v in page.canvas),
                        f"canvas off whole pixels: {page.canvas}")
        return page.screenshot(tuple(int(v) for v in page.canvas))

    def title(self, page):
        # document.title folds runs of spaces; the title element keeps them.
        return page.evaluate("document.querySelector('title').textContent")

    def assert_no_cyan(self, shot):
        self.assertEqual(kit.cyan_pixels(shot), 0,
                         "a cyan pixel is drawn: the colour key does not work")

    def test_opening_picture_is_the_desktop_builds(self):
        game_path = os.environ.get("KELVORA_GAME", "")
        require(game_path)
        with kit.running(kit.Built(game_path)) as game:
            desktop = game.screenshot()
            self.assertEqual(game.close(), 0)
        page = self.open()
        self.assertEqual(self.title(page), kit.CAPTION)
        web = self.shot(page)
        self.assert_no_cyan(web)
        first, count = kit.differing(web, desktop)
        self.assertEqual(first, [], f"{count} pixels differ from the desktop's")

    def test_a_key_launches_the_ball_and_its_corners_stay_undrawn(self):
        page = self.open()
        ball = kit.picture("ball.png")
        self.assertEqual(kit.ball_centre(self.shot(page), ball), (240, 570))
        page.key("a")
        seen = []
        for _ in range(4):
            time.sleep(0.25)
            shot = self.shot(page)
            self.assert_no_cyan(shot)
            seen.append(kit.ball_centre(shot, ball))
        flying = [c for c in seen if c is not None]
        self.assertTrue(flying, "the ball is nowhere to be seen")
        self.assertLess(flying[0][1], 570, "the ball did not go up")
        self.assertGreater(len(set(flying)), 1, f"the ball stands still: {seen}")
        self.assertEqual(kit.paddle_x(self.shot(page)), 190, "a letter moved the paddle")

    def hold(self, page, key, seconds):
        """Holds a key as a keyboard does: a press, then repeated presses
        marked as repeats, then the release."""
        page.keydown(key)
        end = time.time() + seconds
        while time.time() < end:
            time.sleep(0.03)
            page.keydown(key, repeat=True)
        page.keyup(key)

    def paddle(self, page):
        return kit.paddle_x(self.shot(page))

    def test_arrows_take_the_paddle_to_the_edges_and_no_further(self):
        page = self.open()
        # A short hold launches the ball and moves the paddle; once the
        # arrow is up the paddle stands, however many repeats came.
        self.hold(page, "Right", 0.3)
        time.sleep(0.1)
        stopped = self.paddle(page)
        self.assertIsNotNone(stopped)
        self.assertTrue(190 < stopped < 380, stopped)
        time.sleep(0.4)
        self.assertEqual(self.paddle(page), stopped, "the paddle goes on after the release")
        self.hold(page, "Right", 1.5)
        self.assertEqual(self.paddle(page), 380)
        time.sleep(0.3)
        self.assertEqual(self.paddle(page), 380)
        self.hold(page, "Left", 2.2)
        self.assertEqual(self.paddle(page), 0)
        time.sleep(0.3)
        self.assertEqual(self.paddle(page), 0)

    def test_arrows_whose_press_the_game_missed_leave_no_drift(self):
        """A release the game never saw pressed, or one that follows the
        page losing the focus and getting it back: once the arrow is up, the
        paddle stands wherever it is."""
        blur = "window.dispatchEvent(new Event('blur'))"
        focus = "window.dispatchEvent(new Event('focus'))"
        cases = {
            "held while the page loses the focus and gets it back":
                (["down", blur, focus, "up"], lambda x: x > 190),
            "a lone release": (["up"], lambda x: x == 190),
        }
        for what, (steps, where) in cases.items():
            with self.subTest(what):
                page = self.open()
                page.key("space")  # the launch: from now on the paddle moves
                time.sleep(0.2)
                for step in steps:
                    if step == "down":
                        page.keydown("Right")
                    elif step == "up":
                        page.keyup("Right")
                    else:
                        page.evaluate(step)
                    time.sleep(0.25)
                first = self.paddle(page)
                time.sleep(0.6)
                self.assertEqual(self.paddle(page), first, "the paddle runs with no key held")
                self.assertTrue(where(first), first)

    def test_keys_do_not_scroll_the_page(self):
        # A window lower than the page, so that it could scroll.
        page = self.open(800, 500)
        self.assertGreater(page.evaluate("document.scrollingElement.scrollHeight"), 500)
        for key in ("space", "Right", "Left"):
            page.key(key)
            self.hold(page, key, 0.2)
        time.sleep(0.2)
        self.assertEqual(page.evaluate("[window.scrollX, window.scrollY]"), [0, 0])

    def test_title_follows_the_caption_with_the_frame_rate(self):
        page = self.open()
        self.assertEqual(self.title(page), kit.CAPTION)
        page.key("space")
        time.sleep(3.2)
        text = self.title(page)
        match = kit.CAPTION_PATTERN.fullmatch(text)
        self.assertIsNotNone(match, text)
        self.assertTrue(45 <= float(match.group(1)) <= 50, text)

    def stopped_line(self, page):
        # Until the page has loaded there is no line to read.
        return page.wait_for("(e => e && e.textContent.startsWith('Kelvora stopped') && "
                             "e.textContent)(document.getElementById('how'))", 20)

    def test_a_site_that_is_broken_says_so_on_the_page(self):
        def cut(name, size):
            def change(folder):
                with open(os.path.join(folder, name), "r+b") as f:
                    f.truncate(size)
            return change

        def remove(name):
            return lambda folder: os.remove(os.path.join(folder, name))

        def unlist(picture):
            # The packed pictures' list, in the script, without one of them:
            # the game starts and fails to load it.
            def change(folder):
                path = os.path.join(folder, "index.js")
                with open(path) as f:
                    script = f.read()
                entry = re.search(r'\{"filename":"/' + re.escape(picture) + r'"[^}]*\},?', script)
                self.assertIsNotNone(entry, "no packed list in the script")
                with open(path, "w") as f:
                    f.write(script.replace(entry.group(0), ""))
            return change

        from_file = "browsers do not run it from a file."
        cases = {
            "pictures cut short": (cut("index.data", 200), kit.NO_PICTURE.page),
            "a picture not packed": (unlist("ball.png"), kit.NO_PICTURE.page),
            "pictures missing": (remove("index.data"), "Kelvora stopped: the page could not be loaded."),
            "script missing": (remove("index.js"), "Kelvora stopped: the page could not be loaded."),
            "game missing": (remove("index.wasm"), "Kelvora stopped: the browser could not run it."),
            "opened from a file": (None, "Kelvora stopped: " + from_file),
        }
        for what, (breaks, why) in cases.items():
            with self.subTest(what):
                folder = tempfile.mkdtemp(prefix="kelvora-site-")
                try:
                    for each in os.listdir(SITE):
                        shutil.copy(os.path.join(SITE, each), folder)
                    page = self.browser.new_page()
                    self.pages.append(page)
                    if breaks is None:
                        page.navigate("file://" + os.path.join(folder, "index.html"))
                        self.assertTrue(self.stopped_line(page).startswith(why))
                        continue
                    breaks(folder)
                    site = browser.Site(folder)
                    try:
                        page.navigate(site.url)
                        self.assertEqual(self.stopped_line(page), why)
                    finally:
                        site.stop()
                finally:
                    shutil.rmtree(folder)

    def test_every_exit_status_has_its_own_line(self):
        for status in kit.STATUSES:
            with self.subTest(status=status.code):
                page = self.open()
                page.evaluate(f"Module.onExit({status.code})")
                line = page.evaluate("document.getElementById('how').textContent")
                if status.page is None:
                    self.assertTrue(line.startswith("Press any key"), line)
                else:
                    self.assertEqual(line, status.page)

    def test_a_normal_load_logs_nothing(self):
        page = self.browser.new_page()
        self.pages.append(page)
        page.send("Log.enable")
        page.viewport(800, 800)
        page.navigate(self.site.url)
        page.wait_for("typeof Module === 'object' && Module.calledRun === true")
        page.key("space")
        self.hold(page, "Right", 0.5)
        time.sleep(0.5)
        page.evaluate("0")  # takes in what the page said meanwhile
        said = [e["params"] for e in page.events
                if e.get("method") in ("Runtime.consoleAPICalled", "Runtime.exceptionThrown",
                                       "Log.entryAdded")]
        self.assertEqual(said, [])

    def test_keys_do_not_scroll_a_page_whose_game_has_not_started(self):
        # The game's script held back, as on a slow network: only the page
        # itself is there to keep the keys from scrolling it.
        folder = tempfile.mkdtemp(prefix="kelvora-site-")
        try:
            shutil.copy(os.path.join(SITE, "index.html"), folder)
            site = browser.Site(folder)
            try:
                page = self.browser.new_page()
                self.pages.append(page)
                # Lower than the page, so that it could scroll.
                page.viewport(800, 500)
                page.navigate(site.url)
                page.wait_for("document.readyState === 'complete'")
                self.assertGreater(page.evaluate("document.scrollingElement.scrollHeight"), 500)
                for key in ("Down", "space", "Right"):
                    page.key(key)
                    time.sleep(0.2)
                    self.assertEqual(page.evaluate("[window.scrollX, window.scrollY]"), [0, 0], key)
            finally:
                site.stop()
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main()
