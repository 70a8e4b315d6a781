// TextUserInterface.cpp -- the full-screen interface's screen, windows,
// help, messages, progress and copy reports.
#include "tui/interface/TextUserInterface.h"

#include "foundation/FatalStop.h"

TextUserInterface::TextUserInterface(bool extendedScreen, bool utf8Output, bool mouseWanted, bool mouseYes)
    : UserInterface(1)
{
    clearFields();
    unexpectedCall("TextUserInterface::TextUserInterface");
}

TextUserInterface::TextUserInterface(const char* topLine, const char* bottomLine) : UserInterface(1)
{
    clearFields();
    unexpectedCall("TextUserInterface::TextUserInterface");
}

TextUserInterface::~TextUserInterface()
{
}

void TextUserInterface::clearFields()
{
    screenGroup = nullptr;
    errorText = nullptr;
    questionTitle = nullptr;
    questionText = nullptr;
    listWindow = nullptr;
    informationWait = false;
    informationWindow = nullptr;
    progressWindow = nullptr;
    for (T_FileChoiceLevel& level : fileChoices) {
        level.group = nullptr;
        level.chooser = nullptr;
        level.returned = false;
        level.mount = nullptr;
        level.makeDirectory = nullptr;
        level.viewFile = nullptr;
        level.informationList = nullptr;
        level.optionCount = 0;
        level.optionBoxes = nullptr;
    }
    directoryWindow = nullptr;
    fileReportWindow = nullptr;
    numberMinimum = 0;
    numberMaximum = 0;
    lineWindow = nullptr;
    textWindow = nullptr;
    describedWindow = nullptr;
    describedTable = nullptr;
}

void TextUserInterface::showWindow(ObjetEcran* window)
{
    unexpectedCall("TextUserInterface::showWindow");
}

void TextUserInterface::removeWindow(ObjetEcran* window)
{
    unexpectedCall("TextUserInterface::removeWindow");
}

ZoneEcran TextUserInterface::getScreenArea()
{
    unexpectedCall("TextUserInterface::getScreenArea");
}

void TextUserInterface::openErrorMessage(const char* text)
{
    unexpectedCall("TextUserInterface::openErrorMessage");
}

void TextUserInterface::waitErrorMessage()
{
    unexpectedCall("TextUserInterface::waitErrorMessage");
}

void TextUserInterface::closeErrorMessage()
{
    unexpectedCall("TextUserInterface::closeErrorMessage");
}

void TextUserInterface::openQuestion(const char* title, const char* text, const char* helpText)
{
    unexpectedCall("TextUserInterface::openQuestion");
}

bool TextUserInterface::getAnswer(bool defaultAnswer)
{
    unexpectedCall("TextUserInterface::getAnswer");
}

void TextUserInterface::closeQuestion()
{
    unexpectedCall("TextUserInterface::closeQuestion");
}

void TextUserInterface::openInformation(const char* title, const char* text, bool wait, const char* helpText)
{
    unexpectedCall("TextUserInterface::openInformation");
}

void TextUserInterface::waitInformation()
{
    unexpectedCall("TextUserInterface::waitInformation");
}

void TextUserInterface::closeInformation()
{
    unexpectedCall("TextUserInterface::closeInformation");
}

void TextUserInterface::showHelp(const char* helpText)
{
    unexpectedCall("TextUserInterface::showHelp");
}

void TextUserInterface::openProgress(const char* title, Flux* source, Flux* destination, bool measureSource)
{
    unexpectedCall("TextUserInterface::openProgress");
}

void TextUserInterface::updateProgress()
{
    unexpectedCall("TextUserInterface::updateProgress");
}

void TextUserInterface::addProgressLine(const char* text)
{
    unexpectedCall("TextUserInterface::addProgressLine");
}

void TextUserInterface::restartProgress(bool source)
{
    unexpectedCall("TextUserInterface::restartProgress");
}

void TextUserInterface::closeProgress(bool waitForUser)
{
    unexpectedCall("TextUserInterface::closeProgress");
}

void TextUserInterface::pauseProgressTimer()
{
    unexpectedCall("TextUserInterface::pauseProgressTimer");
}

void TextUserInterface::resumeProgressTimer()
{
    unexpectedCall("TextUserInterface::resumeProgressTimer");
}

bool TextUserInterface::isEscapePressed()
{
    unexpectedCall("TextUserInterface::isEscapePressed");
}

void TextUserInterface::openFileReport(bool copy, bool verbose, bool paged)
{
    unexpectedCall("TextUserInterface::openFileReport");
}

void TextUserInterface::reportFile(const char* source, const char* destination)
{
    unexpectedCall("TextUserInterface::reportFile");
}

void TextUserInterface::startFileProgress(uint64_t size)
{
    unexpectedCall("TextUserInterface::startFileProgress");
}

void TextUserInterface::updateFileProgress(uint64_t bytes)
{
    unexpectedCall("TextUserInterface::updateFileProgress");
}

void TextUserInterface::addFilesToDo(size_t count)
{
    unexpectedCall("TextUserInterface::addFilesToDo");
}

void TextUserInterface::addDirectoryToDo()
{
    unexpectedCall("TextUserInterface::addDirectoryToDo");
}

void TextUserInterface::addFileDone()
{
    unexpectedCall("TextUserInterface::addFileDone");
}

void TextUserInterface::addDirectoryDone()
{
    unexpectedCall("TextUserInterface::addDirectoryDone");
}

bool TextUserInterface::addReportLine(const char* text)
{
    unexpectedCall("TextUserInterface::addReportLine");
}

void TextUserInterface::closeFileReport(bool completed)
{
    unexpectedCall("TextUserInterface::closeFileReport");
}

void TextUserInterface::setDisplaySize(const char* columns, const char* lines)
{
    unexpectedCall("TextUserInterface::setDisplaySize");
}

int TextUserInterface::explore(ScriptContext* context)
{
    unexpectedCall("TextUserInterface::explore");
}

void TextUserInterface::ringBell()
{
    unexpectedCall("TextUserInterface::ringBell");
}
