// FatExploreSetup.h -- an explore context over a FAT image made by
// mkfs.fat and filled by mtools, explored with the program's FAT driver,
// and a host fenced into a scratch directory; the user's side is scripted.
#ifndef TARVELKIT_TESTS_EXPLORE_FILES_FAT_EXPLORE_SETUP_H
#define TARVELKIT_TESTS_EXPLORE_FILES_FAT_EXPLORE_SETUP_H

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "explore/script/ExploreCommands.h"
#include "explore/script/ScriptContext.h"
#include "filesystems/fat/FAT_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/FatImages.h"
#include "support/MountTableFixture.h"
#include "support/MountedFat.h"
#include "support/ScratchHostDriver.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"

// Fixture shared by the FAT explore tests. SetUp fills a fresh image with mtools, points the host
// side of the wrapper at a ScratchHostDriver rooted in the scratch "host" directory, mounts the
// image with the program's FAT driver and builds a script context over it. TearDown undoes this in
// reverse order.
class FatExplore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetMountTable();
        // When the tools are missing, the test is skipped rather than failed, so every test of
        // this fixture is skipped.
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat or mtools missing";
        image = scratch.file("fat.img");
        // mkfs.fat's -r sets the number of root directory entries.
        ASSERT_TRUE(makeFatImage(image, 16, 32768, "-r 32"));
        mtools("mmd", "::/TREE");
        mtools("mmd", "\"::/TREE/Deep directory name\"");
        mtools("mmd", "\"::/TREE/Deep directory name/Level two\"");
        put("::/TREE/Long file name.txt", "long name text\n");
        put("::/TREE/RO.TXT", "read-only text\n");
        // RO.TXT gets the FAT read-only attribute here. The copy and removal tests rely on it for
        // their read-only questions and for the -k cases.
        mtools("mattrib", "+r ::/TREE/RO.TXT");
        // BIG.BIN holds 200000 bytes from seed 7. The copy test compares it with seeded(200000,
        // 7).
        ASSERT_TRUE(putFatFile(image, scratch.file("seed.bin"),
                               "::/TREE/Deep directory name/Level two/BIG.BIN", 200000, 7));
        put("::/README.TXT", "readme\n");
        hostRoot = scratch.file("host");
        mkdir(hostRoot.c_str(), 0700);
        host = new ScratchHostDriver(hostRoot);
        IO_Wrapper::setHostDriver(host);
        host->release();
        fat = new MountedFat(image, 16);
        ASSERT_NE(fat->get(), nullptr);
        // The scripted interface must be current before any command runs, because commands ask and
        // report through currentUserInterface.
        currentUserInterface = &ui;
        context = new ScriptContext(fat->get());
    }
    void TearDown() override
    {
        // The context is deleted before the mount because it was built over fat->get(). The mount
        // table is reset before the image's driver is deleted.
        delete context;
        currentUserInterface = nullptr;
        resetMountTable();
        delete fat;
    }

    void mtools(const std::string& tool, const std::string& arguments)
    {
        bool ok = false;
        std::string output = mtoolsRun(tool, image, arguments, &ok);
        // A failing ASSERT inside a helper only returns from the helper, so SetUp goes on after
        // it. The test is still marked failed, with the tool's output.
        ASSERT_TRUE(ok) << tool << " " << arguments << ": " << output;
    }
    void put(const std::string& name, const std::string& content)
    {
        // The content goes through a scratch temp file. mcopy -o overwrites without asking. The
        // target is quoted because FAT names here contain spaces.
        std::string path = scratch.file("put.tmp");
        std::ofstream(path, std::ios::binary) << content;
        mtools("mcopy", "-o " + path + " \"" + name + "\"");
    }
    bool run(const std::string& line) { return executeCommand(context, line.c_str()); }
    // Writes the FAT back so that the tools see what the driver did.
    void flush() { ASSERT_TRUE(fat->get()->flush()); }
    std::string hostFile(const std::string& relative)
    {
        std::ifstream in(hostRoot + "/" + relative, std::ios::binary);
        std::ostringstream bytes;
        // Reads the whole file. A missing file yields an empty string, because the stream never
        // opened.
        bytes << in.rdbuf();
        return bytes.str();
    }
    bool hostExists(const std::string& relative)
    {
        struct stat status;
        // Uses lstat, so a symbolic link counts as existing even when its target does not.
        return lstat((hostRoot + "/" + relative).c_str(), &status) == 0;
    }
    std::vector<std::string> reportLines() const { return ui.textsOf("addReportLine"); }

    ScratchDirectory scratch;
    std::string image;
    std::string hostRoot;
    ScratchHostDriver* host = nullptr;
    MountedFat* fat = nullptr;
    ScriptedUserInterface ui;
    ScriptContext* context = nullptr;
};

#endif
