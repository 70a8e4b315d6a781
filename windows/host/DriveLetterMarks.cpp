// DriveLetterMarks.cpp -- the 32 drive-letter marks of the run.
#include "windows/host/DriveLetterMarks.h"

#include <cstdlib>

#include "foundation/StringArray.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/supports/Support_Bloc.h"

static DriveLetterMark marks[kDriveLetterMarkCount];

void clearDriveLetterMarks()
{
    for (unsigned i = 0; i < kDriveLetterMarkCount; ++i)
        marks[i] = kDriveNotMarked;
}

int driveLetterIndex(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[1] != ':')
        return -1;
    unsigned char letter = (unsigned char)name[0];
    if (letter >= 'a' && letter <= 'z')
        letter = (unsigned char)(letter - 'a' + 'A');
    if (letter < 'A' || letter >= 'A' + kDriveLetterMarkCount)
        return -1;
    return letter - 'A';
}

DriveLetterMark driveLetterMark(int index)
{
    if (index < 0 || index >= (int)kDriveLetterMarkCount)
        return kDriveNotMarked;
    return marks[index];
}

void markDriveLetter(int index, DriveLetterMark mark)
{
    if (index < 0 || index >= (int)kDriveLetterMarkCount)
        return;
    // A host change is refused on a letter a support change holds, so a
    // lower mark never comes after a higher one; keeping the higher one
    // makes that hold whatever the caller.
    if (marks[index] < mark)
        marks[index] = mark;
}

void markSupportDriveLetters(const Support_Bloc* support, DriveLetterMark mark)
{
    if (support == nullptr)
        return;
    const StringArray& names = support->getNames();
    for (size_t i = 0; i < names.getSize(); ++i)
        markDriveLetter(driveLetterIndex(names[i]), mark);
}

bool isAnyDriveLetterMarked(DriveLetterMark mark)
{
    for (unsigned i = 0; i < kDriveLetterMarkCount; ++i)
        if (marks[i] == mark)
            return true;
    return false;
}

char currentDriveLetterOf(IO_Driver* host)
{
    char letter = 'A';
    char* directory = host != nullptr ? host->getCurrentDirectory() : nullptr;
    if (directory != nullptr && directory[0] >= 'A' && directory[0] <= '`' && directory[1] == ':')
        letter = directory[0];
    free(directory);
    return letter;
}
