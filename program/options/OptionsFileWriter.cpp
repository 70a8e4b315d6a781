// OptionsFileWriter.cpp -- the options file that repeats an interactive
// save in batch mode.
#include "program/options/OptionsFull.h"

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
#include "program/options/OptionKeyWriters.h"
#include "program/options/OptionsOutput.h"

// Null text writes nothing and succeeds. Each '\n' becomes the output's separator, comment lines
// start with "; ", and only the last piece with no newline depends on endLine. A text ending in
// '\n' gets no extra empty line, and an empty text writes nothing.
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
            // In "a%b" outside a comment, the run "a%" is written and then one more '%', giving
            // "a%%b".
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
    // A partial write counts as a failure.
    bool write(const char* bytes, size_t length) override
    {
        return file->write(bytes, length) == length;
    }
    const char* lineSeparator() override { return file->driver->getLineSeparator(); }

private:
    // Not deleted by FileOutput; the caller keeps the file open and owns it.
    IO_File* file;
};

}  // namespace

// Header comments come first in a fixed order: the comment, the element description, the restore
// sizes when the filesystem type has restore limits, then the creation time. If the local time
// cannot be split, the date line is skipped but the keys are still written.
bool OptionsFull::writeOptions(OptionsOutput& output, const char* elementDescription,
                               const char* minimumSize, const char* maximumSize,
                               const char* comment, bool fullNames)
{
    // Each write happens only when all before it succeeded.
    bool ok = writeOptionText(output, comment, true, true) &&
              writeOptionText(output, elementDescription, true, true);
    if (ok && typeHasRestoreLimits(settings.filesystemType)) {
        char* sizes = formatAllocated(messageText(msgOptionRestoreSizes), minimumSize, maximumSize);
        ok = writeOptionText(output, sizes, true, true);
        free(sizes);
    }
    struct tm fields;
    if (ok && splitCalendarTime(toLocalTime(currentTime()), &fields)) {
        // tm_mon counts from 0 and tm_year from 1900, hence the added 1 and 1900.
        char* date = formatDate((unsigned)fields.tm_mday, (unsigned)fields.tm_mon + 1,
                                (unsigned)fields.tm_year + 1900, true);
        char* created = formatAllocated(messageText(msgOptionCreatedOn), date, fields.tm_hour,
                                        fields.tm_min, fields.tm_sec);
        ok = writeOptionText(output, created, true, true);
        free(created);
        free(date);
    }
    return ok && writeOptionKeys(output, settings, fullNames);
}

bool OptionsFull::writeOptionsFile(IO_File* file, const char* elementDescription,
                                   const char* minimumSize, const char* maximumSize,
                                   const char* comment, bool fullNames)
{
    // FileOutput takes its line separator from the file's driver, so each line break is written in
    // the form that driver gives.
    FileOutput output(file);
    return writeOptions(output, elementDescription, minimumSize, maximumSize, comment, fullNames);
}
