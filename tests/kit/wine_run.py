"""Runs a Windows program under Wine as the tests start one, and ends with
that program's own Windows exit status:

    python3 -m kit.wine_run PROBE PROGRAM [ARGUMENT...]

Wine's server ends the Unix side of a process with SIGKILL once the Windows
side has ended, if it lingers (on a busy machine it does), so the Unix
status of `wine PROGRAM` may be -9 where the program ended with 2. The
Windows status is read on the Windows side instead, by the tests' probe
(`windows_probe run`), which waits for the program and prints it.

The program is started by the probe, so Wine makes it an orphan; this
process adopts it (as a child subreaper), so that it stays in the tree of
the process the test started, where the tests look for its windows, and
reaps it. With KELVORA_WINE_USAGE naming a file, it writes there the
program's CPU seconds and peak resident megabytes."""
import ctypes
import os
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def task_name(pid):
    """What a process calls itself, which a zombie still says: Wine names
    a program's process after its file."""
    try:
        with open(f"/proc/{pid}/comm", "rb") as f:
            return f.read().strip()
    except OSError:
        return b""


def main():
    probe, program, *args = sys.argv[1:]
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    runner = subprocess.Popen(["wine", probe, "run", program, *args], stdout=subprocess.PIPE)
    status = None
    # The status is the probe's last line: the pipe may stay open after it,
    # held by the prefix's services when the program was the first to run
    # there and started them.
    for line in runner.stdout:
        if line.startswith(b"status "):
            status = int(line.split()[1])
            break
        sys.stdout.buffer.write(line)
    runner.stdout.close()
    runner.wait()
    # The program has ended on the Windows side; its Unix side, adopted
    # here, is reaped as it goes (within a bound: it may be stuck).
    name = os.path.basename(program.replace("\\", "/")).encode()
    deadline = time.time() + 60
    usage = None
    while usage is None and time.time() < deadline:
        try:
            found = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        except ChildProcessError:
            break
        if found is None:
            time.sleep(0.01)
            continue
        ours = task_name(found.si_pid) == name[:15]
        _, _, rusage = os.wait4(found.si_pid, 0)
        if ours:
            usage = rusage
    target = os.environ.get("KELVORA_WINE_USAGE")
    if target and usage is not None:
        with open(target, "w") as f:
            f.write(f"{usage.ru_utime + usage.ru_stime} {usage.ru_maxrss / 1024}\n")
    if status is None:
        sys.stderr.write(f"wine_run: {program} gave no status\n")
        sys.exit(125)
    sys.exit(status)


if __name__ == "__main__":
    main()
