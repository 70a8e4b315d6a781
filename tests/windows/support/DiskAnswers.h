// DiskAnswers.h -- the bytes a disk's control calls give back, built from
// the platform's own records, for the fake device calls to answer with.
#ifndef TARVELKIT_TESTS_WINDOWS_SUPPORT_DISK_ANSWERS_H
#define TARVELKIT_TESTS_WINDOWS_SUPPORT_DISK_ANSWERS_H

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <string>

// Copies the record's raw bytes, padding included, so a control answer has exactly the platform's
// layout and size.
template <class T>
std::string answerBytes(const T& record)
{
    return std::string((const char*)&record, sizeof(record));
}

inline DISK_GEOMETRY diskGeometry(int64_t cylinders, DWORD heads, DWORD sectors, DWORD bytes,
                                  MEDIA_TYPE media = FixedMedia)
{
    // Zeroing first leaves every field not set here, and any padding, at 0 in the answer bytes.
    DISK_GEOMETRY geometry;
    memset(&geometry, 0, sizeof(geometry));
    geometry.Cylinders.QuadPart = cylinders;
    geometry.MediaType = media;
    geometry.TracksPerCylinder = heads;
    geometry.SectorsPerTrack = sectors;
    geometry.BytesPerSector = bytes;
    return geometry;
}

// The extended geometry answer: the geometry, the disk size, a partition
// record and the detection record, whole.
inline std::string geometryExAnswer(const DISK_GEOMETRY& geometry, uint64_t diskSize,
                                    const DISK_DETECTION_INFO& detection)
{
    // The geometry fills the first 24 bytes and the 8-byte disk size sits at 24, so the partition
    // record starts at 32 and the detection record follows it; bytes not written stay 0.
    std::string bytes(32 + sizeof(DISK_PARTITION_INFO) + sizeof(DISK_DETECTION_INFO), '\0');
    memcpy(&bytes[0], &geometry, sizeof(geometry));
    memcpy(&bytes[24], &diskSize, 8);
    DISK_PARTITION_INFO partition;
    memset(&partition, 0, sizeof(partition));
    partition.SizeOfPartitionInfo = sizeof(partition);
    memcpy(&bytes[32], &partition, sizeof(partition));
    // The caller's copy is left untouched; only the copy placed in the answer gets its size field
    // filled in.
    DISK_DETECTION_INFO whole = detection;
    whole.SizeOfDetectInfo = sizeof(whole);
    memcpy(&bytes[32 + sizeof(partition)], &whole, sizeof(whole));
    return bytes;
}

// A detection record of the DetectInt13 kind with only its Int13 fields filled in; everything else
// is 0.
inline DISK_DETECTION_INFO biosDetection(DWORD maxCylinders, WORD sectors, WORD maxHeads)
{
    DISK_DETECTION_INFO detection;
    memset(&detection, 0, sizeof(detection));
    detection.DetectionType = DetectInt13;
    detection.Int13.MaxCylinders = maxCylinders;
    detection.Int13.SectorsPerTrack = sectors;
    detection.Int13.MaxHeads = maxHeads;
    return detection;
}

// A detection record of the DetectExInt13 kind with only its ExInt13 fields filled in; total is
// the sector count of the whole drive.
inline DISK_DETECTION_INFO extendedDetection(DWORD cylinders, DWORD heads, DWORD sectors, uint64_t total,
                                             WORD sectorSize)
{
    DISK_DETECTION_INFO detection;
    memset(&detection, 0, sizeof(detection));
    detection.DetectionType = DetectExInt13;
    detection.ExInt13.ExBufferSize = 26;
    detection.ExInt13.ExCylinders = cylinders;
    detection.ExInt13.ExHeads = heads;
    detection.ExInt13.ExSectorsPerTrack = sectors;
    detection.ExInt13.ExSectorsPerDrive = total;
    detection.ExInt13.ExSectorSize = sectorSize;
    return detection;
}

// An MBR-style partition answer whose offset and length are in bytes; the MBR fields and the other
// fields stay 0.
inline std::string partitionExAnswer(uint64_t startBytes, uint64_t lengthBytes)
{
    PARTITION_INFORMATION_EX partition;
    memset(&partition, 0, sizeof(partition));
    partition.PartitionStyle = PARTITION_STYLE_MBR;
    partition.StartingOffset.QuadPart = (LONGLONG)startBytes;
    partition.PartitionLength.QuadPart = (LONGLONG)lengthBytes;
    return answerBytes(partition);
}

// The device number answer for partition partition of disk disk, always of the disk device type.
inline std::string deviceNumberAnswer(DWORD disk, DWORD partition)
{
    STORAGE_DEVICE_NUMBER number;
    number.DeviceType = FILE_DEVICE_DISK;
    number.DeviceNumber = disk;
    number.PartitionNumber = partition;
    return answerBytes(number);
}

// An empty file of size bytes (sparse where the file system allows).
inline bool makeSizedFile(const std::string& path, uint64_t size)
{
    // CREATE_ALWAYS empties any file already at path, so the size reached is always size, whatever
    // was there before.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER end;
    end.QuadPart = (LONGLONG)size;
    // The size comes from moving the pointer to size and ending the file there; if either step
    // fails, the result is false, but the handle is still closed.
    bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return sized;
}

#endif
