// LittleEndian.h -- little-endian fields of on-disk records read and written
// byte by byte, whatever the alignment of the record in its buffer.
#ifndef TARVELKIT_IMAGING_STREAMS_LITTLE_ENDIAN_H
#define TARVELKIT_IMAGING_STREAMS_LITTLE_ENDIAN_H

#include <cstdint>

inline uint16_t readLe16(const unsigned char* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

inline uint32_t readLe32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

inline uint64_t readLe64(const unsigned char* p)
{
    return (uint64_t)readLe32(p) | (uint64_t)readLe32(p + 4) << 32;
}

inline void writeLe16(unsigned char* p, uint16_t value)
{
    p[0] = (unsigned char)value;
    p[1] = (unsigned char)(value >> 8);
}

inline void writeLe32(unsigned char* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(value >> (8 * i));
}

inline void writeLe64(unsigned char* p, uint64_t value)
{
    writeLe32(p, (uint32_t)value);
    writeLe32(p + 4, (uint32_t)(value >> 32));
}

#endif
