"""The web build that the web suites test, as the desktop build names it
(kit.build's build(): configured with -DKELVORA_WEB_BUILD_DIR)."""
import os

from kit.build import MissingBuild, build

# Named, not looked into: the desktop build lists these suites while the
# web build may still be on its way; each test requires what it reads.
WEB_BUILD = build().named("web_build")
SITE = os.path.join(WEB_BUILD, "site")


def require(*paths):
    """Fails, saying which, where a file of the web build is not there."""
    for path in paths:
        if not os.path.exists(path):
            raise MissingBuild(f"the web build has no {path}: cmake --build {WEB_BUILD}")
