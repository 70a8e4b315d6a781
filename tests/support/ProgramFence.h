// ProgramFence.h -- the walls a test puts around a run of the real program:
// a private mount namespace whose /dev holds only null, zero, tty, ptmx and
// pts and the loop devices the test attached over its own images, and
// whose /sys/block and /proc/partitions show only those loop devices. The
// machine's own disks are not there to be opened.
#ifndef TARVELKIT_TESTS_SUPPORT_PROGRAM_FENCE_H
#define TARVELKIT_TESTS_SUPPORT_PROGRAM_FENCE_H

#include <string>

// True when runs can be fenced here (as root, or through a user
// namespace); else false with the reason, on one line, in *reason. Asked
// once per test process, in a throw-away child.
bool programFenceAvailable(std::string* reason);

// In a child about to exec the program: moves it into its fenced
// namespace. Returns false with the reason when any wall could not be put
// up; the caller must then not exec (a run is never unfenced).
bool enterProgramFence(std::string* reason);

// Skips the current test, with the reason, where runs cannot be fenced.
// Every test that starts the real program opens with it.
#define SKIP_UNLESS_PROGRAM_FENCED()                               \
    do {                                                           \
        std::string fenceMissing_;                                 \
        if (!programFenceAvailable(&fenceMissing_))                \
            GTEST_SKIP() << "runs not fenced here: " << fenceMissing_; \
    } while (0)

#endif
