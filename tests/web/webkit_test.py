"""The page in WebKitGTK's MiniBrowser, driven through WebDriver: the checks
every engine passes, on a copy of the site whose page keeps its console."""
import os
import shutil
import tempfile
import unittest

from kit import webkit
from page_checks import PageChecks
from webbuild import SITE


class WebKitPageTest(PageChecks, unittest.TestCase):
    @classmethod
    def site_folder(cls):
        cls.copy = tempfile.mkdtemp(prefix="kelvora-webkit-site-")
        cls.addClassCleanup(shutil.rmtree, cls.copy, True)
        for each in os.listdir(SITE):
            shutil.copy(os.path.join(SITE, each), cls.copy)
        page = os.path.join(cls.copy, "index.html")
        with open(page) as f:
            html = f.read()
        with open(page, "w") as f:
            f.write(html.replace("<head>", "<head>\n" + webkit.CONSOLE_HOOK, 1))
        return cls.copy

    @classmethod
    def start_browser(cls):
        return webkit.WebKit()


if __name__ == "__main__":
    unittest.main()
