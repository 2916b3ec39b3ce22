#!/usr/bin/python3
"""The page's font: a subset of Debian's upright variable Inter
(fonts-inter-variable), still TrueType and still variable (weights 100-900),
with every layout feature, cut to the scripts the program writes in: Latin
with Latin-1 and Latin Extended-A, all of basic Cyrillic (U+0400-045F, so
А-я and Ёё), general punctuation and the few symbols below. The full font is
about 240 kB brotli-packed, the subset about a third of that.

    subset_font.py SOURCE.ttf OUTPUT.ttf
        writes the subset; the same source gives the same bytes.
    subset_font.py --check SOURCE.ttf SUBSET.ttf FOLDER...
        fails when a character of the texts under the folders is drawn by
        the source font but missing from the subset.

Run with Debian's own Python (python3-fonttools, python3-brotli).
"""
import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

RANGES = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x017F),  # Latin-1 Supplement, Latin Extended-A
    (0x0400, 0x045F),  # Cyrillic: Ё, А-я, ё and the other basic letters
    (0x2000, 0x206F),  # General Punctuation: dashes, quotes, ellipsis, spaces
    (0x20AC, 0x20AC),  # €
    (0x20BD, 0x20BD),  # ₽
    (0x2116, 0x2116),  # №
    (0x2122, 0x2122),  # ™
    (0x2190, 0x2199),  # arrows
    (0x2212, 0x2212),  # minus
    (0x2713, 0x2715),  # check and cross marks
]
TEXT_SUFFIXES = {".ts", ".tsx", ".css", ".html", ".cpp", ".h"}


def unicodes():
    return [c for first, last in RANGES for c in range(first, last + 1)]


def make(source, output):
    options = subset.Options()
    options.layout_features = ["*"]  # tabular figures, kerning, ligatures, alternates
    options.name_IDs = ["*"]  # keep the copyright and licence records
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False  # reproducible bytes
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes())
    subsetter.subset(font)
    subset.save_font(font, output, options)


def check(source, subset_file, folders):
    drawn = set(TTFont(source).getBestCmap())
    kept = set(TTFont(subset_file).getBestCmap())
    missing = {}
    for folder in map(pathlib.Path, folders):
        for path in [folder] if folder.is_file() else folder.rglob("*"):
            if path.suffix not in TEXT_SUFFIXES or not path.is_file():
                continue
            for ch in path.read_text(encoding="utf-8", errors="ignore"):
                c = ord(ch)
                if c > 0x7E and c in drawn and c not in kept:
                    missing.setdefault(ch, path)
    for ch, path in sorted(missing.items()):
        print(f"the page font lacks U+{ord(ch):04X} {ch!r}, used in {path}", file=sys.stderr)
    return 1 if missing else 0


def main(argv):
    if len(argv) >= 4 and argv[0] == "--check":
        return check(argv[1], argv[2], argv[3:])
    if len(argv) == 2:
        make(argv[0], argv[1])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
