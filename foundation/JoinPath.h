// JoinPath.h -- joining a directory and a name with exactly one separator
// of the host's paths ('/' on Linux, '\' on Windows).
#ifndef TARVELKIT_FOUNDATION_JOIN_PATH_H
#define TARVELKIT_FOUNDATION_JOIN_PATH_H

// Returns an owned text of directory and name joined by one separator
// (none added when the name begins with one, one of two dropped when both
// meet). An empty directory gives the name, or a separator and the name
// with rootWhenEmpty. A null side gives a copy of the other; both null,
// null.
char* joinPath(const char* directory, const char* name, bool rootWhenEmpty);

// The same with a given separator: the paths of a filesystem the program
// reads itself are separated by '/' on every host.
char* joinPathWith(const char* directory, const char* name, bool rootWhenEmpty, char separator);

#endif
