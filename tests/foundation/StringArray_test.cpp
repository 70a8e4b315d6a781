// String arrays: ownership of the texts, lookups, and the sorted order
// judged by python's sort.
#include "foundation/StringArray.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/ArrayProbe.h"
#include "support/TestPaths.h"

namespace {

std::string describe(const StringArray& array)
{
    std::string text = "[";
    for (size_t i = 0; i < array.getSize(); ++i)
        text += std::string(i ? " " : "") + (array[i] ? array[i] : "(null)");
    return text + "]";
}

StringArray made(std::vector<const char*> texts)
{
    return StringArray(texts.size(), texts.data());
}

TEST(StringArray, FindSkipsNullsAndAnswersTheCount)
{
    StringArray array = made({ "abc", nullptr, "ABC", "x" });
    static const struct { const char* text; size_t first; size_t exact; size_t noCase; } cases[] = {
        { "abc", 0, 0, 0 },
        { "ABC", 0, 2, 0 },
        { "abc", 1, 4, 2 },   // the null element is passed over
        { "x", 3, 3, 3 },
        { "X", 0, 4, 3 },
        { "x", 4, 4, 4 },     // first at the count
        { "x", 99, 4, 4 },
        { "", 0, 4, 4 },
        { nullptr, 0, 4, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " from " + std::to_string(c.first));
        EXPECT_EQ(array.find(c.text, c.first), c.exact);
        EXPECT_EQ(array.findNoCase(c.text, c.first), c.noCase);
    }
}

TEST(StringArray, SortedOrderBreaksCaseTiesByBytes)
{
    StringArray empty;
    EXPECT_EQ(empty.insertPosition("x"), 0u);
    EXPECT_EQ(empty.findSorted("x"), 0u);

    StringArray array = made({ "alpha", "Beta", "beta", "gamma" });
    static const struct { const char* text; size_t found; size_t position; } cases[] = {
        { "alpha", 0, 0 },
        { "Beta", 1, 1 },
        { "beta", 2, 2 },
        { "gamma", 3, 3 },
        { "BETA", 4, 1 },    // before Beta: 'E' < 'e'
        { "bEta", 4, 2 },    // between Beta and beta
        { "", 4, 0 },
        { "ALPHA", 4, 0 },
        { "zeta", 4, 4 },
        { "b", 4, 1 },
        { nullptr, 4, 4 },   // only findSorted takes a null text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(array.findSorted(c.text), c.found);
        if (c.text != nullptr) {
            EXPECT_EQ(array.insertPosition(c.text), c.position);
            EXPECT_EQ(sortedInsertPosition(array.getSize(), array.getItems(), c.text), c.position);
        }
    }
}

// Random texts inserted one by one at their position must come out in the
// order of python's sorted(key=(lower, text)), and each be found again.
TEST(StringArray, SortedInsertionMatchesPythonSort)
{
    // Few letters, both cases, and the signs that lie between the upper and
    // the lower case letters, so ties and duplicates are frequent.
    static const char alphabet[] = "aAbBzZ09 _[^`~{-";
    std::mt19937 random(20240511);
    std::vector<std::string> texts;
    for (int i = 0; i < 600; ++i) {
        std::string text;
        size_t length = random() % 6;
        for (size_t j = 0; j < length; ++j)
            text += alphabet[random() % (sizeof(alphabet) - 1)];
        texts.push_back(text);
    }
    for (int i = 0; i < 200; ++i) {   // printable ASCII at large
        std::string text;
        size_t length = random() % 12;
        for (size_t j = 0; j < length; ++j)
            text += char(32 + random() % 95);
        texts.push_back(text);
    }

    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    {
        std::ofstream input(scratch.file("texts"), std::ios::binary);
        for (const std::string& text : texts)
            input << text << '\n';
    }
    std::string command = "python3 -c 'import sys\n"
                          "texts = sys.stdin.read().split(\"\\n\")[:-1]\n"
                          "sys.stdout.write(\"\".join(t + \"\\n\" for t in "
                          "sorted(texts, key=lambda s: (s.lower(), s))))' < " +
                          scratch.file("texts") + " > " + scratch.file("sorted");
    ASSERT_EQ(runCommand(command), 0) << command;
    std::vector<std::string> expected;
    {
        std::ifstream output(scratch.file("sorted"), std::ios::binary);
        std::string line;
        while (std::getline(output, line))
            expected.push_back(line);
    }
    ASSERT_EQ(expected.size(), texts.size());

    StringArray array;
    for (const std::string& text : texts)
        array.insert(text.c_str(), array.insertPosition(text.c_str()));
    ASSERT_EQ(array.getSize(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(std::string(array[i]), expected[i]);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        size_t index = array.findSorted(text.c_str());
        ASSERT_LT(index, array.getSize());
        EXPECT_EQ(std::string(array[index]), text);
    }

    // Added in their order, then sorted at once: the same order.
    StringArray appended;
    for (const std::string& text : texts)
        appended.add(text.c_str());
    appended.sort();
    ASSERT_EQ(appended.getSize(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(std::string(appended[i]), expected[i]);
    }
}

TEST(StringArray, SortPutsNullsFirstAndKeepsEveryText)
{
    StringArray array = made({ "b", nullptr, "B", "a", nullptr, "A" });
    array.sort();
    EXPECT_EQ(describe(array), "[(null) (null) A a B b]");
    StringArray empty;
    empty.sort();
    EXPECT_EQ(empty.getSize(), 0u);
}

TEST(StringArray, EveryCopyIsADuplicate)
{
    char text[] = "name";
    StringArray array;
    array.add(text);
    array.add(text);
    array.add(nullptr);
    EXPECT_NE(array[0], text);
    EXPECT_NE(array[0], array[1]);
    EXPECT_EQ(array[2], nullptr);
    text[0] = 'N';   // the array keeps its own copies
    EXPECT_EQ(describe(array), "[name name (null)]");
    array.remove(0);
    EXPECT_EQ(describe(array), "[name (null)]");

    StringArray copy(array);
    StringArray assigned;
    assigned.add("old");
    assigned = array;
    EXPECT_NE(copy[0], array[0]);
    EXPECT_NE(assigned[0], array[0]);
    array.removeAll();
    EXPECT_EQ(describe(copy), "[name (null)]");
    EXPECT_EQ(describe(assigned), "[name (null)]");
    assigned = assigned;
    EXPECT_EQ(describe(assigned), "[name (null)]");
}

TEST(StringArray, SkippedCellsAreNull)
{
    StringArray array = made({ "a" });
    array.insert("d", 3);
    EXPECT_EQ(describe(array), "[a (null) (null) d]");
    array.setAt("f", 5);
    array.fill("x", 1, 1);
    EXPECT_EQ(describe(array), "[a x (null) d (null) f]");
    EXPECT_EQ(array.find("f", 0), 5u);
}

// A text handed in may be an element of the same array, which the
// operation frees or moves: the stored copy must still be that text.
TEST(StringArray, TextFromOwnElementSurvivesTheOperation)
{
    StringArray array = made({ "a", "b", "c", "d" });
    array.setAt(array[0], 0);   // the old text is freed after storing
    EXPECT_EQ(describe(array), "[a b c d]");
    array.fill(array[1], 3, 0); // cell 1 is replaced halfway
    EXPECT_EQ(describe(array), "[b b b d]");
    array.insert(array[3], 3);  // the cell is shifted up, then emptied
    EXPECT_EQ(describe(array), "[b b b d d]");
    array.add(array[4]);
    array.addItems(array.getItems() + 3, 2);
    EXPECT_EQ(describe(array), "[b b b d d d d d]");
}

// After a segmentation fault nothing is allocated or freed. Runs in a child
// process (the flag cannot be cleared); the exit status tells the failure.
int crashModeFault()
{
    static ArrayProbe<StringArray> array;
    array.add("kept");
    array.reserve(8);   // growing would allocate, which ends the process
    setInSegmentationFault();
    array.add("text");
    if (array.getSize() != 2 || array[1] != nullptr)
        return 1;
    array.setAt("other", 0);
    if (array[0] != nullptr)
        return 2;
    array.removeAll();
    if (array.getSize() != 2 || array.getItems() != nullptr || array.getCapacity() != 0)
        return 3;
    return 0;
}

TEST(StringArrayCrashMode, StoresNullAndFreesNothing)
{
    // 1 add, 2 setAt, 3 removeAll
    EXPECT_EXIT(_exit(crashModeFault()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
