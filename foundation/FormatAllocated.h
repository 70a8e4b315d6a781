// FormatAllocated.h -- formatting into a new buffer of exactly the size the
// output needs.
#ifndef TARVELKIT_FOUNDATION_FORMAT_ALLOCATED_H
#define TARVELKIT_FOUNDATION_FORMAT_ALLOCATED_H

#include <cstdarg>

// Returns an owned text of the formatted output (free). Text from disks,
// files or the user only ever goes through "%s".
char* formatAllocated(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* formatAllocatedV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

#endif
