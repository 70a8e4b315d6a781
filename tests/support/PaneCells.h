// PaneCells.h -- the cells of a tmux pane line with their colours, read
// from a capture with colour escapes.
#ifndef TARVELKIT_TESTS_SUPPORT_PANE_CELLS_H
#define TARVELKIT_TESTS_SUPPORT_PANE_CELLS_H

#include <string>
#include <vector>

struct PaneCell
{
    char character;
    int foreground;     // -1: the terminal's default
    int background;
};

// The cells of line number (1-based) of a capture; the capture gives only
// changes, which carry over from line to line.
std::vector<PaneCell> paneLine(const std::string& capture, int number);

#endif
