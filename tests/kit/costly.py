"""Picture files made to cost a decoder much time or memory, each with the
picture it stands in for. The large ones are made at test time, into the
path they are given (most in a moment: their bulk is zeros, written as a
deflate stream built by repetition or as a hole in a sparse file), so that
nothing large is kept in the tree.

    for what, (picture, make) in costly_pictures().items():
        make(path)    # the file, written at path
"""
import io
import os
import struct
import zlib

from .facts import ASSETS, FIXTURES

GIB = 1 << 30


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_header(width, height, depth=8, colour=2, interlace=0):
    return png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                          interlace))


def zeros_stream(length, out):
    """A zlib stream that inflates to length zero bytes (a whole number of
    MiB), written to out: one MiB compressed once and its bytes repeated,
    each copy closed by a full flush so that it stands alone."""
    unit = 1 << 20
    assert length % unit == 0
    deflate = zlib.compressobj(9)
    first = deflate.compress(bytes(unit)) + deflate.flush(zlib.Z_FULL_FLUSH)
    again = deflate.compress(bytes(unit)) + deflate.flush(zlib.Z_FULL_FLUSH)
    # The first copy carries the stream's 2-byte header.
    assert first[2:] == again
    out.write(first)
    for _ in range(length // unit - 1):
        out.write(again)
    # The last block, empty and stored, then the Adler-32 of length zeros.
    out.write(b"\x01\x00\x00\xff\xff" + struct.pack(">I", (length % 65521) << 16 | 1))


def inflating_png(length, width=20, height=20):
    """A maker of a width by height RGB PNG whose image data inflates to
    length bytes of zeros: its rows, all black, then far more than its
    rows can hold, in one IDAT chunk."""
    def make(path):
        data = io.BytesIO()
        zeros_stream(length, data)
        idat = data.getvalue()
        with open(path, "wb") as f:
            f.write(PNG_SIGNATURE + png_header(width, height) +
                    struct.pack(">I", len(idat)) + b"IDAT")
            f.write(idat)
            f.write(struct.pack(">I", zlib.crc32(idat, zlib.crc32(b"IDAT"))))
            f.write(png_chunk(b"IEND", b""))
    return make


def jpeg_segments(data):
    """The segments of a JPEG after its SOI, in order: (marker, bytes), a
    scan's entropy-coded data kept with its SOS."""
    segments = []
    at = 2
    while at < len(data):
        marker = data[at + 1]
        if marker == 0xD9:
            segments.append((marker, data[at:at + 2]))
            break
        end = at + 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] != 0 and
                       not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        segments.append((marker, data[at:end]))
        at = end
    return segments


def rescanned_jpeg(scans, side=4096):
    """A grey side by side progressive JPEG of one flat colour holding scans
    scans: its last refinement scan, with the Huffman table before it,
    repeated. Every repeat is a whole pass over every block of the picture
    for a decoder, and costs a few dozen bytes."""
    from PIL import Image
    out = io.BytesIO()
    Image.new("L", (side, side), 128).save(out, "JPEG", progressive=True)
    data = out.getvalue()
    segments = jpeg_segments(data)
    sos = [i for i, (marker, _) in enumerate(segments) if marker == 0xDA]
    last = sos[-1]
    # The tables that the last scan needs, defined just before it.
    first = last
    while segments[first - 1][0] == 0xC4:
        first -= 1
    repeated = b"".join(part for _, part in segments[first:last + 1])
    head = data[:2] + b"".join(part for _, part in segments[:last + 1])
    return head + repeated * (scans - len(sos)) + b"\xff\xd9"


def cmyk_jpeg():
    """The game's background as a CMYK JPEG, as print software saves one."""
    from PIL import Image
    out = io.BytesIO()
    with Image.open(os.path.join(ASSETS, "universe.jpg")) as image:
        image.convert("CMYK").save(out, "JPEG", quality=90)
    return out.getvalue()


# Adam7, the PNG interlace: each pass's first column and row, and its steps.
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2))


def interlaced_png(name):
    """One of the game's PNG pictures saved again interlaced (Adam7), as
    some editors save one for the web; PIL writes none."""
    from PIL import Image
    with Image.open(os.path.join(ASSETS, name)) as image:
        rgba = image.convert("RGBA")
    width, height = rgba.size
    pixels = rgba.load()
    raw = b""
    for x0, y0, dx, dy in ADAM7:
        columns = range(x0, width, dx)
        if not columns:
            continue
        for y in range(y0, height, dy):
            raw += b"\0" + b"".join(bytes(pixels[x, y]) for x in columns)
    return (b"\x89PNG\r\n\x1a\n" + png_header(width, height, 8, 6, 1)
            + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def followed_by_zeros(head, length):
    """A maker of a file of head and then zeros up to length bytes: a hole
    in a sparse file, which takes no disk space."""
    def make(path):
        with open(path, "wb") as f:
            f.write(head)
            f.truncate(length)
    return make


def writes(data):
    def make(path):
        with open(path, "wb") as f:
            f.write(data)
    return make


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


# Files of a few hundred bytes in tests/fixtures that claim a vast picture,
# or a vast chunk, and the picture each stands in for.
VAST_PICTURES = {
    "progressive-30000x30000.jpg": "universe.jpg",
    "baseline-8256x65322.jpg": "universe.jpg",
    "rgba-16000x32000.png": "brick.png",
    "exif-310988878.png": "ball.png",
}


def costly_pictures():
    """Every picture file known to have cost the game seconds of CPU or
    gigabytes of memory, on some platform, before it was refused or drawn:
    what it is: (the picture it replaces, a maker that writes it at a
    path). The game refuses each, with status 2, in about the time and
    memory of an empty picture's failure."""
    with open(os.path.join(ASSETS, "universe.jpg"), "rb") as f:
        jpg = f.read()
    exif = (PNG_SIGNATURE + png_header(1, 1) +
            struct.pack(">I", 310988878) + b"eXIf" + b"MM\x00\x2a\x00\x00\x00\x08")
    table = {
        "a progressive JPEG of 1,000 scans": ("universe.jpg", writes(rescanned_jpeg(1000))),
        "a progressive JPEG of 10,000 scans": ("universe.jpg", writes(rescanned_jpeg(10000))),
        "a PNG whose image data inflates to 1 GiB": ("ball.png", inflating_png(GIB)),
        "a PNG whose image data inflates to 16 GiB": ("ball.png", inflating_png(16 * GIB)),
        "a PNG whose eXIf chunk claims 311 MB": ("ball.png", writes(exif)),
        "1.5 GB of zeros": ("board.png", followed_by_zeros(b"", 3 * GIB // 2)),
        "a picture followed by 1.5 GB of zeros": (
            "universe.jpg", followed_by_zeros(jpg, 3 * GIB // 2)),
        "a CMYK JPEG": ("universe.jpg", writes(cmyk_jpeg())),
    }
    for name, picture in VAST_PICTURES.items():
        table[f"{name}, a vast size claimed"] = (picture, writes(fixture(name)))
    return table
