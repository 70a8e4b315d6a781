// The partition tables of a disk: the MBR with its extended chains, the GPT
// it protects (headers, entry arrays, backup), and the consistency rules.
// Input: the disk's sector count (4 bytes, little-endian), then its first
// sectors; the rest of the disk reads as zeros. The disk lies in a memory
// file, never on a device.
#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "imaging/supports/Disque_Etendu.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/supports/Partition.h"
#include "support/FakeDeviceCalls.h"
#include "support/ImageDisk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool listsInstalled = false;
    if (!listsInstalled) {
        installFakeDiskLists();
        listsInstalled = true;
    }
    if (size < 4 + 512 || size > 1024 * 1024)
        return 0;
    uint32_t sectors;
    memcpy(&sectors, data, 4);
    uint64_t given = (size - 4) / 512;
    // At least the sectors given, at most 1 TiB: the memory file is sparse.
    uint64_t count = sectors < given ? given : sectors;
    if (count > (uint64_t(1) << 31))
        count = uint64_t(1) << 31;
    int fd = memfd_create("disk", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (ftruncate(fd, off_t(count * 512)) != 0 ||
        pwrite(fd, data + 4, given * 512, 0) != ssize_t(given * 512)) {
        close(fd);
        return 0;
    }
    // Disk numbers from 1 on are free for disks over files; the disk closes
    // the descriptor.
    Disque_Etendu* disk = new Disque_Etendu(200, 0, DeviceHandle{ fd, 0 }, imageGeometry(count));
    for (bool growth : { false, true }) {
        bool validMbr = false, validTable = false, isGpt = false;
        Disque::T_SectorList tableSectors;
        Disque::T_PartitionList partitions =
            disk->readPartitionTable(&validMbr, &validTable, &isGpt, &tableSectors, growth);
        for (size_t i = 0; i < partitions.getSize(); ++i) {
            char* text = partitions[i]->getText(kTextListTitle);
            free(text);
        }
        releasePartitions(&partitions);
    }
    uint32_t signature;
    disk->readMbrSignature(&signature);
    uint8_t guid[16];
    disk->readGptDiskGuid(guid);
    disk->release(0);
    return 0;
}
