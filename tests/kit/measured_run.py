"""Runs a program to its end, and ends with that program's status, having
written its own CPU seconds and peak resident megabytes to a file:

    python3 -m kit.measured_run USAGE PROGRAM [ARGUMENT...]

A process's peak resident size carries over from the process it was forked
from, even across exec: a game started by a test suite straight away would
report the suite's Python as its peak whenever that is larger. Started from
this small process instead, the peak it reports is its own (or this one's,
which is smaller than any game's)."""
import os
import signal
import subprocess
import sys


def main():
    usage_file, *argv = sys.argv[1:]
    # The program is stopped as this process is: a test kills the whole group.
    program = subprocess.Popen(argv)
    _, status, usage = os.wait4(program.pid, 0)
    with open(usage_file, "w") as f:
        f.write(f"{usage.ru_utime + usage.ru_stime} {usage.ru_maxrss / 1024}\n")
    code = os.waitstatus_to_exitcode(status)
    if code < 0:
        # Ended by a signal: end the same way.
        signal.signal(-code, signal.SIG_DFL)
        os.kill(os.getpid(), -code)
    sys.exit(code)


if __name__ == "__main__":
    main()
