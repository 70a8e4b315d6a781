// NameCommands.cpp -- asfilename and asstring, which move a text between
// its plain and its escaped file-name form, and dispsize.
#include "explore/script/FileCommands.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/ExploreMessages.h"
#include "explore/script/ScriptContext.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/TextScan.h"
#include "foundation/UserInterface.h"

namespace {

// Whether text begins with the word option, ended by the end, a blank or
// a tab; *rest then points after it and its blanks.
bool takeOption(const char* text, const char* option, const char** rest)
{
    size_t length = strlen(option);
    if (strncmp(text, option, length) != 0)
        return false;
    char next = text[length];
    if (next != '\0' && next != ' ' && next != '\t')
        return false;
    *rest = skipBlanks(text + length);
    return true;
}

}  // namespace

bool asFilenameCommand(ScriptContext* context, const char* title, const char* arguments)
{
    const char* text = arguments;
    bool keepSeparators = takeOption(text, "-k", &text);
    takeOption(text, "--", &text);
    size_t size = escapedNameSize(strlen(text));
    char* escaped = (char*)allocMemory(size);
    escapeName(text, keepSeparators, true, escaped, size);
    bool ok = context->output(title, escaped, false, true);
    free(escaped);
    return ok;
}

bool asStringCommand(ScriptContext* context, const char* title, const char* arguments)
{
    char* plain = (char*)allocMemory(strlen(arguments) + 1);
    bool exact = unescapeName(arguments, plain, nullptr);
    if (!exact)
        context->showScriptError(messageText(msgExploreUtf16Modified));
    bool ok = context->output(title, plain, false, true);
    free(plain);
    return ok && exact;
}

bool dispsizeCommand(ScriptContext* context, const char* arguments)
{
    if (*arguments != '\0') {
        context->showScriptError(messageText(msgExploreDispsizeArgument));
        return false;
    }
    if (currentUserInterface != nullptr)
        currentUserInterface->setDisplaySize(context->variableValue("COLUMNS"),
                                             context->variableValue("LINES"));
    return true;
}
