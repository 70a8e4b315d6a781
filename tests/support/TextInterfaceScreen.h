// TextInterfaceScreen.h -- the full-screen interface over the toolkit tests'
// memory screen and given key bytes: the memory screen stands for a
// terminal of its size. The interface is published as the current one
// while a test runs and deleted after it.
#ifndef TARVELKIT_TESTS_SUPPORT_TEXT_INTERFACE_SCREEN_H
#define TARVELKIT_TESTS_SUPPORT_TEXT_INTERFACE_SCREEN_H

#include "support/ToolkitScreen.h"
#include "interface/TextUserInterface.h"

class TextInterfaceScreenTest : public ToolkitScreenTest
{
protected:
    // A terminal of columns x lines; extended interfaces follow its size,
    // the others keep 80 x 25 (24 lines on a 24-line terminal).
    TextInterfaceScreenTest(int columns = 80, int lines = 25, bool extended = false)
        : ToolkitScreenTest(columns, lines), extended_(extended)
    {
    }

    void SetUp() override
    {
        ToolkitScreenTest::SetUp();
        formerInterface_ = currentUserInterface;
        ui_ = makeInterface(extended_);
        currentUserInterface = ui_;
    }
    void TearDown() override
    {
        currentUserInterface = formerInterface_;
        delete ui_;
        ui_ = nullptr;
        ToolkitScreenTest::TearDown();
    }

    // A test may build a derived interface that records what it does.
    virtual TextUserInterface* makeInterface(bool extended)
    {
        return new TextUserInterface(extended, false, false, false);
    }

    TextUserInterface* ui_ = nullptr;

private:
    bool extended_;
    UserInterface* formerInterface_ = nullptr;
};

#endif
