#!/usr/bin/env python3
"""Makes a benchmark tree: FOLDERS folders of FILES files of 0 to MAX_SIZE bytes, about one
in five a copy of an earlier one, and BIG files of 100 MiB plus a copy of the first of them.
The same arguments always make the same tree.

usage: make_tree.py ROOT FOLDERS FILES MAX_SIZE SEED [--big N] [--nested]
  --nested  every third folder's files go one level down, into "sub"
"""
import argparse
import os
import random
import shutil

parser = argparse.ArgumentParser()
parser.add_argument("root")
parser.add_argument("folders", type=int)
parser.add_argument("files", type=int)
parser.add_argument("max_size", type=int)
parser.add_argument("seed", type=int)
parser.add_argument("--big", type=int, default=0)
parser.add_argument("--nested", action="store_true")
args = parser.parse_args()

rng = random.Random(args.seed)
made = []
for d in range(args.folders):
    below = "sub" if args.nested and d % 3 == 0 else ""
    folder = os.path.join(args.root, "d%03d" % d, below)
    os.makedirs(folder, exist_ok=True)
    for f in range(args.files):
        if made and rng.random() < 0.2:
            data = rng.choice(made)
        else:
            data = rng.randbytes(rng.randint(0, args.max_size))
            made.append(data)
        with open(os.path.join(folder, "f%03d.bin" % f), "wb") as out:
            out.write(data)
if args.big:
    big = os.path.join(args.root, "big")
    os.makedirs(big, exist_ok=True)
    names = [chr(ord("a") + i) for i in range(args.big + 1)]
    for name in names[:-1]:
        with open(os.path.join(big, name), "wb") as out:
            for _ in range(100):
                out.write(rng.randbytes(1 << 20))
    shutil.copyfile(os.path.join(big, "a"), os.path.join(big, names[-1]))
