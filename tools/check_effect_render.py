#!/usr/bin/env python3
"""Measures a render of the every-effect song tick by tick and compares it with
an independent model of the effect rules.

    miravel-xm render every-effect-linear.xm out.wav --no-loop
    tools/check_effect_render.py out.wav linear        (or: amiga)

The song (tests/support/xm_fixture_set.cpp, everyEffectSong) plays a 32-sample
sine on one channel, one order of 16 rows per family, at 20 ms ticks. For every
tick of the measured sections the script finds the tone's frequency from the
upward zero crossings (interpolated), the left and right loudness (RMS), and
compares them with what the model says: pitch for the portamentos, vibrato
and arpeggio, loudness for tremolo and the volume slide, the left/right share
for the panning slide. Only the standard library is used. Exit status 1 when
a tick is off by more than the tolerance.
"""

import math
import struct
import sys
import wave

RATE = 48000
TICK = 960  # frames: tempo 125
TICKS_PER_ROW = 6
SECTION_FRAMES = 16 * TICKS_PER_ROW * TICK
SKIP = 64  # a gain ramp lasts 64 frames after a change
SINE_PERIOD = 32  # samples per cycle of the song's sine
PITCH_TOLERANCE = 0.003
LEVEL_TOLERANCE = 0.03

HALF_SINE = [round(127 * math.sin(i * math.pi / 32)) for i in range(32)]


def wave_value(waveform, position):
    position %= 64
    if waveform == 0:
        return HALF_SINE[position] if position < 32 else -HALF_SINE[position - 32]
    if waveform == 1:  # the ramp: +127 at 0 falling evenly to -127 at 63
        value = 127 - 254 * position / 63
        return int(math.copysign(math.floor(abs(value) + 0.5), value))
    return 127 if position < 32 else -127


def amiga_note_period(real_note):
    return round(13.375 * 2 ** ((132 - real_note) / 12))


class Table:
    def __init__(self, linear):
        self.linear = linear

    def note_period(self, real_note):
        return 7680 - 64 * real_note if self.linear else amiga_note_period(real_note)

    def frequency(self, period, delta=0):
        if period + delta <= 0:
            return 40
        if self.linear:
            return round(8363 * 2 ** ((4608 - period + delta) / 768))
        return 14317456 // (period + delta)

    def semitone_delta(self, real_note, semitones):
        if self.linear:
            return 64 * semitones
        return amiga_note_period(real_note + semitones) - amiga_note_period(real_note)


def read_wav(path):
    with wave.open(path, "rb") as file:
        assert file.getnchannels() == 2 and file.getsampwidth() == 2 and file.getframerate() == RATE
        data = file.readframes(file.getnframes())
    values = struct.unpack("<%dh" % (len(data) // 2), data)
    return values[0::2], values[1::2]


def measure_tick(left, right, start):
    window = range(start + SKIP, start + TICK)
    mono = [left[i] + right[i] for i in window]
    crossings = []
    for i in range(1, len(mono)):
        if mono[i - 1] < 0 <= mono[i]:
            crossings.append(i - 1 + (-mono[i - 1]) / (mono[i] - mono[i - 1]))
    tone = None
    if len(crossings) >= 3:
        tone = (len(crossings) - 1) / (crossings[-1] - crossings[0]) * RATE
    rms_left = math.sqrt(sum(left[i] ** 2 for i in window) / len(window))
    rms_right = math.sqrt(sum(right[i] ** 2 for i in window) / len(window))
    return tone, rms_left, rms_right


def ticks():
    for row in range(16):
        for tick in range(TICKS_PER_ROW):
            yield row, tick


# Models: for each tick of a section, the expected period and delta, or volume,
# or panning, after that tick's processing.

def portamento(table, note, direction):
    period = table.note_period(note)
    for row, tick in ticks():
        if row >= 1 and tick >= 1:
            period = max(period + 4 * direction, 1)
        yield period, 0


def tone_portamento(table):
    period = table.note_period(48)
    target = table.note_period(55)
    for row, tick in ticks():
        if row >= 1 and tick >= 1:
            period = min(period + 8, target) if period < target else max(period - 8, target)
        yield period, 0


def vibrato(table, waveform):
    """Depth x wave / 16 added to the period (a positive wave lowers the pitch
    on both tables); a row start holds the offset of the current position, a
    later tick takes it and moves the position on."""
    period = table.note_period(60)
    position = 0
    for row, tick in ticks():
        delta = 0
        if row >= 1:
            offset = (15 * wave_value(waveform, position)) // 16
            delta = -offset if table.linear else offset
            if tick >= 1:
                position = (position + 4) % 64
        yield period, delta


def arpeggio(table):
    period = table.note_period(60)
    for _, tick in ticks():
        yield period, table.semitone_delta(60, [0, 4, 7][tick % 3]) if tick % 3 else 0


def tremolo(waveform):
    """Like the vibrato's steps (depth x wave / 32), within the volume's 0..64."""
    position = 0
    for row, tick in ticks():
        delta = 0
        if row >= 1:
            delta = (8 * wave_value(waveform, position)) // 32
            if tick >= 1:
                position = (position + 4) % 64
        yield min(max(32 + delta, 0), 64)


def volume_slide():
    volume = 64
    for row, tick in ticks():
        if 1 <= row <= 7 and tick >= 1:
            volume = max(volume - 2, 0)
        elif row >= 8 and tick >= 1:
            volume = min(volume + 1, 64)
        yield volume


def panning_slide():
    panning = 0
    for row, tick in ticks():
        if row >= 1 and tick >= 1:
            panning = min(panning + 4, 255)
        yield panning


def final_volume(volume):
    # Each side's gain is rounded from the whole product, so the level follows
    # the product itself rather than its top bits.
    return volume * 64 * 64 * 255 * 65536 / 2 ** 35


class Checker:
    def __init__(self, left, right):
        self.left = left
        self.right = right
        self.failures = 0

    def tick_start(self, section, index):
        return section * SECTION_FRAMES + index * TICK

    def pitch(self, name, section, table, model):
        tones = []
        worst = 0.0
        for index, (period, delta) in enumerate(model):
            expected = table.frequency(period, delta) / SINE_PERIOD
            tone, _, _ = measure_tick(self.left, self.right, self.tick_start(section, index))
            error = abs(tone / expected - 1)
            worst = max(worst, error)
            tones.append(tone)
            if error > PITCH_TOLERANCE:
                self.failures += 1
                print("  %s: tick %d measured %.2f Hz, expected %.2f Hz" % (name, index, tone, expected))
        print("%-28s %7.2f Hz -> %7.2f Hz, range %7.2f..%7.2f Hz, worst error %.3f%%" %
              (name, tones[0], tones[-1], min(tones), max(tones), 100 * worst))
        return tones

    def level(self, name, section, model):
        """Loudness follows the final volume: one gain fits every tick."""
        measured = []
        for index, volume in enumerate(model):
            _, rms_left, rms_right = measure_tick(self.left, self.right, self.tick_start(section, index))
            measured.append((final_volume(volume), rms_left + rms_right))
        gains = [rms / final for final, rms in measured if final > 8]
        gain = sorted(gains)[len(gains) // 2]
        worst = 0.0
        for index, (final, rms) in enumerate(measured):
            error = abs(rms - gain * final) / (gain * 127)
            worst = max(worst, error)
            if error > LEVEL_TOLERANCE:
                self.failures += 1
                print("  %s: tick %d level %.0f, expected %.0f" % (name, index, rms, gain * final))
        finals = [final for final, _ in measured]
        print("%-28s final volume %.0f..%.0f, levels %.0f..%.0f, worst error %.2f%% of full scale" %
              (name, min(finals), max(finals), min(r for _, r in measured), max(r for _, r in measured),
               100 * worst))

    def panning(self, name, section, model):
        worst = 0.0
        shares = []
        for index, panning in enumerate(model):
            _, rms_left, rms_right = measure_tick(self.left, self.right, self.tick_start(section, index))
            share = rms_right / (rms_left + rms_right)
            shares.append(share)
            error = abs(share - panning / 255)
            worst = max(worst, error)
            if error > LEVEL_TOLERANCE:
                self.failures += 1
                print("  %s: tick %d right share %.3f, expected %.3f" % (name, index, share, panning / 255))
        print("%-28s right share %.3f -> %.3f, worst error %.3f" % (name, shares[0], shares[-1], worst))


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("linear", "amiga"):
        print(__doc__)
        return 2
    left, right = read_wav(sys.argv[1])
    table = Table(sys.argv[2] == "linear")
    check = Checker(left, right)
    up = check.pitch("portamento up 101", 0, table, portamento(table, 48, -1))
    down = check.pitch("portamento down 201", 1, table, portamento(table, 60, +1))
    check.pitch("tone portamento 302", 2, table, tone_portamento(table))
    for section, (name, waveform) in enumerate([("sine", 0), ("ramp", 1), ("square", 2)], start=3):
        tones = check.pitch("vibrato 44F " + name, section, table, vibrato(table, waveform))
        centre = table.frequency(table.note_period(60)) / SINE_PERIOD
        print("%-28s depth %+.2f%% / %+.2f%% of %.2f Hz" %
              ("", 100 * (max(tones) / centre - 1), 100 * (min(tones) / centre - 1), centre))
    check.level("tremolo 748 sine", 6, tremolo(0))
    check.level("tremolo 748 ramp", 7, tremolo(1))
    arpeggio_tones = check.pitch("arpeggio 047", 8, table, arpeggio(table))
    print("%-28s ticks 0..5: %s semitones" % ("", " ".join(
        "%+.2f" % (12 * math.log2(tone / arpeggio_tones[0])) for tone in arpeggio_tones[:6])))
    check.level("volume slide A02, A10", 9, volume_slide())
    check.panning("panning slide P40", 10, panning_slide())
    if not (up[-1] > up[0] and down[-1] < down[0]):
        print("portamento went the wrong way")
        check.failures += 1
    print("%s: %d ticks off" % ("FAILED" if check.failures else "OK", check.failures))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
