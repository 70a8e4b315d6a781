// WideUnits.h -- the one place where the program's UTF-16 units (uint16_t,
// as the escaped-name functions take them) meet the system's WCHAR, which
// mingw-w64 declares as wchar_t.
#ifndef TARVELKIT_WINDOWS_HOST_WIDE_UNITS_H
#define TARVELKIT_WINDOWS_HOST_WIDE_UNITS_H

#include <cstdint>

static_assert(sizeof(wchar_t) == sizeof(uint16_t), "WCHAR must be a 16-bit unit");

inline const wchar_t* asWideText(const uint16_t* units)
{
    return reinterpret_cast<const wchar_t*>(units);
}

inline wchar_t* asWideText(uint16_t* units)
{
    return reinterpret_cast<wchar_t*>(units);
}

inline const uint16_t* asUnits(const wchar_t* text)
{
    return reinterpret_cast<const uint16_t*>(text);
}

#endif
