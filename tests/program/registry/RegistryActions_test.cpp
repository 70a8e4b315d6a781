// The registry actions over a hive on a host directory: drive-letter values
// listed, chosen and rewritten; boot entries found in their device
// elements, named, listed and rewritten; the stops of both, in a child.
// Then the whole program, the hive on a FAT image read by mtools.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/UserInterface.h"
#include "imaging/io/IO_File.h"
#include "imaging/streams/LittleEndian.h"
#include "program/registry/BootConfigurationUpdate.h"
#include "program/registry/BootEntries.h"
#include "program/registry/HiveFile.h"
#include "program/registry/MountedDevicesUpdate.h"
#include "program/registry/PartitionIdentification.h"
#include "program/registry/RegistryFiles.h"
#include "support/ChildProcess.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/HiveImages.h"
#include "support/HostTablesGuard.h"
#include "support/MemoryDriver.h"
#include "support/ProgramRunner.h"
#include "support/ScratchHostDriver.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"

namespace {

// Key name shared by the hive descriptions built below and the oracle lookups that read values
// back under it.
const char kMountedDevices[] = "MountedDevices";

// Lowercase hex, two digits per byte with the high nibble first, so 0x7E gives "7e". Element bytes
// built in memory become the hex data of hive descriptions this way, and written blocks can be
// compared as text.
std::string hex(const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Byte 0 holds the style, bytes 1-4 the signature and bytes 5-12 the offset, both little-endian,
// and all other bytes are zero. For example, signature 0xCAFEF00D and offset 0x200000 store as
// "0df0feca" then "0000200000000000", the twelve bytes expected in the C: value later.
PartitionIdentification mbrIdentification(uint32_t signature, uint64_t offset)
{
    PartitionIdentification id;
    memset(id.bytes, 0, sizeof id.bytes);
    id.bytes[0] = PartitionIdentification::kStyleMbr;
    writeLe32(id.bytes + 1, signature);
    writeLe64(id.bytes + 5, offset);
    return id;
}

// Byte 0 holds the GPT style and the prefix is copied from byte 1. Bytes 9-24 are all
// partitionByte and bytes 25-40 are all diskByte, so each GUID shows as one repeated hex pair,
// such as 11111111-1111-….
PartitionIdentification gptIdentification(uint8_t partitionByte, uint8_t diskByte)
{
    PartitionIdentification id;
    memset(id.bytes, 0, sizeof id.bytes);
    id.bytes[0] = PartitionIdentification::kStyleGpt;
    memcpy(id.bytes + 1, kGptValuePrefix, kGptValuePrefixLength);
    memset(id.bytes + 9, partitionByte, 16);
    memset(id.bytes + 25, diskByte, 16);
    return id;
}

// Returns an empty string when the file cannot be opened, which looks the same as an empty file.
// Callers only compare the result or store it.
std::string readFileBytes(const std::string& path)
{
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char buffer[4096];
    size_t count = 0;
    while ((count = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, count);
    fclose(file);
    return bytes;
}

// Each test gets a fresh scratch directory and a host driver rooted there. The scripted interface
// is installed as the current one, so every dialog the registry code opens is answered from the
// queue and recorded. TearDown deletes the hive before closing its file and only then releases the
// driver.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver = new ScratchHostDriver(scratch.path());
        currentUserInterface = &ui;
    }
    void TearDown() override
    {
        delete hive;
        if (file != nullptr)
            driver->closeFile(&file);
        currentUserInterface = nullptr;
        driver->release();
    }

    // The host path of the same file that openRegistryFile reaches through the driver under the
    // plain name "hive"; the oracle reads it through this path.
    std::string path() const { return scratch.file("hive"); }

    // Building or opening can fail. ASSERT inside this helper only returns from the helper, so the
    // calling test goes on with hive left null. On a failed open the driver's message is printed.
    void open(const std::string& description)
    {
        ASSERT_TRUE(buildHive(description, path()));
        char* message = nullptr;
        hive = openRegistryFile(driver, "hive", &file, &message);
        ASSERT_NE(hive, nullptr) << message;
    }

    ScratchDirectory scratch;
    ScratchHostDriver* driver = nullptr;
    ScriptedUserInterface ui;
    IO_File* file = nullptr;
    HiveFile* hive = nullptr;
};

}  // namespace

// ---- Drive letters.

// C: and E: of MBR disks, D: of a GPT disk, and values that look like
// letters but are not: another prefix, another type, another length.
static std::string systemHive()
{
    // The C: value decodes as signature 12345678 and offset 0x100000 (1048576). The E: value
    // decodes as deadbeef and 0xf0a000 (15769600). These are the two lines the MBR list is
    // expected to show. H: is one byte short of twelve.
    std::string values =
        hiveValue("\\DosDevices\\C:", 3, "78563412" "0000100000000000") + ","
        + hiveValue("\\DosDevices\\D:", 3, "444d494f3a49443a" + std::string(32, 'd')) + ","
        + hiveValue("\\DosDevices\\E:", 3, "efbeadde" "00a0f00000000000") + ","
        + hiveValue("\\DosDrivers\\F:", 3, "efbeadde" "00a0f00000000000") + ","
        + hiveValue("\\DosDevices\\G:", 1, "efbeadde" "00a0f00000000000") + ","
        + hiveValue("\\DosDevices\\H:", 3, "efbeadde" "00a0f000000000") + ","
        + hiveValue("\\??\\Volume{1}", 3, "efbeadde" "00a0f00000000000");
    // ROOT stands for the hive's root key, whose name is not part of the paths the oracle is
    // given.
    return hiveDescription(hiveKey("ROOT", hiveKey(kMountedDevices, "", values), ""));
}

// With the letter taken from the options and the last flag false, no dialog is opened at all. Only
// the named value changes.
TEST_F(RegistryTest, LetterFromTheOptionsIsWrittenWithoutQuestion)
{
    open(systemHive());
    PartitionIdentification id = mbrIdentification(0xCAFEF00D, 0x200000);
    EXPECT_TRUE(updateDriveLetter(hive, id, true, 'C', false));
    EXPECT_TRUE(ui.calls().empty());
    // Closed before the oracle reads the host file, so it sees what the hive wrote.
    driver->closeFile(&file);
    EXPECT_EQ(oracleValue(path(), kMountedDevices, "\\DosDevices\\C:"),
              "0df0feca" "0000200000000000");
    EXPECT_EQ(oracleValue(path(), kMountedDevices, "\\DosDevices\\E:"),
              "efbeadde" "00a0f00000000000");
}

// The list holds only well-formed MBR-style values. D: is GPT-style, F: has another prefix, G:
// another type, H: another length, and the volume value another name, so none of them appear.
// Choice 1 is therefore E:. The offset column is decimal and right-aligned, and the last column
// repeats the stored bytes.
TEST_F(RegistryTest, ListShowsOnlyTheValuesOfThePartitionStyle)
{
    open(systemHive());
    PartitionIdentification id = mbrIdentification(0x01020304, 1048576);
    ui.queueChoice(1);
    ui.queueAnswer(true);
    EXPECT_TRUE(updateDriveLetter(hive, id, false, 'A', true));
    ASSERT_EQ(ui.count("openListChoice"), 1u);
    const ScriptedUserInterface::Call& list = ui.calls()[0];
    EXPECT_EQ(list.title, "Drive letter to affect to this partition");
    // The signature appears in the order it was given, 01020304, although the stored bytes are
    // reversed (04 03 02 01).
    EXPECT_NE(list.text.find("Disk identifier: 01020304\nOffset of first byte: 1048576\n"),
              std::string::npos)
        << list.text;
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_EQ(list.lines[0], "C: | 12345678 |              1048576 | "
                             "78 56 34 12 00 00 10 00 00 00 00 00");
    EXPECT_EQ(list.lines[1], "E: | deadbeef |             15769600 | "
                             "ef be ad de 00 a0 f0 00 00 00 00 00");
    std::vector<std::string> questions = ui.textsOf("openQuestion");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Do you confirm modifying registry key\n"
                            "\"\\HKEY_LOCAL_MACHINE\\SYSTEM\\MountedDevices\\DosDevices\\E:\" from\n"
                            "\"ef be ad de 00 a0 f0 00 00 00 00 00\" to\n"
                            "\"04 03 02 01 00 00 10 00 00 00 00 00\" ?");
    driver->closeFile(&file);
    EXPECT_EQ(oracleValue(path(), kMountedDevices, "\\DosDevices\\E:"),
              "04030201" "0000100000000000");
    EXPECT_EQ(oracleValue(path(), kMountedDevices, "\\DosDevices\\C:"),
              "78563412" "0000100000000000");
}

// A GPT identification lists only the GPT-style D: value, with its GUID in uppercase 8-4-4-4-12
// groups. Refusing the question still returns true with nothing written. A cancelled list on the
// next call returns false.
TEST_F(RegistryTest, RefusedConfirmationWritesNothingAndCancelEndsTheTurns)
{
    open(systemHive());
    PartitionIdentification id = gptIdentification(0x11, 0x22);
    ui.queueChoice(0);
    ui.queueAnswer(false);
    EXPECT_TRUE(updateDriveLetter(hive, id, false, 'A', true));
    std::vector<std::string> lists = ui.textsOf("openListChoice");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_NE(lists[0].find("Partition identifier: 11111111-1111-1111-1111-111111111111\n"),
              std::string::npos);
    ASSERT_EQ(ui.calls()[0].lines.size(), 1u);
    EXPECT_EQ(ui.calls()[0].lines[0], "D: | DDDDDDDD-DDDD-DDDD-DDDD-DDDDDDDDDDDD");
    ui.queueChoice(ScriptedUserInterface::kCancel);
    EXPECT_FALSE(updateDriveLetter(hive, id, false, 'A', true));
    driver->closeFile(&file);
    EXPECT_EQ(oracleValue(path(), kMountedDevices, "\\DosDevices\\D:"),
              "444d494f3a49443a" + std::string(32, 'd'));
}

// Each case ends the process with status 1, so it runs in a child. A missing "went on" proves that
// updateDriveLetter does not return. A null expected message stands for the no-matching-value text
// used when no value of the partition's style exists.
TEST_F(RegistryTest, DriveLetterStops)
{
    static const struct {
        const char* reason;
        bool gpt;
        bool letterGiven;
        char letter;
        bool noKey;
        const char* expected;
    } cases[] = {
        { "GPT partition, only MBR values of its style", true, false, 'A', false, nullptr },
        { "letter of the other style", false, true, 'D', false,
          "Registry value for given drive letter has not been found\nor is not correct." },
        { "letter of a value of type 1", false, true, 'G', false,
          "Registry value for given drive letter has not been found\nor is not correct." },
        { "letter without value", false, true, 'Z', false,
          "Registry value for given drive letter has not been found\nor is not correct." },
        { "no MountedDevices key", false, true, 'C', true,
          "Registry key \\HKEY_LOCAL_MACHINE\\SYSTEM\\MountedDevices\n"
          "has not been found or does not have any value." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string values = hiveValue("\\DosDevices\\C:", 3, "78563412" "0000100000000000") + ","
                             + hiveValue("\\DosDevices\\D:", 3, "444d494f3a49443a" + std::string(32, 'd'))
                             + "," + hiveValue("\\DosDevices\\G:", 1, "78563412" "0000100000000000");
        // In the GPT case this is replaced just below by a key holding only an MBR C: value. In
        // the no-key case the values sit under another key, so MountedDevices is absent.
        std::string mounted = c.noKey ? hiveKey("Other", "", values)
                                      : hiveKey(kMountedDevices, "", c.gpt ? "" : values);
        if (c.gpt)
            mounted = hiveKey(kMountedDevices, "", hiveValue("\\DosDevices\\C:", 3,
                                                             "78563412" "0000100000000000"));
        open(hiveDescription(hiveKey("ROOT", mounted, "")));
        PartitionIdentification id =
            c.gpt ? gptIdentification(1, 2) : mbrIdentification(0x01020304, 1048576);
        // Echoing the dialogs to descriptor 1 puts the stop message into result.out.
        ChildResult result = runInChild([&] {
            ui.echoTo(1);
            updateDriveLetter(hive, id, c.letterGiven, c.letter, true);
            printf("went on\n");
        });
        EXPECT_TRUE(result.exitedWith(1)) << describe(result);
        std::string expected = c.expected != nullptr
                                   ? c.expected
                                   : "No registry value has been found that match searched name and type.";
        EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("went on"), std::string::npos);
        // Deleted and closed on each pass so that the next open starts from empty fields; TearDown
        // would only clean up the last pass.
        delete hive;
        hive = nullptr;
        driver->closeFile(&file);
    }
}

// The fault is set before the fork, so the child's driver fails every in-place write with EIO. The
// action stops with status 1 after the modification message.
TEST_F(RegistryTest, FailedWriteStopsWithTheDriverError)
{
    open(systemHive());
    PartitionIdentification id = mbrIdentification(1, 2);
    driver->faults.failAlways(DriverOp::WriteInPlace, EIO);
    ChildResult result = runInChild([&] {
        ui.echoTo(1);
        updateDriveLetter(hive, id, true, 'C', false);
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(result.out.find("Registry modification was not done correctly:\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("went on"), std::string::npos);
}

// A directory without the hive: the error, then the directory asked again
// in the dialog, which closes once the hive is open.
TEST_F(RegistryTest, WrongWindowsDirectoryIsAskedAgain)
{
    // The hive is built on the host and then placed in a memory volume under /Windows. /Other
    // exists but has no hive, so the first attempt fails. The queued text "/Windows" answers the
    // directory dialog.
    ASSERT_TRUE(buildHive(systemHive(), path()));
    MemoryDriver* volume = new MemoryDriver(1);
    volume->addFile("/Windows/System32/config/SYSTEM", readFileBytes(path()));
    volume->addDirectory("/Other");
    ui.queueText("/Windows");
    IO_File* opened = nullptr;
    HiveFile* found = openSystemHive(volume, strdup("/Other"), &opened);
    ASSERT_NE(found, nullptr);
    std::vector<std::string> errors = ui.textsOf("openErrorMessage");
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 tests a prefix only. The reason after the colon comes from the volume
    // driver and is not fixed here.
    EXPECT_EQ(errors[0].rfind("Registry file\n/Other/System32/config/SYSTEM\nhas not been found "
                              "or is not correct:\n",
                              0),
              0u)
        << errors[0];
    EXPECT_EQ(ui.count("openDirectoryChoice"), 1u);
    EXPECT_EQ(ui.count("closeDirectoryChoice"), 1u);
    delete found;
    volume->closeFile(&opened);
    volume->release();
}

TEST_F(RegistryTest, FilesThatAreNotHivesGiveTheRegistryFileMessage)
{
    // A short text file, used to check the content test rather than a missing file.
    FILE* text = fopen(scratch.file("text").c_str(), "w");
    ASSERT_NE(text, nullptr);
    fputs("not a hive at all\n", text);
    fclose(text);
    char* message = nullptr;
    // On failure the returned message is heap memory that the caller frees, and file stays null.
    EXPECT_EQ(openRegistryFile(driver, "text", &file, &message), nullptr);
    EXPECT_EQ(file, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Registry file\ntext\nhas not been found or is not correct:\n"
                          "file does not look like a registry file.");
    free(message);
    EXPECT_EQ(openRegistryFile(driver, "missing", &file, &message), nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::string(message).rfind("Registry file\nmissing\nhas not been found or is not "
                                         "correct:\n", 0),
              0u)
        << message;
    free(message);
    // No handle is left open by either failed attempt.
    EXPECT_EQ(driver->openFileCount(), 0u);
}

// ---- Boot entries.

// Element data of each device type; the 40-byte block holds id, and
// bytes 16-19 of the block are kept.
static std::string elementData(int variant, const PartitionIdentification& id, uint32_t kept = 0x99887766)
{
    // variant: 6 partition; 3 and 5 inner records of type 0; 8 a file
    // device holding an inner record of kind 5; 80 a partition of size 80.
    uint32_t size = 72;
    // Offset of the 40-byte identification block from the start of the element bytes. The 16-byte
    // header comes first, with the device type at byte 16 and at byte 24 a size that excludes
    // those first 16 bytes. For variant 6 the size is 72, so the data is 88 bytes, or 176 hex
    // digits.
    uint64_t block = 32;
    std::string data;
    // Large enough for the biggest variant, 172 + 16 = 188 bytes. Bytes not set stay zero.
    uint8_t bytes[256];
    memset(bytes, 0, sizeof bytes);
    uint32_t type = 6;
    switch (variant) {
    case 6: size = 72; block = 32; break;
    case 80: size = 80; block = 32; break;
    case 3:
        type = 0; size = 124; block = 32 + 52;
        // The inner record at 32 has kind 3, and the block follows 52 bytes later, at 84.
        writeLe32(bytes + 32, 3); writeLe32(bytes + 60, 84); writeLe32(bytes + 68, 6);
        writeLe32(bytes + 76, 72);
        break;
    case 5:
        // An inner record of kind 5 at 32 puts the block at 64.
        type = 0; size = 104; block = 32 + 32;
        writeLe32(bytes + 32, 5); writeLe32(bytes + 40, 84); writeLe32(bytes + 48, 6);
        writeLe32(bytes + 56, 72);
        break;
    case 8:
        // A file device at the outer level whose inner record of kind 5 starts at 100, which puts
        // the block at 132.
        type = 8; size = 172; block = 100 + 32;
        writeLe32(bytes + 40, 28); writeLe32(bytes + 52, 116); writeLe32(bytes + 92, 76);
        writeLe32(bytes + 100, 5); writeLe32(bytes + 108, 84); writeLe32(bytes + 116, 6);
        writeLe32(bytes + 124, 72);
        break;
    }
    writeLe32(bytes + 16, type);
    writeLe32(bytes + 24, size);
    // writeBlockIdentification leaves bytes 16-19 of the block alone (see BlocksOfEachStyle). They
    // are then set to kept, so a rewrite can be checked for preserving them.
    writeBlockIdentification(bytes + block, id);
    writeLe32(bytes + block + 16, kept);
    // The hex covers the header as well as the size counted after it.
    return hex(bytes, size + 16);
}

static std::string element(const std::string& key, const std::string& data)
{
    // A type-3 binary value named Element under the element's own key.
    return hiveKey(key, "", hiveValue("Element", 3, data));
}

// An object: its elements, and its description's type when not 0.
static std::string bootObject(const std::string& name, const std::string& elements, uint32_t type = 0)
{
    // The type becomes a 4-byte little-endian type-4 value under Description. Type 0x10200003
    // yields the name "Windows loader" and 0x10200002 "Boot manager" in the tests below.
    std::string subkeys = hiveKey("Elements", elements, "");
    if (type != 0) {
        uint8_t bytes[4];
        writeLe32(bytes, type);
        subkeys += "," + hiveKey("Description", "", hiveValue("Type", 4, hex(bytes, 4)));
    }
    return hiveKey(name, subkeys, "");
}

static std::string bcdHive(const std::string& objects)
{
    // Objects under the root, as a boot store lays them out.
    return hiveDescription(hiveKey("ROOT", hiveKey("Objects", objects, ""), ""));
}

TEST(BootElements, BlockFoundForEachDeviceType)
{
    PartitionIdentification id = mbrIdentification(0x11223344, 0x100000);
    static const struct {
        int variant;
        long block;
    } cases[] = { { 6, 32 }, { 3, 84 }, { 5, 64 }, { 8, 132 }, { 80, -1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        std::string text = elementData(c.variant, id);
        std::string raw;
        // Turns the hex back into bytes, two digits at a time, in base 16.
        for (size_t i = 0; i < text.size(); i += 2)
            raw += (char)strtol(text.substr(i, 2).c_str(), nullptr, 16);
        const uint8_t* data = (const uint8_t*)raw.data();
        EXPECT_EQ(findIdentificationBlock(data, (uint32_t)raw.size()), c.block);
        // Shorter data than the element says never names a partition.
        EXPECT_EQ(findIdentificationBlock(data, (uint32_t)raw.size() - 1), -1);
        // Only a found block is read back, and it must give the identification written into it.
        if (c.block >= 0) {
            PartitionIdentification read;
            ASSERT_TRUE(readBlockIdentification(data + c.block, &read));
            EXPECT_EQ(memcmp(read.bytes, id.bytes, sizeof id.bytes), 0);
        }
    }
}

TEST(BootElements, BlocksOfEachStyle)
{
    uint8_t block[kBootBlockBytes];
    // Filling with 0xEE first shows which bytes each layout writes: the eeeeeeee left in place is
    // bytes 16-19.
    memset(block, 0xEE, sizeof block);
    PartitionIdentification gpt = gptIdentification(0x12, 0x34);
    writeBlockIdentification(block, gpt);
    // GPT layout: partition GUID in bytes 0-15, bytes 16-19 untouched, style 0 in bytes 20-23,
    // disk GUID in bytes 24-39.
    EXPECT_EQ(hex(block, sizeof block), "12121212121212121212121212121212" "eeeeeeee" "00000000"
                                        "34343434343434343434343434343434");
    PartitionIdentification read;
    ASSERT_TRUE(readBlockIdentification(block, &read));
    EXPECT_EQ(memcmp(read.bytes, gpt.bytes, sizeof gpt.bytes), 0);

    PartitionIdentification mbr = mbrIdentification(0xAABBCCDD, 0x7E00);
    writeBlockIdentification(block, mbr);
    // MBR layout: offset 0x7E00 little-endian in bytes 0-7, zero in bytes 8-15, bytes 16-19
    // untouched, style 1 in bytes 20-23, signature in bytes 24-27, zero in bytes 28-39.
    EXPECT_EQ(hex(block, sizeof block), "007e000000000000" "0000000000000000" "eeeeeeee" "01000000"
                                        "ddccbbaa" "000000000000000000000000");
    ASSERT_TRUE(readBlockIdentification(block, &read));
    EXPECT_EQ(memcmp(read.bytes, mbr.bytes, sizeof mbr.bytes), 0);
    // Byte 30 lies in the zero tail after the signature.
    block[30] = 1;   // an MBR block with a byte that must be zero
    EXPECT_FALSE(readBlockIdentification(block, &read));
    block[30] = 0;
    block[20] = 2;   // another style
    EXPECT_FALSE(readBlockIdentification(block, &read));
}

TEST_F(RegistryTest, EntriesAreNamedAndKeepTheirPartitionElements)
{
    PartitionIdentification old = mbrIdentification(0x11223344, 0x100000);
    // {a} is named by its 12000004 text element rather than by its type. {b} has two agreeing
    // partition elements. {c} has no type, so its name comes from the device kind. {d} has no
    // block that can be found, and {e} has no Elements key.
    std::string objects =
        bootObject("{a}", element("21000001", elementData(6, old)) + ","
                              + hiveKey("12000004", "", hiveTextValue("Element", "Windows 7")),
                   0x10200003)
        + "," + bootObject("{b}", element("11000001", elementData(3, old)) + ","
                                      + element("21000022", elementData(5, old)), 0x10200003)
        + "," + bootObject("{c}", element("31000003", elementData(8, old)))
        + "," + bootObject("{d}", element("21000001", elementData(80, old)))
        + "," + hiveKey("{e}", "", "");
    open(bcdHive(objects));
    DeleteArray<BootEntry> entries;
    bool unreadable = false;
    ASSERT_TRUE(readBootEntries(hive, &entries, &unreadable));
    EXPECT_TRUE(unreadable);   // {e} has no elements
    // {d} gives no entry, so three remain, in key order. The text element of {a} is not counted
    // among its elements.
    ASSERT_EQ(entries.getSize(), 3u);
    EXPECT_STREQ(entries[0]->name, "Windows 7");
    EXPECT_EQ(entries[0]->elements.getSize(), 1u);
    EXPECT_STREQ(entries[1]->name, "Windows loader");
    EXPECT_EQ(entries[1]->elements.getSize(), 2u);
    EXPECT_STREQ(entries[2]->name, "Not found name (kind: RAMDisk image)");
    PartitionIdentification current;
    // Both elements of {b} hold the same identification, so it is returned with true.
    EXPECT_TRUE(entries[1]->currentIdentification(&current));
    EXPECT_EQ(memcmp(current.bytes, old.bytes, sizeof old.bytes), 0);
}

// Two elements that disagree show the zero identification, and both are
// rewritten; a GPT identification keeps bytes 16-19 of each block.
TEST_F(RegistryTest, ChosenEntryHasEveryElementRewritten)
{
    PartitionIdentification first = mbrIdentification(0x11223344, 0x100000);
    PartitionIdentification second = mbrIdentification(0x11223344, 0x200000);
    // The two elements of {a} differ only in offset, while {b} keeps the default kept bytes.
    std::string objects =
        bootObject("{a}", element("11000001", elementData(6, first, 0x01010101)) + ","
                              + element("21000001", elementData(3, second, 0x02020202)),
                   0x10200003)
        + "," + bootObject("{b}", element("21000001", elementData(6, first)), 0x10200002);
    open(bcdHive(objects));
    DeleteArray<BootEntry> entries;
    bool unreadable = false;
    ASSERT_TRUE(readBootEntries(hive, &entries, &unreadable));
    EXPECT_FALSE(unreadable);
    ASSERT_EQ(entries.getSize(), 2u);

    PartitionIdentification id = gptIdentification(0xAB, 0xCD);
    // The queued replies are: choice 0 for the first line, then yes to confirm, then no to another
    // store.
    ui.queueChoice(0);
    ui.queueAnswer(true);    // confirm
    ui.queueAnswer(false);   // no other entry
    updateBootEntries(entries, id, nullptr, false, driver);
    ASSERT_EQ(ui.count("openDescribedChoice"), 1u);
    EXPECT_NE(ui.textsOf("openDescribedChoice")[0].find(
                  "Partition identifier: ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB\n"
                  "Disk identifier: CDCDCDCD-CDCD-CDCD-CDCD-CDCDCDCDCDCD\n"),
              std::string::npos);
    const ScriptedUserInterface::Call& choice = ui.calls()[0];
    ASSERT_EQ(choice.lines.size(), 2u);
    // The disagreeing entry shows offset 0 and signature 00000000, while {b} shows its offset in
    // decimal.
    EXPECT_EQ(choice.lines[0], "Windows loader | 0 | 00000000");
    EXPECT_EQ(choice.lines[1], "Boot manager | 1048576 | 11223344");
    std::vector<std::string> questions = ui.textsOf("openQuestion");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "Do you confirm modifying boot entry\n\"Windows loader\"\nto use "
                            "chosen partition ?");
    EXPECT_EQ(questions[1], "Do you want to update another boot configuration ?");
    driver->closeFile(&file);

    std::string a1 = oracleValue(path(), "Objects\\{a}\\Elements\\11000001", "Element");
    std::string a2 = oracleValue(path(), "Objects\\{a}\\Elements\\21000001", "Element");
    std::string b1 = oracleValue(path(), "Objects\\{b}\\Elements\\21000001", "Element");
    // Hex position 64 is byte 32, the variant-6 block, and 80 digits are its 40 bytes. The GPT
    // identification fills them while keeping 01010101 in bytes 16-19.
    EXPECT_EQ(a1.substr(64, 80), "abababababababababababababababab" "01010101" "00000000"
                                 "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd");
    // Position 168 is byte 84, the block of the variant-3 element.
    EXPECT_EQ(a2.substr(168, 80), "abababababababababababababababab" "02020202" "00000000"
                                  "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd");
    // The entry not chosen stays byte for byte as built.
    EXPECT_EQ(b1, elementData(6, first));
}

TEST_F(RegistryTest, DisagreeingElementsShowTheZeroIdentification)
{
    PartitionIdentification first = mbrIdentification(0x11223344, 0x100000);
    PartitionIdentification second = mbrIdentification(0x11223344, 0x200000);
    // Without a type, the name comes from the device kind; the two elements differ in offset.
    open(bcdHive(bootObject("{a}", element("11000001", elementData(6, first)) + ","
                                       + element("21000001", elementData(5, second)))));
    DeleteArray<BootEntry> entries;
    bool unreadable = false;
    ASSERT_TRUE(readBootEntries(hive, &entries, &unreadable));
    ASSERT_EQ(entries.getSize(), 1u);
    EXPECT_STREQ(entries[0]->name, "Not found name (kind: boot environment application)");
    PartitionIdentification current;
    // Returns false but still fills in the zero MBR identification shown in the list.
    EXPECT_FALSE(entries[0]->currentIdentification(&current));
    EXPECT_EQ(current.style(), PartitionIdentification::kStyleMbr);
    EXPECT_EQ(current.byteOffset(), 0u);
    EXPECT_EQ(current.diskSignature(), 0u);
    // A cancelled choice ends the update before any confirmation is asked.
    ui.queueChoice(ScriptedUserInterface::kCancel);
    updateBootEntries(entries, first, nullptr, false, driver);
    EXPECT_EQ(ui.count("openQuestion"), 0u);
}

TEST_F(RegistryTest, EntryFromTheOptionsIsWrittenWithoutQuestionOrMissingStops)
{
    PartitionIdentification old = mbrIdentification(0x11223344, 0x100000);
    open(bcdHive(bootObject("{a}", element("21000001", elementData(6, old)), 0x10200003)));
    DeleteArray<BootEntry> entries;
    bool unreadable = false;
    ASSERT_TRUE(readBootEntries(hive, &entries, &unreadable));

    // The option name differs from "Windows loader" only in the case of one letter, and it is not
    // found. The child stops with status 1.
    ChildResult result = runInChild([&] {
        ui.echoTo(1);
        updateBootEntries(entries, old, "Windows Loader", true, driver);
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(result.out.find("Boot entry name given into options file is not found."),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("went on"), std::string::npos);

    PartitionIdentification id = mbrIdentification(0x55667788, 0x300000);
    // With the exact name and the flag true, the entry is rewritten with no dialog at all. The
    // default kept bytes match, so the whole element equals a freshly built one for the new
    // identification.
    updateBootEntries(entries, id, "Windows loader", true, driver);
    EXPECT_TRUE(ui.calls().empty());
    driver->closeFile(&file);
    EXPECT_EQ(oracleValue(path(), "Objects\\{a}\\Elements\\21000001", "Element"),
              elementData(6, id));
}

// The default places lie at the root of the store's filesystem.
TEST_F(RegistryTest, StoreOnTheDefaultPlaces)
{
    PartitionIdentification old = mbrIdentification(0x11223344, 0x100000);
    std::string store = bcdHive(bootObject("{a}", element("21000001", elementData(6, old))));
    ASSERT_TRUE(buildHive(store, path()));
    std::string bytes = readFileBytes(path());
    MemoryDriver* volume = new MemoryDriver(1);
    volume->addFile("/Boot/BCD", bytes);

    // Only /Boot/BCD: taken without a question.
    IO_File* opened = nullptr;
    // Without a name from the options, only the default places are looked at.
    HiveFile* found = openBootStore(volume, nullptr, &opened);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(ui.calls().empty());
    delete found;
    volume->closeFile(&opened);

    // Both: the list of the two places and another file; the other closed.
    volume->addFile("/EFI/Microsoft/Boot/BCD", bytes);
    ui.queueChoice(1);
    found = openBootStore(volume, nullptr, &opened);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(ui.count("openListChoice"), 1u);
    const ScriptedUserInterface::Call& list = ui.calls()[0];
    EXPECT_EQ(list.title, "Confirmation");
    EXPECT_EQ(list.text, "Both \\Boot\\BCD and \\EFI\\Microsoft\\Boot\\BCD file have been found.\n"
                         "Please choose the one to update.");
    ASSERT_EQ(list.lines.size(), 3u);
    // The EFI place is the second line; choice 1 takes it.
    EXPECT_EQ(list.lines[1], "\\EFI\\Microsoft\\Boot\\BCD (EFI)");
    // Only the chosen store's file is left open.
    EXPECT_EQ(volume->openFileCount(), 1u);
    delete found;
    volume->closeFile(&opened);
    volume->release();
}

TEST_F(RegistryTest, StoreStops)
{
    // No default place and no other file wanted: status 1.
    MemoryDriver* empty = new MemoryDriver(1);
    ChildResult result = runInChild([&] {
        ui.echoTo(1);
        // Queued inside the child, this answer refuses to pick another file, so the child stops.
        ui.queueAnswer(false);
        openBootStore(empty, nullptr, &file);
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(result.out.find("No \\Boot\\BCD or \\EFI\\Microsoft\\Boot\\BCD file has been found."),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("went on"), std::string::npos);
    // Released by the parent once the child has ended.
    empty->release();

    // A file named by the options that is not a store: the message, status 1.
    FILE* text = fopen(scratch.file("store").c_str(), "w");
    ASSERT_NE(text, nullptr);
    fputs("text", text);
    fclose(text);
    result = runInChild([&] {
        ui.echoTo(1);
        // A file named by the options is opened through the scratch driver, and the content test
        // fails as for any registry file.
        openBootStore(driver, strdup("store"), &file);
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(result.out.find("file does not look like a registry file"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("went on"), std::string::npos);
}

// ---- Through the program, the hive on a FAT image.

namespace {

// A disk image of 8 MiB whose MBR has the given signature and one
// partition at sector 2048.
std::string makeMbrDisk(const ScratchDirectory& scratch, const char* labelId)
{
    // The 8 MiB image is 16384 sectors of 512 bytes. An empty string signals failure, and callers
    // assert against it.
    std::string disk = scratch.file("disk.img");
    if (!makeSparseImage(disk, 16384))
        return "";
    bool made = false;
    // The sfdisk script writes a DOS label whose label-id becomes the MBR disk signature, with one
    // partition starting at sector 2048 (byte 1048576, 0x100000).
    runTool("printf 'label: dos\\nlabel-id: " + std::string(labelId)
                + "\\nstart=2048, type=7\\n' | " + findTool("sfdisk") + " -q " + disk,
            &made);
    return made ? disk : "";
}

// The same with a GPT whose first partition has a known GUID.
std::string makeGptDisk(const ScratchDirectory& scratch)
{
    std::string disk = scratch.file("gpt.img");
    if (!makeSparseImage(disk, 16384))
        return "";
    bool made = false;
    // -o writes a fresh GPT and -U sets the disk GUID. -n makes partition 1 at sector 2048 with 4
    // MiB, -t sets its type, and -u gives it the GUID that the D: test expects.
    runTool(findTool("sgdisk") + " -o -U 11223344-5566-7788-99AA-BBCCDDEEFF00 -n 1:2048:+4M "
                "-t 1:0700 -u 1:A1B2C3D4-E5F6-0718-293A-4B5C6D7E8F90 " + disk,
            &made);
    return made ? disk : "";
}

// A FAT16 image holding the hive at path (an mtools path).
std::string makeFatWithHive(const ScratchDirectory& scratch, const std::string& description,
                            const std::string& directories, const std::string& path)
{
    std::string image = scratch.file("windows.img");
    std::string hive = scratch.file("hive.in");
    // A FAT16 image of 16384 sectors; the hive is built on the host first.
    if (!makeFatImage(image, 16, 16384) || !buildHive(description, hive))
        return "";
    // Starts true so that an empty directory list skips mmd and goes straight to mcopy. The
    // directories are made by one mmd call, in the order given.
    bool made = true;
    if (!directories.empty())
        mtoolsRun("mmd", image, directories, &made);
    if (made)
        mtoolsRun("mcopy", image, hive + " " + path, &made);
    return made ? image : "";
}

// The hive back out of the image, for the oracle.
std::string hiveOutOf(const ScratchDirectory& scratch, const std::string& image,
                      const std::string& path)
{
    std::string out = scratch.file("hive.out");
    // Removes any earlier copy so a failed mcopy cannot leave a stale hive to compare.
    unlink(out.c_str());
    bool copied = false;
    mtoolsRun("mcopy", image, path + " " + out, &copied);
    return copied ? out : "";
}

}  // namespace

// An MBR disk and the SYSTEM hive of systemHive() on a FAT image; runs
// action 6 for a letter of its first partition.
class RegistryRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body as well.
        SKIP_UNLESS_PROGRAM_FENCED();
        if (!haveFatTools() || findTool("sfdisk").empty())
            GTEST_SKIP() << "mkfs.fat, mtools or sfdisk missing";
        // Signature 0xcafef00d is stored as "0df0feca", the first four bytes expected in the
        // rewritten C: value.
        disk = makeMbrDisk(scratch, "0xcafef00d");
        ASSERT_FALSE(disk.empty());
        image = makeFatWithHive(scratch, systemHive(),
                                "::/Windows ::/Windows/System32 ::/Windows/System32/config",
                                kHivePath);
        ASSERT_FALSE(image.empty());
    }

    ProgramRun runForLetter(char letter)
    {
        std::string options = scratch.file("reg.opt");
        // The options name the FAT image and the Windows directory inside it, the disk and its
        // first partition, and the letter. quit=yes ends the batch run after the action.
        writeTextFile(options, "windows_raw_file=" + image + "\nwindows_dir=/Windows\nraw_file="
                                  + disk + "\nmain_part=1\npart_letter=" + letter + "\nquit=yes\n");
        return runBatch({ "-u", "-f", options });
    }

    // The "::" prefix is mtools' name for the image given with -i.
    static constexpr const char* kHivePath = "::/Windows/System32/config/SYSTEM";
    ScratchDirectory scratch;
    std::string disk;
    std::string image;
};

TEST_F(RegistryRun, DriveLetterRewrittenInTheHiveOfAFatImage)
{
    ProgramRun run = runForLetter('C');
    EXPECT_EQ(run.status, 0) << run.output;

    std::string hive = hiveOutOf(scratch, image, kHivePath);
    ASSERT_FALSE(hive.empty());
    // Signature, then the partition's byte offset: 2048 sectors.
    EXPECT_EQ(oracleValue(hive, kMountedDevices, "\\DosDevices\\C:"), "0df0feca" "0000100000000000");
    EXPECT_EQ(oracleValue(hive, kMountedDevices, "\\DosDevices\\E:"), "efbeadde" "00a0f00000000000");
    std::string fsck;
    // fsck shows that the in-place write left the FAT image consistent.
    EXPECT_EQ(fsckFat(image, &fsck), 0) << fsck;
}

// On a GPT disk the value takes the partition's GUID after its prefix.
TEST_F(RegistryRun, GptLetterTakesThePartitionGuid)
{
    if (findTool("sgdisk").empty())
        GTEST_SKIP() << "sgdisk missing";
    // Replaces the MBR disk from SetUp; the FAT image and its hive stay the same.
    disk = makeGptDisk(scratch);
    ASSERT_FALSE(disk.empty());
    ProgramRun run = runForLetter('D');
    EXPECT_EQ(run.status, 0) << run.output;

    std::string hive = hiveOutOf(scratch, image, kHivePath);
    ASSERT_FALSE(hive.empty());
    // A GUID stores its first three groups byte-reversed and its last two as written.
    // A1B2C3D4-E5F6-0718-293A-… therefore becomes d4c3b2a1 f6e5 1807 293a….
    EXPECT_EQ(oracleValue(hive, kMountedDevices, "\\DosDevices\\D:"),
              "444d494f3a49443a" "d4c3b2a1f6e51807293a4b5c6d7e8f90");
    EXPECT_EQ(oracleValue(hive, kMountedDevices, "\\DosDevices\\C:"), "78563412" "0000100000000000");
}

// A letter the hive has only for the other partition style stops the run
// and leaves the image as it was.
TEST_F(RegistryRun, LetterOfAnotherStyleStopsWithTheImageUnchanged)
{
    // The raw image is read so it can be compared byte for byte after the stop.
    std::string before = readFileBytes(image);
    // D: holds only a GPT-style value while the disk is MBR, so no value matches.
    ProgramRun run = runForLetter('D');
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Registry value for given drive letter has not been found"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(readFileBytes(image) == before);
}

TEST(BootEntryRun, EntryRewrittenInTheStoreOfAFatImage)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveFatTools() || findTool("sfdisk").empty())
        GTEST_SKIP() << "mkfs.fat, mtools or sfdisk missing";
    ScratchDirectory scratch;
    // The disk signature 0x55667788 and the partition offset 0x100000 make up the identification
    // expected in {a}.
    std::string disk = makeMbrDisk(scratch, "0x55667788");
    ASSERT_FALSE(disk.empty());
    PartitionIdentification old = mbrIdentification(0x11223344, 0x100000);
    // Both objects are Windows loaders, but only {a} carries the name "Windows 7" that the options
    // ask for.
    std::string store = bcdHive(
        bootObject("{a}", element("21000001", elementData(6, old)) + ","
                              + hiveKey("12000004", "", hiveTextValue("Element", "Windows 7")),
                   0x10200003)
        + "," + bootObject("{b}", element("21000001", elementData(6, old)), 0x10200003));
    std::string image = makeFatWithHive(scratch, store, "::/Boot", "::/Boot/BCD");
    ASSERT_FALSE(image.empty());
    std::string options = scratch.file("bcd.opt");
    writeTextFile(options, "boot_raw_file=" + image + "\nboot_BCD_file=/Boot/BCD\n"
                          "boot_entry=Windows 7\nraw_file=" + disk + "\nmain_part=1\nquit=yes\n");
    ProgramRun run = runBatch({ "-w", "-f", options });
    EXPECT_EQ(run.status, 0) << run.output;

    std::string hive = hiveOutOf(scratch, image, "::/Boot/BCD");
    ASSERT_FALSE(hive.empty());
    EXPECT_EQ(oracleValue(hive, "Objects\\{a}\\Elements\\21000001", "Element"),
              elementData(6, mbrIdentification(0x55667788, 0x100000)));
    // {b} matches no name, so it is left as built.
    EXPECT_EQ(oracleValue(hive, "Objects\\{b}\\Elements\\21000001", "Element"), elementData(6, old));
    std::string fsck;
    EXPECT_EQ(fsckFat(image, &fsck), 0) << fsck;
}
