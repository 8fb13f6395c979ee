"""What the game fixes and every test reads the same way: written here once."""
import os
import re

# The tree these tests are of.
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(SOURCE, "assets")
# Pictures made for the tests.
FIXTURES = os.path.join(SOURCE, "tests", "fixtures")

# The window and its caption: the game's name at start, then about once a
# second the frame rate.
WIDTH, HEIGHT = 480, 640
CAPTION = "Kelvora"
CAPTION_PATTERN = re.compile(r"Kelvora  \(FPS: ([0-9.]+(?:e[+-]?[0-9]+)?)\)")

# The frame rate: at most one frame every 20 ms. Paced on the whole-millisecond
# tick counter, a refresh's window can hold one frame more than its length in
# 20 ms steps: 51 frames in 1019 ms read 50.0491, which the caption writes in
# single precision. No caption ever reads more than this.
RATE_CAP = 50.05
# How close a game comes to the cap is the machine's as much as the game's:
# the functional tests hold the desktop game to this share of a minimal SDL
# program's rate, run beside it at the same time; the benchmarks hold it to
# RATE_GOAL on a machine of its own, and the game under Wine or in a browser,
# whose timers are not SDL's own, to RATE_GOAL_ELSEWHERE.
RATE_SHARE_OF_FLOOR = 0.9
RATE_GOAL = 49
RATE_GOAL_ELSEWHERE = 45

# The pictures, opened by bare name from the working folder.
PICTURES = ("universe.jpg", "board.png", "ball.png", "brick.png")
# Transparent in them, exactly this colour and no other.
CYAN = (0, 255, 255)

# Desktop entry, metainfo and icons are named after it.
APP_ID = "io.github.kelvora.Kelvora"
# The window's class, which the desktop entry's StartupWMClass names.
WM_CLASS = "kelvora"


# The game's exit statuses and their words, in the table the build makes
# every copy from.
STATUS_TABLE = os.path.join(SOURCE, "src", "app", "exit_statuses.txt")


class Status:
    """One of the game's exit statuses: its name in main, what the manual
    says of it, and the one line that the launcher (and the Windows message
    box) and the web page give for it, or None; the launcher's holds
    {folder}, the folder the pictures are read from."""

    def __init__(self, code, name, manual, launcher, page):
        self.code = code
        self.name = name
        self.manual = manual
        self.launcher = launcher
        self.page = page

    def __repr__(self):
        return f"status {self.code} ({self.name})"


def read_statuses(path=STATUS_TABLE):
    """The table's statuses by name, in its order."""
    statuses = {}
    with open(path) as f:
        for row in f:
            if row[:1].isdigit():
                code, name, manual, line, page = (cell.strip() for cell in row.split("|"))
                statuses[name] = Status(int(code), name, manual,
                                        None if line == "-" else "kelvora: " + line,
                                        None if page == "-" else "Kelvora stopped: " + page)
    return statuses


_STATUSES = read_statuses()
OK, NO_WINDOW, NO_PICTURE, NO_FRAME = (_STATUSES[name] for name in
                                       ("kClosed", "kNoWindow", "kNoPicture", "kNoFrame"))
STATUSES = tuple(_STATUSES.values())
# Status 1 when the launcher itself gave SDL the Wayland driver: classic
# SDL 1.2 has none. The launcher's own line, whole.
NO_WAYLAND_WINDOW = ("kelvora: the Wayland display could not be used: this SDL may not support "
                     "Wayland; Xwayland (set DISPLAY) or an SDL 1.2 over SDL2 will serve")
# Seconds that the launcher gives the game to end once it has handed on a
# request to stop; then it kills it, and says so.
STOP_GRACE_S = 3
KILLED_AFTER_GRACE = (f"kelvora: the game did not end within {STOP_GRACE_S} s of being asked to "
                      "stop, so it was killed")


def caption_rate(text):
    """The frame rate a caption shows, or None for any other caption."""
    match = CAPTION_PATTERN.fullmatch(text)
    return float(match.group(1)) if match else None


def sdl12_compat_folder():
    """The folder of Debian's sdl12-compat, which LD_LIBRARY_PATH switches
    the same binary onto; None where it is not installed."""
    import subprocess
    listed = subprocess.run(["dpkg", "-L", "libsdl1.2-compat"], capture_output=True, text=True)
    for line in listed.stdout.splitlines():
        if line.endswith("/libSDL-1.2.so.0"):
            return os.path.dirname(line)
    return None


if __name__ == "__main__":
    # For the test script: python3 tests/kit/facts.py sdl12-compat
    import sys
    if sys.argv[1:] == ["sdl12-compat"]:
        print(sdl12_compat_folder() or "")
