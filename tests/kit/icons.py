"""The icon of a window as window managers, task bars and window switchers
read it: the pictures of _NET_WM_ICON (ARGB, the form of SDL2 and Wine),
and the icon pixmap with its mask in WM_HINTS (the X11 form of classic
SDL 1.2), each as an RGBA picture; and how close one is to the game's."""
import os

from PIL import Image
from Xlib import X, Xatom, Xutil, display as xdisplay

from .facts import SOURCE

ICONS = os.path.join(SOURCE, "packaging", "icons")
# The size of the icon that the game builds in (assets/make_assets.py).
WINDOW_ICON_SIZE = 64
# The colours of a window's icon pixmap, blended or converted, may be a
# step or two off in each channel.
BLEND_TOLERANCE = 3


def window_icons(display_name, window):
    """{form: [RGBA picture, ...]} for the window's icons, form being
    "_NET_WM_ICON" or "WM_HINTS"; a form the window lacks is left out."""
    d = xdisplay.Display(display_name)
    try:
        w = d.create_resource_object("window", int(window))
        found = {}
        prop = w.get_full_property(d.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
        if prop is not None:
            data = list(prop.value)
            pictures = []
            while len(data) >= 2:
                width, height = data[0], data[1]
                words, data = data[2:2 + width * height], data[2 + width * height:]
                picture = Image.new("RGBA", (width, height))
                picture.putdata([((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255)
                                 for p in words])
                pictures.append(picture)
            found["_NET_WM_ICON"] = pictures
        hints = w.get_wm_hints()
        if hints is not None and hints.flags & Xutil.IconPixmapHint and \
            resource_id(hints.icon_pixmap):
            found["WM_HINTS"] = [pixmap_picture(d, hints.icon_pixmap,
                                                resource_id(hints.icon_mask)
                                                if hints.flags & Xutil.IconMaskHint else None)]
        return found
    finally:
        d.close()


def resource_id(value):
    """Xlib gives a hint's pixmap as an id or as a resource object."""
    return value if isinstance(value, int) else value.id


def pixmap_picture(d, pixmap_id, mask_id):
    """An icon pixmap of 24 bits with its one-bit mask, as an RGBA picture
    whose alpha is 255 where the mask keeps a pixel and 0 elsewhere."""
    pixmap = d.create_resource_object("pixmap", resource_id(pixmap_id))
    geometry = pixmap.get_geometry()
    width, height = geometry.width, geometry.height
    image = pixmap.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
    # 24 bits stored in 32 on Xvfb, blue first.
    rgb = Image.frombytes("RGB", (width, height), image.data, "raw", "BGRX")
    alpha = Image.new("L", (width, height), 255)
    if mask_id:
        mask = d.create_resource_object("pixmap", resource_id(mask_id)).get_image(
            0, 0, width, height, X.XYPixmap, 1).data
        stride = len(mask) // height
        setup = d.display.info
        first = setup.bitmap_format_bit_order == X.LSBFirst
        alpha.putdata([255 if mask[y * stride + x // 8] >> (x % 8 if first else 7 - x % 8) & 1
                       else 0 for y in range(height) for x in range(width)])
    picture = rgb.convert("RGBA")
    picture.putalpha(alpha)
    return picture


def over_black(pixel):
    r, g, b, a = pixel
    return (r * a // 255, g * a // 255, b * a // 255)


def icon_differences(shown, form, expected):
    """The pixels (x, y) at which a window's icon of the given form is not
    the expected picture. In ARGB: the same alpha and, where it is not 0,
    the same colour. In an icon pixmap, whose mask keeps a pixel or not:
    the opaque pixels kept, in their colour, the transparent ones not, and
    one partly transparent, if kept, in its colour or in its colour blended
    over black (classic SDL keeps every pixel with any alpha, blended; Wine
    keeps the more opaque ones as they are)."""
    if shown.size != expected.size:
        return [("size", shown.size, expected.size)]

    def near(got, want):
        return all(abs(a - b) <= BLEND_TOLERANCE for a, b in zip(got, want))
    differ = []
    for y in range(expected.height):
        for x in range(expected.width):
            want, got = expected.getpixel((x, y)), shown.getpixel((x, y))
            if form == "_NET_WM_ICON":
                same = got[3] == want[3] and (want[3] == 0 or got[:3] == want[:3])
            elif want[3] == 0:
                same = got[3] == 0
            elif want[3] == 255:
                same = got[3] == 255 and near(got[:3], want[:3])
            else:
                same = got[3] == 0 or near(got[:3], want[:3]) or near(got[:3], over_black(want))
            if not same:
                differ.append((x, y))
    return differ
