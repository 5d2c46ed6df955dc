#!/usr/bin/env python3
"""Makes the folder tree the latency benchmarks move, in <folder>/tree: 100 files of 4 KiB (each a
different rotation of one random block) in 4 folders, plus 2 files of 8 MiB of random bytes."""
import os
import sys

tree = os.path.join(sys.argv[1], "tree")
block = os.urandom(4096)
for d in range(4):
    folder = os.path.join(tree, "folder%d" % d)
    os.makedirs(folder)
    for f in range(25):
        with open(os.path.join(folder, "file%02d.dat" % f), "wb") as out:
            out.write(block[f + 25 * d:] + block[:f + 25 * d])
for b in range(2):
    with open(os.path.join(tree, "big%d.bin" % b), "wb") as out:
        out.write(os.urandom(8 << 20))
