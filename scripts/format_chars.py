#!/usr/bin/env python3
"""Writes console/format_char_ranges.inc: the ranges of Unicode format
characters (general category Cf), from the Unicode data of the version that
the C library's character tables follow, so the two always agree.

  scripts/format_chars.py           rewrites the file
  scripts/format_chars.py --check   exit 0 when it is current, 1 when not,
                                    77 when it cannot tell (no matching data)
"""
import os
import re
import sys
import unicodedata

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(TOP, "console", "format_char_ranges.inc")
LIBC_CTYPE = "/usr/share/i18n/locales/i18n_ctype"
CANNOT_TELL = 77


def libc_unicode_version():
    """The Unicode version of the C library's tables, from its locale
    source; None when that is not installed."""
    try:
        with open(LIBC_CTYPE, encoding="utf-8") as f:
            head = f.read(4096)
    except OSError:
        return None
    m = re.search(r"for Unicode (\d+\.\d+\.\d+)", head)
    return m.group(1) if m else None


def ranges():
    found, start = [], None
    for c in range(0x110000):
        cf = unicodedata.category(chr(c)) == "Cf"
        if cf and start is None:
            start = c
        elif not cf and start is not None:
            found.append((start, c - 1))
            start = None
    return found


def text(version):
    lines = [
        "// Made by scripts/format_chars.py from the Unicode %s data, the"
        % version,
        "// version of the C library's tables; do not edit. Unicode format",
        "// characters (category Cf), as first and last code point of each run.",
    ]
    for first, last in ranges():
        name = unicodedata.name(chr(first), "")
        lines.append("{0x%04X, 0x%04X},  // %s" % (first, last, name))
    return "\n".join(lines) + "\n"


def main():
    version = libc_unicode_version()
    if version is None or version != unicodedata.unidata_version:
        print("format_chars: the C library follows Unicode %s, this Python "
              "has the data of %s" % (version, unicodedata.unidata_version),
              file=sys.stderr)
        return CANNOT_TELL
    wanted = text(version)
    if sys.argv[1:] == ["--check"]:
        with open(OUT, encoding="utf-8") as f:
            if f.read() == wanted:
                return 0
        print("format_chars: %s is not the table of Unicode %s; run "
              "scripts/format_chars.py" % (OUT, version), file=sys.stderr)
        return 1
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main())
