// LocalOffset.h -- the program's local-time offset set for the time of a
// test, and the previous one given back.
#ifndef TARVELKIT_TESTS_SUPPORT_LOCAL_OFFSET_H
#define TARVELKIT_TESTS_SUPPORT_LOCAL_OFFSET_H

#include <cstdint>

#include "foundation/Clock.h"

class LocalOffset
{
public:
    explicit LocalOffset(int32_t seconds) : saved_(getLocalTimeOffset()) { setLocalTimeOffset(seconds); }
    ~LocalOffset() { setLocalTimeOffset(saved_); }
    LocalOffset(const LocalOffset&) = delete;
    LocalOffset& operator=(const LocalOffset&) = delete;

private:
    int32_t saved_;
};

#endif
