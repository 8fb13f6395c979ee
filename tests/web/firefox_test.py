"""The page in headless Firefox ESR, driven through WebDriver BiDi: the
checks every engine passes, with nothing sent beyond loopback."""
import unittest

from kit import firefox
from page_checks import PageChecks


class FirefoxPageTest(PageChecks, unittest.TestCase):
    @classmethod
    def start_browser(cls):
        return firefox.Firefox()

    def tearDown(self):
        super().tearDown()
        # Whatever Firefox tried to reach beyond loopback met the trap.
        self.assertEqual(self.browser.connections(), [], "Firefox called out")


if __name__ == "__main__":
    unittest.main()
