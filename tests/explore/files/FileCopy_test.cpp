// Copies out of and into a FAT image made by mkfs.fat, through ecp and scp
// as a script runs them, judged by the bytes, mtools and fsck.fat.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <random>

#include "FatExploreSetup.h"
#include "imaging/io/HostPaths.h"

namespace {

// True when any text holds piece as a substring. An empty list gives false.
bool contains(const std::vector<std::string>& texts, const std::string& piece)
{
    for (const std::string& text : texts)
        if (text.find(piece) != std::string::npos)
            return true;
    return false;
}

// A given size and seed always give the same bytes, because mt19937 is deterministic. Each byte
// takes one draw, cut down to a char.
std::string seeded(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 generator(seed);
    for (char& b : bytes)
        b = (char)generator();
    return bytes;
}

TEST_F(FatExplore, TreeCopiedOutKeepsLongNamesAndBytes)
{
    // -asc keeps the UTF-16 names question from being asked, as the next test shows. Report lines
    // are printed only on failure.
    ASSERT_TRUE(run("ecp -r -asc /TREE " + hostRoot + "/out")) << ::testing::PrintToString(reportLines());
    EXPECT_EQ(hostFile("out/Long file name.txt"), "long name text\n");
    EXPECT_EQ(hostFile("out/RO.TXT"), "read-only text\n");
    EXPECT_TRUE(hostFile("out/Deep directory name/Level two/BIG.BIN") == seeded(200000, 7))
        << hostFile("out/Deep directory name/Level two/BIG.BIN").size() << ::testing::PrintToString(reportLines());
    // The read-only flag came along; the directories stay enterable.
    struct stat status;
    ASSERT_EQ(stat((hostRoot + "/out/RO.TXT").c_str(), &status), 0);
    // Owner write bit 0200 is clear: the FAT read-only attribute became a host permission.
    EXPECT_EQ(status.st_mode & 0200, 0u);
    ASSERT_EQ(stat((hostRoot + "/out/Deep directory name").c_str(), &status), 0);
    // Owner execute bit 0100 is set, so the copied directory can be entered.
    EXPECT_NE(status.st_mode & 0100, 0u);
    // There is exactly one completed file report and no overwrite question, because the
    // destination was empty.
    EXPECT_EQ(ui.count("closeFileReport(completed)"), 1u);
    EXPECT_EQ(ui.count("askYesNoAll"), 0u);
}

TEST_F(FatExplore, WithoutAsciiAnswerTheUtf16WarningIsAskedAndNoRefuses)
{
    // The queued No answers the UTF-16 names question. README.TXT is not copied and ecp returns
    // false.
    ui.queueAnswer(false);
    EXPECT_FALSE(run("ecp /README.TXT " + hostRoot));
    EXPECT_FALSE(hostExists("README.TXT"));
    EXPECT_TRUE(contains(ui.textsOf("openQuestion"), "Source driver uses UTF16 names"));
    // -u16 refuses without a question.
    ui.clearCalls();
    EXPECT_FALSE(run("ecp -u16 /README.TXT " + hostRoot));
    EXPECT_EQ(ui.count("openQuestion"), 0u);
}

TEST_F(FatExplore, KeepAndOverwriteAnswers)
{
    // Seeds the host copies. Both are then changed and RO.TXT is made read-only (0444), so each
    // later copy meets an existing file.
    ASSERT_TRUE(run("ecp -asc /TREE/*.TXT " + hostRoot));
    std::ofstream(hostRoot + "/RO.TXT") << "changed";
    chmod((hostRoot + "/RO.TXT").c_str(), 0444);
    std::ofstream(hostRoot + "/Long file name.txt") << "changed";
    // -k: nothing copied, nothing asked, false.
    ui.clearCalls();
    // -k keeps both existing files without asking. Skipping makes ecp return false.
    EXPECT_FALSE(run("ecp -asc -k /TREE/*.txt " + hostRoot));
    EXPECT_EQ(ui.count("askYesNoAll"), 0u);
    EXPECT_EQ(hostFile("RO.TXT"), "changed");
    // All to the read-only question also overwrites the normal file unasked.
    ui.clearCalls();
    // Choice 2 answers All: the single read-only question also covers the later normal file.
    ui.queueChoice(2);
    // In these names <20> stands for a space, matching the host file "Long file name.txt".
    EXPECT_TRUE(run("ecp -asc /TREE/RO.TXT /TREE/Long<20>file<20>name.txt " + hostRoot));
    EXPECT_EQ(ui.count("askYesNoAll"), 1u);
    EXPECT_TRUE(contains(ui.textsOf("askYesNoAll"), "already exists and is read-only, system or hidden."));
    EXPECT_EQ(hostFile("RO.TXT"), "read-only text\n");
    EXPECT_EQ(hostFile("Long file name.txt"), "long name text\n");
    // None to the normal question also skips read-only ones.
    std::ofstream(hostRoot + "/Long file name.txt") << "again";
    ui.clearCalls();
    // Choice 3 answers None to the normal file's question. The later read-only RO.TXT is then
    // skipped without a question, and the skip makes ecp return false.
    ui.queueChoice(3);
    EXPECT_FALSE(run("ecp -asc /TREE/Long<20>file<20>name.txt /TREE/RO.TXT " + hostRoot));
    EXPECT_EQ(ui.count("askYesNoAll"), 1u);
    EXPECT_EQ(hostFile("Long file name.txt"), "again");
}

TEST_F(FatExplore, CopyIntoItselfIsARecursiveLink)
{
    // Mounting the image gives a host-style path into the same volume. The destination is then a
    // directory inside the tree being copied.
    uint32_t number = IO_Wrapper::mount(fat->get(), false);
    ASSERT_NE(number, IO_Wrapper::kNotMounted);
    std::string inside = takeText(IO_Wrapper::makeMountPath(number));
    EXPECT_FALSE(run("ecp -r -asc /TREE " + inside + "/TREE/Deep<20>directory<20>name"));
    EXPECT_TRUE(contains(reportLines(), "Directory is already being treated (recursive link):"))
        << ::testing::PrintToString(reportLines());
}

TEST_F(FatExplore, FailedWriteEndsOnlyThatFile)
{
    // The first host write fails once with ENOSPC. README.TXT fails, but the following file is
    // still copied whole.
    host->faults.failOnce(DriverOp::Write, ENOSPC);
    EXPECT_FALSE(run("ecp -asc /README.TXT /TREE/Long<20>file<20>name.txt " + hostRoot));
    EXPECT_TRUE(contains(reportLines(), "Error on writing file README.TXT:"))
        << ::testing::PrintToString(reportLines());
    EXPECT_EQ(hostFile("Long file name.txt"), "long name text\n");
}

TEST_F(FatExplore, EscapeThenYesStopsAfterTheBlockAndKeepsThePart)
{
    // Larger than the copy buffer, so that it takes several blocks.
    delete context;
    // The context goes before the mount it uses. mtools then changes the image, and it is mounted
    // again.
    delete fat;
    // 9 << 20 = 9437184 bytes, from seed 9.
    const size_t size = 9 << 20;
    ASSERT_TRUE(putFatFile(image, scratch.file("huge.bin"), "::/HUGE.BIN", size, 9));
    fat = new MountedFat(image, 16);
    ASSERT_NE(fat->get(), nullptr);
    context = new ScriptContext(fat->get());
    // The first queued Escape check is false and the second true. The queued Yes confirms the
    // cancel question, so the copy stops after its current block.
    ui.queueEscape(false);
    ui.queueEscape(true);
    ui.queueAnswer(true);
    EXPECT_FALSE(run("ecp -asc /HUGE.BIN " + hostRoot));
    EXPECT_TRUE(contains(ui.textsOf("openQuestion"),
                         "If you cancel now, the backup/restore/copy will not be complete."));
    EXPECT_EQ(ui.count("closeFileReport(stopped)"), 1u);
    std::string part = hostFile("HUGE.BIN");
    // The stopped copy leaves a part that is non-empty, shorter than the file, and equal to the
    // file's start.
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), size);
    EXPECT_TRUE(part == seeded(size, 9).substr(0, part.size()));
}

TEST_F(FatExplore, ScpAppendsThreeHostFilesIntoOneFatFile)
{
    for (const char* name : { "a.txt", "b.txt", "c.txt" })
        std::ofstream(hostRoot + "/" + name) << name << "\n";
    // With -a, the three host files are appended in order into one FAT file, /ALL.TXT.
    ASSERT_TRUE(run("scp -a " + hostRoot + "/a.txt " + hostRoot + "/b.txt " + hostRoot +
                    "/c.txt /ALL.TXT")) << ::testing::PrintToString(reportLines());
    // ?.txt matches each one-letter .txt file, and each is copied into /TREE under its own name.
    ASSERT_TRUE(run("scp " + hostRoot + "/?.txt /TREE"));
    flush();
    EXPECT_EQ(fatFileBytes(image, "::/ALL.TXT"), "a.txt\nb.txt\nc.txt\n");
    EXPECT_EQ(fatFileBytes(image, "::/TREE/b.txt"), "b.txt\n");
    std::string fsck;
    // fsckFat must return 0 for the image after the driver's writes.
    EXPECT_EQ(fsckFat(image, &fsck), 0) << fsck;
}

// The running system's answers, counting how often the mount table asks
// which device holds a host path.
class CountingHostPaths : public HostPaths
{
public:
    // Installs itself as the HostPaths in use for its lifetime. The destructor puts back null.
    CountingHostPaths() { setHostPaths(this); }
    ~CountingHostPaths() override { setHostPaths(nullptr); }
    char* deviceOfPath(IO_Driver* host, const char* path) override
    {
        ++questions;
        // Counts the question, then answers as the base class does.
        return HostPaths::deviceOfPath(host, path);
    }
    unsigned questions = 0;
};

// A tree copied out asks which device holds the directory it copies into,
// not each new file or directory it makes there: two files, and
// twenty-four in three subdirectories, cost the same questions. An entry
// that exists already is asked about again, since a link or a mount point
// may lead to another device.
TEST_F(FatExplore, TreeCopyAsksAboutTheDestinationNotEachNewEntry)
{
    // FEW gets two files. MANY gets F0 to F23: those with i % 4 == 0 go in MANY itself, the rest
    // in S1 to S3. For example, F5 goes to S1 and F23 to S3.
    mtools("mmd", "::/FEW ::/MANY ::/MANY/S1 ::/MANY/S2 ::/MANY/S3");
    put("::/FEW/A.TXT", "few A");
    put("::/FEW/B.TXT", "few B");
    for (int i = 0; i < 24; ++i) {
        std::string directory = i % 4 == 0 ? "" : "/S" + std::to_string(i % 4);
        put("::/MANY" + directory + "/F" + std::to_string(i) + ".TXT", "many " + std::to_string(i));
    }
    delete context;
    delete fat;
    fat = new MountedFat(image, 16);
    ASSERT_NE(fat->get(), nullptr);
    context = new ScriptContext(fat->get());

    CountingHostPaths system;
    ASSERT_TRUE(run("ecp -r -asc /FEW " + hostRoot));
    unsigned few = system.questions;
    system.questions = 0;
    ASSERT_TRUE(run("ecp -r -asc /MANY " + hostRoot));
    unsigned many = system.questions;
    EXPECT_GT(few, 0u);
    EXPECT_EQ(many, few);
    EXPECT_EQ(hostFile("FEW/B.TXT"), "few B");
    EXPECT_EQ(hostFile("MANY/S3/F23.TXT"), "many 23");

    system.questions = 0;
    ASSERT_TRUE(run("ecp -r -asc -f /MANY " + hostRoot));
    // With -f, the 24 files and 3 subdirectories already exist and each is asked about again. That
    // makes at least 27 more questions than the fresh copy.
    EXPECT_GE(system.questions, many + 24 + 3);
    EXPECT_EQ(hostFile("MANY/F0.TXT"), "many 0");
}

TEST_F(FatExplore, WordChecks)
{
    // A single word, -a together with -r, and a bare erm each give one error message, in this
    // order.
    EXPECT_FALSE(run("ecp /README.TXT"));
    EXPECT_FALSE(run("ecp -a -r /README.TXT /x"));
    EXPECT_FALSE(run("erm"));
    EXPECT_EQ(ui.textsOf("openErrorMessage"),
              (std::vector<std::string>{
                  "\"ecp\" and \"scp\" shall be followed by name of files or directories to copy\n"
                  "then name of file or directory where to copy.",
                  "Copying with concatenating file cannot be used with recursive option.",
                  "\"erm\" and \"srm\" shall be followed by files to remove." }));
    EXPECT_FALSE(run("ecp -asc /NOTHERE.TXT " + hostRoot));
    EXPECT_TRUE(contains(reportLines(), "The file /NOTHERE.TXT does not exist."));
}

}  // namespace
