// SupportDeviceSync.cpp -- the sync of a support's device and its text.
#include "imaging/supports/SupportDeviceSync.h"

#include <cerrno>
#include <cstdlib>

#include "foundation/RunStops.h"
#include "foundation/UserMessages.h"
#include "host/DeviceIO.h"
#include "host/SystemErrorText.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IoMessages.h"
#include "imaging/supports/SupportMessages.h"
#include "imaging/supports/Support_Bloc.h"

// The first of the support's own names that the host knows, or null.
static const char* ownHostName(const Support_Bloc& support)
{
    const StringArray& names = support.getNames();
    // Only the support's own names that are absolute host paths qualify; the first such name wins.
    for (size_t i = 0; i < names.getSize(); ++i)
        if (support.isOwnName(i) && isHostAbsolutePath(names[i]))
            return names[i];
    return nullptr;
}

static char* syncFailureText(const Support_Bloc& support, int code)
{
    // A code of 0 is replaced by EIO, so a failure reported without an errno still shows a cause.
    const char* cause = systemErrorText(code != 0 ? code : EIO);
    // For a code the system has no text for, a generic "unknown error" message is shown instead.
    if (cause == nullptr)
        cause = messageText(msgIoUnknownErrorCode);
    return formatErrorMessage(messageText(msgSupportSyncError), cause, ownHostName(support), false, 0);
}

char* syncSupportDevice(const Support_Bloc& support, DeviceHandle device)
{
    if (syncDeviceWrites(device))
        return nullptr;
    // errno is read right after the failed sync, before another call can overwrite it.
    return syncFailureText(support, errno);
}

void reportReleaseFailure(const Support_Bloc& support, int code)
{
    char* text = syncFailureText(support, code);
    showError(text);
    free(text);
    // Besides showing the text, this marks the whole run as failed, even though the release came
    // after the writes.
    noteLateWriteFailure();
}
