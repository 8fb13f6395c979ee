#!/usr/bin/python3
"""Lays out the Windows game for players and packs it: a folder Kelvora/ with
the program, SDL.dll, the pictures, README.txt and the licences, and from it
a zip that is the same, byte for byte, whenever its files are (entries in a
fixed order with fixed times and modes).

  package.py --build GAME_BUILD --deps PREFIX --sources SOURCES --out DIR
             --version VERSION --sdl-source NAME"""
import argparse
import glob
import os
import shutil
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
PICTURES = ("universe.jpg", "board.png", "ball.png", "brick.png")


def only(pattern):
    [found] = glob.glob(pattern)
    return found


def lay_out(args, stage):
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(os.path.join(stage, "licences"))
    shutil.copy(os.path.join(args.build, "kelvora.exe"), stage)
    shutil.copy(os.path.join(args.deps, "bin", "SDL.dll"), stage)
    for picture in PICTURES:
        shutil.copy(os.path.join(ROOT, "assets", picture), stage)
    with open(os.path.join(HERE, "README.txt.in")) as f:
        readme = f.read().replace("@PROJECT_VERSION@", args.version)
    readme = readme.replace("@KELVORA_SDL_SOURCE@", args.sdl_source)
    licences = {
        "LICENSE.txt": [os.path.join(ROOT, "LICENSE")],
        "licences/SDL-LGPL-2.1.txt": [only(os.path.join(args.sources, "libsdl1.2-*", "COPYING"))],
        "licences/libpng.txt": [only(os.path.join(args.sources, "libpng1.6-*", "LICENSE"))],
        "licences/libjpeg-turbo.txt": [
            only(os.path.join(args.sources, "libjpeg-turbo-*", "LICENSE.md")),
            only(os.path.join(args.sources, "libjpeg-turbo-*", "README.ijg"))],
        "licences/zlib.txt": ["/usr/share/doc/libz-mingw-w64-dev/copyright"],
    }
    texts = {"README.txt": readme}
    for name, parts in licences.items():
        chunks = []
        for part in parts:
            with open(part, encoding="utf-8", errors="replace") as f:
                chunks.append(f.read())
        texts[name] = "\n\n".join(chunks)
    for name, text in texts.items():
        # Windows' own line ends, for Notepad.
        with open(os.path.join(stage, name), "w", newline="\r\n") as f:
            f.write(text)


def pack(stage, path):
    files = sorted(os.path.relpath(os.path.join(d, n), stage)
                   for d, _, names in os.walk(stage) for n in names)
    with zipfile.ZipFile(path + ".part", "w") as z:
        for name in files:
            info = zipfile.ZipInfo("Kelvora/" + name.replace(os.sep, "/"), (1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 0
            with open(os.path.join(stage, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(path + ".part", path)


def main():
    ap = argparse.ArgumentParser()
    for option in ("--build", "--deps", "--sources", "--out", "--version", "--sdl-source"):
        ap.add_argument(option, required=True)
    args = ap.parse_args()
    stage = os.path.join(args.out, "Kelvora")
    lay_out(args, stage)
    path = os.path.join(args.out, f"kelvora-{args.version}-windows-x86_64.zip")
    pack(stage, path)
    print(path)


if __name__ == "__main__":
    main()
