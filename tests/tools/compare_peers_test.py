#!/usr/bin/env python3
"""Checks the similarity measure of tools/compare_peers.py on renders of our
own written songs: a render against itself, louder, later, silent, and
against another song.

    compare_peers_test.py MIRAVEL_XM WRITE_MODULE_SET

Exits 77 (skipped) when numpy is not installed: only tools/compare-peers
installs it.
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

try:
    import numpy as np
except ImportError:
    print("numpy is not installed (tools/compare-peers installs it); skipped")
    sys.exit(77)

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import compare_peers  # noqa: E402

SECONDS = 6


class SimilarityMeasure(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="compare-peers-test-")
        folder = pathlib.Path(cls.scratch.name)
        subprocess.run([WRITER, str(folder)], check=True)
        cls.renders = {}
        for name in ("band-4", "loops"):
            out = folder / f"{name}.wav"
            subprocess.run([XM_TOOL, "render", str(folder / f"{name}.xm"), str(out), "--seconds", str(SECONDS)],
                           check=True)
            cls.renders[name] = compare_peers.read_wav(out)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def similarity(self, ours, peer, align=True):
        pairs, lags, gains = compare_peers.compare({"ours": ours, "xmp": peer, "openmpt": peer}, align=align)
        return pairs[("ours", "xmp")], lags["xmp"], gains["xmp"]

    def test_a_render_is_alike_itself_at_any_level(self):
        song = self.renders["band-4"]
        for gain_db in (0, -12, 6):
            with self.subTest(gain_db=gain_db):
                windows, lag, gain = self.similarity(song, song * 10 ** (gain_db / 20))
                self.assertEqual(lag, 0)
                self.assertAlmostEqual(gain, gain_db, places=6)
                self.assertGreater(windows.min(), 0.9999)

    def test_silence_and_another_song_are_far(self):
        song = self.renders["band-4"]
        silent, _, _ = self.similarity(song, np.zeros_like(song))
        self.assertEqual(silent.max(), 0.0)
        other, _, _ = self.similarity(song, self.renders["loops"])
        self.assertLess(other.mean(), 0.7)

    def test_a_late_start_is_found_and_undone(self):
        song = self.renders["band-4"]
        late = np.concatenate([np.zeros((37 * 48, 2)), song])
        unaligned, _, _ = self.similarity(song, late, align=False)
        aligned, lag, _ = self.similarity(song, late)
        self.assertEqual(lag, 37)
        self.assertGreater(aligned.mean(), 0.999)
        self.assertLess(unaligned.mean(), aligned.mean() - 0.02)

    def test_worst_windows_are_those_where_ours_strays_from_agreeing_peers(self):
        agree = np.full(10, 0.99)
        ours = agree.copy()
        ours[[3, 7]] = [0.5, 0.8]
        pairs = {("ours", "xmp"): ours, ("ours", "openmpt"): ours, ("xmp", "openmpt"): agree}
        self.assertEqual(compare_peers.worst_windows(pairs, 5), [3, 7])


if __name__ == "__main__":
    XM_TOOL, WRITER = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1])
