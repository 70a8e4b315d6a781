// OptionsOrMarkerLoad.h -- action 0 of the menu: the user names an options
// file or a marker file that the command line did not give.
#ifndef TARVELKIT_PROGRAM_RUN_OPTIONS_OR_MARKER_LOAD_H
#define TARVELKIT_PROGRAM_RUN_OPTIONS_OR_MARKER_LOAD_H

#include <cstddef>

class IO_File;

// The rows of the load choice, in their order.
enum LoadRow {
    kLoadOptionsFile = 0,
    kLoadPartitionMarker = 1,
    kLoadDeviceMarker = 2,
    kLoadDriveMarker = 3,
    kLoadRowCount = 4
};

// The rows offered for what is missing, into rows (room for four);
// returns their number. Both element markers are offered while neither is
// given.
size_t missingLoadRows(const char* optionsFile, const char* partitionMarker,
                       const char* deviceMarker, const char* driveMarker, LoadRow* rows);

// Lets the user set one of the missing names (each owned, replaced in
// place). A marker name is kept with a leading "/"; it is searched only
// when the action runs. An options file is opened into *file for the
// caller to read; *file stays null otherwise. A cancel sets nothing.
void loadOptionsOrMarkerFile(char** optionsFile, char** partitionMarker, char** deviceMarker,
                             char** driveMarker, IO_File** file);

#endif
