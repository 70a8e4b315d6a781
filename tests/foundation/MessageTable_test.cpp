// Checks over every message list of the program (all are built into this
// test): French texts use only the eleven characters that "fr_2" converts,
// take the same arguments as their English twins, and convert exactly once.
#include "foundation/MessagePair.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "foundation/Language.h"

namespace {

// The lists of the program's folders, as the build found them.
std::vector<std::string> expectedLists()
{
    std::vector<std::string> lists;
    std::string all = TARVELKIT_MESSAGE_LISTS;
    size_t start = 0;
    while (start < all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos)
            comma = all.size();
        lists.push_back(all.substr(start, comma - start));
        start = comma + 1;
    }
    return lists;
}

// The arguments a text takes as a format, one letter each: n an int (or
// narrower), l a long, L a long long, z a size_t, s a string, p a pointer.
// Flags, widths and the wording around them may differ between languages;
// the arguments may not, or the other language reads the wrong ones.
std::string argumentKinds(const char* text)
{
    std::string kinds;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        int longs = 0;
        bool word = false;
        for (++p; *p != '\0'; ++p) {
            if (strchr(" #+-0123456789.h", *p) != nullptr)
                continue;
            if (*p == '*') {
                kinds += 'n';
            } else if (*p == 'l') {
                ++longs;
            } else if (*p == 'z') {
                word = true;
            } else if (*p == 'I') {
                int bits = atoi(p + 1);
                longs += bits == 64 ? 2 : bits == 32 ? 1 : 0;
                while (p[1] >= '0' && p[1] <= '9')
                    ++p;
            } else {
                if (strchr("diuoxXc", *p) != nullptr)
                    kinds += word ? 'z' : longs >= 2 ? 'L' : longs == 1 ? 'l' : 'n';
                else if (*p == 's')
                    kinds += 's';
                else if (*p == 'p')
                    kinds += 'p';
                break;
            }
        }
        if (*p == '\0')
            break;
    }
    return kinds;
}

// Every message table (not the help texts) with copies of its texts.
struct Snapshot
{
    MessageTable* table;
    std::vector<std::string> english;
    std::vector<std::string> french;
};

std::vector<Snapshot> snapshotMessages()
{
    std::vector<Snapshot> snapshots;
    for (MessageTable* table = firstMessageTable(); table != nullptr; table = table->next) {
        if (table->kind != kMessageTexts)
            continue;
        Snapshot s{ table, {}, {} };
        for (size_t i = 0; i < table->count; ++i) {
            s.english.push_back(table->pairs[i].english);
            s.french.push_back(table->pairs[i].french);
        }
        snapshots.push_back(s);
    }
    return snapshots;
}

const char* name(const MessageTable* table)
{
    return table->listName != nullptr ? table->listName : "(unnamed)";
}

// The widest line of a text, in characters (the tables hold one byte per
// character).
size_t widestLine(const char* text)
{
    size_t widest = 0;
    size_t line = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        line = *p == '\n' ? 0 : line + 1;
        widest = std::max(widest, line);
    }
    return widest;
}

}  // namespace

TEST(MessageTables, EveryListOfTheProgramIsRegistered)
{
    std::vector<std::string> lists = expectedLists();
    EXPECT_FALSE(lists.empty());
    for (const std::string& list : lists) {
        SCOPED_TRACE(list);
        int found = 0;
        for (MessageTable* table = firstMessageTable(); table != nullptr; table = table->next)
            if (table->listName != nullptr && list == table->listName)
                ++found;
        EXPECT_EQ(found, 1) << "a list must register exactly one table";
    }
}

TEST(MessageTables, FrenchTextsUseOnlyConvertibleCharacters)
{
    static const unsigned char allowed[] = {
        0xE0, 0xE2, 0xE7, 0xE8, 0xE9, 0xEA, 0xEE, 0xF4, 0xF9, 0xFB, 0xB0 };
    size_t tables = 0;
    for (MessageTable* table = firstMessageTable(); table != nullptr; table = table->next) {
        ++tables;
        SCOPED_TRACE(name(table));
        for (size_t i = 0; i < table->count; ++i) {
            const MessagePair& pair = table->pairs[i];
            ASSERT_NE(pair.english, nullptr);
            ASSERT_NE(pair.french, nullptr);
            for (const unsigned char* p = (const unsigned char*)pair.english; *p; ++p)
                EXPECT_LT(*p, 0x80) << pair.english;
            for (const unsigned char* p = (const unsigned char*)pair.french; *p; ++p) {
                if (*p >= 0x80) {
                    EXPECT_NE(memchr(allowed, *p, sizeof(allowed)), nullptr)
                        << pair.english << " has French byte " << (int)*p;
                }
            }
        }
    }
    EXPECT_GT(tables, 0u);
}

TEST(MessageTables, FrenchTakesTheArgumentsOfEnglish)
{
    for (MessageTable* table = firstMessageTable(); table != nullptr; table = table->next) {
        SCOPED_TRACE(name(table));
        for (size_t i = 0; i < table->count; ++i) {
            const MessagePair& pair = table->pairs[i];
            EXPECT_EQ(argumentKinds(pair.french), argumentKinds(pair.english))
                << "\"" << pair.english << "\" and \"" << pair.french << "\"";
        }
    }
}

TEST(MessageTables, ArgumentKindsOfAFormat)
{
    const struct
    {
        const char* text;
        const char* kinds;
    } cases[] = {
        { "plain", "" },
        { "%s has %lu of %llu (%d%%)", "slLn" },
        { "%-*.*s|%08I64x|%I32u|%zd|%hhd|%p|%c", "nnsLlznpn" },
        { "trailing %", "" },
        { "%y is no directive", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(argumentKinds(c.text), c.kinds);
    }
}

// Line mode prints texts as they are and the explorer's help prints in a
// terminal of 80 columns, which cuts a wider line mid-word; only a line the
// English already needs wider may be as wide in French.
TEST(MessageTables, FrenchLinesFitTheScreenWhereEnglishDoes)
{
    const size_t screenLine = 79;
    size_t texts = 0;
    for (MessageTable* table = firstMessageTable(); table != nullptr; table = table->next) {
        SCOPED_TRACE(name(table));
        for (size_t i = 0; i < table->count; ++i) {
            const MessagePair& pair = table->pairs[i];
            ++texts;
            EXPECT_LE(widestLine(pair.french), std::max(screenLine, widestLine(pair.english)))
                << "\"" << pair.french << "\"";
        }
    }
    EXPECT_GT(texts, 1000u);
}

// "fr_2" converts every French text once however often it is chosen, the
// English texts never; "fr" then gives back the exact bytes.
TEST(MessageTables, DosCodePageConvertsEachTextOnce)
{
    std::vector<Snapshot> before = snapshotMessages();
    ASSERT_FALSE(before.empty());

    setLanguage(kLanguageFrenchDos);
    std::vector<Snapshot> once = snapshotMessages();
    setLanguage(kLanguageFrenchDos);
    std::vector<Snapshot> twice = snapshotMessages();
    ASSERT_EQ(once.size(), before.size());
    ASSERT_EQ(twice.size(), before.size());
    for (size_t t = 0; t < before.size(); ++t) {
        SCOPED_TRACE(name(before[t].table));
        EXPECT_EQ(before[t].table->codePageState, 1);
        for (size_t i = 0; i < before[t].french.size(); ++i) {
            std::string expected = before[t].french[i];
            convertCodePage(kToDosCodePage, &expected[0]);
            EXPECT_EQ(once[t].french[i], expected);
            EXPECT_EQ(twice[t].french[i], expected);
            EXPECT_EQ(once[t].english[i], before[t].english[i]);
            for (unsigned char c : once[t].french[i])
                EXPECT_TRUE(c < 0xE0 || c > 0xFB) << once[t].french[i];
        }
    }

    setLanguage(kLanguageFrench);
    setLanguage(kLanguageFrench);
    std::vector<Snapshot> back = snapshotMessages();
    for (size_t t = 0; t < before.size(); ++t) {
        SCOPED_TRACE(name(before[t].table));
        EXPECT_EQ(back[t].table->codePageState, 2);
        EXPECT_EQ(back[t].french, before[t].french);
        EXPECT_EQ(back[t].english, before[t].english);
    }
    setLanguage(kLanguageEnglish);
}

TEST(MessageTables, LanguageIndexPicksTheText)
{
    MessageTable* table = firstMessageTable();
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->count, 0u);
    const MessagePair& pair = table->pairs[0];
    setLanguage(kLanguageFrench);
    EXPECT_EQ(pairText(pair), pair.french);
    setLanguage(kLanguageEnglish);
    EXPECT_EQ(pairText(pair), pair.english);
}
