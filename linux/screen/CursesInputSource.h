// CursesInputSource.h -- keyboard and mouse codes from curses, modifiers
// from the console or X.
#ifndef TARVELKIT_LINUX_SCREEN_CURSES_INPUT_SOURCE_H
#define TARVELKIT_LINUX_SCREEN_CURSES_INPUT_SOURCE_H

#include "tui/screen/InputSource.h"

class CursesInputSource : public InputSource
{
public:
    int32_t readCode(bool wide, int32_t* code) override;
    bool giveBack(bool wide, int32_t status, int32_t code) override;
    bool awaitCode(int milliseconds) override;
    bool readMouseReport(T_MouseReport* report) override;
    bool keyboardModifiers(int32_t* modifiers) override;
    bool inputEnded() override;
};

#endif
