// The hive reader on host files that the oracle writes: header checks,
// key walks through every kind of subkey list, values, in-place writes
// that change only what they must, and damaged hives that fail cleanly.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "imaging/io/IO_File.h"
#include "imaging/streams/LittleEndian.h"
#include "program/registry/HiveFile.h"
#include "program/registry/HiveKey.h"
#include "program/registry/RegistryValue.h"
#include "support/DiskImages.h"
#include "support/HiveImages.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"

namespace {

// The name of the 12-byte binary value in MountedDevices, used by the tests that locate, read and
// rewrite it.
const char kLetterC[] = "\\DosDevices\\C:";

// Seven subkeys a-g under "Big", listed as kind says; g holds an unnamed
// value. extra goes into Big's own fields.
std::string sevenSubkeys(const std::string& extra)
{
    std::string subkeys;
    for (char c = 'a'; c <= 'g'; ++c) {
        if (!subkeys.empty())
            subkeys += ",";
        // Only g gets a value. It has an empty name, which the reader reports as "Default".
        std::string values = c == 'g' ? hiveTextValue("", "unnamed") : "";
        subkeys += hiveKey(std::string(1, c), "", values);
    }
    // extra lands in Big's own fields. This is how tests choose the list kind, split an index root
    // into leaves or give a subkey count that differs from the list.
    return hiveKey("Big", subkeys, "", extra);
}

// ROOT gets MountedDevices as subkey 0 and Big as subkey 1. "small" holds 4 bytes, which are kept
// inside its value record, while the 12-byte value has a data cell of its own. descriptionExtra
// reaches the hive's header settings.
std::string standardHive(const std::string& bigExtra = "\"list\":\"lf\"",
                         const std::string& descriptionExtra = "")
{
    std::string mounted = hiveKey("MountedDevices", "",
                                  hiveValue(kLetterC, 3, "112233440000100000000000") + ","
                                      + hiveValue("small", 4, "01020304") + ","
                                      + hiveValue("Mixed", 3, "aa"));
    return hiveDescription(hiveKey("ROOT", mounted + "," + sevenSubkeys(bigExtra), ""),
                           descriptionExtra);
}

class HiveFileTest : public ::testing::Test
{
protected:
    // Each test gets a scratch directory and a host driver over it. The hive file is named SYSTEM
    // inside it.
    void SetUp() override { driver = new ScratchHostDriver(scratch.path()); }
    void TearDown() override
    {
        // The hive is deleted before its file is closed, since it was built over that file. Either
        // may still be null.
        delete hive;
        if (file != nullptr)
            driver->closeFile(&file);
        driver->release();
    }

    // Host path of the hive, used by the oracle and by raw patches made outside the driver.
    std::string path() const { return scratch.file("SYSTEM"); }

    void build(const std::string& description)
    {
        ASSERT_TRUE(buildHive(description, path()));
    }

    // Opens the file in update mode and the hive over it; the open error.
    bool open()
    {
        // Mode 1 opens the file for update, which the writeData tests need.
        file = driver->openFile("SYSTEM", 1, nullptr, nullptr);
        if (file == nullptr)
            return false;
        // error starts true, so an open counts as a success only when the constructor clears it.
        // The hive is kept even on failure, so tests can still query it.
        bool error = true;
        hive = new HiveFile(file, &error);
        return !error;
    }

    void patch32(long long offset, uint32_t value)
    {
        unsigned char bytes[4];
        writeLe32(bytes, value);
        writeBytes(offset, bytes, 4);
    }

    void writeBytes(long long offset, const void* bytes, size_t count)
    {
        // Patches go straight to the host file and not through the driver, so they must be made
        // before open().
        FILE* f = fopen(path().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        fseek(f, offset, SEEK_SET);
        fwrite(bytes, 1, count, f);
        fclose(f);
    }

    // Recomputes the base block's check word after a change of its bytes.
    void fixCheck()
    {
        // The check word at 508 is the XOR of the 127 little-endian words at bytes 0 to 507. A
        // patched byte there makes it stale, and this recomputes it.
        std::string base = readBytes(path(), 0, 508);
        uint32_t check = 0;
        for (size_t i = 0; i < 127; ++i)
            check ^= readLe32((const unsigned char*)base.data() + 4 * i);
        patch32(508, check);
    }

    ScratchDirectory scratch;
    ScratchHostDriver* driver = nullptr;
    IO_File* file = nullptr;
    HiveFile* hive = nullptr;
};

// Copies and frees a string that the hive code allocates; null becomes "(null)".
std::string owned(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

}  // namespace

TEST_F(HiveFileTest, WalksPathsAndReadsValues)
{
    build(standardHive());
    ASSERT_TRUE(open());
    // Leading, doubled and trailing backslashes all reach the same key.
    for (const char* path : { "MountedDevices", "\\MountedDevices", "\\\\MountedDevices\\" }) {
        SCOPED_TRACE(path);
        HiveKey* key = hive->openKey(path);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(owned(key->getName()), "MountedDevices");
        EXPECT_EQ(key->getValueCount(), 3u);
        RegistryValue* value = key->findValue(kLetterC);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getType(), 3u);
        ASSERT_EQ(value->getDataLength(), 12u);
        unsigned char* data = value->readData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(memcmp(data, "\x11\x22\x33\x44\x00\x00\x10\x00\x00\x00\x00\x00", 12), 0);
        free(data);
        delete value;
        value = key->findValue("small");
        ASSERT_NE(value, nullptr);
        data = value->readData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(memcmp(data, "\x01\x02\x03\x04", 4), 0);
        free(data);
        delete value;
        delete key;
    }
    // An empty path opens the root key itself.
    HiveKey* root = hive->openKey("");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(owned(root->getName()), "ROOT");
    delete root;
    EXPECT_EQ(hive->openKey("Missing"), nullptr);
    // A missing last component fails too, not only a missing first one.
    EXPECT_EQ(hive->openKey("MountedDevices\\Missing"), nullptr);
}

TEST_F(HiveFileTest, NamesCompareWithCaseAndUnnamedValueReadsDefault)
{
    build(standardHive());
    ASSERT_TRUE(open());
    // Key and value names compare with case, so the lower-case spellings find nothing.
    EXPECT_EQ(hive->openKey("mounteddevices"), nullptr);
    HiveKey* key = hive->openKey("MountedDevices");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->findValue("\\dosdevices\\c:"), nullptr);
    EXPECT_EQ(key->findValue("mixed"), nullptr);
    RegistryValue* mixed = key->findValue("Mixed");
    EXPECT_NE(mixed, nullptr);
    delete mixed;
    delete key;

    key = hive->openKey("Big\\g");
    ASSERT_NE(key, nullptr);
    // g has exactly one value: index 0 is the unnamed one, of type 1, and index 1 is past the end.
    RegistryValue* value = key->getValue(0);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(owned(value->getName()), "Default");
    EXPECT_EQ(value->getType(), 1u);
    delete value;
    EXPECT_EQ(key->getValue(1), nullptr);
    delete key;
}

TEST_F(HiveFileTest, HeaderChecksRefuseDamage)
{
    static const struct {
        const char* reason;
        const char* descriptionExtra;
        long long offset;   // -1: no byte changed
        unsigned char byte;
        bool fixCheck;
    } cases[] = {
        { "sound hive", "", -1, 0, false },
        { "check word off by one bit", "\"bad_check\":true", -1, 0, false },
        { "first bin of 8192 bytes", "\"first_bin_size\":8192", -1, 0, false },
        { "not regf, check fixed", "", 0, 'R', true },
        { "base block byte changed, check not fixed", "", 100, 0x5A, false },
        { "not hbin", "", 4096, 'H', false },
        { "first bin not at offset 0", "", 4100, 1, false },
        { "root not nk", "", 4132, 'N', false },
        { "root flags 0x20", "", 4134, 0x20, false },
    };
    // Each row rebuilds the hive, then spoils it through the description or overwrites one byte.
    // Only the first row stays sound.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        build(standardHive("\"list\":\"lf\"", c.descriptionExtra));
        // Offset 0 is in the signature and 100 is in the check word's span. The first bin starts
        // at 4096, 4100 is that bin's offset field, the root record starts at 4132 and its flags
        // lie at 4134.
        if (c.offset >= 0)
            writeBytes(c.offset, &c.byte, 1);
        if (c.fixCheck)
            fixCheck();
        bool opened = open();
        EXPECT_EQ(opened, c.offset < 0 && c.descriptionExtra[0] == '\0');
        if (!opened) {
            // A hive object left after a failed open must still answer null rather than read
            // damaged data.
            EXPECT_EQ(hive->openKey("MountedDevices"), nullptr);
        }
        delete hive;
        hive = nullptr;
        // Closed so that the next row can rebuild the file.
        driver->closeFile(&file);
    }
}

TEST_F(HiveFileTest, ShortFilesAreNotHives)
{
    // 0 and 511 stop short of the 512-byte base block, 4096 holds the base block but no bin, and
    // 4200 cuts the first bin short.
    for (size_t size : { (size_t)0, (size_t)511, (size_t)4096, (size_t)4200 }) {
        SCOPED_TRACE(size);
        build(standardHive());
        ASSERT_EQ(truncate(path().c_str(), (off_t)size), 0);
        EXPECT_FALSE(open());
        delete hive;
        hive = nullptr;
        driver->closeFile(&file);
    }
}

TEST_F(HiveFileTest, EverySubkeyListKindLoadsItsCount)
{
    // Seven subkeys are listed as lf, lh or li, or as an index root over li leaves of 3+4 or 7
    // entries. A count of 6, 8 or 4294967295 disagrees with the seven entries and must make
    // loading fail.
    static const struct {
        const char* extra;
        bool loads;
    } cases[] = {
        { "\"list\":\"lf\"", true },
        { "\"list\":\"lh\"", true },
        { "\"list\":\"li\"", true },
        { "\"list\":\"ri\",\"ri_split\":[3,4]", true },
        { "\"list\":\"ri\",\"ri_split\":[7]", true },
        { "\"list\":\"ri\",\"ri_split\":[3,4],\"subkey_count\":6", false },
        { "\"list\":\"ri\",\"ri_split\":[3,4],\"subkey_count\":8", false },
        { "\"list\":\"lf\",\"subkey_count\":6", false },
        { "\"list\":\"lh\",\"subkey_count\":8", false },
        { "\"list\":\"li\",\"subkey_count\":6", false },
        { "\"list\":\"lf\",\"subkey_count\":4294967295", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        build(standardHive(c.extra));
        ASSERT_TRUE(open());
        HiveKey* big = hive->openKey("Big");
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->loadSubkeyList(), c.loads);
        HiveKey* g = big->findSubkey("g");
        EXPECT_EQ(g != nullptr, c.loads);
        if (g != nullptr) {
            EXPECT_EQ(owned(g->getName()), "g");
        }
        delete g;
        HiveKey* first = big->getSubkey(0);
        EXPECT_EQ(first != nullptr, c.loads);
        delete first;
        // Index 7 is one past g at index 6, so it gives null whether or not the list loaded.
        EXPECT_EQ(big->getSubkey(7), nullptr);
        delete big;
        delete hive;
        hive = nullptr;
        driver->closeFile(&file);
    }
}

// A leaf of an index root must be "li": an "lf" leaf and an index root
// inside an index root are refused, so no list walk can loop.
TEST_F(HiveFileTest, IndexRootAcceptsOnlyIndexLeaves)
{
    build(standardHive("\"list\":\"ri\",\"ri_split\":[3,4]"));
    long long big = oracleKeyRecord(path(), "Big");
    ASSERT_GT(big, 0);
    std::string record = readBytes(path(), big, 76);
    // Offset 28 of Big's key record holds its subkey list offset, counted from 4096. The cell's
    // data starts 4 bytes later, past the cell size.
    uint32_t list = readLe32((const unsigned char*)record.data() + 28);
    long long listCell = 4096 + list + 4;
    std::string rootList = readBytes(path(), listCell, 12);
    // The first leaf's offset follows the 2-byte "ri" signature and the 2-byte count.
    uint32_t leaf = readLe32((const unsigned char*)rootList.data() + 4);

    // Renamed "lf", the leaf is refused, although an lf list on its own loads.
    writeBytes(4096 + leaf + 4, "lf", 2);
    ASSERT_TRUE(open());
    HiveKey* key = hive->openKey("Big");
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(key->loadSubkeyList());
    delete key;
    delete hive;
    hive = nullptr;
    driver->closeFile(&file);

    // A leaf renamed "ri" puts an index root inside an index root, which is refused as well.
    writeBytes(4096 + leaf + 4, "ri", 2);
    ASSERT_TRUE(open());
    key = hive->openKey("Big");
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(key->loadSubkeyList());
    delete key;
}

TEST_F(HiveFileTest, FourByteWriteChangesOnlyTheRecord)
{
    build(standardHive());
    // Snapshot of up to 1 MiB of the file, so that every byte can be compared after the write.
    std::string before = readBytes(path(), 0, 1 << 20);
    HiveValuePlace place = oracleValuePlace(path(), "MountedDevices", "small");
    ASSERT_GT(place.record, 0);
    // data is -1 because the 4 bytes sit in the value record itself.
    ASSERT_EQ(place.data, -1);
    ASSERT_TRUE(open());
    HiveKey* key = hive->openKey("MountedDevices");
    ASSERT_NE(key, nullptr);
    RegistryValue* value = key->findValue("small");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->writeData((const unsigned char*)"\xde\xad\xbe\xef"));
    delete value;
    delete key;
    // The file is closed before the oracle and the snapshot read it again.
    driver->closeFile(&file);

    EXPECT_EQ(oracleValue(path(), "MountedDevices", "small"), "deadbeef");
    std::string after = readBytes(path(), 0, 1 << 20);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            // Only the record's data field, bytes 8 to 11 of the record, may differ.
            EXPECT_TRUE((long long)i >= place.record + 8 && (long long)i < place.record + 12)
                << "byte " << i;
        }
    }
}

TEST_F(HiveFileTest, TwelveByteWriteChangesOnlyTheDataCell)
{
    build(standardHive());
    std::string before = readBytes(path(), 0, 1 << 20);
    HiveValuePlace place = oracleValuePlace(path(), "MountedDevices", kLetterC);
    // The 12 bytes live in a cell of their own, at place.data.
    ASSERT_GT(place.data, 0);
    ASSERT_EQ(place.length, 12);
    ASSERT_TRUE(open());
    HiveKey* key = hive->openKey("MountedDevices");
    ASSERT_NE(key, nullptr);
    RegistryValue* value = key->findValue(kLetterC);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->writeData((const unsigned char*)"ABCDEFGHIJKL"));
    delete value;
    delete key;
    driver->closeFile(&file);

    // The hex of the 12 letters that were written.
    EXPECT_EQ(oracleValue(path(), "MountedDevices", kLetterC), "4142434445464748494a4b4c");
    std::string after = readBytes(path(), 0, 1 << 20);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            EXPECT_TRUE((long long)i >= place.data && (long long)i < place.data + 12)
                << "byte " << i;
        }
    }
}

TEST_F(HiveFileTest, FailedWriteIsReported)
{
    build(standardHive());
    ASSERT_TRUE(open());
    HiveKey* key = hive->openKey("MountedDevices");
    ASSERT_NE(key, nullptr);
    for (const char* name : { kLetterC, "small" }) {
        SCOPED_TRACE(name);
        RegistryValue* value = key->findValue(name);
        ASSERT_NE(value, nullptr);
        // Arms a single failing in-place write with EIO. Each pass arms it anew, covering both the
        // 4-byte record path and the separate data cell.
        driver->faults.failOnce(DriverOp::WriteInPlace, EIO);
        EXPECT_FALSE(value->writeData((const unsigned char*)"ABCDEFGHIJKL"));
        delete value;
    }
    delete key;
}

// Offsets and lengths of a damaged hive that point outside the file end
// in a failure, before anything is allocated for them.
TEST_F(HiveFileTest, FieldsPastTheFileFail)
{
    static const struct {
        const char* reason;
        // Each row overwrites one field of a key record or a value record with a number that
        // points or reaches past the file's end.
        const char* key;       // the record patched: a key's, or the value's of "value"
        const char* value;
        int field;
        uint32_t content;
    } cases[] = {
        { "value list past the end", "MountedDevices", nullptr, 40, 0x7FFFFF00 },
        { "value count larger than the file", "MountedDevices", nullptr, 36, 0x40000000 },
        { "key name longer than the file", "MountedDevices", nullptr, 72, 0xFFFF },
        { "subkey list past the end", "Big", nullptr, 28, 0xFFFFFFF0 },
        { "data past the end", "MountedDevices", kLetterC, 8, 0x7FFFFF00 },
        { "data length larger than the file", "MountedDevices", kLetterC, 4, 0x7FFFFFF0 },
        { "value name longer than the file", "MountedDevices", kLetterC, 2, 0xFFFF },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        build(standardHive());
        long long record = c.value == nullptr ? oracleKeyRecord(path(), c.key)
                                              : oracleValuePlace(path(), c.key, c.value).record;
        ASSERT_GT(record, 0);
        unsigned char bytes[4];
        writeLe32(bytes, c.content);
        // Name lengths, at 72 in a key record and at 2 in a value record, are 2 bytes wide; the
        // other fields take 4.
        writeBytes(record + c.field, bytes, c.field == 2 || c.field == 72 ? 2 : 4);
        ASSERT_TRUE(open());
        // By position: a damaged name length no longer finds the key by name.
        HiveKey* root = hive->openKey("");
        ASSERT_NE(root, nullptr);
        HiveKey* key = root->getSubkey(strcmp(c.key, "Big") == 0 ? 1 : 0);
        delete root;
        ASSERT_NE(key, nullptr);
        if (c.value == nullptr) {
            // Each damaged field fails the call that reads it: the name for 72, the subkey list
            // for 28, the value list for 36 and 40.
            if (c.field == 72)
                EXPECT_EQ(key->getName(), nullptr);
            else if (c.field == 28)
                EXPECT_FALSE(key->loadSubkeyList());
            else {
                EXPECT_FALSE(key->loadValueList());
                EXPECT_EQ(key->getValue(0), nullptr);
            }
        } else {
            // kLetterC is value 0 of MountedDevices, so position 0 reaches the damaged record.
            RegistryValue* value = key->getValue(0);
            ASSERT_NE(value, nullptr);
            if (c.field == 2) {
                EXPECT_EQ(value->getName(), nullptr);
            } else {
                // With a bad data offset or length, both the read and the write fail.
                EXPECT_EQ(value->readData(), nullptr);
                EXPECT_FALSE(value->writeData((const unsigned char*)"ABCDEFGHIJKL"));
            }
            delete value;
        }
        delete key;
        delete hive;
        hive = nullptr;
        driver->closeFile(&file);
    }
}

// A key offset that points at a value record, or at the middle of a cell,
// gives no key.
TEST_F(HiveFileTest, SubkeyThatIsNotAKeyRecordIsSkipped)
{
    build(standardHive("\"list\":\"li\""));
    long long big = oracleKeyRecord(path(), "Big");
    std::string record = readBytes(path(), big, 76);
    uint32_t list = readLe32((const unsigned char*)record.data() + 28);
    HiveValuePlace place = oracleValuePlace(path(), "MountedDevices", "small");
    // 4096 + list + 4 is where the li cell's data starts, and 4 more skips the signature and count
    // to a's entry. The entry is pointed at small's cell: its record less the 4-byte size, counted
    // from 4096.
    patch32(4096 + list + 4 + 4, (uint32_t)(place.record - 4 - 4096));
    ASSERT_TRUE(open());
    HiveKey* key = hive->openKey("Big");
    ASSERT_NE(key, nullptr);
    // Entry 0 is no key record now, so getSubkey gives null.
    EXPECT_EQ(key->getSubkey(0), nullptr);
    HiveKey* b = key->findSubkey("b");
    // The other entries still resolve, so only the damaged entry is lost.
    EXPECT_NE(b, nullptr);
    delete b;
    delete key;
    // a can no longer be reached by name, since its entry leads to a value record.
    EXPECT_EQ(hive->openKey("Big\\a"), nullptr);
}
