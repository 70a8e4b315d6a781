// BootSectorCopy.cpp -- a boot sector or superblock replaced by its copy.
#include "program/boot/BootSectorCopy.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/ScriptContext.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/ext2/Ext2SuperBlock.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/RunStops.h"
#include "foundation/UserInterface.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/boot/BootRepairMessages.h"
#include "program/elements/ElementChoice.h"

namespace {

// A boot sector is probed as 512 bytes; an ext2 superblock as 1024 bytes starting at byte 1024;
// block sizes from 1024 to 65536, doubling.
const uint32_t kBootSectorBytes = 512;
const uint32_t kSuperblockBytes = 1024;
const uint32_t kSmallestBlock = 1024;
const uint32_t kLargestBlock = 65536;
// The most blocks in one group; a larger count from the block size is cut down to it.
const uint64_t kLargestGroupBlocks = 65528;
// NT 3.51 and earlier kept the copy within 64 KiB of the middle of the
// volume.
const uint64_t kOldNtfsWindow = 128;
// Below this many sectors, plus the window, the window shrinks to sectors 1 through n - 2.
const uint64_t kOldNtfsSmallest = 2;
// Superblock fields that differ between a superblock and its copies.
const unsigned kSbLastMountTime = 0x2C;
// These fields are copied from the copy into the primary before the two are compared.
const unsigned kSbLastWriteTime = 0x30;
const unsigned kSbMountCount = 0x34;
const unsigned kSbLastCheckTime = 0x40;

uint32_t sectorsFor(uint32_t bytes, uint32_t sectorSize)
{
    // Rounds up: 512 bytes on 4096-byte sectors is 1 sector, 1024 bytes on 512-byte sectors is 2.
    // The sector size must not be 0; useBootSectorCopy stops before that.
    return (bytes + sectorSize - 1) / sectorSize;
}

// Undoes the probing state and releases the element, then ends the run
// with text.
[[noreturn]] void stopCopy(Support_Bloc* element, bool restoreWritable, const char* text)
{
    // The remap is undone first, then write access is given back when it was taken away, then the
    // element is closed and released.
    element->setSectorRemap(0, 0, 0);
    if (restoreWritable)
        element->setWritable(true);
    element->releaseOrClose();
    element->release(0);
    stopWithMessage(text, 0);
}

[[noreturn]] void cancelCopy(Support_Bloc* element, bool restoreWritable)
{
    // As stopCopy, but ends with status 2, the status of a cancel.
    element->setSectorRemap(0, 0, 0);
    if (restoreWritable)
        element->setWritable(true);
    element->releaseOrClose();
    element->release(0);
    stopWithStatus(2);
}

// Lets the user look at the element through the copy; the element is not
// writable then, so nothing the explorer does reaches it.
void exploreThroughCopy(Support_Bloc* element, const T_DescCopieSecteurBoot& copy,
                        bool restoreWritable)
{
    // With the remap set, reads of the primary sectors return the copy's sectors, so the driver
    // sees the volume as it would be after the repair.
    if (!element->setSectorRemap(copy.primarySector, copy.copySector, copy.sectorCount))
        stopCopy(element, restoreWritable, messageText(msgBootCopyNoDriver));
    IO_Driver* found = nullptr;
    // Only driver kinds from kDriverFat32 to kDriverExt2 are tried; any other kind leaves found
    // null and stops the run.
    if (copy.driverKind >= kDriverFat32 && copy.driverKind <= kDriverExt2)
        found = DriverManager::getDriver(copy.driverKind, element, false, nullptr, nullptr);
    Driver* driver = dynamic_cast<Driver*>(found);
    if (driver == nullptr) {
        if (found != nullptr)
            found->release();
        stopCopy(element, restoreWritable, messageText(msgBootCopyNoDriver));
    }
    // runExplore returns when the user leaves the explorer; the remap is then undone, and the
    // element stays not writable until the write step.
    ScriptContext* context = new ScriptContext(driver);
    context->runExplore();
    delete context;
    driver->release();
    element->setSectorRemap(0, 0, 0);
}

}  // namespace

void tryBootSectorCopy(Support_Bloc* element, uint64_t primarySector, uint64_t copySector,
                       uint32_t sectorCount, uint32_t blockSize, const char* description,
                       int driverKind, T_BootSectorCopies* copies, StringArray* descriptions)
{
    // A remap that cannot be set adds nothing; otherwise the remap is undone before returning in
    // every case.
    if (!element->setSectorRemap(primarySector, copySector, sectorCount))
        return;
    IO_Driver* driver = nullptr;
    if (driverKind >= kDriverFat32 && driverKind <= kDriverExt2)
        driver = DriverManager::getDriver(driverKind, element, true, nullptr, nullptr);
    // An ext2 driver is kept only when the root's block size equals the probed one, so a
    // superblock copy found at another block size's group offset is not offered.
    if (driver != nullptr && driverKind == kDriverExt2 && driver->getBlockSize("/") != blockSize) {
        driver->release();
        driver = nullptr;
    }
    if (driver != nullptr) {
        // Only sectors and kind are kept, and the description is added at the same index, so a
        // list row maps to its copy; the probing driver is released.
        T_DescCopieSecteurBoot copy = { primarySector, copySector, sectorCount, driverKind };
        copies->add(copy);
        descriptions->add(description);
        driver->release();
    }
    element->setSectorRemap(0, 0, 0);
}

void findBootSectorCopies(Support_Bloc* element, T_BootSectorCopies* copies,
                          StringArray* descriptions)
{
    uint32_t s = element->getSectorSize();
    uint64_t n = element->getSectorCount();
    uint32_t bootCount = sectorsFor(kBootSectorBytes, s);
    char description[128];

    // The FAT32 copy is probed at sector 6, the NTFS copy at the last sector when there is more
    // than one.
    tryBootSectorCopy(element, 0, 6, bootCount, 0, messageText(msgBootCopyFat32), kDriverFat32,
                      copies, descriptions);
    if (n > 1)
        tryBootSectorCopy(element, 0, n - 1, bootCount, 0, messageText(msgBootCopyNtfs),
                          kDriverNtfs, copies, descriptions);
    uint64_t first = 0;
    uint64_t last = 0;
    // The old NTFS window is around the middle: n = 1000 gives sectors 436 to 564, 129 probes; n =
    // 100 gives 1 to 98; n of 2 or less leaves first at 0 and nothing is probed.
    if (n > kOldNtfsWindow + kOldNtfsSmallest) {
        first = (n - kOldNtfsWindow) / 2;
        last = (n + kOldNtfsWindow) / 2;
    } else if (n > kOldNtfsSmallest) {
        first = 1;
        last = n - 2;
    }
    // first of 0 ends the loop at once, which is how the small-volume case is skipped.
    for (uint64_t sector = first; sector != 0 && sector <= last; ++sector) {
        formatString(description, sizeof description, messageText(msgBootCopyNtfsOld),
                     formatWord(sector));
        tryBootSectorCopy(element, 0, sector, bootCount, 0, description, kDriverNtfs, copies,
                          descriptions);
    }
    // The copy at the start of block group 1; only sector sizes that
    // divide the superblock's place can reach it.
    if (s == 0 || kSuperblockBytes % s != 0)
        return;
    for (uint32_t block = kSmallestBlock; block <= kLargestBlock; block *= 2) {
        // Eight blocks per byte of a block, capped: a 1024-byte block gives 8192, 4096 gives
        // 32768, 8192 gives 65536, cut to 65528.
        uint64_t groupBlocks = (uint64_t)block * 8;
        if (groupBlocks > kLargestGroupBlocks)
            groupBlocks = kLargestGroupBlocks;
        // A 1024-byte block holds the superblock in block 1, larger blocks in block 0: block 1024
        // gives copy block 8193, sector 16386 on 512-byte sectors; block 4096 gives copy block
        // 32768, sector 262144.
        uint64_t copyBlock = groupBlocks + kSuperblockBytes / block;
        formatString(description, sizeof description, messageText(msgBootCopyExt2), (unsigned)block);
        tryBootSectorCopy(element, kSuperblockBytes / s, copyBlock * (block / s),
                          sectorsFor(kSuperblockBytes, s), block, description, kDriverExt2, copies,
                          descriptions);
    }
}

// Makes the fields that may rightly differ equal, so the compare in useBootSectorCopy sees only
// other differences. The copy's group number is set to 0 when the revision is not 0; that change
// stays in the copy and is written later.
void alignExt2Superblocks(unsigned char* primary, unsigned char* copy)
{
    if (readLe32(copy + kSbRevLevel) != 0)
        writeLe16(copy + kSbBlockGroupNr, 0);
    memcpy(primary + kSbLastMountTime, copy + kSbLastMountTime, 4);
    memcpy(primary + kSbLastWriteTime, copy + kSbLastWriteTime, 4);
    memcpy(primary + kSbMountCount, copy + kSbMountCount, 2);
    memcpy(primary + kSbState, copy + kSbState, 2);
    memcpy(primary + kSbLastCheckTime, copy + kSbLastCheckTime, 4);
}

void prepareExt2Superblock(unsigned char* copy)
{
    // The copy is written without the clean flag in its state.
    writeLe16(copy + kSbState, (uint16_t)(readLe16(copy + kSbState) & ~kExt2StateClean));
    // The group number and state changed: a volume that checks its
    // superblock would refuse the old sum.
    Ext2SuperBlock superblock;
    superblock.assignBytes(copy);
    // The sum is recomputed only when the volume uses metadata checksums; other superblocks carry
    // no such sum.
    if (superblock.hasMetadataChecksums())
        writeLe32(copy + kSbChecksum, ext2SuperBlockChecksum(copy));
}

void useBootSectorCopy()
{
    const char* reason = nullptr;
    bool cancelled = false;
    Support_Bloc* element =
        chooseElement(nullptr, kMountableKinds, messageText(msgBootCopyChooseTitle), &cancelled,
                      nullptr, messageText(helpBootCopyChoose), &reason, -1);
    if (element == nullptr) {
        if (cancelled)
            stopWithStatus(2);
        stopWithMessage(reason != nullptr ? reason : messageText(msgChoiceCannotTreat), 0);
    }
    uint32_t sectorSize = element->getSectorSize();
    if (sectorSize == 0) {
        element->release(0);
        stopWithMessage(messageText(msgChoiceCannotTreat), 0);
    }
    if (IO_Wrapper::isSupportBusy(element, false)) {
        element->release(0);
        stopWithMessage(IO_Wrapper::formatErrorMessage(messageText(msgChoiceCannotMount), nullptr,
                                                       true, messageWidth()),
                        0);
    }
    const char* refusal = element->ensureOpen();
    if (refusal != nullptr) {
        element->release(0);
        stopWithMessage(refusal, 0);
    }
    // A result below the driver count means a driver already works on the element, which is
    // refused.
    if (DriverManager::findDriverOfSupport(element) < DriverManager::getDriverCount())
        stopCopy(element, false, messageText(msgFluxDriverInUse));

    // No driver made from here on may write to the element.
    bool restoreWritable = element->isWritable();
    if (restoreWritable)
        element->setWritable(false);

    UserInterface* ui = currentUserInterface;
    int primaryKind = 0;
    // A driver found on the element as it is makes primaryKind the kind that later picks the
    // warning; 0 means none was found.
    IO_Driver* primary = DriverManager::findDriverForSupport(element, true, nullptr);
    if (primary != nullptr) {
        primaryKind = primary->kind;
        primary->release();
        if (!ui->askQuestion(messageText(msgConfirmationTitle), messageText(msgBootCopyPrimaryValid),
                             nullptr, false))
            cancelCopy(element, restoreWritable);
    }

    T_BootSectorCopies copies;
    StringArray descriptions;
    findBootSectorCopies(element, &copies, &descriptions);
    if (copies.getSize() == 0)
        stopCopy(element, restoreWritable, messageText(msgBootCopyNone));

    ui->openListChoice(messageText(msgBootCopyListTitle), messageText(msgBootCopyListText),
                       descriptions, true, false, messageText(helpBootCopyList));
    bool listCancelled = false;
    long row = ui->getListChoice(&listCancelled, nullptr);
    ui->closeListChoice();
    if (listCancelled || row < 0 || (size_t)row >= copies.getSize())
        cancelCopy(element, restoreWritable);
    // The row indexes copies and descriptions alike, since tryBootSectorCopy adds to both
    // together.
    T_DescCopieSecteurBoot copy = copies[(size_t)row];

    // An ext2 superblock on 512-byte sectors is 2 sectors, 1024 bytes; a boot sector on 4096-byte
    // sectors is 4096 bytes.
    size_t bytes = (size_t)copy.sectorCount * sectorSize;
    unsigned char* primaryBytes = static_cast<unsigned char*>(allocMemory(bytes));
    unsigned char* copyBytes = static_cast<unsigned char*>(allocMemory(bytes));
    if (!element->readSectorsChecked(copy.primarySector, copy.sectorCount, primaryBytes, nullptr)
        || !element->readSectorsChecked(copy.copySector, copy.sectorCount, copyBytes, nullptr)) {
        free(primaryBytes);
        free(copyBytes);
        stopCopy(element, restoreWritable, messageText(msgFluxParametersUnreadable));
    }
    bool ext2 = copy.driverKind == kDriverExt2;
    if (ext2)
        alignExt2Superblocks(primaryBytes, copyBytes);
    // Equal bytes mean there is nothing to replace, and the run ends with that message.
    if (memcmp(primaryBytes, copyBytes, bytes) == 0) {
        free(primaryBytes);
        free(copyBytes);
        stopCopy(element, restoreWritable, messageText(msgBootCopyEqual));
    }

    if (ui->askQuestion(messageText(msgConfirmationTitle), messageText(msgBootCopyExploreQuestion),
                        nullptr, true))
        exploreThroughCopy(element, copy, restoreWritable);

    bool confirmed = false;
    // The warning differs when the primary is valid, with the copy's kind or another kind; with no
    // valid primary a plain confirm is asked.
    if (primaryKind == copy.driverKind)
        confirmed = ui->askQuestion(messageText(msgWarningTitle),
                                    messageText(msgBootCopyBothValidSameType), nullptr, false);
    else if (primaryKind != 0)
        confirmed = ui->askQuestion(messageText(msgWarningTitle),
                                    messageText(msgBootCopyBothValidOtherType), nullptr, false);
    else
        confirmed = ui->askQuestion(messageText(msgConfirmationTitle),
                                    messageText(msgBootCopyConfirm), nullptr, false);
    if (!confirmed) {
        free(primaryBytes);
        free(copyBytes);
        cancelCopy(element, restoreWritable);
    }

    if (ext2)
        prepareExt2Superblock(copyBytes);
    // Write access is given back just before the write, so the stops after it pass false.
    if (restoreWritable)
        element->setWritable(true);
    bool written = element->writeSectorsAndNotify(copy.primarySector, copy.sectorCount, copyBytes,
                                                  nullptr);
    free(primaryBytes);
    free(copyBytes);
    if (!written)
        stopCopy(element, false, messageText(msgBootParametersUnwritable));
    // The copy counts as written only once it is on the medium.
    char* failure = element->syncWrites();
    if (failure != nullptr)
        stopCopy(element, false, failure);
    element->releaseOrClose();
    element->release(0);
}
