// Checks on the files of backup sets: the header of each file read, the
// existence pass before a restore, the emptying pass after a save, and the
// later files of a set being read that nothing may overwrite. Sets are
// written by an independent python writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Allocation.h"
#include "foundation/StringArray.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/Flux_Octet.h"
#include "program/backupset/BackupFilesExist.h"
#include "program/backupset/BackupSetState.h"
#include "program/backupset/SourceFileHeaderCheck.h"
#include "program/backupset/SourceSetNames.h"
#include "support/ChildProcess.h"
#include "support/FakeHostPaths.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"
#include "tests/program/backupset/BackupSetTestSetup.h"

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, because
// the iterator over a stream that failed to open starts at its end.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file; the temporary stream is closed at the end of this statement, so
// the bytes are on disk before any later read of the same path.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Flips one byte of a file in place.
void flipByte(const std::string& path, long offset)
{
    // The XOR mask is non-zero, so the byte always changes, and a CRC over it can no longer match;
    // offset must lie inside the file.
    std::string content = readFile(path);
    content[offset] = (char)(content[offset] ^ 0x5A);
    writeFile(path, content);
}

// Adds to the common setup a set writer with repeatable data and a way to open a set as the first
// file dialog would; later checks of the test find their files from the state openSet records.
class SetChecks : public BackupSetTest
{
protected:
    // Writes a set base.000... of data bytes in files of maxSize bytes.
    void writeSet(const std::string& base, size_t bytes, uint32_t maxSize)
    {
        // The data is a fixed byte pattern rather than random bytes, so every run writes the same
        // set and the same headers.
        std::string data = scratch.file("data.bin");
        std::string content;
        for (size_t i = 0; i < bytes; ++i)
            content += (char)(i * 31 + i / 7);
        writeFile(data, content);
        // The python writer splits the data file into base.000, base.001, ... of at most maxSize
        // bytes each; a non-zero exit status stops the test.
        std::string command = std::string("python3 ") + sourceDirectory() +
                              "/tests/imaging/backup/backup_set.py write " + base + " " + data +
                              " --max " + std::to_string(maxSize) + " --type 0 >/dev/null";
        ASSERT_EQ(runCommand(command), 0);
    }

    // The reading set over base.000, as the first file dialog leaves it.
    Flux_Octet* openSet(const std::string& base, bool automatic)
    {
        std::string first = base + ".000";
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void.
        IO_File* file = IO_Wrapper::openFile(first.c_str(), kOpenRead, nullptr, nullptr);
        EXPECT_NE(file, nullptr);
        // The set starts at file 0; the header is read and checked before the set takes it, so a
        // refused first file fails the test here.
        set = new Fichier(0, first.c_str(), file, nullptr, nullptr, nullptr);
        EnTete::T_Header header;
        EnTete::T_RestoreLimits record;
        EXPECT_TRUE(checkSourceFileHeader(set, nullptr, false, &header, &record));
        set->setHeader(&header, &record);
        // Later files are found from the number and name recorded here: with automatic set, file n
        // is named by the extension of the last name; without it, through the options or a dialog.
        backupSetState.sourceAutomatic = automatic;
        backupSetState.lastSourceNumber = 0;
        replaceBackupSetName(&backupSetState.lastSourceName, first.c_str());
        return new Flux_Octet(0, set);
    }

    // The set under the stream last returned by openSet, kept so a test can switch its current
    // file by hand.
    Fichier* set = nullptr;
};

}  // namespace

// The header of file 2 is built from the header of file 1, the way the set expects each file to
// continue the one before it.
TEST_F(SetChecks, HeaderOfEachFileIsChecked)
{
    std::string base = root + "/bk";
    writeSet(base, 10000, 4096);
    Flux_Octet* stream = openSet(base, true);
    EXPECT_EQ(ui.count("openErrorMessage"), 0u);

    // The third file must continue the second one.
    std::string third = base + ".002";
    EnTete::T_Header second;
    {
        std::string content = readFile(base + ".001");
        // The header is taken as the first bytes of file 1, copied straight into the structure.
        memcpy(&second, content.data(), sizeof(second));
    }
    EnTete::T_Header expected = second;
    // For example, if file 1 starts at data offset X and holds S bytes, file 2 must start at X + S
    // and carry the data CRC of file 1 as its previous one.
    expected.dataOffset += second.dataSize;
    expected.previousDataCrc = second.dataCrc;
    IO_File* file = IO_Wrapper::openFile(third.c_str(), kOpenRead, nullptr, nullptr);
    // Switches the set to file 2 without going through a dialog, so only the header check is
    // exercised.
    set->setCurrentFile(third.c_str(), file);
    EnTete::T_Header header;
    EXPECT_TRUE(checkSourceFileHeader(set, &expected, true, &header, nullptr));
    // The first file is not the third one.
    EXPECT_FALSE(checkSourceFileHeader(set, nullptr, true, &header, nullptr) &&
                 header.dataOffset == 0);
    delete stream;
}

TEST_F(SetChecks, ABadHeaderIsNamedAndNoCrcAsks)
{
    std::string base = root + "/bad";
    writeSet(base, 3000, 1024);
    // Byte 9 lies in the header CRC, so only the CRC check can refuse the file.
    flipByte(base + ".000", 9);   // the header CRC
    std::string first = base + ".000";
    IO_File* file = IO_Wrapper::openFile(first.c_str(), kOpenRead, nullptr, nullptr);
    Fichier probe(0, first.c_str(), file, nullptr, nullptr, nullptr);
    EnTete::T_Header header;
    EnTete::T_RestoreLimits record;

    // Without "no_crc" a bad CRC is refused outright: one error naming the file and the reason,
    // and one bell.
    EXPECT_FALSE(checkSourceFileHeader(&probe, nullptr, true, &header, &record));
    ASSERT_EQ(ui.textsOf("openErrorMessage").size(), 1u);
    EXPECT_EQ(ui.textsOf("openErrorMessage")[0],
              "File\n" + first + "\nis incorrect:\n" + headerErrorText(EnTete::kHeaderBadCrc));
    EXPECT_EQ(ui.bells(), 1);

    // With "no_crc=yes" and action 2 the same file leads to a question instead; the queued answer
    // decides: yes accepts the file, no refuses it.
    ASSERT_EQ(applyText(*options, "no_crc=yes\n"), "");
    options->setAction(2);
    ui.queueAnswer(true);
    EXPECT_TRUE(checkSourceFileHeader(&probe, nullptr, false, &header, &record));
    ui.queueAnswer(false);
    EXPECT_FALSE(checkSourceFileHeader(&probe, nullptr, false, &header, &record));
    std::vector<std::string> questions = ui.textsOf("openQuestion");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_NE(questions[0].find("You use the \"-nocrc\" option"), std::string::npos);
}

// 20000 bytes in files of 4096 bytes give several later files; each is opened and checked, between
// one information message and its closing, with no error.
TEST_F(SetChecks, EveryLaterFileIsFoundBeforeTheRestore)
{
    std::string base = root + "/ok";
    writeSet(base, 20000, 4096);
    Flux_Octet* stream = openSet(base, true);
    checkBackupFilesExist(stream);
    EXPECT_EQ(ui.count("openErrorMessage"), 0u);
    EXPECT_EQ(ui.textsOf("openInformation"), std::vector<std::string>{"Checking file existence ..."});
    EXPECT_EQ(ui.count("closeInformation"), 1u);
    delete stream;
}

// Each failure ends the process with status 1, so the check runs in a child process; "went on"
// would only be printed if the call returned, and echoTo(1) puts the interface texts on the
// child's output where they are searched.
TEST_F(SetChecks, ExistenceFailuresEndTheRun)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& base)> damage;
        bool automatic;
        const char* expected;
        int status;
    };
    // In the "no names" case, naming is not automatic and the options give no names, so the later
    // files cannot be found.
    const Case cases[] = {
        { "file 3 missing", [](const std::string& b) { unlink((b + ".003").c_str()); }, true,
          "Checking for file existence fails on file", 1 },
        { "files 1 and 2 swapped",
          [](const std::string& b) {
              std::string one = readFile(b + ".001");
              writeFile(b + ".001", readFile(b + ".002"));
              writeFile(b + ".002", one);
          },
          true, "bad file number", 1 },
        { "file 2 cut", [](const std::string& b) { truncate((b + ".002").c_str(), 50); }, true,
          "accessing file error", 1 },
        { "no names", [](const std::string&) {}, false,
          "All files needed for restoration cannot be retrieved through options", 1 },
    };
    // The master set is written once; each case copies its files to a new base, so the damage of
    // one case never reaches another.
    std::string master = root + "/master";
    writeSet(master, 20000, 4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // &c - cases is the index of the case, giving set0 to set3.
        std::string base = root + "/set" + std::to_string(&c - cases);
        for (const char* n : {".000", ".001", ".002", ".003", ".004", ".005"})
            writeFile(base + n, readFile(master + n));
        c.damage(base);
        Flux_Octet* stream = openSet(base, c.automatic);
        ChildResult result = runInChild([&] {
            ui.echoTo(1);
            checkBackupFilesExist(stream);
            printf("went on\n");
        });
        EXPECT_TRUE(result.exitedWith(c.status)) << describe(result);
        EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("went on"), std::string::npos);
        delete stream;
    }
}

TEST_F(SetChecks, RemovableMediaCannotBeChecked)
{
    std::string base = root + "/cd";
    writeSet(base, 20000, 4096);
    Flux_Octet* stream = openSet(base, true);
    // Marking the scratch root as a removable medium makes the existence pass refuse to start and
    // end the process.
    hostSystem.setMedium(root, true);
    ChildResult result = runInChild([&] {
        ui.echoTo(1);
        checkBackupFilesExist(stream);
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(result.out.find("use of removable media is not compatible with check"),
              std::string::npos);
    delete stream;
}

TEST_F(SetChecks, BadCrcWithNoCrcAsks)
{
    std::string base = root + "/crc";
    writeSet(base, 20000, 4096);
    // The header CRC of file 2 is broken; with "no_crc" and action 2, each existence pass asks
    // about it.
    flipByte(base + ".002", 9);
    ASSERT_EQ(applyText(*options, "no_crc=yes\n"), "");
    options->setAction(2);
    Flux_Octet* stream = openSet(base, true);

    // A yes lets the pass return in this process, after exactly one question.
    ui.queueAnswer(true);
    checkBackupFilesExist(stream);
    EXPECT_EQ(ui.count("openQuestion"), 1u);

    ChildResult result = runInChild([&] {
        // A no ends the child with status 1 before "went on" is printed.
        ui.queueAnswer(false);
        checkBackupFilesExist(stream);
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_EQ(result.out.find("went on"), std::string::npos);
    delete stream;
}

// Action 1 is a save: the files of the options after the last one written are emptied, in order,
// until the first one that does not exist.
TEST_F(SetChecks, UnusedPreparedFilesAreEmptiedUpToTheFirstMissing)
{
    options->setAction(1);
    std::string a = root + "/a.bin", b = root + "/b.bin", c = root + "/c.bin", d = root + "/d.bin";
    ASSERT_EQ(applyText(*options, "file=" + a + "\nfile=" + b + "\nfile=" + c + "\nfile=" + d +
                                      "\nempty_files=yes\n"),
              "");
    writeFile(a, "written");
    writeFile(b, "prepared");
    writeFile(d, "prepared");
    // Number 0 is the last file written, so a keeps its data; b is emptied; c is missing and ends
    // the pass, so d keeps its data.
    backupSetState.lastDestinationNumber = 0;
    emptyRemainingBackupFiles();
    EXPECT_EQ(readFile(a), "written");
    EXPECT_EQ(readFile(b), "");
    EXPECT_EQ(readFile(d), "prepared");   // after the missing c: left alone
}

// With automatic naming, files after the last one written are emptied while their number is below
// nb_files.
TEST_F(SetChecks, UnusedAutomaticFilesAreEmptiedBelowTheCount)
{
    options->setAction(1);
    ASSERT_EQ(applyText(*options, "nb_files=4\nempty_files=yes\n"), "");
    std::string base = root + "/x";
    for (const char* n : {".000", ".001", ".002", ".003", ".004"})
        writeFile(base + n, "data");
    backupSetState.destinationAutomatic = true;
    // The last file written is .001, so .002 and .003 (numbers 2 and 3) are emptied; .004 has
    // number 4, not below 4.
    backupSetState.lastDestinationNumber = 1;
    replaceBackupSetName(&backupSetState.lastDestinationName, (base + ".001").c_str());
    emptyRemainingBackupFiles();
    EXPECT_EQ(readFile(base + ".001"), "data");
    EXPECT_EQ(readFile(base + ".002"), "");
    EXPECT_EQ(readFile(base + ".003"), "");
    EXPECT_EQ(readFile(base + ".004"), "data");   // number 4 is not below 4

    // Without "empty_files=" nothing is touched.
    auto quiet = newTestOptions();
    quiet->setAction(1);
    currentOptions = quiet.get();
    writeFile(base + ".002", "data");
    emptyRemainingBackupFiles();
    EXPECT_EQ(readFile(base + ".002"), "data");
    // The quiet options are destroyed at the end of the test, so currentOptions is pointed back at
    // the fixture's options.
    currentOptions = options.get();
}

TEST_F(SetChecks, LaterFilesOfTheSetBeingReadAreProtected)
{
    std::string base = root + "/src";
    writeSet(base, 20000, 4096);
    Flux_Octet* stream = openSet(base, true);
    // With file .000 open under automatic naming, a later name of the set such as .003 is refused
    // with the "same as source" message.
    EXPECT_EQ(sourceSetConflict((base + ".003").c_str()), messageText(msgSetSameAsSource));
    // The made-up host maps root/. to root, so a path through "/./" is recognised as the same file
    // of the set.
    hostSystem.setCanonical(root + "/.", root);
    EXPECT_EQ(sourceSetConflict((root + "/./src.004").c_str()), messageText(msgSetSameAsSource));
    EXPECT_EQ(sourceSetConflict((root + "/out.img").c_str()), nullptr);

    // A list of paths for the element being saved is refused as soon as one of them is a later
    // file of the set.
    StringArray element;
    element.add((root + "/src.002").c_str());
    EXPECT_EQ(sourceSetOnElement(element), messageText(msgSetSameAsSource));
    StringArray other;
    other.add((root + "/out.img").c_str());
    EXPECT_EQ(sourceSetOnElement(other), nullptr);

    // No set being read: nothing to protect.
    freeBackupSetGlobals();
    // Once the state is freed no set is being read, so the same name is allowed.
    EXPECT_EQ(sourceSetConflict((base + ".003").c_str()), nullptr);
    delete stream;
}
