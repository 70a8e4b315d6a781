// LigneNum.cpp -- the digits-only entry line.
#include "tui/widgets/LigneNum.h"

#include "foundation/FormatString.h"

// Passes digits up to the first line end and cuts the text there; any other byte empties the whole
// text.
void LigneNum::filterInput(char* text)
{
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == '\n' || *p == '\r') {
            *p = '\0';
            return;
        }
        if (*p < '0' || *p > '9') {
            text[0] = '\0';
            return;
        }
    }
}

void LigneNum::handleEvent(Evenement* event)
{
    int32_t key = event->getKey();
    // Only a focused line drops these keys.
    if (hasFocus() && key >= 32 && key <= 255 && (key < '0' || key > '9'))
        return;
    Ligne::handleEvent(event);
}
