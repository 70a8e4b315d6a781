// EscapeSequenceEnd.cpp -- the shapes of the sequences terminals send.
#include "tui/screen/EscapeSequenceEnd.h"

const int kEscapeDelayMilliseconds = 50;

namespace {

const int kLongestSequence = 16;

}  // namespace

bool escapeSequenceEnded(const int32_t* codes, int count)
{
    if (count <= 1)
        return false;
    if (count >= kLongestSequence)
        return true;
    if (codes[1] == 'O')
        return count >= 3;
    if (codes[1] != '[')
        return true;
    if (count < 3)
        return false;
    int32_t last = codes[count - 1];
    // The Linux console's function keys are Escape '[' '[' and a letter.
    if (count == 3 && last == '[')
        return false;
    return last >= 0x40 && last <= 0x7E;
}
