// KeyRecords.cpp -- console key records as key codes: characters as they
// are, keys without one as 0x80000000 + virtual key, Alt hot keys as
// 0xC0000000 + the upper-case letter.
#include "windows/console/KeyRecords.h"

#include "tui/screen/ScreenConstants.h"

namespace {

// Each mask covers both the left and the right key's bit, so either Alt or either Ctrl counts.
const uint32_t kAltHeld = 0x3;
const uint32_t kCtrlHeld = 0xC;
const uint32_t kShiftHeld = 0x10;

const int32_t kNoCharacterBase = (int32_t)0x80000000;
const int32_t kAltAdded = 0x40000000;
const int32_t kCtrlAdded = 0x20000000;

const uint16_t kVirtualTab = 9;
const uint16_t kVirtualShift = 16;
const uint16_t kVirtualControl = 17;
const uint16_t kVirtualMenu = 18;
const uint16_t kVirtualInsert = 45;
const uint16_t kVirtualDelete = 46;

bool isLetterOrDigit(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

unsigned char upperCase(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? (unsigned char)(c - 'a' + 'A') : c;
}

}  // namespace

bool keyFromRecord(const T_KeyRecord& record, int32_t* key, int32_t* modifiers)
{
    if (!record.keyDown)
        return false;
    uint32_t state = record.controlState;
    unsigned char c = record.character;
    *modifiers = (int32_t)state;
    // Alt with a letter or digit becomes a hot key with no modifiers: Alt+q gives 0xC0000000 +
    // 'Q', that is 0xC0000051.
    if ((state & kAltHeld) != 0 && isLetterOrDigit(c)) {
        *key = kKeyAltBase + upperCase(c);
        *modifiers = 0;
    } else if (c != 0) {
        *key = c == kKeyTab && (state & kShiftHeld) != 0 ? kKeyShiftTab : (int32_t)c;
    } else {
        uint16_t v = record.virtualKey;
        // A modifier pressed alone gives no event.
        if (v == kVirtualShift || v == kVirtualControl || v == kVirtualMenu)
            return false;
        *key = kNoCharacterBase + v;
        if ((state & kAltHeld) != 0)
            *key += kAltAdded;
        // Ctrl is added only for Tab, Insert and Delete: Ctrl+Insert gives 0x80000000 + 45 +
        // 0x20000000 = 0xA000002D, the value of kKeyCtrlInsert.
        if ((state & kCtrlHeld) != 0 && (v == kVirtualTab || v == kVirtualInsert || v == kVirtualDelete))
            *key += kCtrlAdded;
    }
    // Codes with the high bit set are negative as int32_t, so only characters 1 to 26 are changed
    // by the translation.
    translateControlCode(key, modifiers);
    return true;
}

void translateControlCode(int32_t* key, int32_t* modifiers)
{
    if (*key < 1 || *key > 26)
        return;
    // What each control code becomes (index code - 1); 0 keeps the code.
    const int32_t kControlCodes[26] = {
        0, kKeyHome, 0, kKeyDown, kKeyEnd, kKeyTab, kKeyShiftTab, 0, 0, kKeyDelete, kKeyRight, kKeyLeft, 0,
        kKeyPageDown, kKeyUp, kKeyPageUp, 0, 0, 0, kKeyAltTab, 0, 0, kKeyCtrlTab, 0, kKeyInsert, 0,
    };
    // Ctrl+D gives code 4, and entry 3 makes it kKeyDown; that result lies outside 1 to 26, so the
    // Ctrl bits are then cleared.
    int32_t replacement = kControlCodes[*key - 1];
    if (replacement != 0)
        *key = replacement;
    // A code the table keeps, such as 1, gets both Ctrl bits whatever the record's state was.
    if (*key >= 1 && *key <= 26)
        *modifiers |= (int32_t)kCtrlHeld;
    else
        *modifiers &= ~(int32_t)kCtrlHeld;
}
