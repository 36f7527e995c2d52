#!/usr/bin/env python3
"""Manual pages and bash completion from the programs' own --help text.

  help_to_man.py man EXECUTABLE NAME SUMMARY VERSION OUT.1
  help_to_man.py completion OUT.bash NAME=EXECUTABLE ...

The --help text has one form for every program: "usage: NAME ARGS", a blank
line, paragraphs of description, a block of option lines ("  -x, --long ARG
  what it does", continued on deeper-indented lines), and a closing
"Exit status: ..." paragraph. The build runs this on each program's output,
so the pages and the completion say what the programs say.
"""
import re
import subprocess
import sys


def help_text(executable):
    """What the program prints for --help (it must exit 0)."""
    run = subprocess.run([executable, "--help"], capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit("help_to_man: %s --help failed with status %d" % (executable, run.returncode))
    return run.stdout


def parse(text):
    lines = text.rstrip("\n").split("\n")
    if not lines or not lines[0].startswith("usage: "):
        sys.exit("help_to_man: the text does not start with 'usage: '")
    synopsis = lines[0][len("usage: "):]
    paragraphs, options, exit_status = [], [], None
    block = []
    for line in lines[1:] + [""]:
        if line.strip():
            block.append(line)
            continue
        if not block:
            continue
        if block[0].startswith("  -"):
            for b in block:
                m = re.match(r"^  (-\S.*?)(?:\s{2,}(.*))?$", b)
                if m:
                    options.append([m.group(1).strip(), (m.group(2) or "").strip()])
                elif options:
                    options[-1][1] = (options[-1][1] + " " + b.strip()).strip()
        elif block[0].startswith("Exit status:"):
            exit_status = " ".join(x.strip() for x in block)[len("Exit status:"):].strip()
        else:
            paragraphs.append(" ".join(x.strip() for x in block))
        block = []
    return synopsis, paragraphs, options, exit_status


def roff(text):
    """Escapes text for a roff body line."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def man(program, summary, version, text):
    synopsis, paragraphs, options, exit_status = parse(text)
    name, _, args = synopsis.partition(" ")
    out = [
        '.TH "%s" 1 "" "Quillet %s" "User Commands"' % (program.upper(), version),
        ".SH NAME",
        "%s \\- %s" % (roff(program), roff(summary)),
        ".SH SYNOPSIS",
        ".B %s" % roff(program),
    ]
    if args:
        out.append(roff(args))
    out.append(".SH DESCRIPTION")
    for i, p in enumerate(paragraphs):
        if i:
            out.append(".PP")
        out.append(roff(p))
    if options:
        out.append(".SH OPTIONS")
        for flag, what in options:
            out += [".TP", ".B %s" % roff(flag), roff(what)]
    if exit_status:
        out += [".SH EXIT STATUS", roff(exit_status)]
    if program != "quillet":
        out += [".SH SEE ALSO", "\\fBquillet\\fR(1)"]
    return "\n".join(out) + "\n"


def completion(pairs):
    out = ["# bash completion for the Quillet programs, made from their --help text.",
           "# Options are offered after a -, file names otherwise."]
    names = []
    for pair in pairs:
        program, _, executable = pair.partition("=")
        synopsis, _, options, _ = parse(help_text(executable))
        words, file_arg, number_arg = [], [], []
        for flag, _ in options:
            parts = flag.split(", ")
            arg = parts[-1].partition(" ")[2]
            for part in parts:
                word = part.partition(" ")[0]
                words.append(word)
                if arg:
                    (number_arg if arg == "N" else file_arg).append(word)
        # Files as operands when the synopsis names one (an upper-case word).
        operands = re.search(r"(^|\s)[A-Z][A-Z_]*(\s|$)", synopsis.partition(" ")[2]) is not None
        func = "_" + program.replace("-", "_")
        names.append((program, func))
        out += [
            "%s() {" % func,
            '  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}',
            "  COMPREPLY=()",
            '  case "$prev" in',
        ]
        if file_arg:
            out.append('    %s) COMPREPLY=($(compgen -f -- "$cur")); return ;;' % "|".join(file_arg))
        if number_arg:
            out.append("    %s) return ;;" % "|".join(number_arg))
        out += [
            "  esac",
            '  if [[ $cur == -* ]]; then',
            '    COMPREPLY=($(compgen -W "%s" -- "$cur"))' % " ".join(words),
        ]
        if operands:
            out += ["  else", '    COMPREPLY=($(compgen -f -- "$cur"))']
        out += ["  fi", "}"]
    for program, func in names:
        out.append("complete -o filenames -F %s %s" % (func, program))
    return "\n".join(out) + "\n"


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "man":
        _, _, executable, name, summary, version, out = sys.argv
        write(out, man(name, summary, version, help_text(executable)))
    elif len(sys.argv) >= 4 and sys.argv[1] == "completion":
        write(sys.argv[2], completion(sys.argv[3:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
