// ConsoleExplore.cpp -- the exploration prompt of the line-mode interface:
// typed lines run one by one in the exploration's context.
#include "program/console/ConsoleUserInterface.h"

#include <cstdlib>

#include "explore/script/ExploreCommands.h"
#include "explore/script/ExploreMessages.h"
#include "explore/script/ScriptContext.h"
#include "foundation/Console.h"

int ConsoleUserInterface::explore(ScriptContext* context)
{
    printConsole("%s", messageText(msgExploreStart));
    pushHelpContext(exploreGeneralHelp());
    StringArray history;
    bool result = true;
    for (;;) {
        // The prompt tells what the next lines go to: a function being
        // defined, or the label a goto waits for.
        const char* function = context->definedFunction();
        if (function != nullptr)
            printConsole("%s%s> ", "func ", function);
        else if (context->pendingLabel != nullptr)
            printConsole("%s%s> ", "label ", context->pendingLabel);
        else
            printConsole("%s%s> ", "", "");
        char* line = readLine(nullptr, nullptr, &history, false);
        if (line == nullptr) {
            // Once input has ended nobody can answer: the exploration ends
            // as if confirmed, and its driver is still written back.
            if (hasInputEnded() || context->askAbort())
                break;
            continue;
        }
        if (line[0] != '\0') {
            rememberLine(history, line);
            result = context->executeLine(line);
        }
        free(line);
        if (context->endState == ScriptContext::kExit)
            break;
    }
    popHelpContext();
    return result ? 1 : 0;
}
