#!/usr/bin/env python3
"""Renders XM modules with miravel-xm and with two independent trackers (xmp
and openmpt123) and measures how alike the renders sound.

    tools/compare-peers [--xm PATH] [--seconds S] [--worst N] [--once]
                        [--no-align] [--keep DIR] MODULE_OR_FOLDER...

Every render is 48 kHz stereo with linear interpolation, full stereo
separation, the first S seconds (default 30). By default each player loops the
song as the program's music does (ours: render --seconds; xmp: --loop;
openmpt123: --repeat -1); --once plays the song once in all three and compares
up to the end of the shorter render.

The measure, for each pair of renders: both are cut into the same 100 ms
windows (4800 frames, Hann-weighted). In each window and each stereo side the
magnitude spectrum from 50 Hz to 8 kHz is taken in dB and floored at
FLOOR_DB; the window's similarity is the cosine of the two floored dB vectors
(measured from the floor), averaged over left and right. Two silent windows
count as alike (1), a silent window against a sounding one as 0. A module's
figure is the mean over its windows. The scale is narrow: the two trackers
agree at about 0.95 to 0.99 on written songs, another song on the same
instruments scores about 0.85 and an unrelated one about 0.6.

Level: before the measure every render is scaled so that its RMS over the
compared span is TARGET_RMS; the scale applied is printed as the render's gain
against ours. A player that is simply louder therefore does not look
different; level changes within the song (fades, tremolo) still do, through
the spectrum's distance from the floor.

Alignment: a tracker may start or pad its render differently. The onset
curves (rise of log energy per millisecond) of each tracker render and ours
are cross-correlated within MAX_LAG_MS, and the tracker render is shifted by
the best lag (printed) so that the same song time lands in the same window;
windows are never aligned one by one. --no-align keeps every render as
written.

Worst windows: the windows where ours strays most while the trackers agree,
ranked by (trackers' similarity to each other) - (mean of ours' similarity to
each), with the order and row our render was at (from render --positions).
With more than one module a table of the three figures follows, with whether
ours is closer to both trackers than they are to each other. Exit status 1
when a module could not be rendered by one of the players.
"""

import argparse
import math
import os
import pathlib
import struct
import subprocess
import sys
import tempfile

import numpy as np

RATE = 48000
WINDOW = RATE // 10
LOW_HZ = 50
HIGH_HZ = 8000
FLOOR_DB = -90.0
TARGET_RMS = 0.1
MAX_LAG_MS = 250
SILENT_RMS = 1e-6

REPOSITORY = pathlib.Path(__file__).resolve().parent.parent
PEERS = ("xmp", "openmpt")


# --- reading renders -------------------------------------------------------

def read_wav(path):
    """Returns a float array (frames, 2) in -1..1 from 16-bit PCM or 32-bit
    float WAV bytes."""
    data = pathlib.Path(path).read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    position = 12
    fmt = None
    samples = None
    while position + 8 <= len(data):
        chunk_id = data[position:position + 4]
        size = struct.unpack_from("<I", data, position + 4)[0]
        body = data[position + 8:position + 8 + size]
        if chunk_id == b"fmt ":
            code, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if code == 0xFFFE and len(body) >= 26:
                code = struct.unpack_from("<H", body, 24)[0]
            fmt = (code, channels, rate, bits)
        elif chunk_id == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    code, channels, rate, bits = fmt
    if rate != RATE or channels != 2:
        raise ValueError(f"{path}: {channels} channels at {rate} Hz, expected stereo at {RATE}")
    if code == 1 and bits == 16:
        values = np.frombuffer(samples[:len(samples) // 2 * 2], dtype="<i2").astype(np.float64) / 32768.0
    elif code == 3 and bits == 32:
        values = np.frombuffer(samples[:len(samples) // 4 * 4], dtype="<f4").astype(np.float64)
    else:
        raise ValueError(f"{path}: unsupported sample format {code}/{bits} bits")
    return values[:len(values) // 2 * 2].reshape(-1, 2)


def read_positions(text):
    """Parses render --positions lines 'elapsed_ms order row'."""
    positions = []
    for line in text.splitlines():
        fields = line.split()
        if len(fields) == 3 and all(field.isdigit() for field in fields):
            positions.append(tuple(int(field) for field in fields))
    return positions


def position_at(positions, milliseconds):
    """Order and row being played at the given time of our render."""
    current = None
    for elapsed, order, row in positions:
        if elapsed > milliseconds:
            break
        current = (order, row)
    return current


# --- the measure -----------------------------------------------------------

def normalise_level(signal):
    """Scales a render to TARGET_RMS; returns the scaled render and the scale."""
    rms = float(np.sqrt(np.mean(signal ** 2))) if signal.size else 0.0
    if rms < SILENT_RMS:
        return signal, 1.0
    return signal * (TARGET_RMS / rms), TARGET_RMS / rms


def window_spectra(signal):
    """Floored dB magnitude spectra, 50 Hz to 8 kHz, of each whole 100 ms
    window: array (windows, 2 sides, bins), measured from the floor."""
    count = len(signal) // WINDOW
    frames = signal[:count * WINDOW].reshape(count, WINDOW, 2)
    weights = np.hanning(WINDOW)
    spectrum = np.fft.rfft(frames * weights[None, :, None], axis=1)
    bins = np.fft.rfftfreq(WINDOW, 1.0 / RATE)
    band = (bins >= LOW_HZ) & (bins <= HIGH_HZ)
    # A full-scale sine reads 0 dB.
    magnitude = np.abs(spectrum[:, band, :]) / (weights.sum() / 2)
    decibels = 20 * np.log10(np.maximum(magnitude, 10 ** (FLOOR_DB / 20)))
    return np.transpose(decibels - FLOOR_DB, (0, 2, 1))


def window_similarity(first, second):
    """Per-window similarity of two spectra arrays from window_spectra."""
    count = min(len(first), len(second))
    a, b = first[:count], second[:count]
    dot = np.sum(a * b, axis=2)
    norm_a = np.sqrt(np.sum(a * a, axis=2))
    norm_b = np.sqrt(np.sum(b * b, axis=2))
    silent_a, silent_b = norm_a == 0, norm_b == 0
    with np.errstate(invalid="ignore", divide="ignore"):
        cosine = dot / (norm_a * norm_b)
    cosine = np.where(silent_a & silent_b, 1.0, np.where(silent_a | silent_b, 0.0, cosine))
    return cosine.mean(axis=1)


def onset_curve(signal):
    hop = RATE // 1000
    mono = signal[:len(signal) // hop * hop].mean(axis=1).reshape(-1, hop)
    energy = np.log10(np.mean(mono ** 2, axis=1) + 1e-10)
    return np.maximum(np.diff(energy, prepend=energy[:1]), 0)


def best_lag_ms(reference, other):
    """Lag in ms by which `other` runs late against `reference` (negative:
    early), from the cross-correlation of their onset curves."""
    a, b = onset_curve(reference), onset_curve(other)
    count = min(len(a), len(b))
    if count <= 2 * MAX_LAG_MS:
        return 0
    a, b = a[:count] - a[:count].mean(), b[:count] - b[:count].mean()
    scores = {}
    for lag in range(-MAX_LAG_MS, MAX_LAG_MS + 1):
        if lag >= 0:
            scores[lag] = float(np.dot(a[:count - lag], b[lag:]))
        else:
            scores[lag] = float(np.dot(a[-lag:], b[:count + lag]))
    best = max(scores, key=lambda lag: scores[lag])
    # Keep the renders as written unless another lag is clearly better.
    if scores[0] >= 0.98 * scores[best]:
        return 0
    return best


def shift(signal, lag_ms):
    frames = lag_ms * RATE // 1000
    if frames > 0:
        return signal[frames:]
    if frames < 0:
        return np.concatenate([np.zeros((-frames, 2)), signal])
    return signal


def compare(renders, align=True):
    """renders: {"ours": array, "xmp": array, "openmpt": array}. Returns the
    per-window similarities of every pair, the lags and the gains."""
    lags = {name: (best_lag_ms(renders["ours"], renders[name]) if align else 0) for name in PEERS}
    aligned = {"ours": renders["ours"]}
    for name in PEERS:
        aligned[name] = shift(renders[name], lags[name])
    length = min(len(signal) for signal in aligned.values())
    spectra, scales = {}, {}
    for name, signal in aligned.items():
        scaled, scales[name] = normalise_level(signal[:length])
        spectra[name] = window_spectra(scaled)
    gains = {name: 20 * np.log10(scales["ours"] / scales[name]) for name in PEERS}
    pairs = {
        ("ours", "xmp"): window_similarity(spectra["ours"], spectra["xmp"]),
        ("ours", "openmpt"): window_similarity(spectra["ours"], spectra["openmpt"]),
        ("xmp", "openmpt"): window_similarity(spectra["xmp"], spectra["openmpt"]),
    }
    return pairs, lags, gains


def worst_windows(pairs, count):
    """Indices of the windows where ours strays most from agreeing trackers."""
    ours = (pairs[("ours", "xmp")] + pairs[("ours", "openmpt")]) / 2
    deficit = pairs[("xmp", "openmpt")] - ours
    order = np.argsort(-deficit, kind="stable")
    return [int(index) for index in order[:count] if deficit[index] > 0]


# --- rendering -------------------------------------------------------------

def run(command, **options):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **options)


def render_all(module, folder, xm_tool, seconds, once):
    ours, xmp, openmpt = (folder / f"{name}.wav" for name in ("ours", "xmp", "openmpt"))
    command = [str(xm_tool), "render", str(module), str(ours), "--seconds", f"{seconds:g}", "--positions"]
    if once:
        command.append("--no-loop")
    positions = read_positions(run(command).stdout)
    run(["xmp", "--norc", "--nocmd", "--quiet", "-f", str(RATE), "-i", "linear", "-P", "100", "-a", "0",
         "-t", str(math.ceil(seconds)), "-o", str(xmp)] + ([] if once else ["--loop"]) + [str(module)])
    run(["openmpt123", "--quiet", "--batch", "--samplerate", str(RATE), "--filter", "2", "--stereo", "100",
         "--float", "--end-time", str(math.ceil(seconds)), "--repeat", "0" if once else "-1", "--force",
         "--output", str(openmpt), "--", str(module)])
    renders = {"ours": read_wav(ours), "xmp": read_wav(xmp), "openmpt": read_wav(openmpt)}
    limit = int(seconds * RATE)
    return {name: signal[:limit] for name, signal in renders.items()}, positions


# --- report ----------------------------------------------------------------

def describe(module, renders, positions, pairs, lags, gains, worst_count):
    means = {pair: float(values.mean()) for pair, values in pairs.items()}
    lengths = ", ".join(f"{name} {len(signal) / RATE:.2f} s" for name, signal in renders.items())
    print(f"{module}")
    print(f"  renders: {lengths}; compared {len(pairs[('ours', 'xmp')])} windows of 100 ms")
    print("  offset against ours: " + ", ".join(f"{name} {lags[name]:+d} ms" for name in PEERS)
          + "; level against ours: " + ", ".join(f"{name} {gains[name]:+.1f} dB" for name in PEERS))
    print(f"  ours~xmp {means[('ours', 'xmp')]:.4f}   ours~openmpt {means[('ours', 'openmpt')]:.4f}   "
          f"xmp~openmpt {means[('xmp', 'openmpt')]:.4f}")
    worst = worst_windows(pairs, worst_count)
    if worst:
        print("  where ours strays from agreeing trackers:")
        print("      time   ours~xmp  ours~openmpt  xmp~openmpt  order/row (ours)")
        for index in worst:
            start_ms = index * 100
            where = position_at(positions, start_ms)
            place = f"{where[0]}/{where[1]}" if where else "-"
            end = position_at(positions, start_ms + 99)
            if end and end != where:
                place += f" .. {end[0]}/{end[1]}"
            print(f"    {start_ms / 1000:6.1f} s  {pairs[('ours', 'xmp')][index]:8.4f}"
                  f"  {pairs[('ours', 'openmpt')][index]:12.4f}  {pairs[('xmp', 'openmpt')][index]:11.4f}  {place}")
    return means


def modules_in(paths):
    found = []
    for path in map(pathlib.Path, paths):
        if path.is_dir():
            found += sorted(p for p in path.iterdir() if p.suffix.lower() == ".xm" and p.is_file())
        else:
            found.append(path)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("modules", nargs="+", help="XM files or folders of them")
    parser.add_argument("--xm", default=str(REPOSITORY / "build" / "bin" / "miravel-xm"),
                        help="the miravel-xm program (default: build/bin/miravel-xm)")
    parser.add_argument("--seconds", type=float, default=30, help="seconds rendered and compared (default 30)")
    parser.add_argument("--worst", type=int, default=5, help="worst windows listed per module (default 5)")
    parser.add_argument("--once", action="store_true", help="play each song once instead of looping it")
    parser.add_argument("--no-align", action="store_true", help="compare the renders as written, unshifted")
    parser.add_argument("--keep", metavar="DIR", help="keep the renders and positions in DIR")
    options = parser.parse_args()
    if not (options.seconds > 0.1):
        parser.error("--seconds must be more than 0.1")
    if not os.access(options.xm, os.X_OK):
        parser.error(f"{options.xm} is not an executable program (build it, or give --xm)")
    modules = modules_in(options.modules)
    if not modules:
        parser.error("no XM module found")

    summary = []
    failures = 0
    with tempfile.TemporaryDirectory(prefix="compare-peers-") as scratch:
        for module in modules:
            folder = pathlib.Path(options.keep) / module.stem if options.keep else pathlib.Path(scratch) / module.stem
            folder.mkdir(parents=True, exist_ok=True)
            try:
                renders, positions = render_all(module, folder, options.xm, options.seconds, options.once)
                if options.keep:
                    (folder / "positions.txt").write_text(
                        "".join(f"{e} {o} {r}\n" for e, o, r in positions))
                pairs, lags, gains = compare(renders, align=not options.no_align)
                if len(pairs[("ours", "xmp")]) == 0:
                    raise ValueError("a render is shorter than one window")
            except (subprocess.CalledProcessError, ValueError) as error:
                detail = getattr(error, "stderr", "") or ""
                print(f"{module}: failed: {error} {detail.strip()}", file=sys.stderr)
                failures += 1
                continue
            means = describe(module, renders, positions, pairs, lags, gains, options.worst)
            summary.append((module.name, means))
            print()

    if len(summary) > 1:
        width = max(len("module"), *(len(name) for name, _ in summary))
        print(f"| {'module':<{width}} | ours~xmp | ours~openmpt | xmp~openmpt | ours below trackers "
              "| closer to both trackers than they are to each other |")
        print(f"| {'-' * width} | -------- | ------------ | ----------- | ------------------- "
              "| --------------------------------------------------- |")
        closer_count = 0
        for name, means in summary:
            peers = means[("xmp", "openmpt")]
            below = [peer for peer in PEERS if means[("ours", peer)] < peers]
            closer = all(means[("ours", peer)] > peers for peer in PEERS)
            closer_count += closer
            print(f"| {name:<{width}} | {means[('ours', 'xmp')]:8.4f} | {means[('ours', 'openmpt')]:12.4f} |"
                  f" {peers:11.4f} | {', '.join(below) or '-':<19} | {'yes' if closer else 'no':<51} |")
        print(f"\ncloser to both trackers than they are to each other: {closer_count}/{len(summary)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
