#!/usr/bin/env python3
"""Holds the include graph of main/ to the program's layering.

Folders are the leaves under main/ (logic/store, views/chart, app, platform/x11).
Every quoted include must name a file, by its path from main/ or beside the
including file; includes run downwards only (platform, then logic, then views,
then app, the shell) or within a layer; nothing outside app/ includes from it;
and no two folders include each other, directly or through others.

With --graph it prints the folder graph as "from -> to: count" lines.
"""
import collections
import re
import sys
from pathlib import Path

LAYERS = {"platform": 0, "logic": 1, "views": 2, "app": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def graph(main):
    edges = collections.Counter()
    faults = []
    for source in sorted(main.rglob("*")):
        if source.suffix not in (".cpp", ".h"):
            continue
        here = source.parent.relative_to(main).as_posix()
        for name in INCLUDE.findall(source.read_text(encoding="utf-8")):
            # The moc's output for a class declared in a source file, made at build
            # time beside nothing in the tree.
            if name == source.stem + ".moc":
                continue
            if (source.parent / name).is_file():
                target = (source.parent / name).parent.relative_to(main).as_posix()
            elif (main / name).is_file():
                target = Path(name).parent.as_posix()
            else:
                faults.append(f"{source.relative_to(main)}: includes {name}, which is not there")
                continue
            if target != here:
                edges[(here, target)] += 1
    return edges, faults


def check(edges):
    faults = []
    for (a, b) in edges:
        la, lb = a.split("/")[0], b.split("/")[0]
        if la not in LAYERS or lb not in LAYERS:
            faults.append(f"{a} -> {b}: a folder outside the layers {sorted(LAYERS)}")
        elif LAYERS[lb] > LAYERS[la]:
            faults.append(f"{a} -> {b}: includes upwards, from {la} into {lb}")
    after = collections.defaultdict(set)
    for (a, b) in edges:
        after[a].add(b)

    def reaches(start, goal):
        seen, todo = set(), [start]
        while todo:
            for n in after[todo.pop()]:
                if n == goal:
                    return True
                if n not in seen:
                    seen.add(n)
                    todo.append(n)
        return False

    faults += [f"{a} -> {b}: part of an include cycle" for (a, b) in sorted(edges) if reaches(b, a)]
    return faults


def main():
    root = Path(__file__).resolve().parent.parent / "main"
    edges, faults = graph(root)
    if "--graph" in sys.argv:
        for (a, b), n in sorted(edges.items()):
            print(f"{a} -> {b}: {n}")
    faults += check(edges)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
