#!/usr/bin/env python3
"""Writes a book source of N pages of natural English text (book.qlt) and the
same text for groff (book.ms) into a folder: make_source.py PAGES FOLDER.

The text is real prose, read in the same order every time: the paragraphs of
the sample book (assets/sample/guide.qlt) and of the licence texts every
Debian system carries (/usr/share/common-licenses), taken again from the
start when they run out. Natural text has the word lengths and the share of
distinct words of a real book, which made-up syllables do not: the compiler's
cost follows the number of distinct word pictures.
"""
import glob
import os
import re
import string
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import book_text  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Punctuation that is markup somewhere in a book source; written escaped.
MARKUP = set(string.punctuation) - set(".,;:?'\"()-/")


def corpus_words():
    """The words of every paragraph of the corpus, in order."""
    _, body = book_text.read_source(os.path.join(ROOT, "assets/sample/guide.qlt"))
    paragraphs = [text for kind, text in book_text.blocks(body) if kind == "p"]
    for path in sorted(glob.glob("/usr/share/common-licenses/*")):
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, encoding="utf-8", errors="ignore") as f:
                paragraphs += re.split(r"\n\s*\n", f.read())
    words = []
    for p in paragraphs:
        for w in p.split():
            w = "".join(c for c in w if " " < c <= "~")
            if 0 < len(w) <= 16:  # no URL wider than the column
                words.append(w)
    return words


def qlt_word(w):
    w = "".join("\\" + c if c in MARKUP else c for c in w)
    return re.sub(r"^(\d+)([.)])$", r"\1\\\2", w)  # not an ordered list's marker


def main():
    pages, folder = int(sys.argv[1]), sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    words = corpus_words()
    at = 0
    qlt = ["title: Benchmark\n---\n"]
    ms = [".LP\n"]
    for p in range(pages):
        if p:
            qlt.append("\\pagebreak\n")
            ms.append(".bp\n.LP\n")
        if p % 10 == 0:
            qlt.append("# Chapter %d {#c%d}\n\n" % (p // 10, p // 10))
            ms.append(".SH\nChapter %d\n.LP\n" % (p // 10))
        text = []
        for i in range(60 if p % 10 == 0 else 100):
            w = words[at % len(words)]
            at += 1
            text.append((qlt_word(w), w, i % 17 == 3))
        qlt.append(" ".join("*%s*" % q if em else q for q, _, em in text) + "\n\n")
        ms.append(book_text.ms_escape(" ".join(w for _, w, _ in text)) + "\n")
    with open(os.path.join(folder, "book.qlt"), "w") as f:
        f.write("".join(qlt))
    with open(os.path.join(folder, "book.ms"), "w") as f:
        f.write("".join(ms))


main()
