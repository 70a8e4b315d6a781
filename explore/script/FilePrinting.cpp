// FilePrinting.cpp -- ecat, scat, emore and smore: files printed whole as
// text, or as a hexadecimal dump when they are not text.
#include "explore/script/ScriptContext.h"

#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "explore/files/FileView.h"
#include "explore/script/ExploreMessages.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/FoundationMessages.h"
#include "foundation/JoinPath.h"
#include "foundation/Wildcard.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"

// Opens on the given driver, or on the host tree when shown is null. It prints the file as text,
// or dumps it when loadFileText marks it as not text. A user stop only sets *stopped; failures to
// open, load or dump return false.
bool ScriptContext::showFile(Driver* shown, const char* path, bool paged, bool* stopped)
{
    IO_File* file = shown != nullptr ? shown->openFile(path, kOpenRead, nullptr, nullptr)
                                     : IO_Wrapper::openFile(path, kOpenRead, nullptr, nullptr);
    // The open error is worded by the side that failed, driver or host.
    if (file == nullptr) {
        const char* format = messageText(msgTextFileOpenError);
        char* message = shown != nullptr ? shown->formatErrorMessage(format, path, false, 0)
                                         : IO_Wrapper::formatErrorMessage(format, path, false, 0);
        showScriptError(message);
        free(message);
        return false;
    }
    char* stream = nullptr;
    uint64_t size = 0;
    char* text = nullptr;
    const char* lineEnd = nullptr;
    uint64_t lineCount = 0;
    bool notText = false;
    // When text is not null it reaches dumpFile as the loaded bytes, so the dump does not read the
    // file again. When it is null, dumpFile reads the file chunk by chunk.
    bool ok = loadFileText(path, file, &stream, &size, &text, &lineEnd, &lineCount, &notText);
    if (ok && !notText) {
        if (!output(path, text != nullptr ? text : "", paged, false))
            *stopped = true;
    } else if (ok) {
        ok = dumpFile(path, file, size, (const unsigned char*)text, paged, stopped);
    }
    free(text);
    free(stream);
    // The owning driver is read before closeFile, because closeFile receives the address of the
    // file pointer.
    IO_Driver* owner = file->driver;
    owner->closeFile(&file);
    return ok;
}

// Each word is either a file path, or a path whose last part holds wildcards matched against the
// regular files of that directory. Words are handled in order, the first failure ends the command,
// and an empty list is a syntax error.
bool ScriptContext::showFiles(Driver* shown, const StringArray& words, bool ignoreCase, bool paged)
{
    if (words.getSize() == 0) {
        showScriptError(messageText(msgExploreShowSyntax));
        return false;
    }
    bool stopped = false;
    for (size_t w = 0; w < words.getSize() && !stopped; ++w) {
        const char* word = words[w];
        // A plain word is shown directly, and its failure ends the whole command.
        if (!hasWildcard(word)) {
            if (!showFile(shown, word, paged, &stopped))
                return false;
            continue;
        }
        char* directoryPath = nullptr;
        char* pattern = nullptr;
        bool trailingSlash = false;
        IO_Dir* directory = nullptr;
        // The driver resolves the word itself. On the host, the word is split into directory path
        // and pattern first, and the directory is then opened.
        if (shown != nullptr) {
            directory = shown->resolvePath(word, &directoryPath, &pattern, &trailingSlash);
        } else {
            directoryPath = IO_Wrapper::splitPath(word, &pattern, &trailingSlash);
            if (directoryPath != nullptr)
                directory = IO_Wrapper::openDirectory(directoryPath);
        }
        const char* openFormat = messageText(msgTextFileOpenError);
        char* message = nullptr;
        if (directory == nullptr)
            message = shown != nullptr ? shown->formatErrorMessage(openFormat, word, false, 0)
                                       : IO_Wrapper::formatErrorMessage(openFormat, word, false, 0);
        else if (pattern == nullptr || pattern[0] == '\0' || trailingSlash)
            message = formatErrorMessage(openFormat, messageText(msgExploreIsDirectory), word,
                                         false, 0);
        char* analyzed = nullptr;
        StringArray names;
        if (message == nullptr) {
            IO_Driver* owner = directory->driver;
            // The error is cleared first, so errorCode after the loop reflects only this listing.
            owner->clearError();
            IO_DirIterator* iterator = directory->openIterator();
            IO_DirEntry* entry = nullptr;
            while (iterator != nullptr && (entry = iterator->next()) != nullptr) {
                // Directories and other non-regular entries never match. Each entry is deleted
                // once it has been examined.
                if (entry->type == IO_DirEntry::kFileRegular
                    && matchWildcard(entry->name, pattern, ignoreCase))
                    names.add(entry->name);
                delete entry;
            }
            delete iterator;
            // A listing cut short keeps the names already gathered. Its message is shown only
            // after they are printed.
            if (owner->errorCode != 0)
                analyzed = owner->formatErrorMessage(messageText(msgFilesNotFullyAnalyzed), word,
                                                     false, 0);
        }
        // The directory is closed before any file is printed; only the gathered names are used
        // afterwards.
        if (directory != nullptr)
            directory->driver->closeDirectory(&directory);
        // What was read of a directory cut short is still printed.
        bool ok = message == nullptr;
        for (size_t n = 0; ok && n < names.getSize() && !stopped; ++n) {
            char* path = joinPath(directoryPath, names[n], false);
            ok = showFile(shown, path, paged, &stopped);
            free(path);
        }
        free(directoryPath);
        free(pattern);
        // The listing error is used only when there is no earlier message. The files are still
        // printed, but the command then fails.
        if (message == nullptr && analyzed != nullptr) {
            message = analyzed;
            analyzed = nullptr;
            ok = false;
        }
        free(analyzed);
        if (message != nullptr) {
            showScriptError(message);
            free(message);
        }
        // A failure on one word leaves the later words unprocessed.
        if (!ok)
            return false;
    }
    return true;
}
