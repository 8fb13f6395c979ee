"""The web build that the web suites test, as ctest names it."""
import os

import kit

WEB_BUILD = os.environ.get("KELVORA_WEB_BUILD", "")
SITE = os.path.join(WEB_BUILD, "site")


def require(*paths):
    kit.require_build("KELVORA_WEB_BUILD", *paths)
