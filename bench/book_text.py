#!/usr/bin/env python3
"""The running text of a book source as plain blocks, and the same blocks as
groff -ms input, so that the benchmark's references typeset and draw the text
the reader draws.

  book_text.py ms SOURCE.qlt OUT.ms   the source's text, page for page
                                      (\\pagebreak as .bp), on pages of the
                                      book's size, face size and leading

Blocks are (kind, text): "h1", "h2" headings, "p" paragraphs, "break" page
breaks. Markup is dropped (emphasis, links, anchors, page references,
commands); pictures leave a break in the text only.
"""
import re
import sys

HEADER_DEFAULTS = {"width": "680", "height": "450", "margins": "25 25 365 35",
                   "font-size": "12", "leading": "3"}


def read_source(path):
    """(header dict, body lines) of a book source."""
    with open(path, encoding="cp1252") as f:
        lines = f.read().split("\n")
    header = dict(HEADER_DEFAULTS)
    i = 0
    while i < len(lines) and lines[i].strip() != "---":
        line = lines[i]
        if not line.startswith("//") and ":" in line:
            key, value = line.split(":", 1)
            header[key.strip()] = value.strip()
        i += 1
    return header, lines[i + 1:]


def plain(text):
    """Inline markup reduced to the words it shows."""
    text = re.sub(r"\{page:[^}]*\}", "00", text)       # page references: two digits
    text = re.sub(r"\{#[^}]*\}", "", text)              # anchors
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", "", text)    # pictures
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)  # links keep their text
    text = text.replace("\\fill", "")
    text = re.sub(r"[*_`]", "", text)
    text = re.sub(r"\\(.)", r"\1", text)
    return " ".join(text.split())


def blocks(body):
    """The body's blocks in order."""
    out, para = [], []

    def flush():
        if para:
            text = plain(" ".join(para))
            if text:
                out.append(("p", text))
            para.clear()

    for line in body:
        s = line.strip()
        if not s or s.startswith("//"):
            flush()
        elif s.startswith("\\pagebreak"):
            flush()
            out.append(("break", ""))
        elif s.startswith("\\"):  # \align, \space: no words
            flush()
        elif s.startswith("#"):
            flush()
            level = len(s) - len(s.lstrip("#"))
            out.append(("h1" if level == 1 else "h2", plain(s.lstrip("#"))))
        else:
            para.append(s)
    flush()
    return out


def ms_escape(text):
    text = text.replace("\\", "\\e")
    return "\\&" + text if text[:1] in ".'" else text


def write_ms(path, header, items):
    """groff -ms input for the blocks on pages of the book's size at 96 dpi
    (a two-page book's page is half its width), in Times (the metrics of
    the sample's Liberation Serif) at the book's size and line spacing."""
    width = int(header["width"]) / 2
    height = int(header["height"])
    left, top, _, bottom = (int(v) for v in header["margins"].split())
    size = int(header["font-size"])  # points: at 96 dpi 4/3 pixels each
    # The book's baseline grid: a line of the face plus the leading; its
    # paragraph space rounds up to a whole grid step.
    step = round(size * 4 / 3 * 1.3) + int(header["leading"])
    pt = lambda px: "%.2fp" % (px * 0.75)
    out = [".pl %s\n" % pt(height),
           ".nr PO %s\n.nr LL %s\n.nr HM %s\n.nr FM %s\n" % (
               pt(left), pt(width - 2 * left), pt(top), pt(bottom)),
           ".nr PS %dp\n.nr VS %s\n.nr PD 1v\n.nr PI 0\n.ds CH\n.LP\n" % (
               size, pt(step))]
    for kind, text in items:
        if kind == "break":
            out.append(".bp\n.LP\n")
        elif kind == "h1":
            out.append(".LP\n.ce\n\\s+6\\fB%s\\fP\\s0\n.LP\n" % ms_escape(text))
        elif kind == "h2":
            out.append(".SH\n%s\n.LP\n" % ms_escape(text))
        else:
            out.append(".LP\n%s\n" % ms_escape(text))
    with open(path, "w") as f:
        f.write("".join(out))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "ms":
        header, body = read_source(sys.argv[2])
        write_ms(sys.argv[3], header, blocks(body))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
