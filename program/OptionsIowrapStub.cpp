// OptionsIowrapStub.cpp -- the mount description record until the options
// interfaces land; removed then (isSameMount stays with the options).
#include "program/OptionsIowrapStub.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/NameCompare.h"

OptionsIowrap::T_DescriptionMount::T_DescriptionMount()
    : driveNumber(0), kind(0), disk(0), mainPart(0), extPart(0), device(nullptr)
{
}

// The copy gets its own duplicate of the device text, so the two records never share it and each
// destructor frees only its own.
OptionsIowrap::T_DescriptionMount::T_DescriptionMount(const T_DescriptionMount& other)
    : driveNumber(other.driveNumber), kind(other.kind), disk(other.disk),
      mainPart(other.mainPart), extPart(other.extPart), device(duplicateString(other.device))
{
}

OptionsIowrap::T_DescriptionMount&
OptionsIowrap::T_DescriptionMount::operator=(const T_DescriptionMount& other)
{
    if (&other != this) {
        // The new text is duplicated before the old one is freed, so the record keeps its old text
        // until the copy exists; the self-check above keeps the free from discarding the source's
        // own text.
        char* copy = duplicateString(other.device);
        free(device);
        driveNumber = other.driveNumber;
        kind = other.kind;
        disk = other.disk;
        mainPart = other.mainPart;
        extPart = other.extPart;
        device = copy;
    }
    return *this;
}

OptionsIowrap::T_DescriptionMount::~T_DescriptionMount()
{
    free(device);
}

// Kind 0 ignores the device text and kind 1 ignores the disk and partition numbers; for example,
// two kind-0 records on drive 1, disk 0, main partition 2, ext 0 match whatever their device
// fields hold.
bool OptionsIowrap::T_DescriptionMount::isSameMount(const T_DescriptionMount& a,
                                                    const T_DescriptionMount& b)
{
    if (a.driveNumber != b.driveNumber || a.kind != b.kind)
        return false;
    if (a.kind == 0)
        return a.disk == b.disk && a.mainPart == b.mainPart && a.extPart == b.extPart;
    return compareNames(a.device, b.device, false);
}
