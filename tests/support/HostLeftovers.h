// HostLeftovers.h -- undoes what killed test runs left on the machine: the
// loop devices over their images and the mounts in their scratch
// directories. Only what carries the suite's mark is touched: a backing
// file or a mount point under the suite's temporary root, in a scratch
// directory whose owner is gone (nobody holds its lock, TestPaths.h).
#ifndef TARVELKIT_TESTS_SUPPORT_HOST_LEFTOVERS_H
#define TARVELKIT_TESTS_SUPPORT_HOST_LEFTOVERS_H

#include <string>

// Unmounts, detaches, then removes the scratch directories of killed runs.
// Appends one line per thing undone, or per failure, to *report. Returns
// false when something could not be undone.
bool clearHostLeftovers(std::string* report);

#endif
