// ToolkitScreen.h -- the toolkit tests' screen: a memory screen (80 x 24,
// 25 on the console) in place of the terminal, auto-wrap off as the
// full-screen interface runs, and given bytes in place of the keyboard.
// Also small test objects.
#ifndef TARVELKIT_TESTS_SUPPORT_TOOLKIT_SCREEN_H
#define TARVELKIT_TESTS_SUPPORT_TOOLKIT_SCREEN_H

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/PacingClock.h"
#include "support/ByteInputSource.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/MemoryCellWriter.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ObjetEcran.h"

// The fewest lines a screen has: a terminal of 24 lines serves, the console
// is made at least 25 lines high.
#ifdef _WIN32
const int kSmallestScreenLines = 25;
#else
const int kSmallestScreenLines = 24;
#endif

class ToolkitScreenTest : public testing::Test
{
protected:
    ToolkitScreenTest(int columns = 80, int lines = kSmallestScreenLines) : cells_(columns, lines) {}

    void SetUp() override
    {
        formerWriter_ = useCellWriter(&cells_);
        formerInput_ = useInputSource(&input_);
        setScreenSize(cells_.columns(), cells_.lines(), false);
        setAutoWrap(false);
        setCursorShape(kCursorHidden);
        setColours(kColourWhite, kColourBlack);
    }
    void TearDown() override
    {
        setAutoWrap(true);
        useInputSource(formerInput_);
        useCellWriter(formerWriter_);
    }

    // A line's characters, trailing blanks dropped.
    std::string line(int number)
    {
        char text[128];
        cells_.lineText(number, text, sizeof(text));
        std::string s(text);
        size_t end = s.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : s.substr(0, end + 1);
    }
    // The screen's lines, trailing blanks dropped, joined by line ends.
    std::string screenText()
    {
        std::string all;
        for (int y = 1; y <= cells_.lines(); ++y)
            all += line(y) + "\n";
        return all;
    }
    bool shows(const std::string& text) { return screenText().find(text) != std::string::npos; }
    // The label of the first button drawn with the focus marks ('>' and
    // '<' round it), blanks trimmed; "" when none is.
    std::string focusedButton()
    {
        for (int y = 1; y <= cells_.lines(); ++y) {
            std::string text = line(y);
            size_t open = text.find('>');
            size_t close = open != std::string::npos ? text.find('<', open) : std::string::npos;
            if (close == std::string::npos)
                continue;
            std::string label = text.substr(open + 1, close - open - 1);
            size_t first = label.find_first_not_of(' ');
            return first == std::string::npos ? "" : label.substr(first, label.find_last_not_of(' ') - first + 1);
        }
        return "";
    }
    // A cell's foreground as a colour number (bold is the bright form).
    int foregroundAt(int column, int line)
    {
        MemoryCellWriter::T_Cell cell = cells_.cellAt(column, line);
        return cell.foreground + (cell.bold ? kColourBright : 0);
    }
    int backgroundAt(int column, int line) { return cells_.cellAt(column, line).background; }

    MemoryCellWriter cells_;
    ByteInputSource input_;
    CellWriter* formerWriter_ = nullptr;
    InputSource* formerInput_ = nullptr;
};

// A colour of the scheme as a cell's background: a terminal has eight, the
// console sixteen.
inline int asBackground(uint32_t colour)
{
    return (int)(colour & (uint32_t)(kBackgroundColours - 1));
}

inline ZoneEcran zoneOf(int x1, int y1, int x2, int y2)
{
    ZoneEcran zone = { x1, y1, x2, y2 };
    return zone;
}

inline ZoneEcran emptyZone()
{
    return zoneOf(1, 1, 0, 0);
}

inline Evenement keyEvent(int32_t key)
{
    Evenement event;
    event.kind = Evenement::kKey;
    event.key = key;
    return event;
}

// The command a key becomes in the object, or 0 when it becomes none.
inline int32_t commandOfKey(ObjetEcran& target, int32_t key)
{
    Evenement event = keyEvent(key);
    target.handleEvent(&event);
    return event.kind == Evenement::kCommand ? event.getCommand() : 0;
}

inline Evenement mouseEvent(int32_t buttons, int column, int line, bool doubleClick = false)
{
    Evenement event;
    event.kind = Evenement::kMouse;
    event.mouseButtons = buttons;
    event.mouseColumn = column;
    event.mouseLine = line;
    event.doubleClick = doubleClick ? 1 : 0;
    return event;
}

// Counts the milliseconds of the pauses of held mouse buttons instead of
// waiting them.
class CountingClock : public PacingClock
{
public:
    void sleepMilliseconds(uint64_t count) override { pauses += (int)count; }
    int pauses = 0;
};

// A clock that moves only when the test moves it, and counts the pauses
// asked of it. It never reads 0 (a timer's "not paused").
class ManualClock : public PacingClock
{
public:
    uint64_t milliseconds() override { return now; }
    void sleepMilliseconds(uint64_t count) override { pauses += (int)count; }
    uint64_t now = 1000000;
    int pauses = 0;
};

// The screen, with a clock of the test's in place of the system's.
template <class Clock>
class ClockedToolkitScreenTest : public ToolkitScreenTest
{
protected:
    void SetUp() override
    {
        ToolkitScreenTest::SetUp();
        setPacingClock(&clock_);
    }
    void TearDown() override
    {
        setPacingClock(nullptr);
        ToolkitScreenTest::TearDown();
    }

    Clock clock_;
};

// The pauses of held mouse buttons counted in clock_.
typedef ClockedToolkitScreenTest<CountingClock> PacedToolkitScreenTest;

// A leaf that consumes one key and counts the keys and draws it saw; draws
// are also recorded in a shared log by name.
class KeyCatcher : public ObjetEcran
{
public:
    KeyCatcher(int32_t caught, const ZoneEcran& zone = emptyZone(), const char* name = "",
               std::vector<std::string>* drawLog = nullptr)
        : ObjetEcran(zone, nullptr), caught_(caught), name_(name), drawLog_(drawLog)
    {
    }
    void handleEvent(Evenement* event) override
    {
        if (event->kind != Evenement::kKey)
            return;
        ++keysSeen;
        if (event->getKey() == caught_) {
            ++keysCaught;
            event->consume();
        }
    }
    void draw() override
    {
        ObjetEcran::draw();
        if (drawLog_ != nullptr)
            drawLog_->push_back(name_);
    }

    int keysSeen = 0;
    int keysCaught = 0;

private:
    int32_t caught_;
    std::string name_;
    std::vector<std::string>* drawLog_;
};

#endif
