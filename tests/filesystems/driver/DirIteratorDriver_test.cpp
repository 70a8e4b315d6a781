// A directory walk returns every entry present throughout once and no
// entry made during the walk, whatever is inserted, removed or moved while
// it runs; it follows the long-name mode of the driver.
#include "filesystems/driver/DirIteratorDriver.h"

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystems/driver/Repertoire_Driver.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IoCodes.h"
#include "support/MemorySupport.h"
#include "support/ToyFilesystem.h"

namespace {

// Drains the iterator until next() returns null and collects the names in the order given. Each
// entry is deleted as soon as its name is copied, because the caller owns what next() hands over.
std::vector<std::string> walk(IO_DirIterator* iterator)
{
    std::vector<std::string> names;
    while (IO_DirEntry* entry = iterator->next()) {
        names.push_back(entry->name);
        delete entry;
    }
    return names;
}

// Reads the toy directory's slots directly, in slot order, without going through the driver. The
// random test uses this as its picture of what the directory held when the walk began.
std::vector<std::string> slotNames(ToyDriver* toy, uint64_t directory)
{
    std::vector<std::string> names;
    for (const ToyDriver::Slot& slot : toy->node(directory)->slots)
        names.push_back(slot.name);
    return names;
}

}  // namespace

// Each case reads readFirst entries, applies one slot change at the toy level, then finishes the
// walk with the same iterator. The slots start as . .. p q r s at indices 0 to 5, so after three
// reads the cursor sits just past p. For example, moving slot 5 (s) to index 0 puts an unreturned
// entry behind the cursor, and the walk still yields it next: ".", "..", "p", "s", "q", "r".
TEST(DirIteratorDriver, ChangesAtTheCursor)
{
    static const struct {
        const char* name;
        size_t readFirst;   // entries returned before the change
        char op;            // 'i' insert, 'r' remove, 'm' move
        // Slot index to insert at or remove for 'i' and 'r'; source index for 'm'.
        uint64_t a;
        // Destination index, read only by 'm'.
        uint64_t b;
        // The whole expected sequence, including the entries read before the change.
        std::vector<std::string> returned;
    } cases[] = {
        // Slots: . .. p q r s
        { "removing the entry under the cursor skips nothing", 3, 'r', 2, 0,
          { ".", "..", "p", "q", "r", "s" } },
        { "removing the next entry", 3, 'r', 3, 0, { ".", "..", "p", "r", "s" } },
        { "an entry created ahead is not returned", 3, 'i', 5, 0,
          { ".", "..", "p", "q", "r", "s" } },
        { "an entry created behind is not returned", 3, 'i', 1, 0,
          { ".", "..", "p", "q", "r", "s" } },
        { "an entry created at the cursor is not returned", 3, 'i', 3, 0,
          { ".", "..", "p", "q", "r", "s" } },
        { "a returned entry moved ahead is not returned again", 3, 'm', 1, 6,
          { ".", "..", "p", "q", "r", "s" } },
        { "an entry not returned moved far behind is returned", 3, 'm', 5, 0,
          { ".", "..", "p", "s", "q", "r" } },
        { "an entry not returned moved just behind is returned", 3, 'm', 5, 3,
          { ".", "..", "p", "s", "q", "r" } },
        { "a move onto itself changes nothing", 3, 'm', 4, 5, { ".", "..", "p", "q", "r", "s" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh volume per case, so no case's slot changes reach the next.
        ToyVolume volume;
        ToyDriver* toy = volume.driver;
        uint64_t d = toy->addDirectory("d");
        for (const char* name : { "p", "q", "r", "s" })
            toy->addFile(std::string("d/") + name, "");
        IO_Dir* directory = toy->openDirectory("d");
        IO_DirIterator* iterator = directory->openIterator();
        std::vector<std::string> returned;
        // ASSERT_NE leaves the whole test on failure, so a walk that ends early stops before the
        // change is applied.
        for (size_t i = 0; i < c.readFirst; ++i) {
            IO_DirEntry* entry = iterator->next();
            ASSERT_NE(entry, nullptr);
            returned.push_back(entry->name);
            delete entry;
        }
        // Any op other than 'i' or 'r' is taken as a move.
        if (c.op == 'i')
            toy->insertSlot(d, c.a, "new");
        else if (c.op == 'r')
            toy->removeSlot(d, c.a);
        else
            toy->moveSlot(d, c.a, c.b);
        // The walk resumes from where the first reads stopped; it does not restart the listing.
        for (const std::string& name : walk(iterator))
            returned.push_back(name);
        EXPECT_EQ(returned, c.returned);
        // The iterator is deleted before its directory is closed here; the last test covers the
        // reverse order.
        delete iterator;
        toy->closeDirectory(&directory);
    }
}

// Random changes between the steps of walks, checked against what the
// directory held: entries there from start to end come once each, entries
// made during the walk never, removed ones at most once.
TEST(DirIteratorDriver, RandomChangesDuringWalksKeepTheContract)
{
    // A fixed seed makes every round reproducible, so a failing round number from SCOPED_TRACE can
    // be rerun.
    std::mt19937 random(20261214);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        ToyVolume volume;
        ToyDriver* toy = volume.driver;
        uint64_t d = toy->addDirectory("d");
        int serial = 0;
        // Between 0 and 11 initial files, named e0, e1, and so on. The serial counter is shared
        // with the n-names made later, so no created name repeats an existing one.
        int initial = static_cast<int>(random() % 12);
        for (int i = 0; i < initial; ++i)
            toy->addFile("d/e" + std::to_string(serial++), "");

        IO_Dir* directory = toy->openDirectory("d");
        // A second iterator, untouched by the checks, must not disturb.
        IO_DirIterator* other = directory->openIterator();
        IO_DirIterator* iterator = directory->openIterator();
        // The snapshot includes "." and "..", so the dot entries are also held to the once-each
        // rule unless removed.
        std::vector<std::string> before = slotNames(toy, d);
        std::set<std::string> atStart(before.begin(), before.end());
        std::set<std::string> created;
        std::set<std::string> removed;
        std::map<std::string, int> seen;
        for (int step = 0; step < 200; ++step) {
            // Zero, one or two changes land before each call to next().
            int changes = static_cast<int>(random() % 3);
            for (int k = 0; k < changes; ++k) {
                size_t size = toy->node(d)->slots.size();
                int op = static_cast<int>(random() % 3);
                // An empty directory always takes an insert, since random() % size with size 0
                // would divide by zero.
                if (op == 0 || size == 0) {
                    std::string name = "n" + std::to_string(serial++);
                    // The position ranges over 0..size, so appending after the last slot is
                    // possible.
                    toy->insertSlot(d, random() % (size + 1), name);
                    created.insert(name);
                } else if (op == 1) {
                    uint64_t index = random() % size;
                    // The name is recorded before the slot disappears. A removed entry may have
                    // been read earlier, so it is exempt from the exactly-once check.
                    removed.insert(toy->node(d)->slots[index].name);
                    toy->removeSlot(d, index);
                } else {
                    // Source in 0..size-1, destination in 0..size, matching the insert range.
                    toy->moveSlot(d, random() % size, random() % (size + 1));
                }
            }
            IO_DirEntry* entry = iterator->next();
            // Only names present at the start may be returned, which is at most 14 with "." and
            // "..". The 200 steps therefore leave room for the iterator to run out.
            if (entry == nullptr)
                break;
            ++seen[entry->name];
            delete entry;
        }
        // Present at the start and never removed means present throughout, so the walk must yield
        // it exactly once.
        for (const auto& name : atStart) {
            if (removed.count(name) == 0) {
                EXPECT_EQ(seen[name], 1) << name;
            }
        }
        // No name made during the walk may appear, and no name may appear twice, not even a
        // removed or moved one.
        for (const auto& pair : seen) {
            EXPECT_EQ(created.count(pair.first), 0u) << pair.first;
            EXPECT_LE(pair.second, 1) << pair.first;
        }
        delete iterator;
        delete other;
        toy->closeDirectory(&directory);
    }
}

// Slot 2 is marked as a long name and slot 3 as its short alias. With kCapShortNames, the
// long-name mode shows one name of the pair: "on" hides the alias and "off" hides the long name.
// Without that capability both marks are ignored and all five entries list. countEntries agrees
// with the walk in every case, dot entries included.
TEST(DirIteratorDriver, FollowsTheLongNameMode)
{
    static const struct {
        const char* name;
        unsigned capabilities;
        bool longNames;
        std::vector<std::string> listed;
        uint64_t count;
    } cases[] = {
        { "long names on", ToyDriver::kDefaultCapabilities | kCapShortNames, true,
          { ".", "..", "Long Name.txt", "PLAIN.TXT" }, 4 },
        { "long names off", ToyDriver::kDefaultCapabilities | kCapShortNames, false,
          { ".", "..", "LONGNA~1.TXT", "PLAIN.TXT" }, 4 },
        { "without twins", ToyDriver::kDefaultCapabilities, true,
          { ".", "..", "Long Name.txt", "LONGNA~1.TXT", "PLAIN.TXT" }, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToyVolume volume;
        ToyDriver* toy = volume.driver;
        uint64_t d = toy->addDirectory("d");
        toy->addFile("d/Long Name.txt", "");
        toy->addFile("d/LONGNA~1.TXT", "");
        toy->addFile("d/PLAIN.TXT", "");
        // Indices 2 and 3, because "." and ".." take slots 0 and 1 and the files follow in the
        // order added.
        toy->node(d)->slots[2].longName = true;
        toy->node(d)->slots[3].alias = true;
        // Capabilities and mode are set before the directory opens, so the walk and the count both
        // see them.
        toy->capabilities = c.capabilities;
        toy->setLongNames(c.longNames);
        IO_Dir* directory = toy->openDirectory("d");
        IO_DirIterator* iterator = directory->openIterator();
        EXPECT_EQ(walk(iterator), c.listed);
        // openDirectory's result is a Repertoire_Driver, which is the type that carries
        // countEntries.
        EXPECT_EQ(static_cast<Repertoire_Driver*>(directory)->countEntries(), c.count);
        delete iterator;
        toy->closeDirectory(&directory);
    }
}

// The directory holds one registered iterator while open. Once it is closed first, that iterator
// must return null rather than go on walking.
TEST(DirIteratorDriver, ADirectoryDeletedFirstLeavesItsIteratorsEmpty)
{
    ToyVolume volume;
    ToyDriver* toy = volume.driver;
    toy->addDirectory("d");
    IO_Dir* directory = toy->openDirectory("d");
    IO_DirIterator* iterator = directory->openIterator();
    EXPECT_EQ(static_cast<Repertoire_Driver*>(directory)->iterators.getSize(), 1u);
    toy->closeDirectory(&directory);
    EXPECT_EQ(iterator->next(), nullptr);
    delete iterator;
}
