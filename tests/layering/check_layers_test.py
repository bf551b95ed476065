#!/usr/bin/env python3
"""The layering check (scripts/check_layers.py) run on small fixture trees."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

# One file per floor, each including the floor below it, the way the real tree does.
BASE_TREE = {
    "src/platform/Paths.h": "#pragma once\n#include <QtCore/QString>\n",
    "src/model/FileItem.h": '#pragma once\n#include "platform/Paths.h"\n',
    "src/model/Record.cpp": '#include "model/FileItem.h"\n#include "platform/Paths.h"\n',
    "src/remote/Session.h": '#pragma once\n#include "model/FileItem.h"\n',
    "src/browser/Pane.h": '#pragma once\n#include "remote/Session.h"\n',
    "src/window/Window.h": '#pragma once\n#include "browser/Pane.h"\n',
    "src/window/Window.cpp": '#include "Window.h"\n',
    "src/window/widgets/Panel.h": '#pragma once\n#include "window/Window.h"\n#include <QtWidgets/QWidget>\n',
    "src/views/widgets/List.cpp": '#include "window/widgets/Panel.h"\n',
    "src/app/main.cpp": '#include "window/widgets/Panel.h"\n',
}


class LayeringCheck(unittest.TestCase):
    def run_check(self, files, allow=None):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            allow_path = os.path.join(root, "allow.txt")
            with open(allow_path, "w", encoding="utf-8") as f:
                f.write(allow or "")
            done = subprocess.run([sys.executable, CHECK, "--root", root, "--allow", allow_path],
                                  capture_output=True, text=True)
            return done.returncode, done.stdout.replace(root + os.sep, "")

    def test_an_upward_include_fails_with_its_file_and_line_and_passes_without_it(self):
        upward = dict(BASE_TREE)
        upward["src/model/Record.cpp"] = ('#include "model/FileItem.h"\n#include "platform/Paths.h"\n'
                                          '#include "window/Window.h"\n')
        code, out = self.run_check(upward)
        self.assertEqual(code, 1, out)
        self.assertEqual(out.splitlines()[0].split(" ")[0], "src/model/Record.cpp:3:", out)
        self.assertEqual(len(out.splitlines()), 1, out)

        code, out = self.run_check(BASE_TREE)
        self.assertEqual((code, out), (0, ""))

    def test_each_kind_of_upward_include_is_named(self):
        cases = [
            ("the platform includes the model", "src/platform/Paths.h", '#include "model/FileItem.h"\n'),
            ("a service includes the pane model", "src/remote/Session.h", '#include "browser/Pane.h"\n'),
            ("the pane model includes the window", "src/browser/Pane.h", '#include "window/Window.h"\n'),
            ("core code includes a widget", "src/window/Window.cpp", '#include "widgets/Panel.h"\n'),
        ]
        for name, path, line in cases:
            with self.subTest(name):
                files = dict(BASE_TREE)
                files[path] = files[path] + line
                code, out = self.run_check(files)
                self.assertEqual(code, 1, out)
                number = files[path].count("\n")
                self.assertTrue(out.startswith(f"{path}:{number}: "), out)

    def test_the_allow_list_lets_an_entry_pass_and_fails_once_it_no_longer_occurs(self):
        files = dict(BASE_TREE)
        files["src/remote/Session.h"] += '#include "browser/Pane.h"\n'
        entry = "src/remote/Session.h -> browser/Pane.h: sessions open in the pane that asked\n"
        self.assertEqual(self.run_check(files, allow=entry), (0, ""))

        code, out = self.run_check(BASE_TREE, allow=entry)
        self.assertEqual(code, 1, out)
        self.assertIn("allow.txt:1: src/remote/Session.h no longer includes browser/Pane.h upward", out)

    def test_the_allow_list_takes_no_entry_for_the_mended_areas_nor_one_without_a_reason(self):
        files = dict(BASE_TREE)
        files["src/model/Record.cpp"] += '#include "window/Window.h"\n'
        code, out = self.run_check(files, allow="src/model/Record.cpp -> window/Window.h: needed\n")
        self.assertEqual(code, 1, out)
        self.assertIn("src/model takes no exceptions", out)
        self.assertIn("src/model/Record.cpp:3:", out)

        code, out = self.run_check(BASE_TREE, allow="src/remote/Session.h -> browser/Pane.h\n")
        self.assertEqual(code, 1, out)
        self.assertIn("an entry reads", out)

    def test_an_area_without_a_floor_fails(self):
        files = dict(BASE_TREE)
        files["src/gadgets/Gadget.h"] = '#pragma once\n#include "model/FileItem.h"\n'
        code, out = self.run_check(files)
        self.assertEqual(code, 1, out)
        self.assertIn("src/gadgets: no floor", out)


if __name__ == "__main__":
    unittest.main()
