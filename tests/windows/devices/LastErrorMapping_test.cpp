// The one table from the system's last errors to errno values.
#include "windows/devices/LastErrorMapping.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <cerrno>

// The default -7 matches no errno in the table, so a code missing from the table shows up as -7
// instead of passing by chance.
TEST(LastErrorMapping, EachLastErrorGivesItsErrno)
{
    const struct {
        DWORD lastError;
        // Codes that share an errno are listed together; code 0 gives 0, not the default.
        int errnoValue;
    } rows[] = {
        { 0, 0 },
        { 1, ENOSYS }, { 50, ENOSYS }, { 120, ENOSYS },
        { 2, ENOENT }, { 3, ENOENT }, { 110, ENOENT }, { 161, ENOENT },
        { 4, EMFILE },
        { 5, EACCES }, { 12, EACCES },
        { 6, EBADF }, { 9, EBADF }, { 13, EBADF },
        { 8, ENOMEM }, { 14, ENOMEM },
        { 15, ENODEV }, { 20, ENODEV }, { 55, ENODEV },
        { 19, EROFS },
        { 21, EAGAIN },
        { 25, ESPIPE }, { 27, ESPIPE }, { 131, ESPIPE }, { 132, ESPIPE },
        { 29, EIO }, { 30, EIO }, { 31, EIO },
        { 32, EBUSY }, { 33, EBUSY }, { 148, EBUSY }, { 170, EBUSY },
        { 39, ENOSPC }, { 112, ENOSPC },
        { 80, EEXIST }, { 183, EEXIST },
        { 109, EPIPE },
        { 145, ENOTEMPTY },
        { 153, E2BIG },
        { 160, EDOM },
        { 191, ENOEXEC }, { 192, ENOEXEC }, { 193, ENOEXEC },
        { 206, ENAMETOOLONG },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lastError);
        EXPECT_EQ(errnoFromError(row.lastError, -7), row.errnoValue);
        // errnoFromLastError reads the code set here, so it must give the same errno as
        // errnoFromError.
        SetLastError(row.lastError);
        EXPECT_EQ(errnoFromLastError(-7), row.errnoValue);
    }
    // The C runtime's own numbers, which the table's texts are keyed by.
    const int numbers[][2] = {
        { ENOENT, 2 }, { EIO, 5 }, { E2BIG, 7 }, { ENOEXEC, 8 }, { EBADF, 9 }, { EAGAIN, 11 },
        { ENOMEM, 12 }, { EACCES, 13 }, { EBUSY, 16 }, { EEXIST, 17 }, { ENODEV, 19 },
        { ENOTDIR, 20 }, { EINVAL, 22 }, { EMFILE, 24 }, { EFBIG, 27 }, { ENOSPC, 28 },
        { ESPIPE, 29 }, { EROFS, 30 }, { EPIPE, 32 }, { EDOM, 33 }, { ENAMETOOLONG, 38 },
        { ENOSYS, 40 }, { ENOTEMPTY, 41 },
    };
    // These pin the C runtime's numbers; on a runtime with other values, the failure shows here.
    for (const auto& n : numbers)
        EXPECT_EQ(n[0], n[1]);
}

TEST(LastErrorMapping, AnUnknownErrorGivesTheCallersDefault)
{
    // Codes absent from the table, up to 0xFFFFFFFF, return whichever default is passed, ENOENT or
    // EIO.
    for (DWORD unknown : { 7ul, 87ul, 1450ul, 0xFFFFFFFFul }) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(errnoFromError(unknown, ENOENT), ENOENT);
        EXPECT_EQ(errnoFromError(unknown, EIO), EIO);
    }
}
