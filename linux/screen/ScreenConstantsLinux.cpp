// ScreenConstantsLinux.cpp -- the terminal back end's numbers: curses' key
// codes, ANSI colours, curses' alternate-set arrows.
#include "tui/screen/ScreenConstants.h"

#include <curses.h>

#include "tui/screen/CellWriter.h"
#include "tui/screen/InputSource.h"

const int32_t kKeyCtrlA = 1;
const int32_t kKeyTab = 9;
const int32_t kKeyEnter = 13;
const int32_t kKeyEscape = 27;
const int32_t kKeySpace = 32;
const int32_t kKeyDown = KEY_DOWN;
const int32_t kKeyUp = KEY_UP;
const int32_t kKeyLeft = KEY_LEFT;
const int32_t kKeyRight = KEY_RIGHT;
const int32_t kKeyHome = KEY_HOME;
const int32_t kKeyBackspace = KEY_BACKSPACE;
const int32_t kKeyF0 = KEY_F0;
const int32_t kKeyDelete = KEY_DC;
const int32_t kKeyInsert = KEY_IC;
const int32_t kKeyPageDown = KEY_NPAGE;
const int32_t kKeyPageUp = KEY_PPAGE;
const int32_t kKeyKeypadEnter = KEY_ENTER;
const int32_t kKeyShiftTab = KEY_BTAB;
const int32_t kKeyEnd = KEY_END;
const int32_t kKeyCtrlTab = 23;
const int32_t kKeyAltBase = (int32_t)0xD0000000;
const int32_t kKeyAltTab = (int32_t)0xD0000009;
const int32_t kKeyCtrlInsert = (int32_t)0xF000014B;

const int32_t kModifierShift = 3;
const int32_t kModifierCtrl = 4;
const int32_t kModifierAlt = 8;

const int32_t kMouseButtonLeft = 4;
const int32_t kMouseButtonMiddle = 2;
const int32_t kMouseButtonRight = 1;

const int kCursorHidden = 0;
const int kCursorNormal = 1;
const int kCursorVeryVisible = 2;

const int kColourBlack = COLOR_BLACK;
const int kColourRed = COLOR_RED;
const int kColourGreen = COLOR_GREEN;
const int kColourYellow = COLOR_YELLOW;
const int kColourBlue = COLOR_BLUE;
const int kColourMagenta = COLOR_MAGENTA;
const int kColourCyan = COLOR_CYAN;
const int kColourWhite = COLOR_WHITE;
const int kColourBright = 8;
const int kBackgroundColours = 8;

const int kColourSchemeEntries = 45;
const uint32_t kDefaultColourScheme[45] = {
    0, 0, 7, 7, 7, 6,              // hidden window, window text and title
    0, 15, 7, 7,                   // static texts
    15, 7, 1, 2, 0, 2,             // buttons
    13, 4, 15, 2, 6, 1,            // entry lines
    11, 7, 15, 4, 0, 2, 6,         // lists
    7, 15, 6,                      // scroll bars
    4, 6, 5, 3, 1,                 // progress line
    6, 15, 0, 7,                   // check boxes
    4, 7, 2, 0,                    // text, editor and hexadecimal views
};

// The names of curses' arrows in its alternate set; the drawing looks up
// the terminal's own character for each once the terminal is set up.
const uint32_t kSymbolArrowUp = A_ALTCHARSET | '-';
const uint32_t kSymbolArrowDown = A_ALTCHARSET | '.';
const uint32_t kSymbolArrowLeft = A_ALTCHARSET | ',';
const uint32_t kSymbolArrowRight = A_ALTCHARSET | '+';

const unsigned kMouseRepeatPauseMilliseconds = 100;
// More than 999,999 microseconds ends a type-ahead search; the pacing clock
// counts whole milliseconds.
const unsigned kTypeAheadPauseMilliseconds = 999;

const int32_t kReadNothing = ERR;
const int32_t kReadCharacter = OK;
const int32_t kReadKeyCode = KEY_CODE_YES;
