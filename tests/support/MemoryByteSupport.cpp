// MemoryByteSupport.cpp -- a byte support held in memory.
#include "support/MemoryByteSupport.h"

#include <cstring>

#include "foundation/Allocation.h"

MemoryByteSupport::MemoryByteSupport() : Support_Octet(0)
{
}

MemoryByteSupport::MemoryByteSupport(const std::vector<uint8_t>& data)
    : Support_Octet(0), bytes(data)
{
}

bool MemoryByteSupport::isAtEnd()
{
    return position == bytes.size();
}

// Always false: no header can be read from this support.
bool MemoryByteSupport::readHeader(EnTete::T_Header*, EnTete::T_RestoreLimits*)
{
    return false;
}

uint64_t MemoryByteSupport::getFileDataSize()
{
    return bytes.size();
}

uint64_t MemoryByteSupport::getFilePosition()
{
    return position;
}

void MemoryByteSupport::fillHeader(EnTete::T_Header* header)
{
    // dataSize is always 1000, whatever the bytes hold.
    header->dataSize = 1000;
}

// A null return means no error, as in seek and endRead.
char* MemoryByteSupport::startRead()
{
    position = 0;
    return nullptr;
}

char* MemoryByteSupport::startWrite()
{
    bytes.clear();
    position = 0;
    return nullptr;
}

// Reads stop at the end and at the first cut after position, so cuts force short reads. With 100
// bytes and a cut at 40, a 64-byte read from 0 returns 40 and the next returns 60. At the end the
// count is 0.
uint64_t MemoryByteSupport::read(void* buffer, size_t length)
{
    uint64_t end = position + length;
    if (end > bytes.size())
        end = bytes.size();
    auto cut = cuts.upper_bound(position);
    if (cut != cuts.end() && *cut < end)
        end = *cut;
    size_t count = static_cast<size_t>(end - position);
    if (count > 0)
        memcpy(buffer, bytes.data() + position, count);
    position = end;
    return count;
}

// Bytes are always appended at the end, whatever the position, and the position then moves to the
// end.
uint64_t MemoryByteSupport::write(const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + length);
    position = bytes.size();
    return length;
}

char* MemoryByteSupport::endRead()
{
    // Reports an error when the reader stopped before the last byte.
    return isAtEnd() ? nullptr : duplicateString("not at the end");
}

char* MemoryByteSupport::endWrite()
{
    return nullptr;
}

// prepareCalls, seeks, sequentialMode and closedAll only record the calls, for the tests to check.
int MemoryByteSupport::prepareRandomAccess(bool)
{
    ++prepareCalls;
    return 0;
}

void MemoryByteSupport::setSequentialMode()
{
    sequentialMode = true;
}

void MemoryByteSupport::closeAll()
{
    closedAll = true;
}

char* MemoryByteSupport::seek(uint64_t offset)
{
    ++seeks;
    // Seeking to exactly the size is allowed. Seeking past it fails and leaves the position
    // unchanged.
    if (offset > bytes.size())
        return duplicateString("seek past the end");
    position = offset;
    return nullptr;
}

uint64_t MemoryByteSupport::getPosition()
{
    return position;
}

uint64_t MemoryByteSupport::getDataSize()
{
    return bytes.size();
}

// With no destination, a new MemoryByteSupport is made and kept in keptCopy. The position is
// copied after the base state, and both casts assume MemoryByteSupport objects.
bool MemoryByteSupport::copyState(Support_Octet* destination, Support_Octet* source)
{
    if (destination == nullptr) {
        destination = new MemoryByteSupport();
        keptCopy = destination;
    }
    Support_Octet::copyState(destination, source);
    static_cast<MemoryByteSupport*>(destination)->position =
        static_cast<MemoryByteSupport*>(source)->position;
    return true;
}
