// BootsectFiles.h -- action 10: the disk-definition bytes of an element's
// live boot sector copied into the boot-sector copy files that boot
// managers keep (BOOTSECT.DOS, BOOTSECT.BAK), boot code left as it is.
#ifndef TARVELKIT_PROGRAM_BOOT_BOOTSECT_FILES_H
#define TARVELKIT_PROGRAM_BOOT_BOOTSECT_FILES_H

class Driver;

// Whether byte offset (0-511) of a boot sector belongs to the disk
// definition that is copied for a driver kind (1-4); false for any other
// kind.
bool isBootDefinitionByte(int driverKind, unsigned offset);

// Rewrites the first 512 bytes of the copy file name on driver with the
// definition bytes of live (512 bytes). Reports every problem itself and
// goes on; asks before writing unless quiet. A driver kind without a
// definition ends the run.
void rewriteBootSectorFile(const char* name, Driver* driver, const unsigned char* live, bool quiet);

// The action.
void updateBootsectFile();

#endif
