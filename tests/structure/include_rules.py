#!/usr/bin/env python3
"""Fails when a source file reaches, through its project includes, a header
its layer must not see:
- the editor talks to the processor, never to the voice or filter kernels,
  and must not rebuild when they change;
- the parameter table (params/) stands on nothing of the project's;
- the DSP kernels (dsp/) and the pattern store and playback (sequencer/)
  stand on params/ and on themselves, never on each other.

usage: include_rules.py SOURCE_DIR
"""

import os
import re
import sys

EDITOR_FORBIDDEN = {"dsp/Voice.h", "dsp/FilterBank.h", "dsp/Filter202.h", "dsp/Filter303.h"}
# Layer: the folders its files may reach.
LAYERS = {"params": {"params"}, "dsp": {"dsp", "params"}, "sequencer": {"sequencer", "params"}}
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


def files_of(folder):
    return [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.endswith((".cpp", ".h"))]


def main():
    source_dir = os.path.abspath(sys.argv[1])
    failures = []
    for path in files_of(os.path.join(source_dir, "editor")):
        for target, chain in reached_from(path, source_dir).items():
            if os.path.relpath(target, source_dir) in EDITOR_FORBIDDEN:
                failures.append("the editor reaches a DSP kernel: "
                                + " -> ".join(os.path.relpath(p, source_dir) for p in chain))
    for layer, allowed in sorted(LAYERS.items()):
        for path in files_of(os.path.join(source_dir, layer)):
            for target, chain in reached_from(path, source_dir).items():
                folder = os.path.relpath(target, source_dir).split(os.sep)[0]
                if folder not in allowed:
                    failures.append(f"{layer}/ reaches {folder}/: "
                                    + " -> ".join(os.path.relpath(p, source_dir) for p in chain))
    for line in failures:
        print(line)
    if not failures:
        print("no editor file reaches %s; %s keep to their layers"
              % (", ".join(sorted(EDITOR_FORBIDDEN)), ", ".join(f"{k}/" for k in sorted(LAYERS))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
