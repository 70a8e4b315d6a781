#!/usr/bin/env python3
"""Independent reader of a compressed data stream: consecutive zlib
streams, each decompressed on its own with zlib.decompressobj.

usage: zlib_streams.py STREAM ORIGINAL
       zlib_streams.py STREAM --zeros COUNT

Prints "stream <bytes> <end>" for each zlib stream in order (its
uncompressed size and the offset just past its last compressed byte),
then one result
line: "match" when the streams' output, end to end, is the original file
(or COUNT zero bytes); "differ" when it is not; "truncated" when the data
end inside a stream; "error <text>" when zlib refuses the data.
"""
import sys
import zlib

INPUT_PIECE = 1 << 20
# Pieces that stay in the processor's cache: a reading of 2 GiB of zeros
# in 16 MiB pieces spent most of its time copying fresh output buffers.
OUTPUT_PIECE = 1 << 18


class FileExpectation:
    def __init__(self, path):
        self.file = open(path, "rb")

    def take(self, data):
        return self.file.read(len(data)) == data

    def finished(self):
        return self.file.read(1) == b""


class ZeroExpectation:
    def __init__(self, count):
        self.left = count

    def take(self, data):
        if len(data) > self.left:
            return False
        self.left -= len(data)
        return data.count(0) == len(data)

    def finished(self):
        return self.left == 0


def main():
    if len(sys.argv) == 4 and sys.argv[2] == "--zeros":
        expected = ZeroExpectation(int(sys.argv[3]))
    elif len(sys.argv) == 3:
        expected = FileExpectation(sys.argv[2])
    else:
        print(__doc__)
        return 2

    same = True
    with open(sys.argv[1], "rb") as stream:
        pending = b""
        inflater = None
        produced = 0
        fed = 0
        while True:
            if not pending:
                pending = stream.read(INPUT_PIECE)
                fed += len(pending)
                if not pending:
                    break
            if inflater is None:
                inflater = zlib.decompressobj()
                produced = 0
            try:
                output = inflater.decompress(pending, OUTPUT_PIECE)
            except zlib.error as error:
                print("error %s" % error)
                return 1
            pending = inflater.unconsumed_tail
            produced += len(output)
            if not expected.take(output):
                same = False
            if inflater.eof:
                # The input after the end is in unused_data; after an output
                # limit, unconsumed_tail may repeat it.
                pending = inflater.unused_data
                print("stream %d %d" % (produced, fed - len(pending)))
                inflater = None
        if inflater is not None:
            print("truncated")
            return 1
    print("match" if same and expected.finished() else "differ")
    return 0


if __name__ == "__main__":
    sys.exit(main())
