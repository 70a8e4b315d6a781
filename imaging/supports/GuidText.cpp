// GuidText.cpp -- GUID to text.
#include "imaging/supports/GuidText.h"

#include "foundation/Allocation.h"
#include "foundation/FormatString.h"

char* formatGuid(const uint8_t guid[16])
{
    // Assembled byte by byte, so the result does not depend on the host's
    // byte order.
    unsigned long first = (unsigned long)guid[0] | (unsigned long)guid[1] << 8
                          | (unsigned long)guid[2] << 16 | (unsigned long)guid[3] << 24;
    unsigned second = guid[4] | guid[5] << 8;
    unsigned third = guid[6] | guid[7] << 8;
    char* text = (char*)allocMemory(kGuidTextLength + 1);
    formatString(text, kGuidTextLength + 1, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                 formatWord(first), second, third, guid[8], guid[9],
                 guid[10], guid[11], guid[12], guid[13], guid[14], guid[15]);
    return text;
}
