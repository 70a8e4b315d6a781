// BackupHeaderEdit.h -- shell commands that change fields of the first
// header of a backup file and take its CRC again, so that the program
// judges the new value and not a damaged header.
#ifndef TARVELKIT_TESTS_SUPPORT_BACKUP_HEADER_EDIT_H
#define TARVELKIT_TESTS_SUPPORT_BACKUP_HEADER_EDIT_H

#include <cstdint>
#include <string>

// Sets the bytes given as hex text at offset.
std::string rewriteHeader(const std::string& file, int offset, const std::string& hex);
// Sets the 8 little-endian bytes at offset to value.
std::string rewriteHeaderField(const std::string& file, int offset, uint64_t value);

#endif
