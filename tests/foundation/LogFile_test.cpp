// The date and time of the log lines, the log calls made while no log is
// attached, and whole runs of log calls on a log file of a test driver.
// A log is attached once per process, so each run is a forked child.
#include "foundation/LogFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/FoundationMessages.h"
#include "foundation/MessagePair.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "support/ChildProcess.h"
#include "support/FaultInjectingDriver.h"
#include "support/MemoryDriver.h"
#include "support/ScratchHostDriver.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"

namespace {

// The log's content with every date and time replaced by <date> and <time>.
std::string withoutDates(const std::string& text)
{
    // Only the English " at " form is matched, which is enough here because every log in these
    // tests is written in English.
    static const std::regex dateTime("[0-9]{2}/[0-9]{2}/[0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(text, dateTime, "<date> at <time>");
}

// Prints the content of a file of an in-memory driver, for the parent.
void printContent(MemoryDriver* driver, const char* path)
{
    std::string content = driver->content(path);
    // The bytes are written with their exact length to stdout, where the parent reads them as the
    // child's output.
    fwrite(content.data(), 1, content.size(), stdout);
    // Flushing is needed because the child leaves with _exit, which skips flushing stdio buffers.
    fflush(stdout);
}

}  // namespace

TEST(LogDateTime, CalendarFieldsInTheLanguageOrder)
{
    static const struct {
        uint64_t seconds;
        int language;
        const char* expected;
    } cases[] = {
        { 1299333729, 0, "Start of execution on 03/05/2011 at 14:02:09." },
        { 1299333729, 1, "D\xe9" "but d'ex\xe9" "cution le 05/03/2011 \xe0 14:02:09." },
        { 946684799, 0, "Start of execution on 12/31/1999 at 23:59:59." },
        { 0, 0, "Start of execution on 01/01/1970 at 00:00:00." },
        // Too far for the calendar: the stand-ins.
        { UINT64_MAX, 0, "Start of execution on ?\?/?\?/?\??\? at ?\?:?\?:?\?." },
        { (uint64_t)INT64_MAX, 0, "Start of execution on ?\?/?\?/?\??\? at ?\?:?\?:?\?." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Index 0 gives the English format and index 1 the French one.
        languageIndex = c.language;
        // The seconds count from 1970 and are read without a time zone: 0 gives 01/01/1970 at
        // 00:00:00.
        char* line = buildDateTimeLine(messageText(msgLogStart), c.seconds);
        EXPECT_STREQ(line, c.expected);
        free(line);
    }
    // Put English back for the tests that follow in this process.
    languageIndex = 0;
}

TEST(LogFile, WithoutLogNothingHappens)
{
    // Precondition: no log is attached in the test process, because every test that attaches one
    // runs in a child.
    ASSERT_EQ(logStream, nullptr);
    // A null file attaches nothing, and every log call after it must quietly do nothing.
    openLog(nullptr);
    logText("an error");
    logWithDateTime(messageText(msgLogStart));
    logEndOfExecution(kLogSuccess);
    EXPECT_EQ(logStream, nullptr);
    EXPECT_FALSE(isLogFileOpened());
}

TEST(LogFile, FullRunGivesEveryLineWithTheDriversSeparator)
{
    static const struct {
        int driverKind;
        int endKind;
        const char* separator;
        const char* endLine;
    } cases[] = {
        { kDriverExt2, kLogSuccess, "\n", "End of execution on <date> at <time>." },
        { kDriverFat32, kLogError, "\r\n", "End of execution with error on <date> at <time>." },
        { kDriverNtfs, kLogCancelled, "\r\n", "Execution canceled by user on <date> at <time>." },
        { kDriverExt2, kLogWarning, "\n", "End of execution with warning on <date> at <time>." },
        { kDriverExt2, 7, "\n", "End of execution with error on <date> at <time>." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endLine);
        // Each case runs in a forked child because a log can be attached only once per process;
        // the child's stdout comes back in result.out.
        ChildResult result = runInChild([&] {
            ScriptedUserInterface ui;
            // showError and showProgressWarning need a current interface; their messages also
            // reach the log, as the expected lines show.
            currentUserInterface = &ui;
            MemoryDriver* driver = new MemoryDriver(c.driverKind);
            openLog(driver->openFile("/run.log", kOpenCreate, nullptr, nullptr));
            logText("Saving disk 0.");
            showError("Cannot read sector 7.");
            showProgressWarning("Swap file left out.");
            // The unknown end kind 7 produces the error end line.
            logEndOfExecution(c.endKind);
            // After the end line the log is closed, so this text must not appear in the output.
            logText("after the end");
            printContent(driver, "/run.log");
            // A count of 0 shows that ending the execution closed the log file.
            printf("|open %u|", (unsigned)driver->openFileCount());
            fflush(stdout);
            // The exit status checks that the stream is gone while isLogFileOpened still reports
            // that a log was opened.
            _exit(logStream == nullptr && isLogFileOpened() ? 0 : 1);
        });
        // The separator comes from the driver kind: "\n" for ext2 and "\r\n" for FAT32 and NTFS.
        std::string s = c.separator;
        EXPECT_EQ(withoutDates(result.out), "Start of execution on <date> at <time>." + s
                                                + "Saving disk 0." + s + "Cannot read sector 7." + s
                                                + "Swap file left out." + s + c.endLine + s + "|open 0|")
            << describe(result);
        EXPECT_TRUE(result.exitedWith(0)) << describe(result);
    }
}

TEST(LogFile, HostFileHoldsTheLinesOnDisk)
{
    // The directory belongs to the parent, so it outlives the child and can be read after it
    // exits.
    ScratchDirectory scratch;
    ChildResult result = runInChild([&] {
        ScratchHostDriver* driver = new ScratchHostDriver(scratch.path());
        openLog(driver->openFile("run.log", kOpenCreate, nullptr, nullptr));
        logText("One line.");
        logEndOfExecution(kLogSuccess);
        _exit(driver->openFileCount() == 0 ? 0 : 1);
    });
    EXPECT_TRUE(result.exitedWith(0)) << describe(result);
    // Reading in binary mode keeps the separators exactly as written.
    std::ifstream file(scratch.file("run.log"), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(withoutDates(content.str()),
              "Start of execution on <date> at <time>.\nOne line.\nEnd of execution on <date> at <time>.\n");
}

TEST(LogFile, SecondLogIsClosedAndIgnored)
{
    ChildResult result = runInChild([] {
        MemoryDriver* driver = new MemoryDriver(kDriverExt2);
        openLog(driver->openFile("/first.log", kOpenCreate, nullptr, nullptr));
        IO_File* second = driver->openFile("/second.log", kOpenCreate, nullptr, nullptr);
        // A second log is closed straight away, which is why one file remains open, and nothing is
        // ever written to it.
        openLog(second);
        printf("|open %u|", (unsigned)driver->openFileCount());
        logText("To the first.");
        logEndOfExecution(kLogSuccess);
        // Closed for good: a log is never attached twice.
        openLog(driver->openFile("/third.log", kOpenCreate, nullptr, nullptr));
        logText("Lost.");
        printContent(driver, "/first.log");
        // This bar separates the first file from the second and third, which are both empty,
        // giving the "||" in the expected text.
        printf("|");
        printContent(driver, "/second.log");
        printContent(driver, "/third.log");
        printf("|open %u|", (unsigned)driver->openFileCount());
        fflush(stdout);
        _exit(0);
    });
    EXPECT_EQ(withoutDates(result.out),
              "|open 1|Start of execution on <date> at <time>.\nTo the first.\n"
              "End of execution on <date> at <time>.\n||open 0|")
        << describe(result);
}

TEST(LogFile, FailingWriteClosesTheLogForGood)
{
    static const struct {
        const char* name;
        // Each line is written as its text and then its separator, so write 2k is the text of line
        // k and write 2k+1 is its separator.
        unsigned failingWrite;   // counted from 0: start line, separator, text, separator...
        const char* kept;
    } cases[] = {
        { "start line", 0, "" },
        { "separator of the start line", 1, "Start of execution on <date> at <time>." },
        { "first message", 2, "Start of execution on <date> at <time>.\n" },
        { "second message", 4, "Start of execution on <date> at <time>.\nSaving.\n" },
        { "end line", 6, "Start of execution on <date> at <time>.\nSaving.\nStill saving.\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult result = runInChild([&] {
            MemoryDriver* volume = new MemoryDriver(kDriverExt2);
            FaultInjectingDriver* driver = new FaultInjectingDriver(volume);
            // Only the write at that index fails, with ENOSPC; the log must still close and write
            // nothing more afterwards.
            driver->faults.failOnce(DriverOp::Write, ENOSPC, c.failingWrite);
            openLog(driver->openFile("/run.log", kOpenCreate, nullptr, nullptr));
            logText("Saving.");
            logText("Still saving.");
            logEndOfExecution(kLogSuccess);
            printContent(volume, "/run.log");
            printf("|open %u|", (unsigned)driver->openFileCount());
            fflush(stdout);
            _exit(logStream == nullptr ? 0 : 1);
        });
        // For the second message, writes 0 to 3 succeed and write 4 fails, so the start line and
        // "Saving." remain.
        EXPECT_EQ(withoutDates(result.out), std::string(c.kept) + "|open 0|") << describe(result);
        EXPECT_TRUE(result.exitedWith(0)) << describe(result);
    }
}
