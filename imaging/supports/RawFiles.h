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

#endif
