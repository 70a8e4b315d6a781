// EnterError.h -- the message of a directory that cannot be entered, as
// the tree, the choosers and the explorer show it in an error box.
#ifndef TARVELKIT_EXPLORE_WINDOWS_ENTER_ERROR_H
#define TARVELKIT_EXPLORE_WINDOWS_ENTER_ERROR_H

class IO_Driver;
class ObjetEcran;

// The width error texts are cut to: the screen's column count less two.
unsigned errorTextWidth();

// Shows text in an error box; a window that has the focus gives it up
// while the box is up and takes it back after.
void showErrorOver(ObjetEcran* window, const char* text);

// Returns the owned "Unable to enter directory" text with the name (may be
// null) and the last error of the driver, or of the mount layer without
// one, each on a line of its own, cut to the screen's width less two.
char* formatEnterError(IO_Driver* driver, const char* name);

#endif
