// BlockHeader.h -- the 16-byte block header that opens the data of the
// filesystem streams: version 1, its CRC-32, the stream's size in bytes.
#ifndef TARVELKIT_IMAGING_STREAMS_BLOCK_HEADER_H
#define TARVELKIT_IMAGING_STREAMS_BLOCK_HEADER_H

#include <cstddef>
#include <cstdint>

const size_t kBlockHeaderBytes = 16;

// Checks a complete block header: the version, a stream size that at least
// holds the block header itself, and the CRC. Returns 0,
// EnTete::kHeaderBadVersion, EnTete::kHeaderBadFileSize or
// EnTete::kHeaderBadCrc, the first failing step: a bad CRC, which -nocrc
// lets through, is only ever returned for a size that can be used.
// *streamSize gets the size field whatever the result. The restore streams
// and the check of a backup both judge by it.
int checkBlockHeader(const unsigned char bytes[kBlockHeaderBytes], uint64_t* streamSize);

// Fills a block header of that stream size, CRC included.
void fillBlockHeader(unsigned char bytes[kBlockHeaderBytes], uint64_t streamSize);

#endif
