// ValueCheck.h -- checks of option values against a list of allowed words
// or a numeric range. Each returns the value to use and, on failure, an
// owned message for the caller to show (through *message when message is
// not null; null on success).
#ifndef TARVELKIT_FOUNDATION_VALUE_CHECK_H
#define TARVELKIT_FOUNDATION_VALUE_CHECK_H

// Index of value in list ("none|read|exec|both"), leading blanks of value
// skipped; defaultValue when it is not there. A list entry ending with the
// suffix character (not 0) also matches a value that it begins ("goto "
// takes "goto end"; with a blank suffix a tab may stand in its place). An
// entry whose enabled flag is false ends the search unmatched and is left
// out of the message.
int checkValueInList(const char* list, const char* optionName, const char* value,
                     int defaultValue, char** message, char suffix, const bool* enabled);

// The unsigned decimal value of valueText (leading blanks skipped, nothing
// after it) when it lies from minimum to maximum, else minimum. A null
// text gives the minimum without a message.
unsigned long checkValueRange(unsigned long minimum, unsigned long maximum,
                              const char* optionName, const char* valueText, char** message);

#endif
