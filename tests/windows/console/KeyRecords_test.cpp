// Console key records as the reader's key codes: Alt hot keys, keys without
// a character, Ctrl with editing keys, the control-code table and its Ctrl
// bits, Shift alone.
#include "windows/console/KeyRecords.h"

#include <gtest/gtest.h>

#include "tui/screen/ScreenConstants.h"

namespace {

// Modifier bits as the reader reports them: left Alt is 0x2, left Ctrl is 0x8 and Shift is 0x10.
// Ctrl+Delete uses a second Ctrl bit, 0x4.
const uint32_t kLeftAlt = 0x2;
const uint32_t kLeftCtrl = 0x8;
const uint32_t kShift = 0x10;

// One console record and what keyFromRecord should give for it.
struct T_Case
{
    const char* name;
    T_KeyRecord record;
    // Whether keyFromRecord reports a key at all. When false, key and modifiers are not checked.
    bool event;
    uint32_t key;
    uint32_t modifiers;
};

TEST(KeyRecords, GiveTheReadersCodesAndModifiers)
{
    // Each record lists, in order, whether the key is down, its character, its key code and its
    // modifiers. When the character is 0, a key code (F1 0x70, Page Down 34) becomes 0x80000000
    // plus that code and keeps its modifiers. Alt with a character gives kKeyAltBase plus the key
    // code and drops the modifiers. Control characters that are editing keys in the table (23, 20,
    // 2) drop Ctrl. Codes that stay control codes (1, 9, 13) get 0xC.
    const T_Case cases[] = {
        { "Alt+X", { true, 'x', 'X', kLeftAlt }, true, 0xC0000058, 0 },
        { "Alt+5", { true, '5', '5', kLeftAlt }, true, 0xC0000035, 0 },
        { "Alt+F4", { true, 0, 0x73, kLeftAlt }, true, 0xC0000073, kLeftAlt },
        { "Ctrl+Up", { true, 0, 0x26, kLeftCtrl }, true, 0x80000026, kLeftCtrl },
        { "Ctrl+Insert", { true, 0, 45, kLeftCtrl }, true, 0xA000002D, kLeftCtrl },
        { "Ctrl+Delete", { true, 0, 46, 0x4 }, true, 0xA000002E, 0x4 },
        { "Ctrl+Tab without character", { true, 0, 9, kLeftCtrl }, true, 0xA0000009, kLeftCtrl },
        { "Ctrl+W", { true, 23, 'W', kLeftCtrl }, true, 0xA0000009, 0 },
        { "Ctrl+T", { true, 20, 'T', kLeftCtrl }, true, 0xC0000009, 0 },
        { "Ctrl+B", { true, 2, 'B', kLeftCtrl }, true, 0x80000024, 0 },
        { "Ctrl+A kept", { true, 1, 'A', kLeftCtrl }, true, 1, kLeftCtrl | 0x4 },
        { "Tab", { true, 9, 9, 0 }, true, 9, 0xC },
        { "Shift+Tab", { true, 9, 9, kShift }, true, 0x80000009, kShift },
        { "Enter", { true, 13, 13, 0 }, true, 13, 0xC },
        { "Escape", { true, 27, 27, 0 }, true, 27, 0 },
        { "character 0xE9", { true, 0xE9, 0, 0 }, true, 233, 0 },
        { "Page Down", { true, 0, 34, 0x100 }, true, 0x80000022, 0x100 },
        { "F1", { true, 0, 0x70, 0 }, true, 0x80000070, 0 },
        { "Shift alone", { true, 0, 16, kShift }, false, 0, 0 },
        { "Ctrl alone", { true, 0, 17, kLeftCtrl }, false, 0, 0 },
        { "Alt alone", { true, 0, 18, kLeftAlt }, false, 0, 0 },
        { "key released", { false, 'a', 'A', 0 }, false, 0, 0 },
    };
    for (const T_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded with -1 so that an output keyFromRecord never writes fails the comparisons below.
        int32_t key = -1;
        int32_t modifiers = -1;
        // ASSERT rather than EXPECT, because when the event verdict is wrong the outputs mean
        // nothing. This ends the whole test, not just the case.
        ASSERT_EQ(c.event, keyFromRecord(c.record, &key, &modifiers));
        if (!c.event)
            continue;
        // Reader codes such as 0xC0000058 are negative as int32_t, so both sides are compared as
        // uint32_t.
        EXPECT_EQ(c.key, (uint32_t)key);
        EXPECT_EQ(c.modifiers, (uint32_t)modifiers);
    }
}

// The codes the toolkit compares against are those the reader gives.
TEST(KeyRecords, NamedKeysAreTheReadersCodes)
{
    // The casts are needed because these codes are above INT32_MAX. kKeyF0 + n is Fn, so F1 is
    // 0x80000070 and F12 is 0x8000007B.
    EXPECT_EQ((int32_t)0x80000028, kKeyDown);
    EXPECT_EQ((int32_t)0x80000023, kKeyEnd);
    EXPECT_EQ((int32_t)0x80000070, kKeyF0 + 1);
    EXPECT_EQ((int32_t)0x8000007B, kKeyF0 + 12);
    EXPECT_EQ(8, kKeyBackspace);
    EXPECT_EQ((int32_t)0xC0000058, kKeyAltBase + 'X');
    EXPECT_EQ((int32_t)0xA000002D, kKeyCtrlInsert);
    EXPECT_EQ(0x10, kModifierShift);
    EXPECT_EQ(1, kMouseButtonLeft);
}

// The editing keys of the control-code table lose the Ctrl bits, codes that
// stay control codes get both.
TEST(KeyRecords, ControlCodeTableSetsOrClearsCtrl)
{
    const struct { int32_t code; int32_t key; } table[] = {
        { 2, kKeyHome }, { 4, kKeyDown }, { 5, kKeyEnd }, { 6, kKeyTab }, { 7, kKeyShiftTab },
        { 10, kKeyDelete }, { 11, kKeyRight }, { 12, kKeyLeft }, { 14, kKeyPageDown }, { 15, kKeyUp },
        { 16, kKeyPageUp }, { 20, kKeyAltTab }, { 23, kKeyCtrlTab }, { 25, kKeyInsert }, { 26, 26 }, { 8, 8 },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.code);
        int32_t key = row.code;
        // Starts with Shift and Ctrl (0x18) to see which bits survive. For code 26, which stays 26
        // (inside 1..26), the result is 0x1C. For code 2, which becomes kKeyHome (negative,
        // outside 1..26), only Shift 0x10 is left.
        int32_t modifiers = 0x10 | 0x8;
        translateControlCode(&key, &modifiers);
        EXPECT_EQ(row.key, key);
        EXPECT_EQ(row.key >= 1 && row.key <= 26 ? 0x1C : 0x10, modifiers);
    }
    // A code that is already a reader code is not in the table, so its Ctrl bit 0x8 comes back
    // untouched.
    int32_t key = 0x80000026;
    int32_t modifiers = 0x8;
    translateControlCode(&key, &modifiers);
    EXPECT_EQ(0x8, modifiers);
}

}  // namespace
