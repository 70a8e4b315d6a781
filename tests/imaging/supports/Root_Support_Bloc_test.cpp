// The root of the support tree: one object for the run, children and
// restore streams gathered from the registered support kinds.
#include "imaging/supports/Root_Support_Bloc.h"

#include <cstdint>
#include <cstdlib>
#include <vector>
#include <gtest/gtest.h>

#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportKinds.h"
#include "support/MemorySupport.h"

namespace {

// Two fake kinds: disks A and B, floppies F and G. The options may name
// floppy F.
MemorySupport* diskA;
MemorySupport* diskB;
MemorySupport* floppyF;
MemorySupport* floppyG;
// When true, the floppy kind claims the options pass: floppy F when listing children, stream 21
// for restores.
bool optionsNameFloppy;

// Called with selectedByOptions to ask whether the options name an element of this kind, and
// without it to list every element. The disk kind never claims the options.
void enumerateDisks(Support_Bloc::T_SupportList& result, bool* selectedByOptions)
{
    if (selectedByOptions != nullptr)
        return;   // the options never name a disk here
    // Each listed child is acquired once, and the test gives that use back through releaseAll.
    result.add(diskA->acquire(0));
    result.add(diskB->acquire(0));
}

// In the options pass, sets the flag and lists F alone when optionsNameFloppy is true, and adds
// nothing otherwise. The plain pass lists both floppies.
void enumerateFloppies(Support_Bloc::T_SupportList& result, bool* selectedByOptions)
{
    if (selectedByOptions != nullptr) {
        if (optionsNameFloppy) {
            *selectedByOptions = true;
            result.add(floppyF->acquire(0));
        }
        return;
    }
    result.add(floppyF->acquire(0));
    result.add(floppyG->acquire(0));
}

// Streams are integers cast to pointers. They are never dereferenced, only compared, so the result
// shows the order in which kinds contributed.
Flux_Bloc* fakeStream(uintptr_t n)
{
    return reinterpret_cast<Flux_Bloc*>(n);
}

void disksForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header*,
                     const EnTete::T_RestoreLimits*, bool* selectedByOptions, bool*)
{
    if (selectedByOptions != nullptr)
        return;
    result.add(fakeStream(11));
    result.add(fakeStream(12));
}

void floppiesForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header*,
                        const EnTete::T_RestoreLimits*, bool* selectedByOptions, bool* stop)
{
    // Raises stop as well as the flag; the expected result with the disk kind present is stream 21
    // alone.
    if (selectedByOptions != nullptr) {
        if (optionsNameFloppy) {
            *selectedByOptions = true;
            *stop = true;
            result.add(fakeStream(21));
        }
        return;
    }
    result.add(fakeStream(21));
    result.add(fakeStream(22));
}

class RootSupportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        diskA = new MemorySupport(100);
        diskB = new MemorySupport(100);
        floppyF = new MemorySupport(2880);
        floppyG = new MemorySupport(2880);
        optionsNameFloppy = false;
        // Kind numbers 1 and 2 set the order the root asks them in, disks before floppies, which
        // every expected list follows.
        registerSupportKind(1, SupportKind{ enumerateDisks, disksForRestore });
        registerSupportKind(2, SupportKind{ enumerateFloppies, floppiesForRestore });
        root = Root_Support_Bloc::getRootSupport();
    }
    void TearDown() override
    {
        // Clears both kinds, so later tests cannot reach these fakes after their supports are
        // released.
        registerSupportKind(1, SupportKind{ nullptr, nullptr });
        registerSupportKind(2, SupportKind{ nullptr, nullptr });
        root->release(0);
        // Each support keeps the use from its constructor. release is expected true here, so a
        // child use the root took and never gave back fails the test.
        for (MemorySupport* s : { diskA, diskB, floppyF, floppyG })
            EXPECT_TRUE(s->release(0)) << "a child use was not given back";
    }

    std::vector<Support_Bloc*> children(bool* selected)
    {
        Support_Bloc::T_SupportList list = root->listChildren(selected);
        std::vector<Support_Bloc*> all;
        for (size_t i = 0; i < list.getSize(); ++i)
            all.push_back(list[i]);
        return all;
    }

    std::vector<uintptr_t> streams(bool* selected, const char** error)
    {
        EnTete::T_Header header = EnTete::T_Header();
        Support_Bloc::T_FluxList list = root->buildRestoreStreams(&header, nullptr, selected, error);
        std::vector<uintptr_t> all;
        for (size_t i = 0; i < list.getSize(); ++i)
            all.push_back(reinterpret_cast<uintptr_t>(list[i]));
        return all;
    }

    static void releaseAll(const std::vector<Support_Bloc*>& list)
    {
        for (Support_Bloc* s : list)
            s->release(0);
    }

    Root_Support_Bloc* root;
};

}  // namespace

TEST_F(RootSupportTest, OneRootForTheRunWithTheBaseTexts)
{
    // A second call returns the same object and takes one more use, given back below.
    Root_Support_Bloc* again = Root_Support_Bloc::getRootSupport();
    EXPECT_EQ(again, root);
    EXPECT_EQ(again->getIdentity().kind, 7u);
    EXPECT_EQ(again->getSectorSize(), 0u);
    char* title = again->getText(0);
    EXPECT_STREQ(title, "Supports");
    free(title);
    // Every caller's use given back, the root still lives.
    EXPECT_FALSE(again->release(0));
    EXPECT_EQ(Root_Support_Bloc::getRootSupport(), root);
    // Gives back the use taken at 692; TearDown gives back the one taken in SetUp.
    root->release(0);
}

TEST_F(RootSupportTest, ChildrenAreEveryKindInKindOrder)
{
    std::vector<Support_Bloc*> expected = { diskA, diskB, floppyF, floppyG };

    std::vector<Support_Bloc*> all = children(nullptr);
    EXPECT_EQ(all, expected);
    releaseAll(all);

    // Starts true to show the root clears it when no kind claims the options.
    bool selected = true;
    all = children(&selected);
    EXPECT_EQ(all, expected);
    EXPECT_FALSE(selected);
    releaseAll(all);
}

TEST_F(RootSupportTest, OptionsNamingAFloppyGiveThatFloppyAlone)
{
    optionsNameFloppy = true;
    bool selected = false;

    std::vector<Support_Bloc*> all = children(&selected);

    EXPECT_EQ(all, std::vector<Support_Bloc*>{ floppyF });
    EXPECT_TRUE(selected);
    releaseAll(all);
}

TEST_F(RootSupportTest, RestoreStreamsOfEveryKindOrOfTheNamedElement)
{
    bool selected = true;
    // No kind claims the options, so selected turns false and every kind's streams arrive in kind
    // order.
    EXPECT_EQ(streams(&selected, nullptr), (std::vector<uintptr_t>{ 11, 12, 21, 22 }));
    EXPECT_FALSE(selected);
    EXPECT_EQ(streams(nullptr, nullptr), (std::vector<uintptr_t>{ 11, 12, 21, 22 }));

    optionsNameFloppy = true;
    EXPECT_EQ(streams(&selected, nullptr), std::vector<uintptr_t>{ 21 });
    EXPECT_TRUE(selected);
}

TEST_F(RootSupportTest, TheRootItselfIsNoRestoreDestination)
{
    bool selected = true;
    const char* error = nullptr;

    // Passing an error pointer yields no streams and the mismatch text, although both kinds would
    // give streams.
    EXPECT_TRUE(streams(&selected, &error).empty());

    EXPECT_FALSE(selected);
    EXPECT_STREQ(error, "Support is not of same type than saved one\n"
                        "(example: backup of a disk cannot be restored on a floppy disk).");
}
