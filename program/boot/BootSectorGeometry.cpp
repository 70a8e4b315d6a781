// BootSectorGeometry.cpp -- the physical-disk definition of a boot sector.
#include "program/boot/BootSectorGeometry.h"

#include <cstdlib>

#include "filesystems/driver/Driver.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/Options.h"
#include "foundation/RunStops.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/base/ProgramMessages.h"
#include "program/boot/BootRepairElement.h"
#include "program/boot/BootRepairMessages.h"

namespace {

// CHS addresses number heads 0-255 and sectors 1-63.
const int64_t kSmallestHead = 0;
const int64_t kLargestHead = 255;
const int64_t kSmallestSector = 1;
const int64_t kLargestSector = 63;
// These are the counts of the ranges above: 255 + 1 - 0 gives 256 heads and 63 + 1 - 1 gives 63
// sectors per track. They are the upper bounds used by isUsableGeometry and by the manual number
// input.
const int64_t kMaxHeads = kLargestHead + 1 - kSmallestHead;
const int64_t kMaxSectors = kLargestSector + 1 - kSmallestSector;
// This is the largest value the 32-bit hidden-sectors field at kBootHiddenSectors can hold,
// because it is written with writeLe32.
const uint64_t kLargestHiddenSectors = 0xFFFFFFFFu;

// The rows of the candidates, by origin (default, standard, extended,
// partition table).
const BootRepairMessage kOriginRows[] = { msgGeometryDefaultNumbers, msgGeometryStandardNumbers,
                                          msgGeometryExtendedNumbers, msgGeometryTableNumbers };
// This must equal the length of kOriginRows, because askChange uses a geometry's origin as an
// index into that array after checking it against this count.
const int kOriginCount = 4;

// The values of one run: read from the boot sector, then those to set
// with a flag per field.
struct T_GeometryChange
{
    // The old* fields keep what the boot sector held. They are shown in the questions and the
    // summary, and a first sector or disk number equal to them sets no flag.
    uint32_t oldHeads;
    uint32_t oldSectors;
    uint32_t oldFirstSector;
    uint8_t oldDiskNumber;
    // The new values start equal to the old ones, so a field whose flag stays false would be
    // written back unchanged.
    uint32_t heads;
    uint32_t sectors;
    uint32_t firstSector;
    uint8_t diskNumber;
    // Only the fields whose flag is set are written and summarized. When all three flags are
    // false, nothing is written.
    bool geometry;
    bool first;
    bool disk;
};

// Frees the boot sector, releases the driver and ends the run with text.
[[noreturn]] void stopGeometry(Driver* driver, unsigned char* boot, const char* text)
{
    // The buffer and the driver are given back first, because this function is declared noreturn
    // and nothing after the stop call runs.
    free(boot);
    driver->release();
    stopWithMessage(text, 0);
}

// This does the same cleanup as stopGeometry but ends with status 2 and no message. It is used for
// every cancel and every refused confirmation.
[[noreturn]] void cancelGeometry(Driver* driver, unsigned char* boot)
{
    free(boot);
    driver->release();
    stopWithStatus(2);
}

// Takes the values the options give. Returns whether any of the three
// settings was given; stops on a geometry that cannot be found or used and
// on a first sector past what the boot sector can hold.
bool takeOptions(Driver* driver, unsigned char* boot, T_GeometryChange* change)
{
    // Without options of this type the function returns false, and fixBootSectorGeometry asks the
    // user instead.
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    if (options == nullptr)
        return false;
    Support_Bloc* support = driver->support;
    bool given = false;
    int mode = 0;
    uint32_t heads = 0;
    uint32_t sectors = 0;
    // Zero heads or zero sectors means the geometry is taken from the support's list: the first
    // entry whose origin equals mode. For example, mode 2 picks the first listed geometry of
    // origin 2, which is the extended row of kOriginRows.
    if (options->getHeadsSectors(&mode, &heads, &sectors)) {
        given = true;
        int64_t h = heads;
        int64_t s = sectors;
        if (heads == 0 || sectors == 0) {
            // Both values are reset to zero so that, when no listed geometry has that origin,
            // isUsableGeometry fails and the run stops with the not-found message.
            h = s = 0;
            Support_Bloc::T_GeometryList list = support->listGeometries();
            for (size_t i = 0; i < list.getSize(); ++i) {
                if (list[i].origin == mode) {
                    h = list[i].heads;
                    s = list[i].sectorsPerTrack;
                    break;
                }
            }
        }
        // This also catches explicit values out of range, such as 300 heads or 64 sectors.
        if (!isUsableGeometry(h, s))
            stopGeometry(driver, boot, messageText(msgGeometryOriginNotFound));
        change->heads = (uint32_t)h;
        change->sectors = (uint32_t)s;
        change->geometry = true;
    }
    uint32_t value = 0;
    if (options->getFixFirstSector(&mode, &value)) {
        given = true;
        // Mode 1 takes the element's own first sector and any other nonzero mode takes the given
        // value. Mode 0 leaves the field as it is.
        uint64_t first = mode == 1 ? support->getFirstSector() : value;
        // The field holds 32 bits: a wrong value would be written silently.
        if (mode != 0 && first > kLargestHiddenSectors)
            stopGeometry(driver, boot,
                         formatAllocated(messageText(msgGeometryFirstSectorTooLarge),
                                         (unsigned long long)first));
        // A value equal to what the boot sector holds sets no flag. given stays true, however, so
        // no questions follow.
        if (mode != 0 && first != change->oldFirstSector) {
            change->firstSector = (uint32_t)first;
            change->first = true;
        }
    }
    uint8_t number = 0;
    if (options->getFixDiskNumber(&mode, &number)) {
        given = true;
        // The disk number follows the same scheme: mode 1 takes the support's BIOS drive number.
        uint8_t disk = mode == 1 ? support->getBiosDriveNumber() : number;
        if (mode != 0 && disk != change->oldDiskNumber) {
            change->diskNumber = disk;
            change->disk = true;
        }
    }
    // This is true even when every option matched the boot sector; the action then neither asks
    // nor writes.
    return given;
}

// Asks for one number of the geometry; a cancel ends the run.
uint32_t askNumber(Driver* driver, unsigned char* boot, BootRepairMessage text, uint64_t maximum)
{
    UserInterface* ui = currentUserInterface;
    // The minimum of 1 keeps zero heads or zero sectors from being entered. No default value and
    // no examples are offered.
    ui->openNumberInput(messageText(msgGeometryNumbersTitle), messageText(text), 1, maximum,
                        nullptr, nullptr, nullptr, nullptr);
    bool cancelled = false;
    uint64_t value = ui->getNumberInput(&cancelled);
    ui->closeNumberInput();
    if (cancelled)
        cancelGeometry(driver, boot);
    // The cast loses nothing, because maximum is at most 256.
    return (uint32_t)value;
}

// Asks the user which values the boot sector shall hold.
void askChange(Driver* driver, unsigned char* boot, T_GeometryChange* change)
{
    UserInterface* ui = currentUserInterface;
    Support_Bloc* support = driver->support;
    uint64_t elementFirst = support->getFirstSector();
    // A first sector past 32 bits cannot be stored: it is not offered.
    if (change->oldFirstSector != elementFirst && elementFirst <= kLargestHiddenSectors) {
        char* text = formatAllocated(messageText(msgGeometryFirstSectorQuestion),
                                     (unsigned)change->oldFirstSector, formatWord(elementFirst));
        bool yes = ui->askQuestion(messageText(msgGeometryFirstSectorTitle), text, nullptr, true);
        free(text);
        if (yes) {
            change->firstSector = (uint32_t)elementFirst;
            change->first = true;
        }
    }

    // candidates holds only the geometries that get a row, in the same order as the rows, so a
    // chosen row index maps straight back to its geometry. With 3 candidates, rows 0-2 are
    // geometries, row 3 enters numbers and row 4 keeps the values.
    Support_Bloc::T_GeometryList all = support->listGeometries();
    Support_Bloc::T_GeometryList candidates;
    StringArray rows;
    for (size_t i = 0; i < all.getSize(); ++i) {
        const Support_Bloc::T_HeadsSectorsNumber& g = all[i];
        // The origin is range-checked because it indexes kOriginRows. Geometries that a CHS
        // address cannot use are not offered.
        if (g.origin < 0 || g.origin >= kOriginCount || !isUsableGeometry(g.heads, g.sectorsPerTrack))
            continue;
        candidates.add(g);
        char* row = formatAllocated(messageText(kOriginRows[g.origin]), (unsigned)g.heads,
                                    (unsigned)g.sectorsPerTrack);
        rows.add(row);
        free(row);
    }
    rows.add(messageText(msgGeometryEnterNumbers));
    rows.add(messageText(msgGeometryKeepValues));
    char* text = formatAllocated(messageText(msgGeometryValuesText), (unsigned)change->oldHeads,
                                 (unsigned)change->oldSectors);
    ui->openListChoice(messageText(msgGeometryValuesTitle), text, rows, true, false,
                       messageText(helpGeometryValues));
    bool cancelled = false;
    long row = ui->getListChoice(&cancelled, nullptr);
    ui->closeListChoice();
    free(text);
    if (cancelled)
        cancelGeometry(driver, boot);
    // The keep-values row, or any index outside these two cases, leaves the geometry flag false.
    if (row >= 0 && (size_t)row < candidates.getSize()) {
        change->heads = (uint32_t)candidates[(size_t)row].heads;
        change->sectors = (uint32_t)candidates[(size_t)row].sectorsPerTrack;
        change->geometry = true;
    } else if (row >= 0 && (size_t)row == candidates.getSize()) {
        // The bounds are 1-256 heads and 1-63 sectors per track.
        change->heads = askNumber(driver, boot, msgGeometryHeadsQuestion, kMaxHeads);
        change->sectors = askNumber(driver, boot, msgGeometrySectorsQuestion, kMaxSectors);
        change->geometry = true;
    }

    uint8_t elementDisk = support->getBiosDriveNumber();
    // The disk number question is asked only when the boot sector's number differs from the
    // support's BIOS drive number.
    if (change->oldDiskNumber != elementDisk) {
        char* question = formatAllocated(messageText(msgGeometryDiskNumberQuestion),
                                         (unsigned)change->oldDiskNumber, (unsigned)elementDisk);
        bool yes = ui->askQuestion(messageText(msgGeometryDiskNumberTitle), question, nullptr, true);
        free(question);
        if (yes) {
            change->diskNumber = elementDisk;
            change->disk = true;
        }
    }
}

// Shows what changes and asks for the user's agreement; a no ends the run.
void confirmChange(Driver* driver, unsigned char* boot, const T_GeometryChange& change)
{
    Support_Bloc* support = driver->support;
    char* geometry = nullptr;
    if (change.geometry) {
        // The note is computed from the new geometry together with the element's real size and
        // start.
        bool note = needsCylinderNote(support->getSectorCount(), support->getFirstSector(),
                                      change.heads, change.sectors);
        geometry = formatAllocated(messageText(msgGeometrySummaryGeometry), (unsigned)change.oldHeads,
                                   (unsigned)change.oldSectors, (unsigned)change.heads,
                                   (unsigned)change.sectors,
                                   note ? messageText(msgGeometryCylinderNote) : "");
    }
    char* first = change.first ? formatAllocated(messageText(msgGeometrySummaryFirstSector),
                                                 (unsigned)change.oldFirstSector,
                                                 (unsigned)change.firstSector)
                               : nullptr;
    char* disk = change.disk ? formatAllocated(messageText(msgGeometrySummaryDiskNumber),
                                               (unsigned)change.oldDiskNumber,
                                               (unsigned)change.diskNumber)
                             : nullptr;
    // A part whose flag is false becomes an empty string, so the summary holds only the changes
    // between its head and tail.
    char* text = formatAllocated("%s%s%s%s%s", messageText(msgGeometrySummaryHead),
                                 geometry != nullptr ? geometry : "", first != nullptr ? first : "",
                                 disk != nullptr ? disk : "", messageText(msgGeometrySummaryTail));
    free(geometry);
    free(first);
    free(disk);
    bool yes = currentUserInterface->askQuestion(messageText(msgConfirmationTitle), text, nullptr,
                                                 false);
    free(text);
    // The question defaults to no. Refusing ends the run with status 2 through cancelGeometry.
    if (!yes)
        cancelGeometry(driver, boot);
}

}  // namespace

unsigned bootDiskNumberOffset(int driverKind)
{
    // FAT32 keeps the disk number at 0x40. Every other kind gets the offset 0x24.
    return driverKind == kDriverFat32 ? kBootFat32DiskNumber : kBootDiskNumber;
}

bool isUsableGeometry(int64_t heads, int64_t sectorsPerTrack)
{
    return heads >= 1 && heads <= kMaxHeads && sectorsPerTrack >= 1
           && sectorsPerTrack <= kMaxSectors;
}

bool needsCylinderNote(uint64_t sectorCount, uint64_t firstSector, uint32_t heads,
                       uint32_t sectorsPerTrack)
{
    // This is the sector count of one cylinder. With 255 heads and 63 sectors it is 16065. A
    // partition starting at sector 63 with 160587 sectors gives 160587 + 63 = 160650 = 10
    // cylinders, so both tests pass and no note is shown.
    uint64_t cylinder = (uint64_t)heads * sectorsPerTrack;
    // A zero product always gets the note, and returning here avoids the modulo by zero below.
    if (cylinder == 0)
        return true;
    // A partition that starts one track into a cylinder may end on a
    // cylinder boundary or one track short of it.
    bool wholeCylinders =
        sectorCount % cylinder == 0 || (sectorCount + sectorsPerTrack) % cylinder == 0;
    // Besides the size test, the element's end (its first sector plus its sector count) must fall
    // on a cylinder boundary.
    return !(wholeCylinders && (sectorCount + firstSector) % cylinder == 0);
}

void fixBootSectorGeometry()
{
    bool byOptions = false;
    // When byOptions is true, the confirmation below is skipped.
    Driver* driver = chooseRepairElement(messageText(msgGeometryChooseTitle),
                                         messageText(helpGeometryChoose), true, true, &byOptions);
    // The boot buffer is freed on every path: by stopGeometry, by cancelGeometry, or at the end of
    // this function.
    unsigned char* boot = readRepairBootSector(driver);
    unsigned diskOffset = bootDiskNumberOffset(driver->kind);

    T_GeometryChange change = {};
    // Each value fills both the old and the new field, so the comparisons and the unflagged fields
    // start from what the disk holds.
    change.oldSectors = change.sectors = readLe16(boot + kBootSectorsPerTrack);
    change.oldHeads = change.heads = readLe16(boot + kBootHeads);
    change.oldFirstSector = change.firstSector = readLe32(boot + kBootHiddenSectors);
    change.oldDiskNumber = change.diskNumber = boot[diskOffset];

    // When any option was given, no questions are asked. The confirmation then depends only on
    // byOptions.
    if (!takeOptions(driver, boot, &change)) {
        // The summary always follows the questions.
        byOptions = false;
        askChange(driver, boot, &change);
    }
    bool anything = change.geometry || change.first || change.disk;
    // The confirmation is needed only when something is to change.
    if (!byOptions && anything)
        confirmChange(driver, boot, change);

    // With nothing to change, there is no write and no flush; the function only frees and
    // releases.
    if (anything) {
        if (change.geometry) {
            // The 16-bit casts lose nothing, because heads are at most 256 and sectors at most 63.
            writeLe16(boot + kBootSectorsPerTrack, (uint16_t)change.sectors);
            writeLe16(boot + kBootHeads, (uint16_t)change.heads);
        }
        if (change.first)
            writeLe32(boot + kBootHiddenSectors, change.firstSector);
        if (change.disk)
            boot[diskOffset] = change.diskNumber;
        // A failed write stops the run before anything is flushed.
        if (!driver->setBootSector(boot, true))
            stopGeometry(driver, boot, messageText(msgBootParametersUnwritable));
        // The flush happens only after a successful write.
        flushRepairedDriver(driver);
    }
    free(boot);
    driver->release();
}
