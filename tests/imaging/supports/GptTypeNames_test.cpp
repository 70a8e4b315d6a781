// GUID texts against python's uuid module, and the GPT type table looked up
// by the on-disk bytes that python derives from each GUID text.
#include "imaging/supports/GptTypeNames.h"
#include "imaging/supports/GuidText.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/MessagePair.h"
#include "support/TestPaths.h"

namespace {

// The known types in their usual text form; row 0 is named by a message.
const struct { const char* guid; const char* name; } kTypes[] = {
    { "00000000-0000-0000-0000-000000000000", nullptr },
    { "024DEE41-33E7-11D3-9D69-0008C781F39F", "MBR partition" },
    { "C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "EFI file system" },
    { "21686148-6449-6E6F-744E-656564454649", "BIOS boot" },
    { "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "" },
    { "E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "Windows reserved" },
    { "5808C8AA-7E8F-42E0-85D2-E1E90434CFB3", "Windows dynamic meta" },
    { "AF9B60A0-1431-4F62-BC68-3311714A69AD", "Windows dynamic data" },
    { "DE94BBA4-06D1-4D40-A16A-BFD50179D6AC", "Windows recovery" },
    { "37AFFC90-EF7D-4E96-91C3-2D7AE055B174", "IBM GPFS" },
    { "75894C1E-3AEB-11D3-B7C1-7B03A0000000", "HPUX data" },
    { "E2A1E728-32E3-11D6-A682-7B03A0000000", "HPUX service" },
    { "A19D880F-05FC-4D3B-A006-743F0F84911E", "Linux RAID" },
    { "0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "Linux swap" },
    { "E6D6D379-F507-44C2-A23C-238F2A3DF928", "Linux LVM" },
    { "8DA63339-0007-60C0-C436-083AC8230908", "Linux reserved" },
    { "83BD6B9D-7F41-11DC-BE0B-001560B84F0F", "FreeBSD boot" },
    { "516E7CB4-6ECF-11D6-8FF8-00022D09712B", "FreeBSD data" },
    { "516E7CB5-6ECF-11D6-8FF8-00022D09712B", "FreeBSD swap" },
    { "516E7CB6-6ECF-11D6-8FF8-00022D09712B", "FreeBSD UFS" },
    { "516E7CB8-6ECF-11D6-8FF8-00022D09712B", "FreeBSD VVM" },
    { "516E7CBA-6ECF-11D6-8FF8-00022D09712B", "FreeBSD ZFS" },
    { "48465300-0000-11AA-AA11-00306543ECAC", "Apple HSF" },
    { "55465300-0000-11AA-AA11-00306543ECAC", "Apple UFS" },
    { "6A898CC3-1DD2-11B2-99A6-080020736631", "ZFS" },
    { "52414944-0000-11AA-AA11-00306543ECAC", "Apple RAID" },
    { "52414944-5F4F-11AA-AA11-00306543ECAC", "Apple RAID offline" },
    { "426F6F74-0000-11AA-AA11-00306543ECAC", "Apple boot" },
    { "4C616265-6C00-11AA-AA11-00306543ECAC", "Apple label" },
    { "5265636F-7665-11AA-AA11-00306543ECAC", "Apple recovery" },
    { "6A82CB45-1DD2-11B2-99A6-080020736631", "Solaris boot" },
    { "6A85CF4D-1DD2-11B2-99A6-080020736631", "Solaris root" },
    { "6A87C46F-1DD2-11B2-99A6-080020736631", "Solaris swap" },
    { "6A8B642B-1DD2-11B2-99A6-080020736631", "Solaris backup" },
    { "6A8EF2E9-1DD2-11B2-99A6-080020736631", "Solaris /var" },
    { "6A90BA39-1DD2-11B2-99A6-080020736631", "Solaris /home" },
    { "6A9283A5-1DD2-11B2-99A6-080020736631", "Solaris alternate" },
    { "6A945A3B-1DD2-11B2-99A6-080020736631", "Solaris reserved1" },
    { "6A9630D1-1DD2-11B2-99A6-080020736631", "Solaris reserved2" },
    { "6A980767-1DD2-11B2-99A6-080020736631", "Solaris reserved3" },
    { "6A96237F-1DD2-11B2-99A6-080020736631", "Solaris reserved4" },
    { "6A8D2AC7-1DD2-11B2-99A6-080020736631", "Solaris reserved5" },
    { "49F48D32-B10E-11DC-B99B-0019D1879648", "NetBSD swap" },
    { "49F48D5A-B10E-11DC-B99B-0019D1879648", "NetBSD FFS" },
    { "49F48D82-B10E-11DC-B99B-0019D1879648", "NetBSD LSF" },
    { "49F48DAA-B10E-11DC-B99B-0019D1879648", "NetBSD RAID" },
    { "2DB519C4-B10F-11DC-B99B-0019D1879648", "NetBSD concatenated" },
    { "2DB519EC-B10F-11DC-B99B-0019D1879648", "NetBSD encrypted" },
};
// Counts every row, including row 0. The first kTypeCount oracle results line up with kTypes row
// by row.
const size_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

// One GUID as python gives it: its 16 on-disk bytes and its text form.
struct OracleGuid
{
    uint8_t bytes[16];
    std::string text;
};

// Python's view of the table's GUIDs (first kTypeCount entries) and of
// some random ones.
class GuidOracle : public ::testing::Test
{
protected:
    // Runs once for the suite. It writes every table GUID to a file and runs the python oracle
    // over it. It then reads back pairs of hex bytes and text.
    static void SetUpTestSuite()
    {
#if defined(_WIN32)
        // guids_ stays empty here. SetUp skips each test before it can index into it.
        return;   // no oracle: SetUp skips every test
#endif
        ScratchDirectory scratch;
        std::string in = scratch.file("guids.txt"), out = scratch.file("oracle.txt");
        {
            std::ofstream list(in);
            for (const auto& type : kTypes)
                list << type.guid << "\n";
        }
        std::string script = std::string(sourceDirectory()) + "/tests/imaging/supports/guid_oracle.py";
        ASSERT_EQ(runCommand("python3 '" + script + "' '" + in + "' '" + out + "'"), 0);
        std::ifstream results(out);
        std::string hex, text;
        while (results >> hex >> text) {
            OracleGuid guid;
            // 32 hex digits give the 16 bytes, two digits each.
            ASSERT_EQ(hex.size(), 32u);
            for (int i = 0; i < 16; ++i)
                guid.bytes[i] = (uint8_t)strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16);
            guid.text = text;
            guids_.push_back(guid);
        }
        // Requires more results than table rows. The extra results are the random GUIDs that
        // UnlistedGuidsAreUnknown loops over.
        ASSERT_GT(guids_.size(), kTypeCount);
    }

    void SetUp() override
    {
#if defined(_WIN32)
        GTEST_SKIP() << "the python oracle is a Linux program, which Wine does not run";
#endif
    }

    static std::vector<OracleGuid> guids_;
};

std::vector<OracleGuid> GuidOracle::guids_;

// Takes ownership of the malloc'd text and frees it. A null pointer becomes "(null)", so a failed
// call shows up as a mismatch instead of a crash.
std::string takeText(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

} // namespace

TEST_F(GuidOracle, FormatGuidMatchesPython)
{
    for (const OracleGuid& guid : guids_) {
        SCOPED_TRACE(guid.text);
        EXPECT_EQ(takeText(formatGuid(guid.bytes)), guid.text);
    }
}

TEST(GuidText, BasicDataBytes)
{
    // The first three fields are stored little-endian and the last eight bytes in order. For
    // example, A2 A0 D0 EB reads as EBD0A0A2, E5 B9 as B9E5 and 33 44 as 4433.
    static const uint8_t bytes[16] = { 0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                       0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7 };
    EXPECT_EQ(takeText(formatGuid(bytes)), "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
}

TEST_F(GuidOracle, EveryTableRowIsFoundByItsBytes)
{
    // Starts at row 1 because row 0's name is a message with no fixed text. The expected names are
    // compared exactly, so row 4 must give an empty string.
    for (size_t row = 1; row < kTypeCount; ++row) {
        SCOPED_TRACE(kTypes[row].guid);
        EXPECT_EQ(takeText(gptTypeName(guids_[row].bytes)), kTypes[row].name);
    }
}

TEST_F(GuidOracle, UnlistedGuidsAreUnknown)
{
    for (size_t i = kTypeCount; i < guids_.size(); ++i) {
        SCOPED_TRACE(guids_[i].text);
        // The unknown text follows languageIndex on each call: 0 gives "Unknown" and 1 gives
        // "Inconnue". The index is reset to 0 afterwards so that later tests start from language
        // 0.
        languageIndex = 0;
        EXPECT_EQ(takeText(gptTypeName(guids_[i].bytes)), "Unknown");
        languageIndex = 1;
        EXPECT_EQ(takeText(gptTypeName(guids_[i].bytes)), "Inconnue");
    }
    languageIndex = 0;

    // One byte off a listed GUID.
    uint8_t bytes[16];
    memcpy(bytes, kGptLinuxSwapGuid, 16);
    // A single bit flipped in the last byte must already miss the listed Linux swap GUID.
    bytes[15] ^= 1;
    EXPECT_EQ(takeText(gptTypeName(bytes)), "Unknown");
}

TEST(GptTypeNames, EmptyGuidKeepsTheLanguageOfTheFirstCall)
{
    static const uint8_t zero[16] = { 0 };
    languageIndex = 1;
    std::string first = takeText(gptTypeName(zero));
    // Either language is accepted, since an earlier call in the same process may already have
    // fixed the text.
    EXPECT_TRUE(first == "vide" || first == "empty") << first;
    // The index is switched to the other language, and then to 0. The text must stay the same both
    // times.
    languageIndex = 1 - languageIndex;
    EXPECT_EQ(takeText(gptTypeName(zero)), first);
    languageIndex = 0;
    EXPECT_EQ(takeText(gptTypeName(zero)), first);
}

// The exported GUID constants must format to their usual text and look up to the table's names.
TEST(GptTypeNames, ComparedGuids)
{
    static const struct { const uint8_t* guid; const char* text; const char* name; } cases[] = {
        { kGptBasicDataGuid, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "" },
        { kGptLinuxRaidGuid, "A19D880F-05FC-4D3B-A006-743F0F84911E", "Linux RAID" },
        { kGptLinuxSwapGuid, "0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "Linux swap" },
        { kGptLinuxLvmGuid, "E6D6D379-F507-44C2-A23C-238F2A3DF928", "Linux LVM" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(takeText(formatGuid(c.guid)), c.text);
        EXPECT_EQ(takeText(gptTypeName(c.guid)), c.name);
    }
}
