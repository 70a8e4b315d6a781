// The data actions as a batch user runs them, on raw image files made by
// Debian's tools: save to a compressed set of small files, check it,
// restore it into a new raw file, copy the image; then the runs that must
// fail and what they must leave untouched. The sets are also judged by an
// independent python reader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/BackupHeaderEdit.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

// True when piece occurs anywhere in text. An empty piece always matches, so a check against an
// empty message proves nothing.
bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, so comparing
// it with the expected content fails instead of throwing.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates path and writes the bytes. Binary mode keeps the NULs of disk images as
// they are. A failed open is silent.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// The -1 marks a path that stat cannot reach. The tests use it both as "this file must not exist"
// and as the end of a numbered set.
long long fileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long long)info.st_size : -1;
}

// Succeeds when the shell finds the tool on PATH or as an executable in /sbin or /usr/sbin, where
// partitioning and mkfs tools often sit outside a user's PATH.
bool haveTool(const char* tool)
{
    return runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1 || test -x /sbin/" +
                      tool + " || test -x /usr/sbin/" + tool) == 0;
}

// Extends PATH in the command itself, so a tool that haveTool accepted from /sbin or /usr/sbin is
// also found when it runs.
std::string tool(const char* name)
{
    return std::string("PATH=$PATH:/sbin:/usr/sbin ") + name;
}

// Builds a shell command for the python reader kept in the source tree. The caller appends any
// redirection, as the check below does with its report file.
std::string oracle(const std::string& arguments)
{
    return "python3 " + std::string(sourceDirectory()) + "/tests/imaging/backup/backup_set.py " +
           arguments;
}

// Random data over a range of an image, its size kept.
std::string fillRandom(const std::string& image, int seekMiB, int countMiB)
{
    // With bs=1M, both seek and count are in MiB. For example, seek 12 and count 4 on a 24M image
    // overwrites bytes from 12 MiB to 16 MiB only, and conv=notrunc keeps every byte outside that
    // range.
    return "dd if=/dev/urandom of=" + image + " bs=1M seek=" + std::to_string(seekMiB) +
           " count=" + std::to_string(countMiB) + " conv=notrunc status=none";
}

// A raw disk of sizeBytes whose MBR holds at most one partition: type,
// first sector and sector count (type 0: an empty table).
std::string mbrDisk(size_t sizeBytes, unsigned char type, uint32_t first, uint32_t count)
{
    // The disk starts as all zeros. Offset 446 is the first of the four 16-byte MBR table entries:
    // byte 4 is the type, bytes 8-11 the first sector and bytes 12-15 the sector count, stored
    // little-endian. For example, first = 2048 is written as 00 08 00 00.
    std::string disk(sizeBytes, '\0');
    if (type != 0) {
        unsigned char* entry = reinterpret_cast<unsigned char*>(&disk[446]);
        entry[4] = type;
        for (int i = 0; i < 4; ++i) {
            entry[8 + i] = (unsigned char)(first >> (8 * i));
            entry[12 + i] = (unsigned char)(count >> (8 * i));
        }
    }
    // The MBR signature is written for every type, including 0, so the empty-table disk still
    // carries a signed sector and only its table is empty.
    disk[510] = '\x55';
    disk[511] = '\xaa';
    return disk;
}

class DataActionsRun : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_UNLESS_PROGRAM_FENCED(); }

    // An options file of these lines and "quit=yes".
    std::string options(const std::string& name, const std::string& lines)
    {
        // Every options file lives in the scratch directory under its given name. A name used
        // again, such as case.opt in the failure test, is rewritten for each run.
        std::string path = scratch.file(name);
        writeFile(path, lines + "quit=yes\n");
        return path;
    }
    // Returns only a base path in the scratch directory. Callers append ".000" and the following
    // numbers to it.
    std::string set(const std::string& name) { return scratch.file(name); }

    // Saves image into the set base.000... (files of 4 MiB, level 6).
    ProgramRun save(const std::string& image, const std::string& base)
    {
        // The options file is named after the last part of base, so ".../mbr-bk" gives
        // "mbr-bk.save". With no '/' in base, rfind returns npos, and npos + 1 wraps to 0, so the
        // whole base is used.
        return runBatch({ "-s", "-f",
                          options(base.substr(base.rfind('/') + 1) + ".save",
                                  "raw_file=" + image + "\nfilesystem=no\nfile=" + base +
                                      ".000\nautomatic_naming=yes\nmax_size=4\ndef_level=6\n") });
    }

    // Each test gets its own scratch directory, and every image, set and options file of the test
    // lives inside it.
    ScratchDirectory scratch;
};

}  // namespace

TEST_F(DataActionsRun, SaveCheckRestoreAndCopyGiveTheImageBack)
{
    if (!haveTool("sfdisk") || !haveTool("sgdisk") || !haveTool("mkfs.ext4"))
        GTEST_SKIP() << "sfdisk, sgdisk or mkfs.ext4 missing";
    // Each entry holds a label for failure traces, the prefix of its file names, and the shell
    // command that builds the image.
    struct Image {
        const char* what;
        const char* name;
        std::string make;
    };
    // The paths are made before the table so the make commands can name them. Each one equals name
    // + ".img", which the loop rebuilds on its own.
    std::string mbr = scratch.file("mbr.img");
    std::string gpt = scratch.file("gpt.img");
    std::string part = scratch.file("part.img");
    // Each image mixes structure made by a real tool with ranges of random data. Random data does
    // not compress, so the saved set keeps real bulk and can span more than one 4 MiB file.
    const Image images[] = {
        { "MBR disk", "mbr",
          "truncate -s 24M " + mbr + " && printf 'label: dos\\n,8M,83\\n,,c\\n' | " +
              tool("sfdisk") + " -q " + mbr + " && " + fillRandom(mbr, 1, 6) + " && " +
              fillRandom(mbr, 12, 4) },
        { "GPT disk", "gpt",
          "truncate -s 24M " + gpt + " && " + tool("sgdisk") + " -q -n 1:2048:+8M -n 2:0:0 " + gpt +
              " >/dev/null && " + fillRandom(gpt, 2, 5) + " && " + fillRandom(gpt, 14, 3) },
        { "ext4 partition", "part",
          "truncate -s 16M " + part + " && " + tool("mkfs.ext4") + " -q -F " + part +
              " >/dev/null 2>&1 && " + fillRandom(part, 8, 3) },
    };
    for (const Image& image : images) {
        SCOPED_TRACE(image.what);
        // ASSERT ends the whole test when an image cannot be built, so the later images are not
        // tried either.
        ASSERT_EQ(runCommand(image.make), 0);
        std::string path = scratch.file(std::string(image.name) + ".img");
        std::string base = set(std::string(image.name) + "-bk");

        ProgramRun saved = save(path, base);
        EXPECT_EQ(saved.status, 0) << saved.output;
        EXPECT_TRUE(contains(saved.output, "End of execution.")) << saved.output;
        // Every value came from the options: nothing to offer to write.
        EXPECT_FALSE(contains(saved.output, "Options file:")) << saved.output;
        // Counts the files .000, .001 and so on up to the first name that is missing, checking
        // that each holds at most 4 MiB. The ".00" prefix as built here covers the names .000 to
        // .009.
        int files = 0;
        for (; fileSize(base + ".00" + std::to_string(files)) >= 0; ++files)
            EXPECT_LE(fileSize(base + ".00" + std::to_string(files)), 4 * 1048576);
        EXPECT_GE(files, 1);
        std::string report = base + ".report";
        // The python reader compares the set with the original image and writes its report. The
        // pipeline succeeds only when the report's last line is exactly "ok": grep -x matches the
        // whole line and -q keeps it silent. On failure the report is shown.
        EXPECT_EQ(runCommand(oracle("check " + base + " " + path + " --zlib > " + report) +
                             " && tail -n 1 " + report + " | grep -qx ok"),
                  0)
            << readFile(report);

        // The check action names the set by its first file with automatic_naming, just as the save
        // did.
        ProgramRun checked = runBatch(
            { "-t", "-f", options(std::string(image.name) + ".check",
                                  "file=" + base + ".000\nautomatic_naming=yes\n") });
        EXPECT_EQ(checked.status, 0) << checked.output;

        std::string restored = scratch.file(std::string(image.name) + "-restored.img");
        ProgramRun restore = runBatch(
            { "-r", "-f",
              options(std::string(image.name) + ".restore",
                      "file=" + base + ".000\nautomatic_naming=yes\nnew_raw_file=" + restored +
                          "\n") });
        EXPECT_EQ(restore.status, 0) << restore.output;
        // cmp -s compares byte for byte, so the restore must reproduce the whole image, random
        // ranges and unallocated space included.
        EXPECT_EQ(runCommand("cmp -s " + path + " " + restored), 0);

        std::string copied = scratch.file(std::string(image.name) + "-copied.img");
        // The copy goes straight from the image to a new raw file with no set in between.
        // filesystem=no matches the save, so the whole image is taken.
        ProgramRun copy = runBatch(
            { "-c", "-f",
              options(std::string(image.name) + ".copy",
                      "source_raw_file=" + path + "\ndest_new_raw_file=" + copied +
                          "\nfilesystem=no\n") });
        EXPECT_EQ(copy.status, 0) << copy.output;
        EXPECT_EQ(runCommand("cmp -s " + path + " " + copied), 0);
    }
}

TEST_F(DataActionsRun, FailuresEndTheRunAndSpareWhatTheyMustNotTouch)
{
    std::string image = scratch.file("disk.img");
    // Twenty MiB of incompressible data, saved in 4 MiB files, needs at least five files. The
    // assert on .003 ensures the set has files after .002, the one the cases below copy, damage
    // and drop.
    ASSERT_EQ(runCommand("truncate -s 20M " + image + " && " + fillRandom(image, 0, 20)), 0);
    std::string base = set("bk");
    ProgramRun saved = save(image, base);
    ASSERT_EQ(saved.status, 0) << saved.output;
    ASSERT_GE(fileSize(base + ".003"), 0);
    // Keeps the bytes of .002, so every case that names it as untouched can prove the original set
    // was not disturbed.
    std::string third = readFile(base + ".002");
    std::string small = scratch.file("small.img");
    // One MiB of 'x' is smaller than the 20 MiB image, so a restore onto it must be refused and
    // leave it as it was.
    writeFile(small, std::string(1048576, 'x'));
    std::string damaged = set("damaged");
    for (int n = 0; fileSize(base + ".00" + std::to_string(n)) >= 0; ++n)
        writeFile(damaged + ".00" + std::to_string(n), readFile(base + ".00" + std::to_string(n)));
    {
        std::string content = readFile(damaged + ".002");
        // Flips one bit of a byte inside .002 of the copy only, so restoring the damaged set must
        // hit a CRC mismatch while the original set stays valid.
        content[300000] ^= 0x10;
        writeFile(damaged + ".002", content);
    }
    // The same set with its third file missing.
    std::string gap = set("gap");
    for (int n = 0; fileSize(base + ".00" + std::to_string(n)) >= 0; ++n)
        if (n != 2)
            writeFile(gap + ".00" + std::to_string(n), readFile(base + ".00" + std::to_string(n)));
    std::string precious = scratch.file("precious.img");
    writeFile(precious, "kept until a restore really begins");

    std::string original = readFile(image);
    // Copies only .000 to .002, so the set lacks the later files that the save wrote.
    std::string holed = set("holed");
    for (int n = 0; n < 3; ++n)
        writeFile(holed + ".00" + std::to_string(n), readFile(base + ".00" + std::to_string(n)));
    std::string blank = scratch.file("blank.img");
    // truncate gives 20 MiB that read as zeros, the exact content that the holed-set case expects
    // to find afterwards.
    ASSERT_EQ(runCommand("truncate -s 20M " + blank), 0);
    // A 1 MiB disk whose one partition (sectors 2048-6143) lies past its
    // end; one with an empty table; one with a protective MBR alone.
    std::string pastEnd = scratch.file("past-end.img");
    // At 512 bytes a sector, 1 MiB is 2048 sectors (sectors 0-2047), so a partition starting at
    // sector 2048 begins just past the last sector.
    writeFile(pastEnd, mbrDisk(1048576, 0x83, 2048, 4096));
    std::string noPartition = scratch.file("no-partition.img");
    writeFile(noPartition, mbrDisk(1048576, 0, 0, 0));
    std::string protective = scratch.file("protective.img");
    // Type 0xee with first sector 1 and count 2047 covers every sector after the MBR of the
    // 2048-sector disk.
    writeFile(protective, mbrDisk(1048576, 0xee, 1, 2047));
    // The first file of the set, its header saying sectors have no bytes.
    std::string noBytes = set("no-bytes");
    writeFile(noBytes + ".000", readFile(base + ".000"));
    // The header is edited in a copy of .000 only, so the original set stays valid for the other
    // cases. The assert stops the test if the edit fails.
    ASSERT_EQ(runCommand(rewriteHeader(noBytes + ".000", 66, "0000")), 0);

    // Each case holds the action flag, the options lines, the expected exit status and a message
    // the output must contain. The last two fields name a file and the exact bytes it must still
    // hold after the run.
    struct Case {
        const char* what;
        const char* action;
        std::string lines;
        int status;
        const char* message;
        std::string untouched;   // a file that must keep its content
        std::string content;
    };
    // Cases that write somewhere else name base .002 and third as the untouched file, so each of
    // them also proves that the original set stayed intact.
    std::vector<Case> cases = {
        { "restore onto a later file of the set", "-r",
          "file=" + base + ".000\nautomatic_naming=yes\nnew_raw_file=" + base + ".002\n", 1,
          "because it is the same as the source", base + ".002", third },
        { "restore onto a smaller existing raw file", "-r",
          "file=" + base + ".000\nautomatic_naming=yes\nraw_file=" + small + "\n", 1,
          "No element agrees with given options or it does not agree with source.", small,
          std::string(1048576, 'x') },
        { "restore of a damaged set", "-r",
          "file=" + damaged + ".000\nautomatic_naming=yes\nnew_raw_file=" +
              scratch.file("from-damaged.img") + "\n",
          1, "Computed CRC is not equal to saved CRC.", base + ".002", third },
        { "restore of a set with a missing file over an existing raw file", "-r",
          "file=" + gap + ".000\nautomatic_naming=yes\ncheck_files_exist=yes\nnew_raw_file=" +
              precious + "\n",
          1, "Checking for file existence fails on file", precious,
          "kept until a restore really begins" },
        { "save to a first file already numbered", "-s",
          "raw_file=" + image + "\nfilesystem=no\nfile=" + scratch.file("x.123") +
              "\nautomatic_naming=yes\nmax_size=4\ndef_level=0\n",
          1, "With automatic naming, extension of file\ncannot be a number greater than 0.",
          base + ".002", third },
        { "save to a first file whose next names would read as numbers", "-s",
          "raw_file=" + image + "\nfilesystem=no\nfile=" + scratch.file("disk.7z") +
              "\nautomatic_naming=yes\nmax_size=4\ndef_level=0\n",
          1, "With automatic naming, extension of file\ncannot be a number greater than 0.",
          base + ".002", third },
        { "save onto the raw file being saved", "-s",
          "raw_file=" + image + "\nfilesystem=no\nfile=" + image + "\ndef_level=0\n", 1,
          "because it is the same as the source", image, original },
        { "restore with a later file missing, existence checked", "-r",
          "file=" + holed + ".000\nautomatic_naming=yes\ncheck_files_exist=yes\nraw_file=" +
              blank + "\n",
          1, "Checking for file existence fails on file", blank, std::string(20 * 1048576, '\0') },
        { "save of the table of a disk whose table is invalid", "-s",
          "raw_file=" + pastEnd + "\nfilesystem=parttable\nfile=" + scratch.file("t.000") + "\n",
          1, "No element agrees with given options.", pastEnd,
          mbrDisk(1048576, 0x83, 2048, 4096) },
        { "save of the first sectors of a disk with no partition", "-s",
          "raw_file=" + noPartition + "\nfilesystem=firstsect\nfile=" + scratch.file("f.000") +
              "\n",
          1, "No element agrees with given options.", noPartition, mbrDisk(1048576, 0, 0, 0) },
        { "save of the first sectors of a disk with a protective MBR", "-s",
          "raw_file=" + protective + "\nfilesystem=firstsect\nfile=" + scratch.file("p.000") +
              "\n",
          1, "No element agrees with given options.", protective,
          mbrDisk(1048576, 0xee, 1, 2047) },
        // The header's judgement refuses it before any destination is
        // looked at.
        { "restore into a new raw file of a set whose sectors have no bytes", "-r",
          "file=" + noBytes + ".000\nnew_raw_file=" + scratch.file("never-written.img") + "\n", 1,
          "is incorrect:\nbad disk format",
          base + ".002", third },
        { "copy of an element onto itself", "-c",
          "source_raw_file=" + image + "\ndest_raw_file=" + image + "\nfilesystem=no\n", 1,
          "No element agrees with given options or it does not agree with source.", image,
          original },
    };
    // This case is added only when sgdisk exists, and it joins the same list, so it runs through
    // the same checks as the others.
    if (haveTool("sgdisk")) {
        // The table of an empty GPT on 8192 sectors, saved, its header made
        // to say the disk had none (CRC taken again).
        std::string gpt = scratch.file("gpt.img");
        std::string table = set("table");
        // sgdisk -o writes an empty GPT onto the 4 MiB image, which is 8192 sectors of 512 bytes.
        ASSERT_EQ(runCommand("truncate -s 4M " + gpt + " && " + tool("sgdisk") + " -o " + gpt +
                             " >/dev/null"),
                  0);
        ProgramRun tableSaved = runBatch(
            { "-s", "-f", options("table.save", "raw_file=" + gpt + "\nfilesystem=parttable\nfile=" +
                                                    table + ".000\n") });
        ASSERT_EQ(tableSaved.status, 0) << tableSaved.output;
        // Only the set's first file is edited, never the disk. The readFile(gpt) below is taken
        // after the save, so it holds the disk as sgdisk left it.
        ASSERT_EQ(runCommand(rewriteHeader(table + ".000", 58, "0000000000000000")), 0);
        cases.push_back({ "restore of a table whose saved disk is smaller than the table", "-r",
                          "file=" + table + ".000\nraw_file=" + gpt + "\n", 1,
                          "No element agrees with given options or it does not agree with source.",
                          gpt, readFile(gpt) });
    }
    // Every case rewrites case.opt and runs on its own, so one failing case does not hide the
    // next. SCOPED_TRACE labels each failure with the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run = runBatch({ c.action, "-f", options("case.opt", c.lines) });
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
        // The whole content is compared. An untouched file that vanished reads as an empty string
        // and fails here too.
        EXPECT_EQ(readFile(c.untouched), c.content);
    }
    // A refused first name leaves no file behind.
    EXPECT_EQ(fileSize(scratch.file("x.123")), -1);
    EXPECT_EQ(fileSize(scratch.file("disk.7z")), -1);
    EXPECT_EQ(fileSize(scratch.file("t.000")), -1);
    // A raw file the run made for a restore it refused is not left behind.
    EXPECT_EQ(fileSize(scratch.file("never-written.img")), -1);
}

// A restore that the element named by the options is too small for says
// first what the source can be restored into.
TEST_F(DataActionsRun, RestoreRefusedForSizeShowsTheRangeBeforeTheRefusal)
{
    if (!haveTool("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat missing";
    std::string image = scratch.file("fat.img");
    // A FAT16 filesystem filling 16 MiB, saved as a FAT16 element at level 0.
    ASSERT_EQ(runCommand("truncate -s 16M " + image + " && " + tool("mkfs.fat") + " -F 16 " + image +
                         " >/dev/null"),
              0);
    std::string base = set("fat");
    ProgramRun saved = runBatch({ "-s", "-f", options("fat.save", "raw_file=" + image +
                                                                   "\nfilesystem=fat16\nfile=" + base +
                                                                   ".000\ndef_level=0\n") });
    ASSERT_EQ(saved.status, 0) << saved.output;
    std::string small = scratch.file("small.img");
    // At 16 KiB, the raw file is far smaller than the 16 MiB the set came from.
    writeFile(small, std::string(16384, 'x'));
    ProgramRun run = runBatch({ "-r", "-f", options("small.restore", "file=" + base +
                                                                      ".000\nraw_file=" + small + "\n") });
    EXPECT_EQ(run.status, 1) << run.output;
    // When the range line is missing, range is npos, which is larger than any found refusal
    // position. The single EXPECT_LT below therefore fails both when the line is absent and when
    // it comes after the refusal.
    size_t range = run.output.find("Potential size range: ");
    size_t refusal = run.output.find("No element agrees with given options or it does not agree with source.");
    ASSERT_NE(refusal, std::string::npos) << run.output;
    EXPECT_LT(range, refusal) << run.output;
    // The refused restore must not have written a byte of the small file.
    EXPECT_EQ(readFile(small), std::string(16384, 'x'));
}

TEST_F(DataActionsRun, AutomaticNamingStopsAtAThousandFiles)
{
    std::string image = scratch.file("one.img");
    // One MiB of random data cannot shrink, so files of 1kB would need at least 1024 of them, more
    // than the 1000 names from .000 to .999.
    ASSERT_EQ(runCommand("truncate -s 1M " + image + " && " + fillRandom(image, 0, 1)), 0);
    std::string base = set("many");
    ProgramRun run = runBatch(
        { "-s", "-f",
          options("many.opt", "raw_file=" + image + "\nfilesystem=no\nfile=" + base +
                                  ".000\nautomatic_naming=yes\nmax_size=1kB\ndef_level=0\n") });
    EXPECT_FALSE(run.timedOut);
    // Unattended: the refused name ends the run as an error, no dialog.
    EXPECT_EQ(run.status, 1) << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0);
    EXPECT_TRUE(contains(run.output, "More than 1000 files cannot be used with automatic naming."));
    // 1024 bytes shows that max_size=1kB is read as 1024 and that .999, the last allowed name, was
    // filled completely.
    EXPECT_EQ(fileSize(base + ".999"), 1024);
    EXPECT_EQ(fileSize(base + ".1000"), -1);
}

// Names from the options replace what is there without a question (a
// batch run has no one to ask), the log naming each file replaced once it
// is open; the prepared names a save did not use are emptied up to the
// first one missing.
TEST_F(DataActionsRun, NamesFromTheOptionsOverwriteAndEmptyUnasked)
{
    std::string image = scratch.file("small.img");
    // Three MiB of random data with max_size=2 fills the first name with 2 MiB and puts the rest,
    // over 1 MiB, into the second.
    ASSERT_EQ(runCommand("truncate -s 3M " + image + " && " + fillRandom(image, 0, 3)), 0);
    std::vector<std::string> names;
    std::string lines = "raw_file=" + image + "\nfilesystem=no\n";
    // Five file lines: a and b hold older content, c and e are prepared, and d does not exist.
    for (const char* n : { "a", "b", "c", "d", "e" }) {
        names.push_back(scratch.file(std::string(n) + ".bk"));
        lines += "file=" + names.back() + "\n";
    }
    writeFile(names[0], "an older backup");
    writeFile(names[1], "an older backup");
    writeFile(names[2], "prepared");
    writeFile(names[4], "prepared");
    std::string log = scratch.file("save.log");
    ProgramRun run = runBatch(
        { "-s", "-f",
          options("prepared.opt",
                  lines + "max_size=2\ndef_level=0\nempty_files=yes\nlog_file=" + log + "\n") });
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(contains(run.output, "Do you want to overwrite it?")) << run.output;
    // Exactly 2 MiB shows that max_size=2 counts in MiB and that the older content of a was
    // replaced, not appended to.
    EXPECT_EQ(fileSize(names[0]), 2 * 1048576);
    EXPECT_GT(fileSize(names[1]), 1048576);
    EXPECT_EQ(fileSize(names[2]), 0);           // prepared, not needed: emptied
    EXPECT_EQ(fileSize(names[3]), -1);          // missing: the pass ends here
    EXPECT_EQ(readFile(names[4]), "prepared");
    EXPECT_TRUE(contains(readFile(log), "Existing file " + names[1] + " is overwritten."))
        << readFile(log);

    std::string restored = scratch.file("small-restored.img");
    // The restore lists the two used files explicitly, without automatic naming, because their
    // names do not follow a numbered pattern.
    ProgramRun restore = runBatch(
        { "-r", "-f",
          options("prepared.restore", "file=" + names[0] + "\nfile=" + names[1] +
                                          "\nnew_raw_file=" + restored + "\n") });
    EXPECT_EQ(restore.status, 0) << restore.output;
    // The set written over the old files must give back the image byte for byte.
    EXPECT_EQ(runCommand("cmp -s " + image + " " + restored), 0);
}
