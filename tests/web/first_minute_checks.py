"""The checks of what a player meets before and around the game, which each
engine's suite runs in a class of its own: the page while the game loads
(seen, said, and no key or tap counted before the game can take it), a kept
build that heals when the browser's storage loses it, each failure to keep
offline play said on the page, the page under a strict security policy,
offline too, Back and Forward, the page's landmarks and names, and one table
of the first minute's moments: half a file sent, a file trickled, a file
held, each broken site, a finger that launches and slides on, and the
visits that find a new build.

Each test serves a copy of the site at an address of its own."""
import base64
import functools
import hashlib
import os
import re

import sites
from app_checks import (BUILD_MARK, CONTROLLED, ERROR_PAGE, HOW, LINE, NOT_KEPT, READY,
                        WORKER, AppPages)
from kit.checks import BALL_START, PADDLE_START
from kit.drawlog import ball_in, paddle_in
from kit.facts import NO_PICTURE
from kit.pages import RUNNING, DrawLog
from kit.pixels import ball_centre
from webbuild import SITE, require

# The policy the README gives a host: nothing inline, nothing from
# elsewhere. Reports of what it blocks are posted to the test's site.
STRICT_POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
                 "img-src 'self' data:; connect-src 'self'; worker-src 'self'; "
                 "manifest-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
                 "frame-ancestors 'none'")
REPORTS = "/policy-reports"
# Runs only where the page's policy lets inline script run.
INLINE_PROBE = """(() => {
  const s = document.createElement("script");
  s.textContent = "window.kelvoraInlineRan = true";
  document.head.appendChild(s);
  return window.kelvoraInlineRan === true;
})()"""
# What a failed cache write of a browser whose storage is full looks like,
# put at the top of a copy of the worker.
FULL_STORAGE = (b"Cache.prototype.put = function () {\n"
                b"  return Promise.reject(new DOMException('full', 'QuotaExceededError'));\n"
                b"};\n")
EMPTY_STORAGE = """(async () => {
  for (const name of await caches.keys()) await caches.delete(name);
  return true;
})()"""
LOSE_WASM = """(async () => {
  for (const name of await caches.keys()) await (await caches.open(name)).delete("index.wasm");
  return true;
})()"""
# The line's role, the texts in it hidden from screen readers, and all it says.
LOADING_LINE = """(e => [e.getAttribute("role"),
  Array.from(e.querySelectorAll("[aria-hidden=true]"), f => f.textContent),
  e.textContent])(document.getElementById("how"))"""
# The packed pictures' loader telling of bytes as they arrive, as it does
# through Module.setStatus: what the line says at each step, and how many
# times it was placed again (a change of its style or class) meanwhile.
ARRIVING = """(() => {
  const line = document.getElementById("how"), figures = [];
  const placing = new MutationObserver(() => {});
  placing.observe(line, {attributes: true});
  for (const got of [1, 250, 500, 750, 999]) {
    Module.setStatus(`Downloading data... (${got}/1000)`);
    figures.push(line.textContent);
  }
  const placed = placing.takeRecords().length;
  placing.disconnect();
  return [figures, placed];
})()"""
# Where each text of the page stands: the names of the landmarks around it.
TEXTS = """(() => {
  const found = [], walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const landmarks = "main, header, footer, nav, aside, form, section[aria-label], " +
      ["banner", "complementary", "contentinfo", "form", "main", "navigation", "region",
       "search"].map(role => `[role=${role}]`).join(", ");
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim() || node.parentElement.closest("script")) continue;
    const landmark = node.parentElement.closest(landmarks);
    found.push([node.textContent.trim().slice(0, 30), landmark ? landmark.localName : null]);
  }
  return found;
})()"""

# Put into a page's head: every text its line shows and the loading bar's
# share then, by the page's clock (ms): [[when, text, share], ...] in
# window.kelvoraLines. And, once the tab's session says so, the kept build's
# registration answered only when the test lets it (kelvoraLetRegister()).
MOMENTS_HOOK = """<script>
document.addEventListener("DOMContentLoaded", function () {
  var line = document.getElementById("how"), bar = document.getElementById("bar");
  var done = document.getElementById("done");
  function note() {
    var whole = bar.getBoundingClientRect().width - 2;  // within its border
    window.kelvoraLines.push([performance.now(), line.textContent,
                              whole > 0 ? done.getBoundingClientRect().width / whole : null]);
  }
  window.kelvoraLines = [];
  note();
  new MutationObserver(note).observe(line, {childList: true, characterData: true, subtree: true});
});
if (sessionStorage.getItem("kelvoraHoldRegister") && navigator.serviceWorker) {
  var register = navigator.serviceWorker.register;
  var let_ = new Promise(function (resolve) { window.kelvoraLetRegister = resolve; });
  navigator.serviceWorker.register = function () {
    return register.apply(this, arguments).then(function (registration) {
      return let_.then(function () { return registration; });
    });
  };
}
</script>
"""
LINES = "window.kelvoraLines || []"
STILL = "Still loading the game"
STALLED_S = 8
# Each loading percentage said as the page says it.
PERCENT = re.compile(r"(?:Still l|L)oading the game\.\.\. (\d+)%")
LOADING_SHOWN = "getComputedStyle(document.getElementById('loading')).display !== 'none'"


class FirstMinuteChecks(AppPages):
    """Mixed into an engine's TestCase of its own: start_browser() gives the
    engine; BFCACHE says whether it keeps pages for Back and Forward."""

    BFCACHE = True

    @classmethod
    def start_browser(cls):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        require(os.path.join(SITE, "index.html"))
        cls.browser = cls.enterClassContext(cls.start_browser())

    def setUp(self):
        self.pages = []

    def tearDown(self):
        for page in self.pages:
            page.close()

    def tab(self, width=800, height=800):
        page = self.browser.new_page()
        self.pages.append(page)
        page.viewport(width, height)
        return page

    def line(self, page):
        return page.evaluate(LINE)

    def game_place(self, page):
        """The game's place on the page, as the player sees it."""
        rect = page.evaluate("(() => { const r = document.getElementById('canvas')"
                             ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        return page.screenshot(tuple(int(v) for v in rect))

    def test_while_the_game_loads_the_page_says_so_and_counts_no_key(self):
        for held in ("index.wasm", "index.data"):
            with self.subTest(held):
                site = self.app_site()
                release = site.hold(held)
                page = self.tab()
                page.navigate(site.url)
                self.until(lambda: self.line(page).startswith("Loading the game"),
                           "the line says the game loads")
                # A live region, whose loading figure is no news to read out.
                role, hidden, said = self.until(lambda: (lambda found: found[2].endswith("%")
                                                         and found)(page.evaluate(LOADING_LINE)),
                                                "the line gives how much has arrived")
                self.assertEqual([role, hidden], ["status", [said.rsplit(" ", 1)[1]]], said)
                # Its figure follows what arrives without placing the line again.
                figures, placed = page.evaluate(ARRIVING)
                self.assertEqual(len(set(figures)), len(figures), figures)
                self.assertEqual(placed, 0, f"the line placed again for each figure: {figures}")
                # The game's place shows it loading: not one colour.
                shot = self.until(lambda: self.game_place(page), "the game's place shows it loading",
                                  holds=lambda s: len(s.getcolors(1 << 16) or [1, 2]) > 1)
                self.assertGreater(len(shot.getcolors(1 << 16)), 1)
                # A download that stalls is said after a while.
                self.until(lambda: self.line(page).startswith("Still loading the game"),
                           "the line says the game is still loading")
                # A key while it loads reaches no game and counts for nothing.
                page.key("Right")
                page.key("space")
                release.set()
                self.until(lambda: page.evaluate(RUNNING), "the game starts")
                self.until(lambda: self.line(page) == HOW, "the line on how to play",
                           said=lambda: self.line(page))
                log = DrawLog(page)
                self.assertEqual(ball_centre(self.board(page)), BALL_START,
                                 "a key while it loaded launched the ball")
                # The first key after it launches the ball.
                page.key("a")
                frames = self.until(log.frames, "fifty frames of flight", holds=lambda f: len(f) > 50)
                self.assertNotEqual({ball_in(f) for f in frames[1:]}, {BALL_START})
                self.assertEqual({paddle_in(f) for f in frames}, {PADDLE_START},
                                 "a key made while the game loaded steered it")

    def test_a_kept_build_that_loses_files_is_kept_again_and_plays_offline(self):
        for what, lose in (("all of the browser's storage emptied", EMPTY_STORAGE),
                           ("only the wasm lost", LOSE_WASM)):
            with self.subTest(what):
                site = self.app_site()
                page = self.visit(site)
                self.until(lambda: page.evaluate(CONTROLLED), "the worker takes the page")
                self.assert_kept(page, site, "the first visit")
                page.evaluate(lose)
                self.assertNotEqual(self.kept(page), {site.build_id(): site.kept_whole()})
                # The next online visit keeps it again, whole.
                self.visit(site, page)
                self.until(lambda: self.kept(page) == {site.build_id(): site.kept_whole()},
                           f"{what}: the build kept again")
                self.offline(site, page, what)

    def failing_site(self, why):
        """A site on which keeping the build for offline play fails, as each
        of the failures a player can meet."""
        site = self.app_site()
        if why == "storage":
            site.write("service-worker.js", FULL_STORAGE + site.read("service-worker.js"))
        elif why == "worker":
            site.answer("service-worker.js", 200, site.read("service-worker.js"), "text/plain")
        elif why == "changed":
            # A host that writes something of its own into every page.
            page = site.read("index.html").replace(b"</body>", b"<!-- served by a host -->\n</body>")
            site.answer("", 200, page)
            site.answer("index.html", 200, page)
        return site

    def test_each_failure_to_keep_offline_play_is_said_while_the_game_plays(self):
        for why in ("storage", "worker", "changed"):
            with self.subTest(why):
                site = self.failing_site(why)
                page = self.visit(site)
                self.until(lambda: self.line(page) == HOW + " " + NOT_KEPT[why],
                           "the line says why", said=lambda: self.line(page))
                self.assertEqual(self.kept(page), {}, "a build is half kept")
                self.assertFalse(page.evaluate(CONTROLLED))
                self.assert_plays(page, why)

    def test_a_worker_changed_alone_that_fails_to_install_leaves_the_kept_build(self):
        site = self.app_site()
        page = self.visit(site)
        self.until(lambda: page.evaluate(CONTROLLED), "the worker takes the page")
        kept = self.kept(page)
        # A worker changed in its code alone, here by its host, whose install
        # fails as one on a full storage does: the kept build stays whole.
        site.write("service-worker.js", FULL_STORAGE + site.read("service-worker.js"))
        site.forget()
        self.visit(site, page)
        self.until_tried(site, page, "service-worker.js", "the changed worker is tried")
        self.assertFalse(page.evaluate(WORKER)["waiting"])
        self.assertEqual(self.kept(page), kept, "the kept build changed")
        self.offline(site, page, "the kept build")

    def test_under_a_strict_security_policy_it_plays_offline_too(self):
        site = sites.Site(self.PAGE_HOOK)
        self.addCleanup(site.close)
        # What the test brings into the page (the draw log, the engine's
        # own probe), and nothing more, let in.
        digests = " ".join(
            "'sha256-" + base64.b64encode(hashlib.sha256(body.encode()).digest()).decode() + "'"
            for body in sites.inline_scripts(site.hook))
        policy = STRICT_POLICY.replace("script-src 'self'", f"script-src 'self' {digests}")
        site.headers["Content-Security-Policy"] = f"{policy}; report-uri {REPORTS}"
        page = self.visit(site)
        self.until(lambda: self.line(page) == HOW, "the line on how to play",
                   said=lambda: self.line(page))
        self.assert_plays(page, "under the policy")
        self.until(lambda: page.evaluate(CONTROLLED), "the worker takes the page")
        self.assert_kept(page, site, "under the policy")
        # By now whatever the policy blocked in the page's start is reported.
        self.assertEqual(site.posts, [], "the policy blocked something")
        # Then the policy is seen in force, online and offline.
        self.assertFalse(page.evaluate(INLINE_PROBE), "the policy is not in force")
        self.offline(site, page, "under the policy")
        site.stop()
        try:
            self.visit(site, page)
            self.until(lambda: self.line(page) == HOW, "offline: the line on how to play",
                       said=lambda: self.line(page))
            self.assertFalse(page.evaluate(INLINE_PROBE), "offline, the policy is not in force")
        finally:
            site.start()

    def test_back_and_forward_bring_the_page_back_as_it_was(self):
        site = self.app_site()
        site.answer("elsewhere.html", 200, b"<!doctype html><title>Elsewhere</title><p>Elsewhere.")
        page = self.visit(site)
        self.assert_plays(page, "before leaving")
        log = DrawLog(page)
        page.evaluate("window.kelvoraStayed = true")
        for _ in range(2):
            page.navigate(site.url + "elsewhere.html")
            self.until(lambda: page.evaluate("document.title") == "Elsewhere", "the other page")
            page.evaluate("setTimeout(() => history.back()), true")
            self.until(lambda: page.evaluate("document.readyState === 'complete' && "
                                             "document.getElementById('canvas') !== null"),
                       "the game's page again")
            if not self.BFCACHE:
                self.until(lambda: page.evaluate(RUNNING), "the game starts again")
                return
            self.assertTrue(page.evaluate("window.kelvoraStayed === true"),
                            "the page was loaded anew")
            # The game goes on where it was: its log goes on growing, and
            # the ball was never put back to wait on the paddle (in flight it
            # may pass its place there, bouncing off the paddle's middle).
            shown = len(log.frames())
            self.until(lambda: len(log.frames()) > shown + 10, "the game going on")
            balls = [ball_in(f) for f in log.frames()[1:]]
            self.assertNotIn((BALL_START, BALL_START), list(zip(balls, balls[1:])),
                             "the ball was put back on the paddle")
            page.evaluate("setTimeout(() => history.forward()), true")
            self.until(lambda: page.evaluate("document.title") == "Elsewhere", "forward again")
            page.evaluate("setTimeout(() => history.back()), true")
            self.until(lambda: page.evaluate("window.kelvoraStayed === true"), "back again")

    def test_the_page_has_its_landmarks_a_heading_a_description_and_a_named_game(self):
        site = self.app_site()
        page = self.visit(site)
        self.until(lambda: self.line(page) == HOW, "the line on how to play",
                   said=lambda: self.line(page))
        description = page.evaluate(
            "(m => m && m.content)(document.querySelector('meta[name=description]'))")
        self.assertGreater(len(description or ""), 50, description)
        self.assertEqual(page.evaluate("Array.from(document.querySelectorAll('h1'), "
                                       "h => h.textContent)"), ["Kelvora"])
        self.assertEqual([t for t in page.evaluate(TEXTS) if t[1] != "main"], [],
                         "text outside every landmark")
        name = page.evaluate("document.getElementById('canvas').getAttribute('aria-label')")
        self.assertTrue(name and "Kelvora" in name, name)
        self.assertEqual(page.evaluate("document.getElementById('canvas').getAttribute('role')"),
                         "img")

    # The first minute's moments: what a player meets while the game loads
    # (half a file sent, a file trickling in, a file held), on a site that
    # is broken, with a finger, and at a visit that finds a new build.
    # Each moment is a site and what the page must do with it.

    def moments_site(self):
        site = sites.Site(self.PAGE_HOOK + MOMENTS_HOOK)
        self.addCleanup(site.close)
        return site

    def lines(self, page):
        return page.evaluate(LINES)

    def moment_half_sent(self):
        # Half the wasm there and the pictures held: a quarter of the whole,
        # in the line and in the bar alike.
        site = self.moments_site()
        rest = site.hold_after("index.wasm", 0.5)
        pictures = site.hold("index.data")
        page = self.tab()
        page.navigate(site.url)

        # Half of it is the byte before the middle or the middle.
        def quarter():
            for _, text, share in self.lines(page):
                percent = PERCENT.fullmatch(text)
                if percent and int(percent.group(1)) in (24, 25):
                    return int(percent.group(1)), share
        percent, share = self.until(quarter, "the line says a quarter has arrived",
                                    said=lambda: self.line(page))
        self.assertTrue(page.evaluate(LOADING_SHOWN), "the loading bar is not shown")
        self.assertAlmostEqual(share, percent / 100, delta=0.02, msg="the bar is not at a quarter")
        rest.set()
        pictures.set()
        self.until(lambda: page.evaluate(RUNNING), "the game starts")
        self.until(lambda: self.line(page) == HOW, "the line on how to play",
                   said=lambda: self.line(page))
        self.assertFalse(page.evaluate(LOADING_SHOWN), "the loading bar stays over the game")

    def moment_trickled(self):
        # Bytes that keep coming, past the time a stall is said after: the
        # page never says it is still loading.
        site = self.moments_site()
        site.trickle("index.wasm", 14, 1.0)
        page = self.tab()
        page.navigate(site.url)
        self.until(lambda: page.evaluate(RUNNING), "the game starts")
        lines = self.lines(page)
        self.assertGreater(lines[-1][0] - lines[0][0], (STALLED_S + 2) * 1000,
                           "the wasm arrived before a stall could be said")
        self.assertEqual([t for _, t, _ in lines if t.startswith(STILL)], [],
                         "said to be still loading while bytes came")
        for _, text, share in lines:
            percent = PERCENT.fullmatch(text)
            if percent and share is not None:
                self.assertAlmostEqual(share, int(percent.group(1)) / 100, delta=0.02, msg=text)

    def moment_held(self):
        # The pictures held: the stall is said once nothing has come for a
        # while, and not before.
        site = self.moments_site()
        pictures = site.hold("index.data")
        page = self.tab()
        page.navigate(site.url)
        self.until(lambda: any(t.startswith(STILL) for _, t, _ in self.lines(page)),
                   "the line says the game is still loading", timeout=STALLED_S * 5,
                   said=lambda: self.lines(page))
        lines = self.lines(page)
        still = next(k for k, (_, t, _) in enumerate(lines) if t.startswith(STILL))
        waited = (lines[still][0] - lines[still - 1][0]) / 1000
        self.assertGreaterEqual(waited, STALLED_S - 0.1, "the stall said too soon")
        self.assertLessEqual(waited, STALLED_S * 2, "the stall said too late")
        pictures.set()
        self.until(lambda: self.line(page) == HOW, "the line on how to play",
                   said=lambda: self.line(page))

    def moment_broken(self, breaks, why):
        # The failure said in the line, and the loading bar gone from the game.
        site = self.moments_site()
        breaks(site)
        page = self.tab()
        page.navigate(site.url)
        self.until(lambda: self.line(page).startswith("Kelvora stopped"), "the failure said",
                   said=lambda: self.line(page))
        self.assertEqual(self.line(page), why)
        self.assertFalse(page.evaluate(LOADING_SHOWN), "the loading bar stays over the failure")

    def moment_launching_finger_slides(self):
        # The finger that launches the ball, slid across the middle of the
        # game and held there, steers nothing.
        site = self.moments_site()
        page = self.tab()
        page.phone(390, 844)
        page.navigate(site.url)
        self.until(lambda: self.line(page).startswith("Tap"), "the line on how to play",
                   said=lambda: self.line(page))
        log = DrawLog(page)
        x, y, w, h = page.evaluate("(() => { const r = document.getElementById('canvas')"
                                   ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        page.touch("touchStart", (x + w * 0.1, y + h * 0.6, 1))
        for step in range(1, 6):
            page.touch("touchMove", (x + w * (0.1 + 0.16 * step), y + h * 0.6, 1))
        frames = self.until(lambda: (lambda f: len(f) > 30 and f)(log.frames()),
                            "thirty frames with the finger held")
        page.touch("touchEnd")
        self.assertNotEqual({ball_in(f) for f in frames[1:]}, {BALL_START}, "no launch")
        self.assertEqual([k for k in log.keys() if k[2] != " "], [], "the launching finger steered")
        self.assertEqual({paddle_in(f) for f in log.frames()}, {PADDLE_START})

    def kept_site(self):
        """A site whose build is kept, and the tab that kept it."""
        site = self.moments_site()
        page = self.visit(site)
        self.until(lambda: page.evaluate(CONTROLLED), "the worker takes the page")
        return site, page

    def moment_new_build_heard_of_in_play(self):
        # A new build kept beside a game in play, and the next visit's
        # registration answered once that visit's game is in play: the game
        # goes on, and the new build waits for the next game.
        site, page = self.kept_site()
        site.rebuild(2)
        release = site.hold("service-worker.js")
        self.visit(site, page)
        self.assert_plays(page, "the kept build")
        release.set()
        self.until(lambda: self.line(page) == READY and page.evaluate(WORKER)["waiting"],
                   "the new build waits", said=lambda: self.line(page))
        page.evaluate("sessionStorage.setItem('kelvoraHoldRegister', '1'), true")
        self.visit(site, page)
        self.until(lambda: self.line(page) == HOW, "the line on how to play",
                   said=lambda: self.line(page))
        page.evaluate("window.kelvoraStayed = true")
        self.assert_plays(page, "the next visit")
        page.evaluate("kelvoraLetRegister(), true")

        def over():
            if page.evaluate("window.kelvoraStayed !== true"):
                return "started again"
            return self.line(page) == READY and "waits"
        self.assertEqual(self.until(over, "the new build heard of"), "waits",
                         "the game in play was taken away")
        self.assertIsNone(page.evaluate(BUILD_MARK))

    def moment_update_fails(self):
        # A new build that cannot be kept beside a kept one: offline play is
        # still kept, and the line says nothing of it.
        site, page = self.kept_site()
        kept = self.kept(page)
        site.rebuild(2)
        site.answer("index.data", 404, b"<!doctype html><title>404</title>")
        site.forget()
        self.visit(site, page)
        self.until_tried(site, page, "index.data", "the new build is tried")
        self.assert_plays(page, "the kept build")
        self.assertEqual(self.kept(page), kept, "the kept build changed")
        self.assertEqual(self.line(page), HOW, "the page was told offline play is not kept")

    def broken_sites(self):
        """Each way a site can be broken, and what the line says of it."""
        def cut_pictures(site):
            site.write("index.data", site.read("index.data")[:200])
        return {
            "pictures cut short": (cut_pictures, NO_PICTURE.page),
            "pictures missing": (lambda site: site.answer("index.data", 404, b"Not found"),
                                 "Kelvora stopped: the page could not be loaded."),
            "game missing": (lambda site: site.answer("index.wasm", 404, b"Not found"),
                             "Kelvora stopped: the page could not be loaded."),
            "game that does not compile": (
                lambda site: site.answer("index.wasm", 200, ERROR_PAGE, "application/wasm"),
                "Kelvora stopped: the browser could not run it."),
        }

    def test_the_first_minute_s_moments(self):
        moments = {
            "half of a file sent": self.moment_half_sent,
            "a file trickled": self.moment_trickled,
            "a file held": self.moment_held,
            **{f"a broken site: {what}": functools.partial(self.moment_broken, breaks, why)
               for what, (breaks, why) in self.broken_sites().items()},
            "a new build heard of with a game in play": self.moment_new_build_heard_of_in_play,
            "a new build that fails to be kept": self.moment_update_fails,
        }
        if self.browser.TOUCH:
            moments["the launching finger slid across the middle"] = \
                self.moment_launching_finger_slides
        for what, moment in moments.items():
            with self.subTest(what):
                moment()
