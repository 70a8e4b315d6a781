// DestinationFileCheck.h -- the checks on a file about to be written: a
// backup file, a raw file, a log or an options file.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_DESTINATION_FILE_CHECK_H
#define TARVELKIT_PROGRAM_BACKUPSET_DESTINATION_FILE_CHECK_H

class Flux;
class IO_Driver;
class IO_File;

// Checks *name (owned) and opens it for writing into *file. automatic is
// set for a name the user did not pick in a dialog (options, automatic
// naming, "log_file="): an existing file is then overwritten without a
// question, its name logged, and every refusal rings. source (may be null)
// is the stream being copied, which may refuse the place; driver is the
// dialog's filesystem (null: the host and the mounts). On a refusal the
// reason is shown, *name freed and cleared, and false returned; a file
// the check made before refusing it is removed again. *created (may be
// null) tells that the file did not exist before.
bool checkDestinationFile(bool automatic, Flux* source, IO_Driver* driver, char** name,
                          IO_File** file, bool* created = nullptr);

#endif
