#!/usr/bin/env python3
"""Writes Miravel's own background tune, src/resources/miravel-theme.xm.

A gentle 35-second loop in A minor for four channels and one instrument:
bass, a broken-chord accompaniment, a melody and a soft echo of the melody
three rows behind it. The instrument is one cycle of a mellow organ-like
wave with a plucked volume envelope. Run it again after changing the tune:

    python3 tools/make-theme-module.py [OUTPUT]
"""

import math
import pathlib
import struct
import sys

ROWS = 64
CHANNELS = 4
SPEED = 6          # ticks per row
TEMPO = 110        # beats per minute: 1,090 frames per tick, 136 ms per row
ROWS_PER_CHORD = 16

NOTE_NAMES = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6,
              "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}


def note(name):
    """'A4' -> the XM note number (C-0 is 1)."""
    return 12 * int(name[-1]) + NOTE_NAMES[name[:-1]] + 1


# Chords as root note and chord tones (semitones above the root).
MINOR = (0, 3, 7, 12)
MAJOR = (0, 4, 7, 12)
CHORDS = {"Am": ("A", MINOR), "F": ("F", MAJOR), "C": ("C", MAJOR),
          "G": ("G", MAJOR), "Em": ("E", MINOR), "Dm": ("D", MINOR)}

# Each section: four chords and, per chord, melody notes with their lengths in rows.
SECTIONS = [
    (["Am", "F", "C", "G"], [
        [("A4", 4), ("C5", 2), ("E5", 2), ("D5", 4), ("C5", 4)],
        [("C5", 4), ("A4", 2), ("C5", 2), ("F5", 6), ("E5", 2)],
        [("E5", 4), ("G5", 2), ("E5", 2), ("D5", 4), ("C5", 4)],
        [("D5", 4), ("B4", 2), ("G4", 2), ("D5", 6), (None, 2)],
    ]),
    (["F", "G", "Em", "Am"], [
        [("A5", 4), ("G5", 2), ("F5", 2), ("E5", 4), ("F5", 4)],
        [("G5", 4), ("D5", 2), ("B4", 2), ("D5", 4), ("G5", 4)],
        [("E5", 4), ("G5", 2), ("B5", 2), ("A5", 4), ("G5", 4)],
        [("E5", 6), ("D5", 2), ("C5", 4), ("B4", 4)],
    ]),
    (["Dm", "G", "C", "G"], [
        [("F5", 4), ("E5", 2), ("D5", 2), ("A4", 4), ("D5", 4)],
        [("B4", 4), ("D5", 2), ("G5", 2), ("F5", 4), ("D5", 4)],
        [("E5", 4), ("C5", 2), ("G4", 2), ("C5", 4), ("E5", 4)],
        [("D5", 6), ("B4", 2), ("G4", 8)],
    ]),
]
ORDERS = [0, 1, 0, 2]

ARPEGGIO = [0, 1, 2, 3, 2, 1, 0, 1]   # chord-tone indexes, one every 2 rows
ECHO_DELAY = 3
PANNING = [0x80, 0x50, 0xB0, 0x60]    # bass, chords, melody, echo


def volume(level):
    """Volume-column byte that sets the channel volume (0 to 64)."""
    return 0x10 + level


def section_pattern(chords, melody):
    cells = [[[0, 0, 0, 0, 0] for _ in range(CHANNELS)] for _ in range(ROWS)]

    def put(row, channel, name, level, effect=0, parameter=0):
        cells[row][channel] = [note(name), 1, volume(level), effect, parameter]

    for index, chord in enumerate(chords):
        first = index * ROWS_PER_CHORD
        root, tones = CHORDS[chord]
        root2 = note(root + "2")
        root3 = note(root + "3")
        # Bass: root, root again, then the fifth to lead on.
        for offset, number in ((0, root2), (8, root2), (12, root2 + 7)):
            cells[first + offset][0] = [number, 1, volume(44), 0, 0]
        for step, tone in enumerate(ARPEGGIO):
            cells[first + 2 * step][1] = [root3 + 12 + tones[tone] - (12 if root in "AB" else 0),
                                          1, volume(22 if step else 28), 0, 0]
        row = first
        for name, length in melody[index]:
            if name is not None:
                put(row, 2, name, 40)
                echo = row + ECHO_DELAY
                if echo < ROWS:
                    put(echo, 3, name, 14)
            row += length
        assert row == first + ROWS_PER_CHORD, (chord, row)
    for channel, pan in enumerate(PANNING):
        cells[0][channel][3:5] = [0x08, pan]
    return cells


def pack_pattern(cells):
    packed = bytearray()
    for row in cells:
        for cell in row:
            mask = 0x80
            fields = bytearray()
            for bit, value in enumerate(cell):
                if value:
                    mask |= 1 << bit
                    fields.append(value)
            packed.append(mask)
            packed += fields
    return struct.pack("<IBHH", 9, 0, ROWS, len(packed)) + packed


def wave_cycle(length=64, amplitude=100):
    """One cycle of a soft organ tone: a sine with a little of three overtones."""
    partials = ((1, 1.0), (2, 0.32), (3, 0.12), (4, 0.05))
    peak = sum(weight for _, weight in partials)
    return [round(amplitude * sum(weight * math.sin(2 * math.pi * harmonic * i / length)
                                  for harmonic, weight in partials) / peak)
            for i in range(length)]


def instrument():
    cycle = wave_cycle()
    envelope = [(0, 64), (2, 56), (8, 40), (24, 28), (64, 14), (160, 0)]
    points = b"".join(struct.pack("<HH", tick, value) for tick, value in envelope)
    points += b"\0" * (48 - len(points))
    header = bytearray()
    header += b"Miravel tono".ljust(22, b"\0")
    header += struct.pack("<BHI", 0, 1, 40)          # type, sample count, sample header size
    header += bytes(96)                               # every note uses sample 0
    header += points + bytes(48)                      # volume and panning envelopes
    header += struct.pack("<BB", len(envelope), 0)   # point counts
    header += bytes(6)                                # sustain and loop points
    header += struct.pack("<BB", 1, 0)               # volume envelope on, panning off
    header += bytes(4)                                # no auto-vibrato
    header += struct.pack("<H", 0)                   # fadeout
    header += bytes(22)                               # reserved
    header = struct.pack("<I", len(header) + 4) + header

    sample_header = struct.pack("<IIIBbBBbB", len(cycle), 0, len(cycle), 40, 0, 1, 0x80, 12, 0)
    sample_header += b"Miravel ciclo".ljust(22, b"\0")
    previous = 0
    deltas = bytearray()
    for value in cycle:
        deltas.append((value - previous) & 0xFF)
        previous = value
    return bytes(header) + sample_header + bytes(deltas)


def module():
    patterns = [pack_pattern(section_pattern(chords, melody)) for chords, melody in SECTIONS]
    orders = bytes(ORDERS).ljust(256, b"\0")
    header = b"Extended Module: "
    header += b"Miravel - tema".ljust(20, b" ")
    header += b"\x1a" + b"make-theme-module".ljust(20, b" ")
    header += struct.pack("<HIHHHHHHHH", 0x0104, 276, len(ORDERS), 0, CHANNELS,
                          len(patterns), 1, 0, SPEED, TEMPO)   # flags 0: Amiga table
    return header + orders + b"".join(patterns) + instrument()


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    output = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "src/resources/miravel-theme.xm"
    data = module()
    output.write_bytes(data)
    seconds = len(ORDERS) * ROWS * SPEED * (120_000 // TEMPO) / 48_000
    print(f"{output}: {len(data)} bytes, {seconds:.1f} s per loop")


if __name__ == "__main__":
    main()
