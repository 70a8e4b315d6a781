// Evenement.h -- the input event record that every screen object receives:
// a key, a mouse action or a command, with its modifiers.
#ifndef TARVELKIT_TUI_SCREEN_EVENEMENT_H
#define TARVELKIT_TUI_SCREEN_EVENEMENT_H

#include <cstdint>

// A value owned by its caller, usually on the stack. Handling an event
// makes it kind 0 (consume) or a command (setCommand).
class Evenement
{
public:
    enum T_Kind { kNone = 0, kKey = 1, kMouse = 2, kCommand = 3 };

    Evenement();

    // Back to the state of a new record.
    void clear();
    void consume() { kind = kNone; }

    // The key of a key event, else -1.
    int32_t getKey() const;
    bool isShiftPressed() const;
    bool isCtrlPressed() const;
    // The buttons of a mouse event, else 0.
    int32_t getMouseButton() const;
    // 1 for a double click, else 0.
    int getClickCount() const;
    // Column and line of a mouse event (1-based), else 0 and 0.
    void getMousePosition(int* column, int* line) const;
    // The command number of a command event, else 0.
    int32_t getCommand() const;
    void setCommand(int32_t number);

    // Hides a key or mouse event from the other handlers and keeps it for
    // the next readEvent on this record, which gives it back unchanged.
    // Returns the kind it had; commands and empty events are left alone.
    int32_t pushBack();
    // The event kept by pushBack becomes this record's event again; false
    // when none was kept.
    bool takePushedBack();

    int32_t kind;
    int32_t key;             // -1 when none
    int32_t modifiers;       // 3 Shift, 4 Ctrl, 8 Alt
    int32_t mouseButtons;    // 4 left, 2 middle, 1 right; 0 for a double click
    int32_t mouseColumn;
    int32_t mouseLine;
    uint8_t doubleClick;
    int32_t command;
    uint8_t pushedBack;
    int32_t pushedBackKind;
};

#endif
