// PathLineColours.h -- the colours of the read-only line in which the
// choosers show a directory: those of a plain text, not of an entry.
#ifndef TARVELKIT_EXPLORE_WINDOWS_PATH_LINE_COLOURS_H
#define TARVELKIT_EXPLORE_WINDOWS_PATH_LINE_COLOURS_H

class CouleursEcran;
class Ligne;

// Returns a new scheme for the line to own: the default scheme with the
// entry's text, background and disabled background taken from the static
// text's colours.
CouleursEcran* makePathLineColours();

// A new read-only line on a buffer of its own, unplaced, in those colours;
// Enter issues command (0: none).
Ligne* makePathLine(int command);

#endif
