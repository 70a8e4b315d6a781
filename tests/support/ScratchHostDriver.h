// ScratchHostDriver.h -- the program's host driver fenced into one scratch
// directory, with planned failures: tests reach real files through the
// real driver and can never touch anything else.
#ifndef TARVELKIT_TESTS_SUPPORT_SCRATCH_HOST_DRIVER_H
#define TARVELKIT_TESTS_SUPPORT_SCRATCH_HOST_DRIVER_H

#include <string>

#include "support/FaultInjectingDriver.h"

// A path that leads outside the scratch directory, by ".." or by a link
// in the directories above its last name, fails with EACCES before the
// host driver sees it. The host driver's current directory is the
// process's: it starts at the scratch directory and goes back to where it
// was when the driver goes. Made with new, ended with release().
class ScratchHostDriver : public FaultInjectingDriver
{
public:
    explicit ScratchHostDriver(const std::string& scratchDirectory);
    ~ScratchHostDriver() override;

    // The scratch directory, as the host resolved it.
    const std::string& root() const { return root_; }

protected:
    bool admitsPath(const char* path) override;

private:
    bool isInside(const std::string& hostPath) const;

    std::string root_;
    std::string startDirectory_;
};

#endif
