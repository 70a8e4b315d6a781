// HostPath.cpp -- decoding and building host names.
#include "windows/host/HostPath.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoCodes.h"
#include "windows/host/WideUnits.h"

namespace {

// True when an escape of name decodes to a character that would change
// which file the name reaches: 0 ends the host name early, and a
// separator or a colon cuts it into directories, a drive or a stream.
// Names from a disk come escaped this way ("..<5c>x"), so these are
// refused rather than let through to the system.
bool holdsEscapedSeparator(const char* name)
{
    // Steps through the escaped name one escape or one byte at a time: decodeEscape gives the byte
    // count of an escape starting here, and a count of 0 is taken as a plain byte, so the walk
    // advances by 1.
    for (const char* at = name; *at != '\0';) {
        unsigned value = 0;
        size_t taken = decodeEscape(at, &value);
        if (taken != 0 && (value == 0 || value == '/' || value == '\\' || value == ':'))
            return true;
        at += taken != 0 ? taken : 1;
    }
    return false;
}

bool isDriveCharacter(unsigned unit)
{
    return unit >= 'A' && unit <= 'z';
}

}  // namespace

// Reserves the longest decoded name at once, so the buffer exists and holds a closing 0 before any
// text is set; the destructor frees it.
HostPath::HostPath(bool wide) : wide_(wide), length_(0), capacity_(0), units_(nullptr)
{
    reserve(kLongest);
}

HostPath::~HostPath()
{
    free(units_);
}

// Only ever grows, and only when asked past the capacity. Capacity counts units without the
// closing 0, so count + 1 units of the mode's size are allocated: 260 wide units take 522 bytes,
// 260 ANSI units 261. The 0 is written again at length_ so the text stays ended after the move.
void HostPath::reserve(size_t count)
{
    if (units_ != nullptr && count <= capacity_)
        return;
    size_t unitBytes = wide_ ? sizeof(uint16_t) : 1;
    units_ = reallocMemory(units_, (count + 1) * unitBytes);
    capacity_ = count;
    put(length_, 0);
}

void HostPath::put(size_t index, unsigned unit)
{
    if (wide_)
        ((uint16_t*)units_)[index] = (uint16_t)unit;
    else
        ((char*)units_)[index] = (char)unit;
}

unsigned HostPath::at(size_t index) const
{
    if (index >= length_)
        return 0;
    // ANSI bytes go through unsigned char so code-page bytes from 128 to 255 come back as those
    // values and never as sign-extended ones.
    return wide_ ? ((const uint16_t*)units_)[index] : (unsigned char)((const char*)units_)[index];
}

const wchar_t* HostPath::wide() const
{
    return asWideText((const uint16_t*)units_);
}

const char* HostPath::ansi() const
{
    return (const char*)units_;
}

bool HostPath::decode(IO_Driver* driver, const char* escapedName)
{
    // The old text is dropped first: a null name leaves the path empty.
    length_ = 0;
    put(0, 0);
    if (escapedName == nullptr) {
        driver->errorCode = kIoInvalidNameLength;
        return false;
    }
    size_t escapedLength = strlen(escapedName);
    // The buffer gets as many units as the escaped name has bytes before the unescaping writes
    // into it.
    reserve(escapedLength);
    if (wide_) {
        size_t count = 0;
        unescapeNameUtf16(escapedName, (uint16_t*)units_, &count, nullptr);
        length_ = count;
        put(length_, 0);
    } else {
        // In ANSI mode the length is the decoded text up to its first 0; a name the code page
        // cannot hold is refused only after that.
        bool lossless = unescapeName(escapedName, (char*)units_, nullptr);
        length_ = strlen((const char*)units_);
        if (!lossless) {
            driver->errorCode = kIoUnicodeName;
            return false;
        }
    }
    // Tested on the escaped form, because once decoded an escaped '\' looks the same as a real
    // separator.
    if (holdsEscapedSeparator(escapedName)) {
        driver->errorCode = kIoInvalidName;
        return false;
    }
    // The bounds are checked after decoding, so they count host units: a name of 300 escaped bytes
    // that decodes to 250 units passes.
    if (length_ < 1 || length_ > kLongest) {
        driver->errorCode = kIoInvalidNameLength;
        return false;
    }
    // Wildcards would let the name reach more than one entry in a FindFirstFile search.
    for (size_t i = 0; i < length_; ++i)
        if (at(i) == '?' || at(i) == '*') {
            driver->errorCode = kIoInvalidName;
            return false;
        }
    return true;
}

bool HostPath::stripTrailingSeparators()
{
    // Only '\' is cut, never '/'. The loop stops at length 1, keeping "\", and at a three-unit
    // drive root: "D:\dir\\" becomes "D:\dir" and answers true, while "C:\" answers false.
    if (length_ <= 1 || at(length_ - 1) != '\\')
        return false;
    bool cut = false;
    while (length_ > 1 && at(length_ - 1) == '\\') {
        if (length_ == 3 && isDriveCharacter(at(0)) && at(1) == ':')
            break;
        put(--length_, 0);
        cut = true;
    }
    return cut;
}

// Each ASCII byte becomes one unit in either mode.
void HostPath::appendText(const char* ascii)
{
    size_t count = strlen(ascii);
    reserve(length_ + count);
    for (size_t i = 0; i < count; ++i)
        put(length_ + i, (unsigned char)ascii[i]);
    length_ += count;
    put(length_, 0);
}

void HostPath::append(const HostPath& other)
{
    reserve(length_ + other.length_);
    for (size_t i = 0; i < other.length_; ++i)
        put(length_ + i, other.at(i));
    length_ += other.length_;
    put(length_, 0);
}

// In ANSI mode put narrows each UTF-16 unit to a char.
void HostPath::append(const uint16_t* units, size_t count)
{
    reserve(length_ + count);
    for (size_t i = 0; i < count; ++i)
        put(length_ + i, units[i]);
    length_ += count;
    put(length_, 0);
}

// Never lengthens: a count at or past the length leaves the text as it is.
void HostPath::truncate(size_t count)
{
    if (count < length_) {
        length_ = count;
        put(length_, 0);
    }
}
