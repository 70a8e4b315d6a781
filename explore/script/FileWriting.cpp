// FileWriting.cpp -- etofile and stofile: a value, or everything a command
// prints, written into a file of the explored driver or of the host tree.
#include "explore/script/ScriptContext.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/ExploreCommands.h"
#include "explore/script/ExploreMessages.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/TextScan.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"

// Handles three forms. "name=value" writes the value, and "name<command" runs the command with
// everything it prints going into the file. A '+' at the end of the name, as in "log+=x", appends
// when the file already exists.
bool ScriptContext::writeToFile(bool onDriver, const char* arguments)
{
    // The first of '=' and '<' decides: "a<b=c" runs the command "b=c".
    const char* equal = strchr(arguments, '=');
    const char* less = strchr(arguments, '<');
    // For "out<set a=1", '<' comes first, so the command "set a=1" runs. For "x=a<b", '=' comes
    // first, so the value "a<b" is written.
    bool commandForm = less != nullptr && (equal == nullptr || less < equal);
    const char* split = commandForm ? less : equal;
    char* name = nullptr;
    bool append = false;
    if (split != nullptr) {
        size_t length = (size_t)(split - arguments);
        name = (char*)allocMemory(length + 1);
        memcpy(name, arguments, length);
        name[length] = '\0';
        // Blanks before the separator are dropped, then a final '+' and the blanks before it. "log
        // + = hi" gives the name "log" with append set.
        trimTrailingBlanks(name);
        length = strlen(name);
        if (length != 0 && name[length - 1] == '+') {
            append = true;
            name[length - 1] = '\0';
            trimTrailingBlanks(name);
        }
    }
    // Missing both separators, or an empty name, is a syntax error.
    if (name == nullptr || name[0] == '\0') {
        free(name);
        showScriptError(messageText(msgExploreToFileSyntax));
        return false;
    }

    // Append applies only to an existing file; otherwise the file is created.
    unsigned mode = kOpenCreate;
    if (append && (onDriver ? driver->checkAccess(name, kAccessExists)
                            : IO_Wrapper::checkAccess(name, kAccessExists)))
        mode = kOpenAppend;
    IO_File* file = onDriver ? driver->openFile(name, mode, nullptr, nullptr)
                             : IO_Wrapper::openFile(name, mode, nullptr, nullptr);
    char* error = nullptr;
    bool ok = false;
    if (file == nullptr) {
        error = duplicateString(onDriver ? driver->getErrorText() : IO_Wrapper::getErrorText());
    } else {
        // The four output channels are saved and replaced, then restored after the close, so a
        // redirection inside a capture or another redirection works. Capture is cleared because
        // output checks it before outputFile.
        char** savedCapture = captureText;
        uint64_t* savedSize = captureSize;
        IO_File* savedFile = outputFile;
        char** savedError = outputError;
        captureText = nullptr;
        captureSize = nullptr;
        outputFile = file;
        // output records its first write error here and refuses every later write.
        outputError = &error;
        if (commandForm) {
            ok = executeCommand(this, split + 1);
        } else {
            // The value goes as it is: no line end is added.
            ok = output(arguments, split + 1, false, false);
        }
        IO_Driver* owner = file->driver;
        // A failed close is reported only when no write error was recorded first.
        bool closed = owner->closeFile(&file);
        if (!closed && error == nullptr)
            error = duplicateString(owner->getErrorText());
        captureText = savedCapture;
        captureSize = savedSize;
        outputFile = savedFile;
        outputError = savedError;
    }
    // Any open, write or close error fails the command, even when the redirected command itself
    // succeeded.
    if (error != nullptr) {
        char* message = formatErrorMessage(messageText(msgFileWriteError), error, name, false, 0);
        showScriptError(message);
        free(message);
        ok = false;
    }
    free(error);
    free(name);
    return ok;
}
