// ByteInputSource.cpp -- given bytes as keyboard input.
#include "support/ByteInputSource.h"

#include <cctype>

#include "tui/screen/ScreenConstants.h"

namespace {

// The mark of a pause in the queue: no read returns it.
const int32_t kPause = -2;

}  // namespace

// The console gives Alt with a letter, a digit or Tab as one hot-key code
// where a terminal sends Escape and the key: the tests' Escape and key mean
// that Alt key in every build.
void ByteInputSource::add(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = (unsigned char)bytes[i];
#ifdef _WIN32
        unsigned char next = i + 1 < bytes.size() ? (unsigned char)bytes[i + 1] : 0;
        if (c == 27 && next < 128 && (isalnum(next) || next == '\t')) {
            if (next == '\t')
                addKeyCode(kKeyAltTab);
            else
                addAltKey((char)next);
            ++i;
            continue;
        }
#endif
        codes_.push_back(Code{ kReadCharacter, c });
    }
}

void ByteInputSource::addKeyCode(int32_t code)
{
    codes_.push_back(Code{ kReadKeyCode, code });
}

void ByteInputSource::addWideCharacter(int32_t character)
{
    codes_.push_back(Code{ kReadCharacter, character });
}

void ByteInputSource::addAltKey(char letter)
{
#ifdef _WIN32
    addKeyCode(kKeyAltBase + (letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter));
#else
    add(std::string("\x1b") + letter);
#endif
}

void ByteInputSource::addPause()
{
    codes_.push_back(Code{ kReadNothing, kPause });
}

void ByteInputSource::addLoneEscape()
{
    codes_.push_back(Code{ kReadCharacter, kKeyEscape });
#ifndef _WIN32
    addPause();
#endif
}

// Without wide input the status is the code itself.
int32_t ByteInputSource::readCode(bool wide, int32_t* code)
{
    if (codes_.empty() || codes_.front().code == kPause) {
        paused_ = !codes_.empty();
        if (paused_)
            codes_.pop_front();
        *code = kReadNothing;
        return kReadNothing;
    }
    if (watcher_)
        watcher_(handedOut_);
    ++handedOut_;
    paused_ = false;
    Code next = codes_.front();
    codes_.pop_front();
    *code = next.code;
    return wide ? next.status : next.code;
}

bool ByteInputSource::giveBack(bool wide, int32_t status, int32_t code)
{
    --handedOut_;
    if (wide)
        codes_.push_front(Code{ status, code });
    else
        codes_.push_front(Code{ status > 255 ? kReadKeyCode : kReadCharacter, status });
    return true;
}

bool ByteInputSource::awaitCode(int)
{
    bool paused = paused_;
    paused_ = false;
    return !paused && !codes_.empty() && codes_.front().code != kPause;
}

bool ByteInputSource::readMouseReport(T_MouseReport*)
{
    return false;
}

bool ByteInputSource::keyboardModifiers(int32_t*)
{
    return false;
}

bool ByteInputSource::inputEnded()
{
    return ended_ && codes_.empty();
}
