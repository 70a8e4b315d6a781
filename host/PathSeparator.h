// PathSeparator.h -- the separator of the host's path names, which the
// platform layer provides: '/' on Linux, '\' where paths begin with a
// drive letter.
#ifndef TARVELKIT_HOST_PATH_SEPARATOR_H
#define TARVELKIT_HOST_PATH_SEPARATOR_H

extern const char kHostPathSeparator;

#endif
