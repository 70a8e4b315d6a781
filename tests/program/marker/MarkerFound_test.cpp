// A drive marker once found: the first file of a backup set names the set,
// any other file is read as options; a header with a bad CRC counts as a
// backup only with -nocrc and the user's consent.
#include "program/marker/MarkerSearch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/StandardDriver.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "program/options/OptionsFull.h"
#include "support/ChildProcess.h"
#include "support/ProgramRunner.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// In a child: the options of "-r" (and -nocrc when asked), the answers
// queued, then checkFoundBackupFile on path; prints its answer and the
// compression level the options hold.
ChildResult check(const std::string& path, bool noCrc, const std::vector<bool>& answers)
{
    return runInChild([&] {
        registerStandardDriver();
        DriverManager::install();
        IO_Wrapper::initialise();
        IO_Driver* host = DriverManager::getHostDriver();
        IO_Wrapper::setHostDriver(host);
        host->release();
        OptionsFull* options = new OptionsFull(testSetup());
        currentOptions = options;
        char program[] = "tarvelkt", term[] = "-term", no[] = "no", cui[] = "-cui", r[] = "-r",
             nocrc[] = "-nocrc";
        char* argv[] = { program, term, no, cui, r, nocrc, nullptr };
        options->parseCommandLine(noCrc ? 6 : 5, argv);
        static ScriptedUserInterface ui;
        ui.echoTo(1);
        currentUserInterface = &ui;
        for (bool answer : answers)
            ui.queueAnswer(answer);
        IO_File* file = IO_Wrapper::openFile(path.c_str(), kOpenRead, nullptr, nullptr);
        bool backup = checkFoundBackupFile("/MARK.FIL", path.c_str(), &file);
        printf("[backup %d closed %d level %d]\n", backup ? 1 : 0, file == nullptr ? 1 : 0,
               options->getSettings().compressionLevel);
        fflush(stdout);
    });
}

}  // namespace

TEST(MarkerFound, BackupOrOptionsByTheHeader)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string image = scratch.file("disk.img");
    ASSERT_EQ(runCommand("dd if=/dev/urandom of='" + image + "' bs=64k count=4 status=none"), 0);
    std::string save = scratch.file("save.opt");
    std::ofstream(save) << "raw_file=" << image << "\nfilesystem=no\nfile=" << scratch.file("bk.000")
                        << "\nquit=yes\n";
    ProgramRun saved = runBatch({ "-s", "-f", save });
    ASSERT_EQ(saved.status, 0) << saved.output;
    std::string damaged = scratch.file("bad.000");
    ASSERT_EQ(runCommand("cp '" + scratch.file("bk.000") + "' '" + damaged +
                         "' && printf '\\377' | dd of='" + damaged +
                         "' bs=1 seek=9 conv=notrunc status=none"),
              0);
    std::string text = scratch.file("MARK.FIL");
    std::ofstream(text) << "def_level=8\n";

    static const struct
    {
        const char* file;
        bool noCrc;
        std::vector<bool> answers;
        int status;
        const char* result;   // null: the run stops on the options
    } cases[] = {
        { "bk.000", false, {}, 0, "[backup 1 closed 1" },
        { "MARK.FIL", false, {}, 0, "[backup 0 closed 1 level 8]" },
        { "bad.000", true, { true }, 0, "[backup 1 closed 1" },
        // Refused, or without -nocrc: read as options, which it is not.
        { "bad.000", true, { false }, 1, nullptr },
        { "bad.000", false, {}, 1, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.noCrc ? " -nocrc" : ""));
        ChildResult run = check(scratch.file(c.file), c.noCrc, c.answers);
        EXPECT_TRUE(run.exitedWith(c.status)) << describe(run);
        if (c.result != nullptr)
            EXPECT_TRUE(contains(run.out, c.result)) << run.out;
        else
            EXPECT_FALSE(contains(run.out, "[backup")) << run.out;
        EXPECT_EQ(contains(run.out, "but it has an invalid header CRC."), c.noCrc) << run.out;
    }
}
