// RecordedPauses.h -- a power host that keeps the pauses asked of it and
// waits for none, installed for as long as it lives.
#ifndef TARVELKIT_TESTS_WINDOWS_SUPPORT_RECORDED_PAUSES_H
#define TARVELKIT_TESTS_WINDOWS_SUPPORT_RECORDED_PAUSES_H

#include <vector>

#include "host/PowerControl.h"

class RecordedPauses : public PowerHost
{
public:
    RecordedPauses() { previous = setPowerHost(this); }
    ~RecordedPauses() override { setPowerHost(previous); }

    void syncAll() override {}
    void pauseMilliseconds(unsigned milliseconds) override { pauses.push_back(milliseconds); }
    void requestReboot() override {}

    std::vector<unsigned> pauses;

private:
    PowerHost* previous;
};

#endif
