// InterfaceFixture.h -- the fixture of the choice and input tests: the
// full-screen interface over the memory screen, with the help it shows and
// the errors it reports recorded; key scripts, the screens seen by each
// read, and the help level in force.
#ifndef TARVELKIT_TESTS_INTERFACE_INTERFACE_FIXTURE_H
#define TARVELKIT_TESTS_INTERFACE_INTERFACE_FIXTURE_H

#include <string>
#include <vector>

#include "support/TextInterfaceScreen.h"

// The real interface, but the help and the error boxes, which other
// windows of the interface draw, are only written down: the tests see
// what a dialog asked for and that it then ran again.
class RecordingInterface : public TextUserInterface
{
public:
    RecordingInterface() : TextUserInterface(false, false, false, false) {}

    void showHelp(const char* helpText) override { helpShown.push_back(helpText != nullptr ? helpText : "(null)"); }
    void openErrorMessage(const char* text) override { errorsShown.push_back(text); }
    void waitErrorMessage() override {}
    void closeErrorMessage() override {}

    std::vector<std::string> helpShown;
    std::vector<std::string> errorsShown;
};

class InterfaceFixture : public TextInterfaceScreenTest
{
protected:
    // Marks the Down key in a key script.
    static const char kDown = '\x1f';

    void SetUp() override
    {
        TextInterfaceScreenTest::SetUp();
        delete ui_;
        recording_ = new RecordingInterface();
        ui_ = recording_;
        currentUserInterface = ui_;
        // A loop that waits for more keys than given stops the test program
        // instead of hanging.
        input_.end();
    }

    TextUserInterface& ui() { return *ui_; }

    // Queues the bytes as typed, kDown standing for the Down key. An
    // Escape that ends the script stands alone (Alt+key otherwise).
    void type(const std::string& script)
    {
        std::string pending;
        for (char c : script) {
            if (c != kDown) {
                pending += c;
                continue;
            }
            input_.add(pending);
            pending.clear();
            input_.addKeyCode(kKeyDown);
        }
        if (!pending.empty() && pending.back() == '\x1b') {
            pending.pop_back();
            input_.add(pending);
            input_.addLoneEscape();
        } else {
            input_.add(pending);
        }
    }

    // Records the screen before each key is read, from now on.
    void recordScreens()
    {
        screens_.clear();
        input_.watch([this](int) { screens_.push_back(screenText()); });
    }
    void stopRecording() { input_.watch(nullptr); }
    size_t screensShowing(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& screen : screens_)
            if (screen.find(text) != std::string::npos)
                ++count;
        return count;
    }

    // The help text in force, "" at a level without one.
    std::string helpContext()
    {
        const char* text = ui_->currentHelpContext();
        return text != nullptr ? text : "";
    }

    const std::vector<std::string>& helpShown() const { return recording_->helpShown; }
    const std::vector<std::string>& errorsShown() const { return recording_->errorsShown; }

    std::vector<std::string> screens_;

private:
    RecordingInterface* recording_ = nullptr;
};

#endif
