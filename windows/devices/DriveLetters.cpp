// DriveLetters.cpp -- drive letters through GetDriveTypeA, the free-space
// calls and, on Windows 9x, the DOS logical drive map.
#include "windows/devices/DriveLetters.h"

#include <windows.h>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "foundation/Allocation.h"
#include "foundation/StringArray.h"
#include "windows/devices/DosDriveMap.h"
#include "windows/devices/SystemVersions.h"
#include "windows/devices/HostDeviceCalls.h"

// The letters run from 'A' to 'A'+31, matching the 32 bits of GetLogicalDrives and the DOS drive
// numbers 1 to 32.
const unsigned driveLetterCount = 32;

static char upperLetter(char letter) { return (char)toupper((unsigned char)letter); }

static bool inRange(char letter)
{
    // Callers upper-case the letter first. The unsigned subtraction then keeps only the 32
    // characters from 'A' on.
    return letter >= 'A' && (unsigned)(letter - 'A') < driveLetterCount;
}

// The drive number DOS gives the letter: 1 for A:.
static unsigned driveNumber(char letter) { return (unsigned)(letter - 'A') + 1; }

struct T_DriveRoot
{
    char text[4];
};

static T_DriveRoot driveRoot(char letter)
{
    T_DriveRoot root;
    // This builds a root such as "C:\", which is three characters and the terminator, so text
    // needs 4.
    snprintf(root.text, sizeof(root.text), "%c:%c", letter, '\\');
    return root;
}

static UINT driveType(char letter) { return GetDriveTypeA(driveRoot(letter).text); }

bool isCdromDrive(char letter)
{
    letter = upperLetter(letter);
    return inRange(letter) && driveType(letter) == DRIVE_CDROM;
}

// The active drive number DOS reports for the letter's physical drive, 0
// when it has one letter only; false when the call fails.
static bool activeDriveNumber(char letter, unsigned* active)
{
    return getLogicalDriveMap(driveNumber(letter), active);
}

bool isAliasDriveLetter(char letter)
{
    letter = upperLetter(letter);
    if (isWindowsNT())
        return false;
    unsigned active = 0;
    // An active number of 0 (one letter only) or a failed call gives no answer and ends with
    // ENODEV. With A: active (1), B: (2) is an alias.
    if (inRange(letter) && activeDriveNumber(letter, &active) && active >= 1 && active <= 32) {
        errno = 0;
        return active != driveNumber(letter);
    }
    errno = ENODEV;
    return false;
}

void activateDriveLetter(char letter)
{
    letter = upperLetter(letter);
    if (isWindowsNT() || !inRange(letter))
        return;
    unsigned number = driveNumber(letter);
    unsigned active = 0;
    // Only a letter numbered below the active one is moved. A: (1) with B: (2) active goes on,
    // while B: with A: active returns at once.
    if (!activeDriveNumber(letter, &active) || active < 1 || active > 32 || number >= active)
        return;
    // Each round asks DOS to move the drive's active letter, then reads
    // where it went; DOS may need several rounds, and refuses some.
    for (int round = 0; round < 32; ++round) {
        if (!setLogicalDriveMap(number))
            return;
        // The loop stops once the active number reaches the letter's or goes below it, and on any
        // failed call or out-of-range answer. The round count ends the loop if DOS never moves.
        if (!activeDriveNumber(letter, &active) || active == 0 || active > 32 || active <= number)
            return;
    }
}

bool probeDriveLetter(char letter, bool* removable)
{
    letter = upperLetter(letter);
    *removable = false;
    // Activating first lets the alias test below find the letter active wherever DOS allowed the
    // switch.
    activateDriveLetter(letter);
    if (isCdromDrive(letter)) {
        *removable = true;
        errno = 0;
        return true;
    }
    if (!inRange(letter) || isAliasDriveLetter(letter))
        return false;
    UINT type = driveType(letter);
    if (type == DRIVE_CDROM || type == DRIVE_REMOVABLE)
        *removable = true;
    // DRIVE_UNKNOWN and DRIVE_NO_ROOT_DIR fall below DRIVE_REMOVABLE and count as no drive. Fixed,
    // remote, CD-ROM and RAM disks pass.
    if (type >= DRIVE_REMOVABLE) {
        errno = 0;
        return true;
    }
    errno = ENOENT;
    return false;
}

bool driveLetterExists(char letter)
{
    letter = upperLetter(letter);
    bool removable = false;
    if (probeDriveLetter(letter, &removable))
        return true;
    if (!inRange(letter) || isAliasDriveLetter(letter))
        return false;
    if (driveType(letter) >= DRIVE_REMOVABLE) {
        errno = 0;
        return true;
    }
    errno = ENOENT;
    return false;
}

struct T_ClusterSpace
{
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
};

static bool clusterSpace(char letter, T_ClusterSpace* space)
{
    *space = T_ClusterSpace();
    // The structure is zeroed first, so a failed call leaves every count at 0.
    return GetDiskFreeSpaceA(driveRoot(upperLetter(letter)).text, &space->sectorsPerCluster,
                             &space->bytesPerSector, &space->freeClusters, &space->totalClusters) != 0;
}

static uint64_t clusterBytes(const T_ClusterSpace& space)
{
    // The product is taken in 64 bits. For example, 64 sectors of 512 bytes give 32768 bytes per
    // cluster, and 32768 times 65535 clusters already exceeds 32 bits in driveBytes.
    return (uint64_t)space.sectorsPerCluster * space.bytesPerSector;
}

// Free (wantFree) or total bytes: the byte counts where the system gives
// them, else the cluster counts multiplied out.
static bool driveBytes(char letter, bool wantFree, uint64_t* bytes)
{
    uint64_t freeToCaller = 0, total = 0, unused = 0;
    // GetDiskFreeSpaceExA is tried first through the installed calls, which tests may replace. The
    // bytes free to the caller, not all free bytes, are reported as free.
    if (currentHostDeviceCalls()->diskFreeSpaceEx(driveRoot(upperLetter(letter)).text, &freeToCaller, &total,
                                                  &unused)) {
        *bytes = wantFree ? freeToCaller : total;
        return true;
    }
    // This path is taken where the Ex call is missing or fails, so the size comes from cluster
    // counts and may be coarser.
    T_ClusterSpace space;
    if (!clusterSpace(letter, &space))
        return false;
    *bytes = clusterBytes(space) * (wantFree ? space.freeClusters : space.totalClusters);
    return true;
}

bool driveFreeBytes(char letter, uint64_t* bytes) { return driveBytes(letter, true, bytes); }

bool driveTotalBytes(char letter, uint64_t* bytes) { return driveBytes(letter, false, bytes); }

uint64_t driveClusterCount(char letter)
{
    T_ClusterSpace space;
    return clusterSpace(letter, &space) ? space.totalClusters : 0;
}

uint32_t driveClusterBytes(char letter)
{
    T_ClusterSpace space;
    return clusterSpace(letter, &space) ? (uint32_t)clusterBytes(space) : 0;
}

char* driveVolumeLabel(char letter)
{
    char label[256] = "";
    char filesystem[64] = "";
    if (!GetVolumeInformationA(driveRoot(upperLetter(letter)).text, label, sizeof(label), nullptr, nullptr,
                               nullptr, filesystem, sizeof(filesystem))
        || label[0] == '\0')
        return nullptr;
    // The caller owns the copy. An empty label returns null, the same as a failure.
    return duplicateString(label);
}

void listMountDirectories(StringArray& directories)
{
    // Bit 0 stands for A:, so a mask of 0x0D appends "A:", "C:" and "D:".
    DWORD drives = GetLogicalDrives();
    for (unsigned bit = 0; bit < driveLetterCount; ++bit) {
        if ((drives & ((DWORD)1 << bit)) == 0)
            continue;
        char name[3] = { (char)('A' + bit), ':', '\0' };
        directories.add(name);
    }
}
