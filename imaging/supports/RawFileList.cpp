// RawFileList.cpp -- the "Raw file" pseudo-support, the restore choices
// that ask for a raw file, and support kind 9.
#include "imaging/supports/RawFileList.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/Options.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/RawFiles.h"
#include "imaging/supports/SupportKinds.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// The raw file that the options name for the element being chosen: an
// owned name, and whether it is to be created. False when none.
bool optionsRawFile(char** name, bool* isNew)
{
    *name = nullptr;
    // isNew may be null when only an existing file is wanted.
    if (isNew != nullptr)
        *isNew = false;
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    // Options of another type, or none, name no raw file.
    if (options == nullptr || !options->getRawFile(name, isNew))
        return false;
    // A successful getRawFile can still give no name, which counts as none.
    return *name != nullptr;
}

// The options named an element that cannot be used: the program offers
// an options file once the user chose another one.
void offerOptionsFile()
{
    if (currentOptions != nullptr)
        currentOptions->setOfferOptionsFile();
}

// No raw-file choice may start while a question runs.
char* ask(RawFileQuestion question, IO_File** file)
{
    *file = nullptr;
    // While the flag is set, listChildren, buildRestoreStreams and restoreToChosenRawFile do not
    // start another question.
    rawQuestionBusy = true;
    char* name = question(file);
    rawQuestionBusy = false;
    return name;
}

// A new raw file for the header, or an existing one; error may be null.
Support_Bloc* createOrOpen(const char* name, IO_File* file, bool isNew,
                           const EnTete::T_Header* header, char** error)
{
    // A new file is made for the header; an existing one is opened with false as the third
    // argument, where listChildren and enumerateRawFiles pass true.
    return isNew ? createRawFile(name, file, header, error)
                 : openRawFile(name, file, false, error);
}

void showAndFree(char* text)
{
    if (text != nullptr)
        showRawFileMessage(text);
    free(text);
}

// Asks the user for a raw file and builds its restore streams; an empty list comes back when no
// question is registered, one is already running, the user cancels or the file cannot be used.
Support_Bloc::T_FluxList restoreToChosenRawFile(bool isNew, const EnTete::T_Header* header,
                                                const EnTete::T_RestoreLimits* limits,
                                                bool* cancelled)
{
    Support_Bloc::T_FluxList streams;
    if (cancelled != nullptr)
        *cancelled = false;
    RawFileQuestion question = isNew ? askNewRawFile : askExistingRawFile;
    if (question == nullptr || rawQuestionBusy)
        return streams;
    IO_File* file = nullptr;
    char* name = ask(question, &file);
    if (name == nullptr) {
        if (cancelled != nullptr)
            *cancelled = true;
        // A question may open a file yet give no name; the file is closed so it does not stay
        // open.
        if (file != nullptr)
            IO_Wrapper::closeFile(&file);
        return streams;
    }
    char* error = nullptr;
    Support_Bloc* support = createOrOpen(name, file, isNew, header, &error);
    free(name);
    if (support != nullptr) {
        streams = support->buildRestoreStreams(header, limits, nullptr, nullptr);
        // The support's use taken by createOrOpen is given back once the streams are built.
        support->release(0);
    }
    // The error is shown even when a support was made.
    showAndFree(error);
    return streams;
}

}  // namespace

RawFileList::RawFileList()
    : Support_Bloc()
{
    // Keeps the serial that the base constructor gave and changes only the identity's kind.
    identity = T_Identity::ofSerial(kIdentityRawFileList, identity.value.serial);
}

RawFileList* RawFileList::acquire(unsigned flags)
{
    Support_Bloc::acquire(flags);
    return this;
}

const RawFileList* RawFileList::acquireConst(unsigned flags) const
{
    Support_Bloc::acquireConst(flags);
    return this;
}

Support_Bloc::T_SupportList RawFileList::listChildren(bool* selectedByOptions)
{
    T_SupportList children;
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    // With no existing-file question registered, or one running, nothing is listed, not even the
    // file the options name.
    if (askExistingRawFile == nullptr || rawQuestionBusy)
        return children;
    char* name = nullptr;
    IO_File* file = nullptr;
    // The options are read only when the caller can be told of it; otherwise the user is asked.
    bool fromOptions = selectedByOptions != nullptr && optionsRawFile(&name, nullptr);
    if (fromOptions)
        *selectedByOptions = true;
    else
        name = ask(askExistingRawFile, &file);
    if (name != nullptr) {
        char* error = nullptr;
        Support_Bloc* support = openRawFile(name, file, true, &error);
        if (support != nullptr)
            children.add(support);
        showAndFree(error);
        free(name);
    } else if (file != nullptr) {
        IO_Wrapper::closeFile(&file);
    }
    // Only a file named by the options that could not be opened makes the program offer an options
    // file.
    if (fromOptions && children.getSize() == 0)
        offerOptionsFile();
    return children;
}

char* RawFileList::getText(int kind)
{
    // Kinds 0 and 1 share one title; kind 8 has no text here.
    switch (kind) {
    case 0:
    case 1:
        return duplicateString(messageText(msgRawSupportTitle));
    case 8:
        return nullptr;
    case 9:
        return duplicateString(messageText(msgRawListContent));
    default:
        return Support_Bloc::getText(kind);
    }
}

Support_Bloc::T_FluxList RawFileList::buildRestoreStreams(const EnTete::T_Header* header,
                                                          const EnTete::T_RestoreLimits* limits,
                                                          bool* selectedByOptions,
                                                          const char** error)
{
    T_FluxList streams;
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    if (error != nullptr)
        *error = nullptr;
    // Without a new-file question, and none running, the list cannot take a restore and says so
    // through error.
    if (askNewRawFile == nullptr && !rawQuestionBusy) {
        if (error != nullptr)
            *error = messageText(msgSupportNotSameType);
        return streams;
    }
    char* name = nullptr;
    bool isNew = false;
    // Only the options can choose the file here; no question is asked, and without them the list
    // stays empty with no error.
    if (selectedByOptions == nullptr || !optionsRawFile(&name, &isNew))
        return streams;
    *selectedByOptions = true;
    char* failure = nullptr;
    Support_Bloc* support = createOrOpen(name, nullptr, isNew, header, &failure);
    free(name);
    if (support != nullptr) {
        // selectedByOptions and error go on to the file's own support, which may set them again.
        streams = support->buildRestoreStreams(header, limits, selectedByOptions, error);
        support->release(0);
    }
    showAndFree(failure);
    if (streams.getSize() == 0)
        offerOptionsFile();
    return streams;
}

RawFileList* getRawFileList()
{
    // One list is made on first use and kept; each call returns a new use of it, or null while raw
    // files are disabled.
    static RawFileList* list = nullptr;
    if (!rawFilesEnabled())
        return nullptr;
    if (list == nullptr)
        list = new RawFileList();
    return list->acquire(0);
}

Support_Bloc::T_FluxList restoreToNewRawFile(const EnTete::T_Header* header,
                                             const EnTete::T_RestoreLimits* limits,
                                             bool* cancelled)
{
    // Both entry points differ only in the question asked and in whether the chosen file is
    // created.
    return restoreToChosenRawFile(true, header, limits, cancelled);
}

Support_Bloc::T_FluxList restoreToExistingRawFile(const EnTete::T_Header* header,
                                                  const EnTete::T_RestoreLimits* limits,
                                                  bool* cancelled)
{
    return restoreToChosenRawFile(false, header, limits, cancelled);
}

void enumerateRawFiles(Support_Bloc::T_SupportList& result, bool* selectedByOptions)
{
    // Without selectedByOptions the pseudo-support itself is listed, and the user picks the file
    // later through listChildren.
    if (selectedByOptions == nullptr) {
        RawFileList* list = getRawFileList();
        if (list != nullptr)
            result.add(list);
        return;
    }
    char* name = nullptr;
    if (!optionsRawFile(&name, nullptr))
        return;
    *selectedByOptions = true;
    // The name is made absolute in place before the file is opened.
    IO_Wrapper::makeAbsolutePath(&name);
    Support_Bloc* support = openRawFile(name, nullptr, true, nullptr);
    free(name);
    if (support != nullptr)
        result.add(support);
    else
        offerOptionsFile();
}

void findRawFilesForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                            const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                            bool* stop)
{
    char* name = nullptr;
    bool isNew = false;
    if (selectedByOptions == nullptr || !optionsRawFile(&name, &isNew))
        return;
    *selectedByOptions = true;
    *stop = true;
    // The file the options name: why it cannot take the restore (its
    // system's cause) is told before the run finds no element for it.
    char* error = nullptr;
    Support_Bloc* support = createOrOpen(name, nullptr, isNew, header, &error);
    showAndFree(error);
    free(name);
    Support_Bloc::T_FluxList streams;
    if (support != nullptr) {
        streams = support->buildRestoreStreams(header, limits, selectedByOptions, nullptr);
        support->release(0);
    }
    if (streams.getSize() == 0)
        offerOptionsFile();
    // Whatever streams were built are appended to the caller's list; none when the file could not
    // be used.
    result.addAll(streams);
}

void registerRawFileKind()
{
    // Both callbacks are registered under the raw-file list's identity kind.
    registerSupportKind(Support_Bloc::kIdentityRawFileList,
                        { enumerateRawFiles, findRawFilesForRestore });
}
