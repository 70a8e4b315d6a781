// The hexadecimal view: line layout, cursor keys and typing, selection and
// clipboard, searching across blocks, and windows read through a subclass
// with failures and write-back questions.
#include "tui/editor/BinView.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Screen.h"
#include "support/EditorKeys.h"
#include "tui/screen/Clipboard.h"

namespace {

// Byte i is i * 7 plus one for every 251 bytes before it, kept to its low eight bits. For example,
// i = 3 gives 21 and i = 251 gives 1758, stored as 222. Bytes 256 apart differ by that added
// count, so a pattern copied in does not appear again by chance at a shifted block.
std::vector<uint8_t> countingBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (uint8_t)(i * 7 + i / 251);
    return bytes;
}

// A content read in windows from a vector, with reads that can fail and a
// record of what was written back.
class VectorBinView : public BinView
{
public:
    // The size comes from the vector but no data pointer is given. The window contents are then
    // filled by internalUpdateContent below, which the tests count and can make fail.
    VectorBinView(std::vector<uint8_t>* bytes, const ZoneEcran& zone)
        : BinView(bytes->size(), nullptr, true, zone, nullptr), bytes_(bytes)
    {
    }
    // The failingRead-th call returns a message from strdup instead of copying, and that call is
    // not counted in timesRead. Other calls add one per byte read, indexed by absolute offset.
    char* internalUpdateContent(uint8_t* buffer, uint64_t offset, size_t length) override
    {
        ++reads;
        if (reads == failingRead)
            return strdup("no read");
        // Sized on the first read to the whole content, so every later offset + i falls inside.
        if (timesRead.size() < bytes_->size())
            timesRead.assign(bytes_->size(), 0);
        for (size_t i = 0; i < length; ++i)
            ++timesRead[offset + i];
        memcpy(buffer, bytes_->data() + offset, length);
        return nullptr;
    }
    // Each write-back leaves its reason behind, so tests can tell whether a window was written and
    // why.
    char* internalWriteContentBack(const uint8_t* buffer, uint64_t offset, size_t length,
                                   T_WriteContentReason reason) override
    {
        reasons.push_back(reason);
        memcpy(bytes_->data() + offset, buffer, length);
        return nullptr;
    }

    int reads = 0;
    // Zero makes no read fail, because reads has already been raised to at least one when it is
    // compared.
    int failingRead = 0;
    std::vector<int> timesRead;   // per byte of the content
    std::vector<int> reasons;

private:
    std::vector<uint8_t>* bytes_;
};

class BinViewTest : public PacedToolkitScreenTest
{
};

TEST_F(BinViewTest, LinesShowAddressDigitsAndCharacters)
{
    // Control codes that take no single screen cell show as '.': codes 1
    // and 14 take two on a terminal, one on the console.
    const uint8_t bytes[17] = { 'A', 'B', 0, 7, 0x7F, 'z', 1, 14, 13, 0xFF, '0', '1', '2', '3', '4', '5', 'Q' };
    auto shown = [](uint8_t c) { return charDisplayWidth(c) == 1 ? (char)c : '.'; };
    // Bytes 0, 7, 0x7F, 13 and 0xFF show as '.' in the character area, and the line needs 16 digit
    // pairs (48 cells) before it.
    const std::string sixteen = std::string("00: 41 42 00 07 7F 7A 01 0E 0D FF 30 31 32 33 34 35 AB...z")
                                + shown(1) + shown(14) + "..012345";
    // The address grows from one digit to two between sizes 1 and 16, so hexStart moves from 3 to
    // 4. Sixteen bytes still take two lines, because the cell after the last byte gets a line of
    // its own that holds only the blank address width.
    const struct { size_t size; uint64_t lines; uint8_t hexStart; std::string first; const char* last; } cases[] = {
        { 0, 1, 3, "0: ", nullptr },
        { 1, 1, 3, "0: 41                                              A", nullptr },
        { 16, 2, 4, sixteen, "    " },
        { 17, 2, 4, sixteen, "10: 51                                              Q" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        BinView view(c.size, bytes, false, zoneOf(1, 1, 80, 10), nullptr);
        EXPECT_EQ(c.lines, view.getContentLines());
        EXPECT_EQ(c.hexStart, view.getHexStart());
        std::string first = view.getLine(0);
        // Trailing blanks are trimmed. With size 0 this also takes the space after ':', so one is
        // added back to match "0: ".
        EXPECT_EQ(c.first, first.substr(0, first.find_last_not_of(' ') + 1) + (c.size == 0 ? " " : ""));
        if (c.last != nullptr) {
            std::string last = view.getLine(1);
            // A whole line of 16 bytes leaves the next line blank, so it is compared as it is,
            // without trimming.
            if (c.size % 16 == 0)
                EXPECT_EQ(c.last, last);
            else
                EXPECT_EQ(c.last, last.substr(0, last.find_last_not_of(' ') + 1));
        }
        EXPECT_EQ(nullptr, view.getLine(c.lines));
        EXPECT_EQ(0u, view.getCursorLine());
        // The cursor starts on the first hex digit of offset 0.
        EXPECT_EQ(c.hexStart, view.getCursorColumn());
    }
}

TEST_F(BinViewTest, TypingHexDigitsAndCharactersChangesBytes)
{
    std::vector<uint8_t> bytes(20, 0);
    BinView view(bytes.size(), bytes.data(), true, zoneOf(1, 1, 80, 10), nullptr);
    view.takeFocus(kFocusThisOnly);
    view.draw();
    // The first digit sets the high half of the byte and the cursor moves to the second digit. The
    // second digit completes 0x41 and moves to offset 1, at column 4 + 3.
    press(view, '4');
    EXPECT_EQ(5u, view.getCursorColumn());    // the second digit
    press(view, '1');
    EXPECT_EQ(1u, view.getCursorOffset());
    EXPECT_EQ(7u, view.getCursorColumn());
    EXPECT_TRUE(view.isModified());
    EXPECT_EQ("00: 41 00", line(1).substr(0, 9));
    // The character area begins 48 cells after hexStart, 3 cells for each of 16 bytes.
    EXPECT_EQ('A', line(1)[4 + 48]);
    EXPECT_FALSE(press(view, 'x'));           // not a digit, not consumed
    press(view, kKeyTab);
    EXPECT_TRUE(view.isCharacterMode());
    typeKeys(view, "hi");
    EXPECT_EQ(3u, view.getCursorOffset());
    uint64_t length;
    const uint8_t* data = view.getContentData(&length, false);
    ASSERT_EQ(20u, length);
    EXPECT_EQ(0, memcmp("Ahi", data, 3));
    EXPECT_FALSE(press(view, kKeyTab));       // a second Tab leaves the view
    EXPECT_TRUE(press(view, kKeyShiftTab));
    EXPECT_FALSE(view.isCharacterMode());
    // The cell after the last byte takes no typing.
    view.gotoOffset(20);
    EXPECT_EQ(1u, view.getCursorLine());
    EXPECT_EQ(4u + 12, view.getCursorColumn());
    EXPECT_FALSE(press(view, '5'));
    EXPECT_EQ(0, data[19]);
}

TEST_F(BinViewTest, CursorKeysMoveByDigitOrByte)
{
    std::vector<uint8_t> bytes = countingBytes(20);
    BinView view(bytes.size(), bytes.data(), true, zoneOf(1, 1, 80, 10), nullptr);
    view.takeFocus(kFocusThisOnly);
    // In hex mode Right and Left step one digit at a time. Right stops at offset 20, the cell
    // after the last byte, and Left stops at offset 0. In character mode they step whole bytes.
    // End goes to the line's last byte (15), or to byte 19 when the line is short or is the blank
    // line. Home goes to the line's first byte, 16 for offset 18.
    static const struct { uint64_t fromOffset; bool second; bool characters; int32_t key; uint64_t offset; bool toSecond; } cases[] = {
        { 0, false, false, kKeyRight, 0, true },
        { 0, true, false, kKeyRight, 1, false },
        { 1, false, false, kKeyLeft, 0, true },
        { 0, true, false, kKeyLeft, 0, false },
        { 0, false, false, kKeyLeft, 0, false },
        { 19, true, false, kKeyRight, 20, false },
        { 20, false, false, kKeyRight, 20, false },
        { 3, false, true, kKeyRight, 4, false },
        { 3, false, true, kKeyLeft, 2, false },
        { 3, false, false, kKeyEnd, 15, false },
        { 17, false, false, kKeyEnd, 19, false },
        { 20, false, false, kKeyEnd, 19, false },
        { 18, true, false, kKeyHome, 16, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromOffset) + " key " + std::to_string(c.key));
        if (c.characters)
            view.takeFocus(kFocusLastEnabled);
        else
            view.takeFocus(kFocusThisOnly);
        view.gotoOffset(c.fromOffset);
        // One column to the right of a byte's first digit is its second digit.
        if (c.second)
            view.setCursorPosition(view.getCursorLine(), view.getCursorColumn() + 1, 0);
        EXPECT_TRUE(press(view, c.key));
        EXPECT_EQ(c.offset, view.getCursorOffset());
        // Within each three-cell byte, position 1 is the second digit. For example, offset 0's
        // second digit is at hexStart + 1.
        EXPECT_EQ(c.toSecond, (view.getCursorColumn() - view.getHexStart()) % 3 == 1);
    }
}

TEST_F(BinViewTest, SelectionCopiesWholeBytesAndPasteOverwrites)
{
    std::vector<uint8_t> bytes = countingBytes(40);
    BinView view(bytes.size(), bytes.data(), true, zoneOf(1, 1, 80, 10), nullptr);
    view.takeFocus(kFocusThisOnly);
    view.draw();
    view.gotoOffset(14);
    // Three Shift+Right presses from offset 14 select bytes 14, 15 and 16, which spans the first
    // line's end.
    press(view, kKeyRight, kModifierShift);
    press(view, kKeyRight, kModifierShift);
    press(view, kKeyRight, kModifierShift);
    size_t length;
    // The selection comes back as a separate copy, released here with free.
    uint8_t* selected = view.getSelectedBytes(&length);
    ASSERT_NE(nullptr, selected);
    ASSERT_EQ(3u, length);
    EXPECT_EQ(0, memcmp(bytes.data() + 14, selected, 3));
    free(selected);
    EXPECT_TRUE(press(view, ctrl('C')));
    ASSERT_TRUE(clipboard.raw);
    ASSERT_EQ(3u, clipboard.length);
    // The selected bytes are highlighted in both areas, the address never.
    EXPECT_EQ(backgroundAt(1, 1), backgroundAt(1, 2));
    // Screen columns start at 1, so byte 14's digits are at 5 + 3 * 14 and its character cell is
    // at 5 + 48 + 14.
    EXPECT_NE(backgroundAt(5 + 3 * 14, 1), backgroundAt(5, 1));
    EXPECT_NE(backgroundAt(5 + 48 + 14, 1), backgroundAt(5 + 48, 1));
    view.gotoOffset(38);
    // Only two of the three copied bytes fit at offset 38. The third is dropped and the cursor
    // stops at 40, the cell after the end.
    EXPECT_TRUE(press(view, ctrl('V')));      // cut at the content's end
    uint64_t size;
    const uint8_t* data = view.getContentData(&size, false);
    EXPECT_EQ(bytes[14], data[38]);
    EXPECT_EQ(bytes[15], data[39]);
    EXPECT_EQ(40u, view.getCursorOffset());
    // Empties the clipboard so later tests do not start with these three bytes.
    clearClipboard();
}

TEST_F(BinViewTest, EnterIssuesItsCommandOnlyWhenGiven)
{
    uint8_t bytes[4] = { 1, 2, 3, 4 };
    // The extra argument 77 is the command that Enter places on the event.
    BinView withCommand(4, bytes, 77, false, zoneOf(1, 1, 80, 10), nullptr);
    withCommand.takeFocus(kFocusThisOnly);
    Evenement enter = keyEvent(kKeyEnter);
    withCommand.handleEvent(&enter);
    EXPECT_EQ(77, enter.getCommand());
    BinView without(4, bytes, false, zoneOf(1, 1, 80, 10), nullptr);
    without.takeFocus(kFocusThisOnly);
    EXPECT_FALSE(press(without, kKeyEnter));
}

TEST_F(BinViewTest, SearchFindsPatternsAcrossBlocksAndRefusesLongOnes)
{
    std::vector<uint8_t> bytes = countingBytes(200 * 1024);
    const uint8_t pattern[] = { 'N', 'e', 'E', 'd', 'L', 'e' };
    // The pattern starts 3 bytes before the 64 KiB boundary, so it is split across the first two
    // blocks.
    memcpy(bytes.data() + 65536 - 3, pattern, sizeof(pattern));
    VectorBinView view(&bytes, zoneOf(1, 1, 80, 10));
    // Starts as true, so the check below shows the search set it to false.
    bool cancelled = true;
    EXPECT_TRUE(view.searchBytes(pattern, sizeof(pattern), false, true, false, &cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(65536u - 3, view.getCursorOffset());
    EXPECT_FALSE(view.isSelecting());
    // With the other flag settings nothing is found, and the cursor stays where the last match
    // left it.
    EXPECT_FALSE(view.searchBytes(pattern, sizeof(pattern), false, false, true, nullptr));
    EXPECT_EQ(65536u - 3, view.getCursorOffset());
    const uint8_t upper[] = { 'N', 'E', 'E', 'D', 'L', 'E' };
    // With the third argument true, the all-capital pattern matches the mixed-case bytes at the
    // same place.
    EXPECT_TRUE(view.searchBytes(upper, sizeof(upper), true, true, false, nullptr));
    EXPECT_EQ(65536u - 3, view.getCursorOffset());
    // A pattern found only in the last block, past the first window.
    memcpy(bytes.data() + bytes.size() - 6, upper, sizeof(upper));
    EXPECT_TRUE(view.searchBytes(upper, sizeof(upper), false, true, false, nullptr));
    EXPECT_EQ(bytes.size() - 6, view.getCursorOffset());

    // One byte longer than a 64 KiB block. The search is refused before any read, and the refusal
    // beeps.
    std::vector<uint8_t> tooLong(65537, 'N');
    int readsBefore = view.reads;
    EXPECT_FALSE(view.searchBytes(tooLong.data(), tooLong.size(), false, true, false, nullptr));
    EXPECT_EQ(readsBefore, view.reads);
    EXPECT_GT(cells_.beeps(), 0);
}

// Each window after the first keeps the block it shares with the one
// before, so a pattern across any boundary is found and no byte is read
// twice, however far the search goes.
TEST_F(BinViewTest, SearchReadsEachBlockOnceAndFindsPatternsAcrossWindows)
{
    const size_t size = 5 * 65536 + 1000;
    const uint8_t pattern[] = { 'N', 'e', 'E', 'd', 'L', 'e' };
    const struct { const char* where; int64_t offset; } cases[] = {
        { "across the first window's end", 131072 - 3 },
        { "across the second window's end", 196608 - 1 },
        { "across a block inside a window", 4 * 65536 - 5 },
        { "the last bytes", (int64_t)size - 6 },
        { "nowhere", -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        std::vector<uint8_t> bytes = countingBytes(size);
        if (c.offset >= 0)
            memcpy(bytes.data() + c.offset, pattern, sizeof(pattern));
        VectorBinView view(&bytes, zoneOf(1, 1, 80, 10));
        EXPECT_EQ(c.offset >= 0, view.searchBytes(pattern, sizeof(pattern), false, true, false, nullptr));
        if (c.offset >= 0) {
            EXPECT_EQ((uint64_t)c.offset, view.getCursorOffset());
        }
        // Bytes up to the end of the match must each be read exactly once. Bytes after it may
        // already have been read as part of the same window, but never twice.
        size_t last = c.offset >= 0 ? (size_t)c.offset + sizeof(pattern) : size;
        for (size_t i = 0; i < last; ++i)
            ASSERT_EQ(1, view.timesRead[i]) << "byte " << i;
        for (size_t i = last; i < view.timesRead.size(); ++i)
            ASSERT_GE(1, view.timesRead[i]) << "byte " << i;
    }
}

TEST_F(BinViewTest, EscapeBetweenWindowsCancelsTheSearch)
{
    std::vector<uint8_t> bytes(512 * 1024, 0);
    VectorBinView view(&bytes, zoneOf(1, 1, 80, 10));
    // The queued Escape is read between windows and cancels the search, because the pattern 1, 2
    // never occurs among the zeros.
    input_.add("\x1b");
    const uint8_t pattern[] = { 1, 2 };
    bool cancelled = false;
    EXPECT_FALSE(view.searchBytes(pattern, 2, false, true, false, &cancelled));
    EXPECT_TRUE(cancelled);
    // Cancelling leaves the cursor wherever the search had got to, past the start but short of the
    // end.
    EXPECT_LT(view.getCursorOffset(), bytes.size() - 2);
    EXPECT_GT(view.getCursorOffset(), 0u);
}

TEST_F(BinViewTest, WindowsComeFromBlocksAndStayBounded)
{
    std::vector<uint8_t> bytes = countingBytes(1024 * 1024);
    VectorBinView view(&bytes, zoneOf(1, 1, 80, 10));
    EXPECT_EQ(131072u, view.getWindowCapacity());
    // A 1 MiB content needs six address digits, so hex digits begin at column 8.
    EXPECT_EQ(std::string("000000: "), std::string(view.getLine(0)).substr(0, 8));
    EXPECT_EQ(0u, view.getWindowPosition());
    const char* line = view.getLine(600000 / 16);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(589824u, view.getWindowPosition());     // its 64 KiB block
    char expected[8];
    snprintf(expected, sizeof(expected), "%02X", bytes[600000 / 16 * 16]);
    EXPECT_EQ(expected, std::string(line).substr(8, 2));
    EXPECT_LE(view.getWindowLength(), 131072u);
}

TEST_F(BinViewTest, AFailedReadShowsZerosOnceAndIsNeverWrittenBack)
{
    std::vector<uint8_t> bytes = countingBytes(512 * 1024);
    std::vector<uint8_t> original = bytes;
    VectorBinView view(&bytes, zoneOf(1, 1, 80, 10));
    // The first two reads succeed and the third returns an error message.
    view.failingRead = 3;
    view.takeFocus(kFocusThisOnly);
    view.gotoOffset(0);
    view.gotoOffset(200000);
    // The queued Enter answers the error box for the failed read. The empty input after the move
    // shows it was used.
    input_.add("\r");                  // the error box's Ok
    view.gotoOffset(400000);           // the third read
    EXPECT_TRUE(input_.empty());
    EXPECT_EQ(3, view.reads);
    // 400000 is 0x61A80. The failed window shows zeros instead of the content's bytes.
    EXPECT_EQ(std::string("61A80: 00 00"), std::string(view.getLine(400000 / 16)).substr(0, 12));
    press(view, '4');
    press(view, '1');
    // Typing into a failed window does not mark it as modified, so it has nothing to write back.
    EXPECT_FALSE(view.isModified());
    view.gotoOffset(0);                // swapped out without a question
    view.writeBackWindow(BinView::kWriteClosing);
    EXPECT_TRUE(view.reasons.empty());
    // No write-back reason was recorded, and the content matches its copy taken before any change.
    EXPECT_EQ(original, bytes);
}

TEST_F(BinViewTest, SwappingAModifiedWindowWritesItBack)
{
    std::vector<uint8_t> bytes = countingBytes(300 * 1024);
    VectorBinView view(&bytes, zoneOf(1, 1, 80, 10));
    view.takeFocus(kFocusThisOnly);
    // Both digits land on offset 0 and make the byte 0xAB.
    press(view, 'a');
    press(view, 'b');
    EXPECT_TRUE(view.isModified());
    // Offset 250000 lies outside the first window. The modified window is written back once, with
    // kWriteSwapOut, before the new one is read, and the modified flag is then cleared.
    view.gotoOffset(250000);
    ASSERT_EQ(1u, view.reasons.size());
    EXPECT_EQ(BinView::kWriteSwapOut, view.reasons[0]);
    EXPECT_EQ(0xAB, bytes[0]);
    EXPECT_FALSE(view.isModified());
}

TEST_F(BinViewTest, InMemoryContentIsNeverSwappedOut)
{
    uint8_t bytes[4] = { 1, 2, 3, 4 };
    BinView view(4, bytes, true, zoneOf(1, 1, 80, 10), nullptr);
    EXPECT_TRUE((view.getBinFlags() & BinView::kBinInMemory) != 0);
    view.takeFocus(kFocusThisOnly);
    press(view, 'f');
    // The flag is still set afterwards, which shows the swap-out wrote nothing for content held in
    // memory.
    view.writeBackWindow(BinView::kWriteSwapOut);     // would stop the program if it wrote
    EXPECT_TRUE(view.isModified());
}

}  // namespace
