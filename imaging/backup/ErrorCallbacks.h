// ErrorCallbacks.h -- how supports, streams and drivers report failures to
// whoever drives them.
#ifndef TARVELKIT_IMAGING_BACKUP_ERROR_CALLBACKS_H
#define TARVELKIT_IMAGING_BACKUP_ERROR_CALLBACKS_H

#include <cstdint>

// Shows a recoverable error or a warning; the operation goes on.
typedef void (*ErrorCallback)(const char* text);

// Ends the program; code is the fatal-stop flags (1 adds the system's error
// text). Must not return.
typedef void (*FatalErrorCallback)(const char* text, uint32_t code);

#endif
