// The command line in the test process: what each switch sets, the first
// error kept, and the settings each action drops or completes.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/PathSeparator.h"
#include "program/options/OptionsFull.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

// argv from words, with the program name first.
class Arguments
{
public:
    // Builds an argv for scanCommandLine: the program name goes in front, then one writable
    // pointer into each word's own buffer, then a null end.
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words))
    {
        // The name is inserted before any pointer is taken, because inserting can reallocate
        // words_ and move the strings that earlier pointers would aim at.
        words_.insert(words_.begin(), "tarvelkt");
        for (std::string& word : words_)
            pointers_.push_back(&word[0]);
        // The trailing null matches argv[argc] of a real main.
        pointers_.push_back(nullptr);
    }
    // Counts the program name too: the words { "-s" } give 2.
    int count() const { return (int)words_.size(); }
    char** vector() { return pointers_.data(); }

private:
    // Owns the texts that pointers_ aims at; a copied Arguments would keep pointers into the
    // source's strings, so it is used in place.
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// Scans the switches; returns "" or the first error. The result's texts
// that point into the arguments (the -term one) stay valid while they live.
std::string scan(OptionsFull& options, Arguments& arguments, OptionsFull::T_CommandLine* result = nullptr)
{
    // Stands in for the caller's result when none is passed, so the scan always has somewhere to
    // write.
    OptionsFull::T_CommandLine local;
    OptionsFull::T_CommandLine* scanned = result != nullptr ? result : &local;
    options.scanCommandLine(arguments.count(), arguments.vector(), scanned);
    // A null error means the scan succeeded and maps to ""; otherwise the text is copied out
    // before it is freed.
    std::string error = scanned->error != nullptr ? scanned->error : "";
    // The error is freed with free() and the pointer cleared, so a result owned by the caller
    // never holds a dangling error.
    free(scanned->error);
    scanned->error = nullptr;
    // optionsFile is freed only for the local result; a caller that passes its own result frees
    // it, as SwitchesSetTheirSettings does at its end.
    if (result == nullptr)
        free(local.optionsFile);
    return error;
}

// The Arguments here end with this call, so texts in the result that point into them (the -term
// one) are no longer valid once it returns.
std::string scan(OptionsFull& options, std::vector<std::string> words,
                 OptionsFull::T_CommandLine* result = nullptr)
{
    Arguments arguments(std::move(words));
    return scan(options, arguments, result);
}

// The words mix the '/' and '-' prefixes; each switch sets its own field, and the two marker names
// come back absolute.
TEST(CommandLine, SwitchesSetTheirSettings)
{
    auto options = newTestOptions();
    OptionsFull::T_CommandLine result;
    Arguments arguments({ "/x", "-beep=15", "-ncd", "-vd", "-nvf", "-pm", "-force", "-fnc", "-nocrc", "-tds",
                          "-ff", "dir/drive.mrk", "-fp", "part.mrk", "-term", "no", "-f", "opts.txt", "-buix",
                          "-ncs" });
    EXPECT_EQ(scan(*options, arguments, &result), "");
    const OptionsFull::T_Settings& s = options->getSettings();
    EXPECT_EQ(s.action, 18);
    EXPECT_TRUE(result.actionGiven);
    EXPECT_EQ(s.beepInterval, 15);
    EXPECT_FALSE(s.checkDrive);
    EXPECT_TRUE(s.verifyDiskWrite);
    EXPECT_FALSE(s.verifyFileWrite);
    EXPECT_EQ(s.mouseMode, 2);
    EXPECT_TRUE(s.force);
    EXPECT_FALSE(s.confirmFoundSupport);
    EXPECT_TRUE(s.noCrc);
    EXPECT_TRUE(s.testAllDisks);
    EXPECT_FALSE(s.verifyFreeSize);
    EXPECT_FALSE(options->getVerifyFreeSize());
    // Made absolute with the host's separator.
    EXPECT_EQ(s.driveMarker, kHostPathSeparator + std::string("dir/drive.mrk"));
    EXPECT_EQ(s.partitionMarker, kHostPathSeparator + std::string("part.mrk"));
    EXPECT_STREQ(result.terminal, "no");
    // -term is argv[15]: the program name is 0, "/x" is 1, and the fourteen words before -term
    // take 2 to 14.
    EXPECT_EQ(result.termPosition, 15);
    EXPECT_STREQ(result.optionsFile, "opts.txt");
    EXPECT_EQ(s.interfaceKind, kInterfaceTextBiosExtended);
    EXPECT_FALSE(result.help);
    // optionsFile is the caller's to free here, since scan frees it only for its local result.
    free(result.optionsFile);
}

// Most cases put a second wrong word after the first; the expected text is always the first one's,
// so a later error never replaces it.
TEST(CommandLine, FirstErrorIsKept)
{
    static const struct
    {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        { { "-s", "-r" }, "Option \"-a|-b|-c|-d|-e|-g|-i|-k|-m|-n|-r|-s|-t|-u|-v|-w|-x|-z\"\nmust be defined only once." },
        { { "save", "-S" }, "Option \"save\" is unknown." },
        { { "-beep=5", "-S" }, "Value \"5\" is not allowed for option -beep=\n(10..2147483647)." },
        { { "-beep", "/beep=20" }, "Option \"/beep=20\"\nmust be defined only once." },
        { { "-cm", "-nm" }, "Option \"-nm|-cm|-pm\"\nmust be defined only once." },
        { { "-tui", "-cui" }, "Option \"-bui|-cui|-tui|-buix|-tuix\"\nmust be defined only once." },
        { { "-utf8", "-noutf8" }, "Option \"utf8|noutf8\"\nmust be defined only once." },
        { { "-f", "a", "/f", "b" }, "Option \"/f\"\nmust be defined only once." },
        { { "-l", "de" }, "Value \"de\" is not allowed for option -l\n(en|fr_2|fr)." },
        { { "-fd", "a", "-fp", "b" }, "-fd and -fp options cannot be used together." },
        { { "-s", "-l" }, "Language option is not given (-l en|fr|fr_2)." },
        { { "-term" }, "Terminal program name is not given (-term <terminal program>|no)." },
        { { "-ff" }, "File name is missing (-ff <file name marking drive where backup files are>)." },
        { { "-fp" }, "File name is missing (-fp <file name marking partition to save/restore>)." },
        { { "-fd" }, "File name is missing (-fd <file name marking device to save/restore>)." },
        // The scan ends at a switch without its argument: -S is never seen.
        { { "-f" }, "Options file name is not given (-f <options file name>)." },
    };
    // Each case gets fresh options, so a switch seen in an earlier case cannot bring a "defined
    // only once" error into the next.
    for (const auto& c : cases) {
        // The trace shows the first two words, the second only when the case has one.
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
        auto options = newTestOptions();
        EXPECT_EQ(scan(*options, c.words), c.error);
    }
}

// A word that matches no enabled switch exactly is reported with the list of enabled switches; the
// second word "x.cfg" is never reached as a switch.
TEST(CommandLine, SwitchesMatchExactlyAndDisabledOnesAreUnknown)
{
    static const char kEnabled[] =
        "(?|h|help|a|b|c|d|e|f|g|i|k|l|m|n|r|s|t|u|v|w|x|z|utf8|noutf8|nm|cm|pm|bui|cui|tui|"
        "buix|tuix|ncd|ncs|tds|nvd|vd|nvf|vf|term|beep|beep=|force|ff|fp|fd|fnc|nocrc).";
    for (const char* word : { "-S", "-cfg", "-beepx", "--s", "-" }) {
        SCOPED_TRACE(word);
        auto options = newTestOptions();
        // word + 1 drops the leading '-': "-S" gives S, "--s" gives -s, and "-" gives nothing
        // between the quotes.
        EXPECT_EQ(scan(*options, { word, "x.cfg" }),
                  std::string("Value \"") + (word + 1) + "\" is not allowed for option\n" + kEnabled);
    }
}

// -Q gives an error, yet the -? after it still sets the help flag.
TEST(CommandLine, HelpIsNotedWhateverElseIsWrong)
{
    auto options = newTestOptions();
    OptionsFull::T_CommandLine result;
    EXPECT_NE(scan(*options, { "-Q", "-?" }, &result), "");
    EXPECT_TRUE(result.help);
}

TEST(CommandLine, WholeParseSettlesTheInterfaceAndTheAction)
{
    auto options = newTestOptions();
    Arguments arguments({ "-term", "no", "-cm", "-cui", "-s" });
    options->parseCommandLine(arguments.count(), arguments.vector());
    // The console interface has no mouse, whatever -cm said.
    EXPECT_EQ(options->getMouseMode(), 0);
    EXPECT_EQ(options->getInterfaceKind(), kInterfaceConsole);
    // -s is the switch that sets action 1 here.
    EXPECT_EQ(options->getAction(), 1);
}

// Applies an options text for an action, then the drop rules.
std::string settle(OptionsFull& options, int action, const char* text)
{
    // A text that fails to apply returns at once, before the action is set or the drop rules run.
    std::string error = applyText(options, text);
    if (!error.empty())
        return error;
    options.setAction(action);
    // settleSettings returns an allocated message or null; it is copied and then released with
    // free().
    char* settled = options.settleSettings();
    error = settled != nullptr ? settled : "";
    free(settled);
    return error;
}

TEST(CommandLine, ActionsDropWhatTheyDoNotUse)
{
    auto check = newTestOptions();
    // Action 4 is given keys for plain and source supports, a filesystem, a windows directory and
    // a script, and keeps only the file name.
    EXPECT_EQ(settle(*check, 4, "main_part=2\ndisk=1\nfilesystem=fat32\nfile=a.000\n"
                                "source_disk=2\nwindows_dir=/w\nexplore_script=s.txt"),
              "");
    const OptionsFull::T_Settings& s = check->getSettings();
    EXPECT_FALSE(s.targets[kTargetPlain].diskGiven);
    EXPECT_FALSE(s.targets[kTargetPlain].mainPartGiven);
    EXPECT_FALSE(s.targets[kTargetSource].diskGiven);
    EXPECT_FALSE(s.given[kGivenFilesystem]);
    EXPECT_EQ(s.windowsDirectory, nullptr);
    EXPECT_EQ(s.exploreScript, nullptr);
    ASSERT_EQ(s.fileNames.getSize(), 1u);

    // A copy keeps its source and destination and its filesystem.
    auto copy = newTestOptions();
    EXPECT_EQ(settle(*copy, 3, "source_disk=0\nsource_main_part=1\ndest_disk=1\n"
                               "filesystem=ntfsmem\ndisk=3"),
              "");
    EXPECT_TRUE(copy->getSettings().targets[kTargetSource].diskGiven);
    EXPECT_FALSE(copy->getSettings().targets[kTargetPlain].diskGiven);
    EXPECT_TRUE(copy->getSettings().given[kGivenFilesystem]);
    // ntfsmem is given as the filesystem, yet the copy is not set to save onto itself.
    EXPECT_FALSE(copy->getSettings().onItself);

    // Action 10 keeps the file names but not their sizes or naming.
    auto bootsect = newTestOptions();
    // max_size=640 is dropped with the naming, but nb_files=3 stays, as the next checks show.
    EXPECT_EQ(settle(*bootsect, 10, "file=b.000\nmax_size=640\nautomatic_naming=yes\nnb_files=3"),
              "");
    EXPECT_EQ(bootsect->getSettings().fileNames.getSize(), 1u);
    EXPECT_EQ(bootsect->getSettings().fileCount, 3);
    EXPECT_FALSE(bootsect->getSettings().automaticNaming);
    // Names are present again, so the default size is back.
    EXPECT_EQ(bootsect->getSettings().maxSizes[0], 2047u * 1048576u);

    auto markers = newTestOptions();
    // Action 18 clears both the names and the file count, unlike action 10 which keeps the count.
    EXPECT_EQ(settle(*markers, 18, "file=m.000\nnb_files=3"), "");
    EXPECT_EQ(markers->getSettings().fileNames.getSize(), 0u);
    EXPECT_EQ(markers->getSettings().fileCount, 0);

    // Copying a backup takes no names, level, sizes or naming from the
    // options: every file of both sets is chosen in a dialog.
    auto copyBackup = newTestOptions();
    EXPECT_EQ(settle(*copyBackup, 5, "file=c.000\nmax_size=4\nfile=c.001\ndef_level=6\n"
                                     "automatic_naming=yes\nask_first_media=no"),
              "");
    const OptionsFull::T_Settings& c = copyBackup->getSettings();
    EXPECT_EQ(c.fileNames.getSize(), 0u);
    EXPECT_EQ(c.maxSizes.getSize(), 0u);
    EXPECT_FALSE(c.given[kGivenCompressionLevel]);
    EXPECT_FALSE(c.automaticNaming);
    // level starts at -1 so a false return with the value left alone can be seen as "not given".
    int level = -1;
    EXPECT_FALSE(copyBackup->getCompressionLevel(&level));
    EXPECT_FALSE(copyBackup->nextFileName());
    EXPECT_FALSE(copyBackup->getAutomaticNaming());
    EXPECT_EQ(copyBackup->getMaxSize(), 0u);
    // ask_first_media=no was in the text, yet the getter answers true after the drop.
    EXPECT_TRUE(copyBackup->getAskFirstMedia());
}

// Each case is one action and one options text; an empty expected error means the text settles
// cleanly.
TEST(CommandLine, SupportActionsCheckThePartitionNumbers)
{
    static const struct
    {
        int action;
        const char* text;
        const char* error;
    } cases[] = {
        { 2, "main_part=2", "Disk number must be given if you want to give partition number." },
        { 6, "windows_disk=1\nwindows_ext_part=5", "Main partition number must be given if you want to give extended partition\nnumber." },
        { 1, "disk=0\nmain_part=5\next_part=1", "Value \"5\" is not allowed for option main_part=\n(1..4)." },
        { 3, "source_disk=0\nsource_main_part=9\nsource_ext_part=1", "Value \"9\" is not allowed for option source_main_part=\n(1..4)." },
        { 4, "main_part=2", "" },                // a check drops the support keys silently
        { 1, "disk=0\nmain_part=5", "" },        // a main partition alone may be above 4
        // An existing raw file stands for the disk, in every target; a new
        // one does not.
        { 1, "raw_file=/i/disk.img\nmain_part=1", "" },
        { 2, "raw_file=/i/disk.img\nmain_part=1\next_part=2", "" },
        { 6, "windows_raw_file=/i/disk.img\nwindows_main_part=2", "" },
        { 3, "source_raw_file=/i/disk.img\nsource_main_part=1\ndest_raw_file=/i/b.img\ndest_main_part=1", "" },
        { 2, "raw_file=/i/disk.img\nmain_part=5\next_part=1", "Value \"5\" is not allowed for option main_part=\n(1..4)." },
        { 2, "new_raw_file=/i/disk.img\nmain_part=1", "Disk number must be given if you want to give partition number." },
        { 3, "source_raw_file=/i/disk.img\ndest_main_part=1", "Disk number must be given if you want to give partition number." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto options = newTestOptions();
        EXPECT_EQ(settle(*options, c.action, c.text), c.error);
    }
}

TEST(CommandLine, FileNamesWithoutLevelOrSizeGetTheDefaults)
{
    auto options = newTestOptions();
    // Only a file name is given; no level, size or ext_part appears in the text.
    EXPECT_EQ(settle(*options, 1, "file=/b/s.000\ndisk=0\nmain_part=1"), "");
    const OptionsFull::T_Settings& s = options->getSettings();
    EXPECT_EQ(s.compressionLevel, 0);
    EXPECT_TRUE(s.given[kGivenCompressionLevel]);
    ASSERT_EQ(s.maxSizes.getSize(), 1u);
    EXPECT_EQ(s.maxSizes[0], 2047u * 1048576u);
    // The main partition alone: extended number 0, given.
    EXPECT_TRUE(s.targets[0].extPartGiven);
    EXPECT_EQ(s.targets[0].extPart, 0);
    // ext starts at 9 so the check shows getExtPart really writes the 0.
    uint8_t ext = 9;
    EXPECT_TRUE(options->getExtPart(&ext));
    EXPECT_EQ(ext, 0);
}

// Both markers come from the command line, then each action keeps or drops each one;
// isMarkerDriven follows the partition marker in every row of the table.
TEST(CommandLine, MarkersSurviveOnlyForTheActionsThatUseThem)
{
    static const struct
    {
        int action;
        bool partition;
        bool drive;
    } cases[] = { { 1, true, true }, { 2, true, true }, { 3, false, false }, { 4, false, true },
                  { 6, true, false }, { 10, true, false }, { 18, false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        auto options = newTestOptions();
        // The scan must come before settle, since settle's drop rules act on markers the scan has
        // already set.
        EXPECT_EQ(scan(*options, { "-fp", "p.mrk", "-ff", "d.mrk" }), "");
        EXPECT_EQ(settle(*options, c.action, ""), "");
        EXPECT_EQ(options->getSettings().partitionMarker != nullptr, c.partition);
        EXPECT_EQ(options->getSettings().driveMarker != nullptr, c.drive);
        EXPECT_EQ(options->isMarkerDriven(), c.partition);
    }
}

}  // namespace
