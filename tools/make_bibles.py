#!/usr/bin/env python3
"""Write the game's Bible verse files from the SWORD modules installed on this machine.

    python3 tools/make_bibles.py [--out DIR] [--no-psalm-titles] [--jobs N]

For each translation and each of the 66 books it writes
    assets/bibles/ENG_<CODE>/NN-Stem.ENG_<CODE>.txt
where every verse is "{C:V}" followed by its plain text and one line feed.

The text comes from diatheke (Debian packages diatheke, sword-text-kjv, sword-text-web).
Books are fetched whole in the module's own OSIS markup (diatheke -f internal) with
footnotes switched on, so that each note is still there as a <note> element and can be
replaced by a word break; with notes switched off, or in diatheke's plain and OSIS
renderings, a removed note glues the neighbouring words ("only bornSon"). The divine name
is written in capitals, as printed; section headings and speaker labels are left out.

Headings: diatheke prints a verse's preceding heading in front of its key, and when it
prints a whole book it repeats the last heading before every later verse of the book. So
headings in the book output are discarded, and the superscription of each psalm is fetched
on its own (key "Psalms C:1") and put at the start of verse 1, as the Hebrew numbering does.
"""

import argparse
import html
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

BOOKS = [
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua", "Judges", "Ruth",
    "1 Samuel", "2 Samuel", "1 Kings", "2 Kings", "1 Chronicles", "2 Chronicles", "Ezra",
    "Nehemiah", "Esther", "Job", "Psalms", "Proverbs", "Ecclesiastes", "Song of Solomon",
    "Isaiah", "Jeremiah", "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos",
    "Obadiah", "Jonah", "Micah", "Nahum", "Habakkuk", "Zephaniah", "Haggai", "Zechariah",
    "Malachi", "Matthew", "Mark", "Luke", "John", "Acts", "Romans", "1 Corinthians",
    "2 Corinthians", "Galatians", "Ephesians", "Philippians", "Colossians", "1 Thessalonians",
    "2 Thessalonians", "1 Timothy", "2 Timothy", "Titus", "Philemon", "Hebrews", "James",
    "1 Peter", "2 Peter", "1 John", "2 John", "3 John", "Jude", "Revelation",
]

# Translation code -> SWORD module.
TRANSLATIONS = {
    "KJV": "engKJV2006eb",
    "WEB": "engWEB2015eb",
}

PSALMS = "Psalms"
NOTE = "\x01"  # Stands for a removed footnote until we know whether it separated two words.

# The module's own markup (diatheke -f internal), element by element.
BOOK_END_RE = re.compile(r'<div\b(?=[^>]*\beID=)(?=[^>]*\btype="book")[^>]*>'
                         r'|<div\b[^>]*\btype="(?:glossary|introduction)"[^>]*>')
USFM_ND_RE = re.compile(r"\\nd\s+")
NOTE_RE = re.compile(r"<note\b[^>]*?(?:/>|>.*?</note>)", re.S)
DROPPED_RE = re.compile(r"<(title|speaker)\b[^>]*>.*?</\1>", re.S)  # Headings, not verse text.
DIVINE_NAME_RE = re.compile(r"<divineName\b[^>]*>(.*?)</divineName>", re.S)
BREAK_RE = re.compile(r"<(?:l|lg|lb|div|chapter|milestone|list|item|p)\b[^>]*>|</(?:l|lg|list|item|p)>")
TAG_RE = re.compile(r"<[^>]*>")
SPACE_RE = re.compile(r"\s+")
OPENERS = "“‘(["
CLOSERS = ",.;:!?’”)]"


def sword_name(book):
    """The name diatheke prints in front of a verse of this book."""
    if book == "Revelation":
        return "Revelation of John"
    m = re.match(r"([1-3]) (.*)", book)
    if m:
        return "I" * int(m.group(1)) + " " + m.group(2)
    return book


def diatheke(module, key, fmt="internal", options="f"):
    """Run diatheke for one key and return its output as text."""
    args = ["diatheke", "-b", module, "-f", fmt]
    if options:
        args += ["-o", options]
    args += ["-k", key]
    res = subprocess.run(args, capture_output=True, check=True)
    return res.stdout.decode("utf-8")


def divine_name(m):
    """The divine name in capitals, keeping a possessive "’s" small: "LORD’s"."""
    name = TAG_RE.sub("", m.group(1))
    stem, s = (name[:-2], name[-2:]) if name.endswith(("’s", "'s")) else (name, "")
    return stem.upper() + s


def clean(raw):
    """Turn one verse of the module's markup into plain text as printed."""
    text = BOOK_END_RE.split(raw, 1)[0]  # The WEB appends its glossary to Revelation 22:21.
    # A few KJV verses keep the source's USFM "\nd " where the opening <divineName> belongs.
    text = USFM_ND_RE.sub("<divineName>", text)
    text = NOTE_RE.sub(NOTE, text)
    text = DROPPED_RE.sub(" ", text)
    # The KJV marks the divine name, printed in small capitals, and sometimes spells it "Lord".
    text = DIVINE_NAME_RE.sub(divine_name, text)
    text = BREAK_RE.sub(" ", text)
    text = TAG_RE.sub("", text)
    text = html.unescape(text)
    text = text.replace("\u00b6", " ")  # Pilcrow at the start of a KJV paragraph.
    text = text.replace("{", "(").replace("}", ")")
    # A note between two words stood where a blank belongs; elsewhere it just goes.
    out = []
    for i, ch in enumerate(text):
        if ch != NOTE:
            out.append(ch)
            continue
        left = "".join(out).rstrip(NOTE)[-1:]
        right = text[i + 1:].lstrip(NOTE)[:1]
        if (left and right and not left.isspace() and not right.isspace()
                and left not in OPENERS and right not in CLOSERS):
            out.append(" ")
    text = "".join(out).replace(NOTE, "")
    return SPACE_RE.sub(" ", text).strip()


def parse_book(output, book):
    """Split a book's diatheke output into [(chapter, verse, heading, osis_text)]."""
    key_re = re.compile(r"^(.*?)" + re.escape(sword_name(book)) + r" (\d+):(\d+): ?(.*)$")
    verses = []
    for line in output.split("\n"):
        m = key_re.match(line)
        if m:
            verses.append([int(m.group(2)), int(m.group(3)), m.group(1), m.group(4)])
        elif re.fullmatch(r"\(\w+\)", line.strip()) or not line.strip():
            continue
        elif verses:
            verses[-1][3] += "\n" + line
        else:
            raise ValueError(f"{book}: text before the first verse: {line[:80]!r}")
    seen = set()
    last = (0, 0)
    for c, v, _, _ in verses:
        if (c, v) in seen or (c, v) < last:
            raise ValueError(f"{book}: verse {c}:{v} out of order")
        seen.add((c, v))
        last = (c, v)
    if not verses:
        raise ValueError(f"{book}: no verses in diatheke output")
    return verses


def psalm_title(module, chapter):
    """The superscription of a psalm, or "" when it has none."""
    out = diatheke(module, f"{PSALMS} {chapter}:1")
    m = re.match(r"^(.*?)" + re.escape(PSALMS) + rf" {chapter}:1: ", out, re.S)
    heads = re.findall(r"<title\b[^>]*>(.*?)</title>", m.group(1), re.S) if m else []
    title = clean(" ".join(heads))
    # Acrostic letters (ALEPH, BETH, ...) head sections of Psalm 119, not the psalm.
    if not re.search(r"[a-z]", title):
        return ""
    return title


def build_book(module, book, psalm_titles):
    """Return (file text, verse count, empty verses) of one book."""
    verses = parse_book(diatheke(module, book), book)
    titles = {}
    if book == PSALMS and psalm_titles:
        chapters = sorted({c for c, v, _, _ in verses if v == 1})
        titles = {c: psalm_title(module, c) for c in chapters}
    lines = []
    empty = []
    for c, v, _, osis in verses:
        text = clean(osis)
        if v == 1 and titles.get(c):
            text = titles[c] + " " + text if text else titles[c]
        if "\\" in text:
            print(f"{module} {book} {c}:{v}: stray markup left in the text", file=sys.stderr)
        if not text:
            empty.append(f"{c}:{v}")
            continue
        lines.append(f"{{{c}:{v}}}{text}\n")
    return "".join(lines), len(lines), empty


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "assets", "bibles"),
                    help="folder that receives ENG_<CODE>/ (default: assets/bibles)")
    ap.add_argument("--no-psalm-titles", action="store_true",
                    help="leave the psalm superscriptions out of verse 1")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    args = ap.parse_args()

    work = [(code, module, n, book)
            for code, module in TRANSLATIONS.items()
            for n, book in enumerate(BOOKS, 1)]
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(
            lambda w: build_book(w[1], w[3], not args.no_psalm_titles), work))

    totals = {}
    for (code, module, n, book), (text, count, empty) in zip(work, results):
        folder = os.path.join(args.out, f"ENG_{code}")
        os.makedirs(folder, exist_ok=True)
        name = f"{n:02d}-{book.replace(' ', '')}.ENG_{code}.txt"
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        t = totals.setdefault(code, {"books": 0, "verses": 0})
        t["books"] += 1
        t["verses"] += count
        if empty:
            print(f"{code} {book}: empty in {module}, left out: {', '.join(empty)}")
    for code, t in totals.items():
        print(f"{code}: {t['books']} books, {t['verses']} verses")
    return 0


if __name__ == "__main__":
    sys.exit(main())
