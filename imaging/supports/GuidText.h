// GuidText.h -- the text form of a GUID stored in GPT on-disk order.
#ifndef TARVELKIT_IMAGING_SUPPORTS_GUID_TEXT_H
#define TARVELKIT_IMAGING_SUPPORTS_GUID_TEXT_H

#include <cstdint>

// Length of the text, without the NUL.
const unsigned kGuidTextLength = 36;

// The 16 bytes are a little-endian u32, two little-endian u16, then 8 bytes
// in order. Returns "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in upper-case
// hexadecimal, as an owned 37-byte text that the caller frees.
char* formatGuid(const uint8_t guid[16]);

#endif
