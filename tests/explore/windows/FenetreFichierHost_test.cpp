// The file chooser over a real host directory of the Linux machine.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChooserScreenTest.h"
#include "explore/windows/FenetreFichier.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/SimpleListe.h"

namespace {

// Each list is compared as its items in display order.
typedef std::vector<std::string> Names;

class FenetreFichierHost : public ChooserScreenTest
{
};

TEST_F(FenetreFichierHost, RealHostDirectoriesListDotDotButNeverDot)
{
    ScratchDirectory scratch;
    // The shell builds top/inner and top/data.img inside the scratch directory; the test stops if
    // that fails, because nothing below could be listed.
    ASSERT_EQ(runCommand("mkdir -p '" + scratch.file("top/inner") + "' && echo x > '" +
                         scratch.file("top/data.img") + "'"),
              0);
    hostSystem.addMount("/", "/dev/fake-root");
    ScratchHostDriver* host = new ScratchHostDriver(scratch.path());
    IO_Wrapper::setHostDriver(host);
    std::string top = host->root() + "/top";

    bool failed = true;
    // With a null driver, the window lists through the host driver installed just above. `failed`
    // starts true, so the check below proves that the constructor cleared it.
    FenetreFichier window(&failed, "Open", top.c_str(), nullptr, false, false, false, false, nullptr);
    EXPECT_FALSE(failed);
    // On a real directory, ".." comes first and "." is never listed.
    EXPECT_EQ(itemsOf(window.getDirectoryList()), (Names{ "..", "inner" }));
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "data.img" }));
    EXPECT_STREQ(window.getDirectoryLine()->getText(), top.c_str());
    // The mount table is reset before the host driver is released.
    resetMountTable();
    host->release();
}

}  // namespace
