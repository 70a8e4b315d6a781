// RawFiles.h -- raw image files as supports: the questions that ask the
// user for one, their creation and opening, the restore choices that lead
// to one, and support kind 9 that offers them.
#ifndef TARVELKIT_IMAGING_SUPPORTS_RAW_FILES_H
#define TARVELKIT_IMAGING_SUPPORTS_RAW_FILES_H

#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

class IO_File;

// Asks the user for the name of a raw file; returns an owned name, or null
// when the user cancelled. The question may open the file itself and hand
// it back through openedFile (else null).
typedef char* (*RawFileQuestion)(IO_File** openedFile);
typedef void (*RawFileMessageCallback)(const char* text);

// The program installs its two questions and the call-back that shows an
// error at start-up, and clears them at the end of the run.
void installRawFileQuestions(RawFileQuestion askNew, RawFileQuestion askExisting,
                             RawFileMessageCallback messageCallback);
void clearRawFileQuestions();
// Shows text through the installed call-back, else as an error.
void showRawFileMessage(const char* text);

// The installed questions, or null.
extern RawFileQuestion askNewRawFile;
extern RawFileQuestion askExistingRawFile;
// Set while one of the questions runs.
extern bool rawQuestionBusy;
// Both questions are installed and none runs: raw files can be offered.
bool rawFilesEnabled();

// A new raw file for the saved element of header, at name (made
// absolute): a disk image for a saved disk, else a drive image, of the
// element's size, growing while written. file, when not null, is the file
// the question opened; it is taken over (closed on failure). Returns the
// support with one use for the caller: the live one when a raw file of
// that name is open without writers. Null on failure, with an owned
// message in *error (error may be null). A name that the running source
// stream refuses (one of the backup files being read) is refused before
// anything is opened.
Support_Bloc* createRawFile(const char* name, IO_File* file, const EnTete::T_Header* header,
                            char** error);
// An existing raw file: a disk image when its first sector carries a
// partition table, else a drive image, with the geometry its content or
// the options give. readOnlyAllowed is false where the file may be
// restored into. Otherwise as createRawFile.
Support_Bloc* openRawFile(const char* name, IO_File* file, bool readOnlyAllowed, char** error);

// The restore streams of a new raw file (or an existing one) that the
// user names; *cancelled (may be null) is set when the user cancelled.
// Errors are shown. Nothing while a raw-file question runs.
Support_Bloc::T_FluxList restoreToNewRawFile(const EnTete::T_Header* header,
                                             const EnTete::T_RestoreLimits* limits,
                                             bool* cancelled);
Support_Bloc::T_FluxList restoreToExistingRawFile(const EnTete::T_Header* header,
                                                  const EnTete::T_RestoreLimits* limits,
                                                  bool* cancelled);

// Every raw file this run made now holds its whole element: none of them
// is removed any more when closed or at exit. Until then a run that stops
// removes them.
void keepCreatedRawFiles();

// Support kind 9: registered at start-up.
void registerRawFileKind();
// With selectedByOptions, only the raw file that the options name (the
// flag then set); without, the raw-file list when raw files can be offered.
void enumerateRawFiles(Support_Bloc::T_SupportList& result, bool* selectedByOptions);
// Only with selectedByOptions and a raw file named by the options: its
// restore streams, the flag and stop set.
void findRawFilesForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                            const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                            bool* stop);

#endif
