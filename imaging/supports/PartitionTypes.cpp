// PartitionTypes.cpp -- the name table and the families of MBR type bytes.
#include "imaging/supports/PartitionTypes.h"

#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatString.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// A range of type bytes and its name: a fixed text, or a message when the
// name is translated. A name with "%x" shows the byte in hexadecimal.
struct T_TypeName
{
    // The range bounds are inclusive, so a single type byte has first equal to last.
    uint8_t first;
    uint8_t last;
    const char* text;           // null: the message gives the name
    SupportMessage message;
    // When set, the name text serves as the format and receives the type byte as an unsigned for
    // its %x, so 0x0C gives "Win95 FAT-32 (c)".
    bool withByte;
};

// This is one past the last message, so it names no message; it fills the rows whose text is given
// and is never looked up, since those rows take their text instead.
const SupportMessage kNoMessage = supportMessageCount;

// Rows are in rising order and their ranges do not overlap, so the first row whose range holds a
// byte is its only one; bytes between rows, such as 0x0D, fall through to the unknown name.
const T_TypeName kTypeNames[] = {
    { 0x00, 0x00, nullptr, msgPartTypeEmpty, false },
    { 0x01, 0x01, "DOS FAT-12", kNoMessage, false },
    { 0x02, 0x03, "XENIX (%x)", kNoMessage, true },
    { 0x04, 0x04, nullptr, msgPartTypeFat16Small, false },
    { 0x05, 0x05, nullptr, msgPartTypeDosExtended, false },
    { 0x06, 0x06, nullptr, msgPartTypeFat16Large, false },
    { 0x07, 0x07, "NTFS,OS/2", kNoMessage, false },
    { 0x08, 0x08, "OS/2,AIX", kNoMessage, false },
    { 0x09, 0x09, "AIX,coherent", kNoMessage, false },
    { 0x0A, 0x0A, "OS/2,OPUS,coherent", kNoMessage, false },
    { 0x0B, 0x0C, "Win95 FAT-32 (%x)", kNoMessage, true },
    { 0x0E, 0x0E, "Win95 VFAT-16", kNoMessage, false },
    { 0x0F, 0x0F, nullptr, msgPartTypeWin95Extended, false },
    { 0x10, 0x10, "OPUS", kNoMessage, false },
    { 0x11, 0x11, nullptr, msgPartTypeFat12Hidden, false },
    { 0x14, 0x14, nullptr, msgPartTypeFat16SmallHidden, false },
    { 0x16, 0x16, nullptr, msgPartTypeFat16Hidden, false },
    { 0x17, 0x17, nullptr, msgPartTypeNtfsHidden, false },
    { 0x1B, 0x1C, nullptr, msgPartTypeFat32Hidden, true },
    { 0x1E, 0x1E, nullptr, msgPartTypeVfat16Hidden, false },
    { 0x24, 0x24, "NEC", kNoMessage, false },
    { 0x27, 0x27, nullptr, msgPartTypeNtfsRecovery, false },
    { 0x3C, 0x3C, "PQ-Magic", kNoMessage, false },
    { 0x40, 0x40, "Venix 80286", kNoMessage, false },
    { 0x42, 0x42, nullptr, msgPartTypeDynamicDisk, false },
    { 0x44, 0x44, "GoBack", kNoMessage, false },
    { 0x4D, 0x4F, "QNX 4.x (%x)", kNoMessage, true },
    { 0x51, 0x51, "Novell (%x)", kNoMessage, true },
    { 0x52, 0x52, "CP/M,Microport", kNoMessage, false },
    { 0x63, 0x63, "Unix", kNoMessage, false },
    { 0x64, 0x65, "Novell (%x)", kNoMessage, true },
    { 0x67, 0x69, "Novell (%x)", kNoMessage, true },
    { 0x75, 0x75, "PC/IX", kNoMessage, false },
    { 0x80, 0x80, "Minix", kNoMessage, false },
    { 0x81, 0x81, "Minix,Linux", kNoMessage, false },
    { 0x82, 0x82, "Linux swap", kNoMessage, false },
    { 0x83, 0x83, "Linux ext2fs", kNoMessage, false },
    { 0x84, 0x84, "OS/2", kNoMessage, false },
    { 0x85, 0x85, nullptr, msgPartTypeLinuxExtended, false },
    { 0x86, 0x86, "NT", kNoMessage, false },
    { 0x87, 0x87, "HPFS,NTFS", kNoMessage, false },
    { 0x8E, 0x8E, "Linux LVM", kNoMessage, false },
    { 0x93, 0x94, "Amoeba (%x)", kNoMessage, true },
    { 0xA5, 0xA5, "FreeBSD, BSD/386", kNoMessage, false },
    { 0xA6, 0xA6, "OpenBSD", kNoMessage, false },
    { 0xA7, 0xA7, "NeXTSTEP", kNoMessage, false },
    { 0xA9, 0xA9, "NetBSD", kNoMessage, false },
    { 0xB7, 0xB8, "BSDI (%x)", kNoMessage, true },
    { 0xC1, 0xC1, "DR-DOS FAT-12", kNoMessage, false },
    { 0xC4, 0xC4, "DR-DOS FAT-16", kNoMessage, false },
    { 0xC6, 0xC6, "DR-DOS,NT", kNoMessage, false },
    { 0xC7, 0xC7, "NTFS,Syrinx", kNoMessage, false },
    { 0xD8, 0xD8, "CP/M", kNoMessage, false },
    { 0xDB, 0xDB, "CP/M,Concurrent DOS", kNoMessage, false },
    { 0xE1, 0xE1, "DOS access", kNoMessage, false },
    { 0xE3, 0xE3, nullptr, msgPartTypeDosReadOnly, false },
    { 0xEB, 0xEB, "BeOS", kNoMessage, false },
    { 0xEE, 0xEE, "GUID part. table", kNoMessage, false },
    { 0xEF, 0xEF, "EFI file system", kNoMessage, false },
    { 0xF2, 0xF2, "DOS secondary", kNoMessage, false },
    { 0xFD, 0xFD, "Linux raid", kNoMessage, false },
    { 0xFE, 0xFE, "LANstep,IBM PS/2", kNoMessage, false },
    { 0xFF, 0xFF, "Xenix,BBT", kNoMessage, false },
};

// count is the element count; for the byte arrays below, sizeof gives it, since each element is
// one byte.
bool inList(uint8_t type, const uint8_t* list, size_t count)
{
    return memchr(list, type, count) != nullptr;
}

} // namespace

char* partitionTypeName(uint8_t type)
{
    const size_t size = kPartitionTypeNameLength + 1;
    // The buffer is sized for the longest name plus its NUL and goes to the caller, who frees it
    // on both return paths.
    char* name = (char*)allocMemory(size);
    for (const T_TypeName& row : kTypeNames) {
        // Rows whose inclusive range misses the byte are skipped: 0x03 falls in the 0x02-0x03 row
        // and takes its name.
        if (type < row.first || type > row.last)
            continue;
        // A row without text takes its translated message, so the name follows the current
        // language.
        const char* text = row.text != nullptr ? row.text : messageText(row.message);
        // The names are the program's own, so they may serve as formats.
        if (row.withByte)
            formatString(name, size, text, (unsigned)type);
        else
            formatString(name, size, "%s", text);
        return name;
    }
    // When no row holds the byte, the translated unknown word is followed by the byte in decimal,
    // padded to three places, so 0x0D gives "( 13)" after it.
    formatString(name, size, "%s (%3d)", messageText(msgPartTypeUnknown), (int)type);
    return name;
}

// This is every FAT type byte, hidden forms included; the visible list below leaves out the hidden
// ones 0x11, 0x14, 0x16, 0x1B, 0x1C and 0x1E.
static const uint8_t kFatTypes[] = {
    0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E, 0x11, 0x14, 0x16, 0x1B, 0x1C, 0x1E, 0xC1, 0xC4, 0xC6 };
static const uint8_t kVisibleFatTypes[] = {
    0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E, 0xC1, 0xC4, 0xC6 };
static const uint8_t kNtfsTypes[] = { 0x07, 0x17, 0x27 };
// These are the DOS, Win95 and Linux extended bytes; the DOS list that follows leaves out 0x85,
// the Linux one.
static const uint8_t kExtendedTypes[] = { 0x05, 0x0F, 0x85 };
static const uint8_t kDosExtendedTypes[] = { 0x05, 0x0F };

bool isFatPartitionType(uint8_t type)
{
    return inList(type, kFatTypes, sizeof(kFatTypes));
}

bool isVisibleFatPartitionType(uint8_t type)
{
    return inList(type, kVisibleFatTypes, sizeof(kVisibleFatTypes));
}

bool isNtfsPartitionType(uint8_t type)
{
    return inList(type, kNtfsTypes, sizeof(kNtfsTypes));
}

bool isExt2PartitionType(uint8_t type)
{
    // Only 0x83, the byte the name table calls Linux ext2fs, counts as ext2.
    return type == 0x83;
}

bool isExtendedPartitionType(uint8_t type)
{
    return inList(type, kExtendedTypes, sizeof(kExtendedTypes));
}

bool isDosExtendedPartitionType(uint8_t type)
{
    return inList(type, kDosExtendedTypes, sizeof(kDosExtendedTypes));
}
