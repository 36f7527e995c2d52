#!/usr/bin/env python3
"""Keeps the source tree in layers.

  check_layers.py includes SRC        no file includes a header of a higher layer
  check_layers.py graph SRC SCRATCH [CMAKE ARGS...]
                                      the CMake libraries' graph (cmake --graphviz
                                      of a scratch configure) has no cycle, and no
                                      link line needs a --start-group
  check_layers.py selftest SRC        the include check passes on a copy of the
                                      tree and fails once a wrong include is put in

A layer may include its own headers and those of any layer below it. Tests,
benchmarks and fuzz targets stand above everything.

The platform's interface is the headers at its top (platform/api.h and its
neighbours); its folders (the shared code, the backends, the X test driver)
are its own: no file outside platform/ includes their headers, except those
of PRIVATE_ALLOWED. Tests, benchmarks and fuzz targets may (they test the
platform's insides too).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Lowest first. A folder not named here (tests/, bench/, fuzz/) is above all.
LAYERS = [
    ["platform"],
    ["base", "assets"],
    ["profiler"],
    ["styles"],
    ["gfx"],
    ["layout"],
    ["book"],
    ["winfw"],
    ["dialogs"],
    ["app/settings"],
    ["app/print"],
    ["app/reader"],
    ["app/drive"],
    ["app"],
    ["tools/bookwriter", "tools/common"],
    ["tools/make", "tools/check", "tools/render", "tools/bind"],
]
TOP = len(LAYERS)
# Folders of the platform that only the platform includes from.
PRIVATE = ["platform/common", "platform/compat", "platform/headless", "platform/sdl",
           "platform/xtest"]
# Private headers other layers may include: the headless backend's control,
# through which quillet-drive and quillet-render drive the reader.
PRIVATE_ALLOWED = {"platform/headless/control.h"}
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def rank_of(path):
    """The layer of a path relative to the source root: the longest folder prefix."""
    best, best_len = TOP, -1
    for rank, folders in enumerate(LAYERS):
        for folder in folders:
            if (path == folder or path.startswith(folder + "/")) and len(folder) > best_len:
                best, best_len = rank, len(folder)
    return best


def layer_name(rank):
    return "/".join(LAYERS[rank]) if rank < TOP else "tests"


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.relpath(os.path.join(folder, name), root)


def is_private(header):
    return (any(header.startswith(folder + "/") for folder in PRIVATE)
            and header not in PRIVATE_ALLOWED)


def upward_includes(root):
    """(file, included header) pairs where the header belongs to a higher
    layer, or to the platform's insides seen from outside the platform."""
    found = []
    for rel in source_files(root):
        own = rank_of(rel)
        if own == TOP:
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for header in INCLUDE.findall(text):
            if "/" not in header:
                continue  # a neighbour in the same folder
            if header.startswith("tests/") or rank_of(header) > own:
                found.append((rel, header))
            elif is_private(header) and not rel.startswith("platform/"):
                found.append((rel, header))
    return found


def check_includes(root):
    found = upward_includes(root)
    for rel, header in found:
        if is_private(header) and rank_of(header) <= rank_of(rel):
            print(f"{rel} ({layer_name(rank_of(rel))}) includes {header}, "
                  f"inside the platform")
        else:
            print(f"{rel} ({layer_name(rank_of(rel))}) includes {header} "
                  f"({layer_name(rank_of(header))}), a higher layer")
    if not found:
        print("includes: every file looks only down, and at the platform only through its interface")
    return 1 if found else 0


def find_cycle(edges):
    """A cycle in a directed graph {node: set(node)} as a list, or None."""
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if state.get(nxt) is None:
                cycle = visit(nxt)
                if cycle:
                    return cycle
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if state.get(node) is None:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def check_graph(root, scratch, cmake_args=()):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    dot = os.path.join(scratch, "libraries.dot")
    subprocess.run(["cmake", "-S", root, "-B", scratch, f"--graphviz={dot}", "-DQUILLET_TESTS=OFF", *cmake_args],
                   check=True, stdout=subprocess.DEVNULL)
    labels, edges = {}, {}
    with open(dot, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*"(\w+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
            if m:
                labels[m.group(1)] = m.group(2)
            m = re.match(r'\s*"(\w+)"\s*->\s*"(\w+)"', line)
            if m:
                edges.setdefault(m.group(1), set()).add(m.group(2))
    named = {labels.get(a, a): {labels.get(b, b) for b in bs} for a, bs in edges.items()}
    status = 0
    cycle = find_cycle(named)
    if cycle:
        print("library graph has a cycle: " + " -> ".join(cycle))
        status = 1
    else:
        print(f"graph: {len(labels)} targets, no cycle")
    for folder, _, files in os.walk(scratch):
        if "link.txt" in files:
            with open(os.path.join(folder, "link.txt"), encoding="utf-8") as f:
                if "start-group" in f.read():
                    print(f"{os.path.relpath(folder, scratch)}: link line uses a group")
                    status = 1
    shutil.rmtree(scratch, ignore_errors=True)
    return status


def selftest(root):
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "tree")
        for rel in source_files(root):
            dest = os.path.join(copy, rel)
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            shutil.copyfile(os.path.join(root, rel), dest)
        if upward_includes(copy):
            print("selftest: the untouched copy already fails")
            return 1
        # Each wrong include, put in alone, is the one thing reported.
        cases = [("base/streams.cpp", "book/loader.h"),             # upward
                 ("gfx/pixel_view.cpp", "platform/sdl/sdl_state.h"),  # a backend's insides
                 ("app/print/print_blocks.cpp", "platform/common/seams.h")]
        for rel, header in cases:
            wrong = os.path.join(copy, rel)
            with open(wrong, encoding="utf-8") as f:
                kept = f.read()
            with open(wrong, "a", encoding="utf-8") as f:
                f.write(f'\n#include "{header}"\n')
            found = upward_includes(copy)
            with open(wrong, "w", encoding="utf-8") as f:
                f.write(kept)
            if found != [(rel, header)]:
                print(f"selftest: {header} included from {rel} was not reported alone: {found}")
                return 1
    print("selftest: wrong includes are caught (upward, and into the platform's insides)")
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "includes":
        return check_includes(argv[2])
    if len(argv) >= 4 and argv[1] == "graph":
        return check_graph(argv[2], argv[3], argv[4:])
    if len(argv) >= 3 and argv[1] == "selftest":
        return selftest(argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
