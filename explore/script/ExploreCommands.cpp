// ExploreCommands.cpp -- the command table, the splitting of arguments,
// the running of one command line and the commands of the language itself.
#include "explore/script/ExploreCommands.h"

#include <cstdlib>
#include <cstring>

#include "explore/files/CopyOperation.h"
#include "explore/files/RemoveOperation.h"
#include "explore/script/ExploreMessages.h"
#include "explore/script/FileCommands.h"
#include "explore/script/ScriptContext.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "foundation/StringArray.h"
#include "foundation/TextScan.h"
#include "foundation/ValueCheck.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"

// findCommand returns an index into this table, and executeCommand compares that index with the
// kCmd values. The order here must therefore agree with them.
const char* const kCommandWords[kCommandCount] = {
    "help", "exit", "quit", "end", "return", "goto", "printcmd", "if", "expr", "echo",
    "asfilename", "asstring", "dir", "edir", "sdir", "cd", "ecd", "scd", "mount", "emount",
    "smount", "mkdir", "emkdir", "smkdir", "cat", "ecat", "scat", "more", "emore", "smore",
    "cp", "ecp", "scp", "rm", "erm", "srm", "onerror", "call", "ecall", "scall", "set", "unset",
    "local", "shift", "shiftvar", "dispsize", "etofile", "stofile", "func", "fcall" };

int findCommand(const char* word)
{
    // The match is exact and case-sensitive. kCommandCount means no command matched.
    for (int i = 0; i < kCommandCount; ++i)
        if (strcmp(word, kCommandWords[i]) == 0)
            return i;
    return kCommandCount;
}

// Splits text at blanks and tabs, with no quoting. Leading words that match one of the first
// optionCount table entries set their target: orFlag entries OR their value in, the others assign
// it. The first word that is not an option ends the options; "--" ends them and is dropped.
// Example: "-on -td foo -os" sets sortKey to kSortName, ORs 0x2 into the type mask and gives the
// words "foo" and "-os".
void parseCommandWords(StringArray& words, const char* text, size_t optionCount,
                       const ExploreOption* options)
{
    bool inOptions = true;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        const char* end = p;
        while (*end != '\0' && *end != ' ' && *end != '\t')
            ++end;
        size_t length = (size_t)(end - p);
        char* piece = (char*)allocMemory(length + 1);
        memcpy(piece, p, length);
        piece[length] = '\0';
        p = end;
        if (inOptions) {
            size_t i = 0;
            while (i < optionCount && strcmp(piece, options[i].text) != 0)
                ++i;
            if (i < optionCount) {
                if (options[i].orFlag)
                    *options[i].target |= options[i].value;
                else
                    *options[i].target = options[i].value;
                free(piece);
                continue;
            }
            // An unknown word such as "-x" is kept as an ordinary word.
            inOptions = false;
            if (strcmp(piece, "--") == 0) {
                free(piece);
                continue;
            }
        }
        words.add(piece);
        free(piece);
    }
}

namespace {

bool showFormatted(ScriptContext* context, ExploreMessage id, const char* argument)
{
    // The format takes the argument as its one string.
    char* text = formatAllocated(messageText(id), argument);
    context->showScriptError(text);
    free(text);
    return false;
}

// exit, quit, end and return: the end state is set whatever the status;
// a status other than 0 (or not a number) fails the command.
bool endCommand(ScriptContext* context, uint32_t state, const char* arguments)
{
    context->endState = state;
    if (*arguments == '\0')
        return true;
    bool error = false;
    // The whole argument must be a number. "exit 0" succeeds, while "exit 3" and "exit x" both end
    // the script and fail.
    int64_t status = parseSigned(arguments, &error);
    return !error && status == 0;
}

bool gotoCommand(ScriptContext* context, const char* label)
{
    if (*label == '\0') {
        context->showScriptError(messageText(msgExploreLabelEmpty));
        return false;
    }
    size_t index = context->findLabel(label);
    // A label already known moves execution straight to its line.
    if (index < context->labelLines.getSize()) {
        context->currentLine = context->labelLines[index];
        return true;
    }
    // An unknown label replaces any pending one, and currentLine is set to the number of loaded
    // lines, past the last of them. The command still succeeds.
    free(context->pendingLabel);
    context->pendingLabel = duplicateString(label);
    context->currentLine = context->lines.getSize();
    return true;
}

bool printcmdCommand(ScriptContext* context, const char* value)
{
    char* message = nullptr;
    // mode is the position of the value in the list, so "exec" gives 2. Any other value gives a
    // negative result together with an owned message.
    int mode = checkValueInList("none|read|exec|both", "printcmd", value, -1, &message, '\0', nullptr);
    if (mode < 0) {
        context->showScriptError(message);
        free(message);
        return false;
    }
    context->printMode = (uint32_t)mode;
    return true;
}

bool onerrorCommand(ScriptContext* context, const char* value)
{
    // The line's trailing blanks are gone: "goto" alone names no label.
    if (strcmp(value, "goto") == 0) {
        context->showScriptError(messageText(msgExploreLabelEmpty));
        return false;
    }
    char* message = nullptr;
    // The item "goto " with blank as the separator accepts "goto" followed by a label. A bare
    // "goto" was turned away above.
    int mode = checkValueInList("continue|end|return|exit|goto ", "onerror", value, -1, &message,
                                ' ', nullptr);
    if (mode < 0) {
        context->showScriptError(message);
        free(message);
        return false;
    }
    char* label = nullptr;
    if (mode == ScriptContext::kErrorGoto) {
        // Skips the leading blanks and the four letters of "goto", then the blanks before the
        // label: "goto  fail" gives "fail".
        const char* text = skipBlanks(skipBlanks(value) + 4);
        if (*text == '\0') {
            context->showScriptError(messageText(msgExploreLabelEmpty));
            return false;
        }
        label = duplicateString(text);
    }
    // Nothing is changed until the value has been checked, so a failed onerror leaves the earlier
    // settings in place.
    context->onErrorMode = (uint32_t)mode;
    free(context->onErrorLabel);
    context->onErrorLabel = label;
    context->onErrorSet = 1;
    return true;
}

bool echoCommand(ScriptContext* context, const char* title, const char* text)
{
    size_t length = strlen(text);
    char* shown = duplicateString(text);
    // Exactly one pair of surrounding double quotes is removed, and only when both ends have one.
    // Inner quotes stay. A lone '"' (length 1) is printed as it is. Quoting keeps blanks at the
    // ends, which executeCommand's trimming would otherwise drop.
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
        memmove(shown, text + 1, length - 2);
        shown[length - 2] = '\0';
    }
    bool ok = context->output(title, shown, false, true);
    free(shown);
    return ok;
}

bool exprCommand(ScriptContext* context, const char* title, const char* arguments)
{
    StringArray words;
    // With no options every word goes to evaluateExpression, and the value is printed in decimal.
    parseCommandWords(words, arguments, 0, nullptr);
    int64_t value = 0;
    if (!evaluateExpression(context, "expr", words, &value))
        return false;
    char* text = formatAllocated("%lld", (long long)value);
    bool ok = context->output(title, text, false, true);
    free(text);
    return ok;
}

// ecall and scall leave both current directories as they found them.
bool callCommand(ScriptContext* context, uint32_t kind, const char* arguments)
{
    IO_Driver* driver = context->driver;
    // Both current directories are saved before the call. If either cannot be read, the script is
    // not called at all.
    char* driverDirectory = driver->getCurrentDirectory();
    char* wrapperDirectory = IO_Wrapper::getCurrentDirectory();
    if (driverDirectory == nullptr || wrapperDirectory == nullptr) {
        free(driverDirectory);
        free(wrapperDirectory);
        context->showScriptError(messageText(msgExploreNoCurrentDirectory));
        return false;
    }
    bool ok = context->callScript(kind, arguments, false);
    char* message = nullptr;
    const char* format = messageText(msgExploreEnterDirectory);
    // The host directory is restored first, and the driver's only when that worked. A failed
    // restore turns the call's result into a failure.
    if (!IO_Wrapper::changeDirectory(wrapperDirectory))
        message = IO_Wrapper::formatErrorMessage(format, wrapperDirectory, false, 0);
    else if (!driver->changeDirectory(driverDirectory))
        message = driver->formatErrorMessage(format, driverDirectory, false, 0);
    if (message != nullptr) {
        context->showScriptError(message);
        free(message);
        ok = false;
    }
    free(driverDirectory);
    free(wrapperDirectory);
    return ok;
}

// dir, cd, mkdir, cat, more, rm and call exist only with their prefix.
bool thinkAbout(ScriptContext* context, const char* word)
{
    // The message format takes the command word five times.
    char* text = formatAllocated(messageText(msgExploreThinkAbout), word, word, word, word, word);
    context->showScriptError(text);
    free(text);
    return false;
}

// ecp and scp share their options but -r and the name-loss answers.
bool copyCommand(ScriptContext* context, bool fromDriver, const char* arguments)
{
    Driver* driver = context->driver;
    unsigned capabilities = fromDriver ? driver->getCapabilities() : IO_Wrapper::getCapabilities(".");
    int ignoreCase = (capabilities & kCapNoCase) ? 1 : 0;
    int options = 0;
    // The order of this table matters: scp and srm use only its first entries.
    const ExploreOption table[] = {
        { "-a", &options, kCopyAppend, true }, { "-c", &ignoreCase, 0, false },
        { "-i", &ignoreCase, 1, false }, { "-f", &options, kCopyForce, true },
        { "-k", &options, kCopyKeep, true }, { "-s", &options, kCopyKeepSpecial, true },
        { "-v", &options, kCopyVerbose, true }, { "-p", &options, kCopyPaged, true },
        { "-r", &options, kCopyRecursive, true }, { "-8.3", &options, kCopyShortNames, true },
        { "-asc", &options, kCopyAcceptAscii, true },
        { "-lfn", &options, kCopyRefuseLongNames, true },
        { "-u16", &options, kCopyRefuseUtf16, true } };
    // scp has neither -r nor the name-loss options: its table stops at -p.
    size_t count = fromDriver ? sizeof(table) / sizeof(table[0]) : 8;
    StringArray words;
    parseCommandWords(words, arguments, count, table);
    // At least two words are needed: one or more sources and a target.
    if (words.getSize() < 2) {
        context->showScriptError(messageText(msgExploreCopySyntax));
        return false;
    }
    if ((options & kCopyAppend) && (options & kCopyRecursive)) {
        context->showScriptError(messageText(msgExploreAppendRecursive));
        return false;
    }
    return fromDriver ? copyFromDriver(driver, options, ignoreCase != 0, words)
                      : copyToDriver(driver, options, ignoreCase != 0, words);
}

bool removeCommand(ScriptContext* context, bool onDriver, const char* arguments)
{
    Driver* driver = context->driver;
    unsigned capabilities = onDriver ? driver->getCapabilities() : IO_Wrapper::getCapabilities(".");
    int ignoreCase = (capabilities & kCapNoCase) ? 1 : 0;
    int options = 0;
    const ExploreOption table[] = {
        { "-c", &ignoreCase, 0, false }, { "-i", &ignoreCase, 1, false },
        { "-f", &options, kRemoveForce, true }, { "-k", &options, kRemoveKeepSpecial, true },
        { "-v", &options, kRemoveVerbose, true }, { "-p", &options, kRemovePaged, true },
        { "-r", &options, kRemoveRecursive, true } };
    // srm removes no trees: its table has no -r.
    size_t count = onDriver ? sizeof(table) / sizeof(table[0]) : 6;
    StringArray words;
    parseCommandWords(words, arguments, count, table);
    if (words.getSize() == 0) {
        context->showScriptError(messageText(msgExploreRemoveSyntax));
        return false;
    }
    return onDriver ? removeFromDriver(driver, options, ignoreCase != 0, words)
                    : removeEntries(options, ignoreCase != 0, words);
}

}  // namespace

bool executeCommand(ScriptContext* context, const char* line)
{
    // With the exec print mode on, the line is shown, under its line number in the script file,
    // before it runs.
    if (context->printMode & ScriptContext::kPrintExec)
        context->printCommand(context->firstLineNumber + context->currentLine, line, true);
    const char* start = skipBlanks(line);
    // A blank line, or one starting with ';', returns the previous result, so it does not reset
    // the status that follows.
    if (*start == '\0' || *start == ';')
        return context->lastSucceeded != 0;

    // title is the line from its first word on, with trailing blanks trimmed. The command word
    // runs up to the first blank or tab, and the arguments start after the blanks that follow it.
    char* title = duplicateString(start);
    trimTrailingBlanks(title);
    size_t wordLength = strcspn(title, " \t");
    char* word = (char*)allocMemory(wordLength + 1);
    memcpy(word, title, wordLength);
    word[wordLength] = '\0';
    const char* arguments = skipBlanks(title + wordLength);

    bool ok = false;
    int command = findCommand(word);
    switch (command) {
    case kCommandCount:
        // A label line only reaches this point when it is run as a command.
        if (word[0] == ':')
            context->showScriptError(messageText(msgExploreNotInIf));
        else
            showFormatted(context, msgExploreUnknownCommand, word);
        break;
    case kCmdHelp: ok = showExploreHelp(context, title, arguments); break;
    case kCmdExit:
    case kCmdQuit: ok = endCommand(context, ScriptContext::kExit, arguments); break;
    case kCmdEnd: ok = endCommand(context, ScriptContext::kEnd, arguments); break;
    case kCmdReturn: ok = endCommand(context, ScriptContext::kReturn, arguments); break;
    case kCmdGoto: ok = gotoCommand(context, arguments); break;
    case kCmdPrintcmd: ok = printcmdCommand(context, arguments); break;
    case kCmdIf: ok = context->evaluateCondition(arguments); break;
    case kCmdExpr: ok = exprCommand(context, title, arguments); break;
    case kCmdEcho: ok = echoCommand(context, title, arguments); break;
    case kCmdAsfilename: ok = asFilenameCommand(context, title, arguments); break;
    case kCmdAsstring: ok = asStringCommand(context, title, arguments); break;
    case kCmdEdir: ok = listCommand(context, true, title, arguments); break;
    case kCmdSdir: ok = listCommand(context, false, title, arguments); break;
    case kCmdEcd: ok = changeDirectoryCommand(context, true, title, arguments); break;
    case kCmdScd: ok = changeDirectoryCommand(context, false, title, arguments); break;
    case kCmdMount:
    case kCmdEmount:
    case kCmdSmount: ok = mountCommand(context, command, title, arguments); break;
    case kCmdEmkdir: ok = makeDirectoryCommand(context, true, arguments); break;
    case kCmdSmkdir: ok = makeDirectoryCommand(context, false, arguments); break;
    case kCmdEcat: ok = printCommand(context, true, false, arguments); break;
    case kCmdScat: ok = printCommand(context, false, false, arguments); break;
    case kCmdEmore: ok = printCommand(context, true, true, arguments); break;
    case kCmdSmore: ok = printCommand(context, false, true, arguments); break;
    case kCmdDispsize: ok = dispsizeCommand(context, arguments); break;
    case kCmdEtofile: ok = context->writeToFile(true, arguments); break;
    case kCmdStofile: ok = context->writeToFile(false, arguments); break;
    case kCmdDir:
    case kCmdCd:
    case kCmdMkdir:
    case kCmdCat:
    case kCmdMore:
    case kCmdRm:
    // These cases show a hint and leave ok false.
    case kCmdCall: thinkAbout(context, word); break;
    case kCmdCp: context->showScriptError(messageText(msgExploreThinkAboutCp)); break;
    case kCmdEcp: ok = copyCommand(context, true, arguments); break;
    case kCmdScp: ok = copyCommand(context, false, arguments); break;
    case kCmdErm: ok = removeCommand(context, true, arguments); break;
    case kCmdSrm: ok = removeCommand(context, false, arguments); break;
    case kCmdOnerror: ok = onerrorCommand(context, arguments); break;
    case kCmdEcall: ok = callCommand(context, ScriptContext::kKindEcall, arguments); break;
    case kCmdScall: ok = callCommand(context, ScriptContext::kKindScall, arguments); break;
    case kCmdSet: ok = context->setOrUnsetVariable(title, true, arguments); break;
    case kCmdUnset: ok = context->setOrUnsetVariable(title, false, arguments); break;
    case kCmdLocal: ok = context->declareLocal(arguments); break;
    case kCmdShift: ok = context->shiftArguments(arguments); break;
    case kCmdShiftvar: ok = context->shiftVariableWords(title, arguments); break;
    case kCmdFunc: context->showScriptError(messageText(msgExploreNotInIf)); break;
    case kCmdFcall: ok = context->callFunction(arguments); break;
    }
    free(word);
    free(title);
    return ok;
}
