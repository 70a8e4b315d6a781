// ShortName.h -- FAT 8.3 short names: their characters, the device names no
// file may take, and the making of a unique alias for a long name.
#ifndef TARVELKIT_IMAGING_IO_SHORT_NAME_H
#define TARVELKIT_IMAGING_IO_SHORT_NAME_H

class IO_Dir;

// Bytes of a short name: A-Z, 0-9, 0x80-0xFF and $ % ' - _ ~ ! ( ) { } ^
// # & @ `; a-z too with allowLower.
bool isShortNameChar(unsigned char c, bool allowLower);

// Bytes of a long name: the short-name ones with lower case, and
// space + , ; = [ ] and '.'.
bool isLongNameChar(unsigned char c);

// CON, PRN, AUX, CLOCK$, NUL, COM1-9 and LPT1-9, in any case, alone or
// followed by '.' and anything (CON.TXT is reserved, COM10 is not).
bool isReservedDeviceName(const char* name);

// At most 8 characters, then optionally '.' and at most 3; "." and ".."
// count as valid.
bool isValidShortName(const char* name, bool allowLower);

// Size of the buffer that makeShortName fills: 8 + '.' + 3 + NUL.
const int kShortNameSize = 13;

// Writes into shortName a short name for the escaped longName that the
// directory does not hold yet: the name itself, upper-cased, when it
// already is a valid 8.3 name, else a cut form with "~N" (N from 1 to
// 999999). The buffer holds raw 8-bit characters, not escaped text. When
// every number is taken the driver's error is EEXIST, the result false and
// the last candidate stays in the buffer.
bool makeShortName(const char* longName, char shortName[kShortNameSize], IO_Dir* directory);

#endif
