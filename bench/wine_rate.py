#!/usr/bin/python3
"""Measures the Windows build's frame rate under Wine beside the Linux
build's, under one Xvfb server each in turn: the rate in the caption over
some seconds of flight, against the goal every platform's game is held to
on a machine of its own (kit.RATE_GOAL, and kit.RATE_GOAL_ELSEWHERE under
Wine).

  bench/wine_rate.py [--windows-build DIR] [--build DIR] [--seconds N]"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import kit  # noqa: E402


def rates(server, start, seconds):
    """The rates the caption shows over some seconds of flight."""
    game = kit.Game(server, start)
    try:
        game.wait_window()
        game.wait_drawn()
        game.key("space")
        seen = []
        end = time.time() + seconds
        while time.time() < end:
            rate = kit.caption_rate(game.caption())
            if rate is not None and (not seen or rate != seen[-1]):
                seen.append(rate)
            time.sleep(0.2)
        game.close()
        # The first refresh holds the wait before the launch.
        return seen[1:]
    finally:
        game.kill()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--windows-build", default=os.path.join(kit.SOURCE, "build-win"))
    ap.add_argument("--build", default=os.path.join(kit.SOURCE, "build"))
    ap.add_argument("--seconds", type=float, default=10.0)
    args = ap.parse_args()
    os.environ["KELVORA_BUILD"] = os.path.abspath(args.build)
    with kit.XServer() as server, kit.WinePrefix(server) as prefix:
        for name, start in (
                ("linux", kit.Built(os.path.join(os.path.abspath(args.build), "kelvora"))),
                ("wine", kit.Wine(prefix, os.path.join(os.path.abspath(args.windows_build),
                                                       "Kelvora"),
                                  windows=kit.WindowsBuild(args.windows_build)))):
            seen = rates(server, start, args.seconds)
            rate = statistics.median(seen) if seen else 0.0
            goal = kit.RATE_GOAL if name == "linux" else kit.RATE_GOAL_ELSEWHERE
            print(f"{name}: caption {min(seen, default=0):.2f} to {max(seen, default=0):.2f}, "
                  f"median {rate:.2f} over {args.seconds:.0f} s "
                  f"[goal >= {goal}: {'ok' if rate >= goal else 'MISSED'}]")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
