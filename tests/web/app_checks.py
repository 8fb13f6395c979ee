"""The checks of the page as an app that keeps its build, which each
engine's suite runs: a first visit fetches each file once and keeps the
build whole, for play with no network; a new build is kept only whole and
as it was built, so that a half-done deploy, an error page or a missing
file leave the kept build in play, offline too, until the whole new build
is there; and a game in play is never taken away by an update, which waits
for the new-game control.

Each test serves a copy of the site at an address of its own, an origin
the browser has never seen."""
import base64
import gzip
import io
import os
import sys

from PIL import Image

import sites
from kit.checks import BALL_START
from kit.game import PATIENCE, until
from kit.pages import PAGE_STATE, RUNNING
from kit.pixels import ball_centre, bricks_standing

CONTROLLED = "navigator.serviceWorker.controller !== null"
LINE = "document.getElementById('how').textContent"
READY = "A new version is ready and starts with the next game."
BUILD_MARK = "(m => m ? m.content : null)(document.querySelector('meta[name=kelvora-build]'))"
# Every kept build, by cache name: each file's address and the SHA-256 of
# what is kept for it.
KEPT = """(async () => {
  const hex = b => Array.from(new Uint8Array(b), x => x.toString(16).padStart(2, "0")).join("");
  const all = {};
  for (const name of await caches.keys()) {
    if (!name.startsWith("kelvora-")) continue;
    const cache = await caches.open(name);
    all[name] = {};
    for (const request of await cache.keys()) {
      const body = await (await cache.match(request)).arrayBuffer();
      all[name][new URL(request.url).pathname] = hex(await crypto.subtle.digest("SHA-256", body));
    }
  }
  return all;
})()"""
WORKER = """navigator.serviceWorker.getRegistration().then(r => r ? {
  installing: !!r.installing, waiting: !!r.waiting, active: !!r.active} : null)"""
# What the page hands the worker on a first visit (the page by its folder).
HANDED_OVER = ("", "index.js", "page.js", "index.wasm")
# The page's hand-over, spoiled on its way to the worker: a byte more.
SPOILED_HOOK = """<script>
(() => {
  const open = CacheStorage.prototype.open;
  CacheStorage.prototype.open = function (name) {
    return open.call(this, name).then(cache => {
      if (name !== "arrived") return cache;
      const put = cache.put.bind(cache);
      cache.put = (key, answer) => answer.arrayBuffer().then(bytes =>
        put(key, new Response(new Blob([bytes, "x"]))));
      return cache;
    });
  };
})();
</script>
"""
# A header the host sends with its page, as the worker kept the page.
KEPT_PAGE_HEADER = """(async () => {
  for (const name of await caches.keys()) {
    if (!name.startsWith("kelvora-")) continue;
    const page = await (await caches.open(name)).match("./");
    return page ? page.headers.get("Referrer-Policy") : null;
  }
  return null;
})()"""
NEW_GAME = "setTimeout(() => document.getElementById('new-game').click()), true"
ERROR_PAGE = b"<!doctype html><title>502</title><p>The server is being updated. Try again soon.</p>"


# The page's line on how to play, with the keyboard; and when offline play
# could not be kept, why, after it.
HOW = "Press any key to launch the ball, and steer the paddle with \u2190 and \u2192."
NOT_KEPT = {"storage": "Offline play is not kept: there is not enough storage for it.",
            "worker": "Offline play is not kept: the host serves its worker wrongly.",
            "changed": "Offline play is not kept: the host changes the game's files.",
            "missing": "Offline play is not kept: the host does not serve all of the game's files."}


class AppPages:
    """What the checks of the page as an app do with a tab, each test with
    a site of its own: self.browser and self.pages are the suite's."""

    PAGE_HOOK = ""

    def app_site(self):
        site = sites.Site(self.PAGE_HOOK)
        self.addCleanup(site.close)
        return site

    def until(self, condition, what, timeout=PATIENCE, said=None, holds=bool):
        """Polls condition() until holds(its value) (the value itself, unless
        holds is given), and gives that value; a page between two
        documents, as when it starts again, has no answer yet. said()
        tells, on a failure, what was there instead."""
        def probe():
            try:
                return condition()
            except (RuntimeError, OSError):
                return None

        def holding(value):
            return value is not None and holds(value)

        def telling():
            try:
                return said()
            except (RuntimeError, OSError) as e:
                return f"no answer: {e}"
        return until(probe, holding, timeout=timeout, interval=0.1, what=what,
                     said=telling if said else None)

    def visit(self, site, page=None):
        """The site opened in a tab, its game started."""
        if page is None:
            page = self.browser.new_page()
            self.pages.append(page)
            page.viewport(800, 800)
        page.navigate(site.url)
        self.until(lambda: page.evaluate(RUNNING), "the game starts")
        return page

    def kept(self, page):
        return page.evaluate(KEPT)

    def until_tried(self, site, page, name, what):
        """Until the worker has asked the site for name and is installing
        nothing: the install that name belongs to has been tried."""
        def tried():
            return site.asked(name) and not page.evaluate(WORKER)["installing"]
        self.until(tried, what)

    def assert_kept(self, page, site, what):
        self.assertEqual(self.kept(page), {site.build_id(): site.kept_whole()}, what)

    def board(self, page):
        url = page.evaluate("document.getElementById('canvas').toDataURL('image/png')")
        return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")

    def assert_plays(self, page, what):
        """A key launches the ball: it leaves the paddle."""
        self.until(lambda: ball_centre(self.board(page)) == BALL_START,
                   f"{what}: the ball waits on the paddle", 20,
                   said=lambda: page.evaluate(PAGE_STATE))
        page.key("space")
        self.until(lambda: ball_centre(self.board(page)) != BALL_START,
                   f"{what}: the ball leaves the paddle", 20)

    def offline(self, site, page, what):
        """The network gone: the page comes back from what was kept, by its
        folder and by its name, and plays; then the network is back."""
        site.stop()
        try:
            self.visit(site, page)
            self.assert_plays(page, what + ", offline")
            page.navigate(site.url + "index.html")
            self.until(lambda: page.evaluate(RUNNING), what + ", offline by the page's name")
        finally:
            site.start()

    def take_up(self, site, page, build):
        """The next visit to a site with a new build: the page starts on it,
        at once if it was kept before the page started; else, once the
        line says it is ready, the visit after starts on it."""
        self.visit(site, page)

        def state():
            if page.evaluate(BUILD_MARK) == build:
                return "started on it"
            return page.evaluate(LINE) == READY and "ready"
        if self.until(state, "the new build is kept") == "ready":
            page.navigate(site.url)
        self.until(lambda: page.evaluate(BUILD_MARK) == build and page.evaluate(RUNNING),
                   "the page starts on the new build")



class AppChecks(AppPages):
    """Mixed into an engine's TestCase beside the page checks, whose
    browser it uses; PAGE_HOOK is what the engine needs in the page."""

    def handing_site(self, hook=""):
        """A site whose page, scripts and wasm no browser's HTTP cache keeps,
        so that the worker has them only from the page, or from the
        network again; with a header of the host's own on its page."""
        site = sites.Site(self.PAGE_HOOK + hook)
        self.addCleanup(site.close)
        for path in ("/", "/index.html") + tuple("/" + name for name in HANDED_OVER[1:]):
            site.file_headers[path] = {"Cache-Control": "no-store"}
        site.file_headers["/"]["Referrer-Policy"] = "no-referrer"
        return site

    def first_visit(self, site):
        """A first visit until the worker takes the page: the build kept whole,
        and how many times each file it keeps, and the worker, was asked for."""
        page = self.visit(site)
        self.until(lambda: page.evaluate(CONTROLLED), "the worker takes the page")
        self.assert_kept(page, site, "the first visit")
        names = ["" if n == "index.html" else n for n in site.worker_files()]
        return page, {name: site.asked(name) for name in names + ["service-worker.js"]}

    def test_a_first_visit_fetches_each_file_once_and_keeps_the_build_whole(self):
        site = self.handing_site()
        page, asked = self.first_visit(site)
        # Once each, whatever the engine's HTTP cache: the worker is handed
        # what the page has. Of the page, it asks the host its headers alone.
        self.assertEqual({n: count for n, count in asked.items() if count != 1}, {},
                         f"files not fetched once each: {asked}")
        self.assertEqual(site.headed(""), 1, "the page's headers")
        self.assertEqual(page.evaluate(KEPT_PAGE_HEADER), "no-referrer",
                         "the page kept without the host's headers")
        plain = sum(len(site.read(n or "index.html")) * c for n, c in asked.items())
        packed = sum(len(gzip.compress(site.read(n or "index.html"), 9)) * c
                     for n, c in asked.items())
        print(f"\nfirst visit: {sum(asked.values())} requests, {plain / 1024:.1f} KiB, "
              f"gzipped {packed / 1024:.1f} KiB", file=sys.stderr)
        self.assertEqual(page.console(), [], "the install said something in the console")
        # Nothing was kept before: the build in play is no new version.
        self.assertEqual(page.evaluate(WORKER), {"installing": False, "waiting": False,
                                                 "active": True})
        self.assertNotEqual(page.evaluate(LINE), READY, "a first visit is told of a new version")
        self.offline(site, page, "the first visit's build")
        self.assert_kept(page, site, "after play offline")

    def test_what_the_page_hands_over_is_kept_only_as_the_build_made_it(self):
        # Each file the page hands over comes to the worker with a byte
        # more: the worker fetches it again, and keeps the build whole.
        site = self.handing_site(SPOILED_HOOK)
        page, asked = self.first_visit(site)
        self.assertEqual({name: asked[name] for name in HANDED_OVER},
                         dict.fromkeys(HANDED_OVER, 2), f"the spoiled files: {asked}")
        self.assertEqual(site.headed(""), 0, "the page's headers asked for a page not taken")
        self.assertEqual(page.evaluate(KEPT_PAGE_HEADER), "no-referrer")
        self.assertEqual(page.console(), [], "the install said something in the console")

    def test_a_new_build_that_arrives_broken_leaves_the_kept_one_in_play(self):
        def old_wasm(site, old):
            site.write("index.wasm", old)

        def error_page(site, old):
            site.answer("index.wasm", 200, ERROR_PAGE)

        def missing(site, old):
            os.remove(site.path("index.data"))

        cases = {
            "a half-done deploy: the new page and worker with the old wasm":
                (old_wasm, "index.wasm"),
            "an error page answered with 200 for the wasm": (error_page, "index.wasm"),
            "a file of the new build missing": (missing, "index.data"),
        }
        for what, (breaks, name) in cases.items():
            with self.subTest(what):
                site = self.app_site()
                page = self.visit(site)
                self.until(lambda: page.evaluate(CONTROLLED), "the worker takes the page")
                kept = self.kept(page)
                first = site.build_id()
                old = site.read("index.wasm")
                new = site.rebuild(2)
                breaks(site, old)
                site.forget()

                # The new worker fetches the broken file, gives up, and
                # leaves nothing of the new build behind.
                self.visit(site, page)

                def tried():
                    worker = page.evaluate(WORKER)
                    return worker["waiting"] or site.asked(name) and not worker["installing"]
                self.until(tried, "the new build is tried")
                self.assertFalse(page.evaluate(WORKER)["waiting"], "the broken build is kept")
                self.assertEqual(self.kept(page), kept, "the kept build changed")
                self.assertIsNone(page.evaluate(BUILD_MARK), "the new page runs")
                self.assertNotEqual(page.evaluate(LINE), READY)
                self.assert_plays(page, "the kept build")
                self.offline(site, page, "the kept build")
                self.assertEqual(self.kept(page), kept, "the kept build changed offline")

                # Once the whole new build is there, it is taken up whole.
                site.answer("index.wasm", None, None)
                for each, data in new.items():
                    site.write(each, data)
                self.assertNotEqual(site.build_id(), first)
                self.take_up(site, page, "2")
                self.assert_kept(page, site, "the whole new build")
                self.assert_plays(page, "the new build")

    def test_a_first_install_that_meets_a_404_keeps_nothing(self):
        site = self.app_site()
        # A file that the worker fetches and the game does not need: the
        # page plays, and only the install meets the 404.
        missing = "manifest.json"
        site.answer(missing, 404, b"<!doctype html><title>404</title><p>Not found.</p>")
        page = self.visit(site)

        def tried():
            log = site.log()
            return ("/service-worker.js" in log and "/" + missing in
                    log[log.index("/service-worker.js"):] and
                    not (page.evaluate(WORKER) or {}).get("installing"))
        self.until(tried, "the install is tried")
        self.assertEqual(self.kept(page), {}, "a build with a 404 in it is kept")
        self.assertFalse(page.evaluate(CONTROLLED))
        self.until(lambda: page.evaluate(LINE).endswith(NOT_KEPT["missing"]), "the line says so")

        # The next visit, with the file back, installs the build whole.
        site.answer(missing, None, None)
        self.visit(site, page)
        self.until(lambda: page.evaluate(CONTROLLED), "the worker takes the page")
        self.assert_kept(page, site, "the next visit")
        self.offline(site, page, "the next visit's build")

    def test_a_game_in_play_keeps_its_board_across_an_update(self):
        site = self.app_site()
        page = self.visit(site)
        self.until(lambda: page.evaluate(CONTROLLED), "the worker takes the page")
        site.rebuild(2)
        # The new worker, as from a slow server, arrives once the game is
        # in play.
        release = site.hold("service-worker.js")
        self.visit(site, page)
        self.assert_plays(page, "the kept build")
        # The ball in flight a while, a brick or two broken where it meets
        # them by then.
        try:
            self.until(lambda: len(bricks_standing(self.board(page))) < 12, "a brick", 10)
        except AssertionError:
            pass
        page.evaluate("window.kelvoraGameInPlay = true")
        standing = bricks_standing(self.board(page))
        release.set()

        def over():
            if page.evaluate("window.kelvoraGameInPlay !== true"):
                return "started again"
            return page.evaluate(LINE) == READY and page.evaluate(WORKER)["waiting"] and "waits"
        self.assertEqual(self.until(over, "the new build is kept"), "waits",
                         "the game in play was taken away")
        self.assertIsNone(page.evaluate(BUILD_MARK))
        shot = self.board(page)
        self.assertLessEqual(set(bricks_standing(shot)), set(standing), "the board is new")
        self.assertNotEqual(ball_centre(shot), BALL_START, "the ball is back on the paddle")

        # The new-game control starts the next game on the new build.
        page.evaluate(NEW_GAME)
        self.until(lambda: page.evaluate(BUILD_MARK) == "2" and page.evaluate(RUNNING),
                   "the new game starts on the new build")
        shot = self.board(page)
        self.assertEqual(len(bricks_standing(shot)), 12)
        self.assertEqual(ball_centre(shot), BALL_START)
        self.assert_kept(page, site, "the new build")
        self.assertEqual(page.console(), [], "the update said something in the console")
