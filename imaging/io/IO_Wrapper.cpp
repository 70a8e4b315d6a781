// IO_Wrapper.cpp -- the mount table's state, its error reporting, the host
// driver and the mounts.
#include "imaging/io/IO_Wrapper.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/HostPaths.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoMessages.h"

IO_Driver* IO_Wrapper::lastDriver;
uint32_t IO_Wrapper::nextMountNumber;
IO_Driver* IO_Wrapper::hostDriver;
IO_Driver* IO_Wrapper::currentDriver;
int IO_Wrapper::wrapperError;
IO_Wrapper::ModificationHook IO_Wrapper::modificationHook;

IO_Wrapper::T_MountTable& IO_Wrapper::mountTable()
{
    // The table lives on the heap and is never deleted, so code running at exit still finds it
    // after static destructors have run.
    static T_MountTable* table = new T_MountTable();
    return *table;
}

void IO_Wrapper::clearError()
{
    lastDriver = nullptr;
    wrapperError = kWrapperNoError;
}

void IO_Wrapper::setError(int code)
{
    lastDriver = nullptr;
    wrapperError = code;
}

int IO_Wrapper::getErrorCode()
{
    return lastDriver != nullptr ? lastDriver->errorCode : wrapperError;
}

const char* IO_Wrapper::getErrorText()
{
    if (lastDriver != nullptr)
        return lastDriver->getErrorText();
    // The range check comes before the enum arithmetic below. Example: code 9 gives
    // msgWrapperNoError + 9, while 10 or −1 falls back to the unknown-code text.
    if (wrapperError < 0 || wrapperError >= kWrapperErrorCount)
        return messageText(msgIoUnknownErrorCode);
    const char* hostText = hostErrorText(wrapperError);
    if (hostText != nullptr)
        return hostText;
    return messageText((IoMessage)(msgWrapperNoError + wrapperError));
}

char* IO_Wrapper::formatError(const char* format)
{
    if (lastDriver != nullptr)
        return lastDriver->formatError(format);
    // With no error, null is passed instead of a text.
    return formatWithErrorText(format, wrapperError != kWrapperNoError ? getErrorText() : nullptr);
}

char* IO_Wrapper::formatErrorMessage(const char* format, const char* name, bool newLine,
                                     unsigned width)
{
    if (lastDriver != nullptr)
        return lastDriver->formatErrorMessage(format, name, newLine, width);
    const char* text = wrapperError != kWrapperNoError ? getErrorText()
                                                        : messageText(msgIoUnknownErrorCode);
    return ::formatErrorMessage(format, text, name, newLine, width);
}

void IO_Wrapper::setHostDriver(IO_Driver* driver)
{
    clearError();
    // Only the first non-null driver is kept, and later calls leave it unchanged. The acquire is
    // the table's own use that clearHostDriver gives back.
    if (hostDriver == nullptr && driver != nullptr)
        hostDriver = driver->acquire();
}

IO_Driver* IO_Wrapper::getHostDriver()
{
    return hostDriver;
}

void IO_Wrapper::clearHostDriver()
{
    clearError();
    // The static is cleared before release, so if the release deletes the driver, forgetDriver and
    // later calls already see null.
    if (currentDriver != nullptr && currentDriver == hostDriver)
        currentDriver = nullptr;
    IO_Driver* driver = hostDriver;
    hostDriver = nullptr;
    if (driver != nullptr)
        driver->release();
}

// Clears pointers only and gives back no use; the caller is deleting the driver.
void IO_Wrapper::forgetDriver(IO_Driver* driver)
{
    if (driver == nullptr)
        return;
    if (lastDriver == driver)
        lastDriver = nullptr;
    if (currentDriver == driver)
        currentDriver = nullptr;
    if (hostDriver == driver)
        hostDriver = nullptr;
}

size_t IO_Wrapper::findMount(IO_Driver* driver)
{
    clearError();
    T_MountTable& table = mountTable();
    for (size_t i = 0; i < table.getSize(); ++i)
        if (table[i].driver == driver)
            return i;
    // On a miss the size doubles as "absent" together with error 2, which is why callers compare
    // the index against getSize.
    setError(kWrapperNotMounted);
    return table.getSize();
}

uint32_t IO_Wrapper::getMountValue(IO_Driver* driver)
{
    // A miss leaves findMount's error 2 set for the caller to report.
    size_t index = findMount(driver);
    if (index >= mountTable().getSize())
        return kNotMounted;
    return mountTable()[index].mountNumber;
}

IO_Driver* IO_Wrapper::findMountedDriver(uint32_t mountNumber)
{
    // "Not mounted" is never a number to look for.
    if (mountNumber == kNotMounted)
        return nullptr;
    T_MountTable& table = mountTable();
    for (size_t i = 0; i < table.getSize(); ++i)
        if (table[i].mountNumber == mountNumber)
            return table[i].driver;
    return nullptr;
}

IO_Driver* IO_Wrapper::getMountedDriver(uint32_t mountNumber)
{
    clearError();
    IO_Driver* driver = findMountedDriver(mountNumber);
    if (driver == nullptr)
        setError(kWrapperNoDrive);
    return driver;
}

size_t IO_Wrapper::getMountCount()
{
    return mountTable().getSize();
}

// A null driver is refused with error 7 before any lookup.
uint32_t IO_Wrapper::mount(IO_Driver* driver, bool ignoreOwnIdentity)
{
    if (driver == nullptr) {
        setError(kWrapperInvalidArgument);
        return kNotMounted;
    }
    size_t index = findMount(driver);
    // An already mounted driver gets its existing number back, and no second use is taken.
    if (index < mountTable().getSize()) {
        clearError();
        return mountTable()[index].mountNumber;
    }
    // Ordinary numbers stop below kSpecialMount, so they never collide with the special mount or
    // with kNotMounted.
    if (nextMountNumber >= kSpecialMount) {
        setError(kWrapperMountNumbersUsed);
        return kNotMounted;
    }
    // Asked whatever ignoreOwnIdentity says: a support that a stream
    // writes is never mounted.
    Support_Bloc* support = supportOf(driver);
    // isSupportBusy has already set its own error (6, 8 or 5), and that error is left in place for
    // the caller.
    if (support != nullptr && isSupportBusy(support, ignoreOwnIdentity))
        return kNotMounted;
    uint32_t number = nextMountNumber;
    T_MountList entry = { driver->acquire(), number };
    mountTable().add(entry);
    tellMountName(driver, number, true);
    // The counter moves only after a successful mount, so a refused mount wastes no number.
    ++nextMountNumber;
    clearError();
    return number;
}

char* IO_Wrapper::mountAs(IO_Driver* driver, uint32_t mountNumber)
{
    char* message = nullptr;
    // A null driver is not an error here: null comes back with the error cleared.
    if (driver == nullptr) {
        clearError();
        return nullptr;
    }
    size_t index = findMount(driver);
    if (index < mountTable().getSize()) {
        uint32_t current = mountTable()[index].mountNumber;
        // Already mounted as the same number counts as success. Under another number, the message
        // names both mount paths.
        if (current != mountNumber) {
            char* wanted = makeMountPath(mountNumber);
            char* held = makeMountPath(current);
            message = formatAllocated(messageText(msgWrapperAlreadyMountedAs), wanted, held);
            free(wanted);
            free(held);
        }
        clearError();
        return message;
    }

    char* path = makeMountPath(mountNumber);
    char* format = formatAllocated(messageText(msgWrapperCannotMountOn), path);
    free(path);
    Support_Bloc* support = supportOf(driver);
    // The requested number is refused if it is reserved or already taken, and the message then
    // says that mount numbers are used.
    if (mountNumber == kSpecialMount || mountNumber == kNotMounted
        || findMountedDriver(mountNumber) != nullptr) {
        message = ::formatErrorMessage(format, messageText(msgWrapperMountNumbersUsed), nullptr,
                                       true, 0);
    } else if (support != nullptr && isSupportBusy(support, false)) {
        // This unqualified call is the wrapper's own formatErrorMessage, so the message carries
        // the error that isSupportBusy just set.
        message = formatErrorMessage(format, nullptr, true, 0);
    } else {
        T_MountList entry = { driver->acquire(), mountNumber };
        mountTable().add(entry);
        tellMountName(driver, mountNumber, true);
        // Example: with nextMountNumber 3, mountAs(d, 5) raises it to 6 so that mount() never
        // hands out 5 again; mountAs(d, 2) leaves it at 3.
        if (nextMountNumber <= mountNumber)
            nextMountNumber = mountNumber + 1;
    }
    free(format);
    // Every outcome clears the error: success or failure is reported only through the returned
    // message.
    clearError();
    return message;
}

bool IO_Wrapper::unmount(IO_Driver* driver, char** message)
{
    clearError();
    if (message != nullptr)
        *message = nullptr;
    // The current driver is dropped even when the driver turns out not to be mounted.
    if (driver != nullptr && driver == currentDriver)
        currentDriver = nullptr;
    size_t index = findMount(driver);
    if (index >= mountTable().getSize()) {
        if (message != nullptr)
            *message = duplicateString(getErrorText());
        return false;
    }
    uint32_t number = mountTable()[index].mountNumber;
    // The entry is removed before the flush, so the driver leaves the table whether or not the
    // write-back succeeds.
    mountTable().remove(index);

    bool flushed = driver->flush();
    if (!flushed && message != nullptr) {
        char* path = makeMountPath(number);
        char* format = formatAllocated(messageText(msgWrapperUpdateFailed), path);
        *message = driver->formatError(format);
        free(format);
        free(path);
    }
    // The support keeps its mount name: the number is never given again.
    driver->release();
    return flushed;
}

void IO_Wrapper::mountSpecial(IO_Driver* driver)
{
    // Mounts only a driver that is not mounted yet, and only while the special slot is free.
    if (driver != nullptr && findMount(driver) >= mountTable().getSize()
        && findMountedDriver(kSpecialMount) == nullptr) {
        T_MountList entry = { driver->acquire(), kSpecialMount };
        mountTable().add(entry);
        tellMountName(driver, kSpecialMount, true);
    }
    clearError();
}

void IO_Wrapper::unmountSpecial(IO_Driver* driver)
{
    size_t index = findMount(driver);
    // Only the special entry is removed here; an ordinary mount of the same driver is left alone.
    if (index < mountTable().getSize() && mountTable()[index].mountNumber == kSpecialMount) {
        if (currentDriver == driver)
            currentDriver = nullptr;
        mountTable().remove(index);
        // Unlike unmount, the mount name is taken off the support, because the special number is
        // reused.
        tellMountName(driver, kSpecialMount, false);
        driver->release();
    }
    clearError();
}

StringArray IO_Wrapper::listRoots()
{
    StringArray roots;
    // The host's directories come first and only while a host driver is recorded; the mount paths
    // follow in table order.
    if (hostDriver != nullptr)
        hostPaths()->listMountDirectories(roots);
    T_MountTable& table = mountTable();
    for (size_t i = 0; i < table.getSize(); ++i) {
        char* path = makeMountPath(table[i].mountNumber);
        roots.add(path);
        free(path);
    }
    return roots;
}

void IO_Wrapper::setModificationHook(ModificationHook hook)
{
    modificationHook = hook;
}

void IO_Wrapper::notifyModification()
{
    // With no hook set, a modification is simply not reported.
    if (modificationHook != nullptr)
        modificationHook();
}
