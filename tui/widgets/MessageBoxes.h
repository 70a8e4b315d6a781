// MessageBoxes.h -- complete modal message boxes: a yes/no question with
// optional help, the same in warning colours, and an error box.
#ifndef TARVELKIT_TUI_WIDGETS_MESSAGE_BOXES_H
#define TARVELKIT_TUI_WIDGETS_MESSAGE_BOXES_H

// True only when Yes was chosen; Escape answers No. With a help text, F1
// and the Help button show it in a window of its own, then ask again.
bool askYesNo(const char* title, const char* text, bool warningColours, const char* helpText,
              bool defaultYes);
// askYesNo in the plain colours.
bool askQuestion(const char* title, const char* text, const char* helpText, bool defaultYes);
// The text in a box titled "Error", closed by its Ok button only.
void showErrorBox(const char* text);

#endif
