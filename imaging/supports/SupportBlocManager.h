// SupportBlocManager.h -- the registry of every live support: uses, device
// locks and writers, sharing by identity, conflicts between supports.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SUPPORT_BLOC_MANAGER_H
#define TARVELKIT_IMAGING_SUPPORTS_SUPPORT_BLOC_MANAGER_H

#include <cstddef>

#include "imaging/supports/Support_Bloc.h"

// No instances: the state is global and the operations static. Entries
// stay in registration order and are found by identity, not by address, so
// a second object for the same device reaches the first one's counts.
// Supports reach acquire and release through Support_Bloc's own.
class SupportBlocManager
{
public:
    // Use flags. A use without flags only keeps the object alive.
    enum {
        kLock = 1,    // the device is open for the program alone
        kWrite = 2    // the holder may write (a stream holds the support)
    };

    struct T_ListeSupport
    {
        Support_Bloc* support;
        int uses;        // the constructor's one included
        int lockers;     // uses taken with kLock
        int writers;     // uses taken with kWrite
    };

    // Appends {support, 1 use}; from now on a crash reports the signal.
    static void registerSupport(Support_Bloc* support);
    // Index of the first entry of an equal identity, or the entry count.
    static size_t findSupport(const Support_Bloc::T_Identity& identity);
    // Counts one use of the support's entry; nothing when it has none.
    static void acquire(const Support_Bloc* support, unsigned flags);
    // The identity has an entry with lockers (flag kLock asked) or writers
    // (kWrite asked).
    static bool query(const Support_Bloc::T_Identity& identity, unsigned flags);
    // Gives back one use; closes the device at the last locker, deletes
    // the support at the last use (and at once when it has no entry).
    // True when the support has been deleted; null answers true.
    static bool release(const Support_Bloc* support, unsigned flags);
    // The live support of that identity with one use taken for the
    // caller, or null.
    static Support_Bloc* getOpened(const Support_Bloc::T_Identity& identity);
    // Some support with writers has path among its names.
    static bool isPathInUse(const char* path);
    // Some support with writers is known by the drive name of letter
    // (the letter and ':').
    static bool isPathInUse(char letter);
    // Working on support would collide with a support that a stream holds:
    // the same device, one a partition of the other, or a shared name.
    static bool conflicts(const Support_Bloc* support, bool skipSameIdentity);

    static size_t getEntryCount();
    // A copy of entry index, below the count.
    static T_ListeSupport getEntry(size_t index);

    // Called by the support's destructor: drops an entry that still holds
    // this very object, so that the registry never keeps a dead pointer.
    static void forgetSupport(const Support_Bloc* support);
};

#endif
