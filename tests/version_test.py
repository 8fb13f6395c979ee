#!/usr/bin/python3
"""The game's version is written once, in project() of CMakeLists.txt; every
other place that states it is either made from it when the game is built (a
template that holds the build's placeholder) or written by hand and held to
it here, in one table, so that a version changed in one place alone names
the places left behind. The release's date is held the same way, and every
file name the tree gives for a package says the version of today.

  tests/version_test.py"""
import os
import re
import subprocess
import sys
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The release's source tarball holds no debian/: there, the Debian places
# are not this tree's to hold.
HAS_DEBIAN = os.path.isdir(os.path.join(SOURCE, "debian"))
METAINFO = "packaging/io.github.kelvora.Kelvora.metainfo.xml"


def read(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
        return f.read()


def the_version():
    found = re.search(r"^project\(kelvora VERSION (\d+\.\d+\.\d+)\b", read("CMakeLists.txt"), re.M)
    if not found:
        raise AssertionError("CMakeLists.txt's project() states no version X.Y.Z")
    return found.group(1)


def changelog_top():
    """The top entry of debian/changelog: its version and its date (ISO)."""
    text = read("debian/changelog")
    head = re.match(r"kelvora \(([^)]*)\)", text)
    signed = re.search(r"^ -- .*>  \w{3}, (\d{2}) (\w{3}) (\d{4}) ", text, re.M)
    months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
    date = None
    if signed and signed.group(2) in months:
        date = f"{signed.group(3)}-{months.index(signed.group(2)) + 1:02}-{signed.group(1)}"
    return (head.group(1) if head else None), date


def tree_files():
    """The tree's files: those git tracks, or in an unpacked release, every
    file but the builds'."""
    listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z"], capture_output=True,
                            timeout=60)
    if listed.returncode == 0:
        return [name for name in listed.stdout.decode().split("\0") if name]
    return [os.path.relpath(os.path.join(folder, name), SOURCE)
            for folder, _, names in os.walk(SOURCE)
            if not os.path.relpath(folder, SOURCE).split(os.sep)[0].startswith(("build", ".git"))
            for name in names]


def first(pattern, name):
    found = re.search(pattern, read(name), re.M)
    return found.group(1) if found else None


def script_variable(script, name):
    """What one of the scripts that print the packages' paths takes for a
    variable: its own line, run with the tree as its root."""
    line = first(rf"^({name}=\"\$\(.*\)\")$", script)
    if line is None:
        raise AssertionError(f"{script} no longer sets {name}")
    return subprocess.run(["bash", "-c", f'root="$1"; {line}; printf %s "${name}"', "_", SOURCE],
                          capture_output=True, text=True, check=True, timeout=60).stdout


# The places written by hand, each with what it states: the game's version,
# or, where the Debian package's version is meant, that version.
def stated():
    package, _ = changelog_top() if HAS_DEBIAN else (None, None)
    places = {
        "debian/changelog's top entry, less its Debian revision":
            package and re.sub(r"-[^-]*$", "", package),
        "NEWS.md's newest release": first(r"^## \[(\d[^\]]*)\] - ", "NEWS.md"),
        "the AppStream metainfo's newest <release>":
            first(r"<release version=\"([^\"]*)\"", METAINFO),
        "the version scripts/windows.sh names the Windows files by":
            script_variable("scripts/windows.sh", "version"),
    }
    return {place: says for place, says in places.items()
            if HAS_DEBIAN or not place.startswith("debian/")}


# The places made from the version when the game is built: each template
# holds the placeholder that the build fills in.
MADE = {
    "the launcher's --version": ("packaging/kelvora-launcher.sh.in", "kelvora @PROJECT_VERSION@"),
    "the manual page's footer": ("packaging/kelvora.6.in", '"Kelvora @PROJECT_VERSION@"'),
    "the Windows version resource":
        ("packaging/windows/kelvora.rc.in",
         "@PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0"),
    "the Windows version resource's strings":
        ("packaging/windows/kelvora.rc.in", '"ProductVersion", "@PROJECT_VERSION@"'),
    "the Windows program's manifest": ("packaging/windows/kelvora.manifest.in",
                                       'version="@KELVORA_VERSION4@"'),
    "the Windows README.txt": ("packaging/windows/README.txt.in", "Kelvora @PROJECT_VERSION@ "),
    "the Windows zip's name":
        ("cmake/platform/windows.cmake", "kelvora-${PROJECT_VERSION}-windows-x86_64.zip"),
    "the Windows installer's name":
        ("cmake/platform/windows.cmake", "kelvora-${PROJECT_VERSION}-windows-x86_64-setup.exe"),
    "the Windows installer's version": ("cmake/platform/windows.cmake",
                                        "-DVERSION=${PROJECT_VERSION}"),
    "the Windows installer's own pages": ("packaging/windows/kelvora.nsi",
                                          'Name "Kelvora ${VERSION}"'),
    "the Windows files' version given to the packer":
        ("cmake/platform/windows.cmake", "--version ${PROJECT_VERSION}"),
    "the web app manifest": ("web/manifest.json", '"version": "@PROJECT_VERSION@"'),
    "the web page's line of the version that plays":
        ("web/shell.html", '<small id="version">Kelvora @PROJECT_VERSION@</small>'),
}

# The release's date, where a place states one.
DATED = {
    "NEWS.md's newest release": lambda: first(r"^## \[\d[^\]]*\] - (\S+)", "NEWS.md"),
    "the AppStream metainfo's newest <release>":
        lambda: first(r"<release version=\"[^\"]*\" date=\"([^\"]*)\"",
                      METAINFO),
    "debian/changelog's top entry": lambda: changelog_top()[1],
    "the manual page's date": lambda: first(r'^\.TH KELVORA 6 "([^"]*)"', "packaging/kelvora.6.in"),
}
if not HAS_DEBIAN:
    del DATED["debian/changelog's top entry"]

# A file name or a title that states a version of the game or of one of its
# packages: the Windows files, a source tarball and a title name the game's
# version, the Debian packages (kelvora_VERSION_ARCH.deb) the package's, and
# Debian's orig tarball (kelvora_VERSION.orig.tar.gz) the game's.
NAMED = re.compile(r"\b[Kk]elvora([-_ ])(\d+\.\d+\.\d+(?:-\d[0-9A-Za-z+~]*)?)(\.orig)?")
# What the earlier releases were, as the changelogs tell it.
HISTORY = ("NEWS.md", "debian/changelog")


class VersionTest(unittest.TestCase):
    maxDiff = None  # every place left behind is named

    def setUp(self):
        self.version = the_version()

    def test_every_place_written_by_hand_states_the_version(self):
        for place, says in stated().items():
            with self.subTest(place):
                self.assertEqual(says, self.version,
                                 f"{place} says {says}, CMakeLists.txt's project() {self.version}")

    def test_every_place_made_at_build_time_takes_the_version_from_the_build(self):
        for place, (name, placeholder) in MADE.items():
            with self.subTest(place):
                text = read(name)
                self.assertTrue(placeholder in text, f"{place} ({name}) is no longer made from "
                                                     f"the version: it lacks {placeholder}")
                self.assertNotRegex(text, rf"(?<![\d.]){re.escape(self.version)}(?![\d.])",
                                    f"{place} ({name}) states the version itself")

    @unittest.skipUnless(HAS_DEBIAN, "no debian/ in this tree")
    def test_the_debian_package_is_the_version_with_its_revision(self):
        package, _ = changelog_top()
        self.assertRegex(package or "", rf"^{re.escape(self.version)}-\d+$",
                         "debian/changelog's top entry")
        self.assertEqual(script_variable("scripts/arm.sh", "version"), package,
                         "the version scripts/arm.sh names the ARM packages by")

    def test_every_place_that_dates_the_release_gives_one_date(self):
        dates = {place: date() for place, date in DATED.items()}
        self.assertTrue(re.fullmatch(r"\d{4}-\d{2}-\d{2}", dates["NEWS.md's newest release"] or ""),
                        dates)
        for place, date in dates.items():
            with self.subTest(place):
                self.assertEqual(date, dates["NEWS.md's newest release"],
                                 f"{place} dates the release {date}: {dates}")

    def test_every_file_name_and_title_in_the_tree_says_this_version(self):
        package, _ = changelog_top() if HAS_DEBIAN else (None, None)
        wrong = []
        for name in tree_files():
            if name in HISTORY:
                continue
            try:
                text = read(name)
            except (UnicodeDecodeError, IsADirectoryError, FileNotFoundError):
                continue
            for number, line in enumerate(text.splitlines(), 1):
                for joint, said, orig in NAMED.findall(line):
                    if joint == "_" and not orig and package is None:
                        continue  # a Debian package's name, with no debian/ to hold it to
                    if said != (package if joint == "_" and not orig else self.version):
                        wrong.append(f"{name}:{number}: {line.strip()}")
        self.assertEqual(wrong, [], f"the game is {self.version}, its Debian package {package}")


if __name__ == "__main__":
    sys.exit(unittest.main())
