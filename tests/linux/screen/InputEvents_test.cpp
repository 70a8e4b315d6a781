// Keys from the terminal's bytes: escape sequences, control codes, the
// rewrites of modified keys, what is dropped, pushed-back events and the end
// of an input that is no terminal. Bytes come through a given source.
#include "tui/screen/InputEvents.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/ByteInputSource.h"
#include "tui/screen/ScreenConstants.h"

namespace {

struct Key
{
    int32_t key;
    int32_t modifiers;
};

// Installs the source for a test and gives the terminal's back after.
class InputEventsTest : public testing::Test
{
protected:
    void SetUp() override { former_ = useInputSource(&source_); }
    void TearDown() override { useInputSource(former_); }

    // Every event the bytes give, read until the source is empty and one
    // more read gives nothing.
    std::vector<Key> keysOf(const std::string& bytes)
    {
        source_.add(bytes);
        std::vector<Key> keys;
        for (int reads = 0; reads < 64; ++reads) {
            Evenement event;
            bool got = readEvent(&event);
            if (got)
                keys.push_back(Key{ event.key, event.modifiers });
            else if (source_.empty())
                break;
        }
        return keys;
    }

    ByteInputSource source_;
    InputSource* former_ = nullptr;
};

std::string hex(const std::string& bytes)
{
    std::string text;
    char two[4];
    for (unsigned char c : bytes) {
        snprintf(two, sizeof(two), "%02x ", c);
        text += two;
    }
    return text;
}

void expectKeys(const std::vector<Key>& expected, const std::vector<Key>& keys)
{
    ASSERT_EQ(expected.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(expected[i].key, keys[i].key) << "event " << i;
        EXPECT_EQ(expected[i].modifiers, keys[i].modifiers) << "event " << i;
    }
}

TEST_F(InputEventsTest, DecodesBytesIntoKeysAndModifiers)
{
    static const struct { const char* bytes; std::vector<Key> keys; } cases[] = {
        { "\x1b" "a", { { (int32_t)0xD0000041, 8 } } },
        { "\x1b" "5", { { (int32_t)0xD0000035, 8 } } },
        { "\x1b" "\t", { { (int32_t)0xD0000009, 8 } } },
        { "\x1b", { { 27, 0 } } },
        { "\x1b\x1b", { { 27, 0 }, { 27, 0 } } },
        { "\x1b[1;5C", { { 261, 4 } } },
        { "\x1b[1;2A", { { 259, 3 } } },
        { "\x1b[6;3~", { { 338, 8 } } },
        { "\x1b[2;5~", { { (int32_t)0xF000014B, 4 } } },
        { "\x1b[2;3~", { { 331, 8 } } },
        // Home and End ask the keyboard; when nothing answers, plain keys
        // that move rather than select.
        { "\x1b[1~", { { 262, 0 } } },
        { "\x1b[4~", { { 360, 0 } } },
        // A sequence ends at its final byte: what follows in the same burst
        // are keys of their own.
        { "\x1b[2;5~ab", { { (int32_t)0xF000014B, 4 }, { 'a', 0 }, { 'b', 0 } } },
        { "\x1b[1~x", { { 262, 0 }, { 'x', 0 } } },
        { "\x1b[1;5C9", { { 261, 4 }, { '9', 0 } } },
        { "\x1b[1;3D\x1b" "b", { { 260, 8 }, { (int32_t)0xD0000042, 8 } } },
        // Behind an Escape, a key that makes no Alt key is Escape and it.
        { "\x1b\r", { { 27, 0 }, { 13, 4 } } },
        { "\x1b ", { { 27, 0 }, { ' ', 0 } } },
        { "\x1b[", { { 27, 0 }, { '[', 0 } } },
        { "\x0f", { { 259, 0 } } },
        { "\x01", { { 1, 4 } } },
        { "\x7f", { { 263, 0 } } },
        { "\t", { { 9, 4 } } },
        { "\r", { { 13, 4 } } },
        { "\x14", { { (int32_t)0xD0000009, 0 } } },
        { "\x19", { { 331, 0 } } },
        { "x", { { 'x', 0 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        expectKeys(c.keys, keysOf(c.bytes));
    }
}

TEST_F(InputEventsTest, DropsWhatNoKeyMeans)
{
    static const char* const cases[] = {
        "\x1b[99~",          // not in the table
        "\x1b[1;5;7;9C",     // more than six codes
        "\x1b[1;9C",         // a modifier no entry has
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(hex(bytes));
        EXPECT_TRUE(keysOf(bytes).empty());
    }
}

// A byte that comes within the escape delay belongs to the sequence; none
// within it (a pause) leaves the Escape alone.
TEST_F(InputEventsTest, TellsALoneEscapeFromASequenceByWhatTheDelayBrings)
{
    static const struct { const char* name; std::vector<std::string> pieces; std::vector<Key> keys; } cases[] = {
        { "Escape, pause, letter", { "\x1b", "a" }, { { 27, 0 }, { 'a', 0 } } },
        { "Escape, pause, Escape", { "\x1b", "\x1b" }, { { 27, 0 }, { 27, 0 } } },
        { "sequence cut by a pause", { "\x1b[1;5", "C" }, { { 'C', 0 } } },
        { "Escape and letter together", { "\x1b" "a" }, { { (int32_t)0xD0000041, 8 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            if (i > 0)
                source_.addPause();
            source_.add(c.pieces[i]);
        }
        expectKeys(c.keys, keysOf(""));
    }
}

// Escape with, within the delay, a key the terminal library decoded (F2,
// Down) or a character beyond ASCII: true when each read gives the Escape
// and then that key, none lost.
bool escapeKeepsTheKeyBehind(ByteInputSource& source)
{
    static const struct { bool keyCode; int32_t code; } behind[] = {
        { true, 266 }, { true, 258 }, { false, 0xE9 },
    };
    for (const auto& b : behind) {
        source.add("\x1b");
        if (b.keyCode)
            source.addKeyCode(b.code);
        else
            source.addWideCharacter(b.code);
        Evenement escape;
        Evenement key;
        if (!readEvent(&escape) || escape.getKey() != 27 || !readEvent(&key) || key.getKey() != b.code)
            return false;
    }
    return true;
}

TEST_F(InputEventsTest, KeepsTheKeyBehindAnEscape)
{
    EXPECT_TRUE(escapeKeepsTheKeyBehind(source_));
    // Wide input is chosen once per run: the check runs in a child.
    EXPECT_EXIT(
        {
            initInput(false, false, true, nullptr);
            _exit(escapeKeepsTheKeyBehind(source_) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(InputEventsTest, MapsCursesKeysThroughTheShiftedTable)
{
    static const struct { int32_t code; Key key; } cases[] = {
        { 391, { 262, 3 } },
        { 386, { 360, 3 } },
        { 393, { 260, 3 } },
        { 402, { 261, 3 } },
        { 336, { 258, 3 } },
        { 337, { 259, 3 } },
        { 258, { 258, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        source_.add(std::string(1, '\0'));
        source_.addKeyCode(c.code);
        Evenement event;
        ASSERT_TRUE(readEvent(&event));
        EXPECT_EQ(32, event.getKey());        // NUL is Ctrl+Space
        EXPECT_TRUE(event.isCtrlPressed());
        ASSERT_TRUE(readEvent(&event));
        EXPECT_EQ(c.key.key, event.getKey());
        EXPECT_EQ(c.key.modifiers, event.modifiers);
    }
}

TEST_F(InputEventsTest, GivesAPushedBackEventAgainUnchanged)
{
    source_.add("\x1b[1;5D");
    Evenement event;
    ASSERT_TRUE(readEvent(&event));
    source_.add("z");
    EXPECT_EQ(Evenement::kKey, event.pushBack());
    EXPECT_EQ(-1, event.getKey());     // hidden from the other handlers
    ASSERT_TRUE(readEvent(&event));
    EXPECT_EQ(260, event.getKey());
    EXPECT_EQ(4, event.modifiers);
    ASSERT_TRUE(readEvent(&event));
    EXPECT_EQ('z', event.getKey());

    // A command is no input to give back.
    event.setCommand(3);
    EXPECT_EQ(Evenement::kCommand, event.pushBack());
    EXPECT_EQ(3, event.getCommand());
    EXPECT_FALSE(readEvent(&event));
}

TEST_F(InputEventsTest, EndedInputEndsTheWaitWithStatusTwo)
{
    source_.add("k");
    source_.end();
    EXPECT_EXIT(
        {
            Evenement event;
            waitEvent(&event);
            if (event.getKey() != 'k')
                _exit(9);
            waitEvent(&event);
            _exit(8);
        },
        testing::ExitedWithCode(2), "");
}

TEST_F(InputEventsTest, WideInputRefusesCursesRangeCharacters)
{
    // Wide input is chosen once per run: the check runs in a child.
    EXPECT_EXIT(
        {
            initInput(false, false, true, nullptr);
            source_.addWideCharacter(0x141);
            source_.addWideCharacter(0xE9);
            source_.addKeyCode(258);
            Evenement event;
            bool dropped = !readEvent(&event);
            int32_t e9 = readEvent(&event) ? event.getKey() : -1;
            int32_t down = readEvent(&event) ? event.getKey() : -1;
            _exit(dropped && e9 == 0xE9 && down == 258 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(KeyFilter, DropsTheAltRange)
{
    EXPECT_EQ(-1, filterKeyCode((int32_t)0xD0000041, 0));
    EXPECT_EQ(-1, filterKeyCode((int32_t)0xF000014B, 0));
    EXPECT_EQ(65, filterKeyCode(65, 0));
    EXPECT_EQ(-1, filterKeyCode(kReadNothing, 0));
}

}  // namespace
