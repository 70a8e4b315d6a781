// FileViewErrors.h -- how file viewing reports a failed file operation: the
// message completed with the failing driver's error text, in an error box.
#ifndef TARVELKIT_EXPLORE_FILES_FILE_VIEW_ERRORS_H
#define TARVELKIT_EXPLORE_FILES_FILE_VIEW_ERRORS_H

class IO_Driver;

// format holds two "%s": the name (may be null) and the error text.
void showDriverError(IO_Driver* driver, const char* format, const char* name);
// The same with the mount table's last error.
void showWrapperError(const char* format, const char* name);

#endif
