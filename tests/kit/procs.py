"""The processes a test started, and all that they started."""
import os
import subprocess


def process_tree(*pids):
    """The processes and all of their children, whichever of a process's
    threads started them (Firefox starts its content processes from threads
    other than its main one)."""
    found, todo = [], list(pids)
    while todo:
        pid = todo.pop()
        if pid in found:
            continue
        found.append(pid)
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/children") as f:
                    todo += [int(p) for p in f.read().split()]
            except OSError:
                pass
    return found


def stop_process(proc, grace=15, group=False):
    """A process asked to end (TERM), killed if it has not after grace
    seconds, and waited for; with group, whatever of its own session
    outlived it too."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if group:
        try:
            os.killpg(proc.pid, 9)
        except OSError:
            pass


def offline(*command):
    """command run with no network but its own loopback: in a network
    namespace of its own (unshare -n; for a user, in a user namespace too)."""
    return ["unshare", "-n" if os.geteuid() == 0 else "-rn", *command]
