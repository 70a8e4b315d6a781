// ProgramHelpTexts.cpp -- storage of the program's help texts.
#include "program/base/ProgramHelpTexts.h"

#define MESSAGE_LIST "program/base/ProgramHelpTexts.def"
#define MESSAGE_ENUM ProgramHelpText
#define MESSAGE_ARRAY programHelpTexts
#define MESSAGE_KIND kHelpTexts
#include "foundation/MessageList.inc"
