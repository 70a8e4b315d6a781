// ConsoleSupport.h -- the real console of the console tests (Wine's, on the
// terminal of cmake/wine-pty-run): its screen buffer as standard output
// meanwhile, cells read back and input records fed without the back end.
#ifndef TARVELKIT_TESTS_WINDOWS_SUPPORT_CONSOLE_SUPPORT_H
#define TARVELKIT_TESTS_WINDOWS_SUPPORT_CONSOLE_SUPPORT_H

#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "tui/screen/Evenement.h"
#include "tui/screen/InputEvents.h"

// Standard output is the test runner's pipe: the screen buffer takes its
// place for the test, and the runner's C streams keep the pipe.
class ConsoleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        output_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        input_ = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        if (output_ == INVALID_HANDLE_VALUE || !GetConsoleMode(output_, &mode))
            GTEST_SKIP() << "no console: run through cmake/wine-pty-run";
        formerOutput_ = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, output_);
        FlushConsoleInputBuffer(input_);
    }
    void TearDown() override
    {
        if (formerOutput_ != nullptr)
            SetStdHandle(STD_OUTPUT_HANDLE, formerOutput_);
        if (input_ != INVALID_HANDLE_VALUE)
            CloseHandle(input_);
        if (output_ != INVALID_HANDLE_VALUE)
            CloseHandle(output_);
    }

    // The characters of a console line from column 1, count cells.
    std::string cellsOf(int line, int count)
    {
        std::string text;
        for (int column = 1; column <= count; ++column)
            text += cellAt(column, line).Char.AsciiChar;
        return text;
    }
    CHAR_INFO cellAt(int column, int line)
    {
        CHAR_INFO cell = {};
        COORD size = { 1, 1 };
        COORD origin = { 0, 0 };
        SMALL_RECT region = { (SHORT)(column - 1), (SHORT)(line - 1), (SHORT)(column - 1), (SHORT)(line - 1) };
        ReadConsoleOutputA(output_, &cell, size, origin, &region);
        return cell;
    }
    COORD bufferSize()
    {
        CONSOLE_SCREEN_BUFFER_INFO info = {};
        GetConsoleScreenBufferInfo(output_, &info);
        return info.dwSize;
    }
    void feedKey(char character, WORD virtualKey, DWORD controlState, bool down = true)
    {
        INPUT_RECORD record = {};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = down;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
        record.Event.KeyEvent.uChar.AsciiChar = character;
        record.Event.KeyEvent.dwControlKeyState = controlState;
        feed(record);
    }
    void feedMouse(int column, int line, DWORD buttons, DWORD flags, DWORD controlState = 0)
    {
        INPUT_RECORD record = {};
        record.EventType = MOUSE_EVENT;
        record.Event.MouseEvent.dwMousePosition.X = (SHORT)(column - 1);
        record.Event.MouseEvent.dwMousePosition.Y = (SHORT)(line - 1);
        record.Event.MouseEvent.dwButtonState = buttons;
        record.Event.MouseEvent.dwEventFlags = flags;
        record.Event.MouseEvent.dwControlKeyState = controlState;
        feed(record);
    }
    void feed(const INPUT_RECORD& record)
    {
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputA(input_, &record, 1, &written));
        ASSERT_EQ(1u, written);
    }

    HANDLE output_ = INVALID_HANDLE_VALUE;
    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE formerOutput_ = nullptr;
};

// The console with the input reader set up, once per process as the mouse
// tests want it, whichever test runs first; a button a test left held is
// ended by a key record, and nothing is left waiting.
class ConsoleInputTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        if (IsSkipped())
            return;
        initInput(true, false, false, nullptr);
        resumeMouseInput();
        feedKey('z', 'Z', 0);
        Evenement drained;
        for (int i = 0; i < 100 && readEvent(&drained); ++i)
            continue;
    }
};

#endif
