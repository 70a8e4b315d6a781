// The stops of a run, each in a forked child with no standard input: what
// the user sees in a dialog, what reaches the console once the interface is
// closed, and the exit status.
#include "foundation/RunStops.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/LogFile.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "support/FaultInjectingDriver.h"
#include "support/MemoryDriver.h"
#include "support/ScratchHostDriver.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"

namespace {

struct ChildResult
{
    int status;            // exit status, or -1 when the child did not exit
    std::string output;    // standard output and error, with the "[ui]" lines
};

// Runs body in a child whose standard input is /dev/null and whose output
// is collected. A body that returns exits with 100.
ChildResult runInChild(const std::function<void()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return ChildResult{-1, "pipe failed"};
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        body();
        fflush(stdout);
        _exit(100);
    }
    close(fds[1]);
    ChildResult result{-1, ""};
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        result.output.append(buffer, (size_t)n);
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

ScriptedUserInterface* childInterface;

// What the program's exit function does with the interface: close it before
// anything is printed.
void closeChildInterface()
{
    if (childInterface != nullptr)
        childInterface->echoTo(-1);
    currentUserInterface = nullptr;
    printf("[ui] closed\n");
    fflush(stdout);
}

// An interface in the child that echoes its calls to standard output and is
// closed through the exit functions, as in a run.
ScriptedUserInterface* startChildInterface(int quitMode)
{
    childInterface = new ScriptedUserInterface();
    childInterface->setRunSettings(false, false, quitMode);
    childInterface->echoTo(1);
    currentUserInterface = childInterface;
    registerExitFunction(closeChildInterface);
    return childInterface;
}

// The output after the interface was closed: what the console shows.
std::string afterClose(const std::string& output)
{
    size_t at = output.find("[ui] closed\n");
    return at == std::string::npos ? std::string("<never closed>") : output.substr(at + 12);
}

std::string beforeClose(const std::string& output)
{
    return output.substr(0, output.find("[ui] closed\n"));
}

// A mounted filesystem that says when it is written back.
class FlushProbe : public MemoryDriver
{
public:
    FlushProbe() : MemoryDriver(kDriverFat32) {}
    bool flush() override
    {
        printf("[flush]\n");
        fflush(stdout);
        return MemoryDriver::flush();
    }
};

// In the child: a log file in the scratch directory and a mounted
// filesystem, as in a run that wrote somewhere.
void attachLogAndMount(const std::string& scratch)
{
    ScratchHostDriver* host = new ScratchHostDriver(scratch);
    openLog(host->openFile("run.log", kOpenCreate, nullptr, nullptr));
    IO_Wrapper::mount(new FlushProbe(), false);
}

// The log the child left, with its dates and times made constant.
std::string readLog(const ScratchDirectory& scratch)
{
    std::ifstream file(scratch.file("run.log"), std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    static const std::regex dateTime("[0-9]{2}/[0-9]{2}/[0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(content.str(), dateTime, "<date> at <time>");
}

}  // namespace

TEST(StopWithMessage, ByQuitModeAndFlags)
{
    static const struct {
        int quitMode;
        unsigned flags;
        bool dialog;    // the text shown in an error dialog while the interface is open
        bool console;   // the text printed once the interface is closed
        bool flush;     // the mounted filesystem written back, under its dialog
    } cases[] = {
        { 0, 0, false, true, true },
        { 0, kFatalCallTree, false, true, false },
        { 1, 0, true, false, true },
        { 1, kFatalCallTree, false, true, false },
        { 2, 0, true, false, true },
        { 2, kFatalCallTree, false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("quit mode " + std::to_string(c.quitMode) + ", flags " + std::to_string(c.flags));
        ScratchDirectory scratch;
        ChildResult result = runInChild([&] {
            startChildInterface(c.quitMode);
            attachLogAndMount(scratch.path());
            stopWithMessage("Disk went away.", c.flags);
        });
        EXPECT_EQ(result.status, 1) << result.output;
        std::string open = beforeClose(result.output);
        std::string console = afterClose(result.output);
        EXPECT_EQ(open.find("[ui] openErrorMessage: Disk went away.") != std::string::npos, c.dialog)
            << result.output;
        EXPECT_EQ(console.find("Disk went away.") != std::string::npos, c.console) << result.output;
        // Nothing waits in a dialog after the stop was decided, and nothing
        // is printed at all when the dialog showed the text.
        if (!c.console) {
            EXPECT_EQ(console, "") << result.output;
        }
        EXPECT_EQ(open.find("[ui] openInformation: Information: Flushing data to disk") != std::string::npos,
                  c.flush)
            << result.output;
        EXPECT_EQ(open.find("[flush]") != std::string::npos, c.flush) << result.output;
        // The text is logged once, before the end line, in every mode.
        EXPECT_EQ(readLog(scratch), "Start of execution on <date> at <time>.\nDisk went away.\n"
                                    "End of execution with error on <date> at <time>.\n");
    }
}

TEST(StopWithMessage, WithoutInterfacePrintsTheText)
{
    ChildResult result = runInChild([] { stopWithMessage("No interface yet.", 0); });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("No interface yet."), std::string::npos) << result.output;
}

TEST(StopWithStatus, PrintsNothingAndExitsWithTheStatus)
{
    for (int status : { 0, 2, 3 }) {
        SCOPED_TRACE(status);
        ChildResult result = runInChild([&] {
            startChildInterface(1);
            stopWithStatus(status);
        });
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(result.output, "[ui] closed\n");
    }
}

TEST(StopWithStatus, LogsTheStatusAndFlushesBeforeTheInterfaceCloses)
{
    static const struct {
        int status;
        const char* endLine;
    } cases[] = {
        { 0, "End of execution on <date> at <time>." },
        { 2, "Execution canceled by user on <date> at <time>." },
        { 3, "End of execution with warning on <date> at <time>." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ScratchDirectory scratch;
        ChildResult result = runInChild([&] {
            startChildInterface(1);
            attachLogAndMount(scratch.path());
            stopWithStatus(c.status);
        });
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(beforeClose(result.output).find("[flush]"), std::string::npos) << result.output;
        EXPECT_EQ(afterClose(result.output), "") << result.output;
        EXPECT_EQ(readLog(scratch), std::string("Start of execution on <date> at <time>.\n") + c.endLine + "\n");
    }
}

TEST(ShowErrorMessage, EmptyTextOrNoInterfaceStops)
{
    static const struct {
        const char* name;
        bool withInterface;
        const char* text;
        const char* printed;
    } cases[] = {
        { "null text", true, nullptr, "Program tries to print an error message, but this one is empty." },
        { "empty text", true, "", "Program tries to print an error message, but this one is empty." },
        { "no interface", false, "Cannot read sector 7.", "Cannot read sector 7." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult result = runInChild([&] {
            if (c.withInterface)
                startChildInterface(1);
            showErrorMessage(c.text, false);
        });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output.find("openErrorMessage"), std::string::npos) << result.output;
        std::string console = c.withInterface ? afterClose(result.output) : result.output;
        EXPECT_NE(console.find(c.printed), std::string::npos) << result.output;
    }
}

TEST(FileChoiceLevels, ThirdNestedChoiceStops)
{
    ChildResult result = runInChild([] {
        ScriptedUserInterface* ui = startChildInterface(1);
        for (int i = 0; i < 3; ++i)
            ui->openFileChoice("Backup file", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(afterClose(result.output).find("Error: operation not permitted"), std::string::npos)
        << result.output;
    size_t opened = 0;
    for (size_t at = result.output.find("[ui] openFileChoice"); at != std::string::npos;
         at = result.output.find("[ui] openFileChoice", at + 1))
        ++opened;
    EXPECT_EQ(opened, 3u);
}

TEST(CancelledChoice, EndsTheRunWhenNobodyAsksForTheCancel)
{
    ChildResult result = runInChild([] {
        ScriptedUserInterface* ui = startChildInterface(1);
        StringArray lines;
        lines.add("Save a disk");
        ui->openListChoice("Action", "Choose", lines, true, false, nullptr);
        ui->queueChoice(ScriptedUserInterface::kCancel);
        ui->getListChoice(nullptr, nullptr);
    });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(afterClose(result.output), "");
}

TEST(FlushDataToDisk, WithoutMountedDriverJustFlushes)
{
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    EXPECT_TRUE(flushDataToDisk());
    EXPECT_TRUE(ui.calls().empty());
    currentUserInterface = nullptr;
}

TEST(FlushDataToDisk, MountedDriverGivesTheWaitAndEachFailure)
{
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    FaultInjectingDriver* mounted = new FaultInjectingDriver(new MemoryDriver(kDriverFat16));
    ASSERT_NE(IO_Wrapper::mount(mounted, false), IO_Wrapper::kNotMounted);
    char* path = IO_Wrapper::makeMountPath(IO_Wrapper::getMountValue(mounted));
    std::string mountPath = path;
    free(path);
    mounted->release();
    mounted->faults.failOnce(DriverOp::Flush, EIO);

    EXPECT_FALSE(flushDataToDisk());
    EXPECT_EQ(ui.operations(), std::vector<std::string>({ "openInformation", "waitInformation",
                                                          "openErrorMessage", "waitErrorMessage",
                                                          "closeErrorMessage", "closeInformation" }));
    EXPECT_EQ(ui.textsOf("openErrorMessage"),
              std::vector<std::string>({ "Update of filesystem of " + mountPath
                                         + " has generated an error:\ninput or output error." }));
    EXPECT_EQ(IO_Wrapper::getMountCount(), 0u);
    currentUserInterface = nullptr;
}
