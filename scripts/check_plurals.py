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


def tokens(text):
    """(kind, value, line) for the string literals and the other characters of a C++ file,
    comments dropped; a literal's value is its decoded text."""
    i = 0
    line = 1
    n = len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            continue
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            start = i + raw.end()
            end = text.find(close, start)
            yield ("str", text[start:end], line)
            line += text.count("\n", i, end)
            i = end + len(close)
            continue
        prefix = re.match(r'(?:u8|u|U|L)?"', text[i:i + 3])
        if prefix and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            j = i + prefix.end()
            while text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            yield ("str", decode_escapes(text[i + prefix.end():j]), line)
            i = j + 1
            continue
        if c == "'":
            # A character literal, or a digit separator (1'000).
            run = i
            while run > 0 and (text[run - 1].isalnum() or text[run - 1] == "'"):
                run -= 1
            if run < i and text[run].isdigit():
                i += 1
                continue
            j = i + 1
            while text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c.isspace():
            i += 1
            continue
        word = re.match(r"[A-Za-z_][A-Za-z_0-9]*", text[i:i + 200])
        if word:
            yield ("word", word.group(0), line)
            i += word.end()
            continue
        yield ("punct", c, line)
        i += 1


# Qt's own translating calls and markers: a literal after the text in them is a comment for the
# translator, never a singular.
NOOP_MACROS = {"QT_TRANSLATE_NOOP", "QT_TR_NOOP", "QT_TRANSLATE_N_NOOP", "QT_TR_N_NOOP", "QT_TRANSLATE_NOOP3",
               "QT_TRANSLATE_N_NOOP3"}
TRANSLATING_CALLS = NOOP_MACROS | {"tr", "translate", "trUtf8"}
# A literal of the placeholder alone is a pattern the code replaces, not a text.
PLACEHOLDER_ONLY = re.compile(r"%L?n")


def owner_index(toks, k):
    """The index of the word naming the call or braced list that holds token k, or -1."""
    depth = 0
    for i in range(k - 1, -1, -1):
        value = toks[i][1]
        if toks[i][0] == "punct" and value in ")}]":
            depth += 1
        elif toks[i][0] == "punct" and value in "({[":
            if depth == 0:
                return i - 1 if i > 0 and toks[i - 1][0] == "word" else -1
            depth -= 1
        elif toks[i][0] == "punct" and value == ";" and depth == 0:
            return -1
    return -1


def owner_of(toks, k):
    i = owner_index(toks, k)
    return toks[i][1] if i >= 0 else None


def argument_place(toks, k):
    """(index of the argument token k stands in, number of arguments) of the call holding it."""
    depth = 0
    index = 0
    for i in range(k - 1, -1, -1):
        kind, value, _ = toks[i]
        if kind == "punct" and value in ")}]":
            depth += 1
        elif kind == "punct" and value in "({[":
            if depth == 0:
                break
            depth -= 1
        elif kind == "punct" and value == "," and depth == 0:
            index += 1
    depth = 0
    count = index + 1
    for i in range(k + 1, len(toks)):
        kind, value, _ = toks[i]
        if kind == "punct" and value in "({[":
            depth += 1
        elif kind == "punct" and value in ")}]":
            if depth == 0:
                break
            depth -= 1
        elif kind == "punct" and value == "," and depth == 0:
            count += 1
    return index, count


def counted_without_placeholder(toks, k):
    """Whether literal k is looked up with a count although it holds no "%n"
    (tr("%1 of %2 photos", nullptr, total)): its plural still needs an English singular."""
    owner = owner_of(toks, k)
    if owner not in ("tr", "translate"):
        return False
    index, count = argument_place(toks, k)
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
    found = []
    for k, (kind, value, line) in enumerate(joined):
        if kind != "str" or PLACEHOLDER_ONLY.fullmatch(value):
            continue
        if not COUNT.search(value):
            if counted_without_placeholder(joined, k):
                found.append((value, line, None))
            continue
        j = k + 1
        owner = owner_of(joined, k)
        if owner in NOOP_MACROS and j < len(joined) and joined[j][1] == ")":
            # {QT_TRANSLATE_NOOP(ctx, "%n items"), "1 item"}: the singular is the macro's neighbour.
            owner = owner_of(joined, owner_index(joined, k))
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
