// Operations of the growable arrays, exercised on arrays of plain numbers:
// growth steps, past-the-end extension, removal, moves against a model.
#include "foundation/BasicArray.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/ArrayProbe.h"

namespace {

// Arrays of unsigned long, used by every test below.
typedef BasicArray<unsigned long, unsigned long const> Numbers;
// The probe adds getCapacity and invariantFault; an empty fault string means the array's internal
// state checked out.
typedef ArrayProbe<Numbers> ProbedNumbers;
// Plain vector holding the contents an array is expected to have.
typedef std::vector<unsigned long> Model;

// Copies the elements through getSize and operator[], so checks see only what the public interface
// reports.
Model contents(const Numbers& array)
{
    Model values;
    for (size_t i = 0; i < array.getSize(); ++i)
        values.push_back(array[i]);
    return values;
}

// Appends one value at a time with add, so the capacity goes through the normal growth steps.
void load(Numbers& array, const Model& values)
{
    for (unsigned long value : values)
        array.add(value);
}

// Renders values as "[1 2 3]", so a failed comparison prints both sides readably.
std::string describe(const Model& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? " " : "") + std::to_string(values[i]);
    return text + "]";
}

TEST(VirtualArray, GrowsInStepsOfFourSixteenAndTwoHundredFiftySix)
{
    // Each row gives the size right after an add and the capacity expected then. The steps are 4,
    // then multiples of 16 up to 1024, then multiples of 256: 17 gives 32, 1025 gives 1280.
    static const struct { size_t count; size_t capacity; } steps[] = {
        { 1, 4 }, { 4, 4 }, { 5, 16 }, { 16, 16 }, { 17, 32 }, { 33, 48 },
        { 1023, 1024 }, { 1024, 1024 }, { 1025, 1280 }, { 1280, 1280 }, { 1281, 1536 },
    };
    ProbedNumbers array;
    size_t step = 0;
    for (unsigned long n = 1; n <= 1281; ++n) {
        array.add(n);
        // Rows are checked in order, and only at the sizes they list.
        if (step < sizeof(steps) / sizeof(steps[0]) && steps[step].count == n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(array.getCapacity(), steps[step].capacity);
            EXPECT_EQ(array.invariantFault(), "");
            ++step;
        }
    }
    // Proves every listed size was reached, not just the ones that happened to match.
    EXPECT_EQ(step, sizeof(steps) / sizeof(steps[0]));
    for (unsigned long n = 0; n < 1281; ++n)
        ASSERT_EQ(array[n], n + 1);
}

TEST(VirtualArray, ReserveRoundsUpAndNeverShrinks)
{
    // Two reserves in a row, then the expected capacity. Reserve rounds the same way growth does:
    // 5 gives 16 and 1025 gives 1280. Reserving 0 allocates nothing.
    static const struct { size_t first; size_t second; size_t capacity; } cases[] = {
        { 0, 0, 0 },   // nothing allocated
        { 3, 0, 4 },
        { 5, 0, 16 },
        { 1024, 0, 1024 },
        { 1025, 0, 1280 },
        { 40, 3, 48 },   // a smaller reserve keeps the capacity
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        ProbedNumbers array;
        array.reserve(c.first);
        array.reserve(c.second);
        EXPECT_EQ(array.getCapacity(), c.capacity);
        EXPECT_EQ(array.getSize(), 0u);
        // A buffer exists exactly when the capacity is nonzero.
        EXPECT_EQ(array.getItems() == nullptr, c.capacity == 0);
        EXPECT_EQ(array.invariantFault(), "");
    }
}

// Insert, set and fill past the end leave zero elements in the cells they
// skip; remove past the end does nothing.
TEST(VirtualArray, ExtendsWithZerosPastTheEnd)
{
    enum Op { kInsert, kSetAt, kFill, kRemove };
    // Row fields: the starting contents, the index, the count (fill only), the expected contents
    // and the expected capacity. A fill of zero values at index 3 on an empty array still leaves
    // capacity 4, but a fill at index 0 allocates nothing. Removing the only element drops the
    // capacity to 0.
    static const struct {
        const char* name; Op op; Model before; size_t index; size_t n;
        Model after; size_t capacity;
    } cases[] = {
        { "insert(9,5) on [1 2]", kInsert, { 1, 2 }, 5, 0, { 1, 2, 0, 0, 0, 9 }, 16 },
        { "insert(9,1) on [1 2]", kInsert, { 1, 2 }, 1, 0, { 1, 9, 2 }, 4 },
        { "insert(9,2) on [1 2]", kInsert, { 1, 2 }, 2, 0, { 1, 2, 9 }, 4 },
        { "setAt(9,5) on [1 2]", kSetAt, { 1, 2 }, 5, 0, { 1, 2, 0, 0, 0, 9 }, 16 },
        { "setAt(9,0) on [1 2]", kSetAt, { 1, 2 }, 0, 0, { 9, 2 }, 4 },
        { "fill(9,0,3) on []", kFill, {}, 3, 0, {}, 4 },
        { "fill(9,0,0) on []", kFill, {}, 0, 0, {}, 0 },
        { "fill(9,2,3) on [1 2]", kFill, { 1, 2 }, 3, 2, { 1, 2, 0, 9, 9 }, 16 },
        { "fill(9,3,1) on [1 2]", kFill, { 1, 2 }, 1, 3, { 1, 9, 9, 9 }, 4 },
        { "fill(9,1,1) on [1 2 3]", kFill, { 1, 2, 3 }, 1, 1, { 1, 9, 3 }, 4 },
        { "remove(2) on [1 2]", kRemove, { 1, 2 }, 2, 0, { 1, 2 }, 4 },
        { "remove(0) on [1 2]", kRemove, { 1, 2 }, 0, 0, { 2 }, 4 },
        { "remove(1) on [1 2 3]", kRemove, { 1, 2, 3 }, 1, 0, { 1, 3 }, 4 },
        { "remove(0) on [1]", kRemove, { 1 }, 0, 0, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbedNumbers array;
        load(array, c.before);
        switch (c.op) {
        case kInsert: array.insert(9, c.index); break;
        case kSetAt: array.setAt(9, c.index); break;
        // fill takes the value, then the count, then the index: fill(9,2,3) writes 9 into cells 3
        // and 4.
        case kFill: array.fill(9, c.n, c.index); break;
        case kRemove: array.remove(c.index); break;
        }
        EXPECT_EQ(describe(contents(array)), describe(c.after));
        EXPECT_EQ(array.getCapacity(), c.capacity);
        EXPECT_EQ(array.invariantFault(), "");
    }
}

// find returns the index of the first equal element, or the size when there is none: 0 on an empty
// array and 4 for the absent 5.
TEST(VirtualArray, FindAnswersFirstEqualOrCount)
{
    Numbers array;
    EXPECT_EQ(array.find(7), 0u);
    load(array, { 4, 7, 9, 7 });
    EXPECT_EQ(array.find(7), 1u);
    EXPECT_EQ(array.find(4), 0u);
    EXPECT_EQ(array.find(5), 4u);

    // setAt at index 2 on an empty array pads cells 0 and 1 with false, so false is found at 0.
    BasicArray<bool, bool const> flags;
    flags.setAt(true, 2);   // [false false true]
    EXPECT_EQ(flags.find(true), 2u);
    EXPECT_EQ(flags.find(false), 0u);
}

TEST(VirtualArray, AddFromClipsAndRereadsAfterGrowth)
{
    // Each row appends n elements from index first of the same array. The count is clipped to the
    // end, and a first equal to the size adds nothing.
    static const struct { size_t first; size_t n; Model after; } cases[] = {
        { 0, 4, { 1, 2, 3, 4, 1, 2, 3, 4 } },   // the whole array onto itself
        { 1, 2, { 1, 2, 3, 4, 2, 3 } },
        { 2, 99, { 1, 2, 3, 4, 3, 4 } },        // clipped to the end
        { 4, 1, { 1, 2, 3, 4 } },               // first at the count
        { 1, 0, { 1, 2, 3, 4 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.n));
        ProbedNumbers array;
        load(array, { 1, 2, 3, 4 });   // full: the buffer moves while it is read
        array.addFrom(array, c.first, c.n);
        EXPECT_EQ(describe(contents(array)), describe(c.after));
        EXPECT_EQ(array.invariantFault(), "");
    }
    Numbers array;
    load(array, { 5, 6, 7 });
    // addAll on the array itself appends a copy of its own three elements.
    array.addAll(array);
    EXPECT_EQ(describe(contents(array)), "[5 6 7 5 6 7]");
}

TEST(VirtualArray, AssignmentCopiesAndIgnoresItself)
{
    Numbers source;
    load(source, { 1, 2, 3 });
    Numbers target;
    load(target, { 8, 9, 10, 11, 12 });
    // Assignment replaces the five elements with the source's three.
    target = source;
    EXPECT_EQ(describe(contents(target)), "[1 2 3]");
    target = target;
    EXPECT_EQ(describe(contents(target)), "[1 2 3]");
    // Writing into the target leaves the source at 1, so the copy does not share cells.
    target.setAt(7, 0);
    EXPECT_EQ(source[0], 1u);

    Numbers copy(source);
    EXPECT_EQ(describe(contents(copy)), "[1 2 3]");
    EXPECT_NE(copy.getItems(), source.getItems());
    const unsigned long plain[] = { 4, 5 };
    // Builds from a count and a plain pointer; a count of 0 with a null pointer leaves no buffer.
    Numbers fromPlain(2, plain);
    EXPECT_EQ(describe(contents(fromPlain)), "[4 5]");
    Numbers fromNothing(0, nullptr);
    EXPECT_EQ(fromNothing.getItems(), nullptr);
}

// A value handed in may be a cell of the same array: it must still be the
// value stored after the buffer has moved or the cell has been rewritten.
TEST(VirtualArray, ValueFromOwnCellSurvivesTheOperation)
{
    ProbedNumbers array;
    load(array, { 1, 2, 3, 4 });
    // array[0] refers to a cell of the buffer that add outgrows.
    array.add(array[0]);   // 4 -> 16 cells
    EXPECT_EQ(describe(contents(array)), "[1 2 3 4 1]");

    array.insert(array[4], 0);   // the cell is shifted up, then zeroed
    EXPECT_EQ(describe(contents(array)), "[1 1 2 3 4 1]");

    // After the insert at 0 the contents are [1 1 2 3 4 1], so array[3] is 3. Inserting at 20 pads
    // with zeros and needs 21 cells.
    array.insert(array[3], 20);   // 16 -> 32 cells
    EXPECT_EQ(array[20], 3u);

    array.setAt(array[1], 40);    // 32 -> 48 cells
    EXPECT_EQ(array[40], 1u);

    // Writes the value 2 into cells 60 to 62. The 63 elements fit in 64 cells.
    array.fill(array[2], 3, 60);  // 48 -> 64 cells
    EXPECT_EQ(array[62], 2u);

    Numbers small;
    load(small, { 1, 2, 3, 4 });
    // The source pointer lies inside the buffer that has to grow from 4 to 16 cells.
    small.addItems(small.getItems() + 1, 3);   // 4 -> 16 cells
    EXPECT_EQ(describe(contents(small)), "[1 2 3 4 2 3 4]");
}

TEST(VirtualArray, MoveExamples)
{
    // move(first, d, n) takes n elements from first and puts them before the element at d. [1..6]
    // with 1,5,2 lifts [2 3] and puts it before 6. A d from first to first+n changes nothing. [1 2
    // 3] with 0,5,1 pads with zeros, giving [2 3 0 0 1].
    static const struct { Model before; size_t first; size_t d; size_t n; Model after; } cases[] = {
        { { 1, 2, 3, 4, 5, 6 }, 1, 5, 2, { 1, 4, 5, 2, 3, 6 } },
        { { 1, 2, 3, 4, 5, 6 }, 3, 0, 2, { 4, 5, 1, 2, 3, 6 } },
        { { 1, 2, 3, 4, 5, 6 }, 1, 2, 2, { 1, 2, 3, 4, 5, 6 } },
        { { 1, 2, 3, 4, 5, 6 }, 1, 3, 2, { 1, 2, 3, 4, 5, 6 } },
        { { 1, 2, 3 }, 0, 5, 1, { 2, 3, 0, 0, 1 } },
        { { 1, 2, 3 }, 3, 0, 1, { 1, 2, 3 } },   // first at the count
        { { 1, 2, 3 }, 0, 1, 0, { 1, 2, 3 } },   // nothing to move
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.before) + " move(" + std::to_string(c.first) + "," +
                     std::to_string(c.d) + "," + std::to_string(c.n) + ")");
        ProbedNumbers array;
        load(array, c.before);
        array.move(c.first, c.d, c.n);
        EXPECT_EQ(describe(contents(array)), describe(c.after));
        EXPECT_EQ(array.invariantFault(), "");
    }
    ProbedNumbers array;
    load(array, { 1, 2, 3 });
    // moveOne(0, 3) moves the first element in front of index 3, the end.
    array.moveOne(0, 3);
    EXPECT_EQ(describe(contents(array)), "[2 3 1]");
}

// What a move must give: the range taken out, then put back in front of
// the element that stood at d, zero elements filling any gap.
void modelMove(Model& source, size_t first, Model& destination, size_t d, size_t n, bool same)
{
    // A start at or past the end, or an empty count, moves nothing.
    if (first >= source.size() || n == 0)
        return;
    // Clips the count to what exists from first on: size 3, first 1, n 5 gives m = 2.
    size_t m = std::min(n, source.size() - first);
    size_t end = first + m;
    // Within one array, a destination from first to end would put the range back where it was.
    if (same && first <= d && d <= end)
        return;
    Model range(source.begin() + first, source.begin() + end);
    source.erase(source.begin() + first, source.begin() + end);
    // Removing the range has already shifted later indices down by m. With [1..6], first 1, d 5, n
    // 2, the range goes in at 3 of [1 4 5 6], giving [1 4 5 2 3 6].
    size_t at = same && d > first ? d - m : d;
    // A destination past the end is padded with zeros up to it before the insert.
    if (destination.size() < at)
        destination.resize(at, 0);
    destination.insert(destination.begin() + at, range.begin(), range.end());
}

TEST(VirtualArray, MoveWithinOneArrayMatchesModel)
{
    size_t checked = 0;
    // Every size up to 7, with first, d and n running past the end so clipping, padding and no-op
    // cases all occur.
    for (size_t size = 0; size <= 7; ++size)
        for (size_t first = 0; first <= size + 1; ++first)
            for (size_t d = 0; d <= size + 3; ++d)
                for (size_t n = 0; n <= size + 1; ++n) {
                    Model model;
                    for (size_t i = 0; i < size; ++i)
                        model.push_back(i + 1);
                    ProbedNumbers array;
                    load(array, model);
                    // The trace is built before modelMove changes the model, so it shows the
                    // starting contents.
                    SCOPED_TRACE(describe(model) + " move(" + std::to_string(first) + "," +
                                 std::to_string(d) + "," + std::to_string(n) + ")");
                    modelMove(model, first, model, d, n, true);
                    array.move(first, d, n);
                    ASSERT_EQ(describe(contents(array)), describe(model));
                    ASSERT_EQ(array.invariantFault(), "");
                    ++checked;
                }
    // Guards against the loops silently running fewer cases than intended.
    EXPECT_GT(checked, 1000u);
}

TEST(VirtualArray, MoveBetweenTwoArraysMatchesModel)
{
    // The source and destination sizes vary independently, with d up to two past the destination's
    // end so the zero padding is exercised.
    for (size_t size = 0; size <= 6; ++size)
        for (size_t other = 0; other <= 5; ++other)
            for (size_t first = 0; first <= size; ++first)
                for (size_t d = 0; d <= other + 2; ++d)
                    for (size_t n = 0; n <= size + 1; ++n) {
                        Model source, destination;
                        for (size_t i = 0; i < size; ++i)
                            source.push_back(i + 1);
                        for (size_t i = 0; i < other; ++i)
                            destination.push_back(100 + i);
                        ProbedNumbers from, to;
                        load(from, source);
                        load(to, destination);
                        SCOPED_TRACE(describe(source) + " -> " + describe(destination) +
                                     " moveTo(" + std::to_string(first) + "," +
                                     std::to_string(d) + "," + std::to_string(n) + ")");
                        modelMove(source, first, destination, d, n, false);
                        from.moveTo(first, to, d, n);
                        ASSERT_EQ(describe(contents(from)), describe(source));
                        ASSERT_EQ(describe(contents(to)), describe(destination));
                        ASSERT_EQ(from.invariantFault(), "");
                        ASSERT_EQ(to.invariantFault(), "");
                        // emptied (or never filled): no buffer left
                        if (source.empty()) {
                            ASSERT_EQ(from.getCapacity(), 0u);
                        }
                    }
}

TEST(VirtualArray, MovingTheLastElementsAwayFreesTheBuffer)
{
    ProbedNumbers from, to;
    load(from, { 1, 2, 3 });
    // Moving all three elements leaves the source without a buffer.
    from.moveTo(0, to, 0, 3);
    EXPECT_EQ(from.getItems(), nullptr);
    EXPECT_EQ(from.getCapacity(), 0u);
    EXPECT_EQ(describe(contents(to)), "[1 2 3]");
    // Moves the element at index 2 of to (the 3) into from at index 0.
    to.moveOneTo(2, from, 0);
    EXPECT_EQ(describe(contents(from)), "[3]");
    EXPECT_EQ(describe(contents(to)), "[1 2]");
}

TEST(VirtualArray, RemoveAllFreesTheBuffer)
{
    ProbedNumbers array;
    load(array, { 1, 2, 3, 4, 5 });
    // removeAll empties the array and frees its buffer; a later add allocates again.
    array.removeAll();
    EXPECT_EQ(array.getSize(), 0u);
    EXPECT_EQ(array.getItems(), nullptr);
    EXPECT_EQ(array.getCapacity(), 0u);
    array.add(6);   // usable again
    EXPECT_EQ(describe(contents(array)), "[6]");
}

}  // namespace
