// ExploreHelp.cpp -- the help command: the general text, or the text of
// one command, shared by the commands of one family.
#include "explore/script/ExploreCommands.h"

#include <cstdlib>

#include "explore/script/ExploreHelpTexts.h"
#include "explore/script/ExploreMessages.h"
#include "explore/script/ScriptContext.h"
#include "foundation/FormatAllocated.h"

// The help text of each command, by its index in the table.
static const ExploreHelpText kCommandHelp[kCommandCount] = {
    helpExploreGeneral, helpExploreExit, helpExploreExit, helpExploreEnd, helpExploreReturn,
    helpExploreGoto, helpExplorePrintcmd, helpExploreIf, helpExploreExpr, helpExploreEcho,
    helpExploreAsfilename, helpExploreAsfilename, helpExploreDir, helpExploreDir, helpExploreDir,
    helpExploreCd, helpExploreCd, helpExploreCd, helpExploreMount, helpExploreMount,
    helpExploreMount, helpExploreMkdir, helpExploreMkdir, helpExploreMkdir, helpExploreCat,
    helpExploreCat, helpExploreCat, helpExploreCat, helpExploreCat, helpExploreCat, helpExploreCp,
    helpExploreCp, helpExploreCp, helpExploreRm, helpExploreRm, helpExploreRm, helpExploreOnerror,
    helpExploreCall, helpExploreCall, helpExploreCall, helpExploreSet, helpExploreSet,
    helpExploreLocal, helpExploreShift, helpExploreShiftvar, helpExploreDispsize,
    helpExploreTofile, helpExploreTofile, helpExploreFunc, helpExploreFcall };

// Returns the same text that the help command shows when it is given no word, in the current
// language.
const char* exploreGeneralHelp()
{
    return messageText(helpExploreGeneral);
}

// An empty word selects the general text. Any other word must be an exact command word, and the
// commands of one family share one text: help on "exit" and on "quit" shows the same help.
bool showExploreHelp(ScriptContext* context, const char* title, const char* word)
{
    ExploreHelpText text = helpExploreGeneral;
    if (*word != '\0') {
        int command = findCommand(word);
        // When the word is not a command, the message names the word, is shown, and the command
        // fails without printing any help.
        if (command == kCommandCount) {
            char* message = formatAllocated(messageText(msgExploreUnknownCommand), word);
            context->showScriptError(message);
            free(message);
            return false;
        }
        text = kCommandHelp[command];
    }
    // Shown paged, with a line end added when missing. The result is false when the display was
    // stopped or could not be shown.
    return context->output(title, messageText(text), true, true);
}
