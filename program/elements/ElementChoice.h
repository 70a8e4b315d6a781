// ElementChoice.h -- the choice of the element an action works on, in the
// tree of supports (disks, their partitions, floppies, devices, raw
// files), by the user or by the options, and the checks that protect the
// chosen element.
#ifndef TARVELKIT_PROGRAM_ELEMENTS_ELEMENT_CHOICE_H
#define TARVELKIT_PROGRAM_ELEMENTS_ELEMENT_CHOICE_H

#include <cstdint>

#include "imaging/backup/EnTete.h"

class Flux;
class Flux_Bloc;
class IO_Driver;
class Support_Bloc;

// Kind masks: bit n allows support type n (0 MBR partition, 1 disk,
// 2 floppy, 3 device, 4 GPT partition, 5 disk raw file, 6 drive raw file,
// 8 device list, 9 raw-file list); -1 allows every type.
const int kAllKinds = -1;
const int kMountableKinds = 0x59;

// The mask with the containers that lead to the wanted types.
int expandKindMask(int mask);

// Walks the tree from parent (null: the root) to a support of the mask (or
// of wantedType, when not -1) and returns it with one use for the caller,
// or null. cancelled, byOptions and reason may be null; byOptions comes
// back set when the options made the choice; reason receives a message
// (not freed) telling why nothing was chosen.
Support_Bloc* chooseElement(Support_Bloc* parent, int mask, const char* title, bool* cancelled,
                            bool* byOptions, const char* help, const char** reason,
                            int wantedType);

// Chooses a support and starts its filesystem driver (fullSupport asks for
// a driver that understands the whole volume). Returns the driver with one
// use for the caller, or null after showing why.
IO_Driver* chooseAndMountElement(Support_Bloc* parent, int mask, bool fullSupport,
                                 const char* title, bool* cancelled, bool* byOptions,
                                 const char* help);

// The save stream of the element to save or copy, under parent (null: the
// root; a simulated support for the extraction of a backup), ready to
// read. Never null: a failure stops the run.
Flux_Bloc* chooseSourceElement(Support_Bloc* parent);

// The restore stream that receives the element of source (the byte stream
// of a backup, or the save stream of an element being copied), described
// by header and record, ready to write. Null when the user asks for
// another source.
Flux_Bloc* chooseDestinationElement(Flux* source, const EnTete::T_Header* header,
                                    const EnTete::T_RestoreLimits* record);

// The "Incompatibility information" dialog: why a support is not offered
// as a destination for the backup described by header.
void showIncompatibility(Flux_Bloc* source, const EnTete::T_Header* header,
                         const EnTete::T_RestoreLimits* record);

// The mount number of a partition the user chose and the program mounted,
// or -1.
int64_t choosePartitionToMount();

#endif
