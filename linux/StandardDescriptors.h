// StandardDescriptors.h -- standard input, output and error kept open for
// the whole run.
#ifndef TARVELKIT_LINUX_STANDARD_DESCRIPTORS_H
#define TARVELKIT_LINUX_STANDARD_DESCRIPTORS_H

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. A run
// started with standard input closed would otherwise give descriptor 0 to
// the first file it opens, and the console, which polls descriptor 0 for
// keys, would read (and change the mode of) that file.
void reserveStandardDescriptors();

#endif
