// ListErrors.h -- the error pane of the progress and copy windows: a title
// with the number of errors met, above a list of the newest of them.
#ifndef TARVELKIT_TUI_WIDGETS_LIST_ERRORS_H
#define TARVELKIT_TUI_WIDGETS_LIST_ERRORS_H

#include <cstdint>

#include "tui/toolkit/InFenetreGroupe.h"

class SimpleListe;
class Texte;

class ListErrors : public InFenetreGroupe
{
public:
    // The list keeps at most capacity errors; the counter counts them all.
    explicit ListErrors(uint32_t capacity);

    // Counts the error and appends its text (copied) as the current item;
    // past the capacity the oldest item goes.
    void addError(const char* text);

    uint32_t getCount() const { return count; }
    SimpleListe* getList() const { return list; }
    Texte* getCounterText() const { return counterText; }

private:
    // Both are children of the group, destroyed with it.
    Texte* counterText;
    SimpleListe* list;
    uint32_t capacity;
    uint32_t count;
};

#endif
