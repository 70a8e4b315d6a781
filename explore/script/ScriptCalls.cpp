// ScriptCalls.cpp -- calls of functions (fcall) and of script files
// (ecall, scall and the start-up script).
#include "explore/script/ScriptContext.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/ExploreCommands.h"
#include "explore/script/ExploreMessages.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/TextFile.h"

// Scripts are read whole; a bigger one is refused by the loader.
static const uint64_t kScriptSizeLimit = 0x100000;

// Refuses a call once callDepth has reached kCallDepthLimit, and names the limit in the message.
bool ScriptContext::mayCallDeeper()
{
    if (callDepth < kCallDepthLimit)
        return true;
    char* text = formatAllocated(messageText(msgExploreCallsTooDeep), kCallDepthLimit);
    showScriptError(text);
    free(text);
    return false;
}

// The first word names the function, and all the words go to the function as its arguments. The
// name's index in functionNames also indexes functionBodies and functionFirstLines.
bool ScriptContext::callFunction(const char* arguments)
{
    StringArray words;
    parseCommandWords(words, arguments, 0, nullptr);
    if (words.getSize() == 0) {
        showScriptError(messageText(msgExploreFcallSyntax));
        return false;
    }
    size_t index = functionNames->find(words[0], 0);
    // find returns an index past the end when the name is not there.
    if (index >= functionNames->getSize()) {
        char* text = formatAllocated(messageText(msgExploreFunctionUnknown), words[0]);
        showScriptError(text);
        free(text);
        return false;
    }
    if (!mayCallDeeper())
        return false;
    // A copy: the body may define functions, which grows the shared tables.
    StringArray body(*(*functionBodies)[index]);
    // A function child shares every table of the caller. It numbers its lines from the line where
    // the function was defined, so messages point into the defining script.
    ScriptContext child;
    child.initChild(this, kKindFunction, (*functionFirstLines)[index], words);
    // feedLines, finishRun and propagateEndState all run whatever the earlier results. The call
    // succeeds only if the first two succeed and propagation reports no failure.
    bool result = child.feedLines(body);
    bool finished = child.finishRun();
    bool failed = propagateEndState(&child);
    // Called only for function children, whose variable tables are the caller's own.
    child.restoreHiddenVariables();
    return result && finished && !failed;
}

// The text cut at each LF; a final LF gives a last, empty piece.
static void cutLines(const char* text, StringArray& pieces)
{
    // Empty text gives no pieces. "a\nb\n" gives "a", "b" and "".
    if (*text == '\0')
        return;
    const char* start = text;
    for (;;) {
        const char* end = strchr(start, '\n');
        size_t length = end != nullptr ? (size_t)(end - start) : strlen(start);
        char* piece = (char*)allocMemory(length + 1);
        memcpy(piece, start, length);
        piece[length] = '\0';
        pieces.add(piece);
        free(piece);
        if (end == nullptr)
            break;
        start = end + 1;
    }
}

// ecall opens the script on the explored driver, and the other kinds open it on the host tree.
// sameContext runs the lines in this context, with its variables and functions; otherwise a child
// with copied variables runs them.
bool ScriptContext::callScript(uint32_t scriptKind, const char* arguments, bool sameContext)
{
    StringArray words;
    parseCommandWords(words, arguments, 0, nullptr);
    if (words.getSize() == 0) {
        showScriptError(messageText(msgExploreCallSyntax));
        return false;
    }
    // Only a child adds a level, so only a child is checked against the depth limit.
    if (!sameContext && !mayCallDeeper())
        return false;
    const char* name = words[0];
    IO_File* file = scriptKind == kKindEcall
                        ? driver->openFile(name, kOpenRead, nullptr, nullptr)
                        : IO_Wrapper::openFile(name, kOpenRead, nullptr, nullptr);
    if (file == nullptr) {
        const char* format = messageText(msgTextFileOpenError);
        char* text = scriptKind == kKindEcall ? driver->formatErrorMessage(format, name, false, 0)
                                              : IO_Wrapper::formatErrorMessage(format, name, false, 0);
        showScriptError(text);
        free(text);
        return false;
    }
    bool isMessage = false;
    // The name goes into the messages of a script that cannot be read.
    char* content = loadTextFile(name, file, kScriptSizeLimit, &isMessage);
    if (content == nullptr || isMessage) {
        if (content != nullptr)
            showScriptError(content);
        free(content);
        return false;
    }
    StringArray pieces;
    cutLines(content, pieces);
    free(content);

    bool result;
    bool finished;
    bool failed;
    if (sameContext) {
        // The map numbers the script's lines from 1, and what is typed
        // afterwards from 1 again.
        uint64_t lineMark = firstLineNumber + lines.getSize();
        const char* previous = locateLine(lineMark, nullptr);
        char* previousName = previous != nullptr ? duplicateString(previous) : nullptr;
        scriptNames->add(name);
        scriptFirstLines->add(lineMark);
        result = feedLines(pieces);
        finished = finishRun();
        failed = propagateEndState(this);
        // A second entry at the new end restores the earlier script name, so later lines are
        // numbered from 1 again under it.
        scriptNames->add(previousName);
        scriptFirstLines->add(firstLineNumber + lines.getSize());
        free(previousName);
    } else {
        // A separate script numbers its lines from 1, and its line map starts with its own name.
        ScriptContext child;
        child.initChild(this, scriptKind, 1, words);
        result = child.feedLines(pieces);
        finished = child.finishRun();
        failed = propagateEndState(&child);
    }
    // Either way, the call succeeds only when the lines ran, the run finished, and propagation
    // reports no failure.
    return result && finished && !failed;
}
