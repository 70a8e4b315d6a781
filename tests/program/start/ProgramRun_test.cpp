// The program as a user runs it, standard input closed: the exit status and
// the text of each way a command line or an options file can be wrong.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

// The banner names the build's word size.
const char* const kBanner = sizeof(void*) == 8 ? "\nTarvelkit V4.40 (Linux 64 bits)\n\n"
                                               : "\nTarvelkit V4.40 (Linux 32 bits)\n\n";
const char kHint[] = "Type \"tarvelkt.exe -h\" to get more help.";

// The output of an option error: banner, message, hint.
std::string optionError(const std::string& message)
{
    return kBanner + message + "\n" + kHint + "\n";
}

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

class ProgramRuns : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_UNLESS_PROGRAM_FENCED(); }

    std::string writeFile(const char* name, const std::string& content)
    {
        std::string path = scratch.file(name);
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
        return path;
    }

    ScratchDirectory scratch;
};

TEST_F(ProgramRuns, CommandLineErrorsEndWithTheirMessageAndStatusOne)
{
    static const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        { { "-S" }, "Value \"S\" is not allowed for option\n(?|h|help|a|b|c|d|e|f|g|i|k|l|m|n|r|s|t|u|v|w|x|z|utf8|noutf8|nm|cm|pm|bui|cui|tui|buix|tuix|ncd|ncs|tds|nvd|vd|nvf|vf|term|beep|beep=|force|ff|fp|fd|fnc|nocrc)." },
        { { "-s", "-r" }, "Option \"-a|-b|-c|-d|-e|-g|-i|-k|-m|-n|-r|-s|-t|-u|-v|-w|-x|-z\"\nmust be defined only once." },
        { { "-beep=5" }, "Value \"5\" is not allowed for option -beep=\n(10..2147483647)." },
        { { "-t", "-f" }, "Options file name is not given (-f <options file name>)." },
        { { "-cfg", "tarvelkit.cfg" }, "Value \"cfg\" is not allowed for option\n(?|h|help|a|b|c|d|e|f|g|i|k|l|m|n|r|s|t|u|v|w|x|z|utf8|noutf8|nm|cm|pm|bui|cui|tui|buix|tuix|ncd|ncs|tds|nvd|vd|nvf|vf|term|beep|beep=|force|ff|fp|fd|fnc|nocrc)." },
        { { "-s", "-fp", "p.mrk", "-fd", "d.mrk" }, "-fd and -fp options cannot be used together." },
        { { "restore" }, "Option \"restore\" is unknown." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        ProgramRun run = runProgram(c.arguments);
        EXPECT_EQ(run.status, 1);
        std::string expected = optionError(c.message);
        EXPECT_EQ(run.output.substr(0, expected.size()), expected);
    }
}

TEST_F(ProgramRuns, SlashStartsASwitchToo)
{
    // /s is taken as -s: no option error (the run then goes its own way).
    ProgramRun run = runProgram({ "/s" });
    EXPECT_FALSE(contains(run.output, kHint)) << run.output;
    EXPECT_FALSE(contains(run.output, "is not allowed")) << run.output;
}

TEST_F(ProgramRuns, HelpWinsOverABadSwitch)
{
    ProgramRun run = runProgram({ "-Q", "-h" });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.output, "tarvelkt.exe [-l en|fr|fr_2] [-h|-?|-help] \\\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "-h|-?|-help: get this help.")) << run.output;
    // A line of exactly 80 characters keeps its line end.
    EXPECT_TRUE(contains(run.output, "from your configuration.\n-h|-?|-help")) << run.output;
    EXPECT_FALSE(contains(run.output, "\"Q\"")) << run.output;
    EXPECT_FALSE(contains(run.output, kHint));
}

TEST_F(ProgramRuns, LanguageGivenBySwitchAndOptionsFileIsRefused)
{
    std::string file = writeFile("lang.txt", "lang=en\n");
    ProgramRun run = runProgram({ "-l", "fr", "-f", file });
    EXPECT_EQ(run.status, 1);
    // French from -l on, in ISO-8859-1 on a C locale.
    std::string expected = std::string(kBanner) + "L'option \"lang=\"\nne doit \xea" "tre d\xe9"
                           "finie qu'une seule fois.\nTapez \"tarvelkt.exe -h\" pour obtenir plus d'aide.\n";
    EXPECT_EQ(run.output.substr(0, expected.size()), expected);
}

TEST_F(ProgramRuns, ResidentDriverActionsStop)
{
    for (const char* action : { "-m", "-i" }) {
        SCOPED_TRACE(action);
        ProgramRun run = runProgram({ "-cui", action });
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.output, "Driver data cannot be set as driver has not been found.\n"))
            << run.output;
        EXPECT_FALSE(contains(run.output, kHint));
    }
}

TEST_F(ProgramRuns, OptionsFileErrorsEndTheRun)
{
    static const struct
    {
        const char* name;
        std::string content;
        const char* action;
        const char* message;
    } cases[] = {
        { "beep.txt", "; batch\nbeep=5\n", "-t", "Value \"5\" is not allowed for option beep=\n(10..2147483647)." },
        { "cfg.txt", "cfg_file=x.cfg\n", "-t", "Option \"cfg_file=x.cfg\" is unknown (at line 1 of options file)." },
        { "crlf.txt", "disk=1\r\nmain_part=5\r\next_part=1\r\n", "-r", "Value \"5\" is not allowed for option main_part=\n(1..4)." },
        { "lfcr.txt", "disk=1\n\rmain_part=5\n\rext_part=1\n\r", "-r", "Value \"5\" is not allowed for option main_part=\n(1..4)." },
        { "part.txt", "main_part=2\n", "-r", "Disk number must be given if you want to give partition number." },
        { "twice.txt", "check_drive=yes\n", "-ncd", "Option \"check_drive=\"\nmust be defined only once." },
        { "supports.txt", "disk=0\nfloppy=0\n", "-s", "Support options (disk, floppy, device and raw_file) cannot be used together." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = writeFile(c.name, c.content);
        ProgramRun run = runProgram({ c.action, "-f", file });
        EXPECT_EQ(run.status, 1);
        // The partition checks come once the interface has printed its
        // banner; the message and the hint stay together.
        EXPECT_TRUE(contains(run.output, kBanner)) << run.output;
        EXPECT_TRUE(contains(run.output, std::string(c.message) + "\n" + kHint + "\n")) << run.output;
    }
}

TEST_F(ProgramRuns, UnreadableOptionsFilesEndTheRun)
{
    std::string binary = writeFile("nul.txt", std::string("disk=1\n\0\n", 9));
    ProgramRun run = runProgram({ "-t", "-f", binary });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.output, "binary")) << run.output;
    EXPECT_TRUE(contains(run.output, kHint)) << run.output;

    run = runProgram({ "-t", "-f", scratch.file("missing.txt") });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.output, kHint)) << run.output;

    std::string large = writeFile("large.txt", std::string(1024 * 1024, ';'));
    run = runProgram({ "-t", "-f", large });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.output, kHint)) << run.output;

    // A small file that variables would make larger than the limit.
    setenv("TK_TEST_BIG", std::string(65536, 'x').c_str(), 1);
    std::string references;
    for (int i = 0; i < 1000; ++i)
        references += "%TK_TEST_BIG%";
    std::string expanding = writeFile("expanding.txt", "file=" + references + "\n");
    run = runProgram({ "-t", "-f", expanding }, 20);
    unsetenv("TK_TEST_BIG");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.output, "expanding.txt:\nfile too large.\n" + std::string(kHint)))
        << run.output.substr(0, 2000);
}

TEST_F(ProgramRuns, ACheckDropsTheSupportKeysSilently)
{
    // The support keys would be refused for a support action; a check never
    // looks at them.
    std::string file = writeFile("check.txt", "main_part=2\n");
    ProgramRun run = runProgram({ "-t", "-f", file });
    EXPECT_FALSE(contains(run.output, kHint)) << run.output;
    EXPECT_FALSE(contains(run.output, "Disk number")) << run.output;
}

const char kMenuRows[] =
    "Action choice:\n"
    "     What do you want to do ?\n"
    "  0: Save an element.\n"
    "  1: Restore an element.\n"
    "  2: Copy an element.\n"
    "  3: Check a saving file.\n"
    "  4: Copy a saving file.\n"
    "  5: Update Windows 2000/XP/Vista/Seven registry.\n"
    "  6: Update Windows Vista/Seven boot configuration.\n"
    "  7: Fix FAT or NTFS boot sector.\n"
    "  8: Use copy of FAT32/NTFS boot sector or ext2/ext3/ext4 superblock.\n"
    "  9: Update BOOTSECT.DOS/BOOTSECT.BAK file.\n"
    " 10: Reset bad sectors in filesystem.\n"
    " 11: Explore a partition.\n"
    " 12: Explore a backup.\n"
    " 13: Change boot partition.\n"
    " 14: Create some files on NTFS drive.\n"
    " 15: Create files marking drives to use.\n";

TEST_F(ProgramRuns, MenuOffersTheActionsOfThisBuildAndTheLoadRow)
{
    PtySession session([] { execProgram({ "-cui" }); });
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.expect("Enter chosen element number")) << session.lines();
    std::string screen = session.lines();
    EXPECT_TRUE(contains(screen, std::string(kMenuRows) + " 16: Load an options or marker file.\n"))
        << screen;
    // Nothing is given: every kind of file is offered.
    session.send("16\r");
    // The list is checked once its prompt is there: the rows may come in
    // several reads.
    ASSERT_TRUE(session.expect("Backup drive marker file (as with -ff command line option)"))
        << session.lines();
    ASSERT_TRUE(session.expect("Enter chosen element number")) << session.lines();
    EXPECT_TRUE(contains(session.lines(),
                         "Type of options file:\n"
                         "     Please choose the type of options file for which you want to give name:\n"
                         "  0: Options file (as with -f command line option)\n"
                         "  1: Partition marker file (as with -fp command line option)\n"
                         "  2: Device marker file (as with -fd command line option)\n"
                         "  3: Backup drive marker file (as with -ff command line option)\n"))
        << session.lines();
    session.send("1\r");
    ASSERT_TRUE(session.expect("(as \"TARVELKT/MARKER.PAR\", not \"C:\\TARVELKT\\MARKER.PAR\")"))
        << session.lines();
    session.send("TARVELKT/MARKER.PAR\r");
    // Back to the menu; the marker is searched once the action runs, and
    // this fenced run has no partition at all.
    ASSERT_TRUE(session.expect("Enter chosen element number")) << session.lines();
    session.send("0\r");
    // The error waits for Return.
    ASSERT_TRUE(session.expect("No partition has the marking file")) << session.lines();
    session.send("\r");
    ASSERT_TRUE(session.finish()) << session.lines();
    EXPECT_TRUE(session.exited());
    EXPECT_EQ(session.status(), 1);
    EXPECT_TRUE(contains(session.lines(), "No partition has the marking file /TARVELKT/MARKER.PAR."))
        << session.lines();
}

TEST_F(ProgramRuns, MenuWithoutTheLoadRowOnceEveryFileIsGiven)
{
    std::string options = writeFile("empty.txt", "; nothing\n");
    PtySession session([&] {
        execProgram({ "-cui", "-f", options, "-fp", "p.mrk", "-ff", "d.mrk" });
    });
    ASSERT_TRUE(session.expect("Enter chosen element number")) << session.lines();
    std::string screen = session.lines();
    EXPECT_TRUE(contains(screen, std::string(kMenuRows) + "Enter chosen element number")) << screen;
    // F1 lists the help; Escape at its pause stops the listing after the
    // short escape delay (printed: it was a second).
    session.send("\x1bOP");
    ASSERT_TRUE(session.expect("stop listing) --")) << session.lines();
    std::chrono::steady_clock::time_point typed = std::chrono::steady_clock::now();
    session.send("\x1b");
    ASSERT_TRUE(session.expect("Enter chosen element number")) << session.lines();
    long stopping = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - typed)
                        .count();
    printf("[ measured ] Escape stopped the listing in %ld ms\n", stopping);
    RecordProperty("escape_stops_listing_ms", (int)stopping);
    // Escape: the menu cannot be cancelled, the answer is awaited still.
    session.send("\x1b");
    EXPECT_TRUE(session.waitInputTaken());
    // A key within the escape delay would make Alt+key: one typed 0.3 s
    // after the Escape is a key of its own (the delay used to take it).
    usleep(300000);
    session.send("0\r");
    ASSERT_TRUE(session.expect("No partition has the marking file")) << session.lines();
    session.send("\r");
    ASSERT_TRUE(session.finish()) << session.lines();
    // A save from a partition marker: the search finds no partition in
    // this fenced run.
    EXPECT_EQ(session.status(), 1);
    EXPECT_TRUE(contains(session.lines(), "No partition has the marking file /p.mrk."))
        << session.lines();
}

}  // namespace
