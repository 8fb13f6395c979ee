"""Registers the Python checks with ctest one test class at a time, so that
`ctest -R` runs one class in seconds and `ctest -j` runs classes side by
side; run by the build (tests/suites.cmake) whenever a suite or the kit
changes:

    python3 -m kit.register OUT BUILD PYTHON FOLDER:LABEL:TIMEOUT... [--runtime NAME=LIBS]

Every *_test.py file of each folder is imported, as ctest will run it, and
each of its TestCase classes with a test becomes the ctest test
FOLDER.FILE.CLASS, labelled with the folder's label and the class's LABELS,
bounded by the class's TIMEOUT (else the folder's), taking PROCESSORS cores
of `ctest -j` (else one); a class with RESOURCE names the machine-wide thing
it holds, so that no two classes that hold it run at once; COST, about the
seconds it takes, lets `ctest -j` start the long ones first, before it has
timed them itself. With --runtime,
each e2e class is registered once more, named CLASS@NAME, with the SDL in
LIBS (LD_LIBRARY_PATH). A file that does not import fails the build: a
suite that cannot be listed cannot be run. Every suite is listed in every
build that has tests, the web's, Windows' and ARM's too where the build
names no such build: run, their tests fail, saying how to make it
(kit.build.MissingBuild), so that `ctest -L firefox` never passes having
run nothing.

A test of a class that skips, leaves a file or socket open, or lets a
thread die with a traceback fails: a green run's output holds none."""
import glob
import importlib
import inspect
import os
import sys
import unittest

from .build import listing

FAIL_IF = ["Ran 0 tests", "skipped=", "ResourceWarning", "Exception in thread"]
# The folder whose classes run once more on another SDL, with --runtime.
RUNTIME_FOLDER = "e2e"


def cmake_string(value):
    """A quoted CMake argument; a list (or tuple) becomes a CMake list, each
    of its elements kept whole."""
    def escape(text):
        return str(text).replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$") \
            .replace(";", "\\;")
    items = value if isinstance(value, (list, tuple)) else [value]
    return '"' + ";".join(escape(item) for item in items) + '"'


def classes(tests, folder):
    """(FILE, CLASS) for each TestCase class with a test in folder's suites."""
    here = os.path.join(tests, folder)
    sys.path[:0] = [here, tests]
    found = []
    loader = unittest.TestLoader()
    for path in sorted(glob.glob(os.path.join(here, "*_test.py"))):
        name = os.path.basename(path)[:-3]
        try:
            module = importlib.import_module(name)
        except Exception as e:
            raise SystemExit(f"{path} does not import: {type(e).__name__}: {e}")
        for cls_name, cls in inspect.getmembers(module, inspect.isclass):
            if issubclass(cls, unittest.TestCase) and cls.__module__ == name \
                    and loader.getTestCaseNames(cls):
                found.append((name, cls))
        del sys.modules[name]
    sys.path[:2] = []
    return found


def main():
    args = sys.argv[1:]
    runtimes = [a[len("--runtime="):].split("=", 1) for a in args if a.startswith("--runtime=")]
    args = [a for a in args if not a.startswith("--runtime=")]
    out, build, python, *folders = args
    tests = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    os.environ["KELVORA_BUILD"] = build
    listing()
    lines = []
    for entry in folders:
        folder, label, timeout = entry.split(":")
        for module, cls in classes(tests, folder):
            suite = module[:-len("_test")] if module.endswith("_test") else module
            name = f"{folder}.{suite}.{cls.__name__}"
            variants = [(name, [], [])]
            if folder == RUNTIME_FOLDER:
                variants += [(f"{name}@{runtime}", [runtime],
                              [f"LD_LIBRARY_PATH={libs}", "KELVORA_EXPECT_COMPAT=1"])
                             for runtime, libs in runtimes]
            for test, extra_labels, env in variants:
                labels = [label, *getattr(cls, "LABELS", ()), *extra_labels]
                environment = [f"PYTHONPATH={tests}", f"KELVORA_BUILD={build}", *env]
                lines.append(f"add_test({cmake_string(test)} {cmake_string(python)} -m unittest -v "
                             f"{cmake_string(module + '.' + cls.__name__)})")
                props = {
                    "WORKING_DIRECTORY": os.path.join(tests, folder),
                    "LABELS": labels,
                    "TIMEOUT": getattr(cls, "TIMEOUT", int(timeout)),
                    "PROCESSORS": getattr(cls, "PROCESSORS", 1),
                    "FAIL_REGULAR_EXPRESSION": FAIL_IF,
                    "ENVIRONMENT": environment,
                }
                if getattr(cls, "RESOURCE", None):
                    props["RESOURCE_LOCK"] = cls.RESOURCE
                if getattr(cls, "COST", None):
                    props["COST"] = cls.COST
                lines.append(f"set_tests_properties({cmake_string(test)} PROPERTIES " +
                             " ".join(f"{k} {cmake_string(v)}" for k, v in props.items()) + ")")
    text = "\n".join(lines) + "\n"
    # Left as it was when nothing changed, so that ctest's listing is stable.
    if not os.path.exists(out) or open(out).read() != text:
        with open(out + ".new", "w") as f:
            f.write(text)
        os.replace(out + ".new", out)


if __name__ == "__main__":
    main()
