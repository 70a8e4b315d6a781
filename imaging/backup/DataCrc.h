// DataCrc.h -- the CRC-32 of the data of backup files.
#pragma once

#include <cstddef>
#include <cstdint>

// The same values as zlib's crc32 (crc continues a previous result; 0 to
// start), faster on long runs where the processor multiplies without
// carries: every byte of a save and a restore passes through it.
uint32_t dataCrcUpdate(uint32_t crc, const void* data, size_t length);

// zlib's crc32 alone, in pieces its length type holds; the reference the
// fast path is checked against.
uint32_t dataCrcUpdateBytewise(uint32_t crc, const void* data, size_t length);
