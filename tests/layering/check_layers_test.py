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
    def run_check(self, files, allow=None, cycles=None):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            allow_path = os.path.join(root, "allow.txt")
            with open(allow_path, "w", encoding="utf-8") as f:
                f.write(allow or "")
            cycles_path = os.path.join(root, "cycles.txt")
            with open(cycles_path, "w", encoding="utf-8") as f:
                f.write(cycles or "")
            done = subprocess.run([sys.executable, CHECK, "--root", root, "--allow", allow_path,
                                   "--allow-cycles", cycles_path],
                                  capture_output=True, text=True)
            return done.returncode, done.stdout.replace(root + os.sep, "")

    @staticmethod
    def steps_of(out, cycle):
        """The step lines printed under the cycle written `cycle`; None when it is not printed."""
        lines = out.splitlines()
        heads = [i for i, line in enumerate(lines) if line.startswith(f"cycle: {cycle}: ")]
        if not heads:
            return None
        steps = []
        for line in lines[heads[0] + 1:]:
            if not line.startswith("  "):
                break
            steps.append(line.strip())
        return steps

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
        # Every area takes no exceptions now; a widget may still be listed.
        files = dict(BASE_TREE)
        files["src/views/widgets/List.cpp"] += '#include "app/main.cpp"\n'
        entry = "src/views/widgets/List.cpp -> app/main.cpp: the list reads the program's start-up table\n"
        self.assertEqual(self.run_check(files, allow=entry), (0, ""))

        code, out = self.run_check(BASE_TREE, allow=entry)
        self.assertEqual(code, 1, out)
        self.assertIn("allow.txt:1: src/views/widgets/List.cpp no longer includes app/main.cpp upward", out)

    def test_the_allow_list_takes_no_entry_for_the_mended_areas_nor_one_without_a_reason(self):
        files = dict(BASE_TREE)
        files["src/model/Record.cpp"] += '#include "window/Window.h"\n'
        code, out = self.run_check(files, allow="src/model/Record.cpp -> window/Window.h: needed\n")
        self.assertEqual(code, 1, out)
        self.assertIn("src/model takes no exceptions", out)
        self.assertIn("src/model/Record.cpp:3:", out)

        # A service whose upward includes are mended takes none either.
        files = dict(BASE_TREE)
        files["src/remote/Session.h"] += '#include "browser/Pane.h"\n'
        code, out = self.run_check(files, allow="src/remote/Session.h -> browser/Pane.h: sessions open in the pane that asked\n")
        self.assertEqual(code, 1, out)
        self.assertIn("src/remote takes no exceptions", out)
        self.assertIn("src/remote/Session.h:3:", out)

        code, out = self.run_check(BASE_TREE, allow="src/remote/Session.h -> browser/Pane.h\n")
        self.assertEqual(code, 1, out)
        self.assertIn("an entry reads", out)

    def test_an_area_without_a_floor_fails(self):
        files = dict(BASE_TREE)
        files["src/gadgets/Gadget.h"] = '#pragma once\n#include "model/FileItem.h"\n'
        code, out = self.run_check(files)
        self.assertEqual(code, 1, out)
        self.assertIn("src/gadgets: no floor", out)


    def test_two_areas_of_one_floor_that_include_each_other_are_a_cycle_named_with_an_include_of_each_step(self):
        files = dict(BASE_TREE)
        files["src/search/Query.h"] = '#pragma once\n#include "model/FileItem.h"\n#include "remote/Session.h"\n'
        files["src/remote/Session.h"] += '#include "search/Query.h"\n'
        code, out = self.run_check(files)
        self.assertEqual(code, 1, out)
        self.assertTrue(out.startswith("cycle: remote → search → remote: these areas need each other; "), out)
        self.assertEqual(len(out.splitlines()), 3, out)
        self.assertEqual(self.steps_of(out, "remote → search → remote"), [
            'remote → search: src/remote/Session.h:3 includes "search/Query.h"',
            'search → remote: src/search/Query.h:3 includes "remote/Session.h"',
        ])

    def test_a_longer_cycle_names_every_step_and_a_shorter_one_beside_it_is_named_too(self):
        files = dict(BASE_TREE)
        files["src/search/Query.h"] = '#pragma once\n#include "ui/Theme.h"\n'
        files["src/ui/Theme.h"] = '#pragma once\n#include "remote/Session.h"\n#include "search/Query.h"\n'
        files["src/remote/Session.h"] += '#include "search/Query.h"\n'
        code, out = self.run_check(files)
        self.assertEqual(code, 1, out)
        self.assertIsNotNone(self.steps_of(out, "search → ui → search"), out)
        self.assertEqual(self.steps_of(out, "remote → search → ui → remote"), [
            'remote → search: src/remote/Session.h:3 includes "search/Query.h"',
            'search → ui: src/search/Query.h:2 includes "ui/Theme.h"',
            'ui → remote: src/ui/Theme.h:2 includes "remote/Session.h"',
        ])

    def test_the_areas_of_a_group_and_the_widget_folders_may_include_each_other(self):
        files = dict(BASE_TREE)
        files["src/operations/Copy.h"] = '#pragma once\n#include "browser/Pane.h"\n'
        files["src/rules/Rule.h"] = '#pragma once\n#include "operations/Copy.h"\n'
        files["src/browser/Pane.h"] += '#include "rules/Rule.h"\n'
        files["src/window/widgets/Panel.h"] += '#include "views/widgets/List.h"\n'
        files["src/views/widgets/List.h"] = '#pragma once\n#include "window/widgets/Panel.h"\n'
        self.assertEqual(self.run_check(files), (0, ""))

        # A cycle that leaves the group is one.
        files["src/remote/Session.h"] += '#include "search/Query.h"\n'
        files["src/search/Query.h"] = '#pragma once\n#include "remote/Session.h"\n'
        files["src/window/Window.h"] += '#include "app/Shell.h"\n'
        files["src/app/Shell.h"] = '#pragma once\n#include "window/Window.h"\n'
        code, out = self.run_check(files)
        self.assertEqual(code, 1, out)
        self.assertEqual([line.split(":")[1] for line in out.splitlines() if line.startswith("cycle:")],
                         [" app → window → app", " remote → search → remote"], out)

    def test_an_upward_include_is_named_once_as_such_and_makes_no_cycle(self):
        files = dict(BASE_TREE)
        files["src/remote/Session.h"] += '#include "browser/Pane.h"\n'
        code, out = self.run_check(files)
        self.assertEqual(code, 1, out)
        self.assertEqual(len(out.splitlines()), 1, out)
        self.assertTrue(out.startswith("src/remote/Session.h:3: includes \"browser/Pane.h\" from the pane model"), out)

    def test_the_cycle_allow_list_leaves_out_its_first_step_and_fails_once_the_cycle_is_gone(self):
        files = dict(BASE_TREE)
        files["src/search/Query.h"] = '#pragma once\n#include "remote/Session.h"\n'
        files["src/remote/Session.h"] += '#include "search/Query.h"\n'
        entry = "remote → search → remote: the session opens the search it was asked for\n"
        self.assertEqual(self.run_check(files, cycles=entry), (0, ""))

        # Another cycle through the other step is still found.
        files["src/ui/Theme.h"] = '#pragma once\n#include "search/Query.h"\n'
        files["src/search/Query.h"] += '#include "ui/Theme.h"\n'
        code, out = self.run_check(files, cycles=entry)
        self.assertEqual(code, 1, out)
        self.assertIn("cycle: search → ui → search: ", out)
        self.assertNotIn("remote → search", out)

        code, out = self.run_check(BASE_TREE, cycles=entry)
        self.assertEqual(code, 1, out)
        self.assertEqual(out, "cycles.txt:1: the cycle remote → search → remote no longer occurs: take the entry off\n")

        code, out = self.run_check(BASE_TREE, cycles="remote → search: why\nremote → search → remote\n")
        self.assertEqual(code, 1, out)
        self.assertIn("cycles.txt:1: an entry reads", out)
        self.assertIn("cycles.txt:2: an entry reads", out)


if __name__ == "__main__":
    unittest.main()
