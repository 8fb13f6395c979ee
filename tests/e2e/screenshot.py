#!/usr/bin/python3
"""Takes the README's screenshot of a game in flight with the end-to-end
harness: a fixed clock for a repeatable game, a few seconds of play, one
picture of the window.

  tests/e2e/screenshot.py BUILD_DIR [OUT.png]"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
os.environ.setdefault("KELVORA_GAME", os.path.join(build, "kelvora"))
os.environ.setdefault("KELVORA_SHIM", os.path.join(build, "tests", "libkelvora_test_shim.so"))
import harness  # noqa: E402

out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(harness.SOURCE, "docs", "screenshot.png")
server = harness.XServer()
game = None
try:
    game = harness.Game(server, command=[harness.GAME], env={"KELVORA_SHIM_TIME": "1000"},
                        preload=True)
    game.wait_window()
    time.sleep(0.5)
    game.key("space")
    # Steer a little, then catch the ball on its way.
    game.keydown("Left")
    time.sleep(0.3)
    game.keyup("Left")
    time.sleep(1.0)
    shot = game.screenshot()
    shot.save(out)
    print(out)
finally:
    if game:
        game.close()
        game.kill()
    server.stop()
