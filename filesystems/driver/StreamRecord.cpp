// StreamRecord.cpp -- the pieces and CRC of a stream's fixed records.
#include "filesystems/driver/StreamRecord.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "imaging/backup/BackupMessages.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Flux_Bloc.h"

// A caller may keep asking after the record is whole: with *done at or past size, n is 0 and out
// is left untouched. Example: size 40, *done 30, room 16 copies bytes 30 to 39 and leaves *done at
// 40.
uint64_t giveRecordPiece(const unsigned char* record, uint64_t size, uint64_t* done,
                         unsigned char* out, uint64_t room)
{
    uint64_t n = *done < size ? std::min<uint64_t>(size - *done, room) : 0;
    if (n > 0)
        memcpy(out, record + *done, (size_t)n);
    *done += n;
    return n;
}

uint64_t takeRecordPiece(unsigned char* record, uint64_t size, uint64_t* done,
                         const unsigned char* in, uint64_t length)
{
    // Bytes of in beyond what the record still lacks are not taken; the answer tells the caller
    // where the next record's bytes begin in in.
    uint64_t n = *done < size ? std::min<uint64_t>(size - *done, length) : 0;
    if (n > 0)
        memcpy(record + *done, in, (size_t)n);
    *done += n;
    return n;
}

uint64_t takeStreamHeader(Flux_Bloc& stream, unsigned char* header, uint64_t size,
                          uint64_t* done, const unsigned char* in, uint64_t length,
                          unsigned versionBytes, uint32_t version, size_t crcOffset)
{
    uint64_t n = takeRecordPiece(header, size, done, in, length);
    // The checks run only on the call that completes the header: earlier calls have *done below
    // size, later ones get n of 0, so each header is checked once.
    if (n == 0 || *done < size)
        return n;
    // Any versionBytes other than 2 reads a 4-byte version.
    uint32_t found = versionBytes == 2 ? readLe16(header) : readLe32(header);
    if (found != version)
        stream.callFonctionErreurFatale(messageText(msgHeaderBadVersion), 0);
    stream.checkHeaderCrc(readLe32(header + crcOffset), recordCrc(header, size, crcOffset));
    return n;
}

uint32_t recordCrc(const unsigned char* record, size_t size, size_t crcOffset)
{
    static const unsigned char kZeros[4] = { 0, 0, 0, 0 };
    // The CRC field is fed as four zero bytes, so the stored CRC never feeds into itself and a
    // header can be checked with its field filled in; crcOffset + 4 must not pass size.
    uLong crc = crc32(0L, record, (uInt)crcOffset);
    crc = crc32(crc, kZeros, 4);
    return (uint32_t)crc32(crc, record + crcOffset + 4, (uInt)(size - crcOffset - 4));
}
