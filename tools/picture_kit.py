"""What Miravel's picture generators share: the fonts they draw text with and
the conversion to a GIF whose palette has one see-through entry, at 1x and at
2x ("NAME@2x.gif", which Qt picks on screens of two device pixels to a
logical pixel)."""
from pathlib import Path

from PIL import Image, ImageFont

PALETTE_COLOURS = 128
TRANSPARENT_INDEX = 127  # the palette's last entry: the desktop shows through it
FONT_DIR = Path("/usr/share/fonts/truetype/liberation")


def font(name, size):
    return ImageFont.truetype(str(FONT_DIR / name), size)


def to_transparent_gif(picture, backdrop=(0, 0, 0)):
    """127 opaque colours plus the see-through entry. Pixels less than half
    covered become see-through (a hard edge: the window's colour key allows no
    blending); the rest are laid over the backdrop colour."""
    alpha = picture.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
    opaque = Image.new("RGB", picture.size, backdrop)
    opaque.paste(picture.convert("RGB"), (0, 0), alpha)
    indexed = opaque.quantize(colors=PALETTE_COLOURS - 1, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = indexed.getpalette()[: (PALETTE_COLOURS - 1) * 3]
    palette += [0, 0, 0] * (PALETTE_COLOURS - 1 - len(palette) // 3)
    palette += [255, 0, 255]  # the see-through entry
    indexed.putpalette(palette)
    indexed.paste(TRANSPARENT_INDEX, (0, 0), alpha.point(lambda a: 255 - a))
    return indexed


def save_transparent_gif(picture, path, backdrop=(0, 0, 0)):
    to_transparent_gif(picture, backdrop).save(path, transparency=TRANSPARENT_INDEX, optimize=False)


def to_transparent_gif_2x(picture_2x, picture_1x, backdrop=(0, 0, 0)):
    """The 2x picture with exactly the see-through shape of the 1x one, each
    1x pixel a 2 x 2 block: the window's colour key is cut from the 1x
    picture and scaled as a mask, so the 2x picture fills that mask and no
    more. Its colours are the 2x drawing's, laid over the backdrop colour."""
    shape = picture_1x.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
    shape = shape.resize(picture_2x.size, Image.NEAREST)
    laid = Image.new("RGBA", picture_2x.size, backdrop + (255,))
    laid.alpha_composite(picture_2x)
    laid.putalpha(shape)
    return to_transparent_gif(laid, backdrop)


def save_transparent_gif_2x(picture_2x, picture_1x, path, backdrop=(0, 0, 0)):
    to_transparent_gif_2x(picture_2x, picture_1x, backdrop).save(path, transparency=TRANSPARENT_INDEX, optimize=False)


def doubled_name(name):
    """"splash.gif" -> "splash@2x.gif"."""
    stem, dot, suffix = name.rpartition(".")
    return f"{stem}@2x{dot}{suffix}"
