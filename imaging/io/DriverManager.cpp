// DriverManager.cpp -- the driver types, the driver list with its use
// counts, the driver of a support and the final write-back.
#include "imaging/io/DriverManager.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/ExitFunctions.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IoMessages.h"

DriverManager::T_DriverList& DriverManager::driverList()
{
    static T_DriverList* list = new T_DriverList();
    return *list;
}

DriverManager::T_DriverType& DriverManager::driverType(int kind)
{
    // Static storage starts zeroed, so a kind no module registered has three null callbacks. There
    // is no bound check here: every caller checks kind against kDriverKindCount first.
    static T_DriverType types[kDriverKindCount];
    return types[kind];
}

void DriverManager::install()
{
    registerExitFunction(exitFunction);
}

void DriverManager::registerDriverType(int kind, const T_DriverType& type)
{
    if (kind >= 0 && kind < kDriverKindCount)
        driverType(kind) = type;
}

int DriverManager::getDetectionSectorCount(int kind, int sectorSize)
{
    // A zero sectorSize answers 0 without reaching the callback, as does a kind with no callback.
    if (kind < 0 || kind >= kDriverKindCount || sectorSize == 0
        || driverType(kind).getDetectionSectorCount == nullptr)
        return 0;
    return driverType(kind).getDetectionSectorCount(sectorSize);
}

bool DriverManager::readBootParameters(int kind, const uint8_t* bytes, uint64_t byteCount,
                                       uint64_t supportByteCount, uint16_t* bytesPerSector,
                                       uint32_t* sectorsPerTrack, uint32_t* heads,
                                       uint8_t* mediaByte, uint8_t* driveNumber,
                                       uint32_t* hiddenSectors, uint8_t* partitionType)
{
    if (kind < 0 || kind >= kDriverKindCount || driverType(kind).readBootParameters == nullptr)
        return false;
    return driverType(kind).readBootParameters(bytes, byteCount, supportByteCount, bytesPerSector,
                                               sectorsPerTrack, heads, mediaByte, driveNumber,
                                               hiddenSectors, partitionType);
}

IO_Driver* DriverManager::getHostDriver()
{
    T_DriverList& list = driverList();
    // Only the first host entry is tried. If its acquire answers null, the search stops and a new
    // host driver is made from the type instead.
    for (size_t i = 0; i < list.getSize(); ++i)
        if (list[i].driver->kind == kDriverHost) {
            IO_Driver* host = list[i].driver->acquire();
            if (host != nullptr)
                return host;
            break;
        }
    // The host creator is called with no support and no failure flag, so it cannot report failure
    // except by answering null.
    return callCreator(kDriverHost, nullptr, nullptr, nullptr);
}

IO_Driver* DriverManager::callCreator(int kind, Support_Bloc* support, bool* failed,
                                      IO_DriverCreateParam* param)
{
    if (kind < 0 || kind >= kDriverKindCount)
        return nullptr;
    CreateCallback create = driverType(kind).create;
    return create != nullptr ? create(support, failed, param) : nullptr;
}

void DriverManager::registerDriver(IO_Driver* driver)
{
    // The single use recorded here is the one the new driver's creator hands to its caller.
    T_ListeDriver entry = { driver, 1 };
    driverList().add(entry);
}

size_t DriverManager::findDriver(IO_Driver* driver)
{
    T_DriverList& list = driverList();
    for (size_t i = 0; i < list.getSize(); ++i)
        if (list[i].driver == driver)
            return i;
    // The list's size is the "absent" answer; every caller tests index < size before indexing.
    return list.getSize();
}

size_t DriverManager::findDriverOfSupport(Support_Bloc* support)
{
    T_DriverList& list = driverList();
    // A null support is never matched. Without this guard, a driver whose supportOf answers null,
    // such as one with no support, would be taken as the support's driver.
    if (support != nullptr)
        for (size_t i = 0; i < list.getSize(); ++i)
            if (supportOf(list[i].driver) == support)
                return i;
    return list.getSize();
}

void DriverManager::acquire(IO_Driver* driver)
{
    size_t index = findDriver(driver);
    if (index < driverList().getSize())
        ++driverList()[index].uses;
}

bool DriverManager::release(IO_Driver* driver)
{
    if (driver == nullptr)
        return true;
    T_DriverList& list = driverList();
    size_t index = findDriver(driver);
    if (index < list.getSize()) {
        // A listed driver with uses left stays alive: with 2 uses, release brings it to 1 and
        // answers false.
        if (--list[index].uses > 0)
            return false;
        // Out of the list before its destructor runs, which may look the
        // list over again.
        list.remove(index);
    }
    // IO_Wrapper is told about the driver before the object is deleted. A driver already taken out
    // of the list, as flushAllDrivers does, reaches here at once.
    IO_Wrapper::forgetDriver(driver);
    delete driver;
    return true;
}

size_t DriverManager::getDriverCount()
{
    return driverList().getSize();
}

DriverManager::T_ListeDriver DriverManager::getEntry(size_t index)
{
    return driverList()[index];
}

bool DriverManager::hasCapability(IO_Driver* driver, bool needFullSupport)
{
    // Any one bit of the wanted capability is enough; full support asks a different bit than
    // reading does.
    unsigned wanted = needFullSupport ? kCapFullSupport : kCapRead;
    return (driver->getCapabilities() & wanted) != 0;
}

IO_Driver* DriverManager::getDriver(int kind, Support_Bloc* support, bool needFullSupport,
                                    char** error, IO_DriverCreateParam* param)
{
    if (error != nullptr)
        *error = nullptr;
    // An existing driver on the support wins over making a new one. One of another kind is refused
    // with msgDriverOtherKindExists, and one of the same kind lacking the capability is refused
    // with msgDriverOptionNotSupported.
    size_t index = findDriverOfSupport(support);
    if (index < driverList().getSize()) {
        IO_Driver* existing = driverList()[index].driver;
        IoMessage refusal = msgDriverOtherKindExists;
        if (existing->kind == kind) {
            if (hasCapability(existing, needFullSupport))
                return existing->acquire();
            refusal = msgDriverOptionNotSupported;
        }
        if (error != nullptr)
            *error = duplicateString(messageText(refusal));
        return nullptr;
    }

    // An unknown kind or a kind with no creator answers null and leaves *error null.
    if (kind < 0 || kind >= kDriverKindCount || driverType(kind).create == nullptr)
        return nullptr;
    bool failed = false;
    IO_Driver* driver = callCreator(kind, support, &failed, param);
    // On failure, the error text comes from the half-built driver when there is one. That object
    // is then released, giving back the one use it was created with.
    if (failed) {
        if (error != nullptr)
            *error = driver != nullptr ? driver->formatError("%s")
                                       : duplicateString(messageText(msgDriverOptionNotSupported));
        if (driver != nullptr)
            driver->release();
        return nullptr;
    }
    if (driver == nullptr || !hasCapability(driver, needFullSupport)) {
        if (error != nullptr)
            *error = duplicateString(messageText(msgDriverOptionNotSupported));
        if (driver != nullptr)
            driver->release();
        return nullptr;
    }
    return driver;
}

IO_Driver* DriverManager::findDriverForSupport(Support_Bloc* support, bool needFullSupport,
                                               IO_DriverCreateParam* param)
{
    size_t index = findDriverOfSupport(support);
    if (index < driverList().getSize()) {
        IO_Driver* existing = driverList()[index].driver;
        // An existing driver is answered whatever its kind; only the capability is checked.
        return hasCapability(existing, needFullSupport) ? existing->acquire() : nullptr;
    }
    if (support == nullptr || !openForDetection(support))
        return nullptr;

    // FAT32 before FAT16 and FAT12, whose boot sectors it could pass for.
    static const int kOrder[] = { kDriverFat32, kDriverNtfs, kDriverExt2, kDriverFat16,
                                  kDriverFat12 };
    IO_Driver* result = nullptr;
    // Kinds with no creator, a failure or a null driver move on to the next kind. The first driver
    // built ends the loop even when it lacks the capability. For example, if FAT32 fails and NTFS
    // builds a read-only driver while full support is asked, the answer is null and FAT16 is never
    // tried.
    for (int kind : kOrder) {
        if (driverType(kind).create == nullptr)
            continue;
        bool failed = false;
        IO_Driver* driver = callCreator(kind, support, &failed, param);
        if (failed) {
            if (driver != nullptr)
                driver->release();
            continue;
        }
        if (driver == nullptr)
            continue;
        // The first kind that recognises the support decides.
        if (hasCapability(driver, needFullSupport))
            result = driver;
        else
            driver->release();
        break;
    }
    // A kept driver holds its own use of the support.
    endDetection(support);
    return result;
}

// Each pass takes one thing away, so the loop ends: the driver with the
// fewest uses or the support with fewer uses still. The host driver waits
// for every other driver and every support, since unmounting and writing
// back the others may still reach host files.
bool DriverManager::flushAllDrivers(ErrorCallback callback)
{
    IO_Wrapper::setModificationHook(nullptr);
    bool result = true;
    for (;;) {
        T_DriverList& list = driverList();
        size_t chosen = list.getSize();
        // The first pass looks at non-host drivers only; the host entry is considered only when no
        // other driver is listed. With <=, ties go to the later entry: uses 2, 1, 1 choose index
        // 2.
        for (int hostPass = 0; hostPass < 2 && chosen == list.getSize(); ++hostPass)
            for (size_t i = 0; i < list.getSize(); ++i) {
                bool host = list[i].driver->kind == kDriverHost;
                if (host != (hostPass == 1))
                    continue;
                if (chosen == list.getSize() || list[i].uses <= list[chosen].uses)
                    chosen = i;
            }
        size_t supportIndex = 0;
        int supportUses = 0;
        bool haveSupport = pickSupport(&supportIndex, &supportUses);
        if (chosen == list.getSize() && !haveSupport)
            break;

        // A support is released first only when it has strictly fewer uses than the chosen driver;
        // on a tie the driver goes first.
        if (haveSupport && (chosen == list.getSize() || supportUses < list[chosen].uses)) {
            releaseSupport(supportIndex);
            continue;
        }

        IO_Driver* driver = list[chosen].driver;
        char* error = nullptr;
        // A mounted driver is handed to unmount. The error text is collected only when a callback
        // will take it.
        if (IO_Wrapper::findMount(driver) < IO_Wrapper::getMountCount()) {
            if (!IO_Wrapper::unmount(driver, callback != nullptr ? &error : nullptr))
                result = false;
        } else if (driver->kind == kDriverHost && haveSupport) {
            releaseSupport(supportIndex);
        } else if (driver == IO_Wrapper::getHostDriver()) {
            // The wrapper's hold on the host driver is dropped here, and its entry is left for a
            // later pass.
            IO_Wrapper::clearHostDriver();
        } else {
            // The driver is removed before its flush, so that release finds it unlisted and
            // deletes it at once.
            list.remove(chosen);
            if (!driver->flush()) {
                result = false;
                if (callback != nullptr)
                    error = driver->formatError(messageText(msgDriverUpdateFailed));
            }
            // No longer listed: deleted at once, whatever uses it had.
            release(driver);
        }
        if (error != nullptr) {
            callback(error);
            // The callback only borrows the text; it is freed here after each pass.
            free(error);
        }
    }
    return result;
}

void DriverManager::exitFunction()
{
    // No write-back is attempted while handling a segmentation fault.
    if (inSegmentationFault())
        return;
    // Back on the stack first, so that what a failing pass leaves behind
    // is still written back.
    if (getDriverCount() + getSupportCount() > 1)
        registerExitFunction(exitFunction);
    flushAllDrivers(nullptr);
}
