// AddressSpaceLimit.h -- caps a test child's address space just above what
// it maps now, so that an allocation larger than the room is refused as it
// would be on a machine without that memory.
#ifndef TARVELKIT_TESTS_SUPPORT_ADDRESS_SPACE_LIMIT_H
#define TARVELKIT_TESTS_SUPPORT_ADDRESS_SPACE_LIMIT_H

#include <cstdint>

// The process may map at most room more bytes. False when the limit could
// not be set. Meant for a child process: the limit cannot be raised again.
bool limitAddressSpace(uint64_t room);

// Whether such a limit refuses a larger allocation here: a user-mode
// emulator (the i386 tests on a kernel without 32-bit support) maps for
// the program itself and lets it pass. Found once, in a throw-away child.
bool addressSpaceLimitHolds();

#endif
