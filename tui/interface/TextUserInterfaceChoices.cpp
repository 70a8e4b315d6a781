// TextUserInterfaceChoices.cpp -- the full-screen choices and inputs: lists,
// tables, directories, numbers, strings, texts and the driver information.
#include "tui/interface/TextUserInterface.h"

#include "foundation/FatalStop.h"

// Each choice and input here comes as an open, get and close triple. Each of the three passes its
// own qualified name to unexpectedCall, so the name tells which step was reached; no parameter is
// read.
void TextUserInterface::openListChoice(const char* title, const char* text, const StringArray& lines, bool cancelAllowed, bool backAllowed, const char* helpText)
{
    unexpectedCall("TextUserInterface::openListChoice");
}

// The cancelled and back outputs are left unwritten.
long TextUserInterface::getListChoice(bool* cancelled, bool* back)
{
    unexpectedCall("TextUserInterface::getListChoice");
}

void TextUserInterface::closeListChoice()
{
    unexpectedCall("TextUserInterface::closeListChoice");
}

// The column widths, column titles and rows are not read.
void TextUserInterface::openDescribedChoice(const char* title, const char* text, const BasicArray<unsigned int, unsigned int const>& columnWidths, const StringArray& columnTitles, const BasicArray<StringArray*, StringArray* const>& rows, bool backAllowed, const char* helpText)
{
    unexpectedCall("TextUserInterface::openDescribedChoice");
}

long TextUserInterface::getDescribedChoice(bool* cancelled, bool* back)
{
    unexpectedCall("TextUserInterface::getDescribedChoice");
}

void TextUserInterface::closeDescribedChoice()
{
    unexpectedCall("TextUserInterface::closeDescribedChoice");
}

bool TextUserInterface::openDirectoryChoice(const char* title, const char* text, IO_Driver* driver, const char* initialPath, const char* helpText)
{
    unexpectedCall("TextUserInterface::openDirectoryChoice");
}

// stopWhenCancelled is not read; the name passed is getDirectoryChoice's own.
char* TextUserInterface::getDirectoryChoice(bool stopWhenCancelled)
{
    unexpectedCall("TextUserInterface::getDirectoryChoice");
}

void TextUserInterface::closeDirectoryChoice()
{
    unexpectedCall("TextUserInterface::closeDirectoryChoice");
}

void TextUserInterface::openNumberInput(const char* title, const char* text, uint64_t minimum, uint64_t maximum, const uint64_t* defaultValue, const StringArray* exampleLines, const StringArray* exampleValues, const char* helpText)
{
    unexpectedCall("TextUserInterface::openNumberInput");
}

// The cancelled output is left unwritten.
uint64_t TextUserInterface::getNumberInput(bool* cancelled)
{
    unexpectedCall("TextUserInterface::getNumberInput");
}

void TextUserInterface::closeNumberInput()
{
    unexpectedCall("TextUserInterface::closeNumberInput");
}

void TextUserInterface::openStringInput(const char* title, const char* text, const char* helpText)
{
    unexpectedCall("TextUserInterface::openStringInput");
}

// Like getDirectoryChoice, it ignores stopWhenCancelled and passes its own name.
const char* TextUserInterface::getStringInput(bool stopWhenCancelled)
{
    unexpectedCall("TextUserInterface::getStringInput");
}

void TextUserInterface::closeStringInput()
{
    unexpectedCall("TextUserInterface::closeStringInput");
}

void TextUserInterface::openTextInput(const char* title, const char* text, const char* question, bool fullScreenFlag, const char* helpText)
{
    unexpectedCall("TextUserInterface::openTextInput");
}

// Neither stopWhenCancelled nor the answer output is used.
char* TextUserInterface::getTextInput(bool stopWhenCancelled, bool* answer)
{
    unexpectedCall("TextUserInterface::getTextInput");
}

void TextUserInterface::closeTextInput()
{
    unexpectedCall("TextUserInterface::closeTextInput");
}

// showText stands alone, with no open or close of its own, and passes its name the same way.
bool TextUserInterface::showText(const char* title, const char* text, bool paged, bool escapeAllowed)
{
    unexpectedCall("TextUserInterface::showText");
}

void TextUserInterface::openDriverInformation(const char* text, const StringArray& files)
{
    unexpectedCall("TextUserInterface::openDriverInformation");
}

// getStopSimulating passes its own name, as the driver information's open and close do.
bool TextUserInterface::getStopSimulating()
{
    unexpectedCall("TextUserInterface::getStopSimulating");
}

void TextUserInterface::closeDriverInformation()
{
    unexpectedCall("TextUserInterface::closeDriverInformation");
}

// askYesNoAll ignores its text and passes only its qualified name.
int TextUserInterface::askYesNoAll(const char* text)
{
    unexpectedCall("TextUserInterface::askYesNoAll");
}
