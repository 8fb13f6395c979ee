#!/usr/bin/python3
"""The folders under src/ are layers, and every include points down the
ladder: a file may include headers of its own layer and of the layers below,
never of one above. A new folder has to be given its place here.

  tests/layers_test.py [SRC_DIR]"""
import os
import re
import sys

# Top first.
LADDER = ["app", "physics", "objects", "platform"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([^"/]+)/[^"]+)"', re.M)


def upward_includes(src):
    """(file, included header) pairs that point up the ladder, and folders
    that are not on it."""
    problems = []
    for layer in sorted(os.listdir(src)):
        folder = os.path.join(src, layer)
        if not os.path.isdir(folder):
            continue
        if layer not in LADDER:
            problems.append((folder, "a folder that is not on the ladder"))
            continue
        rank = LADDER.index(layer)
        for dirpath, _, files in os.walk(folder):
            for name in sorted(files):
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    header, target = match.group(1), match.group(2)
                    if target not in LADDER:
                        problems.append((path, f'includes from "{target}/", not a layer'))
                    elif LADDER.index(target) < rank:
                        problems.append((path, f'includes "{header}", from the {target} layer '
                                               f"above {layer}"))
    return problems


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    problems = upward_includes(src)
    for path, what in problems:
        print(f"{path}: {what}")
    if problems:
        return 1
    print(f"every include points down: {' -> '.join(LADDER)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
