// SystemErrorText.h -- the C runtime's own text for an errno value.
#ifndef TARVELKIT_HOST_SYSTEM_ERROR_TEXT_H
#define TARVELKIT_HOST_SYSTEM_ERROR_TEXT_H

// The runtime's description of code (static, not owned), or null for a
// number it does not know: never a made-up "Unknown error N".
const char* systemErrorText(int code);

#endif
