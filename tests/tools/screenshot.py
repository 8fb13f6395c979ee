#!/usr/bin/python3
"""Takes the README's screenshot of a game in flight with the test kit: a
fixed clock for a repeatable game, a few seconds of play, one picture of
the window.

  tests/tools/screenshot.py BUILD_DIR [OUT.png]"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
os.environ.setdefault("KELVORA_SHIM", os.path.join(build, "tests", "libkelvora_test_shim.so"))
import kit  # noqa: E402

out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(kit.SOURCE, "docs", "screenshot.png")
with kit.running(kit.Built(os.path.join(build, "kelvora")), env={"KELVORA_SHIM_TIME": "1000"},
                 preload=True) as game:
    game.key("space")
    # Steer a little, then catch the ball on its way.
    game.keydown("Left")
    time.sleep(0.3)
    game.keyup("Left")
    time.sleep(1.0)
    game.screenshot().save(out)
    print(out)
    game.close()
