// Ext2Crc.cpp -- table-driven CRC-16 and CRC-32C, one byte per step.
#include "filesystems/ext2/Ext2Crc.h"

namespace {

// Built on first use; both tables are pure functions of the polynomial.
struct CrcTables
{
    // Entry n is byte n run through eight reflected shift steps, so each update step handles one
    // byte with one lookup.
    uint16_t crc16[256];
    uint32_t crc32c[256];

    CrcTables()
    {
        for (unsigned n = 0; n < 256; n++) {
            uint16_t a = static_cast<uint16_t>(n);
            uint32_t c = n;
            for (int bit = 0; bit < 8; bit++) {
                a = (a & 1) ? static_cast<uint16_t>((a >> 1) ^ 0xA001) : static_cast<uint16_t>(a >> 1);
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            }
            crc16[n] = a;
            crc32c[n] = c;
        }
    }
};

const CrcTables& tables()
{
    // A function-local static is built only once, on the first call of either update function.
    static const CrcTables instance;
    return instance;
}

}  // namespace

uint16_t crc16Update(uint16_t crc, const void* bytes, size_t length)
{
    const uint16_t* table = tables().crc16;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; i++)
        crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
    return crc;
}

uint32_t crc32cUpdate(uint32_t crc, const void* bytes, size_t length)
{
    const uint32_t* table = tables().crc32c;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; i++)
        crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFF];
    return crc;
}
