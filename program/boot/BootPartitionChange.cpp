// BootPartitionChange.cpp -- the boot partition of an MBR disk.
#include "program/boot/BootPartitionChange.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/BasicArray.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "foundation/RunStops.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/Partition_MBR.h"
#include "imaging/supports/SupportMessages.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/base/FileAccess.h"
#include "program/base/ProgramMessages.h"
#include "program/boot/BootRepairMessages.h"
#include "program/elements/ElementChoice.h"

namespace {

// The four 16-byte partition entries of an MBR begin at byte 446 of sector 0; the first byte of
// each is its status, and 0x80 marks the entry bootable.
const size_t kFirstEntryOffset = 446;
const size_t kEntrySize = 16;
const uint32_t kEntryCount = 4;
const uint8_t kBootable = 0x80;
// Disks and raw files of disks.
const int kDiskKinds = (1 << Support_Bloc::kIdentityDisk) | (1 << Support_Bloc::kIdentityDiskRawFile);

// The partition types taken as extended here; choosing one of them adds a warning to the confirm
// question.
bool isExtendedType(uint8_t type)
{
    return type == 0x05 || type == 0x0F || type == 0x85;
}

// One primary partition offered for the mark.
struct T_BootCandidate
{
    // The main number of the MBR entry (1-4), as markBootPartition expects it.
    uint32_t number;
    // The entry's partition type, kept only for the extended-type warning.
    uint8_t type;
};

// Releases the disk and ends the run with text.
[[noreturn]] void stopReleasing(Support_Bloc* disk, bool opened, const char* text)
{
    // opened is true only after ensureOpen succeeded, so the disk is closed only then; its use is
    // released in every case.
    if (opened)
        disk->releaseOrClose();
    disk->release(0);
    stopWithMessage(text, 0);
}

}  // namespace

char* bootPartitionStateText(const uint8_t* mbr)
{
    char* text = nullptr;
    // Only a status byte of exactly 0x80 is listed: the first number follows the current-partition
    // text, the next ones ", ". Entries 1 and 3 marked give that text, "1, 3" and a final ".".
    for (uint32_t i = 0; i < kEntryCount; ++i) {
        if (mbr[kFirstEntryOffset + i * kEntrySize] != kBootable)
            continue;
        appendString(&text, text == nullptr ? messageText(msgBootPartitionCurrent) : ", ");
        char* number = formatAllocated("%u", (unsigned)(i + 1));
        appendString(&text, number);
        free(number);
    }
    // Both results are allocated, so the caller frees either one.
    if (text == nullptr)
        return duplicateString(messageText(msgBootPartitionNoCurrent));
    appendString(&text, ".");
    return text;
}

void markBootPartition(uint8_t* mbr, uint32_t number)
{
    // Entry i (0-3) is number i + 1, so number 2 marks the second entry; a number outside 1-4
    // clears all four status bytes.
    for (uint32_t i = 0; i < kEntryCount; ++i)
        mbr[kFirstEntryOffset + i * kEntrySize] = i + 1 == number ? kBootable : 0;
}

void changeBootPartition()
{
    bool cancelled = false;
    const char* reason = nullptr;
    Support_Bloc* disk = chooseElement(nullptr, kDiskKinds, messageText(msgBootPartitionChooseTitle),
                                       &cancelled, nullptr, messageText(helpBootPartitionChoose),
                                       &reason, -1);
    // A cancel ends with status 2; any other failure ends with the reason chooseElement gave, or
    // the general refusal when it gave none.
    if (disk == nullptr) {
        if (cancelled)
            stopWithStatus(2);
        stopWithMessage(reason != nullptr ? reason : messageText(msgChoiceCannotTreat), 0);
    }
    uint16_t sectorSize = disk->getSectorSize();
    // A zero sector size stops the run before the sector buffer is sized from it.
    if (sectorSize == 0)
        stopReleasing(disk, false, messageText(msgChoiceCannotTreat));
    // A disk in use elsewhere is refused before it is opened, so these stops pass opened as false.
    if (IO_Wrapper::isSupportBusy(disk, false))
        stopReleasing(disk, false,
                      IO_Wrapper::formatErrorMessage(messageText(msgChoiceCannotMount), nullptr,
                                                     true, messageWidth()));
    const char* refusal = disk->ensureOpen();
    if (refusal != nullptr)
        stopReleasing(disk, false, refusal);

    // Only primary entries of an MBR: a GPT disk lists none of them.
    bool byOptions = false;
    // listChildren also tells whether the options made the choice; rows and candidates are filled
    // together, so one index serves both.
    Support_Bloc::T_SupportList children = disk->listChildren(&byOptions);
    BasicArray<T_BootCandidate, T_BootCandidate const> candidates;
    StringArray rows;
    for (size_t i = 0; i < children.getSize(); ++i) {
        Partition_MBR* partition = dynamic_cast<Partition_MBR*>(children[i]);
        // Extended number 0 keeps the primary entries only; partitions inside an extended one are
        // left out.
        if (partition != nullptr && partition->getExtendedNumber() == 0) {
            T_BootCandidate candidate = { partition->getMainNumber(),
                                          partition->getEntry().partitionType };
            candidates.add(candidate);
            char* row = partition->getTextOrEmpty(1);
            rows.add(row);
            free(row);
        }
        // Every child is released once read, kept or not; the list is then emptied.
        children[i]->release(0);
    }
    children.removeAll();
    if (candidates.getSize() == 0)
        stopReleasing(disk, true, messageText(msgBootPartitionNone));

    uint8_t* sector = static_cast<uint8_t*>(allocMemory(sectorSize));
    // Sector 0 is read whole and only its status bytes change later, so the rest of the sector is
    // written back as it was read.
    if (!disk->readSectorsChecked(0, 1, sector, nullptr)) {
        free(sector);
        stopReleasing(disk, true, messageText(msgFluxParametersUnreadable));
    }

    size_t chosen = 0;
    // When the options chose the element, chosen stays 0: the first primary partition listed is
    // marked, with no question.
    if (!byOptions) {
        UserInterface* ui = currentUserInterface;
        char* state = bootPartitionStateText(sector);
        char* text = formatAllocated("%s\n%s\n\n%s", messageText(msgBootPartitionQuestion), state,
                                     messageText(msgDiskHeading));
        free(state);
        ui->openListChoice(messageText(msgBootPartitionListTitle), text, rows, true, false,
                           messageText(helpBootPartitionList));
        bool listCancelled = false;
        long row = ui->getListChoice(&listCancelled, nullptr);
        ui->closeListChoice();
        free(text);
        // Closing the list and a row outside the candidates both count as a cancel.
        if (listCancelled || row < 0 || (size_t)row >= candidates.getSize()) {
            free(sector);
            disk->releaseOrClose();
            disk->release(0);
            stopWithStatus(2);
        }
        chosen = (size_t)row;
        // An empty string when the type is not extended, so the confirm format still gets its
        // second string.
        const char* warning =
            isExtendedType(candidates[chosen].type) ? messageText(msgBootPartitionExtended) : "";
        char* question = formatAllocated(messageText(msgBootPartitionConfirm), rows[chosen], warning);
        bool confirmed =
            ui->askQuestion(messageText(msgConfirmationTitle), question, nullptr, false);
        free(question);
        if (!confirmed) {
            free(sector);
            disk->releaseOrClose();
            disk->release(0);
            stopWithStatus(2);
        }
    }

    markBootPartition(sector, candidates[chosen].number);
    if (!disk->writeSectorsAndNotify(0, 1, sector, nullptr)) {
        free(sector);
        stopReleasing(disk, true, messageText(msgBootParametersUnwritable));
    }
    free(sector);
    // The new table counts as written only once it is on the medium.
    char* failure = disk->complete();
    if (failure != nullptr)
        stopReleasing(disk, true, failure);
    disk->releaseOrClose();
    disk->release(0);
}
