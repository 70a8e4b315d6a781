// ErrorMessage.h -- texts of the interface's error codes and the building
// of messages that carry an error text and a shortened name.
#ifndef TARVELKIT_IMAGING_IO_ERROR_MESSAGE_H
#define TARVELKIT_IMAGING_IO_ERROR_MESSAGE_H

// The text of a code, never null: the interface's own table (codes 0-39
// but 15 and 26, 0x10000-0x1000C, -1), else the C library's description,
// else "unknown error code". The text is constant.
const char* ioErrorText(int code);

// The format with its "%s" replaced by errorText, or by "unknown error
// code" when errorText is null. Returns an owned text.
char* formatWithErrorText(const char* format, const char* errorText);

// The format with its first "%s" replaced by the name part and its second
// by the error part, each made of a separator ("\n" when newLine, else a
// space) and the text; an absent name or error gives an empty part. With a
// width other than 0 a long name is cut in its middle ("abc...wxyz") to fit
// the width left once the fixed text after the first "%s" is counted.
// Returns an owned text.
char* formatErrorMessage(const char* format, const char* errorText, const char* name,
                         bool newLine, unsigned width);

#endif
