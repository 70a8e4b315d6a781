// OptionsOutput.h -- where the options-file writer puts its text: an open
// file, or memory in the tests.
#ifndef TARVELKIT_PROGRAM_OPTIONS_OPTIONS_OUTPUT_H
#define TARVELKIT_PROGRAM_OPTIONS_OPTIONS_OUTPUT_H

#include <cstddef>

class OptionsOutput
{
public:
    virtual ~OptionsOutput() {}
    // Writes length bytes; false when they were not all written.
    virtual bool write(const char* bytes, size_t length) = 0;
    // The line end of the place written to.
    virtual const char* lineSeparator() = 0;
};

// Writes text as lines: a separator after each newline, and at the end
// when endLine is set and the text did not end with one. Comment lines
// begin with "; "; elsewhere every '%' is doubled so that the reader's
// expansion gives it back. A null text writes nothing and succeeds.
bool writeOptionText(OptionsOutput& output, const char* text, bool comment, bool endLine);

#endif
