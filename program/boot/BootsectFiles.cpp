// BootsectFiles.cpp -- the boot-sector copy files of an element.
#include "program/boot/BootsectFiles.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Options.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/boot/BootRepairElement.h"
#include "program/boot/BootRepairMessages.h"
#include "program/options/OptionsFull.h"

namespace {

const size_t kBootSectorBytes = 512;
const unsigned kSignatureOffset = 510;
// The boot signature is read little-endian at byte 510, so the two bytes on disk are 0x55, 0xAA.
const uint16_t kBootSignature = 0xAA55;
const unsigned kOpenReadWrite = 1;
// These default files are used only when the options give no file list, and each one is asked
// about.
const char* const kDefaultFiles[] = { "/BOOTSECT.DOS", "/BOOTSECT.BAK" };

// Inclusive byte ranges of the disk definition.
struct T_ByteRange
{
    unsigned first;
    unsigned last;
};

// FAT12/16: total sectors (16 bits), media, sectors per FAT, sectors per
// track, heads, hidden sectors, total sectors (32 bits), disk number.
const T_ByteRange kFatRanges[] = { { 0x13, 0x24 } };
// FAT32: the same up to 0x23, the 32-bit sectors per FAT, the disk number.
const T_ByteRange kFat32Ranges[] = { { 0x13, 0x27 }, { 0x40, 0x40 } };
// NTFS: media, sectors per track, heads, hidden sectors, disk number,
// total sectors.
const T_ByteRange kNtfsRanges[] = { { 0x15, 0x15 }, { 0x18, 0x1F }, { 0x24, 0x24 }, { 0x28, 0x2F } };

// Both ends of a range are inclusive. For example, offset 0x24 lies in { 0x13, 0x24 }.
bool inRanges(const T_ByteRange* ranges, size_t count, unsigned offset)
{
    for (size_t i = 0; i < count; ++i)
        if (offset >= ranges[i].first && offset <= ranges[i].last)
            return true;
    return false;
}

bool hasDefinition(int kind)
{
    // This relies on the driver kinds from FAT12 to NTFS being consecutive values.
    return kind >= kDriverFat12 && kind <= kDriverNtfs;
}

// Shows the driver's error for name through format.
void showFileError(Driver* driver, BootRepairMessage format, const char* name)
{
    char* text = driver->formatErrorMessage(messageText(format), name, true, messageWidth());
    showError(text);
    free(text);
}

// Rewrites the files of the "file=" list, quiet when asked, or else the two
// usual files with a question each.
void rewriteOptionFiles(Driver* driver, const unsigned char* live, bool quiet)
{
    OptionsFull* options = optionsAs<OptionsFull>();
    // When a file list is given, the default files are left alone. Entries that yield no name are
    // skipped.
    if (options != nullptr && options->hasNextFileName()) {
        while (options->nextFileName()) {
            char* name = options->getCurrentFileName();
            if (name == nullptr)
                continue;
            // makeAbsolutePath may replace the pointer, so the name is freed only after it has
            // been used.
            IO_Wrapper::makeAbsolutePath(&name);
            rewriteBootSectorFile(name, driver, live, quiet);
            free(name);
        }
        return;
    }
    // The default files are always asked about, even when the element came from the options.
    for (const char* name : kDefaultFiles)
        rewriteBootSectorFile(name, driver, live, false);
}

}  // namespace

bool isBootDefinitionByte(int driverKind, unsigned offset)
{
    switch (driverKind) {
    case kDriverFat12:
    case kDriverFat16:
        return inRanges(kFatRanges, sizeof kFatRanges / sizeof kFatRanges[0], offset);
    case kDriverFat32:
        return inRanges(kFat32Ranges, sizeof kFat32Ranges / sizeof kFat32Ranges[0], offset);
    case kDriverNtfs:
        return inRanges(kNtfsRanges, sizeof kNtfsRanges / sizeof kNtfsRanges[0], offset);
    default:
        return false;
    }
}

void rewriteBootSectorFile(const char* name, Driver* driver, const unsigned char* live, bool quiet)
{
    // The kind is checked before any file is opened, so a kind without a definition touches
    // nothing.
    if (!hasDefinition(driver->kind))
        stopWithMessage(messageText(msgChoiceCannotTreat), 0);

    // The error is cleared so that any driver error shown later describes this file.
    driver->clearError();
    IO_File* file = driver->openFile(name, kOpenReadWrite, nullptr, nullptr);
    unsigned char* copy = nullptr;
    // A missing file or one shorter than 512 bytes is reported as information, not as an error. An
    // opened short file is still closed at the end.
    if (file == nullptr || file->getSize() < kBootSectorBytes) {
        char* text = formatAllocated(messageText(msgBootsectNotFound), name);
        showInformation(messageText(msgUiTitleInformation), text);
        free(text);
    } else {
        copy = static_cast<unsigned char*>(allocMemory(kBootSectorBytes));
        if (file->read(copy, kBootSectorBytes) != kBootSectorBytes) {
            showFileError(driver, msgBootsectReadError, name);
        } else if (readLe16(copy + kSignatureOffset) != kBootSignature) {
            char* text = formatAllocated(messageText(msgBootsectBadSignature), name);
            showError(text);
            free(text);
        } else {
            // Only the definition bytes come from the live sector. The boot code and the signature
            // stay as the copy has them.
            for (unsigned i = 0; i < kBootSectorBytes; ++i)
                if (isBootDefinitionByte(driver->kind, i))
                    copy[i] = live[i];
            bool write = quiet;
            if (!quiet) {
                char* question = formatAllocated(messageText(msgBootsectConfirm), name);
                write = currentUserInterface->askQuestion(messageText(msgConfirmationTitle),
                                                          question, nullptr, false);
                free(question);
            }
            if (write) {
                // The seek is needed because the read moved the position to byte 512.
                bool written = file->seek(0)
                               && file->writeInPlace(copy, kBootSectorBytes) == kBootSectorBytes;
                // closeFile is tried only after a successful write. It takes the pointer's
                // address, and the final close below runs only while file is still non-null.
                bool closed = written && driver->closeFile(&file);
                if (!written || !closed)
                    showFileError(driver, msgBootsectWriteError, name);
            }
        }
    }
    // copy is still null when the file was missing or too short, and free accepts that.
    free(copy);
    if (file != nullptr && !driver->closeFile(&file))
        showFileError(driver, msgBootsectCloseError, name);
}

void updateBootsectFile()
{
    bool byOptions = false;
    Driver* driver = chooseRepairElement(messageText(msgBootsectChooseTitle),
                                         messageText(helpBootsectChoose), false, true, &byOptions);
    unsigned char* live = readRepairBootSector(driver);
    // The files are rewritten without questions when the element was chosen through the options.
    rewriteOptionFiles(driver, live, byOptions);
    free(live);
    // The flush follows the rewrites of all the files.
    flushRepairedDriver(driver);
    driver->release();
}
