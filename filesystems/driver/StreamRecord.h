// StreamRecord.h -- the fixed records a filesystem stream puts after its
// block header (its own header, the swap-file list, the cluster bitmap):
// handed out piece by piece on a save, gathered piece by piece on a
// restore, as the backup's buffers cut them, and their CRC-32.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_STREAM_RECORD_H
#define TARVELKIT_FILESYSTEMS_DRIVER_STREAM_RECORD_H

#include <cstddef>
#include <cstdint>

class Flux_Bloc;

// Copies into out, at most room bytes, what is left of the size bytes of
// record after the *done already given; moves *done. Answers the bytes
// copied.
uint64_t giveRecordPiece(const unsigned char* record, uint64_t size, uint64_t* done,
                         unsigned char* out, uint64_t room);

// Gathers into record, from the length bytes of in, what is left of its
// size bytes after the *done already taken; moves *done. Answers the bytes
// taken.
uint64_t takeRecordPiece(unsigned char* record, uint64_t size, uint64_t* done,
                         const unsigned char* in, uint64_t length);

// takeRecordPiece for a restore stream's own header: once it is whole, a
// version field (versionBytes, little-endian, at offset 0) other than
// version stops the program, and its CRC (at crcOffset) goes through the
// stream's check. Answers the bytes taken.
uint64_t takeStreamHeader(Flux_Bloc& stream, unsigned char* header, uint64_t size,
                          uint64_t* done, const unsigned char* in, uint64_t length,
                          unsigned versionBytes, uint32_t version, size_t crcOffset);

// The CRC-32 of the size bytes of record, its 4-byte CRC field at
// crcOffset counted as zeros.
uint32_t recordCrc(const unsigned char* record, size_t size, size_t crcOffset);

#endif
