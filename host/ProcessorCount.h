// ProcessorCount.h -- how many processors the process may run on, which
// bounds the threads worth starting for work that divides.
#ifndef TARVELKIT_HOST_PROCESSOR_COUNT_H
#define TARVELKIT_HOST_PROCESSOR_COUNT_H

#include <cstddef>

// The processors of the process's affinity set; 1 at least, also when the
// system does not tell.
size_t usableProcessorCount();

#endif
