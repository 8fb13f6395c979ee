"""The checks that the page passes in every browser engine, as a contract
that each engine's suite runs: the opening picture as the desktop build
draws it, a key that launches the ball, the paddle taken to the edges and
standing after the release, no scroll, the caption's rate in the title and
nothing in the console on a normal load. An engine's suite says how its
browser starts and how a shot of the canvas is taken."""
import os
import time

import kit
from kit import browser
from webbuild import SITE, require


class PageChecks:
    """Mixed into an engine's TestCase; one browser for the class, a fresh
    tab for each test."""

    @classmethod
    def start_browser(cls):
        raise NotImplementedError

    @classmethod
    def site_folder(cls):
        """The folder the suite serves: the built site, unless an engine
        needs a copy of its own."""
        return SITE

    @classmethod
    def setUpClass(cls):
        require(os.path.join(SITE, "index.html"))
        cls.site = browser.Site(cls.site_folder())
        try:
            cls.browser = cls.start_browser()
        except Exception:
            cls.site.stop()
            raise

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

    def test_a_normal_load_logs_nothing(self):
        page = self.open()
        page.key("space")
        self.hold(page, "Right", 0.5)
        time.sleep(0.5)
        self.assertEqual(page.console(), [])
