#!/usr/bin/python3
"""What scripts/apt.sh asks of Python about this machine's Debian archive.

  apt_sources.py deb-src TARGET LIST PARTS
      Every "deb" entry of apt's configuration (the one-line sources.list
      LIST and the *.list and deb822 *.sources files of the folder PARTS)
      as a "deb-src" entry, written to TARGET/machine-src.list and
      TARGET/machine-src.sources.
  apt_sources.py newest-first
      The Debian versions read one a line, each once, newest first, as
      dpkg orders them (python3-apt's own comparison)."""
import functools
import glob
import os
import re
import sys


def deb_src(target, one_list, parts):
    lines, stanzas = [], []
    files = [one_list] if one_list and os.path.isfile(one_list) else []
    files += sorted(glob.glob(os.path.join(parts, "*.list"))) if parts else []
    for path in files:
        with open(path) as f:
            for line in f:
                words = line.split("#", 1)[0].split()
                if words and words[0] == "deb":
                    lines.append(" ".join(["deb-src"] + words[1:]))
    for path in sorted(glob.glob(os.path.join(parts, "*.sources"))) if parts else []:
        with open(path) as f:
            text = f.read()
        for stanza in re.split(r"\n\s*\n", text):
            fields = [l for l in stanza.splitlines() if l.strip() and not l.startswith("#")]
            types = [l.split(":", 1)[1].split() for l in fields if l.lower().startswith("types:")]
            enabled = [l.split(":", 1)[1].strip().lower() for l in fields
                       if l.lower().startswith("enabled:")]
            if types and "deb" in types[0] and enabled[:1] != ["no"]:
                stanzas.append("\n".join(["Types: deb-src"] + [
                    l for l in fields if not l.lower().startswith("types:")]))
    if not lines and not stanzas:
        sys.exit("apt_sources.py: this machine's apt configuration names no Debian archive")
    with open(os.path.join(target, "machine-src.list"), "w") as f:
        f.write("".join(l + "\n" for l in lines))
    with open(os.path.join(target, "machine-src.sources"), "w") as f:
        f.write("\n\n".join(stanzas) + "\n")


def newest_first(versions):
    import apt_pkg
    apt_pkg.init_system()
    return sorted(set(versions), key=functools.cmp_to_key(apt_pkg.version_compare), reverse=True)


if __name__ == "__main__":
    if sys.argv[1:2] == ["deb-src"] and len(sys.argv) == 5:
        deb_src(*sys.argv[2:])
    elif sys.argv[1:] == ["newest-first"]:
        print("".join(v + "\n" for v in newest_first(sys.stdin.read().split())), end="")
    else:
        sys.exit(__doc__)
