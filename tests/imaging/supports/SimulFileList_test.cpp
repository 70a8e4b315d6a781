// Tests of the file list handed to the resident driver: its two limits
// stop the program (in a forked child) with their texts.
#include "imaging/supports/SimulFileList.h"

#include <gtest/gtest.h>
#include <string>

#include "support/ChildProcess.h"

namespace {

// Each case runs in a forked child because a name over the limit stops the whole process. The
// child prints "added 1" only when the list holds one entry whose name has equal text at a
// different address (a copy, not the caller's buffer) and whose offset and size are those passed.
TEST(SimulFileList, NameLengthLimit)
{
    // The boundary is tested from both sides: 1011 characters is the longest name accepted and
    // 1012 the shortest refused.
    static const struct {
        size_t length;
        bool stops;
    } cases[] = {
        { 1, false },
        { 1011, false },
        { 1012, true },
        { 4000, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ChildResult result = runInChild([&] {
            std::string name(c.length, 'n');
            Simul::addFile(124, 4096, name.c_str());
            // The pointer comparison matters because name is destroyed when the lambda returns, so
            // a stored pointer to it would dangle.
            bool kept = Simul::fileList.getSize() == 1 && Simul::fileList[0].name != name.c_str()
                        && name == Simul::fileList[0].name && Simul::fileList[0].dataOffset == 124
                        && Simul::fileList[0].dataSize == 4096;
            printf("added %d\n", kept ? 1 : 0);
        });
        if (c.stops) {
            EXPECT_TRUE(result.exitedWith(1)) << describe(result);
            EXPECT_NE(std::string::npos,
                      result.out.find("Filename cannot be more than 1011 characters long when using driver."))
                << describe(result);
            // With no "added" line at all, the stop happened inside addFile, before the list was
            // checked.
            EXPECT_EQ(std::string::npos, result.out.find("added")) << describe(result);
        } else {
            EXPECT_TRUE(result.exitedWith(0)) << describe(result);
            EXPECT_NE(std::string::npos, result.out.find("added 1")) << describe(result);
        }
    }
}

// 255 calls are all accepted, while the 256th stops the child with status 1.
TEST(SimulFileList, FileCountLimit)
{
    static const struct {
        unsigned files;
        bool stops;
    } cases[] = {
        { 255, false },
        { 256, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        ChildResult result = runInChild([&] {
            for (unsigned i = 0; i < c.files; ++i)
                Simul::addFile(104, i, ("set." + std::to_string(i)).c_str());
            // "last set.254" shows that the 255th name (i = 254) went to the end of the list, so
            // the calls kept their order.
            printf("files %u last %s\n", (unsigned)Simul::fileList.getSize(),
                   Simul::fileList[Simul::fileList.getSize() - 1].name);
        });
        if (c.stops) {
            EXPECT_TRUE(result.exitedWith(1)) << describe(result);
            EXPECT_NE(std::string::npos,
                      result.out.find("More than 255 files cannot be used when initializing driver."))
                << describe(result);
        } else {
            EXPECT_TRUE(result.exitedWith(0)) << describe(result);
            EXPECT_NE(std::string::npos, result.out.find("files 255 last set.254")) << describe(result);
        }
    }
}

}  // namespace
