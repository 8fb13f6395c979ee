"""The library's random games played by two builds (tests/tools/paths.cpp)
and held against each other: the same launch must give the same game. A
platform's sin, cos and atan2 need not be glibc's, so a heading may differ
in its last bits; that must seldom change where the ball goes, and where it
does, the arithmetic must have parted first."""
import sys

GAMES = 300
FRAMES = 2000


def paths(run):
    """SEED: (PATH, HEADINGS) for each game that run(arguments), giving what
    the tool printed, plays."""
    return {int(seed): (path, headings) for seed, path, headings in
            (line.split() for line in run([str(GAMES), str(FRAMES)]).splitlines() if line.strip())}


def dump(run, seed):
    """Each frame of one game: X Y BRICKS HEADING."""
    return [line.split() for line in run(["--dump", str(seed), str(FRAMES)]).splitlines()
            if line.strip()]


def assert_same_games(test, native, other, name):
    """Holds the games that other plays (a build named name) against
    native's: both run(arguments) callables that give the tool's output."""
    ours, theirs = paths(native), paths(other)
    test.assertEqual(sorted(ours), sorted(theirs))
    test.assertEqual(len(ours), GAMES)
    diverged = sorted(s for s in ours if ours[s][0] != theirs[s][0])
    headings = sum(1 for s in ours if ours[s][1] != theirs[s][1])
    report = [f"{name}: same path in {GAMES - len(diverged)} of {GAMES} games of {FRAMES} "
              f"frames; headings differ in their last bits in {headings}"]
    for seed in diverged:
        a, b = dump(native, seed), dump(other, seed)
        frame = next(n for n, (x, y) in enumerate(zip(a, b), 1) if x[:3] != y[:3])
        report.append(f"game {seed} leaves the desktop's path at frame {frame}")
        # Where the paths part, the arithmetic parted first or then.
        first_heading = next(n for n, (x, y) in enumerate(zip(a, b), 1) if x[3] != y[3])
        test.assertLessEqual(first_heading, frame, f"game {seed}")
    print("\n" + "; ".join(report), file=sys.stderr)
    test.assertLessEqual(len(diverged), GAMES // 50, report)
