// KeyRecords.h -- the key code and modifiers of a console key record.
#ifndef TARVELKIT_WINDOWS_CONSOLE_KEY_RECORDS_H
#define TARVELKIT_WINDOWS_CONSOLE_KEY_RECORDS_H

#include <cstdint>

// What the reader uses of a key record.
struct T_KeyRecord
{
    bool keyDown;
    unsigned char character;     // in the console code page; 0 for none
    uint16_t virtualKey;
    uint32_t controlState;       // 0x1/0x2 Alt, 0x4/0x8 Ctrl, 0x10 Shift, ...
};

// The key and modifiers of a record; false when it gives no event (a key
// released, Shift, Ctrl or Alt alone).
bool keyFromRecord(const T_KeyRecord& record, int32_t* key, int32_t* modifiers);

// Control codes 1 to 26 become editing keys by the control-code table; a
// result of 26 or less carries both Ctrl bits, an editing key none. Other
// codes are left alone.
void translateControlCode(int32_t* key, int32_t* modifiers);

#endif
