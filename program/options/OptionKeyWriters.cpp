// OptionKeyWriters.cpp -- the key lines of the options file that repeats
// a run: one row per key written, in the order of the lines.
#include "program/options/OptionKeyWriters.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "program/options/FilesystemNames.h"
#include "program/options/OptionTableChecks.h"
#include "program/options/OptionsOutput.h"

namespace {

// Writes lines until one write fails; every later one is then skipped.
class LineWriter
{
public:
    // ok starts true so that the first line is written, and nothing ever sets it back to true.
    LineWriter(OptionsOutput& output, bool fullNames)
        : output(output), fullNames(fullNames), ok(true)
    {
    }

    // Formats into an allocated text, hands it to writeOptionText and frees it. After the first
    // failed write every call returns at once, so writeOptionKeys tests the outcome only once,
    // through succeeded.
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!ok)
            return;
        va_list args;
        va_start(args, format);
        char* text = formatAllocatedV(format, args);
        va_end(args);
        ok = writeOptionText(output, text, false, true);
        free(text);
    }

    // A file name: whole, or only its last component.
    void name(const char* key, const char* name)
    {
        // With fullNames false, "/data/run/a.img" goes out as "a.img". A name without a slash is
        // written whole either way.
        line("%s%s", key, fullNames ? name : lastComponent(name));
    }

    bool succeeded() const { return ok; }

private:
    static const char* lastComponent(const char* name)
    {
        const char* slash = strrchr(name, '/');
        return slash != nullptr ? slash + 1 : name;
    }

    OptionsOutput& output;
    bool fullNames;
    bool ok;
};

const char* yesNoWord(bool value)
{
    return value ? "yes" : "no";
}

// A size as the reader reads it back: KiB below 10 MiB, MiB from there.
// A count of KiB that the reader would refuse (above 9999) goes out in
// MiB, rounded down so that the files still fit their media.
void writeSize(LineWriter& writer, const char* key, uint32_t bytes)
{
    // Example: 10,240,000 bytes is below 10 MiB but gives 10000 KiB, above 9999, so it goes out as
    // 9 MiB (10,240,000 / 1,048,576 = 9.77, cut down). 5 MiB gives 5120 KiB.
    uint32_t kib = bytes / 1024;
    if (bytes < 10u * 1024 * 1024 && kib <= 9999)
        writer.line("%s%u%s", key, (unsigned)kib, messageText(msgSizeUnitKB));
    else
        writer.line("%s%u%s", key, (unsigned)(bytes / (1024 * 1024)), messageText(msgSizeUnitMB));
}

// Mode 2 carries a value; 0 and 1 read as no and yes.
void writeFixMode(LineWriter& writer, const char* key, int mode, uint32_t value)
{
    // Any mode other than 1 and 2, 0 included, is written as no.
    if (mode == 2)
        writer.line("%s%u", key, (unsigned)value);
    else
        writer.line("%s%s", key, yesNoWord(mode == 1));
}

void writeDiskList(LineWriter& writer, const char* key,
                   const BasicArray<unsigned char, unsigned char const>& disks)
{
    // One line per disk, each under the same key; an empty array writes no line.
    for (size_t i = 0; i < disks.getSize(); ++i)
        writer.line("%s%u", key, (unsigned)disks[i]);
}

// Each names array is indexed by the setting number that its namedRow points at, so a name's
// position is the value it stands for.
const char* const kMouseNames[] = { "no", "yes", "poll" };
const char* const kInterfaceNames[] = { "console", "text", "text_bios", "text_ext",
                                        "text_bios_ext" };
const char* const kLanguageNames[] = { "en", "fr_2", "fr" };
const char* const kHeadsSectorsNames[] = { "default", "standard", "extended", "parttable" };
// "quit=no" is the default: it is not written.
const char* const kQuitNames[] = { "yes", nullptr, "nobadsector" };

typedef OptionsFull::T_Settings Settings;
struct KeyWriterRow;
// Writes the lines of one key (key is its text).
typedef void (*KeyWriter)(LineWriter& w, const char* key, const Settings& s,
                          const KeyWriterRow& row);

// One key the writer writes: whether its line goes out (a given flag, a
// record flag), the writer, and the setting that writer reads.
struct KeyWriterRow
{
    // Index into kOptionKeys. The static_assert after kWriterRows checks that it is in range and
    // used by one row at most.
    int key;
    KeyWriter write;
    int given;                     // -1: not gated by a given flag
    bool Settings::*record;        // null: not gated by a record flag
    bool Settings::*flag;          // a yes/no setting...
    bool usual;                    // ...left out at this value when the row says so
    int Settings::*number;         // a number, or the index of a name
    const char* const* names;      // the names of the number's values (null: not written)
    // The length of names, set by namedRow from the array itself, so named never reads past it.
    int nameCount;
};

// Each key's behaviour is its row of kWriterRows below.
struct KeyWriters
{
    static void named(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        // A value out of range, or one naming a null entry, writes nothing. For example, quitMode
        // 1 meets the null entry of kQuitNames, so quit=no never goes out.
        int value = s.*row.number;
        if (value >= 0 && value < row.nameCount && row.names[value] != nullptr)
            w.line("%s%s", key, row.names[value]);
    }

    static void yesNo(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        w.line("%s%s", key, yesNoWord(s.*row.flag));
    }

    static void unlessUsual(LineWriter& w, const char* key, const Settings& s,
                            const KeyWriterRow& row)
    {
        // With usual true, as for checkDrive, only a "no" line is ever written; with usual false,
        // as for noCrc, only a "yes" line.
        if (s.*row.flag != row.usual)
            yesNo(w, key, s, row);
    }

    static void unlessZero(LineWriter& w, const char* key, const Settings& s,
                           const KeyWriterRow& row)
    {
        if (s.*row.number != 0)
            w.line("%s%u", key, (unsigned)(s.*row.number));
    }

    static void utf8(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        // Reads the global utf8Output rather than s; the row is gated by kGivenUtf8 in
        // writeOptionKeys.
        w.line("%s%s", key, yesNoWord(utf8Output));
    }

    static void testDiskSize(LineWriter& w, const char* key, const Settings& s,
                             const KeyWriterRow& row)
    {
        // Testing all disks collapses to a single yes line. Otherwise there is one line per listed
        // disk, or none for an empty list.
        if (s.testAllDisks)
            w.line("%syes", key);
        else
            writeDiskList(w, key, s.testSizeDisks);
    }

    static void filesystem(LineWriter& w, const char* key, const Settings& s,
                           const KeyWriterRow& row)
    {
        // The type's name plus the two suffixes rebuilds a kNames entry: type 3 with both flags
        // gives fat32memswap, and type 11 gives parttable.
        w.line("%s%s%s%s", key, filesystemTypeName(s.filesystemType), s.onItself ? "mem" : "",
               s.withoutSwap ? "swap" : "");
    }

    static void swapDir(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        // Only written when withoutSwap is set; a null directory is written as "/".
        if (s.withoutSwap)
            w.line("%s%s", key, s.swapDirectory != nullptr ? s.swapDirectory : "/");
    }

    static void disk(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        w.line("%s%u", key, (unsigned)s.targets[kTargetPlain].disk);
    }

    static void floppy(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        w.line("%s%u", key, (unsigned)s.targets[kTargetPlain].floppy);
    }

    static void device(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        if (s.targets[kTargetPlain].device != nullptr)
            w.line("%s%s", key, s.targets[kTargetPlain].device);
    }

    // A new raw file goes out under its own key.
    static void rawFile(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        // The key argument is not used here. The line goes under new_raw_file= or raw_file=
        // according to rawFileNew, and nothing is written without a raw file.
        const OptionsFull::T_SupportTarget& plain = s.targets[kTargetPlain];
        if (plain.rawFile != nullptr)
            w.name(kOptionKeys[plain.rawFileNew ? kKeyNewRawFile : kKeyRawFile], plain.rawFile);
    }

    static void mainPart(LineWriter& w, const char* key, const Settings& s,
                         const KeyWriterRow& row)
    {
        w.line("%s%u", key, (unsigned)s.targets[kTargetPlain].mainPart);
    }

    static void extPart(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        // An extended partition of 0 writes no line, while main_part is written whenever its
        // record flag is set.
        if (s.targets[kTargetPlain].extPart != 0)
            w.line("%s%u", key, (unsigned)s.targets[kTargetPlain].extPart);
    }

    static void headsSectors(LineWriter& w, const char* key, const Settings& s,
                             const KeyWriterRow& row)
    {
        // The explicit form needs both heads and sectors non-zero, e.g. "255/63". Otherwise the
        // mode's name from kHeadsSectorsNames goes out through named.
        if (s.heads != 0 && s.sectors != 0)
            w.line("%s%u/%u", key, (unsigned)s.heads, (unsigned)s.sectors);
        else
            named(w, key, s, row);
    }

    static void fixFirstSector(LineWriter& w, const char* key, const Settings& s,
                               const KeyWriterRow& row)
    {
        writeFixMode(w, key, s.fixFirstSectorMode, s.fixFirstSectorValue);
    }

    static void fixDiskNumber(LineWriter& w, const char* key, const Settings& s,
                              const KeyWriterRow& row)
    {
        writeFixMode(w, key, s.fixDiskNumberMode, s.fixDiskNumberValue);
    }

    static void level(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        w.line("%s%d", key, s.compressionLevel);
    }

    static void timeOffset(LineWriter& w, const char* key, const Settings& s,
                           const KeyWriterRow& row)
    {
        int32_t offset = s.timeOffset;
        // Negated through int64_t so that the most negative int32_t still has a magnitude. -5400
        // seconds gives "-01H30", and leftover seconds are dropped.
        uint32_t magnitude = offset < 0 ? (uint32_t)-(int64_t)offset : (uint32_t)offset;
        w.line("%s%s%02dH%02d", key, offset < 0 ? "-" : "", (int)(magnitude / 3600),
               (int)(magnitude / 60 % 60));
    }

    static void memoryLimit(LineWriter& w, const char* key, const Settings& s,
                            const KeyWriterRow& row)
    {
        writeSize(w, key, s.memoryLimit);
    }

    static void stdAccess(LineWriter& w, const char* key, const Settings& s,
                          const KeyWriterRow& row)
    {
        writeDiskList(w, key, s.stdAccessDisks);
    }

    static void mount(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        // Example: mount 2 on disk 128, main 1, extended 5 writes "2:128/1,5". Kind 1 writes the
        // device path instead, empty when null.
        for (size_t i = 0; i < s.mounts.getSize(); ++i) {
            const OptionsFull::T_MountEntry& m = *s.mounts[i];
            if (m.kind == 1) {
                w.line("%s%u:%s", key, (unsigned)m.mountNumber,
                       m.devicePath != nullptr ? m.devicePath : "");
            } else if (m.extendedNumber != 0) {
                w.line("%s%u:%u/%u,%u", key, (unsigned)m.mountNumber, (unsigned)m.diskNumber,
                       (unsigned)m.mainNumber, (unsigned)m.extendedNumber);
            } else {
                w.line("%s%u:%u/%u", key, (unsigned)m.mountNumber, (unsigned)m.diskNumber,
                       (unsigned)m.mainNumber);
            }
        }
    }

    // Each file is followed by its own maximum size.
    static void file(LineWriter& w, const char* key, const Settings& s, const KeyWriterRow& row)
    {
        // Each max_size= line follows its file= line, so a size stays paired with its file by
        // order. A null name skips its size too, and a file past the end of maxSizes gets no size
        // line.
        const char* sizeKey = kOptionKeys[kKeyMaxSize];
        for (size_t i = 0; i < s.fileNames.getSize(); ++i) {
            if (s.fileNames[i] == nullptr)
                continue;
            w.name(key, s.fileNames[i]);
            if (i >= s.maxSizes.getSize())
                continue;
            // The all-ones size is written as the word max rather than as a number.
            if (s.maxSizes[i] == 0xFFFFFFFFu)
                w.line("%smax", sizeKey);
            else
                writeSize(w, sizeKey, s.maxSizes[i]);
        }
    }

    static void logFile(LineWriter& w, const char* key, const Settings& s,
                        const KeyWriterRow& row)
    {
        if (s.logFileName != nullptr)
            w.name(key, s.logFileName);
    }
};

typedef KeyWriters W;

constexpr KeyWriterRow row(int key, KeyWriter write, int given = -1,
                           bool Settings::*record = nullptr)
{
    // Fills only the key, the writer and the gates. The setting fields stay null, so the writers
    // given here read their settings directly.
    return { key, write, given, record, nullptr, false, nullptr, nullptr, 0 };
}

template <size_t N>
constexpr KeyWriterRow namedRow(int key, int given, int Settings::*number,
                                const char* const (&names)[N], KeyWriter write = W::named)
{
    // N is taken from the array, so nameCount cannot disagree with the names passed.
    return { key, write, given, nullptr, nullptr, false, number, names, (int)N };
}

// Written when given.
constexpr KeyWriterRow yesNoRow(int key, int given, bool Settings::*flag)
{
    return { key, W::yesNo, given, nullptr, flag, false, nullptr, nullptr, 0 };
}

// Written when the setting is not at its usual value.
constexpr KeyWriterRow unusualRow(int key, bool Settings::*flag, bool usual)
{
    return { key, W::unlessUsual, -1, nullptr, flag, usual, nullptr, nullptr, 0 };
}

constexpr KeyWriterRow numberRow(int key, int Settings::*number)
{
    // Written only when the number is non-zero, e.g. nb_files= only for a non-zero fileCount.
    return { key, W::unlessZero, -1, nullptr, nullptr, false, number, nullptr, 0 };
}

// In the order of the lines. The keys without a row (the other targets,
// the Windows, boot and explore settings...) are never written: a run
// repeated from this file does not need them.
constexpr KeyWriterRow kWriterRows[] = {
    namedRow(kKeyMouse, kGivenMouse, &Settings::mouseMode, kMouseNames),
    namedRow(kKeyUserInterface, kGivenInterface, &Settings::interfaceKind, kInterfaceNames),
    unusualRow(kKeyCheckDrive, &Settings::checkDrive, true),
    yesNoRow(kKeyVerifyDiskWrite, kGivenVerifyDiskWrite, &Settings::verifyDiskWrite),
    yesNoRow(kKeyVerifyFileWrite, kGivenVerifyFileWrite, &Settings::verifyFileWrite),
    unusualRow(kKeyVerifyFreeSize, &Settings::verifyFreeSize, true),
    row(kKeyTestDiskSize, W::testDiskSize),
    namedRow(kKeyLang, kGivenLanguage, &Settings::languageKind, kLanguageNames),
    row(kKeyUtf8, W::utf8, kGivenUtf8),
    row(kKeyFilesystem, W::filesystem, -1, &Settings::recordFilesystem),
    row(kKeySwapDir, W::swapDir, -1, &Settings::recordFilesystem),
    row(kKeyDisk, W::disk, -1, &Settings::recordDisk),
    row(kKeyFloppy, W::floppy, -1, &Settings::recordFloppy),
    row(kKeyDevice, W::device, -1, &Settings::recordDevice),
    row(kKeyRawFile, W::rawFile, -1, &Settings::recordRawFile),
    row(kKeyMainPart, W::mainPart, -1, &Settings::recordPartition),
    row(kKeyExtPart, W::extPart, -1, &Settings::recordPartition),
    namedRow(kKeyHeadsSectors, kGivenHeadsSectors, &Settings::headsSectorsMode,
             kHeadsSectorsNames, W::headsSectors),
    row(kKeyFixFirstSector, W::fixFirstSector, kGivenFixFirstSector),
    row(kKeyFixDiskNumber, W::fixDiskNumber, kGivenFixDiskNumber),
    row(kKeyDefLevel, W::level, -1, &Settings::recordCompression),
    unusualRow(kKeyAutomaticNaming, &Settings::automaticNaming, false),
    numberRow(kKeyNbFiles, &Settings::fileCount),
    namedRow(kKeyQuit, -1, &Settings::quitMode, kQuitNames),
    unusualRow(kKeyReboot, &Settings::reboot, false),
    unusualRow(kKeyEmptyFiles, &Settings::emptyFiles, false),
    unusualRow(kKeyNoCrc, &Settings::noCrc, false),
    unusualRow(kKeyAskFirstMedia, &Settings::askFirstMedia, true),
    row(kKeyGmt, W::timeOffset, kGivenTimeOffset),
    row(kKeyMaxMemSize, W::memoryLimit, kGivenMemoryLimit),
    unusualRow(kKeyOnlyIfSame, &Settings::onlyIfSame, false),
    numberRow(kKeyBeep, &Settings::beepInterval),
    row(kKeyStdAccess, W::stdAccess),
    row(kKeyMount, W::mount),
    row(kKeyFile, W::file),
    row(kKeyLogFile, W::logFile),
};
// Fails the build if a row names a key outside kOptionKeys or if two rows share a key.
static_assert(rowsNameEachOnce(kWriterRows, &KeyWriterRow::key, kKeyCount),
              "each options-file key written by one row at most");

}  // namespace

bool writeOptionKeys(OptionsOutput& output, const OptionsFull::T_Settings& s, bool fullNames)
{
    LineWriter w(output, fullNames);
    for (const KeyWriterRow& row : kWriterRows) {
        // A given index of -1 turns this gate off; otherwise a setting that was never given is not
        // written.
        if (row.given >= 0 && !s.given[row.given])
            continue;
        // A row may carry both gates, and both must pass before its writer runs.
        if (row.record != nullptr && !(s.*row.record))
            continue;
        // The key text passed on is kOptionKeys[row.key], e.g. "mouse=", and each writer appends
        // its value to it.
        row.write(w, kOptionKeys[row.key], s, row);
    }
    // False if any write failed; the lines after that failure were never attempted.
    return w.succeeded();
}

