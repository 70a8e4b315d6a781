// LogFilesystemHooks.h -- the filesystem interface's side of the log file
// and of the final flush.
#ifndef TARVELKIT_IMAGING_IO_LOG_FILESYSTEM_HOOKS_H
#define TARVELKIT_IMAGING_IO_LOG_FILESYSTEM_HOOKS_H

// Installs them in the foundation. Every file object brings them along,
// so a log file never exists without them.
void installLogFilesystemHooks();

#endif
