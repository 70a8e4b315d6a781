// Lznt1.h -- the LZNT1 decoder of compressed NTFS attributes: a unit of
// compressed clusters holds a sequence of chunks of at most 4096 bytes of
// output each.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_LZNT1_H
#define TARVELKIT_FILESYSTEMS_NTFS_LZNT1_H

#include <cstddef>
#include <cstdint>

// Decodes the chunk at position of input (inputLength bytes) into output,
// never writing more than outputRoom bytes (a last unit may be short) nor
// reading past inputLength. position moves past what was read. Answers
// the bytes produced; 0 and no error at the end header. error is set on
// damage (0x40032, 0x40033, 0x40034) and left alone otherwise.
size_t lznt1DecompressChunk(const unsigned char* input, size_t inputLength, size_t& position,
                            unsigned char* output, size_t outputRoom, int* error);

// Decodes a whole unit into exactly expectedLength bytes of output;
// answers 0, or the first error code (0x40033 when the chunks give fewer
// bytes).
int lznt1Decompress(size_t inputLength, const unsigned char* input, size_t expectedLength,
                    unsigned char* output);

#endif
