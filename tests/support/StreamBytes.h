// StreamBytes.h -- a sector stream's data kept in memory: saved through a
// plain byte stream into bytes, and restored from bytes, by the pump.
#ifndef TARVELKIT_TESTS_SUPPORT_STREAM_BYTES_H
#define TARVELKIT_TESTS_SUPPORT_STREAM_BYTES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/StreamPump.h"

class Flux;

// Pumps the save stream source into *bytes.
PumpResult saveToBytes(Flux* source, std::vector<uint8_t>* bytes, size_t bufferSize = 0);
// Pumps bytes into the restore stream destination.
PumpResult restoreFromBytes(const std::vector<uint8_t>& bytes, Flux* destination,
                            size_t bufferSize = 0);

#endif
