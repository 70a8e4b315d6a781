// OwnerChange.h -- whether this process may give files to other owners,
// which decides if a copy onto the host carries the owners of its source.
#ifndef TARVELKIT_HOST_OWNER_CHANGE_H
#define TARVELKIT_HOST_OWNER_CHANGE_H

// True when the process may change the owner of a file it did not make
// (effective uid 0, or the capability to change owners). Asked at each
// use: the process may drop its privileges on the way.
bool mayChangeOwners();

#endif
