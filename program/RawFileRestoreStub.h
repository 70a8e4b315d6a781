// RawFileRestoreStub.h -- stand-in for the restore choices of raw image
// files until the raw-file supports land; removed then.
#ifndef TARVELKIT_PROGRAM_RAW_FILE_RESTORE_STUB_H
#define TARVELKIT_PROGRAM_RAW_FILE_RESTORE_STUB_H

#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

// False: no raw file can be offered yet.
bool rawFilesEnabled();
// Empty lists, cancelled set.
Support_Bloc::T_FluxList restoreToNewRawFile(const EnTete::T_Header* header,
                                             const EnTete::T_RestoreLimits* limits,
                                             bool* cancelled);
Support_Bloc::T_FluxList restoreToExistingRawFile(const EnTete::T_Header* header,
                                                  const EnTete::T_RestoreLimits* limits,
                                                  bool* cancelled);

#endif
