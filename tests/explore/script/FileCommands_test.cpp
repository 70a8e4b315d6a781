// The commands over files, directories, drives and names, run on a FAT
// image made by mkfs.fat and mtools and on a host fenced into a scratch
// directory.
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../files/FatExploreSetup.h"
#include "explore/ScriptHooks.h"

namespace {

// Splits on '\n' with getline, so a trailing newline adds no empty last line, and the text "\n"
// gives one empty line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size check comes first, so the offset passed to compare cannot wrap below zero.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class FileCommands : public FatExplore
{
protected:
    // A file copied in with the given modification time (seconds).
    void putWithTime(const std::string& name, const std::string& content, time_t time)
    {
        // The content goes to a scratch file, and utime sets both its access and modification
        // times. mcopy -m keeps that modification time on the FAT copy, and -o overwrites an
        // existing name.
        std::string path = scratch.file("timed.tmp");
        std::ofstream(path, std::ios::binary) << content;
        struct utimbuf times = { time, time };
        ASSERT_EQ(utime(path.c_str(), &times), 0);
        mtools("mcopy", "-m -o " + path + " \"" + name + "\"");
    }
    void makeHostFile(const std::string& relative, const std::string& content)
    {
        std::ofstream(hostRoot + "/" + relative, std::ios::binary) << content;
    }
    // The last text shown, and whether anything was.
    std::string lastShown() const
    {
        std::vector<std::string> texts = ui.textsOf("showText");
        // An empty record gives a marker string instead of reading back() from an empty vector.
        return texts.empty() ? std::string("<nothing>") : texts.back();
    }
    std::string lastError() const
    {
        std::vector<std::string> texts = ui.textsOf("openErrorMessage");
        return texts.empty() ? std::string("<none>") : texts.back();
    }
    std::string fatFile(const std::string& name)
    {
        // Flushing first makes the image hold the context's writes before mtype reads it from
        // outside.
        flush();
        bool ok = false;
        return mtoolsRun("mtype", image, "\"" + name + "\"", &ok);
    }
};

TEST_F(FileCommands, ListsRegularFilesByDateInBothOrders)
{
    putWithTime("::/OLD.TXT", "old\n", 1000000000);
    putWithTime("::/NEW.TXT", "new\n", 1600000000);
    // mtools wrote to the image behind the mounted driver, so the context and the MountedFat are
    // rebuilt to read it again. The context goes first because it was built on fat->get().
    delete context;
    delete fat;
    fat = new MountedFat(image, 16);
    ASSERT_NE(fat->get(), nullptr);
    context = new ScriptContext(fat->get());

    // -od sorts by date, oldest first, and -tf keeps only regular files. OLD.TXT (time 1000000000)
    // comes before NEW.TXT (1600000000), and README.TXT comes last.
    ASSERT_TRUE(run("edir -od -tf /"));
    std::vector<std::string> lines = linesOf(lastShown());
    ASSERT_EQ(lines.size(), 3u) << lastShown();
    EXPECT_TRUE(endsWith(lines[0], " OLD.TXT")) << lines[0];
    EXPECT_TRUE(endsWith(lines[1], " NEW.TXT")) << lines[1];
    EXPECT_TRUE(endsWith(lines[2], " README.TXT")) << lines[2];
    // Sizes on the right, one width; then the date in its display form.
    EXPECT_EQ(lines[0].substr(0, 2), "4 ");
    EXPECT_EQ(lines[0][4], '/');

    ASSERT_TRUE(run("edir +od -tf /"));
    lines = linesOf(lastShown());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(endsWith(lines[0], " README.TXT"));
    EXPECT_TRUE(endsWith(lines[2], " OLD.TXT"));
}

TEST_F(FileCommands, ListingPadsSizesAndTagsToOneColumn)
{
    ASSERT_TRUE(run("edir -on TREE"));
    std::vector<std::string> lines = linesOf(lastShown());
    // ".", "..", the directory and the two files, by name.
    ASSERT_EQ(lines.size(), 5u) << lastShown();
    // The "<DIR>" tag widens the size column to 5 characters, so the 15-byte file's size is padded
    // to "   15".
    EXPECT_EQ(lines[0].substr(0, 6), "<DIR> ");
    EXPECT_TRUE(endsWith(lines[2], " Deep directory name")) << lines[2];
    EXPECT_TRUE(endsWith(lines[3], " Long file name.txt")) << lines[3];
    EXPECT_EQ(lines[3].substr(0, 6), "   15 ");
    EXPECT_TRUE(endsWith(lines[4], " RO.TXT"));
}

// A listing far longer than its first buffer: every entry once, in the
// directory's order unsorted and by name with -on.
TEST_F(FileCommands, ALongListingHasEveryEntryOnceInItsOrder)
{
    const int kFiles = 400;
    std::string names;
    for (int i = 0; i < kFiles; ++i) {
        // Created in an order that is not the names' order.
        char name[32];
        // 7919 shares no factor with 400, so i*7919 % 400 visits each number from 0 to 399 exactly
        // once: all 400 names are made, out of name order. Each file holds its own 9-character
        // name, hence the "9 " size checked below.
        snprintf(name, sizeof(name), "F%04d.TXT", (i * 7919) % kFiles);
        std::string path = scratch.file(name);
        std::ofstream(path, std::ios::binary) << name;
        names += " " + path;
    }
    mtools("mmd", "::/MANY");
    mtools("mcopy", names + " ::/MANY");
    delete context;
    delete fat;
    fat = new MountedFat(image, 16);
    ASSERT_NE(fat->get(), nullptr);
    context = new ScriptContext(fat->get());

    for (const char* order : { "", "-on " }) {
        SCOPED_TRACE(order);
        ASSERT_TRUE(run(std::string("edir ") + order + "-tf MANY"));
        std::vector<std::string> lines = linesOf(lastShown());
        ASSERT_EQ(lines.size(), (size_t)kFiles);
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            // Unsorted, the listing must follow the order in which the files were copied in. With
            // -on, entry i must be F%04d of i.
            int number = order[0] == '\0' ? (i * 7919) % kFiles : i;
            snprintf(name, sizeof(name), " F%04d.TXT", number);
            ASSERT_TRUE(endsWith(lines[i], name)) << i << ": " << lines[i];
            EXPECT_EQ(lines[i].substr(0, 2), "9 ") << lines[i];
        }
    }
}

TEST_F(FileCommands, SeveralPathsNameTheirDirectoriesButTheCurrentOne)
{
    // Matches in the current directory are shown bare. Entries found under the TREE argument carry
    // the "TREE/" prefix.
    ASSERT_TRUE(run("edir -on -tf *.TXT TREE"));
    std::vector<std::string> lines = linesOf(lastShown());
    ASSERT_EQ(lines.size(), 3u) << lastShown();
    EXPECT_TRUE(endsWith(lines[0], " README.TXT"));
    EXPECT_TRUE(endsWith(lines[1], " TREE/Long file name.txt"));
    EXPECT_TRUE(endsWith(lines[2], " TREE/RO.TXT"));
}

TEST_F(FileCommands, ShortListingEscapesBlanksAndLeavesOutDots)
{
    mkdir((hostRoot + "/d").c_str(), 0700);
    makeHostFile("d/a b", "x");
    makeHostFile("d/c.txt", "y");
    // -s puts the names on one line, separated by blanks, writes the blank inside "a b" as <20>,
    // and leaves out "." and "..". +on reverses the order.
    ASSERT_TRUE(run("sdir -s -on d"));
    EXPECT_EQ(lastShown(), "a<20>b c.txt");
    ASSERT_TRUE(run("sdir -s +on d"));
    EXPECT_EQ(lastShown(), "c.txt a<20>b");
    ASSERT_TRUE(run("edir -s -on -td TREE"));
    EXPECT_EQ(lastShown(), "Deep<20>directory<20>name");
}

TEST_F(FileCommands, DoubleDashEndsTheOptions)
{
    makeHostFile("-s", "abc");
    makeHostFile("other", "z");
    // "--" makes "-s" a path. The file holds "abc", so its size shows as "3 ".
    ASSERT_TRUE(run("sdir -- -s"));
    std::vector<std::string> lines = linesOf(lastShown());
    ASSERT_EQ(lines.size(), 1u) << lastShown();
    EXPECT_TRUE(endsWith(lines[0], " -s"));
    EXPECT_EQ(lines[0].substr(0, 2), "3 ");
    // After the first word every piece is a path, options included.
    ASSERT_TRUE(run("sdir -on other -s"));
    lines = linesOf(lastShown());
    ASSERT_EQ(lines.size(), 2u) << lastShown();
    EXPECT_TRUE(endsWith(lines[0], " -s"));
    EXPECT_TRUE(endsWith(lines[1], " other"));
}

TEST_F(FileCommands, CaseIsIgnoredWhereTheDriverComparesWithoutIt)
{
    // FAT compares names without case, the host with it; -i and -c turn
    // either way.
    ASSERT_TRUE(run("edir -s *.txt"));
    EXPECT_EQ(lastShown(), "README.TXT");
    ASSERT_TRUE(run("edir -s -c *.txt"));
    // -c forces case on FAT, so nothing matches and the listing is a single empty line.
    EXPECT_EQ(lastShown(), "\n");   // an empty line
    makeHostFile("c.txt", "y");
    ASSERT_TRUE(run("sdir -s *.TXT"));
    EXPECT_EQ(lastShown(), "\n");
    ASSERT_TRUE(run("sdir -s -i *.TXT"));
    EXPECT_EQ(lastShown(), "c.txt");
}

TEST_F(FileCommands, ListingFailuresPrintNothing)
{
    EXPECT_FALSE(run("edir /NOPE/x"));
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix.
    EXPECT_EQ(lastError().rfind("Unable to enter directory /NOPE/x:", 0), 0u) << lastError();
    mkdir((hostRoot + "/d").c_str(), 0700);
    makeHostFile("d/one", "1");
    makeHostFile("d/two", "2");
    // The planned fault makes reading the host directory's entries fail with EIO. The command then
    // fails, and the check that follows requires that no text at all was shown.
    host->faults.failOnce(DriverOp::NextEntry, EIO, 1);
    EXPECT_FALSE(run("sdir d"));
    EXPECT_EQ(lastError().rfind("Directory d is not fully analyzed:", 0), 0u) << lastError();
    EXPECT_EQ(ui.count("showText"), 0u);
}

TEST_F(FileCommands, AsfilenameEscapesAndKeepsSeparatorsWithK)
{
    // Without -k, '/', ':' and '\\' become <hex> escapes; with -k they stay, while blank, '*' and
    // '?' are still escaped. "--" ends the options, "-kx" is not an option, and '<', '>', '[' and
    // ']' are always escaped.
    static const struct { const char* line; const char* shown; } cases[] = {
        { "asfilename a/b:c\\d", "a<2f>b<3a>c<5c>d" },
        { "asfilename -k a/b:c\\d e*?", "a/b:c\\d<20>e<2a><3f>" },
        { "asfilename -- -k", "-k" },
        { "asfilename -k -- --", "--" },
        { "asfilename -kx", "-kx" },
        { "asfilename <x>[y]", "<3c>x<3e><5b>y<5d>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(run(c.line));
        EXPECT_EQ(lastShown(), c.shown);
    }
}

TEST_F(FileCommands, AsstringDecodesAndWarnsAboutWideCharacters)
{
    EXPECT_TRUE(run("asstring a<20>b<2f>c"));
    EXPECT_EQ(lastShown(), "a b/c");
    EXPECT_EQ(ui.count("openErrorMessage"), 0u);
    // An escape too wide for one byte comes out as '_'. The command fails with the warning but
    // still shows "x_y".
    EXPECT_FALSE(run("asstring x<263a>y"));
    EXPECT_EQ(lastError(), "Name contains some UTF16 character that was modified into '_'.");
    EXPECT_EQ(lastShown(), "x_y");
}

TEST_F(FileCommands, ToFileWritesValuesAndCommandOutput)
{
    // Text after '=' is written as a value and "+=" appends to it. A blank before "+=" ends the
    // name, and the value "de f" keeps its inner blank.
    EXPECT_TRUE(run("etofile /F.TXT=abc"));
    EXPECT_EQ(fatFile("::/F.TXT"), "abc");
    EXPECT_TRUE(run("etofile /F.TXT +=de f"));
    EXPECT_EQ(fatFile("::/F.TXT"), "abcde f");
    EXPECT_TRUE(run("etofile /G.TXT+=x"));   // append to a missing file creates it
    EXPECT_EQ(fatFile("::/G.TXT"), "x");
    // After '<', the rest runs as a command and its output is written, newline included. Whichever
    // of '=' and '<' comes first decides, so "a<b" is a value. Writing to a file shows nothing on
    // screen.
    EXPECT_TRUE(run("etofile /H.TXT<echo hi"));
    EXPECT_TRUE(run("etofile /H.TXT+<echo a=b"));   // '<' first: a command
    EXPECT_EQ(fatFile("::/H.TXT"), "hi\na=b\n");
    EXPECT_TRUE(run("etofile /I.TXT=a<b"));         // '=' first: a value
    EXPECT_EQ(fatFile("::/I.TXT"), "a<b");
    EXPECT_EQ(ui.count("showText"), 0u);

    EXPECT_TRUE(run("stofile out=host text"));
    EXPECT_EQ(hostFile("out"), "host text");
    EXPECT_TRUE(run("stofile out+<expr 6 * 7"));
    EXPECT_EQ(hostFile("out"), "host text42\n");
}

TEST_F(FileCommands, ToFileRefusesMissingNamesAndReportsWriteErrors)
{
    // Each line lacks a name before '=' or '<', or lacks the operator entirely. The call records
    // are cleared each time so lastError reads this line's message.
    static const char* const refused[] = { "etofile name", "etofile =x", "stofile +=x",
                                           "stofile  + < echo" };
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        ui.clearCalls();
        EXPECT_FALSE(run(line));
        EXPECT_EQ(lastError().rfind("\"etofile\" and \"stofile\" shall be followed", 0), 0u);
    }
    EXPECT_FALSE(run("etofile /NOPE/K.TXT=x"));
    EXPECT_EQ(lastError().rfind("Error on writing file /NOPE/K.TXT:", 0), 0u) << lastError();
    // A failing command fails the command that writes its output.
    EXPECT_FALSE(run("stofile out<expr 1 / 0"));
    EXPECT_TRUE(hostExists("out"));
}

TEST_F(FileCommands, ChangesAndPrintsCurrentDirectories)
{
    // With no argument, ecd prints the current explored directory. The host side prints a full
    // path, so only its end is checked.
    ASSERT_TRUE(run("ecd"));
    EXPECT_EQ(lastShown(), "/");
    ASSERT_TRUE(run("ecd TREE"));
    ASSERT_TRUE(run("ecd"));
    EXPECT_EQ(lastShown(), "/TREE");
    EXPECT_FALSE(run("ecd NOPE"));
    EXPECT_EQ(lastError().rfind("Unable to enter directory NOPE:", 0), 0u) << lastError();

    mkdir((hostRoot + "/sub").c_str(), 0700);
    ASSERT_TRUE(run("scd sub"));
    ASSERT_TRUE(run("scd"));
    EXPECT_TRUE(endsWith(lastShown(), "/sub")) << lastShown();
    EXPECT_FALSE(run("scd nope"));
}

TEST_F(FileCommands, MakesDirectoriesOnBothSides)
{
    EXPECT_FALSE(run("emkdir"));
    EXPECT_EQ(lastError(), "\"emkdir\" and \"smkdir\" shall be followed by name of directory to create.");
    ASSERT_TRUE(run("emkdir /NEWDIR"));
    flush();
    bool ok = false;
    // mdir -b lists bare names, which shows the directory really exists on the image.
    std::string listing = mtoolsRun("mdir", image, "-b ::/", &ok);
    EXPECT_NE(listing.find("NEWDIR"), std::string::npos) << listing;
    EXPECT_FALSE(run("emkdir /NEWDIR"));
    EXPECT_EQ(lastError().rfind("Error creating directory /NEWDIR:", 0), 0u) << lastError();
    ASSERT_TRUE(run("smkdir made"));
    EXPECT_TRUE(hostExists("made"));
}

int64_t chosenNumber = -1;
// The hook stands in for the partition prompt: 3 lets "mount" succeed, and -1 makes it fail.
int64_t choosePartition() { return chosenNumber; }

TEST_F(FileCommands, MountCommandsTakeNoArgument)
{
    for (const char* line : { "mount x", "emount -p", "smount x" }) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(run(line));
        // Any argument is refused with the same message, whichever of the three commands it
        // follows.
        EXPECT_EQ(lastError(), "\"mount\", \"emount\" and \"smount\" do not need an argument.");
    }
    EXPECT_FALSE(run("emount"));
    EXPECT_EQ(lastError(), "Unable to find under which drive number explored driver is mounted.");
    // Once the explored driver is mounted, emount shows its number as "//N", and smount -p lists
    // it among the mounts.
    uint32_t number = IO_Wrapper::mount(fat->get(), false);
    ASSERT_NE(number, IO_Wrapper::kNotMounted);
    ASSERT_TRUE(run("emount"));
    EXPECT_EQ(lastShown(), "//" + std::to_string(number));
    ASSERT_TRUE(run("smount -p"));
    EXPECT_NE(lastShown().find("//" + std::to_string(number) + "\n"), std::string::npos);

    // The hooks are restored so later tests run with the originals.
    T_ScriptHooks saved = scriptHooks;
    scriptHooks.choosePartitionToMount = choosePartition;
    chosenNumber = 3;
    EXPECT_TRUE(run("mount"));
    chosenNumber = -1;
    EXPECT_FALSE(run("mount"));
    scriptHooks = saved;
}

TEST_F(FileCommands, DispsizeHandsTheVariablesOn)
{
    EXPECT_FALSE(run("dispsize 80"));
    EXPECT_EQ(lastError(), "\"dispsize\" command does not need an argument.");
    ASSERT_TRUE(run("set COLUMNS=64"));
    ASSERT_TRUE(run("set LINES=30"));
    ASSERT_TRUE(run("dispsize"));
    // dispsize hands the COLUMNS and LINES values to the interface, which records them as the
    // call's title and text.
    ASSERT_EQ(ui.count("setDisplaySize"), 1u);
    const ScriptedUserInterface::Call& call = ui.calls().back();
    EXPECT_EQ(call.title, "64");
    EXPECT_EQ(call.text, "30");
}

}  // namespace
