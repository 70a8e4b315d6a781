#!/usr/bin/env python3
"""text_file.py -- writes SIZE bytes of English text lines to PATH, data
that compress well, for the bench scripts.

usage: bench/text_file.py PATH SIZE
"""
import sys

path, size = sys.argv[1], int(sys.argv[2])
line = b"The quick brown fox jumps over the lazy dog 0123456789 and so on.\n"
with open(path, "wb") as f:
    block = line * (1048576 // len(line) + 1)
    written = 0
    while written < size:
        piece = block[: min(len(block), size - written)]
        f.write(piece)
        written += len(piece)
