// SupportHelpTexts.h -- the long help texts of the supports' choice windows.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SUPPORT_HELP_TEXTS_H
#define TARVELKIT_IMAGING_SUPPORTS_SUPPORT_HELP_TEXTS_H

#include "foundation/MessagePair.h"

enum SupportHelpText {
#define MESSAGE(id, english, french) id,
#include "imaging/supports/SupportHelpTexts.def"
#undef MESSAGE
    supportHelpTextCount
};

extern MessagePair supportHelpTexts[];

// The text of a help entry in the current language.
const char* messageText(SupportHelpText id);

#endif
