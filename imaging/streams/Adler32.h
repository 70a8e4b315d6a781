// Adler32.h -- the Adler-32 check value that ends each zlib stream of a
// compressed save.
#ifndef TARVELKIT_IMAGING_STREAMS_ADLER32_H
#define TARVELKIT_IMAGING_STREAMS_ADLER32_H

#include <cstddef>
#include <cstdint>

// The same values as zlib's adler32 (adler continues a previous result; 1
// to start), several times faster where the processor adds bytes in wide
// registers: every byte of a compressed save passes through it.
uint32_t adler32Update(uint32_t adler, const void* data, size_t length);

// zlib's adler32 alone; the reference the fast path is checked against.
uint32_t adler32UpdateBytewise(uint32_t adler, const void* data, size_t length);

#endif
