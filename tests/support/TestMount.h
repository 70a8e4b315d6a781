// TestMount.h -- mounts a test makes on a mount point of its scratch
// directory, undone when the object goes, whichever way the test leaves.
// A killed test's mounts are undone by the suite's clean-up fixture
// (HostLeftovers.h), which knows them by their mount point.
#ifndef TARVELKIT_TESTS_SUPPORT_TEST_MOUNT_H
#define TARVELKIT_TESTS_SUPPORT_TEST_MOUNT_H

#include <string>

class TestMount
{
public:
    // The mount point must lie under the suite's temporary root; another
    // one is refused by every mount below.
    explicit TestMount(const std::string& point);
    ~TestMount();
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    // Runs "mount <arguments> <point>" (a remount among the options stacks
    // nothing); true when it worked.
    bool mount(const std::string& arguments);
    // Unmounts what this object mounted, the latest first.
    void unmount();

private:
    std::string point_;
    bool allowed_;
    int layers_;
};

#endif
