// Ownership in the arrays that delete their objects: what is deleted, in
// which order, what the array looks like at that moment, and crash mode.
#include "foundation/DeleteArray.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/ArrayProbe.h"

namespace {

struct Tracked;
typedef DeleteArray<Tracked> Owner;

size_t constructions;
size_t destructions;
std::vector<std::string> journal;

std::string idsOf(const Owner* array);

// Records each deletion with the contents of the array it watches at that
// moment, so a test sees whether the array was already consistent.
struct Tracked
{
    Tracked(int id, const Owner* watched) : id(id), watched(watched) { ++constructions; }
    virtual ~Tracked()
    {
        ++destructions;
        journal.push_back("delete " + std::to_string(id) + " in " + idsOf(watched));
    }
    int id;
    const Owner* watched;
};

std::string idsOf(const Owner* array)
{
    if (array == nullptr)
        return "?";
    std::string text = "[";
    for (size_t i = 0; i < array->getSize(); ++i) {
        const Tracked* element = (*array)[i];
        text += (i ? " " : "") + std::to_string(element ? element->id : 0);
    }
    return text + "]";
}

class DeleteArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        constructions = destructions = 0;
        journal.clear();
    }
    void TearDown() override { EXPECT_EQ(constructions, destructions); }

    void fill(Owner& array, int n)
    {
        for (int id = 1; id <= n; ++id)
            array.add(new Tracked(id, &array));
    }
};

TEST_F(DeleteArrayTest, DestroyingDeletesLastFirstOutsideTheCount)
{
    {
        Owner array;
        fill(array, 3);
        EXPECT_TRUE(journal.empty());
    }
    std::vector<std::string> expected = {
        "delete 3 in [1 2]", "delete 2 in [1]", "delete 1 in []" };
    EXPECT_EQ(journal, expected);
}

TEST_F(DeleteArrayTest, OperationsDeleteOnlyOnceTheArrayIsConsistent)
{
    static const struct {
        const char* name; void (*run)(Owner&); std::vector<std::string> deleted; const char* after;
    } cases[] = {
        { "removeAll", [](Owner& a) { a.removeAll(); },
          { "delete 3 in [1 2]", "delete 2 in [1]", "delete 1 in []" }, "[]" },
        { "remove(0)", [](Owner& a) { a.remove(0); }, { "delete 1 in [2 3]" }, "[2 3]" },
        { "remove(2)", [](Owner& a) { a.remove(2); }, { "delete 3 in [1 2]" }, "[1 2]" },
        { "remove(3)", [](Owner& a) { a.remove(3); }, {}, "[1 2 3]" },
        { "setAt(4,1)", [](Owner& a) { a.setAt(new Tracked(4, &a), 1); },
          { "delete 2 in [1 4 3]" }, "[1 4 3]" },
        { "setAt(4,5)", [](Owner& a) { a.setAt(new Tracked(4, &a), 5); }, {}, "[1 2 3 0 0 4]" },
        { "fill(4,1,0)", [](Owner& a) { a.fill(new Tracked(4, &a), 1, 0); },
          { "delete 1 in [4 2 3]" }, "[4 2 3]" },
        { "insert(4,0)", [](Owner& a) { a.insert(new Tracked(4, &a), 0); }, {}, "[4 1 2 3]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owner array;
        fill(array, 3);
        journal.clear();   // forget the deletions of the previous case
        c.run(array);
        EXPECT_EQ(journal, c.deleted);
        EXPECT_EQ(idsOf(&array), c.after);
    }
}

TEST_F(DeleteArrayTest, MovingHandsOwnershipOver)
{
    ArrayProbe<Owner> from;
    {
        Owner to;
        fill(from, 3);
        from.moveTo(1, to, 0, 5);
        from.moveOneTo(0, to, 1);
        EXPECT_TRUE(journal.empty());
        EXPECT_EQ(from.getSize(), 0u);
        EXPECT_EQ(from.getCapacity(), 0u);
        EXPECT_EQ(idsOf(&to), "[2 1 3]");
    }
    EXPECT_EQ(destructions, 3u);
}

TEST_F(DeleteArrayTest, RemovingTheOnlyObjectFreesTheBuffer)
{
    ArrayProbe<Owner> array;
    array.add(new Tracked(1, &array));
    array.remove(0);
    EXPECT_EQ(array.getItems(), nullptr);
    EXPECT_EQ(array.getCapacity(), 0u);
    EXPECT_EQ(journal, std::vector<std::string>{ "delete 1 in []" });
}

// The three ways one delete of the element type can go.
struct Base
{
    virtual ~Base() { journal.push_back("base"); }
};
struct Derived : Base
{
    ~Derived() override { journal.push_back("derived"); }
};
struct OwnDestructor
{
    ~OwnDestructor() { journal.push_back("own"); }
};
struct PlainRecord
{
    int a, b;
};

TEST_F(DeleteArrayTest, DeletesThroughTheElementClass)
{
    {
        DeleteArray<Base> bases;
        bases.add(new Derived);
        DeleteArray<OwnDestructor> owns;
        owns.add(new OwnDestructor);
        DeleteArray<PlainRecord> records;
        records.add(new PlainRecord());
        records.remove(0);
    }
    std::vector<std::string> expected = { "own", "derived", "base" };
    EXPECT_EQ(journal, expected);
}

// After a segmentation fault nothing may be deleted or freed: the heap is
// not trusted. Runs in a child process, where the crash flag cannot leak
// into other tests; allocation there ends the process, so everything is
// made beforehand and a failure is told by the exit status.
int crashModeFault()
{
    static ArrayProbe<Owner> emptied, shrunk;
    for (int id = 1; id <= 3; ++id)
        emptied.add(new Tracked(id, nullptr));
    shrunk.add(new Tracked(4, nullptr));
    shrunk.add(new Tracked(5, nullptr));
    Tracked* replacement = new Tracked(6, nullptr);
    ArrayProbe<Owner>* destroyed = new ArrayProbe<Owner>;
    destroyed->add(new Tracked(7, nullptr));
    size_t before = destructions;

    setInSegmentationFault();
    emptied.removeAll();
    if (emptied.getSize() != 3)
        return 1;
    if (emptied.getItems() != nullptr || emptied.getCapacity() != 0)
        return 2;
    shrunk.remove(0);
    if (shrunk.getSize() != 1 || shrunk[0]->id != 5)
        return 3;
    shrunk.setAt(replacement, 0);
    if (shrunk[0] != replacement)
        return 4;
    destroyed->~ArrayProbe<Owner>();   // storage left as it is: no free now
    if (destructions != before)
        return 5;
    return 0;
}

TEST(DeleteArrayCrashMode, DeletesAndFreesNothing)
{
    // 1 count lost, 2 buffer kept, 3 remove, 4 setAt, 5 an object deleted
    EXPECT_EXIT(_exit(crashModeFault()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
