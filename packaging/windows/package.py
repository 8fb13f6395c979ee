#!/usr/bin/python3
"""Lays out the Windows game for players and packs it: a folder Kelvora/ with
the program, SDL.dll, the pictures, README.txt and the licences, and from it
a zip that is the same, byte for byte, whenever its files are (entries in a
fixed order with fixed times and modes). Beside them it writes
kelvora-files.nsh, the installer's lines for that folder: what to install,
what to delete again, and its size.

  package.py --build GAME_BUILD --deps PREFIX --sources SOURCES --out DIR
             --version VERSION --sdl-source NAME

The pictures are those the game's build names in pictures.txt, taken from
beside its program."""
import argparse
import glob
import os
import shutil
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


def only(pattern):
    [found] = glob.glob(pattern)
    return found


def pictures(build):
    with open(os.path.join(build, "pictures.txt")) as f:
        return [line.strip() for line in f if line.strip()]


def lay_out(args, stage):
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(os.path.join(stage, "licences"))
    shutil.copy(os.path.join(args.build, "kelvora.exe"), stage)
    shutil.copy(os.path.join(args.deps, "bin", "SDL.dll"), stage)
    names = pictures(args.build)
    for picture in names:
        shutil.copy(os.path.join(args.build, picture), stage)
    with open(os.path.join(HERE, "README.txt.in")) as f:
        readme = f.read()
    for placeholder, value in (("@PROJECT_VERSION@", args.version),
                               ("@KELVORA_SDL_SOURCE@", args.sdl_source),
                               ("@KELVORA_PICTURES@", ", ".join(names))):
        readme = readme.replace(placeholder, value)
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


def staged(stage):
    """The folder's files, as paths relative to it, in a fixed order."""
    return sorted(os.path.relpath(os.path.join(d, n), stage)
                  for d, _, names in os.walk(stage) for n in names)


def pack(stage, path):
    files = staged(stage)
    with zipfile.ZipFile(path + ".part", "w") as z:
        for name in files:
            info = zipfile.ZipInfo("Kelvora/" + name.replace(os.sep, "/"), (1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 0
            with open(os.path.join(stage, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(path + ".part", path)


def installer_lines(stage, path):
    """The installer's File lines for the folder, its Delete lines for the
    same files and then their folders, deepest first (each removed only
    once empty, never with what a player put there), and the size that the
    list of installed programs shows, in KiB."""
    files = staged(stage)
    folders = sorted({os.path.dirname(f) for f in files} - {""}, key=lambda d: (-d.count(os.sep), d))
    win = {f: f.replace(os.sep, "\\") for f in files + folders}
    lines = ["; Made by package.py from the staged folder: not to be edited.", "!macro KELVORA_FILES"]
    here = None
    for f in sorted(files, key=lambda f: (os.path.dirname(f), f)):
        folder = os.path.dirname(f)
        if folder != here:
            lines.append(f'  SetOutPath "$INSTDIR{chr(92) + win[folder] if folder else ""}"')
            here = folder
        lines.append(f'  File "${{STAGE}}\\{win[f]}"')
    lines += ["!macroend", "!macro KELVORA_DELETES"]
    lines += [f'  !insertmacro KELVORA_DELETE "$INSTDIR\\{win[f]}"' for f in files]
    lines += [f'  !insertmacro KELVORA_RMDIR "$INSTDIR\\{win[d]}"' for d in folders]
    lines.append("!macroend")
    size = sum(os.path.getsize(os.path.join(stage, f)) for f in files)
    lines.append(f"!define KELVORA_SIZE_KB {(size + 1023) // 1024}")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    ap = argparse.ArgumentParser()
    for option in ("--build", "--deps", "--sources", "--out", "--version", "--sdl-source"):
        ap.add_argument(option, required=True)
    args = ap.parse_args()
    stage = os.path.join(args.out, "Kelvora")
    lay_out(args, stage)
    path = os.path.join(args.out, f"kelvora-{args.version}-windows-x86_64.zip")
    pack(stage, path)
    installer_lines(stage, os.path.join(args.out, "kelvora-files.nsh"))
    print(path)


if __name__ == "__main__":
    main()
