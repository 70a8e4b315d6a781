// ByteInputSource.h -- an input source that gives given bytes, one code per
// read, as a terminal in raw mode would, and no mouse, no modifiers. Pauses
// between codes and a watcher serve tests of modal loops.
#ifndef TARVELKIT_TESTS_SUPPORT_BYTE_INPUT_SOURCE_H
#define TARVELKIT_TESTS_SUPPORT_BYTE_INPUT_SOURCE_H

#include <deque>
#include <functional>
#include <string>

#include "tui/screen/InputSource.h"

class ByteInputSource : public InputSource
{
public:
    // Queues bytes, a key code of the terminal library, or (read with wide
    // input) a wide character. Escape with a letter, a digit or Tab is that
    // Alt key in every build, as a terminal sends it.
    void add(const std::string& bytes);
    void addKeyCode(int32_t code);
    void addWideCharacter(int32_t character);
    // Alt with a letter as the keyboard gives it: Escape and the letter from
    // a terminal, the hot-key code of the letter from the console.
    void addAltKey(char letter);
    // The next read finds nothing: an Escape before it stands alone
    // instead of starting a sequence.
    void addPause();
    // The Escape key alone: Escape and a pause from a terminal; the
    // console's Escape is one key, with nothing to end.
    void addLoneEscape();
    // Called before each code is handed out, with the number handed out
    // so far: a test sees the screen as a modal loop left it.
    void watch(std::function<void(int)> watcher) { watcher_ = watcher; }
    // Makes the input end once the queue is empty.
    void end() { ended_ = true; }
    bool empty() const { return codes_.empty(); }

    int32_t readCode(bool wide, int32_t* code) override;
    bool giveBack(bool wide, int32_t status, int32_t code) override;
    bool awaitCode(int milliseconds) override;
    bool readMouseReport(T_MouseReport* report) override;
    bool keyboardModifiers(int32_t* modifiers) override;
    bool inputEnded() override;

private:
    struct Code { int32_t status; int32_t code; };
    std::deque<Code> codes_;
    std::function<void(int)> watcher_;
    int handedOut_ = 0;
    bool ended_ = false;
    // The last read met a pause: nothing comes within any wait after it.
    bool paused_ = false;
};

#endif
