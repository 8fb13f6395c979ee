"""The page in headless Firefox ESR, driven through WebDriver BiDi: the
checks every engine passes, with nothing sent beyond loopback."""
import time
import unittest

from app_checks import AppChecks
from first_minute_checks import FirstMinuteChecks
from kit import firefox
from page_checks import PageChecks

# A name that cannot exist (.invalid is reserved for that).
NOWHERE = "kelvora-trap-check.invalid"


class FirefoxEngine:
    """How a Firefox suite starts its browser, and what it holds after
    every test."""

    @classmethod
    def start_browser(cls):
        browser = firefox.Firefox()
        try:
            cls.prove_the_trap(browser)
        except Exception:
            browser.stop()
            raise
        return browser

    @staticmethod
    def prove_the_trap(browser):
        """The trap is trusted only once it has caught a fetch by a page
        to a name that cannot exist: with the profile's proxy switched
        off, that fetch would go to the machine's resolver instead."""
        page = browser.new_page()
        try:
            # Settled once the trap has dropped it (and any retry).
            page.evaluate(f"fetch('http://{NOWHERE}/', {{mode: 'no-cors'}}).then(() => 1, () => 0)")
            deadline = time.time() + 30
            while not any(NOWHERE in seen for seen in browser.connections()):
                if time.time() > deadline:
                    raise AssertionError(f"the trap did not catch a fetch of {NOWHERE}: "
                                         "Firefox's requests may leave loopback")
                time.sleep(0.1)
        finally:
            page.close()
        browser.trap.seen.clear()

    def tearDown(self):
        super().tearDown()
        # Whatever Firefox tried to reach beyond loopback met the trap.
        self.assertEqual(self.browser.connections(), [], "Firefox called out")


class FirefoxPageTest(FirefoxEngine, PageChecks, AppChecks, unittest.TestCase):
    LABELS = ("firefox",)
    COST = 150


class FirefoxFirstMinuteTest(FirefoxEngine, FirstMinuteChecks, unittest.TestCase):
    LABELS = ("firefox",)
    COST = 120

    pass


if __name__ == "__main__":
    unittest.main()
