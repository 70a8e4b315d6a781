// ScriptVariables.cpp -- the variable table of a context: arguments of
// calls, hiding and restoring around functions, and the commands set,
// unset, local, shift and shiftvar.
#include "explore/script/ScriptContext.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/ExploreCommands.h"
#include "explore/script/ExploreMessages.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/NumberText.h"
#include "foundation/TextScan.h"

namespace {

// Upper bound for shift and shiftvar counts, the largest 32-bit unsigned value; readCount clamps
// every count to it.
const uint64_t kCountLimit = 4294967295u;

// Formats the message with its one string argument, shows it as a script error and frees the
// formatted text.
void showFormatted(ScriptContext* context, const char* format, const char* argument)
{
    char* text = formatAllocated(format, argument);
    context->showScriptError(text);
    free(text);
}

// Names that only calls may set: "#", "@" and the argument numbers.
bool isReservedName(const char* name)
{
    if (strcmp(name, "#") == 0 || strcmp(name, "@") == 0)
        return true;
    // A name is an argument number whenever parseUnsigned reports no error for it, so such names
    // are refused by set, unset and shiftvar.
    bool error = false;
    parseUnsigned(name, &error);
    return !error;
}

// Skips an option word ("-p", "--") followed by the end, a blank or a tab.
bool skipOption(const char** text, const char* option)
{
    size_t length = strlen(option);
    const char* p = *text;
    // The option matches only as a whole word: "-p name" moves text on to "name", while "-px"
    // leaves text untouched because 'x' follows the option.
    if (strncmp(p, option, length) != 0 || (p[length] != '\0' && p[length] != ' ' && p[length] != '\t'))
        return false;
    *text = skipBlanks(p + length);
    return true;
}

// An owned copy of the first length bytes of text, trailing blanks cut.
char* nameCopy(const char* text, size_t length)
{
    // The caller owns and frees the copy; the trim means "x =1" cut at '=' gives the name "x".
    char* name = (char*)allocMemory(length + 1);
    memcpy(name, text, length);
    name[length] = '\0';
    trimTrailingBlanks(name);
    return name;
}

// A count of shift or shiftvar: no text is 1; false when not a number.
bool readCount(const char* text, uint64_t* count)
{
    // No text or empty text means a count of 1.
    if (text == nullptr || *text == '\0') {
        *count = 1;
        return true;
    }
    bool error = false;
    uint64_t value = parseUnsigned(text, &error);
    // parseUnsigned failed, so the text is re-checked: if it is all digits it counts as the limit,
    // and if it holds any non-digit or no digits it is refused.
    if (error) {
        // Digits beyond 64 bits still count as a number, the largest one.
        const char* p = text;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p != '\0' || p == text)
            return false;
        value = kCountLimit;
    }
    *count = value > kCountLimit ? kCountLimit : value;
    return true;
}

// Gives the variable name for argument number n as owned text that the caller frees; 0 names the
// command word itself.
char* decimalName(uint64_t number)
{
    return formatAllocated("%llu", (unsigned long long)number);
}

}  // namespace

// Callers treat any result at or past variableNames->getSize() as "not found".
size_t ScriptContext::findVariable(const char* name) const
{
    // The sorted order breaks case-blind ties exactly, so this is exact.
    return variableNames->findSorted(name);
}

const char* ScriptContext::variableValue(const char* name) const
{
    size_t index = findVariable(name);
    // variableNames and variableValues are parallel arrays, so one index serves both.
    return index < variableNames->getSize() ? (*variableValues)[index] : nullptr;
}

void ScriptContext::setVariable(const char* name, const char* value)
{
    // An existing name has its value replaced in place, which keeps its position.
    size_t index = findVariable(name);
    if (index < variableNames->getSize()) {
        variableValues->setAt(value, index);
        return;
    }
    // New names go to their sorted position, which findSorted in findVariable relies on; both
    // arrays insert at the same index to stay aligned.
    index = variableNames->insertPosition(name);
    variableNames->insert(name, index);
    variableValues->insert(value, index);
}

void ScriptContext::removeVariable(const char* name)
{
    size_t index = findVariable(name);
    // Removing an absent name does nothing.
    if (index >= variableNames->getSize())
        return;
    variableNames->remove(index);
    variableValues->remove(index);
}

// For words "f a b" this sets 0=f, 1=a, 2=b, @="a b" and #=2; the caller's locals are first taken
// out of the table, and only a function records them to be restored.
void ScriptContext::installArguments(const StringArray& words, const StringArray& callerLocals,
                                     bool isFunction)
{
    for (size_t i = 0; i < callerLocals.getSize(); ++i) {
        const char* name = callerLocals[i];
        const char* value = variableValue(name);
        if (value == nullptr)
            continue;
        // A function shares the table: what it hides comes back at its end.
        if (isFunction) {
            hiddenNames.add(name);
            hiddenValues.add(value);
        }
        removeVariable(name);
    }
    char* joined = duplicateString("");
    for (size_t i = 0; i < words.getSize(); ++i) {
        char* name = decimalName(i);
        setVariable(name, words[i]);
        // Recording every argument name as local lets restoreHiddenVariables remove it again.
        localNames.add(name);
        free(name);
        // Word 0 is left out of "@", and a blank goes only between joined words, so there is no
        // leading blank.
        if (i > 0) {
            if (i > 1)
                appendString(&joined, " ");
            appendString(&joined, words[i]);
        }
    }
    setVariable("@", joined);
    free(joined);
    // Without this check, an empty word list would underflow the count; here "#" becomes 0 and "@"
    // is empty.
    char* count = decimalName(words.getSize() != 0 ? words.getSize() - 1 : 0);
    setVariable("#", count);
    free(count);
    localNames.add("@");
    localNames.add("#");
}

// Locals are removed before hidden values are set back, so a name that is both local and hidden
// ends with its saved value; in the other order it would be deleted.
void ScriptContext::restoreHiddenVariables()
{
    for (size_t i = 0; i < localNames.getSize(); ++i)
        removeVariable(localNames[i]);
    for (size_t i = 0; i < hiddenNames.getSize(); ++i)
        setVariable(hiddenNames[i], hiddenValues[i]);
}

bool ScriptContext::declareLocal(const char* arguments)
{
    StringArray words;
    parseCommandWords(words, arguments, 0, nullptr);
    if (words.getSize() == 0) {
        showScriptError(messageText(msgExploreLocalSyntax));
        return false;
    }
    for (size_t i = 0; i < words.getSize(); ++i) {
        // A name already local is skipped, so its first saved value is the one that gets restored.
        if (localNames.find(words[i], 0) < localNames.getSize())
            continue;
        localNames.add(words[i]);
        // The variable keeps its current value while local; one with no earlier value is simply
        // removed by restoreHiddenVariables.
        const char* value = variableValue(words[i]);
        if (value != nullptr) {
            hiddenNames.add(words[i]);
            hiddenValues.add(value);
        }
    }
    return true;
}

// The name is checked before a command runs for its value: a set refused
// for its name changes nothing, not even through the command.
bool ScriptContext::setOrUnsetVariable(const char* commandLine, bool isSet, const char* arguments)
{
    const char* text = skipBlanks(arguments);
    // "-p" asks for paged output; "--" after it ends the options, so a name beginning with '-' can
    // follow.
    bool paged = skipOption(&text, "-p");
    skipOption(&text, "--");

    if (!isSet) {
        // Unset takes all the remaining text, trailing blanks cut, as one name.
        char* name = nameCopy(text, strlen(text));
        bool ok = false;
        if (*name == '\0')
            showScriptError(messageText(msgExploreUnsetSyntax));
        else if (isReservedName(name))
            showScriptError(messageText(msgExploreSetName));
        else if (findVariable(name) >= variableNames->getSize())
            showFormatted(this, messageText(msgVariableUnknown), name);
        else {
            removeVariable(name);
            ok = true;
        }
        free(name);
        return ok;
    }

    // A bare set lists every variable as "name=value" lines, in the table's sorted order.
    if (*text == '\0') {
        char* listing = duplicateString("");
        for (size_t i = 0; i < variableNames->getSize(); ++i) {
            char* line = formatAllocated("%s=%s\n", (*variableNames)[i], (*variableValues)[i]);
            appendString(&listing, line);
            free(line);
        }
        bool ok = output(commandLine, listing, paged, false);
        free(listing);
        return ok;
    }

    const char* equal = strchr(text, '=');
    const char* less = strchr(text, '<');
    // Whichever of '=' and '<' comes first decides the form: "a=b<c" sets a to "b<c", while
    // "a<echo x=1" runs a command; with neither, the variable is only shown.
    bool valueForm = equal != nullptr && (less == nullptr || equal < less);
    bool commandForm = !valueForm && less != nullptr;
    const char* separator = valueForm ? equal : commandForm ? less : text + strlen(text);
    char* name = nameCopy(text, (size_t)(separator - text));
    bool append = false;
    size_t nameLength = strlen(name);
    // A trailing '+' on the name asks to append, so "x +=y" gives the name "x" with append set.
    if (nameLength > 0 && name[nameLength - 1] == '+') {
        append = true;
        name[nameLength - 1] = '\0';
        trimTrailingBlanks(name);
    }

    if (!valueForm && !commandForm) {
        const char* value = variableValue(name);
        bool ok = value != nullptr;
        if (ok)
            ok = output(commandLine, value, paged, true);
        else
            showFormatted(this, messageText(msgVariableUnknown), name);
        free(name);
        return ok;
    }
    if (isReservedName(name)) {
        showScriptError(messageText(msgExploreSetName));
        free(name);
        return false;
    }

    bool commandOk = true;
    char* value = nullptr;
    if (valueForm) {
        // The value is everything after '=' as written, leading blanks included.
        value = duplicateString(equal + 1);
    } else {
        // The command's output, and only it, goes into a fresh capture;
        // its errors still reach the screen.
        char* captured = duplicateString("");
        uint64_t size = 1;
        // All four output targets are saved and put back whatever the command returns, so the
        // caller's own capture or file resumes afterwards.
        char** savedText = captureText;
        uint64_t* savedSize = captureSize;
        IO_File* savedFile = outputFile;
        char** savedError = outputError;
        captureText = &captured;
        captureSize = &size;
        outputFile = nullptr;
        outputError = nullptr;
        commandOk = executeCommand(this, less + 1);
        captureText = savedText;
        captureSize = savedSize;
        outputFile = savedFile;
        outputError = savedError;
        // A capture that reached kCaptureOverflow is discarded, and the variable is left
        // unchanged.
        if (size >= kCaptureOverflow) {
            showScriptError(messageText(msgExploreOutputTooBig));
            free(captured);
            free(name);
            return false;
        }
        size_t length = strlen(captured);
        // Trailing line ends are cut, so a captured "a\nb\r\n" becomes "a\nb".
        while (length > 0 && (captured[length - 1] == '\n' || captured[length - 1] == '\r'))
            captured[--length] = '\0';
        value = captured;
    }

    bool ok = true;
    const char* old = variableValue(name);
    // Appending to a variable that does not exist acts as a plain set.
    if (append && old != nullptr) {
        // A join that would reach kExpandedTextLimit is refused, and the variable keeps its old
        // value.
        if ((uint64_t)strlen(old) + strlen(value) >= kExpandedTextLimit) {
            showScriptError(messageText(msgExploreOutputTooBig));
            ok = false;
        } else {
            char* joined = duplicateString(old);
            appendString(&joined, value);
            setVariable(name, joined);
            free(joined);
        }
    } else {
        setVariable(name, value);
    }
    free(value);
    free(name);
    // A failed command still stores its captured output, but the result is false.
    return ok && commandOk;
}

// With # = 3, arguments a b c and @="a b c", "shift 2" takes k = 2, moves c to 1, removes 2 and 3,
// sets # to 1 and cuts 4 characters from "@", leaving "c".
bool ScriptContext::shiftArguments(const char* arguments)
{
    const char* text = skipBlanks(arguments);
    uint64_t count = 0;
    if (!readCount(text, &count)) {
        showScriptError(messageText(msgExploreShiftSyntax));
        return false;
    }
    if (count == 0)
        return true;
    const char* countText = variableValue("#");
    bool error = countText == nullptr;
    uint64_t c = error ? 0 : parseUnsigned(countText, &error);
    if (error) {
        showScriptError(messageText(msgExploreShiftArgument));
        return false;
    }
    uint64_t k = count < c ? count : c;
    // Any argument variable that is absent sets missing; the shift still completes, and the error
    // is reported at the end.
    bool missing = false;
    uint64_t dropped = 0;
    for (uint64_t j = 1; j <= k; ++j) {
        char* name = decimalName(j);
        const char* value = variableValue(name);
        if (value != nullptr)
            dropped += strlen(value) + 1;
        else
            missing = true;
        free(name);
    }
    // Moving words down from j + k to j runs upward, so each source is read before it is
    // overwritten.
    for (uint64_t j = 1; j + k <= c; ++j) {
        char* to = decimalName(j);
        char* from = decimalName(j + k);
        const char* value = variableValue(from);
        if (value != nullptr) {
            char* copy = duplicateString(value);
            setVariable(to, copy);
            free(copy);
        } else {
            missing = true;
        }
        free(to);
        free(from);
    }
    // With c = 0, k is 0 and this loop runs no times, since j starts at 1.
    for (uint64_t j = c - k + 1; j <= c; ++j) {
        char* name = decimalName(j);
        if (findVariable(name) >= variableNames->getSize())
            missing = true;
        removeVariable(name);
        free(name);
    }
    char* newCount = decimalName(c - k);
    setVariable("#", newCount);
    free(newCount);
    const char* all = variableValue("@");
    if (all != nullptr) {
        size_t length = strlen(all);
        // A drop longer than "@" leaves it empty instead of reading past its end.
        char* rest = duplicateString(all + (dropped < length ? (size_t)dropped : length));
        setVariable("@", rest);
        free(rest);
    } else {
        missing = true;
    }
    if (missing) {
        showScriptError(messageText(msgExploreShiftArgument));
        return false;
    }
    return true;
}

static bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Takes the first count blank-separated words of a variable, outputs them with their inner spacing
// kept and stores the rest: "  a b  c" with count 2 outputs "a b" and leaves "c".
bool ScriptContext::shiftVariableWords(const char* commandLine, const char* arguments)
{
    StringArray words;
    parseCommandWords(words, arguments, 0, nullptr);
    uint64_t count = 1;
    if (words.getSize() < 1 || words.getSize() > 2
        || (words.getSize() == 2 && !readCount(words[1], &count))) {
        showScriptError(messageText(msgExploreShiftvarSyntax));
        return false;
    }
    const char* name = words[0];
    if (isReservedName(name)) {
        showScriptError(messageText(msgExploreSetName));
        return false;
    }
    const char* value = variableValue(name);
    if (value == nullptr) {
        showScriptError(messageText(msgExploreShiftvarUnknown));
        return false;
    }
    const char* start = value;
    while (isSpace(*start))
        ++start;
    const char* end = start;   // end of the words taken
    const char* next = start;  // where the rest begins
    // Stops early when the value runs out, so asking for more words than there are takes all of
    // them and leaves an empty rest; a count of 0 takes nothing and only strips the leading
    // blanks.
    for (uint64_t taken = 0; taken < count && *next != '\0'; ++taken) {
        end = next;
        while (*end != '\0' && !isSpace(*end))
            ++end;
        next = end;
        while (isSpace(*next))
            ++next;
    }
    size_t length = (size_t)(end - start);
    char* taken = (char*)allocMemory(length + 1);
    memcpy(taken, start, length);
    taken[length] = '\0';
    char* rest = duplicateString(next);
    bool ok = output(commandLine, taken, false, true);
    // The variable is updated even when output fails; the result reflects only the output.
    setVariable(name, rest);
    free(rest);
    free(taken);
    return ok;
}
