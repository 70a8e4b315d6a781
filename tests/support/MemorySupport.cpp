// MemorySupport.cpp -- the in-memory test support.
#include "MemorySupport.h"

#include <cstring>

MemorySupport::MemorySupport(uint64_t sectorCount, uint16_t sectorSize)
    : MemorySupport(sectorCount, sectorSize, 0, 0, 0, false)
{
}

// chsAccess becomes the base's flag 1 or 0. The buffer starts as sectorCount * sectorSize zero
// bytes, so 64 sectors of 512 give 32768 bytes.
MemorySupport::MemorySupport(uint64_t sectorCount, uint16_t sectorSize, uint64_t sectorsPerTrack,
                             uint64_t heads, uint64_t cylinders, bool chsAccess)
    : Support_Bloc(sectorSize, 0, sectorCount, sectorsPerTrack, heads, cylinders,
                   chsAccess ? 1 : 0, 0xF8, 0x80),
      data((size_t)(sectorCount * sectorSize), 0)
{
}

MemorySupport::~MemorySupport()
{
    if (deleted != nullptr)
        *deleted = true;
}

unsigned char MemorySupport::patternByte(uint64_t sector, size_t offset)
{
    // The cast wraps modulo 256, and the value changes only every third offset: sector 2, offset 7
    // gives 14 + 2 + 1 = 17.
    return (unsigned char)(sector * 7 + offset / 3 + 1);
}

void MemorySupport::fillPattern()
{
    for (uint64_t s = 0; s < sectorCount; ++s)
        for (size_t i = 0; i < sectorSize; ++i)
            data[s * sectorSize + i] = patternByte(s, i);
}

unsigned char* MemorySupport::sectorData(uint64_t sector)
{
    return &data[sector * sectorSize];
}

bool MemorySupport::touches(const std::set<uint64_t>& bad, uint64_t first, uint32_t count) const
{
    // lower_bound finds the smallest bad sector not below first, and the range [first, first +
    // count) is hit only if that sector lies below its end. With bad {5}, first 3 and count 2, the
    // test is 5 < 5, so the range is missed.
    auto it = bad.lower_bound(first);
    return it != bad.end() && *it < first + count;
}

bool MemorySupport::readSectors(uint64_t first, uint32_t count, void* buffer,
                                ErrorCallback /*callback*/)
{
    // The transfer is logged before the checks, so failed transfers appear in transfers too.
    transfers.push_back({ false, first, count });
    size_t bytes = (size_t)count * sectorSize;
    // A range that runs past the end fails just like one with a bad sector, and nothing of the
    // good sectors is copied.
    if (first + count > sectorCount || touches(badReads, first, count)) {
        memset(buffer, 0xEE, bytes);
        return false;
    }
    memcpy(buffer, &data[first * sectorSize], bytes);
    return true;
}

bool MemorySupport::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                                 ErrorCallback /*callback*/)
{
    transfers.push_back({ true, first, count });
    // A failed write leaves data unchanged, even for the good sectors in the range.
    if (first + count > sectorCount || touches(badWrites, first, count))
        return false;
    memcpy(&data[first * sectorSize], buffer, (size_t)count * sectorSize);
    return true;
}

bool MemorySupport::usesSupport(const Support_Bloc* other) const
{
    // The check goes up through the parent chain, so a support set as its own parent's child
    // matches whatever the parent uses.
    return Support_Bloc::usesSupport(other) || (parent != nullptr && parent->usesSupport(other));
}

const char* MemorySupport::open()
{
    ++openCalls;
    return openResult;
}

void MemorySupport::close()
{
    ++closeCalls;
    // The external counter gets the same increment as closeCalls, and only when it is set.
    if (closeCounter != nullptr)
        ++*closeCounter;
}

std::vector<std::string>& ErrorLog::texts()
{
    // The function-local static lives for the whole run, so texts from earlier calls stay until
    // the vector is cleared.
    static std::vector<std::string> all;
    return all;
}

void ErrorLog::record(const char* text)
{
    // A null text is stored as "(null)", so the string is never built from a null pointer.
    texts().push_back(text != nullptr ? text : "(null)");
}
