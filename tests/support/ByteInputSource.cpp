// ByteInputSource.cpp -- given bytes as keyboard input.
#include "support/ByteInputSource.h"

void ByteInputSource::add(const std::string& bytes)
{
    for (unsigned char c : bytes)
        codes_.push_back(Code{ kReadCharacter, c });
}

void ByteInputSource::addKeyCode(int32_t code)
{
    codes_.push_back(Code{ kReadKeyCode, code });
}

void ByteInputSource::addWideCharacter(int32_t character)
{
    codes_.push_back(Code{ kReadCharacter, character });
}

// Without wide input the status is the code itself.
int32_t ByteInputSource::readCode(bool wide, int32_t* code)
{
    if (codes_.empty()) {
        *code = kReadNothing;
        return kReadNothing;
    }
    Code next = codes_.front();
    codes_.pop_front();
    *code = next.code;
    return wide ? next.status : next.code;
}

bool ByteInputSource::giveBack(int32_t code)
{
    codes_.push_front(Code{ code > 255 ? kReadKeyCode : kReadCharacter, code });
    return true;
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
