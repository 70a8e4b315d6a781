// EnterError.h -- the message of a directory that cannot be entered, as
// the tree and the choosers show it in an error box.
#ifndef TARVELKIT_EXPLORE_WINDOWS_ENTER_ERROR_H
#define TARVELKIT_EXPLORE_WINDOWS_ENTER_ERROR_H

class IO_Driver;

// Returns the owned "Unable to enter directory" text with the name (may be
// null) and the last error of the driver, or of the mount layer without
// one, each on a line of its own, cut to the screen's width less two.
char* formatEnterError(IO_Driver* driver, const char* name);

#endif
