// InputSource.h -- where the input layer takes its codes: the terminal's
// keyboard and mouse in the program, given bytes in the tests.
#ifndef TARVELKIT_TUI_SCREEN_INPUT_SOURCE_H
#define TARVELKIT_TUI_SCREEN_INPUT_SOURCE_H

#include <cstdint>

// A mouse report as the terminal library gives it: 0-based position and
// the library's button and modifier bits.
struct T_MouseReport
{
    int column;
    int line;
    uint32_t state;
};

class InputSource
{
public:
    virtual ~InputSource();

    // One input code, without waiting. With wide input the result is a
    // status (kReadCharacter with the character in *code, kReadKeyCode with
    // a key code in *code, kReadNothing); without it the result is the code
    // itself, kReadNothing when none is there.
    virtual int32_t readCode(bool wide, int32_t* code) = 0;
    // Puts a code back, as readCode gave it (its status, and with wide
    // input its code), to be read first; false when it cannot.
    virtual bool giveBack(bool wide, int32_t status, int32_t code) = 0;
    // Waits at most the milliseconds for a code to come; true when one
    // may be read.
    virtual bool awaitCode(int milliseconds) = 0;
    // The next waiting mouse report, newest first; false when none.
    virtual bool readMouseReport(T_MouseReport* report) = 0;
    // The keyboard's modifiers now (3 Shift, 4 Ctrl, 8 Alt); false when
    // nothing tells them.
    virtual bool keyboardModifiers(int32_t* modifiers) = 0;
    // True once the input has ended for good (not a terminal, and read
    // gives nothing more).
    virtual bool inputEnded() = 0;
};

// The statuses of InputSource::readCode with wide input.
extern const int32_t kReadNothing;
extern const int32_t kReadCharacter;
extern const int32_t kReadKeyCode;

#endif
