// ShortenedText.cpp -- texts cut in the middle to a width.
#include "explore/files/ShortenedText.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/widgets/Texte.h"

void setShortenedText(const char* text, Texte* target)
{
    if (text == nullptr)
        return;
    int width = target->zoneWidth();
    if (width <= 2 || stringDisplayWidth(text) <= width) {
        target->setText(text);
        return;
    }
    // The longest beginning within half the width less one, the longest end
    // within what "..." leaves.
    int headCells = width / 2 - 1;
    int tailCells = width - headCells - 3;
    size_t length = strlen(text);
    size_t head = 0;
    while (head < length && stringDisplayWidthN(text, head + 1) <= headCells)
        ++head;
    size_t tail = length;
    while (tail > head && stringDisplayWidth(text + tail - 1) <= tailCells)
        --tail;

    size_t tailLength = length - tail;
    char* shown = static_cast<char*>(allocMemory(head + 3 + tailLength + 1));
    memcpy(shown, text, head);
    memcpy(shown + head, "...", 3);
    memcpy(shown + head + 3, text + tail, tailLength + 1);
    target->setText(shown);
    free(shown);
}
