// CanonicalPath.h -- the absolute canonical form of a host path, also for
// paths whose last component does not exist yet.
#ifndef TARVELKIT_LINUX_CANONICAL_PATH_H
#define TARVELKIT_LINUX_CANONICAL_PATH_H

// Returns an owned text (free it with free), null only for a null path.
// A path that resolves gives its resolution; else, when its parent
// resolves, the resolved parent joined with the last component (and a
// final '/' when the path had trailing ones); else a plain copy.
char* canonicalizePath(const char* path);

// Cuts the trailing '/' characters of an owned text in place, keeping the
// first character ("/" stays "/"). Returns the text.
char* cutTrailingSlashes(char* text);

#endif
