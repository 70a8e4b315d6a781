// BootRepairMessages.h -- the messages and help texts of the boot repairs:
// geometry, boot-sector copy files, bad sectors, boot partition and the
// boot-sector copy.
#ifndef TARVELKIT_PROGRAM_BOOT_BOOT_REPAIR_MESSAGES_H
#define TARVELKIT_PROGRAM_BOOT_BOOT_REPAIR_MESSAGES_H

#include "foundation/MessagePair.h"

enum BootRepairMessage {
#define MESSAGE(id, english, french) id,
#include "program/boot/BootRepairMessages.def"
#undef MESSAGE
    bootRepairMessageCount
};

enum BootRepairHelpText {
#define MESSAGE(id, english, french) id,
#include "program/boot/BootRepairHelpTexts.def"
#undef MESSAGE
    bootRepairHelpTextCount
};

extern MessagePair bootRepairMessages[];
extern MessagePair bootRepairHelpTexts[];

const char* messageText(BootRepairMessage id);
const char* messageText(BootRepairHelpText id);

#endif
