// RawFileQuestions.cpp -- the raw-file questions and message call-back that
// the program installs, and the guard that keeps one question from
// starting inside another.
#include "imaging/supports/RawFiles.h"

#include "foundation/UserMessages.h"

RawFileQuestion askNewRawFile = nullptr;
RawFileQuestion askExistingRawFile = nullptr;
static RawFileMessageCallback rawMessageCallback = nullptr;
bool rawQuestionBusy = false;

void installRawFileQuestions(RawFileQuestion askNew, RawFileQuestion askExisting,
                             RawFileMessageCallback messageCallback)
{
    askNewRawFile = askNew;
    askExistingRawFile = askExisting;
    rawMessageCallback = messageCallback;
}

void clearRawFileQuestions()
{
    askNewRawFile = nullptr;
    askExistingRawFile = nullptr;
    rawMessageCallback = nullptr;
}

void showRawFileMessage(const char* text)
{
    if (rawMessageCallback != nullptr)
        rawMessageCallback(text);
    else
        showError(text);
}

bool rawFilesEnabled()
{
    return askNewRawFile != nullptr && askExistingRawFile != nullptr && !rawQuestionBusy;
}
