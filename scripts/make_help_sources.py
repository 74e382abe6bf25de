#!/usr/bin/env python3
"""Writes the help sources src/shell/data/help_D.inp and help_E.inp (Latin-1, at most 72 columns)
from the command table (src/interp/command_table_data.cpp: keywords, argument kinds and defaults),
the element type table (src/model/element_types.cpp: names and what the parameters mean) and the
texts of scripts/help_table.py. Text 2c-1 is the purpose of command c, text 2c the meaning
of its arguments, then the tutorial start (401), the subject list (402), one chapter per subject and
an empty text. Run it after changing either input; the written files are checked in."""

import pathlib
import re
import sys
import textwrap

top = pathlib.Path(__file__).resolve().parent.parent
sys.dont_write_bytecode = True  # no cache folder beside the scripts
sys.path.insert(0, str(top / "scripts"))
from help_table import C, CHAPTERS, ELEMENT_TYPE_LIST, LEFT_OUT  # noqa: E402

SLOTS = 200
WIDTH = 72
table = (top / "src/interp/command_table_data.cpp").read_text(encoding="utf-8")

keywords, kinds, defaults = {}, {}, {}
for m in re.finditer(r'\{(\d+), "([^"]+)", \d+, "([A-Z]*)", \{([^}]*)\}', table):
    n = int(m.group(1))
    keywords[n], kinds[n] = m.group(2), m.group(3)
    defaults[n] = re.findall(r'N\(([-0-9.e]+)f?\)|T\("([^"]*)"\)', m.group(4))
for m in re.finditer(r'\{(\d+), "([^"]+)", \d+\}', table):
    keywords[int(m.group(1))], kinds[int(m.group(1))] = m.group(2), ""

# The element types, one row of five texts each (adjacent literals joined): identifier, long name,
# German name, parameters in English, parameters in German.
types_source = (top / "src/model/element_types.cpp").read_text(encoding="utf-8")
types_block = re.search(r"types\[ELEMENT_TYPE_COUNT\] = \{(.*?)\n\};", types_source, re.S).group(1)
ELEMENT_TYPES = []
for row in re.finditer(r"\{((?:\s*\"[^\"]*\"\s*,?)+)\}", types_block):
    texts = re.split(r'"\s*,\s*"', re.sub(r'"\s+"', "", row.group(1).strip().rstrip(",")))
    ELEMENT_TYPES.append([t.strip('"') for t in texts])
assert len(ELEMENT_TYPES) == 40 and all(len(r) == 5 for r in ELEMENT_TYPES), "element type table"

WORDS = {
    "D": {"default": "Vorgabe", "blank": "leer", "none": "keine Eingaben", "left out": "weggelassen",
          "types": "Elementtypen (negativ: ausgeschaltet, 753 + Typ: maskiert) und was ihre Parameter 4 "
                   "bis 8 bedeuten:",
          "intro": [
              " Hilfe zu TARVO",
              " Zu jeder Anweisung gibt es zwei Texte: wozu sie dient und was sie",
              " als Eingaben erwartet. So bekommt man sie:",
              "   KELE?   Zweck und Eingaben der Anweisung KELE",
              "   ?       unter den Eingaben einer Anweisung: ihre Eingaben und ihr",
              "           Zweck",
              "   ?       allein: Hilfe zur zuletzt ausgeführten Anweisung",
              " Die Anweisungen sind nach Sachgebieten geordnet; die Liste folgt.",
              "* Namen einer Anweisung oder Nummer eines Sachgebiets eingeben;",
              "* ein Stern (*) beendet die Hilfe.",
          ]},
    "E": {"default": "default", "blank": "blank", "none": "no input", "left out": "left out",
          "types": "Element types (negative: switched off, 753 + type: masked) and what their parameters 4 to "
                   "8 mean:",
          "intro": [
              " Help on TARVO",
              " Every command has two texts: what it is for and what it takes as",
              " input. This is how to get them:",
              "   KELE?   purpose and input of the command KELE",
              "   ?       among the input of a command: its input and its purpose",
              "   ?       alone: help on the command performed last",
              " The commands are ordered by subject; the list follows.",
              "* Type the name of a command or the number of a subject;",
              "* a star (*) ends the help.",
          ]},
}


def wrap(text, indent=" ", follow=" "):
    return textwrap.wrap(text, WIDTH, initial_indent=indent, subsequent_indent=follow,
                         break_on_hyphens=False, break_long_words=False)


def number_text(v):
    x = float(v)
    return str(int(x)) if x == int(x) else ("%g" % x)


def default_text(lang, n, k):
    num, text = defaults[n][k]
    if num:
        return number_text(num)
    return "'%s'" % text if text else WORDS[lang]["blank"]


def first_sentence(text):
    text = re.sub(r"\s*(Siehe auch|Siehe|See also|See)\b.*$", "", text)
    text = text.split(". ")[0] if ". " in text else text
    if len(text) > WIDTH - 8:
        text = re.split(r"[;:] ", text)[0]
    return text.rstrip(".;")


def write(lang):
    w = WORDS[lang]
    entries = {n: (ch, de, en, ad, ae) for n, ch, de, en, ad, ae in C}
    texts = []
    for slot in range(1, SLOTS + 1):
        kw = keywords.get(slot)
        if slot not in entries:
            assert kw is None or kw.startswith("#1"), "no help text for %s" % kw
            texts += [[], []]
            continue
        ch, de, en, ad, ae = entries[slot]
        purpose, args = (de, ad) if lang == "D" else (en, ae)
        texts.append(wrap(purpose))
        assert len(args) == len(kinds[slot]), "%s: %d arguments described, %d in the table" % (kw, len(args), len(kinds[slot]))
        lines = []
        pick = 0 if lang == "D" else 1
        for k, meaning in enumerate(args):
            note = LEFT_OUT.get(slot, [None] * len(args))[k]
            if note:
                tail = "%s: %s" % (w["left out"], note[pick])
            else:
                tail = "%s %s" % (w["default"], default_text(lang, slot, k))
            lines += wrap("%d  %s; %s" % (k + 1, meaning, tail), "  ", "     ")
        if slot in ELEMENT_TYPE_LIST:
            lines += wrap(w["types"])
            for t, (_identifier, long_name, german_name, params_en, params_de) in enumerate(ELEMENT_TYPES, start=1):
                name, params = (german_name, params_de) if lang == "D" else (long_name, params_en)
                lines += wrap("%4d %s: %s" % (t, name, params), "", "       ")
        texts.append(lines)
    texts.append(w["intro"])
    pick = 0 if lang == "D" else 1
    texts.append(["%2d - %s" % (i + 1, t[pick]) for i, t in enumerate(CHAPTERS)])
    for i, titles in enumerate(CHAPTERS):
        lines = [" " + titles[pick]]
        members = sorted((keywords[n], n) for n, (ch, *_rest) in entries.items() if ch == i + 1)
        for kw, n in members:
            line = "%-7s %s" % (kw, first_sentence(entries[n][1 + pick]))
            assert len(line) <= WIDTH, line
            lines.append(line)
        texts.append(lines)
    texts.append([])
    head = ["! TARVO help texts (%s), the source HELPGEN builds help_%s.dat from." % ("German" if lang == "D" else "English", lang),
            "! Written by scripts/make_help_sources.py; \"====\" opens the next text."]
    out = head[:]
    for k, lines in enumerate(texts, start=1):
        out.append("==== %d" % k)
        for line in lines:
            assert len(line) <= WIDTH and line.strip(), repr(line)
            out.append(line)
    path = top / "src/shell/data" / ("help_%s.inp" % lang)
    path.write_bytes(("\n".join(out) + "\n").encode("latin-1"))


for language in "DE":
    write(language)
