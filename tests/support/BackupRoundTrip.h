// BackupRoundTrip.h -- an element saved into a backup set and the set read
// back, as a save and a restore do it: a sector stream pumped into the
// set's byte stream (plain or compressed), then the set opened with its
// first header.
#ifndef TARVELKIT_TESTS_SUPPORT_BACKUP_ROUND_TRIP_H
#define TARVELKIT_TESTS_SUPPORT_BACKUP_ROUND_TRIP_H

#include <cstdint>
#include <string>

#include "imaging/backup/EnTete.h"

class Flux_Bloc;
class Flux_Octet;

namespace roundtrip {

// The set's files go through the mount table, which the caller points at
// a host driver.
//
// Saves what source reads into base.000, base.001, ... of maxFileSize
// bytes at most, compressed at level (0: plain). header (may be null)
// receives the header of the first file. True when the pump ended
// without a text.
bool saveElement(Flux_Bloc* source, const std::string& base, uint32_t maxFileSize, int level,
                 EnTete::T_Header* header);

// The set opened for reading: its byte stream, and its first header in
// *header. Null when the first file is refused. Delete it with
// closeBackup.
Flux_Octet* openBackup(const std::string& base, EnTete::T_Header* header);
void closeBackup(Flux_Octet* stream);

}  // namespace roundtrip

#endif
