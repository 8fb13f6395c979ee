"""The build that the tests test, as the build itself writes it down: each
build folder with the tests configured holds kelvora-tests.json, naming the
game, the test shim, the tools, the floor program, the other platforms'
builds and the version. A suite finds the build of its own tree (build/
beside tests/), or the folder that KELVORA_BUILD names (ctest names its
own); where there is none, or the build names no such thing, the suite
fails and says which build is missing: nothing is skipped for want of it.

    from kit.build import build
    build().game
"""
import functools
import json
import os

from .facts import SOURCE

FACTS = "kelvora-tests.json"
# What each entry of the file is, for a failure that says what is missing.
WHAT = {
    "game": "the game",
    "shim": "the test shim",
    "replay": "the replay tool",
    "floor": "the minimal SDL program",
    "paths": "the random games tool",
    "sprite_probe": "the sprite probe",
    "look": "the look at the pictures, as the web build runs it",
    "picture_fuzz": "the picture loader's fuzz target",
    "picture_probe": "the picture loader's probe",
}
# The other platforms' builds, which a build names only when it is told to.
NAMED = {
    "web_build": ("web build", "-DKELVORA_WEB_BUILD_DIR=FOLDER (scripts/web.sh builds one)"),
    "windows_build": ("Windows build", "-DKELVORA_WINDOWS_BUILD_DIR=FOLDER (scripts/windows.sh "
                                       "--with-tests builds one)"),
    "arm_build": ("Linux on ARM build", "-DKELVORA_ARM_BUILD_DIR=FOLDER (scripts/arm.sh "
                                        "--with-tests builds one)"),
}


class MissingBuild(AssertionError):
    """What a test needs of the build is not there: a failure, never a skip."""


# Whether the build is listing the suites (kit.register): every suite is
# listed in every build, and one whose build this build does not name is
# listed all the same, with that build as a folder that is not there; run,
# each of its tests fails, saying how to name it. No check passes by
# running nothing.
LISTING = False


def listing():
    """From now on, in this process, the suites are being listed, not run."""
    global LISTING
    LISTING = True


class Build:
    """A build folder's facts, each read as an attribute; one that the
    build does not have, or that names a path which is not there, fails."""

    def __init__(self, folder, facts):
        self.folder = folder
        self._facts = facts

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        value = self._facts.get(name)
        if value in (None, "") and name in NAMED:
            if LISTING:
                return os.path.join(self.folder, "not-named", name)
            what, how = NAMED[name]
            raise MissingBuild(f"the build in {self.folder} names no {what}: configure it with "
                               f"{how}")
        if value in (None, ""):
            raise MissingBuild(f"the build in {self.folder} has no {WHAT.get(name, name)}")
        if isinstance(value, str) and os.path.isabs(value) and not os.path.exists(value):
            raise MissingBuild(f"{WHAT.get(name, name)} is not built: {value} is missing "
                               f"(cmake --build {self.folder})")
        return value

    def named(self, name):
        """The folder or file the build names, whether or not it is there
        yet: for a module to know at import, while the build may still be
        making it (the build lists the suites as the other builds go on),
        the check for what is in it left to the test that reads it."""
        if not self.has(name):
            return getattr(self, name)  # fails, saying what the build lacks
        return self._facts[name]

    def has(self, name):
        """Whether the build names this (an optional build, such as the web's)."""
        return self._facts.get(name) not in (None, "")


def folder(default="build"):
    """The build folder the tests test: KELVORA_BUILD, else the tree's own
    (build/, or the default a suite of another build names)."""
    return os.path.abspath(os.environ.get("KELVORA_BUILD") or os.path.join(SOURCE, default))


@functools.lru_cache(maxsize=None)
def build(default="build"):
    """The facts of the build under test; fails, saying why, where there is
    none. A suite of another build than the desktop's (the fuzzing build,
    build-fuzz/) names its folder in the tree as default."""
    where = folder(default)
    path = os.path.join(where, FACTS)
    if not os.path.isfile(path):
        named = "KELVORA_BUILD names" if os.environ.get("KELVORA_BUILD") else "this tree has"
        raise MissingBuild(
            f"no build to test: {named} no configured build at {where} ({FACTS} is missing). "
            f"Build it first (CONTRIBUTING.md says how: bash scripts/test.sh --build-only "
            f"builds them all), or name another with KELVORA_BUILD=FOLDER")
    with open(path) as f:
        return Build(where, json.load(f))
