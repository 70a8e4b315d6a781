// DriveStreams.h -- the save and restore streams of a support saved and
// restored as a whole without partition table: floppies and devices.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DRIVE_STREAMS_H
#define TARVELKIT_IMAGING_SUPPORTS_DRIVE_STREAMS_H

#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

// The whole support, its filesystem and its boot sector; or the one stream
// that "filesystem=" chooses, with the flag set.
Support_Bloc::T_FluxList buildDriveSaveStreams(Support_Bloc* support, bool* selectedByOptions);

// The stream that restores the saved element of header onto support, once
// the support's own checks gave refusal (null: none) and told whether the
// description is the saved one. A refusal or the reason there is no stream
// goes to error (may be null).
Support_Bloc::T_FluxList buildDriveRestoreStreams(Support_Bloc* support,
                                                  const EnTete::T_Header* header,
                                                  const EnTete::T_RestoreLimits* limits,
                                                  const char* refusal, bool sameDescription,
                                                  const char** error);

#endif
