// FileViewErrors.cpp -- error boxes of file viewing.
#include "explore/files/FileViewErrors.h"

#include <cstdlib>

#include "foundation/UserMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"

// The driver builds the message as heap text, which is freed once the error box returns.
void showDriverError(IO_Driver* driver, const char* format, const char* name)
{
    char* text = driver->formatErrorMessage(format, name, false, 0);
    showError(text);
    free(text);
}

// Takes its error text from the mount table's formatter, so no driver is needed.
void showWrapperError(const char* format, const char* name)
{
    char* text = IO_Wrapper::formatErrorMessage(format, name, false, 0);
    showError(text);
    free(text);
}
