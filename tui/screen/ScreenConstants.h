// ScreenConstants.h -- the numbers of keys, modifiers, mouse buttons, cursor
// shapes, colours and symbols. They belong to the terminal back end, which
// defines them; widgets compare against these names only, with if or
// tables, never with switch on literal values.
#ifndef TARVELKIT_TUI_SCREEN_SCREEN_CONSTANTS_H
#define TARVELKIT_TUI_SCREEN_SCREEN_CONSTANTS_H

#include <cstdint>

// Key codes of Evenement::getKey.
extern const int32_t kKeyCtrlA;          // first control code; Ctrl+letter is kKeyCtrlA + letter - 'A'
extern const int32_t kKeyTab;
extern const int32_t kKeyEnter;
extern const int32_t kKeyEscape;
extern const int32_t kKeySpace;
extern const int32_t kKeyDown;
extern const int32_t kKeyUp;
extern const int32_t kKeyLeft;
extern const int32_t kKeyRight;
extern const int32_t kKeyHome;
extern const int32_t kKeyBackspace;
extern const int32_t kKeyF0;             // function key n is kKeyF0 + n
extern const int32_t kKeyDelete;
extern const int32_t kKeyInsert;
extern const int32_t kKeyPageDown;
extern const int32_t kKeyPageUp;
extern const int32_t kKeyKeypadEnter;
extern const int32_t kKeyShiftTab;
extern const int32_t kKeyEnd;
extern const int32_t kKeyCtrlTab;
extern const int32_t kKeyAltBase;        // Alt + c is kKeyAltBase + c (upper-case letter, digit, Tab)
extern const int32_t kKeyAltTab;
extern const int32_t kKeyCtrlInsert;

// Modifier bits of an event (Shift sets both of its bits).
extern const int32_t kModifierShift;
extern const int32_t kModifierCtrl;
extern const int32_t kModifierAlt;

// Mouse button bits of Evenement::getMouseButton.
extern const int32_t kMouseButtonLeft;
extern const int32_t kMouseButtonMiddle;
extern const int32_t kMouseButtonRight;

// Cursor shapes of setCursorShape.
extern const int kCursorHidden;
extern const int kCursorNormal;
extern const int kCursorVeryVisible;

// Colours of setColours: eight, and kColourBright added for the bright
// form of a foreground.
extern const int kColourBlack;
extern const int kColourRed;
extern const int kColourGreen;
extern const int kColourYellow;
extern const int kColourBlue;
extern const int kColourMagenta;
extern const int kColourCyan;
extern const int kColourWhite;
extern const int kColourBright;

// The toolkit's colour scheme as it starts: one colour of setColours for
// each of its 45 roles, in the order of the scheme's entries.
extern const int kColourSchemeEntries;
extern const uint32_t kDefaultColourScheme[];

// The arrow symbols that putSymbolChar draws (scroll-bar arrows).
extern const uint32_t kSymbolArrowUp;
extern const uint32_t kSymbolArrowDown;
extern const uint32_t kSymbolArrowLeft;
extern const uint32_t kSymbolArrowRight;

// The pause between two steps of a mouse button held in a scroll bar, a
// list or a text view.
extern const unsigned kMouseRepeatPauseMilliseconds;

// The longest pause between two typed characters of a list's type-ahead
// search: a longer one starts the search anew.
extern const unsigned kTypeAheadPauseMilliseconds;

#endif
