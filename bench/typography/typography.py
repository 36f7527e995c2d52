#!/usr/bin/env python3
"""Word spacing side by side: the same text (essay.txt, our own) set by
quillet-make, groff -ms and pdflatex at the sample's measure (a 290 px
column, 12 point type, pages of 340 x 450 px at 96 dpi), each rendered to
pixels and measured from them alike.

  bench/typography/typography.py BUILD_DIR [WORK_DIR]

Needs groff, ghostscript (ps2pdf), poppler (pdftoppm), ImageMagick and
pdflatex (bench/typography/setup.sh installs pdflatex).

From the pixels of every text line: its word gaps (blank runs of 3 px or
more), whether it is full (ends at the column's right edge) and whether it
ends in a hyphen. The natural space is the median gap of the lines that are
not full (paragraphs' last lines, set with natural spaces). Printed per
system: p90 and worst gap of full lines as multiples of the natural space,
the share of full lines ending in a hyphen, pages whose last line ends in a
hyphen, and the spread of gaps within one full line (widest minus
narrowest, p90 and most, in pixels)."""
import glob
import os
import subprocess
import sys

PAGE_W, PAGE_H = 340, 450          # px at 96 dpi
LEFT, TOP, COLUMN, BOTTOM = 25, 25, 290, 35
PT = 0.75                          # points per pixel at 96 dpi
MIN_GAP = 3                        # px: a blank run this wide is a word gap


def read_pgm(path):
    with open(path, 'rb') as f:
        data = f.read()
    parts, at = [], 0
    while len(parts) < 4:  # magic, width, height, maxval, skipping comments
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[at:end])
        at = end
    at += 1
    w, h = int(parts[1]), int(parts[2])
    return w, h, data[at:at + w * h]


def pages_of(path):
    """The page images of one rendered file (a spread is two pages)."""
    w, h, px = read_pgm(path)
    if w >= 2 * PAGE_W - 10:
        half = w // 2
        return [(half, h, bytes(px[y * w + x] for y in range(h) for x in range(o, o + half))) for o in (0, half)]
    return [(w, h, px)]


def lines_of(w, h, px, x0, x1, y0, y1):
    ink = lambda x, y: px[y * w + x] < 128
    rows = [any(ink(x, y) for x in range(x0, x1)) for y in range(y0, y1)]
    bands, y = [], 0
    while y < len(rows):
        if not rows[y]:
            y += 1
            continue
        top = y
        while y < len(rows) and rows[y]:
            y += 1
        if 6 <= y - top <= 40:
            bands.append((y0 + top, y0 + y))
    out = []
    for top, bottom in bands:
        cols = [any(ink(x, yy) for yy in range(top, bottom)) for x in range(x0, x1)]
        xs = [i for i, c in enumerate(cols) if c]
        if not xs:
            continue
        left, right = xs[0], xs[-1]
        gaps, run, segments, start = [], 0, [], left
        for i in range(left, right + 1):
            if cols[i]:
                if run >= MIN_GAP:
                    gaps.append(run)
                    segments.append((start, i - run - 1))
                    start = i
                run = 0
            else:
                run += 1
        # A hyphen: the line's last columns inked only in one thin band
        # between the x-height and the baseline, for a few pixels.
        def band(x):
            ys = [yy for yy in range(top, bottom) if ink(x0 + x, yy)]
            return (ys[0], ys[-1]) if ys else None
        height = bottom - top
        first = band(right)
        hyphen = False
        if first and first[1] - first[0] <= 2 and first[0] > top + height * 0.25 and first[1] < bottom - height * 0.2:
            x, run = right, 0
            while x >= left and band(x) and band(x)[0] >= first[0] - 1 and band(x)[1] <= first[1] + 1:
                x, run = x - 1, run + 1
            hyphen = 3 <= run <= 10
        out.append({'left': left, 'right': right, 'gaps': gaps, 'hyphen': hyphen})
    return out


def measure(files):
    pages = []
    for f in files:
        for w, h, px in pages_of(f):
            # The text column with a little room, the frame and the page number left out.
            pages.append(lines_of(w, h, px, max(1, LEFT - 6), min(w - 1, LEFT + COLUMN + 6),
                                  max(1, TOP - 6), h - BOTTOM + 4))
    pages = [p for p in pages if len(p) >= 3]
    all_lines = [l for p in pages for l in p]
    # The column's right edge: where most long lines end.
    ends = [l['right'] for l in all_lines if l['right'] > COLUMN * 0.8]
    right_edge = max(set(ends), key=ends.count)
    full = [l for l in all_lines if l['right'] >= right_edge - 3 and l['gaps']]
    loose = [g for l in all_lines if l['right'] < right_edge - 12 for g in l['gaps']]
    natural = sorted(loose)[len(loose) // 2] if loose else 1
    ratios = sorted(g / natural for l in full for g in l['gaps'])
    spreads = sorted(max(l['gaps']) - min(l['gaps']) for l in full)
    pct = lambda v, q: v[min(len(v) - 1, int(len(v) * q))] if v else 0
    last_hyphens = sum(1 for p in pages if p[-1]['hyphen'])
    return {
        'pages': len(pages), 'full lines': len(full), 'natural space px': natural,
        'p90 gap': pct(ratios, 0.9), 'worst gap': ratios[-1] if ratios else 0,
        'hyphenated %': 100.0 * sum(l['hyphen'] for l in full) / max(1, len(full)),
        'hyphen on a page\'s last line': last_hyphens,
        'gap spread p90 px': pct(spreads, 0.9), 'gap spread max px': spreads[-1] if spreads else 0,
    }


def paragraphs(path):
    return [p.strip() for p in open(path, encoding='utf-8').read().split('\n\n') if p.strip()]


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def quillet(build, work, text):
    src = os.path.join(work, 'essay.md')
    with open(src, 'w', encoding='utf-8') as f:
        f.write('---\ntitle: Essay\nhyphenate: yes\n---\n' + '\n\n'.join(text) + '\n')
    run([os.path.join(build, 'tools/quillet-make'), src, '-o', os.path.join(work, 'essay.book')])
    out = os.path.join(work, 'q')
    os.makedirs(out, exist_ok=True)
    run([os.path.join(build, 'tools/quillet-render'), os.path.join(work, 'essay.book'), '--all', '-o', out])
    files = []
    for png in sorted(glob.glob(os.path.join(out, 'page*.png'))):
        pgm = png[:-4] + '.pgm'
        run(['convert', png, '-colorspace', 'gray', pgm])
        files.append(pgm)
    return files


def rasterise(pdf, prefix):
    run(['pdftoppm', '-gray', '-r', '96', pdf, prefix])
    return sorted(glob.glob(prefix + '*.pgm'))


def groff(work, text):
    def esc(p):
        p = p.replace('\\', '\\e')
        return ('\\&' + p) if p[:1] in ".'" else p
    ms = os.path.join(work, 'essay.ms')
    with open(ms, 'w', encoding='utf-8') as f:
        f.write('.nr PO %gp\n.nr LL %gp\n.nr PS 12\n.nr VS 14.5p\n.nr HM %gp\n.nr FM %gp\n.pl %gp\n.nr PI 0\n.nr PD 6p\n.hy 6\n.ds CH\n'
                % (LEFT * PT, COLUMN * PT, TOP * PT, BOTTOM * PT, PAGE_H * PT))
        for p in text:
            f.write('.LP\n' + esc(p) + '\n')
    ps, pdf = os.path.join(work, 'essay.ps'), os.path.join(work, 'groff.pdf')
    with open(ps, 'wb') as out:
        subprocess.run(['groff', '-ms', '-Tps', '-P-p%gp,%gp' % (PAGE_H * PT, PAGE_W * PT), ms], check=True, stdout=out,
                       stderr=subprocess.DEVNULL)
    run(['ps2pdf', '-dDEVICEWIDTHPOINTS=%g' % (PAGE_W * PT), '-dDEVICEHEIGHTPOINTS=%g' % (PAGE_H * PT), ps, pdf])
    return rasterise(pdf, os.path.join(work, 'g'))


def latex(work, text):
    tex = os.path.join(work, 'essay.tex')
    with open(tex, 'w', encoding='utf-8') as f:
        f.write('\\documentclass[12pt]{article}\n\\usepackage[utf8]{inputenc}\n'
                '\\pdfpagewidth=%gpt \\pdfpageheight=%gpt \\hoffset=-1in \\voffset=-1in\n'
                '\\oddsidemargin=%gpt \\evensidemargin=%gpt \\topmargin=%gpt \\headheight=0pt \\headsep=0pt\n'
                '\\textwidth=%gpt \\textheight=%gpt \\parindent=0pt \\parskip=6pt \\pagestyle{empty}\n'
                '\\begin{document}\n' % (PAGE_W * PT, PAGE_H * PT, LEFT * PT, LEFT * PT, TOP * PT, COLUMN * PT,
                                         (PAGE_H - TOP - BOTTOM) * PT))
        f.write('\n\n'.join(text) + '\n\\end{document}\n')
    run(['pdflatex', '-interaction=batchmode', '-output-directory', work, tex])
    return rasterise(os.path.join(work, 'essay.pdf'), os.path.join(work, 't'))


def main():
    build = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, 'bench-typography')
    os.makedirs(work, exist_ok=True)
    text = paragraphs(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'essay.txt'))
    results = [('quillet-make', measure(quillet(build, work, text))),
               ('groff -ms', measure(groff(work, text))),
               ('pdflatex', measure(latex(work, text)))]
    keys = list(results[0][1].keys())
    print('| measure | ' + ' | '.join(name for name, _ in results) + ' |')
    print('|---|' + '---|' * len(results))
    for k in keys:
        cells = [('%.2f' % r[k]) if isinstance(r[k], float) else str(r[k]) for _, r in results]
        print('| %s | %s |' % (k, ' | '.join(cells)))


if __name__ == '__main__':
    main()
