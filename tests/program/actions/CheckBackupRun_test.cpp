// Checking a backup with the real program in batch: an intact set passes,
// and each damage ends the run with its status and message, a missing file
// never making the run wait for input that will not come. Sets are
// written by an independent python writer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// Damages the header CRC (bytes 9-12) of a file of a set.
void flipHeaderCrc(const std::string& path)
{
    std::string content = readFile(path);
    content[9] = (char)(content[9] ^ 0x5A);
    writeFile(path, content);
}

// Sets a field of the header of each file of a set from first to end - 1
// (a little-endian integer of the struct format, at offset) and takes each
// header CRC again: the headers stay consistent with one another.
void rewriteHeaders(const std::string& base, int first, int end, int offset, const char* format,
                    unsigned long long value)
{
    for (int n = first; n < end; ++n) {
        std::string path = base + ".00" + std::to_string(n);
        std::string command =
            "python3 -c \"import sys, zlib, struct; p = sys.argv[1]; "
            "h = bytearray(open(p, 'rb').read()); "
            "struct.pack_into('<' + sys.argv[3], h, int(sys.argv[2]), int(sys.argv[4])); "
            "struct.pack_into('<I', h, 9, 0); "
            "struct.pack_into('<I', h, 9, zlib.crc32(bytes(h[:104]))); "
            "open(p, 'wb').write(h)\" " +
            path + " " + std::to_string(offset) + " " + format + " " + std::to_string(value);
        ASSERT_EQ(runCommand(command), 0);
    }
}

}  // namespace

TEST(CheckBackupRun, EachDamageEndsTheRunItsOwnWay)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    // 4.5 MiB of data in files of 1 MiB: bk.000 to bk.004, a disk of as
    // many sectors.
    std::string data = scratch.file("data.bin");
    ASSERT_EQ(runCommand("head -c 4718592 /dev/urandom > " + data), 0);
    std::string writer = "python3 " + std::string(sourceDirectory()) +
                         "/tests/imaging/backup/backup_set.py write ";
    std::string master = scratch.file("master");
    ASSERT_EQ(runCommand(writer + master + " " + data +
                         " --max 1048576 --type 0 --sectors 9216 >/dev/null"),
              0);

    struct Case {
        const char* what;
        std::function<void(const std::string& base)> damage;
        const char* extraOptions;
        int status;
        const char* expected;
        bool dataRead;   // the progress of the test pass began
    };
    const Case cases[] = {
        { "intact", [](const std::string&) {}, "", 0, "End of execution.", true },
        { "intact, existence checked", [](const std::string&) {}, "check_files_exist=yes\n", 0,
          "End of execution.", true },
        { "data byte flipped in bk.002",
          [](const std::string& b) {
              std::string c = readFile(b + ".002");
              c[70000] ^= 1;
              writeFile(b + ".002", c);
          },
          "", 1, ".002:\nComputed CRC is not equal to saved CRC.", true },
        { "data byte flipped in the last file",
          [](const std::string& b) {
              std::string c = readFile(b + ".004");
              c[200] ^= 1;
              writeFile(b + ".004", c);
          },
          "", 3, ".004:\nComputed CRC is not equal to saved CRC.", true },
        { "bk.003 missing, existence checked",
          [](const std::string& b) { unlink((b + ".003").c_str()); }, "check_files_exist=yes\n", 1,
          "Checking for file existence fails on file", false },
        // A refused file ends the run once input has ended: no dialog
        // asks for another one, and no cancel is read.
        { "bk.003 missing", [](const std::string& b) { unlink((b + ".003").c_str()); }, "", 1,
          ".003:\nno such file or directory.", true },
        { "bk.001 and bk.002 swapped",
          [](const std::string& b) {
              std::string one = readFile(b + ".001");
              writeFile(b + ".001", readFile(b + ".002"));
              writeFile(b + ".002", one);
          },
          "", 1, "bad file number", true },
        { "bk.001 and bk.002 swapped, existence checked",
          [](const std::string& b) {
              std::string one = readFile(b + ".001");
              writeFile(b + ".001", readFile(b + ".002"));
              writeFile(b + ".002", one);
          },
          "check_files_exist=yes\n", 1, "bad file number", false },
        { "first file cut", [](const std::string& b) { truncate((b + ".000").c_str(), 60); }, "", 1,
          "is incorrect", false },
        // A later file without its header: the save that made it never
        // wrote one.
        { "bk.003 empty", [](const std::string& b) { truncate((b + ".003").c_str(), 0); }, "", 1,
          ".003\nhas no header: the backup set is incomplete.", true },
        { "bk.002 cut inside its header",
          [](const std::string& b) { truncate((b + ".002").c_str(), 103); }, "", 1,
          ".002\nhas no header: the backup set is incomplete.", true },
        { "header CRC of bk.000 damaged", [](const std::string& b) { flipHeaderCrc(b + ".000"); },
          "", 1, ".000\nis incorrect:\nbad header CRC", false },
        { "bk.000 a directory",
          [](const std::string& b) {
              unlink((b + ".000").c_str());
              mkdir((b + ".000").c_str(), 0700);
          },
          "", 1, ".000:\nnot same type of file.", false },
        { "header CRC of bk.002 damaged, existence checked, -nocrc refused",
          [](const std::string& b) { flipHeaderCrc(b + ".002"); },
          // The question, answered "no" by the end of input.
          "check_files_exist=yes\nno_crc=yes\n", 1, "bad header CRC. (Y/N): [N]", false },
        // Headers rewritten consistently: every file reads well, but a
        // restore would run out of data, or have some left.
        { "element one sector longer than the data",
          [](const std::string& b) { rewriteHeaders(b, 0, 5, 58, "Q", 9217); }, "", 1,
          "The backup holds 4718592 bytes of data where its element needs 4719104.", true },
        { "element one sector shorter than the data",
          [](const std::string& b) { rewriteHeaders(b, 0, 5, 58, "Q", 9215); }, "", 1,
          "The backup holds 4718592 bytes of data where its element needs 4718080.", true },
        // The decompressed data are what the element needs.
        { "compressed, element one sector longer than the data",
          [&](const std::string& b) {
              ASSERT_EQ(runCommand(writer + b + " " + data +
                                   " --max 1048576 --type 0 --zlib 1 --sectors 9217 >/dev/null"),
                        0);
          },
          "", 1, "The backup holds 4718592 bytes of data where its element needs 4719104.", true },
        { "compressed, element as long as the data",
          [&](const std::string& b) {
              ASSERT_EQ(runCommand(writer + b + " " + data +
                                   " --max 1048576 --type 0 --zlib 1 --sectors 9216 >/dev/null"),
                        0);
          },
          "", 0, "End of execution.", true },
        { "bk.000 marked last while bk.001 continues the set",
          [](const std::string& b) { rewriteHeaders(b, 0, 1, 4, "B", 1); }, "", 1,
          ".001\ncontinues the backup after the file marked last.", true },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string base = scratch.file("set" + std::to_string(index++));
        for (int n = 0; n < 5; ++n) {
            std::string suffix = ".00" + std::to_string(n);
            writeFile(base + suffix, readFile(master + suffix));
        }
        c.damage(base);
        std::string options = base + ".opt";
        writeFile(options, "file=" + base + ".000\nautomatic_naming=yes\nquit=yes\n" +
                               c.extraOptions);
        ProgramRun run = runBatch({ "-t", "-f", options });
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(contains(run.output, c.expected)) << run.output;
        EXPECT_EQ(contains(run.output, "Testing file"), c.dataRead) << run.output;
        // No file dialog waits for input that will not come.
        EXPECT_FALSE(contains(run.output, "Filename (")) << run.output;
    }
}

// With "-nocrc" a user who accepts a first file whose header CRC is bad
// checks the rest of the set.
TEST(CheckBackupRun, NoCrcLetsAUserAcceptABadHeaderCrc)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string data = scratch.file("data.bin");
    // The data of a disk of 4883 sectors.
    ASSERT_EQ(runCommand("head -c 2500096 /dev/urandom > " + data), 0);
    std::string base = scratch.file("bk");
    ASSERT_EQ(runCommand("python3 " + std::string(sourceDirectory()) +
                         "/tests/imaging/backup/backup_set.py write " + base + " " + data +
                         " --max 1048576 --type 0 --sectors 4883 >/dev/null"),
              0);
    flipHeaderCrc(base + ".000");
    std::string options = scratch.file("check.opt");
    writeFile(options, "file=" + base + ".000\nautomatic_naming=yes\nquit=yes\n");
    PtySession session([&] { execBatch({ "-nocrc", "-t", "-f", options }); });
    ASSERT_TRUE(session.expect("bad header CRC", 60000)) << session.lines();
    ASSERT_TRUE(session.expect("despite this error?", 60000)) << session.lines();
    session.send("y\r");
    EXPECT_TRUE(session.expect("End of execution.", 60000)) << session.lines();
    EXPECT_TRUE(session.finish(60000));
    EXPECT_TRUE(session.exited());
    EXPECT_EQ(session.status(), 0) << session.lines();
}
