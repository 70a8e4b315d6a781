// MarkerSearch.h -- marker files: the start-up search for the element to
// save or restore (-fp, -fd) and the drive of the backup files (-ff), found
// by files that exist on exactly one of them.
#ifndef TARVELKIT_PROGRAM_MARKER_MARKER_SEARCH_H
#define TARVELKIT_PROGRAM_MARKER_MARKER_SEARCH_H

class IO_Driver;
class IO_File;

// Searches the markers the options name, reads the element marker (and a
// drive marker that is no backup) as options, names the backup set after
// the drive marker and asks for confirmation unless -fnc. Every marker
// that is missing or found twice ends the run: an unattended run must not
// guess. A drive marker on a support the host has not mounted leaves that
// support mounted (//N) for the backup files.
void searchMarkerFiles();

// Writes into the options the save stream of the element that the
// element marker was found on (elementDriver's support): the filesystem
// stream where there is one, else the whole support, with the swap
// directory and the save onto itself the options or the drive marker
// decide. Support settings in the options are then an error.
void applyMarkedElementStream(IO_Driver* elementDriver, bool driveMarkerOnElement);

// Opens name (may be null) on driver. True when found: *file, *foundDriver
// (acquired) and *supportText (owned, "<UNKNOWN>" when the support has no
// line) are filled. A second find, while *file is already set, ends the
// run naming both supports; so does a name already open through the other
// marker.
bool findMarkerFileOnSupport(const char* name, IO_Driver* driver, IO_File** file,
                             IO_Driver** foundDriver, char** supportText);

// True when the opened *file is the first file of a backup set (a bad
// header CRC counts when -nocrc is set and the user accepts it). Any other
// file is read as an options file, so that a drive marker can carry
// options. *file is closed and cleared either way. where names the place
// of the file in the question.
bool checkFoundBackupFile(const char* name, const char* where, IO_File** file);

// The first backup file named after the drive marker path: the marker's
// own name for a backup, else its automatic name for number 0 (MARKER.FIL
// gives MARKER.F00). Returns an owned name, or null when it is refused: a
// number in the extension (for a backup, one other than 0) unless the
// options name further files, or, for a marker that is no backup, an
// extension that automatic naming cannot number.
char* markerBackupFileName(const char* path, bool isBackup, bool furtherNames);

#endif
