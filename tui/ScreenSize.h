// ScreenSize.h -- the screen layer's terminal and screen size.
#ifndef TARVELKIT_TUI_SCREEN_SIZE_H
#define TARVELKIT_TUI_SCREEN_SIZE_H

// The terminal's size in characters when the terminal tells it, else the
// current screen size.
void getTerminalSize(int* columns, int* lines);

// Sets the screen size. Without noMinimum the values are first raised to
// at least 80 columns and 24 lines (and held to 1024); then each is held
// within 10..223.
void setScreenSize(int columns, int lines, bool noMinimum);

#endif
