// HostPath.h -- a host name in the form the Win32 calls take: UTF-16 units
// for the wide calls (NT family) or 8-bit text in the ANSI code page
// (Windows 9x). Always ended by a 0 unit.
#ifndef TARVELKIT_WINDOWS_HOST_HOST_PATH_H
#define TARVELKIT_WINDOWS_HOST_HOST_PATH_H

#include <cstddef>
#include <cstdint>

class IO_Driver;

class HostPath
{
public:
    // Longest decoded name, in units of the mode.
    static const size_t kLongest = 260;

    explicit HostPath(bool wide);
    HostPath(const HostPath&) = delete;
    HostPath& operator=(const HostPath&) = delete;
    ~HostPath();

    // Decodes an escaped name in place of the current text. Refusals, with
    // the code in driver's errorCode, before any system call: a null name
    // or a length outside 1-260 (0x1000B), a character with no 8-bit form
    // in ANSI mode (0x1000A), an escape that decodes to a separator ('/',
    // '\', ':') or to 0, or a '?' or '*' anywhere (0x10008).
    bool decode(IO_Driver* driver, const char* escapedName);

    // Cuts trailing '\' off, never a drive root ("C:\") nor the path "\";
    // true when something was cut (the name asked for a directory).
    bool stripTrailingSeparators();

    void appendText(const char* ascii);
    void append(const HostPath& other);
    void append(const uint16_t* units, size_t count);
    // Cuts the text to its first count units.
    void truncate(size_t count);

    bool isWide() const { return wide_; }
    size_t length() const { return length_; }
    // Unit index (a byte value in ANSI mode); 0 past the end.
    unsigned at(size_t index) const;
    // The text for the W calls (wide mode only).
    const wchar_t* wide() const;
    // The text for the A calls (ANSI mode only).
    const char* ansi() const;

private:
    void reserve(size_t count);
    void put(size_t index, unsigned unit);

    bool wide_;
    size_t length_;
    size_t capacity_;   // units, the final 0 not counted
    void* units_;       // uint16_t or char, by the mode
};

#endif
