"""The page in every browser engine: the checks every platform's game
passes, played on the page (kit.PlayChecks), and the page's own: the
opening picture as the desktop build draws it, key repeats, no scroll and
nothing in the console on a normal load. An engine's suite says how its
browser starts."""
import os
import time

import kit
from kit.pages import RUNNING, PageGame, Site
from webbuild import SITE, require


class PageChecks(kit.PlayChecks):
    """Mixed into an engine's TestCase; one browser for the class, a fresh
    tab for each test."""

    # Room for the whole game at its own size.
    VIEWPORT = (900, 900)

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
        cls.site = cls.enterClassContext(Site(cls.site_folder()))
        cls.browser = cls.enterClassContext(cls.start_browser())

    def setUp(self):
        self.pages = []

    def tearDown(self):
        for page in self.pages:
            page.close()

    def open_page(self, width=None, height=None, site=None):
        """A new tab with the game's script running."""
        page = self.browser.new_page()
        self.pages.append(page)
        page.viewport(width or self.VIEWPORT[0], height or self.VIEWPORT[1])
        page.navigate((site or self.site).url)
        page.wait_for(RUNNING, kit.PATIENCE)
        return page

    def open(self, width=None, height=None, site=None):
        """A new tab with the game loaded and its opening picture shown."""
        game = PageGame(self.open_page(width, height, site))
        kit.until(lambda: kit.paddle_x(game.screenshot()) is not None,
                  what="the opening picture")
        return game

    def play(self):
        return self.open()

    def test_opening_picture_is_the_desktop_builds(self):
        game_path = os.environ.get("KELVORA_GAME", "")
        require(game_path)
        with kit.running(kit.Built(game_path)) as game:
            desktop = game.screenshot()
            self.assertEqual(game.close(), 0)
        first, count = kit.differing(self.open().screenshot(), desktop)
        self.assertEqual(first, [], f"{count} pixels differ from the desktop's")

    def hold(self, page, key, seconds):
        """Holds a key as a keyboard does: a press, then repeated presses
        marked as repeats (where the engine can send them), then the
        release."""
        page.keydown(key)
        end = time.time() + seconds
        while time.time() < end:
            time.sleep(0.03)
            page.keydown(key, repeat=True)
        page.keyup(key)

    def test_a_held_arrow_with_its_repeats_stands_once_let_go(self):
        game = self.open()
        board = kit.picture("board.png")
        # The hold launches the ball and moves the paddle; once the arrow is
        # up the paddle stands, however many repeats came.
        self.hold(game.page, "Right", 0.3)
        stopped = self.paddle_at_rest(game, board)
        self.assertGreater(stopped, kit.PADDLE_START)

    def test_keys_do_not_scroll_the_page(self):
        # A window lower than the page, so that it could scroll.
        page = self.open_page(800, 500)
        self.assertGreater(page.evaluate("document.scrollingElement.scrollHeight"), 500)
        for key in ("space", "Right", "Left"):
            page.key(key)
            self.hold(page, key, 0.2)
        time.sleep(0.2)
        self.assertEqual(page.evaluate("[window.scrollX, window.scrollY]"), [0, 0])

    def test_a_normal_load_logs_nothing(self):
        game = self.open()
        game.key("space")
        self.hold(game.page, "Right", 0.5)
        time.sleep(0.5)
        self.assertEqual(game.page.console(), [])
