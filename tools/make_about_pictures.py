#!/usr/bin/python3
"""Draws the about window's pictures: the torch frames, the link images and
the button icons. Every shape is drawn here from scratch.

    /usr/bin/python3 tools/make_about_pictures.py [--out src/resources/about]

The six torch frames are 65 x 128 GIFs with a 128-colour palette whose last
entry (index 127) is transparent, so the window's see-through background shows
around the flames. The link images (licence badge 88 x 31, donate button
46 x 28, 32 x 32 e-mail, system and web icons) and the 24 x 24 button icons are
PNG files. Every picture also comes at twice its size as NAME@2x.EXT for
high-dpi screens; a torch frame at 2x keeps the 1x frame's see-through shape. Needs Debian's python3-pil and the Liberation fonts; the build does
not: it uses the pictures committed beside this script's output folder.
"""
import argparse
import math
from pathlib import Path

from PIL import Image, ImageDraw

from picture_kit import TRANSPARENT_INDEX, doubled_name, font, to_transparent_gif, to_transparent_gif_2x

SCALE = 4  # shapes are drawn at 4x and reduced, for smooth edges
TORCH_SIZE = (65, 128)
TORCH_FRAMES = 6

# Never exactly magenta: that colour is the about window's see-through key.
WOOD_DARK = (92, 52, 22)
WOOD_LIGHT = (160, 98, 46)
IRON_DARK = (60, 60, 70)
IRON_LIGHT = (150, 150, 165)
FLAME_RED = (210, 40, 10)
FLAME_ORANGE = (255, 130, 20)
FLAME_YELLOW = (255, 220, 60)
FLAME_WHITE = (255, 250, 210)


def big(size):
    return Image.new("RGBA", (size[0] * SCALE, size[1] * SCALE), (0, 0, 0, 0))


def reduce(image, size, scale=1):
    return image.resize((size[0] * scale, size[1] * scale), Image.LANCZOS)


def flame_outline(cx, base_y, height, width, frame, layer):
    """A flame's outline: a teardrop whose tip sways and whose sides ripple,
    differently in each frame."""
    phase = frame * 2 * math.pi / TORCH_FRAMES
    sway = math.sin(phase + layer) * width * 0.35
    stretch = 1 + 0.12 * math.sin(2 * phase + layer * 1.7)
    points = []
    steps = 40
    for i in range(steps + 1):
        t = i / steps  # 0 at the base, 1 at the tip
        half = width / 2 * math.sin(math.pi * (0.15 + 0.85 * (1 - t))) ** 0.8 * (1 - t ** 3)
        ripple = 1 + 0.10 * math.sin(6 * t * math.pi + phase * 2 + layer)
        y = base_y - t * height * stretch
        x_shift = sway * t ** 1.5
        points.append((cx + x_shift + half * ripple, y))
    for i in range(steps, -1, -1):
        t = i / steps
        half = width / 2 * math.sin(math.pi * (0.15 + 0.85 * (1 - t))) ** 0.8 * (1 - t ** 3)
        ripple = 1 + 0.10 * math.sin(6 * t * math.pi - phase * 2 + layer * 2.3)
        y = base_y - t * height * stretch
        x_shift = sway * t ** 1.5
        points.append((cx + x_shift - half * ripple, y))
    return [(x * SCALE, y * SCALE) for x, y in points]


def torch_frames(frame):
    """The frame at 1x and at 2x, as see-through GIF images."""
    image = big(TORCH_SIZE)
    draw = ImageDraw.Draw(image)
    cx = TORCH_SIZE[0] / 2
    s = SCALE
    # The handle: a tapered stick with a lit edge.
    draw.polygon([((cx - 7) * s, 66 * s), ((cx + 7) * s, 66 * s), ((cx + 3) * s, 126 * s), ((cx - 3) * s, 126 * s)],
                 fill=WOOD_DARK)
    draw.polygon([((cx - 5) * s, 66 * s), ((cx - 1) * s, 66 * s), ((cx - 1) * s, 125 * s), ((cx - 2.5) * s, 125 * s)],
                 fill=WOOD_LIGHT)
    for y in (80, 96, 112):
        draw.line([((cx - 5) * s, y * s), ((cx + 5) * s, (y + 2) * s)], fill=WOOD_DARK, width=s)
    # The iron cup that holds the burning head, with two bands.
    draw.polygon([((cx - 14) * s, 54 * s), ((cx + 14) * s, 54 * s), ((cx + 8) * s, 70 * s), ((cx - 8) * s, 70 * s)],
                 fill=IRON_DARK)
    draw.rectangle([(cx - 15) * s, 52 * s, (cx + 15) * s, 57 * s], fill=IRON_LIGHT)
    draw.rectangle([(cx - 10) * s, 64 * s, (cx + 10) * s, 67 * s], fill=IRON_LIGHT)
    # Flames, outer to inner; each layer sways with its own phase.
    layers = [(FLAME_RED, 50, 30), (FLAME_ORANGE, 42, 23), (FLAME_YELLOW, 30, 15), (FLAME_WHITE, 16, 7)]
    for layer, (colour, height, width) in enumerate(layers):
        draw.polygon(flame_outline(cx, 56, height, width, frame, layer), fill=colour)
    # Sparks rising above the flame, at heights that change with the frame.
    for spark in range(3):
        t = ((frame + spark * 2) % TORCH_FRAMES) / TORCH_FRAMES
        x = cx + math.sin(spark * 2.1 + frame) * 9
        y = 8 + (1 - t) * 14 + spark * 3
        r = 1.2
        draw.ellipse([(x - r) * s, (y - r) * s, (x + r) * s, (y + r) * s], fill=FLAME_YELLOW)
    one = reduce(image, TORCH_SIZE)
    return to_transparent_gif(one), to_transparent_gif_2x(reduce(image, TORCH_SIZE, 2), one)


def licence_badge(scale):
    size = (88, 31)
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = SCALE
    draw.rounded_rectangle([0, 0, size[0] * s - 1, size[1] * s - 1], radius=4 * s, fill=(30, 30, 30))
    draw.rounded_rectangle([2 * s, 2 * s, (size[0] - 2) * s - 1, (size[1] - 2) * s - 1], radius=3 * s,
                           fill=(200, 200, 195))
    # A dark band with the licence's letters; a document mark on the left.
    draw.rectangle([24 * s, 13 * s, (size[0] - 3) * s, (size[1] - 3) * s], fill=(30, 30, 30))
    draw.rectangle([6 * s, 5 * s, 18 * s, 25 * s], fill=(255, 255, 255), outline=(30, 30, 30), width=s)
    for y in (9, 13, 17, 21):
        draw.line([8 * s, y * s, 16 * s, y * s], fill=(90, 90, 90), width=s)
    small = reduce(image, size, scale)
    draw = ImageDraw.Draw(small)
    draw.text((26 * scale, 2 * scale), "LICENCIA 4.0", font=font("LiberationSans-Bold.ttf", 9 * scale),
              fill=(30, 30, 30))
    draw.text((27 * scale, 15 * scale), "BY-NC-ND", font=font("LiberationSans-Bold.ttf", 10 * scale),
              fill=(255, 255, 255))
    return small


def heart(draw, cx, cy, r, colour):
    s = SCALE
    draw.ellipse([(cx - 2 * r) * s, (cy - r) * s, cx * s, (cy + r) * s], fill=colour)
    draw.ellipse([cx * s, (cy - r) * s, (cx + 2 * r) * s, (cy + r) * s], fill=colour)
    draw.polygon([((cx - 2 * r) * s + s, (cy + 0.3 * r) * s), ((cx + 2 * r) * s - s, (cy + 0.3 * r) * s),
                  (cx * s, (cy + 2.4 * r) * s)], fill=colour)


def donate_button(scale):
    size = (46, 28)
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = SCALE
    draw.rounded_rectangle([0, 0, size[0] * s - 1, size[1] * s - 1], radius=7 * s, fill=(150, 95, 0))
    draw.rounded_rectangle([s, s, size[0] * s - 1 - s, size[1] * s - 1 - s], radius=6 * s, fill=(255, 196, 40))
    draw.rounded_rectangle([2 * s, 2 * s, (size[0] - 2) * s, 12 * s], radius=5 * s, fill=(255, 226, 120))
    heart(draw, 8.5, 11.5, 2.4, (210, 30, 50))
    small = reduce(image, size, scale)
    draw = ImageDraw.Draw(small)
    draw.text((15 * scale, 8 * scale), "Donar", font=font("LiberationSans-Bold.ttf", 10 * scale), fill=(70, 40, 0))
    return small


def mail_icon(scale):
    size = (32, 32)
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = SCALE
    draw.rectangle([2 * s, 7 * s, 30 * s, 26 * s], fill=(250, 250, 240), outline=(40, 60, 110), width=2 * s)
    draw.line([2 * s, 7 * s, 16 * s, 18 * s, 30 * s, 7 * s], fill=(40, 60, 110), width=2 * s)
    draw.line([2 * s, 26 * s, 12 * s, 16 * s], fill=(40, 60, 110), width=s)
    draw.line([30 * s, 26 * s, 20 * s, 16 * s], fill=(40, 60, 110), width=s)
    draw.ellipse([21 * s, 1 * s, 31 * s, 11 * s], fill=(220, 40, 40))
    return reduce(image, size, scale)


def system_icon(scale):
    size = (32, 32)
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = SCALE
    draw.rounded_rectangle([2 * s, 3 * s, 30 * s, 23 * s], radius=2 * s, fill=(50, 50, 60))
    draw.rectangle([4 * s, 5 * s, 28 * s, 21 * s], fill=(40, 110, 200))
    draw.rectangle([13 * s, 23 * s, 19 * s, 27 * s], fill=(80, 80, 90))
    draw.rounded_rectangle([8 * s, 27 * s, 24 * s, 30 * s], radius=s, fill=(50, 50, 60))
    # An information mark on the screen.
    draw.ellipse([11 * s, 7 * s, 21 * s, 19 * s], fill=(255, 255, 255))
    draw.rectangle([15 * s, 12 * s, 17 * s, 17 * s], fill=(40, 110, 200))
    draw.ellipse([15 * s, 9 * s, 17 * s, 11 * s], fill=(40, 110, 200))
    return reduce(image, size, scale)


def web_icon(scale):
    size = (32, 32)
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = SCALE
    c, r = 16 * s, 14 * s
    draw.ellipse([c - r, c - r, c + r, c + r], fill=(40, 130, 210), outline=(20, 60, 120), width=s)
    line = (235, 245, 255)
    for k in (-1, 0, 1):
        y = c + k * r * 0.5
        half = math.sqrt(max(r * r - (y - c) ** 2, 0))
        draw.line([c - half, y, c + half, y], fill=line, width=s)
    draw.line([c, c - r, c, c + r], fill=line, width=s)
    for w in (0.45, 0.85):
        draw.ellipse([c - r * w, c - r, c + r * w, c + r], outline=line, width=s)
    return reduce(image, size, scale)


def speaker(draw, s, colour):
    draw.rectangle([3 * s, 9 * s, 8 * s, 15 * s], fill=colour)
    draw.polygon([(8 * s, 9 * s), (14 * s, 4 * s), (14 * s, 20 * s), (8 * s, 15 * s)], fill=colour)


def sound_on_icon(scale):
    size = (24, 24)
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = SCALE
    speaker(draw, s, (20, 40, 80))
    for r in (4, 7):
        draw.arc([(16 - r) * s, (12 - r) * s, (16 + r) * s, (12 + r) * s], -50, 50, fill=(20, 40, 80), width=2 * s)
    return reduce(image, size, scale)


def sound_off_icon(scale):
    size = (24, 24)
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = SCALE
    speaker(draw, s, (20, 40, 80))
    draw.line([16 * s, 8 * s, 22 * s, 16 * s], fill=(200, 30, 30), width=2 * s)
    draw.line([22 * s, 8 * s, 16 * s, 16 * s], fill=(200, 30, 30), width=2 * s)
    return reduce(image, size, scale)


def ok_icon(scale):
    size = (24, 24)
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = SCALE
    draw.line([4 * s, 13 * s, 10 * s, 19 * s, 20 * s, 5 * s], fill=(20, 130, 40), width=4 * s, joint="curve")
    return reduce(image, size, scale)


def copy_icon(scale):
    size = (24, 24)
    image = big(size)
    draw = ImageDraw.Draw(image)
    s = SCALE
    for dx, dy in ((3, 2), (9, 8)):
        draw.rectangle([dx * s, dy * s, (dx + 11) * s, (dy + 14) * s], fill=(255, 255, 255), outline=(40, 60, 110),
                       width=int(1.5 * s))
        for y in range(dy + 4, dy + 13, 3):
            draw.line([(dx + 3) * s, y * s, (dx + 8) * s, y * s], fill=(120, 130, 160), width=s)
    return reduce(image, size, scale)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="src/resources/about", type=Path)
    out = parser.parse_args().out
    out.mkdir(parents=True, exist_ok=True)
    for frame in range(TORCH_FRAMES):
        for name, picture in zip((f"torch-{frame}.gif", doubled_name(f"torch-{frame}.gif")), torch_frames(frame)):
            picture.save(out / name, transparency=TRANSPARENT_INDEX, optimize=False)
    pictures = {
        "licence-badge.png": licence_badge,
        "donate.png": donate_button,
        "mail.png": mail_icon,
        "system.png": system_icon,
        "web.png": web_icon,
        "sound-on.png": sound_on_icon,
        "sound-off.png": sound_off_icon,
        "ok.png": ok_icon,
        "copy.png": copy_icon,
    }
    for name, draw in pictures.items():
        draw(1).save(out / name, optimize=True)
        draw(2).save(out / doubled_name(name), optimize=True)


if __name__ == "__main__":
    main()
