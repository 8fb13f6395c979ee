"""The built site as files, without a browser: the page names only files of
its own that the worker keeps, with nothing inline, and the worker's build id
follows every input of the kept build."""
import base64
import glob
import html.parser
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from kit.facts import SOURCE
from kit.build import build
import sites
from webbuild import SITE, require


class Names(html.parser.HTMLParser):
    """What a page names (src and href of its elements, by tag), and what it
    holds inline: scripts with a body, style elements and attributes, and
    handlers (on... attributes)."""

    def __init__(self):
        super().__init__()
        self.named, self.inline, self.open_script = [], [], False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ("src", "href"):
            if attrs.get(name):
                self.named.append((tag, attrs.get("rel"), attrs[name]))
        self.inline += [f"{tag} {name}" for name in attrs if name.startswith("on") or name == "style"]
        if tag == "style":
            self.inline.append("style")
        self.open_script = tag == "script"

    def handle_endtag(self, tag):
        self.open_script = False

    def handle_data(self, data):
        if self.open_script and data.strip():
            self.inline.append("script " + data.strip()[:40])


class SiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require(os.path.join(SITE, "index.html"))

    def setUp(self):
        # The site as built, with nothing a test brings.
        self.site = sites.Site(draw_log=False)
        self.addCleanup(self.site.close)
        self.site.stop()  # only its files are read here
        names = Names()
        names.feed(self.site.read("index.html").decode())
        self.names = names

    def test_the_page_names_only_kept_files_of_its_own_and_holds_nothing_inline(self):
        kept = self.site.worker_files()
        self.assertEqual(self.names.inline, [], "inline in the page")
        named = [(tag, rel, address) for tag, rel, address in self.names.named]
        self.assertTrue(named)
        carried = [address for _, _, address in named if address.startswith("data:")]
        for tag, rel, address in named:
            if address in carried:
                continue
            with self.subTest(address):
                self.assertNotIn(":", address, "from elsewhere")
                # Offline, the page finds everything it names.
                self.assertIn(address, kept, f"{tag} {rel or ''} not kept")
        for own in ("page.js", "index.js", "manifest.json"):
            self.assertIn(own, [address for _, _, address in named])
        # The page's icon it carries itself: the game's own.
        icons = [address for tag, rel, address in named if rel == "icon"]
        with open(os.path.join(SOURCE, "packaging", "icons", "kelvora-64.png"), "rb") as f:
            icon = f.read()
        self.assertEqual(icons, ["data:image/png;base64," + base64.b64encode(icon).decode()])
        self.assertEqual(carried, icons, "the page carries more than its icon")
        # The page's script runs before the game's, which reads its Module:
        # the game's is deferred, the page's is not. The page's is the last
        # thing in the page, which it reads back of itself when it runs.
        page = self.site.read("index.html").decode()
        scripts = re.findall(r"<script[^>]*>", page)
        self.assertEqual(scripts, ['<script defer="" src="index.js">', '<script src="page.js">'])
        self.assertTrue(page.endswith('<script src="page.js"></script></body></html>'),
                        page[-80:])

    def test_every_script_of_the_page_and_the_web_side_is_plain_javascript(self):
        # Plain scripts, as a linter or an editor reads them: no
        # preprocessor lines, no code inside strings for the build to paste.
        scripts = glob.glob(os.path.join(SOURCE, "web", "**", "*.js"), recursive=True) + [
            os.path.join(SOURCE, "src", "platform", "web", "sdl_web.js"),
            os.path.join(SOURCE, "tests", "web", "draw_log.js")]
        for script in scripts:
            with self.subTest(os.path.basename(script)):
                checked = subprocess.run(["node", "--check", script], capture_output=True,
                                         text=True)
                self.assertEqual(checked.returncode, 0, checked.stderr)

    def test_the_manifest_names_only_files_of_the_site(self):
        with open(self.site.path("manifest.json")) as f:
            manifest = json.load(f)
        for each in manifest["icons"] + manifest["screenshots"]:
            with self.subTest(each["src"]):
                self.assertTrue(os.path.isfile(self.site.path(each["src"])))

    def test_the_page_and_the_manifest_say_which_version_plays(self):
        # The page's line is what a player copies into a bug report.
        page = self.site.read("index.html").decode()
        said = re.search(r'<small id="version">([^<]*)</small>', page)
        self.assertIsNotNone(said, "the page has no version line")
        self.assertEqual(said.group(1), f"Kelvora {build().version}")
        with open(self.site.path("manifest.json")) as f:
            self.assertEqual(json.load(f)["version"], build().version)

    def test_the_build_id_follows_every_file_and_the_worker_itself(self):
        first = self.site.build_id()
        self.site.write_worker()
        self.assertEqual(self.site.build_id(), first, "the same build, another id")
        folder = tempfile.mkdtemp(prefix="kelvora-worker-")
        self.addCleanup(shutil.rmtree, folder)
        template = os.path.join(folder, "service-worker.js.in")
        with open(os.path.join(SOURCE, "web", "service-worker.js.in"), "rb") as f:
            source = f.read()

        def worker_changed(site):
            # A fix to the worker alone.
            with open(template, "wb") as f:
                f.write(source + b"\n// A fix.\n")
            site.write_worker(template)

        def file_changed(name):
            def change(site):
                site.write(name, site.read(name) + b"\n")
                site.write_worker()
            return change
        changes = {"the worker's own code": worker_changed,
                   **{name: file_changed(name) for name in ("page.js", "index.html")}}
        ids = {first}
        for what, change in changes.items():
            with self.subTest(what):
                site = sites.Site()
                self.addCleanup(site.close)
                change(site)
                self.assertNotIn(site.build_id(), ids, f"{what} changed, the same id")
                ids.add(site.build_id())


if __name__ == "__main__":
    unittest.main()
