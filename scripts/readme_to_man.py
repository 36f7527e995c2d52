#!/usr/bin/env python3
"""The manual page quillet-book(5) from README.md's section "The book source".

  readme_to_man.py README.md VERSION OUT.5

The README is where the book-source language is written down; the page is
made from that section at build time, so the two never differ. The section
holds paragraphs, tables of two columns (the first a name, the second what it
means) and fenced code blocks, with `code` spans; that is all this reads.
"""
import re
import sys

SECTION = "### The book source"


def section(readme):
    lines = readme.split("\n")
    start = lines.index(SECTION) + 1
    # The next heading ends it; a "# " line inside a code block does not.
    out, fenced = [], False
    for line in lines[start:]:
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and line.startswith("##"):
            break
        out.append(line)
    return out


def escape(text):
    """Markdown inline text as roff: code spans in bold, escapes kept."""
    text = text.replace("\\|", "|")
    parts = re.split(r"(``? .*? ``?|`[^`]*`)", text)
    out = []
    for i, part in enumerate(parts):
        code = i % 2 == 1
        if code:
            part = part.strip("`").strip()
        part = part.replace("\\", "\\e").replace("-", "\\-")
        out.append("\\fB%s\\fR" % part if code else part)
    line = "".join(out)
    return "\\&" + line if line.startswith((".", "'")) else line


def convert(lines, version):
    out = ['.TH "QUILLET-BOOK" 5 "" "Quillet %s" "File Formats"' % version,
           ".SH NAME", "quillet-book \\- the book source that quillet-make compiles",
           ".SH DESCRIPTION"]
    paragraph, first = [], True
    i = 0

    def flush():
        nonlocal paragraph, first
        if paragraph:
            if not first:
                out.append(".PP")
            out.append(escape(" ".join(paragraph)))
            paragraph, first = [], False

    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            flush()
            out += [".PP", ".RS 4", ".nf"]
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                code = lines[i].replace("\\", "\\e")
                out.append("\\&" + code if code.startswith((".", "'")) else code)
                i += 1
            out += [".fi", ".RE"]
        elif line.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            for row in rows[2:]:  # after the header and its rule
                cells = [c.strip() for c in re.split(r"(?<!\\)\|", row.strip()[1:-1])]
                out += [".TP", escape(cells[0]), escape(" ".join(cells[1:]))]
            first = False
            continue
        elif line.strip():
            paragraph.append(line.strip())
        else:
            flush()
        i += 1
    flush()
    out += [".SH SEE ALSO", "\\fBquillet\\-make\\fR(1), \\fBquillet\\-check\\fR(1), \\fBquillet\\-bind\\fR(1)"]
    return "\n".join(out) + "\n"


def main():
    readme, version, target = sys.argv[1:4]
    with open(readme, encoding="utf-8") as f:
        text = convert(section(f.read()), version)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
