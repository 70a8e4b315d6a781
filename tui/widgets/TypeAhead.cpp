// TypeAhead.cpp -- the shared type-ahead buffer and its clock.
#include "tui/widgets/TypeAhead.h"

#include <cstdint>
#include <cstring>

#include "foundation/PacingClock.h"
#include "tui/screen/ScreenConstants.h"

namespace {

// Zero bytes behind the typed characters keep the text terminated.
char buffer[kTypeAheadLongest + 1];
size_t length = 0;
uint64_t lastAccepted = 0;

}  // namespace

bool addTypeAheadCharacter(char character)
{
    uint64_t now = pacingClock()->milliseconds();
    if (length != 0 && now - lastAccepted > kTypeAheadPauseMilliseconds)
        clearTypeAhead();
    bool started = length == 0;
    if (length < kTypeAheadLongest) {
        buffer[length++] = character;
        lastAccepted = now;
    }
    return started;
}

const char* typeAheadText()
{
    return buffer;
}

size_t typeAheadLength()
{
    return length;
}

void clearTypeAhead()
{
    if (length == 0)
        return;
    memset(buffer, 0, sizeof(buffer));
    length = 0;
    lastAccepted = 0;
}
