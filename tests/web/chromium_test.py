"""The page in headless Chromium, served from loopback, driven through the
DevTools protocol and read back pixel by pixel: the checks every engine
passes, and those only the DevTools protocol can make (key repeats, broken
sites and what they log, the loading page)."""
import os
import re
import shutil
import tempfile
import time
import unittest

from app_checks import ERROR_PAGE, AppChecks
from first_minute_checks import FirstMinuteChecks
from kit import chromium
from kit.facts import NO_PICTURE, STATUSES
from kit.pages import Site
from page_checks import LONGER, PageChecks
from webbuild import SITE


class ChromiumPageTest(PageChecks, AppChecks, unittest.TestCase):
    LABELS = ("chromium",)
    COST = 150

    @classmethod
    def start_browser(cls):
        return chromium.Chromium()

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

        def replace(name, data):
            def change(folder):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
            return change

        def unlist(picture):
            # The packed pictures' list, in the script, without one of them:
            # the game starts and fails to load it.
            def change(folder):
                path = os.path.join(folder, "index.js")
                with open(path) as f:
                    script = f.read()
                entry = re.search(r'\{"?filename"?:"/' + re.escape(picture) + r'"[^}]*\},?', script)
                self.assertIsNotNone(entry, "no packed list in the script")
                with open(path, "w") as f:
                    f.write(script.replace(entry.group(0), ""))
            return change

        from_file = "browsers do not run it from a file."
        cases = {
            "pictures cut short": (cut("index.data", 200), NO_PICTURE.page),
            "a picture not packed": (unlist("ball.png"), NO_PICTURE.page),
            "pictures missing": (remove("index.data"), "Kelvora stopped: the page could not be loaded."),
            "script missing": (remove("index.js"), "Kelvora stopped: the page could not be loaded."),
            "game missing": (remove("index.wasm"), "Kelvora stopped: the page could not be loaded."),
            "game that does not compile": (replace("index.wasm", ERROR_PAGE),
                                           "Kelvora stopped: the browser could not run it."),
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
                    site = Site(folder)
                    try:
                        page.navigate(site.url)
                        self.assertEqual(self.stopped_line(page), why)
                        # The line tells it; nothing is left uncaught.
                        self.assertEqual([e for e in page.console()
                                          if "exceptionDetails" in e], [])
                    finally:
                        site.stop()
                finally:
                    shutil.rmtree(folder)

    def test_every_exit_status_has_its_own_line(self):
        for status in STATUSES:
            with self.subTest(status=status.code):
                page = self.open_page()
                page.evaluate(f"Module.onExit({status.code})")
                line = page.evaluate("document.getElementById('how').textContent")
                if status.page is None:
                    self.assertTrue(line.startswith("Press any key"), line)
                else:
                    self.assertEqual(line, status.page)

    def test_keys_do_not_scroll_a_page_whose_game_has_not_started(self):
        # The game's script held back, as on a slow network: only the page
        # itself, with its own script and style, is there to keep the keys
        # from scrolling it.
        folder = tempfile.mkdtemp(prefix="kelvora-site-")
        try:
            for name in os.listdir(SITE):
                if name == "index.html" or name.startswith("page"):
                    shutil.copy(os.path.join(SITE, name), folder)
            site = Site(folder)
            try:
                page = self.browser.new_page()
                self.pages.append(page)
                # A page made longer than the window, so that it could scroll.
                page.viewport(800, 500)
                page.navigate(site.url)
                page.wait_for("document.readyState === 'complete'")
                page.evaluate(LONGER)
                self.assertGreater(page.evaluate("document.scrollingElement.scrollHeight"), 500)
                for key in ("Down", "space", "Right"):
                    page.key(key)
                    time.sleep(0.2)
                    self.assertEqual(page.evaluate("[window.scrollX, window.scrollY]"), [0, 0], key)
            finally:
                site.stop()
        finally:
            shutil.rmtree(folder)


class ChromiumFirstMinuteTest(FirstMinuteChecks, unittest.TestCase):
    LABELS = ("chromium",)
    COST = 120

    @classmethod
    def start_browser(cls):
        return chromium.Chromium()


if __name__ == "__main__":
    unittest.main()
