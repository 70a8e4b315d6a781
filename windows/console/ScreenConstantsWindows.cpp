// ScreenConstantsWindows.cpp -- the console back end's numbers: codes of the
// console reader (0x80000000 + virtual key for keys without a character),
// the control-key state bits, console colours and glyphs.
#include "tui/screen/ScreenConstants.h"

#include "tui/screen/CellWriter.h"
#include "tui/screen/InputSource.h"

const int32_t kKeyCtrlA = 1;
const int32_t kKeyTab = 9;
const int32_t kKeyEnter = 13;
const int32_t kKeyEscape = 27;
const int32_t kKeySpace = 32;
const int32_t kKeyDown = (int32_t)0x80000028;
const int32_t kKeyUp = (int32_t)0x80000026;
const int32_t kKeyLeft = (int32_t)0x80000025;
const int32_t kKeyRight = (int32_t)0x80000027;
const int32_t kKeyHome = (int32_t)0x80000024;
const int32_t kKeyBackspace = 8;
const int32_t kKeyF0 = (int32_t)0x8000006F;
const int32_t kKeyDelete = (int32_t)0x8000002E;
const int32_t kKeyInsert = (int32_t)0x8000002D;
const int32_t kKeyPageDown = (int32_t)0x80000022;
const int32_t kKeyPageUp = (int32_t)0x80000021;
// The console gives the keypad's Enter as Enter.
const int32_t kKeyKeypadEnter = 13;
const int32_t kKeyShiftTab = (int32_t)0x80000009;
const int32_t kKeyEnd = (int32_t)0x80000023;
const int32_t kKeyCtrlTab = (int32_t)0xA0000009;
const int32_t kKeyAltBase = (int32_t)0xC0000000;
const int32_t kKeyAltTab = (int32_t)0xC0000009;
const int32_t kKeyCtrlInsert = (int32_t)0xA000002D;

// The console's control-key state: Shift 0x10, either Ctrl 0x4 or 0x8,
// either Alt 0x1 or 0x2.
const int32_t kModifierShift = 0x10;
const int32_t kModifierCtrl = 0xC;
const int32_t kModifierAlt = 0x3;

const int32_t kMouseButtonLeft = 1;
const int32_t kMouseButtonMiddle = 4;
const int32_t kMouseButtonRight = 2;

// Visible shapes are the cursor's height in percent of the cell.
const int kCursorHidden = 0;
const int kCursorNormal = 9;
const int kCursorVeryVisible = 99;

// Console colours: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
const int kColourBlack = 0;
const int kColourRed = 4;
const int kColourGreen = 2;
const int kColourYellow = 6;
const int kColourBlue = 1;
const int kColourMagenta = 5;
const int kColourCyan = 3;
const int kColourWhite = 7;
const int kColourBright = 8;
const int kBackgroundColours = 16;

const int kColourSchemeEntries = 45;
const uint32_t kDefaultColourScheme[45] = {
    0, 0, 7, 7, 7, 15,             // hidden window, window text and title
    0, 15, 7, 7,                   // static texts
    15, 7, 4, 2, 0, 2,             // buttons
    14, 1, 1, 14, 9, 4,            // entry lines
    14, 7, 15, 1, 8, 0, 3,         // lists
    7, 15, 9,                      // scroll bars
    1, 14, 6, 12, 4,               // progress line
    3, 15, 0, 7,                   // check boxes
    1, 7, 2, 0,                    // text, editor and hexadecimal views
};

// The console's arrow glyphs.
const uint32_t kSymbolArrowUp = 0x1E;
const uint32_t kSymbolArrowDown = 0x1F;
const uint32_t kSymbolArrowLeft = 0x11;
const uint32_t kSymbolArrowRight = 0x10;

const unsigned kMouseRepeatPauseMilliseconds = 300;
const unsigned kTypeAheadPauseMilliseconds = 999;

// Statuses of a test's input source: the console reader itself reads
// records, not codes.
const int32_t kReadNothing = -1;
const int32_t kReadCharacter = 0;
const int32_t kReadKeyCode = 0x100;
