// ImageDisk.cpp -- disks over image files for the tests.
#include "support/ImageDisk.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/Partition.h"
#include "support/TestPaths.h"

// Cylinders hold 255*63 = 16065 sectors and are counted rounded up, capped at 1024. For example,
// 2097152 sectors give 131 cylinders, so lastCylinder is 130.
Disque::T_Geometry imageGeometry(uint64_t count, uint16_t sectorSize)
{
    Disque::T_Geometry geometry = {};
    geometry.lastHead = 254;
    geometry.sectorsPerTrack = 63;
    uint64_t cylinders = (count + 255 * 63 - 1) / (255 * 63);
    geometry.lastCylinder = (cylinders > 1024 ? 1024 : cylinders) - 1;
    geometry.diskSectorCount = count;
    geometry.bytesPerSector = sectorSize;
    geometry.accessKind = 0;
    return geometry;
}

Disque_Etendu* openImageDisk(const std::string& path, uint8_t diskNumber, uint64_t count)
{
    // From here on the descriptor belongs to the disk, which closes it, except on the failure path
    // below.
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status;
    if (fstat(fd, &status) != 0) {
        close(fd);
        return nullptr;
    }
    // The size is read in 512-byte sectors, and a partial last sector is dropped.
    if (count == 0)
        count = (uint64_t)status.st_size / 512;
    return new Disque_Etendu(diskNumber, 0, DeviceHandle{ fd, 0 }, imageGeometry(count));
}

std::string describePartitions(const Disque::T_PartitionList& partitions)
{
    std::string text;
    for (size_t i = 0; i < partitions.getSize(); ++i) {
        const Partition* p = partitions[i];
        char line[128];
        // A line reads, for example, "1 1.0 2048+4096 83;".
        snprintf(line, sizeof(line), "%u %u.%u %llu+%llu %x;", (unsigned)p->getNumber(),
                 (unsigned)p->getMainNumber(), (unsigned)p->getExtendedNumber(),
                 (unsigned long long)p->getFirstSector(), (unsigned long long)p->getSectorCount(),
                 (unsigned)p->getEntry().partitionType);
        text += line;
    }
    return text;
}

std::string describeSectors(const Disque::T_SectorList& sectors)
{
    std::string text;
    for (size_t i = 0; i < sectors.getSize(); ++i)
        text += (i ? " " : "") + std::to_string(sectors[i]);
    return text;
}

int craftImage(const std::string& command, const std::string& image)
{
    // The script path and the image are single-quoted. command goes in unquoted, so it can carry
    // several arguments.
    return runCommand(std::string("python3 '") + sourceDirectory() +
                      "/tests/imaging/supports/partition_images.py' " + command + " '" + image +
                      "'");
}
