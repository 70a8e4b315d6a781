// NtfsFiles.h -- action 17: backup files (and the log file) created in
// advance on an NTFS drive, each holding one block, so that a later save
// run from DOS, which cannot create files there, can overwrite them.
#ifndef TARVELKIT_PROGRAM_ACTIONS_NTFS_FILES_H
#define TARVELKIT_PROGRAM_ACTIONS_NTFS_FILES_H

void createNtfsFiles();

#endif
