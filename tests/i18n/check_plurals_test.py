#!/usr/bin/env python3
"""The check of the English singulars (scripts/check_plurals.py) run on small fixture trees."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_plurals.py")

SOURCE = (
    '#include "platform/CountedText.h"\n'
    "// A comment naming \"%n ignored\" is no text.\n"
    "QString a(int n) { return tr(\"%n items\", \"item count\", n); }\n"
    "QString b(int n) { return QCoreApplication::translate(\"Ctx\", \"Moved %n files \"\n"
    "                                                       \"to \\u201C%1\\u201D\", nullptr, n); }\n"
    "QString c(int n) { return platform::countedText(\"Ctx\", \"%n people\", \"1 person\", n); }\n"
    "QString d(int n) { return tr(\"%1 of %2 photos\", nullptr, n); }\n"
    "QString e(QString s) { return s.replace(QLatin1String(\"%n\"), QLatin1String(\"1\")); }\n"
)


def message(source, singular):
    return ('<message numerus="yes"><source>%s</source><translation><numerusform>%s</numerusform>'
            "<numerusform>%s</numerusform></translation></message>" % (source, singular, source))


ENGLISH = [
    ("%n items", "%n item"),
    ("Moved %n files to \u201c%1\u201d", "Moved %n file to \u201c%1\u201d"),
    ("%n people", "%n person"),
    ("%1 of %2 photos", "%1 of %2 photo"),
]


class PluralsCheck(unittest.TestCase):
    def run_check(self, source, english):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src", "area"))
            os.makedirs(os.path.join(root, "translations"))
            with open(os.path.join(root, "src", "area", "Texts.cpp"), "w", encoding="utf-8") as f:
                f.write(source)
            with open(os.path.join(root, "translations", "wrenfold_en.ts"), "w", encoding="utf-8") as f:
                f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1" language="en">'
                        "<context><name>Wrenfold</name>%s</context></TS>\n"
                        % "".join(message(s, one) for s, one in english))
            done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_every_counted_text_with_its_singular_passes(self):
        self.assertEqual(self.run_check(SOURCE, ENGLISH), (0, ""))

    def test_a_new_counted_text_without_a_singular_fails_with_its_place(self):
        code, out = self.run_check(SOURCE + 'QString f(int n) { return tr("%n tabs", nullptr, n); }\n', ENGLISH)
        self.assertEqual(code, 1, out)
        self.assertIn("src/area/Texts.cpp:9: '%n tabs' has no English singular", out)

    def test_a_text_that_needs_a_count_without_placeholder_is_found(self):
        code, out = self.run_check(SOURCE, [e for e in ENGLISH if e[0] != "%1 of %2 photos"])
        self.assertEqual(code, 1, out)
        self.assertIn("'%1 of %2 photos' has no English singular", out)

    def test_a_singular_written_at_the_call_must_agree_with_the_file(self):
        english = [e if e[0] != "%n people" else ("%n people", "%n persons") for e in ENGLISH]
        code, out = self.run_check(SOURCE, english)
        self.assertEqual(code, 1, out)
        self.assertIn("the singular '1 person' differs from the English file's '1 persons'", out)

    def test_a_message_that_lacks_its_singular_fails(self):
        code, out = self.run_check(SOURCE, [e if e[0] != "%n items" else ("%n items", "") for e in ENGLISH])
        self.assertEqual(code, 1, out)
        self.assertIn("'%n items' needs two forms", out)

    def test_a_text_no_source_uses_any_more_fails(self):
        code, out = self.run_check(SOURCE, ENGLISH + [("%n tabs", "%n tab")])
        self.assertEqual(code, 1, out)
        self.assertIn("'%n tabs' is used nowhere under src/", out)


if __name__ == "__main__":
    unittest.main()
