#!/usr/bin/python3
"""Takes the project's screenshots of a game in flight with the test kit: a
fixed clock for a repeatable launch, a little steering, a few seconds of
play, one picture.

  tests/tools/screenshot.py BUILD_DIR [OUT.png]
      the README's: the desktop build's window
  tests/tools/screenshot.py --web WEB_BUILD_DIR [OUT_FOLDER]
      the web app's, for the install dialogue: the page on a phone and in a
      desktop window, in headless Chromium (the manifest names them), the
      same to the byte from run to run: once the game shows its opening
      picture, the page's clock is Chromium's virtual time, which stands
      still but for the stretches the tool lets pass, so that the keys
      land and the shot is taken after the same frames every time"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# The web app's screenshots: name, the window in CSS pixels, device pixels
# to a CSS pixel, a phone's or not. The manifest gives their sizes.
WEB_SHOTS = (("screenshot-narrow.jpg", 390, 844, 2, True),
             ("screenshot-wide.jpg", 1280, 720, 1, False))
# The game's clock starts at 1000 s, as the desktop shot's does: the same
# launch every time.
FIXED_CLOCK = """
(() => {
  const now = Date.now, start = now();
  Date.now = () => 1000000 + (now() - start);
})();
"""


def play(keydown, keyup, key):
    key("space")
    # Steer a little, then catch the ball on its way.
    keydown("Left")
    time.sleep(0.3)
    keyup("Left")
    time.sleep(1.0)


def let_pass(page, ms):
    """Lets ms of the page's virtual time pass, as fast as it goes, and
    stops it again."""
    page.socket.events.clear()
    page.send("Emulation.setVirtualTimePolicy", policy="advance", budget=ms)
    deadline = time.monotonic() + 60
    while not any(e.get("method") == "Emulation.virtualTimeBudgetExpired"
                  for e in page.socket.events):
        if time.monotonic() > deadline:
            raise RuntimeError(f"{ms} ms of the page's virtual time did not pass in a minute")
        # Any answer brings the events that came before it.
        page.send("Runtime.evaluate", expression="0")
        time.sleep(0.01)


def desktop(build, out):
    os.environ["KELVORA_BUILD"] = build
    from kit.facts import SOURCE
    from kit.game import running
    from kit.starts import Built
    out = out or os.path.join(SOURCE, "docs", "screenshot.png")
    with running(Built(os.path.join(build, "kelvora")),
                 env={"KELVORA_SHIM_TIME": "1000"}, preload=True) as game:
        play(game.keydown, game.keyup, game.key)
        game.screenshot().save(out)
        print(out)
        game.close()


def web(build, folder):
    from kit import chromium
    from kit.facts import SOURCE
    from kit.game import PATIENCE, until
    from kit.pages import RUNNING, Site
    from kit.pixels import paddle_x
    folder = folder or os.path.join(SOURCE, "web")
    with Site(os.path.join(build, "site")) as site, chromium.Chromium() as browser:
        for name, width, height, scale, phone in WEB_SHOTS:
            page = browser.new_page()
            page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                      deviceScaleFactor=scale, mobile=phone)
            page.send("Emulation.setTouchEmulationEnabled", enabled=phone, maxTouchPoints=5)
            page.send("Page.addScriptToEvaluateOnNewDocument", source=FIXED_CLOCK)
            page.navigate(site.url)
            page.wait_for(RUNNING, PATIENCE)
            until(lambda: paddle_x(page.canvas()) is not None, what="the opening picture")
            # play(), in virtual time: the launch and the steering taken at
            # the next frame, and the frames between them counted out.
            page.send("Emulation.setVirtualTimePolicy", policy="pause")
            page.key("space")
            page.keydown("Left")
            let_pass(page, 300)
            page.keyup("Left")
            let_pass(page, 1000)
            out = os.path.join(folder, name)
            shot = page.screenshot()
            assert shot.size == (width * scale, height * scale), shot.size
            shot.save(out, "JPEG", quality=85, optimize=True)
            print(out)
            page.close()


if __name__ == "__main__":
    args = sys.argv[1:]
    if args[:1] == ["--web"]:
        web(os.path.abspath(args[1] if len(args) > 1 else "build-web"),
            args[2] if len(args) > 2 else None)
    else:
        desktop(os.path.abspath(args[0] if args else "build"), args[1] if len(args) > 1 else None)
