"""The web build that the web suites test, as ctest names it."""
import os
import unittest

WEB_BUILD = os.environ.get("KELVORA_WEB_BUILD", "")
SITE = os.path.join(WEB_BUILD, "site")


def require(*paths):
    """Skips outside ctest; through it, a build that is not there fails."""
    if not WEB_BUILD:
        raise unittest.SkipTest("KELVORA_WEB_BUILD is not set (run through ctest)")
    for path in paths:
        if not path or not os.path.exists(path):
            raise AssertionError(f"{path or 'a build'} is missing")
