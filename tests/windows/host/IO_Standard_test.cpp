// The Windows host driver on real files under the system: names and their
// refusals, drive letters, attributes as rights, the open-file list and
// the driver's creation.
#include "imaging/io/IO_Standard.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "StandardDriverFixture.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_FileRights.h"
#include "imaging/io/IoCodes.h"
#include "windows/host/HostPath.h"
#include "windows/host/StandardHostPaths.h"

namespace {

// The text of a host path, for comparisons (ASCII only).
std::string textOf(const HostPath& path)
{
    // Each unit of the path becomes one char, so only ASCII text compares correctly.
    std::string text;
    for (size_t i = 0; i < path.length(); ++i)
        text += (char)path.at(i);
    return text;
}

}  // namespace

TEST(HostNames, OnlyDriveNamesAreAbsolute)
{
    // No fixture here: the driver is made for decoding names and released at the end.
    IO_Standard* driver = new IO_Standard();
    const struct {
        const char* name;
        bool absolute;
    } cases[] = {
        { "C:", true }, { "c:\\", true }, { "z:\\x", true }, { "\\x", false },
        { "..\\x", false }, { "\\\\srv\\s", false }, { "x", false }, { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a drive letter with its colon makes a name absolute, even bare "C:"; a rooted name
        // without a drive, a UNC name, a relative name and the empty name are not, nor is null.
        EXPECT_EQ(driver->isAbsolutePath(c.name), c.absolute);
    }
    EXPECT_FALSE(driver->isAbsolutePath(nullptr));
    driver->release();
}

TEST(HostNames, TrailingSeparatorsAreCutDownToARootAtMost)
{
    IO_Standard* driver = new IO_Standard();
    const struct {
        const char* name;
        const char* stripped;
        bool cut;
    } cases[] = {
        { "C:\\dir\\\\", "C:\\dir", true },
        { "C:\\", "C:\\", false },
        { "\\", "\\", false },
        { "C:\\\\\\", "C:\\", true },
        { "\\\\", "\\", true },
        { "dir\\", "dir", true },
        { "dir", "dir", false },
    };
    // Every case runs for both forms of HostPath, the wide one and the 8-bit one.
    for (bool wide : { true, false }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wide ? " wide" : " ansi"));
            HostPath path(wide);
            ASSERT_TRUE(path.decode(driver, c.name));
            EXPECT_EQ(path.stripTrailingSeparators(), c.cut);
            EXPECT_EQ(textOf(path), c.stripped);
        }
    }
    driver->release();
}

TEST(HostNames, Win32NamesOfStreamsAndLongPaths)
{
    IO_Standard* driver = new IO_Standard();
    std::string longName = "C:\\" + std::string(256, 'a');   // 259 characters
    // As long as longName but relative, so never given the extended-length prefix.
    std::string longRelative = std::string(259, 'a');
    const struct {
        std::string name;
        const char* stream;
        std::string expected;
    } cases[] = {
        { "a", "s", ".\\a:s" },
        { "data.bin", "s", "data.bin:s" },
        { "a", nullptr, "a" },
        { longName, nullptr, "\\\\?\\" + longName },
        { longName.substr(0, 258), nullptr, longName.substr(0, 258) },
        { longName, "s", "\\\\?\\" + longName + ":s" },
        { longRelative, "s", longRelative + ":s" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        HostPath path(true);
        ASSERT_TRUE(path.decode(driver, c.name.c_str()));
        HostPath stream(true);
        if (c.stream != nullptr) {
            ASSERT_TRUE(stream.decode(driver, c.stream));
        }
        HostPath full(true);
        // A null stream gives the name alone.
        buildHostFileName(path, c.stream != nullptr ? &stream : nullptr, &full);
        EXPECT_EQ(textOf(full), c.expected);
    }
    // The 8-bit calls have no extended-length form.
    HostPath path(false);
    // Over the 8-bit calls the 259-character name with its stream gets only ":s" appended.
    ASSERT_TRUE(path.decode(driver, longName.c_str()));
    HostPath stream(false);
    ASSERT_TRUE(stream.decode(driver, "s"));
    HostPath full(false);
    buildHostFileName(path, &stream, &full);
    EXPECT_EQ(textOf(full), longName + ":s");
    driver->release();
}

TEST_F(StandardDriverTest, ANameThatNamesADirectoryIsNeverTakenForTheFile)
{
    makeHostFile("f", "data");
    // A trailing separator makes the name a directory's, which "f" is not.
    std::string named = path("f") + "\\";
    // The file is refused with EINVAL and kept.
    EXPECT_FALSE(driver->removeFile(named.c_str()));
    EXPECT_EQ(driver->errorCode, EINVAL);
    EXPECT_TRUE(exists("f"));
    IO_DirEntry::T_FileType type = IO_DirEntry::kFileDirectory;
    EXPECT_FALSE(driver->getFileType(named.c_str(), &type));
    // getFileType fails with ENOTDIR yet writes the type it found, regular.
    EXPECT_EQ(type, IO_DirEntry::kFileRegular);
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    EXPECT_FALSE(driver->checkAccess(named.c_str(), kAccessExists));
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    // Without the separator the same file is readable.
    EXPECT_TRUE(driver->checkAccess(path("f").c_str(), kAccessRead));
}

// Every operation that takes a path refuses a bad name before any system
// call: nothing is made, the code tells why.
TEST_F(StandardDriverTest, BadNamesAreRefusedByEveryPathOperation)
{
    makeHostFile("a", "x");
    IO_FileRights rights;
    // Archive only, in the order getDos uses below: read-only, hidden, system, archive.
    rights.initDos(false, false, false, true);
    // Fifteen calls, one per path operation; each expectation is a refusal, and getFilesystemType
    // answers kDriverHost for a bad name.
    const std::function<void(const char*)> operations[] = {
        [&](const char* n) { EXPECT_FALSE(driver->setRights(n, &rights)); },
        [&](const char* n) { EXPECT_EQ(driver->getRights(n), nullptr); },
        [&](const char* n) { EXPECT_EQ(driver->openFile(n, kOpenCreate, nullptr, nullptr), nullptr); },
        [&](const char* n) { EXPECT_FALSE(driver->removeFile(n)); },
        [&](const char* n) { EXPECT_FALSE(driver->removeDirectory(n)); },
        [&](const char* n) { EXPECT_FALSE(driver->checkAccess(n, kAccessExists)); },
        [&](const char* n) {
            IO_DirEntry::T_FileType type;
            EXPECT_FALSE(driver->getFileType(n, &type));
        },
        [&](const char* n) { EXPECT_FALSE(driver->makeDirectory(n, nullptr)); },
        [&](const char* n) { EXPECT_EQ(driver->openDirectory(n), nullptr); },
        [&](const char* n) { EXPECT_FALSE(driver->changeDirectory(n)); },
        [&](const char* n) { EXPECT_EQ(driver->getFreeSize(n), 0u); },
        [&](const char* n) { EXPECT_EQ(driver->getTotalSize(n), 0u); },
        [&](const char* n) { EXPECT_EQ(driver->getBlockSize(n), 0u); },
        [&](const char* n) { EXPECT_EQ(driver->getFilesystemType(n), kDriverHost); },
        [&](const char* n) {
            bool removable = true;
            EXPECT_FALSE(IO_Standard::isRemovableMedium(driver, n, &removable));
        },
    };
    const struct {
        std::string name;
        int code;
    } names[] = {
        { path("a*b"), kIoInvalidName },
        { path("a?b"), kIoInvalidName },
        { "C:\\" + std::string(258, 'n'), kIoInvalidNameLength },   // 261 characters
        { "", kIoInvalidNameLength },
        // Escaped separators come from names on disks; decoded they would
        // reach another directory, a drive or a stream.
        { path("..<5c>a"), kIoInvalidName },
        { path("a<3a>s"), kIoInvalidName },
        { path("a<2f>b"), kIoInvalidName },
        { path("a<00>b"), kIoInvalidName },
    };
    // Every name meets every operation, 8 times 15 calls; errorCode is reset before each, so the
    // code checked is the one that call set.
    for (const auto& n : names) {
        for (size_t i = 0; i < sizeof(operations) / sizeof(operations[0]); ++i) {
            // Traces the last 12 characters, enough to tell apart names that share the long base
            // path.
            SCOPED_TRACE(n.name.substr(n.name.size() > 12 ? n.name.size() - 12 : 0));
            SCOPED_TRACE(i);
            driver->errorCode = 0;
            operations[i](n.name.c_str());
            EXPECT_EQ(driver->errorCode, n.code);
        }
    }
    // A null name counts as one of zero length.
    EXPECT_EQ(driver->openFile(nullptr, kOpenRead, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoInvalidNameLength);
    // Nothing was made beside the one file.
    WIN32_FIND_DATAA entry;
    // Lists the base directory through the system itself to count anything else there.
    HANDLE search = FindFirstFileA((base + "\\*").c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int others = 0;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != ".." && name != "a")
            ++others;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    EXPECT_EQ(others, 0);
    // The one real file is unchanged.
    EXPECT_EQ(readHostFile("a"), "x");
}

TEST_F(StandardDriverTest, NamesOutsideTheCodePageAreRefusedOnWindows9x)
{
    // While this object exists, new drivers use the 8-bit calls.
    Windows9xFamily family;
    IO_Standard* ansi = new IO_Standard();
    EXPECT_FALSE(ansi->wideCalls);
    std::string name = path("caf<0101>");
    // A character outside the code page cannot be passed to the 8-bit calls, so the name is
    // refused with kIoUnicodeName and nothing is made.
    EXPECT_EQ(ansi->openFile(name.c_str(), kOpenCreate, nullptr, nullptr), nullptr);
    EXPECT_EQ(ansi->errorCode, kIoUnicodeName);
    EXPECT_FALSE(ansi->makeDirectory(name.c_str(), nullptr));
    EXPECT_EQ(ansi->errorCode, kIoUnicodeName);
    // The same name is a good one for the wide calls.
    EXPECT_TRUE(driver->wideCalls);
    // The fixture's driver, on the wide calls, makes that same directory.
    EXPECT_TRUE(driver->makeDirectory(name.c_str(), nullptr));
    // The 8-bit calls work on names of the code page.
    EXPECT_TRUE(ansi->makeDirectory(path("plain").c_str(), nullptr));
    EXPECT_TRUE(exists("plain"));
    // A file inside the directory made above, written through the 8-bit driver.
    IO_File* opened = ansi->openFile(path("plain\\f").c_str(), kOpenCreate, nullptr, nullptr);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->write("ansi", 4), 4u);
    EXPECT_TRUE(ansi->closeFile(&opened));
    EXPECT_EQ(readHostFile("plain\\f"), "ansi");
    ansi->release();
}

TEST_F(StandardDriverTest, WritingIsRefusedToReadOnlyHiddenAndSystemFiles)
{
    const struct {
        const char* name;
        DWORD attributes;
        bool writable;
    } cases[] = {
        { "plain", FILE_ATTRIBUTE_NORMAL, true },
        { "archive", FILE_ATTRIBUTE_ARCHIVE, true },
        { "readonly", FILE_ATTRIBUTE_READONLY, false },
        { "hidden", FILE_ATTRIBUTE_HIDDEN, false },
        { "system", FILE_ATTRIBUTE_SYSTEM, false },
    };
    // Each attribute alone: read-only, hidden and system each refuse writing with EACCES, while
    // normal and archive allow it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeHostFile(c.name, "x");
        ASSERT_TRUE(SetFileAttributesA(path(c.name).c_str(), c.attributes));
        EXPECT_EQ(driver->checkAccess(path(c.name).c_str(), kAccessWrite), c.writable);
        EXPECT_EQ(driver->errorCode, c.writable ? 0 : EACCES);
        // Reading and running need only the file.
        EXPECT_TRUE(driver->checkAccess(path(c.name).c_str(), kAccessRead | kAccessExecute));
        // Reset so the file ends as a plain one.
        SetFileAttributesA(path(c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // A missing file fails even the existence check, with ENOENT.
    EXPECT_FALSE(driver->checkAccess(path("missing").c_str(), kAccessExists));
    EXPECT_EQ(driver->errorCode, ENOENT);
}

TEST_F(StandardDriverTest, RightsAreTheFourDosAttributesAndNothingElse)
{
    makeHostFile("f", "x");
    // Hidden and system set, read-only clear.
    ASSERT_TRUE(SetFileAttributesA(path("f").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    IO_FileRights* rights = driver->getRights(path("f").c_str());
    ASSERT_NE(rights, nullptr);
    // Each flag starts opposite to its expected answer, so getDos must write every one.
    bool readOnly = true, hidden = false, system = false, archive = true;
    rights->getDos(&readOnly, &hidden, &system, &archive);
    EXPECT_FALSE(readOnly);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(system);
    delete rights;

    IO_FileRights wanted;
    // Read-only alone: setRights applies all four, so hidden and system are cleared.
    wanted.initDos(true, false, false, false);
    EXPECT_TRUE(driver->setRights(path("f").c_str(), &wanted));
    DWORD now = attributes("f");
    EXPECT_NE(now & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(now & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    // The read-only attribute now refuses writing through checkAccess.
    EXPECT_FALSE(driver->checkAccess(path("f").c_str(), kAccessWrite));
    wanted.initDos(false, false, false, false);
    EXPECT_TRUE(driver->setRights(path("f").c_str(), &wanted));
    EXPECT_EQ(attributes("f") & FILE_ATTRIBUTE_READONLY, 0u);
    // On a missing file setRights and getRights both fail with ENOENT.
    EXPECT_FALSE(driver->setRights(path("missing").c_str(), &wanted));
    EXPECT_EQ(driver->errorCode, ENOENT);
    EXPECT_EQ(driver->getRights(path("missing").c_str()), nullptr);
    EXPECT_EQ(driver->errorCode, ENOENT);
}

TEST_F(StandardDriverTest, AnAbsoluteNameIsOpenOnceAtATime)
{
    makeHostFile("f", "x");
    std::string name = path("f");
    file = driver->openFile(name.c_str(), kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // The same absolute name opened again while still open gives kIoAlreadyOpen.
    EXPECT_EQ(driver->openFile(name.c_str(), kOpenRead, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver->errorCode, kIoAlreadyOpen);
    // Names compare with case: another spelling is another name.
    std::string other = name;
    // Last letter upper-cased: the open-file list compares names exactly, so this opens though the
    // host takes it for the same file.
    other[other.size() - 1] = 'F';
    IO_File* second = driver->openFile(other.c_str(), kOpenRead, nullptr, nullptr);
    EXPECT_NE(second, nullptr);
    driver->closeFile(&second);
    EXPECT_TRUE(driver->closeFile(&file));
    // Once closed, the name can be opened again.
    file = driver->openFile(name.c_str(), kOpenRead, nullptr, nullptr);
    EXPECT_NE(file, nullptr);

    // Relative names are not recorded.
    ASSERT_TRUE(driver->changeDirectory(base.c_str()));
    // Relative names are never entered in the list, so "f" opens twice.
    IO_File* one = driver->openFile("f", kOpenRead, nullptr, nullptr);
    IO_File* two = driver->openFile("f", kOpenRead, nullptr, nullptr);
    EXPECT_NE(one, nullptr);
    EXPECT_NE(two, nullptr);
    driver->closeFile(&one);
    driver->closeFile(&two);
}

TEST_F(StandardDriverTest, DirectoriesAreMadeChangedToAndRemoved)
{
    // A trailing separator is accepted for making, checking and removing a directory.
    EXPECT_TRUE(driver->makeDirectory(path("d\\").c_str(), nullptr));
    IO_DirEntry::T_FileType type = IO_DirEntry::kFileRegular;
    EXPECT_TRUE(driver->getFileType(path("d").c_str(), &type));
    EXPECT_EQ(type, IO_DirEntry::kFileDirectory);
    EXPECT_TRUE(driver->checkAccess(path("d\\").c_str(), kAccessWrite));
    // Making it again gives EEXIST.
    EXPECT_FALSE(driver->makeDirectory(path("d").c_str(), nullptr));
    EXPECT_EQ(driver->errorCode, EEXIST);
    makeHostFile("d\\f", "x");
    // A directory with a file in it gives ENOTEMPTY.
    EXPECT_FALSE(driver->removeDirectory(path("d").c_str()));
    EXPECT_EQ(driver->errorCode, ENOTEMPTY);
    EXPECT_FALSE(driver->changeDirectory(path("d\\f").c_str()));
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    EXPECT_EQ(driver->openDirectory(path("d\\f").c_str()), nullptr);
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    EXPECT_FALSE(driver->changeDirectory(path("none").c_str()));
    EXPECT_EQ(driver->errorCode, ENOENT);
    EXPECT_TRUE(driver->changeDirectory(path("d").c_str()));
    // Relative names now resolve against d, the current directory; success leaves errorCode at 0.
    EXPECT_TRUE(driver->removeFile("f"));
    EXPECT_EQ(driver->errorCode, 0);
    // The second removal finds nothing: ENOENT.
    EXPECT_FALSE(driver->removeFile("f"));
    EXPECT_EQ(driver->errorCode, ENOENT);
    // The process leaves d first, so d is not its current directory when it is removed.
    EXPECT_TRUE(driver->changeDirectory(base.c_str()));
    EXPECT_TRUE(driver->removeDirectory(path("d\\").c_str()));
    EXPECT_FALSE(exists("d"));
}

TEST_F(StandardDriverTest, TheCurrentDirectoryIsTheProcessOnesWithItsDriveLetter)
{
    makeHostDirectory("x");
    // The letter checks below expect drive C.
    ASSERT_EQ(base.substr(0, 2), "C:");
    // Given with a lower-case letter, answered with the system's own.
    std::string lower = "c" + base.substr(1) + "\\x";
    EXPECT_TRUE(driver->changeDirectory(lower.c_str()));
    // The directory comes back with the system's capital C.
    EXPECT_EQ(takeText(driver->getCurrentDirectory()), base + "\\x");
    EXPECT_EQ(hostCurrentDriveLetter(driver), 'C');
    // A name without a drive letter takes the current drive's letter.
    EXPECT_EQ(hostDriveLetterOf(driver, "file"), 'C');
    // A given letter comes back upper-cased.
    EXPECT_EQ(hostDriveLetterOf(driver, "q:file"), 'Q');
    // A UNC name carries no letter, so the current drive's is given.
    EXPECT_EQ(hostDriveLetterOf(driver, "\\\\srv\\s"), 'C');
    // Relative names reach the current directory.
    EXPECT_TRUE(driver->makeDirectory("y", nullptr));
    EXPECT_TRUE(exists("x\\y"));
    // "..\" moves back to base, trailing separator included.
    EXPECT_TRUE(driver->changeDirectory("..\\"));
    EXPECT_EQ(takeText(driver->getCurrentDirectory()), base);
}

TEST_F(StandardDriverTest, TheDriveOfAPathAnswersItsSizesAndFilesystem)
{
    std::string name = path("");
    // Sizes and block size of the drive holding base; free space never exceeds total.
    EXPECT_GT(driver->getTotalSize(name.c_str()), 0u);
    EXPECT_EQ(driver->errorCode, 0);
    EXPECT_LE(driver->getFreeSize(name.c_str()), driver->getTotalSize(name.c_str()));
    uint32_t block = driver->getBlockSize(name.c_str());
    EXPECT_GT(block, 0u);
    EXPECT_EQ(driver->errorCode, 0);
    // Wine's drives say NTFS, and any other name counts as NTFS on NT.
    EXPECT_EQ(driver->getFilesystemType(name.c_str()), kDriverNtfs);
    bool removable = true;
    // The call succeeds and reports a fixed drive.
    EXPECT_TRUE(IO_Standard::isRemovableMedium(driver, name.c_str(), &removable));
    EXPECT_FALSE(removable);
    // The caller owns the returned name and frees it with free; only the error code is checked.
    free(driver->getVolumeName(name.c_str()));
    EXPECT_EQ(driver->errorCode, 0);
}

TEST(StandardDriverErrors, TheRuntimeNumbersHaveTheirOwnTexts)
{
    // The C runtime's numbering, not the Linux one.
    EXPECT_EQ(ENAMETOOLONG, 38);
    EXPECT_EQ(ENOSYS, 40);
    EXPECT_EQ(ENOTEMPTY, 41);
    // Each code's text must differ from kIoUnknownError's, so none falls back to the generic text,
    // and from the other two.
    IO_Standard* driver = new IO_Standard();
    std::string texts[3];
    const int codes[] = { ENOSYS, ENAMETOOLONG, ENOTEMPTY };
    for (int i = 0; i < 3; ++i) {
        driver->errorCode = codes[i];
        texts[i] = driver->getErrorText();
        driver->errorCode = kIoUnknownError;
        EXPECT_NE(texts[i], driver->getErrorText()) << codes[i];
    }
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[1], texts[2]);
    EXPECT_NE(texts[0], texts[2]);
    driver->release();
}

TEST(StandardDriverCreation, TheHostDriverIsNeverBuiltOverASupport)
{
    // Registration comes first, so callCreator can find the creator for kDriverHost.
    registerStandardDriver();
    bool failed = false;
    // With no support the creator builds the host driver and leaves failed false.
    IO_Driver* made = DriverManager::callCreator(kDriverHost, nullptr, &failed, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(made->kind, kDriverHost);
    EXPECT_TRUE(made->longNames);
    EXPECT_EQ(made->getCapabilities(), (unsigned)kCapHost);
    made->release();
    Support_Bloc* support = reinterpret_cast<Support_Bloc*>(&failed);
    // Given a support, the creator returns null and sets failed.
    EXPECT_EQ(createStandardDriver(support, &failed, nullptr), nullptr);
    EXPECT_TRUE(failed);
}
