#!/usr/bin/env python3
"""Writes a book source of N pages of made-up running text (book.qlt) and the
same text for groff (book.ms) into a folder: make_source.py PAGES FOLDER."""
import os
import sys

SYLLABLES = ["ka", "lo", "mer", "sti", "an", "de", "ri", "vo", "tul",
             "en", "sa", "pro", "li", "ne", "gor", "a", "ith", "um"]


def words(seed):
    while True:
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        n = 1 + (seed >> 24) % 3
        w = ""
        for _ in range(n):
            seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
            w += SYLLABLES[(seed >> 20) % 18]
        yield w


def main():
    pages, folder = int(sys.argv[1]), sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    gen = words(7)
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
        for i in range(70 if p % 10 == 0 else 110):
            w = next(gen)
            text.append(("*%s*" % w if i % 17 == 3 else w) + ("." if i % 12 == 11 else ""))
        qlt.append(" ".join(text) + "\n\n")
        ms.append(" ".join(t.replace("*", "") for t in text) + "\n")
    with open(os.path.join(folder, "book.qlt"), "w") as f:
        f.write("".join(qlt))
    with open(os.path.join(folder, "book.ms"), "w") as f:
        f.write("".join(ms))


main()
