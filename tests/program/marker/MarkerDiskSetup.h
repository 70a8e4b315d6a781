// MarkerDiskSetup.h -- disk 0 of the machine over an image that sfdisk
// partitioned and mkfs.fat formatted (two FAT16 partitions), files put on
// it with mcopy, and the start of a run in a child process: drivers
// registered, options parsed from a command line, a scripted interface.
#ifndef TARVELKIT_TESTS_PROGRAM_MARKER_DISK_SETUP_H
#define TARVELKIT_TESTS_PROGRAM_MARKER_DISK_SETUP_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "filesystems/fat/FatRegistration.h"
#include "host/StandardDriver.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/FluxCreators.h"
#include "program/options/OptionsFull.h"
#include "support/ChildProcess.h"
#include "support/DiskImages.h"
#include "support/FakeDeviceCalls.h"
#include "support/FatImages.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"
#include "tests/program/options/OptionsTestSetup.h"

class MarkerDiskTest : public ::testing::Test
{
protected:
    // The first sector of each partition of the image.
    static constexpr uint64_t kFirstSectors[2] = { 2048, 34816 };
    static constexpr uint64_t kImageBytes = 64ull << 20;

    void SetUp() override
    {
        if (!haveFatTools() || findTool("sfdisk").empty())
            GTEST_SKIP() << "sfdisk, mkfs.fat or mtools missing";
        installFakeDiskLists();
        image = scratch.file("disk.img");
        ASSERT_TRUE(makeSparseImage(image, kImageBytes / 512));
        bool made = false;
        runTool("printf 'label: dos\\nstart=2048, size=32768, type=6\\n"
                "start=34816, size=32768, type=6\\n' | " + findTool("sfdisk") + " -q '" + image + "'",
                &made);
        ASSERT_TRUE(made);
        for (uint64_t first : kFirstSectors) {
            runTool("mkfs.fat -F 16 --offset " + std::to_string(first) + " '" + image + "' 16384",
                    &made);
            ASSERT_TRUE(made);
        }
        calls.mapDevice("/dev/sdzz", image);
        // The partitions have no device nodes of their own: nothing of
        // the machine is opened for them.
        calls.answers.sizeBytes = kImageBytes;
    }

    // Puts a file with content on partition 1 or 2 as name ("MARK.PAR").
    void put(int partition, const std::string& name, const std::string& content = "")
    {
        std::string local = scratch.file("put.tmp");
        writeFile(local, content);
        bool copied = false;
        runTool("mcopy -o -i '" + image + "@@" + std::to_string(kFirstSectors[partition - 1] * 512)
                    + "' '" + local + "' ::/" + name,
                &copied);
        ASSERT_TRUE(copied) << name;
    }

    static void writeFile(const std::string& path, const std::string& content)
    {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
    }

    // In a child: the start of a run with these switches ("-term no"
    // first), then body. The interface's calls are echoed to the output.
    ChildResult start(std::vector<std::string> words, const std::function<void(OptionsFull&)>& body)
    {
        return runInChild([&] {
            registerStandardDriver();
            registerFat12Driver();
            registerFat16Driver();
            registerFat32Driver();
            registerFluxBlocComplet();
            registerFluxPremiersSecteurs();
            registerFluxTablePartitions();
            DriverManager::install();
            IO_Wrapper::initialise();
            IO_Driver* host = DriverManager::getHostDriver();
            IO_Wrapper::setHostDriver(host);
            host->release();
            OptionsFull* options = new OptionsFull(testSetup());
            currentOptions = options;
            words.insert(words.begin(), { "tarvelkt", "-term", "no" });
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(&word[0]);
            argv.push_back(nullptr);
            options->parseCommandLine((int)words.size(), argv.data());
            ui.echoTo(1);
            currentUserInterface = &ui;
            body(*options);
            fflush(stdout);
        });
    }

    FakeDeviceCalls calls;
    ScratchDirectory scratch;
    ScriptedUserInterface ui;
    std::string image;
};

#endif
