#!/usr/bin/python3
"""Draws Miravel's own pictures: the splash picture and the program icon.

    /usr/bin/python3 tools/make_pictures.py [--version 1.0.22] [--out src/resources/pictures]

The splash is a 475 x 380 single-frame GIF with a 128-colour palette whose
last entry (index 127) is transparent; the desktop shows through it. Beside it
splash@2x.gif, drawn at twice the size with the same see-through shape, serves
high-dpi screens. The icon is a set of PNG files, one per size. Needs Debian's python3-pil and the
Liberation fonts (fonts-liberation).
"""
import argparse
import math
from pathlib import Path

from PIL import Image, ImageDraw

from picture_kit import font, save_transparent_gif, save_transparent_gif_2x

SPLASH_SIZE = (475, 380)
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

OCEAN_DEEP = (12, 46, 112)
OCEAN_LIGHT = (52, 140, 220)
GRID = (160, 220, 255)
LINK = (255, 170, 40)
NODE = (255, 255, 255)
BANNER = (20, 28, 60)
BANNER_EDGE = (255, 170, 40)
TEXT = (255, 255, 255)
SUBTEXT = (170, 205, 240)
OUTLINE = (6, 18, 44)


def globe(size, centre, radius, detail=True):
    """A shaded globe with a latitude/longitude grid, drawn at 4x and reduced."""
    scale = 4
    layer = Image.new("RGBA", (size[0] * scale, size[1] * scale), (0, 0, 0, 0))
    cx, cy, r = centre[0] * scale, centre[1] * scale, radius * scale
    draw = ImageDraw.Draw(layer)
    # Radial shading: lighter towards the upper left, like a lit sphere.
    steps = 48
    for step in range(steps, 0, -1):
        t = step / steps
        colour = tuple(int(OCEAN_LIGHT[i] + (OCEAN_DEEP[i] - OCEAN_LIGHT[i]) * t) for i in range(3))
        rr = r * t
        ox, oy = cx - (1 - t) * r * 0.35, cy - (1 - t) * r * 0.35
        draw.ellipse((ox - rr, oy - rr, ox + rr, oy + rr), fill=colour + (255,))
    mask = Image.new("L", layer.size, 0)
    ImageDraw.Draw(mask).ellipse((cx - r, cy - r, cx + r, cy + r), fill=255)
    shaded = Image.new("RGBA", layer.size, (0, 0, 0, 0))
    shaded.paste(layer, (0, 0), mask)
    draw = ImageDraw.Draw(shaded)
    width = max(scale, int(r / 45))
    if detail:
        for k in range(1, 4):  # meridians
            w = r * math.cos(k * math.pi / 8)
            draw.ellipse((cx - w, cy - r, cx + w, cy + r), outline=GRID + (200,), width=width)
        draw.line((cx, cy - r, cx, cy + r), fill=GRID + (200,), width=width)
        for k in range(-3, 4):  # parallels
            y = cy + r * math.sin(k * math.pi / 8)
            half = math.sqrt(max(r * r - (y - cy) ** 2, 0))
            draw.line((cx - half, y, cx + half, y), fill=GRID + (200,), width=width)
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), outline=OUTLINE + (255,), width=width * 2)
    return shaded.resize(size, Image.LANCZOS)


def network(draw, centre, radius, nodes, node_radius, line_width):
    """Nodes on the globe's face joined by links: the address network."""
    points = [(centre[0] + radius * x, centre[1] + radius * y) for x, y in nodes]
    for a, b in ((0, 1), (1, 2), (2, 3), (3, 0), (0, 4), (4, 2), (1, 4), (3, 4)):
        draw.line((points[a], points[b]), fill=LINK + (255,), width=line_width)
    for x, y in points:
        draw.ellipse((x - node_radius, y - node_radius, x + node_radius, y + node_radius),
                     fill=NODE + (255,), outline=OUTLINE + (255,), width=max(1, line_width // 2))


NODES = ((-0.55, -0.35), (0.25, -0.62), (0.6, 0.1), (-0.05, 0.62), (0.02, -0.02))


def splash(version, scale=1):
    size = (SPLASH_SIZE[0] * scale, SPLASH_SIZE[1] * scale)
    picture = Image.new("RGBA", size, (0, 0, 0, 0))
    centre, radius = (165 * scale, 165 * scale), 125 * scale
    picture.alpha_composite(globe(size, centre, radius))
    draw = ImageDraw.Draw(picture)
    network(draw, centre, radius, NODES, 7 * scale, 4 * scale)

    banner = tuple(v * scale for v in (120, 225, 468, 345))
    draw.rounded_rectangle(banner, radius=26 * scale, fill=BANNER + (255,), outline=BANNER_EDGE + (255,),
                           width=4 * scale)
    title = font("LiberationSans-BoldItalic.ttf", 68 * scale)
    draw.text((150 * scale, 226 * scale), "Miravel", font=title, fill=TEXT + (255,))
    small = font("LiberationSans-Bold.ttf", 17 * scale)
    draw.text((154 * scale, 302 * scale), "Direcciones IPv4", font=small, fill=SUBTEXT + (255,))
    draw.text((154 * scale, 322 * scale), "versión " + version, font=small, fill=SUBTEXT + (255,))
    # A small orbit of address digits around the globe's rim.
    digits = font("LiberationMono-Bold.ttf", 15 * scale)
    for k, label in enumerate(("192", "168", "0x01", "255", "10", "0xC0")):
        angle = -math.pi * (0.9 - k * 0.14)
        x = centre[0] + (radius + 20 * scale) * math.cos(angle)
        y = centre[1] + (radius + 20 * scale) * math.sin(angle)
        draw.text((x, y), label, font=digits, fill=LINK + (255,), anchor="mm",
                  stroke_width=2 * scale, stroke_fill=OUTLINE + (255,))
    return picture


def icon(size):
    picture = globe((size, size), (size / 2, size / 2), size * 0.46, detail=size >= 32)
    draw = ImageDraw.Draw(picture)
    network(draw, (size / 2, size / 2), size * 0.46, NODES, max(1, size / 22), max(1, round(size / 40)))
    return picture


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", default="1.0.22")
    parser.add_argument("--out", type=Path, default=Path(__file__).resolve().parent.parent / "src/resources/pictures")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    one = splash(args.version)
    save_transparent_gif(one, args.out / "splash.gif", backdrop=OUTLINE)
    save_transparent_gif_2x(splash(args.version, 2), one, args.out / "splash@2x.gif", backdrop=OUTLINE)
    for size in ICON_SIZES:
        icon(size).save(args.out / f"miravel-{size}.png", optimize=True)


if __name__ == "__main__":
    main()
