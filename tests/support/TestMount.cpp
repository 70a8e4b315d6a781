// TestMount.cpp -- a test's own mounts.
#include "support/TestMount.h"

#include <cstdlib>
#include <sys/mount.h>

#include "support/CommandOutput.h"
#include "support/TestPaths.h"

// Both paths go through realpath so that links and ".." cannot carry a mount outside. The point is
// allowed only when its real path starts with the real root followed by "/", so the root itself
// and a sibling such as "tarvelkit-tests2" are refused. When either realpath fails, the point
// stays refused and keeps the given spelling.
TestMount::TestMount(const std::string& point) : point_(point), allowed_(false), layers_(0)
{
    char* root = realpath(suiteRoot().c_str(), nullptr);
    char* real = realpath(point.c_str(), nullptr);
    if (root != nullptr && real != nullptr) {
        std::string under = std::string(root) + "/";
        allowed_ = std::string(real).compare(0, under.size(), under) == 0;
        point_ = real;
    }
    free(root);
    free(real);
}

TestMount::~TestMount()
{
    unmount();
}

bool TestMount::mount(const std::string& arguments)
{
    if (!allowed_)
        return false;
    bool mounted = runCommand("mount " + arguments + " " + shellQuote(point_) + " >/dev/null 2>&1") == 0;
    // A remount changes an existing mount in place, so counting it would make unmount call umount2
    // once more than there are mounts.
    if (mounted && arguments.find("remount") == std::string::npos)
        ++layers_;
    return mounted;
}

void TestMount::unmount()
{
    // A mount still busy goes once its last user does.
    for (; layers_ > 0; --layers_)
        if (umount2(point_.c_str(), 0) != 0)
            umount2(point_.c_str(), MNT_DETACH);
}
