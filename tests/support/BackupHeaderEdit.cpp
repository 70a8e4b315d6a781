/*
 * Builds shell commands that run an inline Python script: it patches bytes of a backup file at an
 * offset and then writes the header CRC again.
 */
#include "support/BackupHeaderEdit.h"

#include <cstdio>

std::string rewriteHeader(const std::string& file, int offset, const std::string& hex)
{
    // Bytes 9 to 12 are zeroed first and then set to the little-endian CRC-32 of the first 104
    // bytes, so the checksum is taken with its own field at zero.
    return "python3 -c \"import sys, zlib, struct; p = sys.argv[1]; "
           "b = bytearray(open(p, 'rb').read()); o = int(sys.argv[2]); "
           "h = bytes.fromhex(sys.argv[3]); b[o:o + len(h)] = h; b[9:13] = bytes(4); "
           "b[9:13] = struct.pack('<I', zlib.crc32(b[:104])); open(p, 'wb').write(b)\" " +
           file + " " + std::to_string(offset) + " " + hex;
}

std::string rewriteHeaderField(const std::string& file, int offset, uint64_t value)
{
    std::string hex;
    for (int i = 0; i < 8; ++i) {
        char pair[3];
        // Writes the low byte first: value 0x0102 gives "0201000000000000".
        snprintf(pair, sizeof(pair), "%02x", (unsigned)(value >> (8 * i)) & 0xFF);
        hex += pair;
    }
    return rewriteHeader(file, offset, hex);
}
