"""What the test shim logged the game drawing (KELVORA_SHIM_DRAW_LOG), read
back frame by frame, and written out as the replay tool reads it."""
import os
import tempfile
import time

BACKGROUND, PADDLE, BALL, BRICK, OTHER = "background", "paddle", "ball", "brick", "other"


def blit_kind(words):
    """What a blit of the draw log drew, told by the source's size and clip."""
    sw, sh, cx, cy, cw, ch = (int(w) for w in words[:6])
    if (sw, sh, cw) == (480, 640, -1):
        return BACKGROUND
    if (cx, cy, cw, ch) == (0, 0, 100, 20):
        return PADDLE
    if (sw, sh, cw) == (20, 20, -1):
        return BALL
    if (sw, sh, cw) == (80, 40, -1):
        return BRICK
    return OTHER


def new_log(prefix):
    """An empty scratch file for the test shim's log; the caller removes it."""
    fd, path = tempfile.mkstemp(prefix=prefix, suffix=".log")
    os.close(fd)
    return path


def read_draw_log(path):
    """The frames in the test shim's draw log (KELVORA_SHIM_DRAW_LOG), first
    the opening picture: for each SDL_Flip, the list of (kind, x, y) drawn
    onto the display since the last one, in drawing order."""
    frames, current = [], []
    with open(path) as f:
        for line in f:
            words = line.split()
            if words == ["flip"]:
                frames.append(current)
                current = []
            elif words and words[0] == "blit" and len(words) == 9:
                current.append((blit_kind(words[1:]), int(words[7]), int(words[8])))
    return frames


CAPTION_LINE = "caption "


def caption_text(line):
    """The caption a whole "caption TEXT" line of the draw log holds."""
    return line[len(CAPTION_LINE):].rstrip("\n")


def read_captions(path):
    """The captions in the test shim's draw log, in the order the program
    set them (the game's name first, then each refresh)."""
    with open(path) as f:
        return [caption_text(line) for line in f
                if line.startswith(CAPTION_LINE) and line.endswith("\n")]


def read_timed_log(path):
    """A draw log written with KELVORA_SHIM_CLOCK=1: the frames, each as
    (the time it was shown, the list of (kind, x, y) drawn in it), and the
    key events the program took, each as (SDL event type, key symbol, time);
    times in the nanoseconds of time.monotonic_ns(). A frame whose flip has
    not returned yet, and a line still being written, are left out."""
    frames, keys, current, drawn = [], [], [], None
    with open(path) as f:
        for line in f:
            if not line.endswith("\n"):
                break
            words = line.split()
            if words == ["flip"]:
                drawn, current = current, []
            elif len(words) == 2 and words[0] == "shown" and drawn is not None:
                frames.append((int(words[1]), drawn))
                drawn = None
            elif len(words) == 4 and words[0] == "key":
                keys.append((int(words[1]), int(words[2]), int(words[3])))
            elif words and words[0] == "blit" and len(words) == 9:
                current.append((blit_kind(words[1:]), int(words[7]), int(words[8])))
    return frames, keys


def read_timed_captions(path):
    """The captions in a draw log written with KELVORA_SHIM_CLOCK=1, each as
    (the time the frame before it was shown, the text): a program that sets
    its caption after its pacing delay set it up to one frame later."""
    captions, last = [], None
    with open(path) as f:
        for line in f:
            if not line.endswith("\n"):
                break
            words = line.split()
            if len(words) == 2 and words[0] == "shown":
                last = int(words[1])
            elif line.startswith(CAPTION_LINE) and last is not None:
                captions.append((last, caption_text(line)))
    return captions


def wait_in_timed_log(path, found, proc, timeout):
    """Reads the timed draw log (read_timed_log) until found(frames, keys)
    gives something other than None, and gives that; fails when the
    program, the Popen proc, ends first, or after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = found(*read_timed_log(path))
        if result is not None:
            return result
        if proc.poll() is not None:
            raise AssertionError(f"the program ended ({proc.returncode}) before it showed that")
        if time.monotonic() > deadline:
            raise AssertionError(f"the program did not show that within {timeout} s")
        time.sleep(0.002)


def replay_lines(frames):
    """The frames after the opening picture as the replay tool reads them:
    paddle x, ball centre, bricks in drawing order."""
    lines = []
    for frame in frames[1:]:
        paddle = [(x, y) for kind, x, y in frame if kind == PADDLE]
        ball = [(x + 10, y + 10) for kind, x, y in frame if kind == BALL]
        bricks = [(x, y) for kind, x, y in frame if kind == BRICK]
        if len(paddle) != 1 or len(ball) != 1:
            raise AssertionError(f"a frame without one paddle and one ball: {frame}")
        lines.append(" ".join(str(v) for v in
                              [paddle[0][0], *ball[0], len(bricks), *sum(bricks, ())]))
    return "\n".join(lines) + "\n"


def paddle_in(frame):
    """The paddle's x in a frame of a draw log, None if it was not drawn."""
    found = [x for kind, x, y in frame if kind == PADDLE]
    return found[0] if found else None


def ball_in(frame):
    """The ball's centre in a frame of a draw log, None if it was not drawn."""
    found = [(x + 10, y + 10) for kind, x, y in frame if kind == BALL]
    return found[0] if found else None
