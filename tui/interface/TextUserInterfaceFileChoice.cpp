// TextUserInterfaceFileChoice.cpp -- the full-screen file choice, nested two
// levels deep, with its side windows, and the mount message.
#include "tui/interface/TextUserInterface.h"

#include "foundation/FatalStop.h"

// None of the fourteen parameters, the three callbacks included, is read; the method passes only
// its qualified name to unexpectedCall.
int TextUserInterface::openFileChoice(const char* title, IO_Driver* driver, const StringArray* roots, const char* informationText, const char* rootsText, const char* initialName, int questionCount, const char* const* questionTexts, bool* const* optionStates, const char* const* questionHelpTexts, MountCallback mount, MakeDirectoryCallback makeDirectory, ViewFileCallback viewFile, const char* helpText)
{
    unexpectedCall("TextUserInterface::openFileChoice");
}

// The answers array and the confirmation text are not touched.
char* TextUserInterface::getFileChoice(bool* answers, bool stopWhenCancelled, const char* confirmationText)
{
    unexpectedCall("TextUserInterface::getFileChoice");
}

void TextUserInterface::closeFileChoice()
{
    unexpectedCall("TextUserInterface::closeFileChoice");
}

// showMountResult passes its own name to unexpectedCall; the path, the information line and the
// flags go unread.
void TextUserInterface::showMountResult(const char* mountPath, const char* informationLine, bool writable, bool mayChangeSizes, bool mayCreateFiles)
{
    unexpectedCall("TextUserInterface::showMountResult");
}
