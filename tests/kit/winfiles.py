"""What Windows reads from the files of the Windows release: a program's
resources (the manifest that Windows reads before the program runs, the
version that Explorer's properties show), and what a shortcut starts.

    from kit.winfiles import manifest, shortcut
    manifest(path).find(ASM + "assemblyIdentity").get("processorArchitecture")
    shortcut(path).target
"""
import collections
import struct
import xml.etree.ElementTree as ET

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
# The manifest's namespaces, as ElementTree names its elements.
ASM = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"


def resources(path):
    """A PE file's resources, with the file read: (pe, {type: [(name or id,
    data), ...]})."""
    pe = pefile.PE(path)
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries if hasattr(pe, "DIRECTORY_ENTRY_RESOURCE") \
            else []:
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                found.setdefault(kind.id, []).append((entry.id or str(entry.name), data))
    return pe, found


def manifest(path):
    """The program's manifest, the one Windows reads as it makes the
    process (resource 1), parsed; None where it has none."""
    _, found = resources(path)
    data = dict(found.get(RT_MANIFEST, ())).get(1)
    return None if data is None else ET.fromstring(data)


def version_strings(path):
    """The strings of the program's version resource: {name: text}."""
    pe = pefile.PE(path)
    return {k.decode(): v.decode() for info in getattr(pe, "FileInfo", [[]])[0]
            if hasattr(info, "StringTable") for table in info.StringTable
            for k, v in table.entries.items()}


Shortcut = collections.namedtuple("Shortcut", "target folder arguments icon")
# A shell link's flags (the .lnk format, as Windows documents it): what
# follows its header.
HAS_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x1, 0x2, 0x80
# The strings that may follow, in their order, each there when its flag is.
STRINGS = ((0x4, "name"), (0x8, "relative"), (0x10, "folder"), (0x20, "arguments"),
           (0x40, "icon"))


def shortcut(path):
    """What a shortcut (.lnk) starts: the program, the folder it starts in,
    its arguments and the icon it shows, as the shell reads them."""
    with open(path, "rb") as f:
        data = f.read()
    size, = struct.unpack_from("<I", data, 0)
    flags, = struct.unpack_from("<I", data, 0x14)
    at = size
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & HAS_LINK_INFO:
        info_size, header_size, _, _, base = struct.unpack_from("<5I", data, at)
        if header_size >= 0x24:  # the path in UTF-16 too
            base_unicode, = struct.unpack_from("<I", data, at + 0x1C)
            target = data[at + base_unicode:].decode("utf-16-le", "replace").split("\0")[0]
        else:
            target = data[at + base:data.index(b"\0", at + base)].decode("latin-1")
        at += info_size
    strings = {}
    for flag, name in STRINGS:
        if flags & flag:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            width = 2 if flags & IS_UNICODE else 1
            text = data[at:at + count * width].decode("utf-16-le" if width == 2 else "latin-1")
            strings[name] = text.rstrip("\0")
            at += count * width
    return Shortcut(target, strings.get("folder", ""), strings.get("arguments", ""),
                    strings.get("icon", ""))
