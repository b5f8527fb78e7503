#!/usr/bin/env python3
"""Fails when an editor source file reaches the voice or filter headers through
its project includes: the editor talks to the processor, never to the DSP
kernels, and must not rebuild when they change.

usage: editor_includes.py SOURCE_DIR
"""

import os
import re
import sys

FORBIDDEN = {"dsp/Voice.h", "dsp/Filter202.h", "dsp/Filter303.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def resolve(name, including_dir, source_dir):
    """The project file an include names, or None for a framework or system header."""
    for base in (including_dir, source_dir):
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(path):
            return path
    return None


def reached_from(path, source_dir):
    """Every project header path includes, directly or not, with the chain that reaches it."""
    chains = {path: [path]}
    todo = [path]
    while todo:
        current = todo.pop()
        with open(current, encoding="utf-8") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            target = resolve(name, os.path.dirname(current), source_dir)
            if target is not None and target not in chains:
                chains[target] = chains[current] + [target]
                todo.append(target)
    return chains


def main():
    source_dir = os.path.abspath(sys.argv[1])
    editor_dir = os.path.join(source_dir, "editor")
    failures = []
    for name in sorted(os.listdir(editor_dir)):
        if not name.endswith((".cpp", ".h")):
            continue
        for target, chain in reached_from(os.path.join(editor_dir, name), source_dir).items():
            if os.path.relpath(target, source_dir) in FORBIDDEN:
                failures.append(" -> ".join(os.path.relpath(p, source_dir) for p in chain))
    for line in failures:
        print("editor reaches a DSP kernel: " + line)
    if not failures:
        print("no editor file reaches %s" % ", ".join(sorted(FORBIDDEN)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
