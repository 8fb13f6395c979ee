"""The page in WebKitGTK's MiniBrowser, driven through WebDriver: the checks
every engine passes, on copies of the site whose page keeps its console."""
import unittest

from app_checks import AppChecks
from first_minute_checks import FirstMinuteChecks
from kit import webkit
from kit.game import PATIENCE
from kit.pages import RUNNING
from page_checks import PageChecks


class WebKitPageTest(PageChecks, AppChecks, unittest.TestCase):
    LABELS = ("webkit",)
    COST = 150

    PAGE_HOOK = webkit.CONSOLE_HOOK

    @classmethod
    def start_browser(cls):
        return webkit.WebKit()

    def window_of(self, width, height):
        """MiniBrowser's window is no narrower than its toolbar and holds
        it above the page: the page is shown in a frame of the size."""
        self.site.answer("frame.html", 200, (
            '<!doctype html><body style="margin: 0">'
            f'<iframe src="./" width="{width}" height="{height}" style="border: 0; display: block">'
            "</iframe>").encode())
        page = self.browser.new_page()
        self.pages.append(page)
        page.viewport(max(width, 800), max(height, 800))
        page.navigate(self.site.url + "frame.html")
        frame = "document.querySelector('iframe').contentWindow"
        page.wait_for(f"{frame}.document.readyState === 'complete' && "
                      + RUNNING.replace("Module", f"{frame}.Module"), PATIENCE)
        return page, frame

    def resized(self, page, view, width, height):
        page.viewport(max(width, 800), max(height, 800))
        page.evaluate(f"(f => {{ f.width = {width}; f.height = {height}; return true; }})"
                      "(document.querySelector('iframe'))")



class WebKitFirstMinuteTest(FirstMinuteChecks, unittest.TestCase):
    LABELS = ("webkit",)
    COST = 120

    PAGE_HOOK = webkit.CONSOLE_HOOK

    def game_place(self, page):
        # The page's screenshot reads the canvas alone.
        rect = page.evaluate("(() => { const r = document.getElementById('canvas')"
                             ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        return page.shown(tuple(int(v) for v in rect))

    @classmethod
    def start_browser(cls):
        return webkit.WebKit()


if __name__ == "__main__":
    unittest.main()
