// ScriptLineRunner.cpp -- how the lines of a context are kept and run:
// function definitions, labels, variable replacement, the error policy,
// and how a finished call hands its end state to its caller.
#include "explore/script/ScriptContext.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/ExploreCommands.h"
#include "explore/script/ExploreMessages.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/VariableExpansion.h"

namespace {

// A copy of text without its leading and trailing blanks and tabs.
char* trimmedCopy(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    char* copy = (char*)allocMemory(length + 1);
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Whether text is the word followed by the end, a blank or a tab.
bool beginsWithWord(const char* text, const char* word)
{
    size_t length = strlen(word);
    return strncmp(text, word, length) == 0
           && (text[length] == '\0' || text[length] == ' ' || text[length] == '\t');
}

void showFormatted(ScriptContext* context, ExploreMessage id, const char* argument)
{
    char* text = formatAllocated(messageText(id), argument);
    context->showScriptError(text);
    free(text);
}

}  // namespace

bool ScriptContext::executeLine(const char* text)
{
    lines.add(text);
    bool result = runLines(lines.getSize() - 1);
    // Lines are kept only where a goto may come back to them.
    if (labelLines.getSize() == 0) {
        firstLineNumber += lines.getSize();
        lines.removeAll();
        currentLine = 0;
    }
    return result;
}

// One pass per stored line. A label that a goto waits for (pendingLabel)
// makes every line up to it stored and skipped; labels and definitions are
// still recognised meanwhile, so the awaited label can arrive. A goto
// moves currentLine to its label's line, and the advance after the step
// goes on with the line after it.
bool ScriptContext::runLines(size_t first)
{
    bool result = lastSucceeded != 0;
    currentLine = first;
    while (currentLine < lines.getSize()) {
        size_t index = (size_t)currentLine;
        bool failed = lastSucceeded == 0;
        if (printMode & kPrintRead)
            printCommand(firstLineNumber + index, lines[index], false);
        char* line = trimmedCopy(lines[index]);

        if (inFunctionDefinition) {
            if (strcmp(line, "endfunc") == 0)
                inFunctionDefinition = 0;
            else
                (*functionBodies)[functionBodies->getSize() - 1]->add(line);
            lines.setAt("", index);
            failed = false;
        } else if (beginsWithWord(line, "func")) {
            StringArray words;
            parseCommandWords(words, line, 0, nullptr);
            failed = true;
            if (words.getSize() != 2) {
                showScriptError(messageText(msgExploreFuncSyntax));
            } else if (functionNames->find(words[1], 0) < functionNames->getSize()) {
                showFormatted(this, msgExploreFunctionDefined, words[1]);
            } else {
                functionNames->add(words[1]);
                functionBodies->add(new StringArray());
                functionFirstLines->add(firstLineNumber + index + 1);
                inFunctionDefinition = 1;
                lines.setAt("", index);
                failed = false;
            }
        } else if (line[0] == ':') {
            const char* name = line + 1;
            size_t label = findLabel(name);
            failed = true;
            if (*name == '\0') {
                showScriptError(messageText(msgExploreLabelEmpty));
            } else if (index + 1 == lines.getSize()) {
                // A new line: the label is defined here, once.
                if (label < labelLines.getSize()) {
                    showFormatted(this, msgExploreLabelDefined, name);
                } else {
                    labelLines.add(index);
                    if (pendingLabel != nullptr && strcmp(pendingLabel, name) == 0) {
                        free(pendingLabel);
                        pendingLabel = nullptr;
                    }
                    failed = false;
                }
            } else if (label < labelLines.getSize() && labelLines[label] == index) {
                failed = false;   // reached again by a goto backwards
            } else {
                showFormatted(this, msgExploreLabelDefined, name);
            }
        } else if (pendingLabel == nullptr) {
            bool undefined = false;
            char* expanded = expandVariables(line, variableNames, variableValues, &undefined,
                                             kExpandedTextLimit);
            if (undefined || expanded == nullptr) {
                if (expanded != nullptr)
                    showScriptError(expanded);
                else
                    showScriptError(messageText(msgExploreLineTooBig));
                failed = true;
            } else {
                failed = !executeCommand(this, expanded);
            }
            free(expanded);
        }
        free(line);

        if (currentLine < lines.getSize())
            ++currentLine;
        lastSucceeded = failed ? 0 : 1;
        result = !failed;
        if (failed && endState == kRunning)
            endState = onErrorMode;
        if (endState == kErrorGoto) {
            // The jump is taken once; the policy is continue again after it.
            onErrorMode = kRunning;
            if (onErrorLabel != nullptr) {
                size_t label = findLabel(onErrorLabel);
                if (label < labelLines.getSize()) {
                    endState = kRunning;
                    currentLine = labelLines[label] + 1;
                } else {
                    free(pendingLabel);
                    pendingLabel = onErrorLabel;
                    onErrorLabel = nullptr;
                    currentLine = lines.getSize();
                    continue;
                }
                free(onErrorLabel);
                onErrorLabel = nullptr;
            } else if (pendingLabel == nullptr) {
                endState = kRunning;
            }
        }
        if (endState != kRunning) {
            currentLine = lines.getSize();
            break;
        }
        if (currentLine < lines.getSize() && pollEscape()) {
            lastSucceeded = 0;
            result = false;
            currentLine = lines.getSize();
            break;
        }
    }
    return result;
}

char* ScriptContext::dropUnfinished()
{
    char* message = nullptr;
    if (inFunctionDefinition) {
        size_t last = functionNames->getSize() - 1;
        message = formatAllocated(messageText(msgExploreEndfuncMissing), (*functionNames)[last]);
        functionNames->remove(last);
        functionBodies->remove(last);
        functionFirstLines->remove(last);
        inFunctionDefinition = 0;
    } else if (pendingLabel != nullptr) {
        message = formatAllocated(messageText(msgExploreLabelNotFound), pendingLabel);
        free(pendingLabel);
        pendingLabel = nullptr;
    }
    return message;
}

bool ScriptContext::finishRun()
{
    bool reported = false;
    while (endState == kRunning && (inFunctionDefinition || pendingLabel != nullptr)) {
        char* message = dropUnfinished();
        showScriptError(message);
        free(message);
        reported = true;
        endState = onErrorMode;
        if (endState != kErrorGoto)
            continue;
        onErrorMode = kRunning;
        size_t label = onErrorLabel != nullptr ? findLabel(onErrorLabel) : labelLines.getSize();
        if (label >= labelLines.getSize()) {
            free(pendingLabel);
            pendingLabel = onErrorLabel;
            onErrorLabel = nullptr;
            return false;
        }
        endState = kRunning;
        free(onErrorLabel);
        onErrorLabel = nullptr;
        runLines((size_t)labelLines[label] + 1);
    }
    return !reported;
}

bool ScriptContext::propagateEndState(ScriptContext* child)
{
    bool same = child == this;
    bool failed = false;
    bool report = false;
    switch (child->endState) {
    case kRunning:
        report = child->inFunctionDefinition || child->pendingLabel != nullptr;
        endState = kRunning;
        break;
    case kEnd:
        // end in a function also ends the script that called it.
        endState = !same && child->kind != kKindFunction ? kRunning : kEnd;
        break;
    case kReturn:
        if (!same)
            endState = kRunning;
        break;
    case kExit:
        endState = kExit;
        break;
    default:
        // The error goto found no label in the call. With the policy it
        // inherited, the caller applies the same policy to the failed call
        // and looks for the label itself.
        endState = kRunning;
        failed = true;
        report = child->onErrorSet != 0;
        break;
    }
    if (report) {
        char* message = child->dropUnfinished();
        if (message != nullptr) {
            child->showScriptError(message);
            free(message);
            failed = true;
            if (child->onErrorMode == kExit)
                endState = kExit;
            else if (child->onErrorMode == kEnd && (same || child->kind == kKindFunction))
                endState = kEnd;
        }
    }
    while (child->inFunctionDefinition || child->pendingLabel != nullptr)
        free(child->dropUnfinished());
    return failed;
}

bool ScriptContext::feedLines(const StringArray& pieces)
{
    bool result = true;
    for (size_t i = 0; i < pieces.getSize(); ++i) {
        result = executeLine(pieces[i]);
        if (endState == kEnd || endState == kReturn || endState == kExit)
            break;
        if (i + 1 < pieces.getSize() && pollEscape())
            return false;
    }
    return result;
}
