#!/usr/bin/env python3
"""Checks scripts/check-includes on a small tree shaped like src/: a tree that
keeps the layers passes, and each kind of wrong include, added to it alone,
is found at its place. Then the repository's own tree passes.

    include_layers_test.py
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

REPO = pathlib.Path(__file__).resolve().parents[2]
CHECK = REPO / "scripts" / "check-includes"

GOOD_TREE = {
    "src/startup/main.cpp": '#include "about/about_window.h"\n#include "lookup/wiring.h"\n',
    "src/about/about_window.h": "#pragma once\n#include <QWidget>\n",
    "src/about/about_window.cpp": '#include "about/about_window.h"\n#include "music/player.h"\n'
    '#include "platform/fonts.h"\n',
    "src/lookup/wiring.h": '#pragma once\n#include "calculator/main_window.h"\n',
    "src/calculator/CMakeLists.txt": "add_library(miravel_address_core STATIC address_model.cpp)\n"
    "add_library(miravel_calculator_window STATIC\n  main_window.cpp  # the window\n)\n",
    "src/calculator/address_model.h": "#pragma once\n#include <string>\n",
    "src/calculator/address_model.cpp": '#include "calculator/address_model.h"\n',
    "src/calculator/main_window.h": '#pragma once\n#include <QWidget>\n#include "calculator/address_model.h"\n',
    "src/calculator/main_window.cpp": '#include "calculator/main_window.h"\n#include "platform/fonts.h"\n',
    "src/platform/fonts.h": "#pragma once\n#include <QFont>\n",
    "src/platform/wave_output.h": "#pragma once\n",
    "src/platform/program_resources.h": "#pragma once\n",
    "src/platform/app_version.h.in": "#pragma once\n",
    "src/music/CMakeLists.txt": "add_library(miravel_music STATIC sequencer.cpp effects.cpp source_reader.cpp)\n"
    "add_library(miravel_player STATIC player.cpp)\n",
    "src/music/song.h": "#pragma once\n#include <vector>\n",
    "src/music/source_reader.cpp": '#include "platform/program_resources.h"\n',
    "src/music/effects.h": '#pragma once\n#include "music/song.h"\n',
    "src/music/effects.cpp": '#include "music/effects.h"\n',
    "src/music/sequencer.h": '#pragma once\n#include "music/song.h"\n',
    "src/music/sequencer.cpp": '#include "music/sequencer.h"\n#include "music/effects.h"\n',
    "src/music/player.h": "#pragma once\n",
    "src/music/player.cpp": '#include "music/player.h"\n#include "music/sequencer.h"\n'
    '#include "platform/wave_output.h"\n',
    "tools/xm/main.cpp": '#include "music/player.h"\n#include "commands.h"\n',
    "tools/xm/commands.h": "#pragma once\n",
}

# (what is added, to which file, the kind of finding and where it is reported)
WRONG_INCLUDES = [
    ("an arrow up: platform includes a window", "src/platform/fonts.h", '#include "about/about_window.h"', "layer"),
    ("the player reaches up into a window", "src/music/player.cpp", '#include "about/about_window.h"', "layer"),
    ("a header generated from the platform's .h.in, in the engine", "src/music/effects.cpp",
     '#include "app_version.h"', "pure"),
    ("sideways the other way: the main window knows the lookup", "src/calculator/main_window.cpp",
     '#include "lookup/wiring.h"', "layer"),
    ("the about window reaches into the lookup", "src/about/about_window.cpp", '#include "lookup/wiring.h"',
     "layer"),
    ("Qt in the calculator's model", "src/calculator/address_model.h", "#include <QString>", "pure"),
    ("the model includes its window", "src/calculator/address_model.cpp", '#include "calculator/main_window.h"',
     "pure"),
    ("SDL in the engine", "src/music/sequencer.cpp", "#include <SDL.h>", "pure"),
    ("the platform in the engine", "src/music/song.h", '#include "platform/fonts.h"', "pure"),
    ("the device's header in the engine, outside the player", "src/music/effects.cpp",
     '#include "platform/wave_output.h"', "pure"),
    ("the engine includes the player", "src/music/sequencer.cpp", '#include "music/player.h"', "pure"),
    ("effects include the sequencer above them", "src/music/effects.cpp", '#include "music/sequencer.h"',
     "music order"),
]


def write_tree(root: pathlib.Path, files: dict) -> None:
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def run_check(tree: pathlib.Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)


class IncludeLayers(unittest.TestCase):
    def test_a_tree_that_keeps_the_layers_passes(self):
        with tempfile.TemporaryDirectory() as scratch:
            write_tree(pathlib.Path(scratch), GOOD_TREE)
            result = run_check(pathlib.Path(scratch))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_wrong_include_is_found_at_its_place(self):
        for title, file, include, kind in WRONG_INCLUDES:
            with self.subTest(title), tempfile.TemporaryDirectory() as scratch:
                tree = dict(GOOD_TREE)
                tree[file] += include + "\n"
                write_tree(pathlib.Path(scratch), tree)
                result = run_check(pathlib.Path(scratch))
                line = tree[file].count("\n")
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"{file}:{line}: {kind}: ", result.stdout)

    def test_circles_are_found_also_where_every_arrow_keeps_the_layers(self):
        circles = [
            ("two headers of one engine rank", 2, {"src/music/song_heap.h": '#pragma once\n#include "music/song.h"\n',
                                               "src/music/song.h": '#pragma once\n#include "music/song_heap.h"\n'}),
            ("a .cpp and the other's header, in the model", 2,
             {"src/calculator/address_readings.h": "#pragma once\n",
              "src/calculator/address_readings.cpp": '#include "calculator/address_model.h"\n',
              "src/calculator/address_model.cpp": '#include "calculator/address_readings.h"\n'}),
            ("three files of a tool", 3, {"tools/xm/commands.h": '#pragma once\n#include "render.h"\n',
                                      "tools/xm/render.h": '#pragma once\n#include "wav.h"\n',
                                      "tools/xm/wav.h": '#pragma once\n#include "commands.h"\n'}),
        ]
        for title, size, changes in circles:
            with self.subTest(title), tempfile.TemporaryDirectory() as scratch:
                write_tree(pathlib.Path(scratch), {**GOOD_TREE, **changes})
                result = run_check(pathlib.Path(scratch))
                self.assertEqual(result.returncode, 1, result.stdout)
                findings = [line for line in result.stdout.splitlines() if ": " in line and "check-includes" not in line]
                self.assertEqual(len(findings), 1, result.stdout)
                self.assertIn(f": cycle: {size} files depend on each other", findings[0])

    def test_a_new_music_file_must_be_given_its_rank(self):
        with tempfile.TemporaryDirectory() as scratch:
            write_tree(pathlib.Path(scratch), {**GOOD_TREE, "src/music/new_mixer.h": "#pragma once\n"})
            result = run_check(pathlib.Path(scratch))
        self.assertEqual(result.returncode, 1)
        self.assertIn("src/music/new_mixer.h: unplaced: ", result.stdout)

    def test_the_repository_keeps_its_layers(self):
        result = run_check(REPO)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    unittest.main()
