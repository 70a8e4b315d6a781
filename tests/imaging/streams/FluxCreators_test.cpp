// The creator registry: empty slots give no stream, the last registration
// wins, and each request reaches its own slot with its own arguments.
#include "imaging/streams/FluxCreators.h"

#include <cstdint>
#include <string>
#include <gtest/gtest.h>

namespace {

// What the fake creators saw; the streams they answer are never used, so
// they are addresses of these markers.
char markers[8];
// Each fake writes its arguments into this string. Reading it after a request shows which slot was
// reached and what that slot received.
std::string lastCall;

// Gives one distinct pointer per slot. The pointer is only compared and never dereferenced.
Flux_Bloc* marker(int i)
{
    return reinterpret_cast<Flux_Bloc*>(&markers[i]);
}

// Writes two booleans as digits; for example, (false, true) gives "01".
std::string flags(bool a, bool b)
{
    return std::string(a ? "1" : "0") + (b ? "1" : "0");
}

Flux_Bloc* fakeWhole(Support_Bloc*, bool reading, bool same, uint64_t saved)
{
    lastCall = "whole " + flags(reading, same) + " " + std::to_string(saved);
    return marker(0);
}

Flux_Bloc* otherWhole(Support_Bloc*, bool, bool, uint64_t)
{
    lastCall = "other whole";
    return marker(7);
}

Flux_Bloc* fakeTable(Support_Bloc*, bool gpt, bool reading, bool same,
                     const FluxCreators::T_SectorList& sectors, uint64_t saved)
{
    // gpt and reading come first, then same and a constant 0. So "table 1010" means gpt set,
    // reading clear and same set, followed by the sector count and the saved value.
    lastCall = "table " + flags(gpt, reading) + flags(same, false) + " " +
               std::to_string(sectors.getSize()) + " " + std::to_string(saved);
    return marker(1);
}

Flux_Bloc* fakeFirst(Support_Bloc*, int type, bool reading, bool same, uint64_t count,
                     uint64_t saved)
{
    lastCall = "first " + std::to_string(type) + " " + flags(reading, same) + " " +
               std::to_string(count) + " " + std::to_string(saved);
    return marker(2);
}

template <int I>
Flux_Bloc* fakeFilesystem(Support_Bloc*, bool reading, bool same, uint64_t minimum,
                          uint64_t maximum)
{
    lastCall = "fs" + std::to_string(I) + " " + flags(reading, same) + " " +
               std::to_string(minimum) + " " + std::to_string(maximum);
    return marker(I);
}

Flux_Bloc* fakeNtfs(Support_Bloc*, bool reading, bool same, uint64_t maximum)
{
    lastCall = "ntfs " + flags(reading, same) + " " + std::to_string(maximum);
    return marker(6);
}

// The slots are global and outlive each test. Every test clears them first, and the tests that
// register creators clear them again at the end.
void clearSlots()
{
    FluxCreators::wholeSupport = nullptr;
    FluxCreators::partitionTable = nullptr;
    FluxCreators::firstSectors = nullptr;
    FluxCreators::fat12 = nullptr;
    FluxCreators::fat16 = nullptr;
    FluxCreators::fat32 = nullptr;
    FluxCreators::ext2 = nullptr;
    FluxCreators::ntfs = nullptr;
}

}  // namespace

TEST(FluxCreators, EmptySlotsGiveNoStream)
{
    clearSlots();
    FluxCreators::T_SectorList sectors;
    EXPECT_EQ(newFluxBlocComplet(nullptr, true, true, 0), nullptr);
    EXPECT_EQ(newFluxTablePartitions(nullptr, false, true, true, sectors, 0), nullptr);
    EXPECT_EQ(newFluxPremiersSecteurs(nullptr, 6, true, true, 1, 0), nullptr);
    EXPECT_EQ(newFluxFat12(nullptr, true, true, 0, 0), nullptr);
    EXPECT_EQ(newFluxFat16(nullptr, true, true, 0, 0), nullptr);
    EXPECT_EQ(newFluxFat32(nullptr, true, true, 0, 0), nullptr);
    EXPECT_EQ(newFluxExt2(nullptr, true, true, 0, 0), nullptr);
    EXPECT_EQ(newFluxNtfs(nullptr, true, true, 0), nullptr);
    // With every slot empty, no header type from 0 to 11 gives a stream.
    for (int type = 0; type <= 11; ++type)
        EXPECT_EQ(newFilesystemStream(type, nullptr, true, true, 0, 0), nullptr);
}

TEST(FluxCreators, EachRequestReachesItsSlot)
{
    clearSlots();
    FluxCreators::wholeSupport = fakeWhole;
    FluxCreators::partitionTable = fakeTable;
    FluxCreators::firstSectors = fakeFirst;
    FluxCreators::fat12 = fakeFilesystem<3>;
    FluxCreators::fat16 = fakeFilesystem<4>;
    FluxCreators::fat32 = fakeFilesystem<5>;
    FluxCreators::ext2 = fakeFilesystem<1>;
    FluxCreators::ntfs = fakeNtfs;

    FluxCreators::T_SectorList sectors;
    sectors.add(0);
    sectors.add(1);
    sectors.add(999999);

    // "01" shows reading false and same true, passed on in that order.
    EXPECT_EQ(newFluxBlocComplet(nullptr, false, true, 1234), marker(0));
    EXPECT_EQ(lastCall, "whole 01 1234");
    EXPECT_EQ(newFluxTablePartitions(nullptr, true, false, true, sectors, 1000000), marker(1));
    EXPECT_EQ(lastCall, "table 1010 3 1000000");
    EXPECT_EQ(newFluxPremiersSecteurs(nullptr, 7, true, false, 63, 64), marker(2));
    EXPECT_EQ(lastCall, "first 7 10 63 64");

    // The header types 1-5 reach FAT12, FAT16, FAT32, ext2 and NTFS.
    static const struct { int type; int marker; const char* call; } cases[] = {
        { 1, 3, "fs3 01 10 20" },
        { 2, 4, "fs4 01 10 20" },
        { 3, 5, "fs5 01 10 20" },
        { 4, 1, "fs1 01 10 20" },
        { 5, 6, "ntfs 01 20" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The FAT and ext2 creators get both the minimum (10) and the maximum (20). NTFS gets only
        // the maximum, hence "ntfs 01 20".
        EXPECT_EQ(newFilesystemStream(c.type, nullptr, false, true, 10, 20), marker(c.marker));
        EXPECT_EQ(lastCall, c.call);
    }
    // The string is cleared so the check below proves that types 0 and 9 reach no creator at all.
    lastCall.clear();
    EXPECT_EQ(newFilesystemStream(0, nullptr, false, true, 10, 20), nullptr);
    EXPECT_EQ(newFilesystemStream(9, nullptr, false, true, 10, 20), nullptr);
    EXPECT_EQ(lastCall, "");
    clearSlots();
}

TEST(FluxCreators, LastRegistrationWins)
{
    clearSlots();
    FluxCreators::wholeSupport = fakeWhole;
    // Assigning a slot again replaces the earlier creator.
    FluxCreators::wholeSupport = otherWhole;
    EXPECT_EQ(newFluxBlocComplet(nullptr, true, true, 0), marker(7));
    EXPECT_EQ(lastCall, "other whole");
    clearSlots();
}
