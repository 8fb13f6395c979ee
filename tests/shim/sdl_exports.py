"""Writes the export list of the Windows test shim's stand-in for SDL.dll
(windows_shim.c): every function SDL's own DLL exports, forwarded to it
under the name it has beside the shim, but those the shim takes itself.

    sdl_exports.py OBJDUMP SDL.dll OUT.def
"""
import re
import subprocess
import sys

TAKEN = {"SDL_Flip", "SDL_UpperBlit", "SDL_WM_SetCaption"}
BESIDE = "kelvora_sdl"


def main():
    objdump, dll, out = sys.argv[1:]
    listing = subprocess.run([objdump, "-p", dll], capture_output=True, text=True,
                             check=True).stdout
    table = listing.split("[Ordinal/Name Pointer] Table", 1)[1]
    names = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)$", table, re.M)
    if not TAKEN <= set(names):
        raise SystemExit(f"{dll} does not export {sorted(TAKEN - set(names))}")
    lines = ["LIBRARY SDL.dll", "EXPORTS"]
    lines += [name if name in TAKEN else f"{name} = {BESIDE}.{name}" for name in names]
    text = "\n".join(lines) + "\n"
    try:
        with open(out) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(out, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
