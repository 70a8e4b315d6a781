// ProgramHelpTexts.h -- the long help texts of the program's dialogs.
#ifndef TARVELKIT_PROGRAM_BASE_PROGRAM_HELP_TEXTS_H
#define TARVELKIT_PROGRAM_BASE_PROGRAM_HELP_TEXTS_H

#include "foundation/MessagePair.h"

enum ProgramHelpText {
#define MESSAGE(id, english, french) id,
#include "program/base/ProgramHelpTexts.def"
#undef MESSAGE
    programHelpTextCount
};

extern MessagePair programHelpTexts[];

const char* messageText(ProgramHelpText id);

#endif
