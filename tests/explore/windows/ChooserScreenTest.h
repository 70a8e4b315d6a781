// ChooserScreenTest.h -- the fixture of the tree and chooser tests: the
// memory screen with counted pauses, in-memory drivers released at the end,
// and the mount table emptied before and after; and the paths in the form
// of the build: the host's drive and separator, the mount names.
#ifndef TARVELKIT_TESTS_EXPLORE_WINDOWS_CHOOSER_SCREEN_TEST_H
#define TARVELKIT_TESTS_EXPLORE_WINDOWS_CHOOSER_SCREEN_TEST_H

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "explore/windows/DirTree.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "support/FakeHostPaths.h"
#include "support/FaultInjectingDriver.h"
#include "support/MemoryDriver.h"
#include "support/MountTableFixture.h"
#include "support/ToolkitScreen.h"
#include "tui/widgets/SimpleListe.h"

// The host's root as the roots list shows it: the drive name, or "/".
#ifdef _WIN32
const char kHostRoot[] = "C:";
#else
const char kHostRoot[] = "/";
#endif

// A host path given in the Linux form ("/home/u") in the build's form
// ("C:\home\u" on Windows).
inline std::string hostPath(const std::string& linuxForm)
{
#ifdef _WIN32
    std::string path = kHostRoot + linuxForm;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
#else
    return linuxForm;
#endif
}

// The mount name of a mounted driver ("//0", "0:"), and a path under it:
// a mounted filesystem's names are separated by '/' in every build.
inline std::string mountRoot(unsigned number)
{
#ifdef _WIN32
    return std::to_string(number) + ":";
#else
    return "//" + std::to_string(number);
#endif
}
inline std::string mountPath(unsigned number, const std::string& path)
{
    return mountRoot(number) + path;
}

// The item texts of a list or a tree, and the path of a tree's current
// item ("(null)" for none).
inline std::vector<std::string> itemsOf(const SimpleListe& list)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < list.getItemCount(); ++i)
        texts.push_back(list.getItem(i));
    return texts;
}
inline std::vector<std::string> itemsOf(const SimpleListe* list)
{
    return itemsOf(*list);
}
inline std::string currentPath(DirTree& tree)
{
    char* path = tree.getCurrentPath();
    std::string text = path != nullptr ? path : "(null)";
    free(path);
    return text;
}

class ChooserScreenTest : public PacedToolkitScreenTest
{
protected:
    // Without directory identifiers, so the tree walks by path.
    static const unsigned kCaseSensitive = 0xFFFFFFFFu & ~(unsigned)(kCapDirectoryIdentifiers | kCapNoCase);
    static const unsigned kCaseIgnoring = kCaseSensitive | kCapNoCase;

    void SetUp() override
    {
        PacedToolkitScreenTest::SetUp();
        resetMountTable();
    }
    void TearDown() override
    {
        resetMountTable();
        for (IO_Driver* driver : drivers_)
            driver->release();
        drivers_.clear();
        PacedToolkitScreenTest::TearDown();
    }

    MemoryDriver* makeDriver(unsigned capabilities, int kind = kDriverFat32)
    {
        return keep(new MemoryDriver(kind, capabilities));
    }

    // A host of kind 0 with its root as its one mount directory (drive
    // C:, standing at its root, on Windows), recorded in the mount table.
    MemoryDriver* makeHost()
    {
        MemoryDriver* host = makeDriver(kCaseSensitive & kCapHost, kDriverHost);
#ifdef _WIN32
        hostSystem.addMount(kHostRoot, kHostRoot);
        host->setDriveName(kHostRoot);
        host->setCurrentDirectoryText(hostPath("/").c_str());
#else
        hostSystem.addMount(kHostRoot, "/dev/fake-root");
#endif
        IO_Wrapper::setHostDriver(host);
        return host;
    }

    // A wrapper that plans faults over driver (one more use of it).
    FaultInjectingDriver* withFaults(IO_Driver* driver)
    {
        return keep(new FaultInjectingDriver(driver->acquire()));
    }

    // Takes over the one use of a driver made by the test.
    template <typename T>
    T* keep(T* driver)
    {
        drivers_.push_back(driver);
        return driver;
    }

    FakeHostPaths hostSystem;

private:
    std::vector<IO_Driver*> drivers_;
};

#endif
