"""The page in every browser engine: the checks every platform's game
passes, played on the page (kit.checks.PlayChecks), and the page's own: the
opening picture as the desktop build draws it, key repeats, the whole game
in windows of every shape, the new-game control, no scroll and nothing in
the console on a normal load. An engine's suite says how its browser
starts."""
import json
import os
import time

import sites
from kit.checks import BALL_START, PADDLE_START, FocusChecks, PlayChecks, paddle_at_rest
from kit.drawlog import paddle_in
from kit.facts import CAPTION, NO_FRAME, WIDTH
from kit.game import PATIENCE, running, until
from kit.pages import PAGE_STATE, RUNNING, PageGame
from kit.pixels import ball_centre, brick_places, bricks_standing, differing, paddle_x, picture
from kit.starts import Built
from webbuild import SITE, require

# Makes the page longer than any window, so that it could scroll.
LONGER = "document.body.appendChild(document.createElement('div')).style.height = '3000px'"
# Windows the game must fit whole: a small square, phones upright and on
# their side, low desktop windows.
FIT_SIZES = ((320, 320), (360, 640), (844, 390), (1280, 600), (800, 480))
# Where the game, its new-game control and its line stand in a window, and
# what the window could scroll to; the line None when it is away.
LAYOUT = """(view => {
  const d = view.document, box = e => {
    const r = e.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom];
  };
  const line = d.getElementById("how");
  return {window: [d.documentElement.clientWidth, d.documentElement.clientHeight],
          scroll: [d.scrollingElement.scrollWidth, d.scrollingElement.scrollHeight],
          game: box(d.getElementById("canvas")), control: box(d.getElementById("new-game")),
          version: box(d.getElementById("version")),
          version_whole: d.getElementById("version").scrollWidth <=
                         d.getElementById("version").clientWidth,
          line: line.getClientRects().length ? box(line) : null};
})(VIEW)"""
NEW_GAME = "setTimeout(() => document.getElementById('new-game').click()), true"
FOCUSED = "(e => e ? e.id || e.localName : null)(document.activeElement)"
# The keys a browser needs, each sent to the page as its keyboard would: as
# key, code, the modifiers held. None may have its default action cancelled
# or reach the game.
BROWSER_KEYS = (("Tab", "Tab", {}), ("Tab", "Tab", {"shiftKey": True}), ("F5", "F5", {}),
                ("l", "KeyL", {"ctrlKey": True}), ("Escape", "Escape", {}),
                ("ArrowLeft", "ArrowLeft", {"altKey": True}), ("F11", "F11", {}))
# Each key of BROWSER_KEYS pressed and let go on the page, as events a script
# sends (which any engine takes alike); whether the page or the game
# cancelled each press, by key.
SEND_KEYS = """(keys => keys.map(([key, code, mods]) => {
  const down = new KeyboardEvent("keydown", {key, code, bubbles: true, cancelable: true, ...mods});
  document.body.dispatchEvent(down);
  document.body.dispatchEvent(new KeyboardEvent("keyup", {key, code, bubbles: true, ...mods}));
  return [key, down.defaultPrevented];
}))(KEYS)"""
# Every click on the new-game control counted and kept from the page's own
# listener, which would start a new game.
HELD_CLICKS = """window.kelvoraClicks = 0, window.addEventListener("click", e => {
  if (e.target.id !== "new-game") return;
  window.kelvoraClicks++;
  e.stopPropagation();
}, true), true"""
# The keyboard's focus ring on what holds the focus, and the page's
# background behind it.
FOCUS_RING = """(e => {
  const s = getComputedStyle(e);
  return {visible: e.matches(":focus-visible"), style: s.outlineStyle, width: s.outlineWidth,
          colour: s.outlineColor,
          background: getComputedStyle(document.documentElement).backgroundColor};
})(document.activeElement)"""


def colour(css):
    """An rgb() or rgba() of CSS as (r, g, b), 0 to 255."""
    return tuple(float(v) for v in css[css.index("(") + 1:css.index(")")].split(",")[:3])


def contrast(a, b):
    """The contrast ratio of two colours as WCAG 2.1 gives it."""
    def luminance(rgb):
        c = [v / 255 for v in rgb]
        c = [v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
    light, dark = sorted((luminance(a), luminance(b)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


class PageChecks(PlayChecks, FocusChecks):
    """Mixed into an engine's TestCase; one browser for the class, a fresh
    tab for each test. PAGE_HOOK is what the engine needs in the page."""

    # Room for the whole game at its own size.
    VIEWPORT = (900, 900)
    PAGE_HOOK = ""

    @classmethod
    def start_browser(cls):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        require(os.path.join(SITE, "index.html"))
        cls.site = cls.enterClassContext(sites.Site(cls.PAGE_HOOK))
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
        page.wait_for(RUNNING, PATIENCE)
        return page

    def open(self, width=None, height=None, site=None):
        """A new tab with the game loaded and its opening picture shown."""
        game = PageGame(self.open_page(width, height, site))
        until(lambda: paddle_x(game.screenshot()) is not None,
              what="the opening picture", said=lambda: game.page.evaluate(PAGE_STATE))
        return game

    def play(self, frames=False):
        # A page's game always logs what it draws for the tests.
        return self.open()

    def lose_focus(self, game):
        # As the browser tells a page whose window the player leaves.
        game.page.evaluate("window.dispatchEvent(new Event('blur')), true")

    def regain_focus(self, game):
        game.page.evaluate("window.dispatchEvent(new Event('focus')), true")

    def test_opening_picture_is_the_desktop_builds(self):
        with running(Built()) as game:
            desktop = game.screenshot()
            self.assertEqual(game.close(), 0)
        first, count = differing(self.open().screenshot(), desktop)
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
        board = picture("board.png")
        # The hold launches the ball and moves the paddle, repeats coming
        # until the game has drawn it moved; once the arrow is up the paddle
        # stands, however many repeats came.
        game.page.keydown("Right")

        def moved():
            game.page.keydown("Right", repeat=True)
            return (paddle_in(game.frames()[-1]) or 0) > PADDLE_START
        until(moved, interval=0.03, what="the paddle moved by the held arrow")
        game.page.keyup("Right")
        stopped = paddle_at_rest(game, board)
        self.assertGreater(stopped, PADDLE_START)

    def test_keys_do_not_scroll_the_page(self):
        # The game fits the window: a page made longer than it could scroll.
        page = self.open_page(800, 500)
        page.evaluate(LONGER)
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

    def window_of(self, width, height):
        """A tab whose window shows the page at the size given, its game
        started, and the JavaScript name of that window. An engine whose
        windows cannot take every size shows the page in a frame instead."""
        return self.open_page(width, height), "window"

    def test_the_whole_game_fits_windows_of_every_shape(self):
        """Upright, on its side, small, low: the game, whole and 3:4, is as
        large as the window lets it be (never larger than it is drawn),
        centred, with the new-game control under it; the line is where it
        fits, or away; nothing is cut off or left to scroll to."""
        def inside(box, width, height):
            return box[0] >= -0.5 and box[1] >= -0.5 and box[2] <= width + 0.5 \
                and box[3] <= height + 0.5

        def apart(a, b):
            return a[2] <= b[0] + 0.5 or b[2] <= a[0] + 0.5 or a[3] <= b[1] + 0.5 \
                or b[3] <= a[1] + 0.5

        for width, height in FIT_SIZES:
            with self.subTest(f"{width}x{height}"):
                page, view = self.window_of(width, height)
                layout = page.evaluate(LAYOUT.replace("VIEW", view))
                game, control, line = layout["game"], layout["control"], layout["line"]
                self.assertEqual(layout["window"], [width, height])
                self.assertLessEqual(layout["scroll"], [width, height], "the page scrolls")
                self.assertTrue(inside(game, width, height), f"the game is cut off: {game}")
                w, h = game[2] - game[0], game[3] - game[1]
                self.assertAlmostEqual(w * 4, h * 3, delta=2, msg=f"not 3:4: {w} x {h}")
                # As large as fits with the control under it, which takes
                # no more than 48 pixels of the height.
                self.assertGreaterEqual(w, min(WIDTH, width, (height - 48) * 3 / 4) - 0.5)
                self.assertLessEqual(w, WIDTH)
                self.assertAlmostEqual(game[0], width - game[2], delta=1, msg="not centred")
                self.assertAlmostEqual(game[1], height - control[3], delta=8, msg="not centred")
                self.assertTrue(inside(control, width, height), f"no control: {control}")
                self.assertGreaterEqual(control[1], game[3] - 0.5, "the control is not under it")
                # The version that plays, small, read whole, covering nothing.
                version = layout["version"]
                self.assertTrue(inside(version, width, height), f"the version is cut off: {layout}")
                self.assertTrue(version[2] - version[0] > 40 and version[3] - version[1] > 8
                                and layout["version_whole"], f"the version is not shown: {layout}")
                self.assertTrue(apart(version, game) and apart(version, control),
                                f"the version covers the game or its control: {layout}")
                if line is not None:
                    self.assertTrue(inside(line, width, height), f"the line is cut off: {line}")
                    self.assertTrue(apart(line, game) and apart(line, control)
                                    and apart(line, version),
                                    f"the line covers the game: {layout}")
                # A failure's line is always read, over the game if need be.
                page.evaluate(f"{view}.Module.onExit({NO_FRAME.code}), 0")
                line = page.evaluate(LAYOUT.replace("VIEW", view))["line"]
                self.assertIsNotNone(line, "a failure's line is away")
                self.assertTrue(inside(line, width, height), f"a failure's line is cut off: {line}")

    def resized(self, page, view, width, height):
        """The window of a tab from window_of() made another size."""
        page.viewport(width, height)

    def test_the_line_is_placed_again_when_the_window_changes_shape(self):
        """One page, its window turned and resized from shape to shape: the
        line follows, where it fits or away, never cut off or over the game."""
        page, view = self.window_of(*self.VIEWPORT)
        for width, height in FIT_SIZES + (self.VIEWPORT,):
            with self.subTest(f"{width}x{height}"):
                self.resized(page, view, width, height)
                # The window's own size: a line left outside may add a
                # scroll bar, which the page's size would leave out.
                until(lambda: page.evaluate(f"[{view}.innerWidth, {view}.innerHeight]") ==
                      [width, height], what=f"the window at {width}x{height}")
                # Past the next frame, by when the page has had its resize.
                page.evaluate(f"new Promise(r => {view}.requestAnimationFrame("
                              f"() => {view}.requestAnimationFrame(() => r(true))))")
                layout = page.evaluate(LAYOUT.replace("VIEW", view))
                line, game = layout["line"], layout["game"]
                if line is not None:
                    self.assertTrue(line[0] >= -0.5 and line[1] >= -0.5 and line[2] <= width + 0.5
                                    and line[3] <= height + 0.5, f"the line is cut off: {layout}")
                    for other in (game, layout["version"]):
                        self.assertTrue(line[2] <= other[0] + 0.5 or other[2] <= line[0] + 0.5
                                        or line[3] <= other[1] + 0.5 or other[3] <= line[1] + 0.5,
                                        f"the line covers the game or the version: {layout}")

    def test_the_new_game_control_starts_a_fresh_game(self):
        game = self.open()
        game.key("space")
        until(lambda: ball_centre(game.screenshot()) != BALL_START,
              what="the launch")
        game.page.evaluate("window.kelvoraOldGame = true")
        game.page.evaluate(NEW_GAME)

        # The page starts again: the ball back on the paddle, every brick.
        def again():
            try:
                return game.page.evaluate(f"window.kelvoraOldGame === undefined && {RUNNING}")
            except (RuntimeError, OSError):
                return False  # between the two pages
        until(again, what="the page starting again")
        until(lambda: paddle_x(game.screenshot()) is not None, what="the opening picture",
              said=lambda: game.page.evaluate(PAGE_STATE))
        shot = game.screenshot()
        self.assertEqual(ball_centre(shot), BALL_START)
        self.assertEqual(paddle_x(shot), PADDLE_START)
        self.assertEqual(bricks_standing(shot), brick_places())
        self.assertEqual(game.caption(), CAPTION)

    def tab_to_new_game(self, page):
        """Tab, as often as it takes, until the new-game control has the focus."""
        for _ in range(3):
            if page.evaluate(FOCUSED) == "new-game":
                return
            page.key("Tab")
        if page.evaluate(FOCUSED) != "new-game":
            self.fail(f"Tab does not reach New game: the focus is on {page.evaluate(FOCUSED)}")

    def test_enter_and_space_on_new_game_click_it_and_never_reach_the_game(self):
        game = self.open()
        page = game.page
        # The clicks on the control counted and kept from it, so that the
        # page stays to tell what its game heard.
        page.evaluate(HELD_CLICKS)
        for clicks, key in enumerate(("Enter", "space"), 1):
            with self.subTest(key):
                self.tab_to_new_game(page)
                page.key(key)
                until(lambda: page.evaluate("window.kelvoraClicks") >= clicks,
                      what=f"{key} on New game clicking it")
                # Then a key the game takes, after which it has heard both.
                mark = len(game.keys())
                page.key("a")
                until(lambda: ("keyup", "a") in [(kind, k) for _, kind, k in
                                                 game.keys()[mark:]],
                      what="the game taking the key after it")
        self.assertEqual([k for _, _, k in game.keys() if k != "a"], [],
                         "the game heard a key meant for New game")

    def test_tab_reaches_new_game_enter_starts_one_and_the_arrows_play_before_and_after(self):
        game = self.open()
        page = game.page
        self.tab_to_new_game(page)
        # With the focus on the control, the arrows still play: the right
        # one launches the ball and moves the paddle.
        mark = len(game.keys())
        game.keydown("Right")
        until(lambda: (paddle_in(game.frames()[-1]) or 0) > PADDLE_START,
                  what="the paddle moved by the arrow with the focus on New game")
        game.keyup("Right")
        self.assertNotIn("Tab", [key for _, _, key in game.keys()], "the game took Tab")
        taken = [(kind, key) for _, kind, key in game.keys()[mark:]]
        self.assertIn(("keydown", "ArrowRight"), taken)
        # Enter on the control starts a new game, which the game never hears.
        page.evaluate("window.kelvoraOldGame = true")
        page.key("Enter")

        def again():
            try:
                return page.evaluate(f"window.kelvoraOldGame === undefined && {RUNNING}")
            except (RuntimeError, OSError):
                return False  # between the two pages
        until(again, what="Enter on New game starting a new game")
        until(lambda: paddle_x(page.screenshot(game.canvas)) is not None,
                  what="the opening picture", said=lambda: page.evaluate(PAGE_STATE))
        self.assertEqual(ball_centre(page.screenshot(game.canvas)), BALL_START)
        # And the arrows play the new game.
        fresh = PageGame(page)
        fresh.keydown("Right")
        until(lambda: (paddle_in(fresh.frames()[-1]) or 0) > PADDLE_START,
                  what="the paddle moved by the arrow in the new game")
        fresh.keyup("Right")

    def test_the_keys_the_browser_needs_are_left_to_it(self):
        game = self.open()
        page = game.page
        sent = page.evaluate(SEND_KEYS.replace("KEYS", json.dumps(BROWSER_KEYS)))
        self.assertEqual([key for key, cancelled in sent if cancelled], [],
                         "the page or the game cancelled a key the browser needs")
        # Then a key the game takes, after which it has heard all of them.
        game.key("a")
        until(lambda: ("keyup", "a") in [(kind, key) for _, kind, key in game.keys()],
                  what="the game taking the key after them")
        heard = [key for _, _, key in game.keys()]
        self.assertEqual([key for key in heard if key != "a"], [],
                         "the game took a key the browser needs")

    def test_the_focus_ring_shows_on_the_page(self):
        page = self.open().page
        self.tab_to_new_game(page)
        ring = page.evaluate(FOCUS_RING)
        self.assertTrue(ring["visible"], ring)
        self.assertNotEqual(ring["style"], "none", ring)
        self.assertGreaterEqual(float(ring["width"].rstrip("px")), 2, ring)
        ratio = contrast(colour(ring["colour"]), colour(ring["background"]))
        self.assertGreaterEqual(ratio, 3, f"the focus ring's contrast is {ratio:.2f}: {ring}")

    def test_the_line_is_a_polite_live_region(self):
        page = self.open().page
        region = page.evaluate("(e => [e.getAttribute('role'), e.getAttribute('aria-live')])"
                               "(document.getElementById('how'))")
        self.assertIn(region, (["status", None], ["status", "polite"], [None, "polite"]), region)
        # What it says while the game plays is in it, not hidden from it.
        self.assertEqual(page.evaluate("document.querySelectorAll('#how [aria-hidden]').length"), 0)
