// Lznt1Compressor.h -- an LZNT1 encoder for tests: the program only
// decodes, and the tests need compressed units to decode.
#ifndef TARVELKIT_TESTS_SUPPORT_LZNT1_COMPRESSOR_H
#define TARVELKIT_TESTS_SUPPORT_LZNT1_COMPRESSOR_H

#include <cstddef>
#include <string>

// The chunks of data, each of at most 4096 bytes of output, greedy longest
// matches; a chunk that would not shrink is stored plain. No end header.
std::string lznt1Compress(const std::string& data);

#endif
