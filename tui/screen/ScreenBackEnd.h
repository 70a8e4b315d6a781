// ScreenBackEnd.h -- the one global screen that the toolkit draws on: modes,
// colours, cursor, text output, saved rectangles and size changes. The
// platform folder defines these; positions are 1-based columns and lines.
#ifndef TARVELKIT_TUI_SCREEN_SCREEN_BACK_END_H
#define TARVELKIT_TUI_SCREEN_SCREEN_BACK_END_H

#include <cstddef>
#include <cstdint>

#include "foundation/Screen.h"
#include "foundation/UserInterface.h"

class CellWriter;

// Called with the terminal's new columns and lines after a size change;
// its result is what checkScreenSize returns.
typedef int (*ScreenResizeCallback)(int columns, int lines);

// Hook run before openScreen; nothing to do on some platforms.
void prepareScreen();
// Sets up the terminal for an interface mode: 1/2 40x25 and 3/4 80x25
// (colours in 2 and 4), 5 keeps the size without colours, 6 follows the
// terminal in colours. A terminal that cannot serve the mode stops the
// program (status 1). With a test's writer in place (useCellWriter) the
// terminal is that writer, of the screen's current size.
void openScreen(int mode);
void registerScreenExitFunction();
// Gives the terminal back; registered on the exit-function stack by the
// first openScreen.
void restoreScreenAtExit();

// The terminal's size; the screen's when the terminal does not tell.
void getTerminalSize(int* columns, int* lines);
// Without noMinimum 80..1024 columns and 24..1024 lines, then each held to
// 10..223. Sets the screen zone; the terminal is not touched.
bool setScreenSize(int columns, int lines, bool noMinimum);
// The screen rectangle {1, 1, columns, lines}.
ZoneEcran getScreenZone();

// The size check of a change: warns and waits while the terminal is below
// the minimum; returns the callback's result, else the lines.
int checkScreenSize(int columns, int lines);
void onScreenResize(int signal);
void pollScreenResize();
void applyPendingResize();
void setResizeCallback(ScreenResizeCallback callback);

void setForegroundColour(int colour);
void setBackgroundColour(int colour);
void setColours(int foreground, int background);

void moveCursor(int column, int line);
void getCursorPosition(int* column, int* line);
// Returns the shape recorded (kCursorVeryVisible refused gives normal).
int setCursorShape(int shape);
int getCursorShape();

// Wide mode: each byte of a text is the Unicode character of the same
// number. Set before openScreen.
void setWideScreen(bool wide);
bool isWideScreen();

// Saved rectangles are screenCellBytes() per cell, line by line from the
// top; the caller owns the buffer.
int screenCellBytes();
void saveScreenRect(int x1, int y1, int x2, int y2, void* buffer);
void restoreScreenRect(int x1, int y1, int x2, int y2, const void* buffer);

void setAutoWrap(bool on);
void putText(const char* text);
void printScreen(const char* format, ...);
void putSymbolChar(uint32_t symbol);
// The printable form of a text up to its line end, at most maxBytes
// bytes into out, terminated when terminate is set.
void toPrintableText(const char* text, size_t maxBytes, bool terminate, char* out);
int stringDisplayWidth(const char* text);
int stringDisplayWidthN(const char* text, size_t count);
void clearScreen();
void terminalBeep();

// Draws through another writer (a memory screen in the tests), which
// counts as an open screen of the current size; null gives the terminal
// back. Returns the writer in use before.
CellWriter* useCellWriter(CellWriter* writer);

#endif
