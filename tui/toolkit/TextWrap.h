// TextWrap.h -- breaking a text's lines at word boundaries so that none is
// wider than a given width.
#ifndef TARVELKIT_TUI_TOOLKIT_TEXT_WRAP_H
#define TARVELKIT_TUI_TOOLKIT_TEXT_WRAP_H

// A new copy of text (to free) whose lines are at most width columns wide:
// a longer line breaks after its last blank that fits, the blank dropped.
// A word wider than the width is never broken: it takes a line of its own
// (which the view cuts at its edge). Lines that fit are kept as they are;
// null gives null.
char* wrapTextToWidth(const char* text, int width);

#endif
