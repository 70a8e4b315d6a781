// ElementAccess.h -- what protects a chosen element before a stream works
// on it: no filesystem of the program left mounted on it, nothing of the
// host or another road using it.
#ifndef TARVELKIT_PROGRAM_ELEMENTS_ELEMENT_ACCESS_H
#define TARVELKIT_PROGRAM_ELEMENTS_ELEMENT_ACCESS_H

class Flux_Bloc;
class IO_Driver;

// Stops the run with refusal when a filesystem driver of the program has
// files or directories open on the element: a stream would work under
// them.
void refuseElementWithOpenFiles(IO_Driver* driver, const char* refusal);

// Puts the element's filesystem driver in its save-onto-itself mode: the
// backup is written into the filesystem being saved, so changed files and
// directories stay open until the final flush.
void deferElementWrites(IO_Driver* driver);

// Unmounts driver when the mount table holds it and forgets its mount in
// the options; a failure stops the run.
void unmountElementDriver(IO_Driver* driver);

// The checks of the stream's access flags: a locking stream needs a
// support the host has not mounted, a writing one a support no other
// stream or mount uses. A refusal stops the run.
void checkElementAccess(Flux_Bloc* stream);

#endif
