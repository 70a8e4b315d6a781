// OptionsFileWriter.cpp -- the options file that repeats an interactive
// save in batch mode.
#include "program/options/OptionsFull.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/Clock.h"
#include "foundation/Console.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Language.h"
#include "imaging/backup/EnTete.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "program/base/ProgramMessages.h"
#include "program/options/FilesystemNames.h"
#include "program/options/OptionsOutput.h"

bool writeOptionText(OptionsOutput& output, const char* text, bool comment, bool endLine)
{
    if (text == nullptr)
        return true;
    const char* separator = output.lineSeparator();
    const char* piece = text;
    while (*piece != '\0') {
        const char* end = strchr(piece, '\n');
        size_t length = end != nullptr ? (size_t)(end - piece) : strlen(piece);
        if (comment && !output.write("; ", 2))
            return false;
        // Outside comments a '%' goes out twice.
        const char* run = piece;
        while (run < piece + length) {
            const char* percent = comment ? nullptr : (const char*)memchr(run, '%', piece + length - run);
            size_t runLength = percent != nullptr ? (size_t)(percent + 1 - run) : (size_t)(piece + length - run);
            if (!output.write(run, runLength))
                return false;
            if (percent != nullptr && !output.write("%", 1))
                return false;
            run += runLength;
        }
        if (end == nullptr) {
            if (endLine && !output.write(separator, strlen(separator)))
                return false;
            return true;
        }
        if (!output.write(separator, strlen(separator)))
            return false;
        piece = end + 1;
    }
    return true;
}

namespace {

// The output of an open file; the line end is its filesystem's.
class FileOutput : public OptionsOutput
{
public:
    explicit FileOutput(IO_File* file) : file(file) {}
    bool write(const char* bytes, size_t length) override
    {
        return file->write(bytes, length) == length;
    }
    const char* lineSeparator() override { return file->driver->getLineSeparator(); }

private:
    IO_File* file;
};

// Writes lines until one write fails; every later one is then skipped.
class LineWriter
{
public:
    explicit LineWriter(OptionsOutput& output) : output(output), ok(true) {}

    void comment(const char* text)
    {
        if (ok)
            ok = writeOptionText(output, text, true, true);
    }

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

    bool succeeded() const { return ok; }

private:
    OptionsOutput& output;
    bool ok;
};

const char* yesNo(bool value)
{
    return value ? "yes" : "no";
}

// The name as written: whole, or only its last component.
const char* optionFileName(const char* name, bool fullNames)
{
    if (fullNames)
        return name;
    const char* slash = strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

// A size as the reader reads it back: KiB below 10 MiB, MiB from there.
// A count of KiB that the reader would refuse (above 9999) goes out in
// MiB, rounded down so that the files still fit their media.
void writeSize(LineWriter& writer, const char* key, uint32_t bytes)
{
    uint32_t kib = bytes / 1024;
    if (bytes < 10u * 1024 * 1024 && kib <= 9999)
        writer.line("%s%u%s", key, (unsigned)kib, messageText(msgSizeUnitKB));
    else
        writer.line("%s%u%s", key, (unsigned)(bytes / (1024 * 1024)), messageText(msgSizeUnitMB));
}

const char* const kMouseNames[] = { "no", "yes", "poll" };
const char* const kInterfaceNames[] = { "console", "text", "text_bios", "text_ext",
                                        "text_bios_ext" };
const char* const kLanguageNames[] = { "en", "fr_2", "fr" };
const char* const kHeadsSectorsNames[] = { "default", "standard", "extended", "parttable" };

}  // namespace

bool OptionsFull::writeOptions(OptionsOutput& output, const char* elementDescription,
                               const char* minimumSize, const char* maximumSize,
                               const char* comment, bool fullNames)
{
    const T_Settings& s = settings;
    const T_SupportTarget& plain = s.targets[kTargetPlain];
    LineWriter w(output);

    w.comment(comment);
    w.comment(elementDescription);
    if (typeHasRestoreLimits(s.filesystemType)) {
        char* sizes = formatAllocated(messageText(msgOptionRestoreSizes), minimumSize, maximumSize);
        w.comment(sizes);
        free(sizes);
    }
    struct tm fields;
    if (splitCalendarTime(toLocalTime(currentTime()), &fields)) {
        char* date = formatDate((unsigned)fields.tm_mday, (unsigned)fields.tm_mon + 1,
                                (unsigned)fields.tm_year + 1900, true);
        char* created = formatAllocated(messageText(msgOptionCreatedOn), date, fields.tm_hour,
                                        fields.tm_min, fields.tm_sec);
        w.comment(created);
        free(created);
        free(date);
    }

    if (s.given[kGivenMouse] && s.mouseMode >= 0 && s.mouseMode <= 2)
        w.line("%s%s", kOptionKeys[kKeyMouse], kMouseNames[s.mouseMode]);
    if (s.given[kGivenInterface] && s.interfaceKind >= 0 && s.interfaceKind < kInterfaceKindCount)
        w.line("%s%s", kOptionKeys[kKeyUserInterface], kInterfaceNames[s.interfaceKind]);
    if (!s.checkDrive)
        w.line("%sno", kOptionKeys[kKeyCheckDrive]);
    if (s.given[kGivenVerifyDiskWrite])
        w.line("%s%s", kOptionKeys[kKeyVerifyDiskWrite], yesNo(s.verifyDiskWrite));
    if (s.given[kGivenVerifyFileWrite])
        w.line("%s%s", kOptionKeys[kKeyVerifyFileWrite], yesNo(s.verifyFileWrite));
    if (!s.verifyFreeSize)
        w.line("%sno", kOptionKeys[kKeyVerifyFreeSize]);
    if (s.testAllDisks)
        w.line("%syes", kOptionKeys[kKeyTestDiskSize]);
    else
        for (size_t i = 0; i < s.testSizeDisks.getSize(); ++i)
            w.line("%s%u", kOptionKeys[kKeyTestDiskSize], (unsigned)s.testSizeDisks[i]);
    if (s.given[kGivenLanguage] && s.languageKind >= 0 && s.languageKind <= 2)
        w.line("%s%s", kOptionKeys[kKeyLang], kLanguageNames[s.languageKind]);
    if (s.given[kGivenUtf8])
        w.line("%s%s", kOptionKeys[kKeyUtf8], yesNo(utf8Output));

    if (s.recordFilesystem) {
        w.line("%s%s%s%s", kOptionKeys[kKeyFilesystem], filesystemTypeName(s.filesystemType),
               s.onItself ? "mem" : "", s.withoutSwap ? "swap" : "");
        if (s.withoutSwap)
            w.line("%s%s", kOptionKeys[kKeySwapDir],
                   s.swapDirectory != nullptr ? s.swapDirectory : "/");
    }
    if (s.recordDisk)
        w.line("%s%u", kOptionKeys[kKeyDisk], (unsigned)plain.disk);
    if (s.recordFloppy)
        w.line("%s%u", kOptionKeys[kKeyFloppy], (unsigned)plain.floppy);
    if (s.recordDevice && plain.device != nullptr)
        w.line("%s%s", kOptionKeys[kKeyDevice], plain.device);
    if (s.recordRawFile && plain.rawFile != nullptr)
        w.line("%s%s", kOptionKeys[plain.rawFileNew ? kKeyNewRawFile : kKeyRawFile],
               optionFileName(plain.rawFile, fullNames));
    if (s.recordPartition) {
        w.line("%s%u", kOptionKeys[kKeyMainPart], (unsigned)plain.mainPart);
        if (plain.extPart != 0)
            w.line("%s%u", kOptionKeys[kKeyExtPart], (unsigned)plain.extPart);
    }
    if (s.given[kGivenHeadsSectors]) {
        if (s.heads != 0 && s.sectors != 0)
            w.line("%s%u/%u", kOptionKeys[kKeyHeadsSectors], (unsigned)s.heads,
                   (unsigned)s.sectors);
        else if (s.headsSectorsMode >= 0 && s.headsSectorsMode <= 3)
            w.line("%s%s", kOptionKeys[kKeyHeadsSectors], kHeadsSectorsNames[s.headsSectorsMode]);
    }
    if (s.given[kGivenFixFirstSector]) {
        if (s.fixFirstSectorMode == 2)
            w.line("%s%u", kOptionKeys[kKeyFixFirstSector], (unsigned)s.fixFirstSectorValue);
        else
            w.line("%s%s", kOptionKeys[kKeyFixFirstSector], yesNo(s.fixFirstSectorMode == 1));
    }
    if (s.given[kGivenFixDiskNumber]) {
        if (s.fixDiskNumberMode == 2)
            w.line("%s%u", kOptionKeys[kKeyFixDiskNumber], (unsigned)s.fixDiskNumberValue);
        else
            w.line("%s%s", kOptionKeys[kKeyFixDiskNumber], yesNo(s.fixDiskNumberMode == 1));
    }
    if (s.recordCompression)
        w.line("%s%d", kOptionKeys[kKeyDefLevel], s.compressionLevel);
    if (s.automaticNaming)
        w.line("%syes", kOptionKeys[kKeyAutomaticNaming]);
    if (s.fileCount != 0)
        w.line("%s%u", kOptionKeys[kKeyNbFiles], (unsigned)s.fileCount);
    if (s.quitMode != 1)
        w.line("%s%s", kOptionKeys[kKeyQuit], s.quitMode == 0 ? "yes" : "nobadsector");
    if (s.reboot)
        w.line("%syes", kOptionKeys[kKeyReboot]);
    if (s.emptyFiles)
        w.line("%syes", kOptionKeys[kKeyEmptyFiles]);
    if (s.noCrc)
        w.line("%syes", kOptionKeys[kKeyNoCrc]);
    if (!s.askFirstMedia)
        w.line("%sno", kOptionKeys[kKeyAskFirstMedia]);
    if (s.given[kGivenTimeOffset]) {
        int32_t offset = s.timeOffset;
        uint32_t magnitude = offset < 0 ? (uint32_t)-(int64_t)offset : (uint32_t)offset;
        w.line("%s%s%02dH%02d", kOptionKeys[kKeyGmt], offset < 0 ? "-" : "",
               (int)(magnitude / 3600), (int)(magnitude / 60 % 60));
    }
    if (s.given[kGivenMemoryLimit])
        writeSize(w, kOptionKeys[kKeyMaxMemSize], s.memoryLimit);
    if (s.onlyIfSame)
        w.line("%syes", kOptionKeys[kKeyOnlyIfSame]);
    if (s.beepInterval != 0)
        w.line("%s%u", kOptionKeys[kKeyBeep], (unsigned)s.beepInterval);
    for (size_t i = 0; i < s.stdAccessDisks.getSize(); ++i)
        w.line("%s%u", kOptionKeys[kKeyStdAccess], (unsigned)s.stdAccessDisks[i]);
    for (size_t i = 0; i < s.mounts.getSize(); ++i) {
        const T_MountEntry& m = *s.mounts[i];
        if (m.kind == 1) {
            w.line("%s%u:%s", kOptionKeys[kKeyMount], (unsigned)m.mountNumber,
                   m.devicePath != nullptr ? m.devicePath : "");
        } else if (m.extendedNumber != 0) {
            w.line("%s%u:%u/%u,%u", kOptionKeys[kKeyMount], (unsigned)m.mountNumber,
                   (unsigned)m.diskNumber, (unsigned)m.mainNumber, (unsigned)m.extendedNumber);
        } else {
            w.line("%s%u:%u/%u", kOptionKeys[kKeyMount], (unsigned)m.mountNumber,
                   (unsigned)m.diskNumber, (unsigned)m.mainNumber);
        }
    }
    for (size_t i = 0; i < s.fileNames.getSize(); ++i) {
        if (s.fileNames[i] == nullptr)
            continue;
        w.line("%s%s", kOptionKeys[kKeyFile], optionFileName(s.fileNames[i], fullNames));
        if (i < s.maxSizes.getSize()) {
            if (s.maxSizes[i] == 0xFFFFFFFFu)
                w.line("%smax", kOptionKeys[kKeyMaxSize]);
            else
                writeSize(w, kOptionKeys[kKeyMaxSize], s.maxSizes[i]);
        }
    }
    if (s.logFileName != nullptr)
        w.line("%s%s", kOptionKeys[kKeyLogFile], optionFileName(s.logFileName, fullNames));
    return w.succeeded();
}

bool OptionsFull::writeOptionsFile(IO_File* file, const char* elementDescription,
                                   const char* minimumSize, const char* maximumSize,
                                   const char* comment, bool fullNames)
{
    FileOutput output(file);
    return writeOptions(output, elementDescription, minimumSize, maximumSize, comment, fullNames);
}
