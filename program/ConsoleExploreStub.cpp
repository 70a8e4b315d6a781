// ConsoleExploreStub.cpp -- the exploration prompt of the line-mode
// interface, refused until the script interpreter exists.
#include "program/ConsoleUserInterface.h"

#include <cstdlib>

#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"

// Exploration needs the script interpreter, which this build does not
// have yet: the request is refused and nothing runs.
int ConsoleUserInterface::explore(ScriptContext*)
{
    char* text = formatAllocated(messageText(msgUiErrorWithReason), messageText(msgUiTitleError),
                                 messageText(msgOperationNotPermitted));
    printConsole("%s\n", text);
    free(text);
    return 0;
}
