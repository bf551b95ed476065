#!/usr/bin/env python3
"""Fails when a counted text of the sources has no English singular in translations/wrenfold_en.ts.

Texts that take a count are written in the plural with "%n" ("%n items"). Without a
translation Qt only puts the number in, so English would read "1 items": the English file
gives each such text its singular ("%n item"). This check finds every string literal under
src/ that holds "%n" or "%Ln" (comments skipped, adjacent literals joined, escapes decoded as
the compiler decodes them) and every hand-written singular passed beside one
(countedText(ctx, "%n items", "1 item", n) and the like), and fails when

  - a counted text has no message in the English file, or the message lacks its singular;
  - a hand-written singular differs from the English file's singular with the count put in;
  - the English file holds a text no source uses any more (so the file never grows stale).

    check_plurals.py [--root DIR] [--list]

--root is the folder holding src/ and translations/ (default: this checkout); --list prints the
counted texts found, one a line, and exits 0.
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".in")
COUNT = re.compile(r"%L?n")


def decode_escapes(body):
    """The bytes a C++ narrow literal's body stands for, as text (the sources are UTF-8)."""
    out = bytearray()
    i = 0
    raw = body.encode("utf-8")
    while i < len(raw):
        c = raw[i]
        if c != 0x5C:  # backslash
            out.append(c)
            i += 1
            continue
        i += 1
        e = chr(raw[i])
        simple = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "?": "?", "0": "\0",
                  "a": "\a", "b": "\b", "f": "\f", "v": "\v"}
        if e in ("u", "U"):
            width = 4 if e == "u" else 8
            code = int(raw[i + 1:i + 1 + width].decode(), 16)
            out.extend(chr(code).encode("utf-8"))
            i += 1 + width
        elif e == "x":
            j = i + 1
            while j < len(raw) and chr(raw[j]) in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(raw[i + 1:j].decode(), 16) & 0xFF)
            i = j
        elif e in simple:
            out.extend(simple[e].encode())
            i += 1
        else:
            raise ValueError("unknown escape \\" + e)
    return out.decode("utf-8", errors="replace")


# Only what the check reads: literals, brackets, commas and the words that name a call or a
# braced list. Comments and character literals are matched so that nothing inside them counts.
TOKEN = re.compile(r"""
    (?P<line>//[^\n]*)
  | (?P<block>/\*.*?\*/)
  | (?:u8|u|U|L)?R"(?P<delim>[^(\s"]*)\((?P<raw>.*?)\)(?P=delim)"
  | (?:u8|u|U|L)?"(?P<str>(?:[^"\\\n]|\\.)*)"
  | (?<=[0-9])'(?=[0-9A-Fa-f])
  | (?:u8|u|U|L)?'(?:[^'\\\n]|\\.)+'
  | (?<![A-Za-z_0-9])(?P<word>[A-Za-z_][A-Za-z_0-9]*)(?=\s*[({\[])
  | (?P<punct>[(){}\[\],;])
""", re.VERBOSE | re.DOTALL)


def tokens(text):
    """(kind, value, line) for the string literals, words and punctuation of a C++ file,
    comments and character literals dropped; a literal's value is its decoded text."""
    line = 1
    at = 0
    for match in TOKEN.finditer(text):
        if match.group("line") is not None or match.group("block") is not None:
            continue
        line += text.count("\n", at, match.start())
        at = match.start()
        if match.group("str") is not None:
            yield ("str", decode_escapes(match.group("str")), line)
        elif match.group("raw") is not None:
            yield ("str", match.group("raw"), line)
        elif match.group("word") is not None:
            yield ("word", match.group("word"), line)
        elif match.group("punct") is not None:
            yield ("punct", match.group("punct"), line)


# Qt's own translating calls and markers: a literal after the text in them is a comment for the
# translator, never a singular.
NOOP_MACROS = {"QT_TRANSLATE_NOOP", "QT_TR_NOOP", "QT_TRANSLATE_N_NOOP", "QT_TR_N_NOOP", "QT_TRANSLATE_NOOP3",
               "QT_TRANSLATE_N_NOOP3"}
TRANSLATING_CALLS = NOOP_MACROS | {"tr", "translate", "trUtf8"}
# A literal of the placeholder alone is a pattern the code replaces, not a text.
PLACEHOLDER_ONLY = re.compile(r"%L?n")


class Nesting:
    """For each token: the bracket that holds it, the argument it stands in and how many
    arguments that bracket holds, found in one pass."""

    def __init__(self, toks):
        self.toks = toks
        self.opener = [-1] * len(toks)
        self.argument = [0] * len(toks)
        self.arguments = {}
        stack = []
        for i, (kind, value, _) in enumerate(toks):
            if stack:
                self.opener[i], self.argument[i] = stack[-1][0], stack[-1][1]
            if kind != "punct":
                continue
            if value in "({[":
                stack.append([i, 0])
            elif value in ")}]" and stack:
                opened, commas = stack.pop()
                self.arguments[opened] = commas + 1
            elif value == "," and stack:
                stack[-1][1] += 1

    def owner_index(self, k):
        """The index of the word naming the call or braced list that holds token k, or -1."""
        i = self.opener[k]
        return i - 1 if i > 0 and self.toks[i - 1][0] == "word" else -1

    def owner(self, k):
        i = self.owner_index(k)
        return self.toks[i][1] if i >= 0 else None

    def counted_without_placeholder(self, k):
        """Whether literal k is looked up with a count although it holds no "%n"
        (tr("%1 of %2 photos", nullptr, total)): its plural still needs an English singular."""
        owner = self.owner(k)
        if owner not in ("tr", "translate"):
            return False
        index, count = self.argument[k], self.arguments.get(self.opener[k], 0)
        return (owner == "tr" and index == 0 and count >= 3) or (owner == "translate" and index == 1 and count >= 4)


def literals(text):
    """(text, line, next_literal) for every literal, adjacent literals joined; next_literal is
    the literal that follows after one comma, when there is one (a hand-written singular)."""
    toks = list(tokens(text))
    joined = []
    k = 0
    while k < len(toks):
        kind, value, line = toks[k]
        if kind != "str":
            joined.append(toks[k])
            k += 1
            continue
        parts = [value]
        k += 1
        while k < len(toks) and toks[k][0] == "str":
            parts.append(toks[k][1])
            k += 1
        joined.append(("str", "".join(parts), line))
    nesting = Nesting(joined)
    found = []
    for k, (kind, value, line) in enumerate(joined):
        if kind != "str" or PLACEHOLDER_ONLY.fullmatch(value):
            continue
        if not COUNT.search(value):
            if nesting.counted_without_placeholder(k):
                found.append((value, line, None))
            continue
        j = k + 1
        owner = nesting.owner(k)
        if owner in NOOP_MACROS and j < len(joined) and joined[j][1] == ")":
            # {QT_TRANSLATE_NOOP(ctx, "%n items"), "1 item"}: the singular is the macro's neighbour.
            owner = nesting.owner(nesting.owner_index(k))
            j += 1
        singular = None
        if (owner not in TRANSLATING_CALLS and j + 1 < len(joined) and joined[j][1] == ","
                and joined[j + 1][0] == "str" and not COUNT.search(joined[j + 1][1])):
            singular = joined[j + 1][1]
        found.append((value, line, singular))
    return found


def scan(root):
    """{counted text: [(file, line, hand-written singular or None)]} over src/."""
    texts = {}
    src = os.path.join(root, "src")
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                content = f.read()
            for value, line, singular in literals(content):
                texts.setdefault(value, []).append((os.path.relpath(path, root), line, singular))
    return texts


def english_file(root):
    """{source: [numerus forms]} of the English file."""
    path = os.path.join(root, "translations", "wrenfold_en.ts")
    forms = {}
    for message in ET.parse(path).getroot().iter("message"):
        source = message.findtext("source")
        translation = message.find("translation")
        numerus = [] if translation is None else [(form.text or "") for form in translation.findall("numerusform")]
        forms[source] = numerus
    return forms


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    texts = scan(args.root)
    if args.list:
        for text in sorted(texts):
            print(repr(text), [s for _, _, s in texts[text] if s])
        return 0
    english = english_file(args.root)
    faults = []
    for text, uses in sorted(texts.items()):
        where = "%s:%d" % uses[0][:2]
        forms = english.get(text)
        if forms is None:
            faults.append("%s: %r has no English singular in translations/wrenfold_en.ts" % (where, text))
            continue
        if len(forms) != 2 or not forms[0] or forms[1] != text:
            faults.append("%s: %r needs two forms in the English file: the singular, then the text itself" % (where, text))
            continue
        one = COUNT.sub("1", forms[0])
        for path, line, singular in uses:
            if singular is not None and singular != one:
                faults.append("%s:%d: the singular %r differs from the English file's %r" % (path, line, singular, one))
    for source in sorted(set(english) - set(texts)):
        faults.append("translations/wrenfold_en.ts: %r is used nowhere under src/" % source)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
