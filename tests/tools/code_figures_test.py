#!/usr/bin/env python3
"""Checks what scripts/code-figures counts as an identifier of the original
program's style: each line of code below, alone in a file, counts as the
kinds given, no more; control object names, comments and look-alikes do not
count.

    code_figures_test.py
"""

import collections
import importlib.machinery
import importlib.util
import pathlib
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "code-figures"
loader = importlib.machinery.SourceFileLoader("code_figures", str(SCRIPT))
code_figures = importlib.util.module_from_spec(importlib.util.spec_from_loader("code_figures", loader))
loader.exec_module(code_figures)

EVENT, HANDLER, PREFIXED, HUNGARIAN, HELPER, PLAYER = (kind for kind, _ in code_figures.STYLE_PATTERNS)

CASES = [
    ('setObjectName(QStringLiteral("txtIp"));', {}),
    ('auto* link = window.findChild<QLabel*>("lblLink");', {}),
    ('{.name = "cmdBuscar", .inside = "FraPrinc"},', {}),
    ("// frmMain's fields, as Form_Load fills them", {}),
    ("/* txtIp_Change and\n   sUrl */ int address = 0;", {}),
    ("void cmdCalcular_Click();", {HANDLER: 1}),
    ("void txtIp_KeyPress(int& keyAscii);", {HANDLER: 1}),
    ("void Form_Load();", {EVENT: 1}),
    ("QLineEdit* txtIp_ = nullptr; QTimer* tmrImg_;", {PREFIXED: 2}),
    ("std::string sUrl; bool bFrame_ = false; int iSoundDevices_;", {HUNGARIAN: 3}),
    ("const auto low = LoWord(version) + HiByte(version);", {HELPER: 2}),
    ("MusicPlay(source, 0, flags);", {PLAYER: 1}),
    ('log("frmMain: " + text);', {PREFIXED: 1}),
    ("XmModule bThenD = jumpSong(); int bits = 0; std::optional<int> option; QString textIp;", {}),
    ("class MainWindow; void formLoad(); int index = 0;", {}),
]


def count(files: dict) -> collections.Counter:
    with tempfile.TemporaryDirectory() as scratch:
        for name, text in files.items():
            path = pathlib.Path(scratch) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return code_figures.style_figures(pathlib.Path(scratch))


class StyleFigures(unittest.TestCase):
    def test_each_line_counts_as_its_kinds(self):
        for code, expected in CASES:
            with self.subTest(code):
                self.assertEqual(dict(count({"src/calculator/window.cpp": code + "\n"})), expected)

    def test_file_names_of_the_style_count_once_each_in_src_and_tests(self):
        figures = count({
            "src/calculator/frm_main.cpp": "",
            "src/startup/mod_intro.h": "",
            "tests/calculator/frm_main_test.cpp": "",
            "src/calculator/main_window.cpp": "",
            "tools/frm_preview.cpp": "",
        })
        self.assertEqual(dict(figures), {"file names (frm_main.cpp, mod_intro.h, ...)": 3})


if __name__ == "__main__":
    unittest.main()
