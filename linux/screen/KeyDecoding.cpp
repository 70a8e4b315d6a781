// KeyDecoding.cpp -- the tables that map terminal codes to key codes.
#include "linux/screen/KeyDecoding.h"

#include <cctype>
#include <curses.h>

#include "tui/screen/ScreenConstants.h"

// The Home and End entries of the table below use this same number as their modifiers, which makes
// readEvent ask the keyboard.
const int32_t kModifiersToAsk = 0x8000;

namespace {

// codes holds length codes, Escape first; modifiers are the program's values (3 Shift, 4 Ctrl, 8
// Alt) or kModifiersToAsk.
struct T_EscapeSequence
{
    int length;
    int32_t codes[6];
    int32_t key;
    int32_t modifiers;
};

// Modified keys some terminals send that curses does not know.
const T_EscapeSequence kEscapeSequences[] = {
    { 6, { 27, '[', '1', ';', '2', 'A' }, KEY_UP, 3 },
    { 6, { 27, '[', '1', ';', '2', 'B' }, KEY_DOWN, 3 },
    { 6, { 27, '[', '1', ';', '3', 'A' }, KEY_UP, 8 },
    { 6, { 27, '[', '1', ';', '3', 'B' }, KEY_DOWN, 8 },
    { 6, { 27, '[', '1', ';', '3', 'D' }, KEY_LEFT, 8 },
    { 6, { 27, '[', '1', ';', '3', 'C' }, KEY_RIGHT, 8 },
    { 6, { 27, '[', '5', ';', '3', '~' }, KEY_PPAGE, 8 },
    { 6, { 27, '[', '6', ';', '3', '~' }, KEY_NPAGE, 8 },
    { 4, { 27, '[', '1', '~' }, KEY_HOME, 0x8000 },
    { 4, { 27, '[', '4', '~' }, KEY_END, 0x8000 },
    { 6, { 27, '[', '1', ';', '5', 'A' }, KEY_UP, 4 },
    { 6, { 27, '[', '1', ';', '5', 'B' }, KEY_DOWN, 4 },
    { 6, { 27, '[', '1', ';', '5', 'D' }, KEY_LEFT, 4 },
    { 6, { 27, '[', '1', ';', '5', 'C' }, KEY_RIGHT, 4 },
    { 6, { 27, '[', '5', ';', '5', '~' }, KEY_PPAGE, 4 },
    { 6, { 27, '[', '6', ';', '5', '~' }, KEY_NPAGE, 4 },
    { 6, { 27, '[', '2', ';', '5', '~' }, KEY_IC, 4 },
    { 6, { 27, '[', '2', ';', '3', '~' }, KEY_IC, 8 },
};

// What each control code 1-26 becomes (index code - 1).
const int32_t kControlCodes[26] = {
    1, KEY_HOME, 3, KEY_DOWN, KEY_END, 9, KEY_BTAB, KEY_BACKSPACE, 9, KEY_DC, KEY_RIGHT, KEY_LEFT, 13,
    KEY_NPAGE, KEY_UP, KEY_PPAGE, 17, 18, 19, (int32_t)0xD0000009, 21, 22, 23, 24, KEY_IC, 26,
};

// code is matched against the key as read; key replaces it and modifiers are added to those the
// key already has.
struct T_ShiftedKey
{
    int32_t code;
    int32_t key;
    int32_t modifiers;
};

// Code 0 becomes a space with Ctrl; each shifted curses key becomes the plain key with Shift.
const T_ShiftedKey kShiftedKeys[] = {
    { 0, ' ', 4 },
    { KEY_SHOME, KEY_HOME, 3 },
    { KEY_SEND, KEY_END, 3 },
    { KEY_SLEFT, KEY_LEFT, 3 },
    { KEY_SRIGHT, KEY_RIGHT, 3 },
    { KEY_SF, KEY_DOWN, 3 },
    { KEY_SR, KEY_UP, 3 },
};

}  // namespace

int escapeSequenceCount()
{
    return (int)(sizeof(kEscapeSequences) / sizeof(kEscapeSequences[0]));
}

void escapeSequenceText(int index, char* out)
{
    // index is not checked: it must be below escapeSequenceCount(), and out must hold the entry's
    // length plus one bytes.
    const T_EscapeSequence& entry = kEscapeSequences[index];
    for (int i = 0; i < entry.length; ++i)
        out[i] = (char)entry.codes[i];
    out[entry.length] = '\0';
}

bool decodeEscapeSequence(const int32_t* codes, int count, int32_t* key, int32_t* modifiers)
{
    // Escape alone, with nothing after it, is the Escape key.
    if (count == 1) {
        *key = 27;
        *modifiers = 0;
        return true;
    }
    // Escape then a letter or digit is that key with Alt, upper-cased: Escape 'a' gives
    // kKeyAltBase + 'A'.
    if (count == 2 && codes[1] >= 0 && codes[1] < 128 && isalnum(codes[1])) {
        *key = kKeyAltBase + toupper(codes[1]);
        *modifiers = kModifierAlt;
        return true;
    }
    if (count == 2 && codes[1] == 9) {
        *key = kKeyAltTab;
        *modifiers = kModifierAlt;
        return true;
    }
    // No table entry is longer than six codes, so a longer sequence cannot match.
    if (count > 6)
        return false;
    for (const T_EscapeSequence& entry : kEscapeSequences) {
        if (entry.length != count)
            continue;
        int same = 0;
        // An entry matches only when it has the same length and every one of its codes agrees.
        while (same < count && entry.codes[same] == codes[same])
            ++same;
        if (same == count) {
            *key = entry.key;
            *modifiers = entry.modifiers;
            return true;
        }
    }
    // A sequence that is in no table gives no key.
    return false;
}

void rewriteKey(int32_t* key, int32_t* modifiers)
{
    if (*key == KEY_IC && (*modifiers & kModifierCtrl) != 0)
        *key = kKeyCtrlInsert;
    // DEL becomes Backspace.
    if (*key == 127)
        *key = KEY_BACKSPACE;
    // Shift wins over Ctrl, and Alt alone gives Alt+Tab; a Tab with none of them stays 9 and goes
    // on to the control-code table.
    if (*key == 9) {
        if ((*modifiers & kModifierShift) != 0)
            *key = KEY_BTAB;
        else if ((*modifiers & kModifierCtrl) != 0)
            *key = kKeyCtrlTab;
        else if ((*modifiers & (kModifierShift | kModifierCtrl | kModifierAlt)) == kModifierAlt)
            *key = kKeyAltTab;
    }
    // For example 2 becomes KEY_HOME, a key, so Ctrl is cleared; 9 stays 9, below 27, so Ctrl is
    // set. The entry for 20 is stored as it stands and is not below 27 as unsigned.
    if (*key >= 1 && *key <= 26) {
        *key = kControlCodes[*key - 1];
        // A result that is still a control code was typed with Ctrl (Tab
        // and Enter too); one that became a key was not.
        if ((uint32_t)*key < 27)
            *modifiers |= kModifierCtrl;
        else
            *modifiers &= ~kModifierCtrl;
        return;
    }
    // Reached only when the key was not a control code, since that branch returns.
    for (const T_ShiftedKey& entry : kShiftedKeys)
        if (entry.code == *key) {
            *key = entry.key;
            *modifiers |= entry.modifiers;
            return;
        }
}

int32_t modifiersFromShiftState(unsigned state)
{
    int32_t modifiers = 0;
    // Each modifier is set when any bit of its mask is set in state; the three masks share no bit.
    if ((state & 0x31) != 0)
        modifiers |= kModifierShift;
    if ((state & 0x0A) != 0)
        modifiers |= kModifierAlt;
    if ((state & 0xC4) != 0)
        modifiers |= kModifierCtrl;
    return modifiers;
}
