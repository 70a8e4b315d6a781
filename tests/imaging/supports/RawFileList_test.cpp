// Tests of the "Raw file" pseudo-support, support kind 9 and the restore
// choices that ask for a raw file: the questions (never one inside
// another), the raw file the options name, cancellations, and failures
// shown through the message call-back.
#include "imaging/supports/RawFileList.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/TransferLimits.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/RawFiles.h"
#include "support/DiskImages.h"
#include "support/FakeSupportOptions.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"

namespace {

std::vector<std::string> shown;
void keepShown(const char* text)
{
    shown.push_back(text);
}

// What the questions answer: a name, or cancel (empty).
std::string answer;
std::vector<std::string> asked;
bool busyWhileAsked = false;

char* question(const char* which, IO_File** file)
{
    asked.push_back(which);
    busyWhileAsked = rawQuestionBusy && !rawFilesEnabled();
    *file = nullptr;
    return answer.empty() ? nullptr : duplicateString(answer.c_str());
}
char* askNew(IO_File** file) { return question("new", file); }
char* askExisting(IO_File** file) { return question("existing", file); }

std::string take(char* text)
{
    std::string result = text != nullptr ? text : "(null)";
    free(text);
    return result;
}

// All sectors of a drive raw file with the geometry that a 1440 KiB file
// with the 0xAA55 mark opens with.
EnTete::T_Header driveHeader()
{
    EnTete::T_Header header;
    memset(&header, 0, sizeof header);
    header.supportType = EnTete::kSupportDriveRawFile;
    header.filesystemType = EnTete::kTypeWhole;
    header.diskDescription.lastHead = 1;
    header.diskDescription.lastCylinder = 79;
    header.diskDescription.sectorsPerTrack = 18;
    header.diskDescription.diskSectorCount = 2880;
    header.diskDescription.bytesPerSector = 512;
    header.partitionDescription.sectorCount = 2880;
    return header;
}

void deleteStreams(Support_Bloc::T_FluxList& streams)
{
    for (size_t i = 0; i < streams.getSize(); ++i)
        delete streams[i];
    streams.removeAll();
}

class RawFileListTest : public MountTableFixture
{
protected:
    void SetUp() override
    {
        MountTableFixture::SetUp();
        initIoLimits();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
        installRawFileQuestions(askNew, askExisting, keepShown);
        shown.clear();
        asked.clear();
        answer.clear();
        busyWhileAsked = false;
        wholeCreator = FluxCreators::wholeSupport;
        registerFluxBlocComplet();
        floppy = path("floppy.img");
        makeSparseImage(floppy, 2880);
        fillBytes(floppy, 510, 1, 0x55);
        fillBytes(floppy, 511, 1, 0xAA);
    }
    void TearDown() override
    {
        FluxCreators::wholeSupport = wholeCreator;
        clearRawFileQuestions();
        MountTableFixture::TearDown();
        host->release();
    }

    std::string path(const std::string& name) { return host->root() + "/" + name; }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    FluxCreators::T_WholeSupport wholeCreator;
    std::string floppy;
};

TEST_F(RawFileListTest, OfferedOnlyWithBothQuestionsAndNoneRunning)
{
    RawFileList* list = getRawFileList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ((uint32_t)Support_Bloc::kIdentityRawFileList, list->getIdentity().kind);
    EXPECT_EQ(list, getRawFileList());
    EXPECT_EQ("Raw file", take(list->getText(0)));
    EXPECT_EQ("Raw file", take(list->getText(1)));
    EXPECT_EQ("(null)", take(list->getText(8)));
    EXPECT_EQ("Raw file content:", take(list->getText(9)));
    EXPECT_EQ("Support choice", take(list->getText(7)));
    list->release(0);
    list->release(0);

    Support_Bloc::T_SupportList kinds;
    enumerateRawFiles(kinds, nullptr);
    ASSERT_EQ(1u, kinds.getSize());
    EXPECT_EQ(list, kinds[0]);
    kinds[0]->release(0);

    installRawFileQuestions(askNew, nullptr, keepShown);
    EXPECT_EQ(nullptr, getRawFileList());
    installRawFileQuestions(askNew, askExisting, keepShown);
    rawQuestionBusy = true;
    EXPECT_EQ(nullptr, getRawFileList());
    rawQuestionBusy = false;
}

// The list's child is the raw file the user names, opened for reading;
// nothing when the user cancels; a file that cannot be used is told.
TEST_F(RawFileListTest, ChildIsTheFileTheUserNames)
{
    static const struct {
        const char* name;
        std::string answer;
        size_t children;
        const char* shownPart;
    } cases[] = {
        { "a floppy image", floppy, 1, nullptr },
        { "cancelled", "", 0, nullptr },
        { "a missing file", path("missing.img"), 0, "Error opening/creating file" },
    };
    RawFileList* list = getRawFileList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        asked.clear();
        shown.clear();
        bool selected = true;
        Support_Bloc::T_SupportList children = list->listChildren(&selected);
        EXPECT_FALSE(selected);
        EXPECT_EQ(std::vector<std::string>{ "existing" }, asked);
        EXPECT_TRUE(busyWhileAsked);
        EXPECT_FALSE(rawQuestionBusy);
        ASSERT_EQ(c.children, children.getSize());
        if (c.children == 1) {
            EXPECT_EQ((uint32_t)Support_Bloc::kIdentityDriveRawFile, children[0]->getIdentity().kind);
            children[0]->release(0);
        }
        if (c.shownPart == nullptr) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(1u, shown.size());
            EXPECT_NE(std::string::npos, shown[0].find(c.shownPart)) << shown[0];
        }
    }
    // No question inside a question.
    rawQuestionBusy = true;
    asked.clear();
    EXPECT_EQ(0u, list->listChildren(nullptr).getSize());
    EXPECT_TRUE(asked.empty());
    rawQuestionBusy = false;
    list->release(0);
}

// The raw file the options name is used without a question; when it
// cannot be used, the program is told to offer an options file.
TEST_F(RawFileListTest, RawFileNamedByTheOptions)
{
    static const struct {
        const char* name;
        std::string file;
        size_t found;
        int offers;
    } cases[] = {
        { "a floppy image", "floppy.img", 1, 0 },
        { "a missing file", "missing.img", 0, 1 },
    };
    ASSERT_TRUE(IO_Wrapper::changeDirectory(host->root().c_str()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSupportOptions options;
        options.rawFile = c.file;
        shown.clear();

        // Through the list.
        RawFileList* list = getRawFileList();
        bool selected = false;
        Support_Bloc::T_SupportList children = list->listChildren(&selected);
        EXPECT_TRUE(selected);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(c.found, children.getSize());
        EXPECT_EQ(c.found == 0 ? 1u : 0u, shown.size());
        for (size_t i = 0; i < children.getSize(); ++i)
            children[i]->release(0);
        list->release(0);
        EXPECT_EQ(c.offers, options.offers);

        // Through support kind 9: the name made absolute, no text shown.
        shown.clear();
        selected = false;
        Support_Bloc::T_SupportList kind;
        enumerateRawFiles(kind, &selected);
        EXPECT_TRUE(selected);
        ASSERT_EQ(c.found, kind.getSize());
        if (c.found == 1) {
            EXPECT_STREQ(floppy.c_str(), kind[0]->getIdentity().value.text);
            kind[0]->release(0);
        }
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(2 * c.offers, options.offers);
    }
    // Options that name no raw file: kind 9 gives nothing.
    FakeSupportOptions options;
    bool selected = false;
    Support_Bloc::T_SupportList kind;
    enumerateRawFiles(kind, &selected);
    EXPECT_FALSE(selected);
    EXPECT_EQ(0u, kind.getSize());
}

// Restoring into a raw file the user names: a new one is created at the
// element's size, an existing one opened for writing; a cancel says so.
TEST_F(RawFileListTest, RestoreIntoARawFileTheUserNames)
{
    static const struct {
        const char* name;
        bool isNew;
        std::string answer;
        size_t streams;
        bool cancelled;
        const char* shownPart;
    } cases[] = {
        { "a new file", true, path("new.img"), 1, false, nullptr },
        { "an existing file", false, floppy, 1, false, nullptr },
        { "cancelled", true, "", 0, true, nullptr },
        { "a missing existing file", false, path("missing.img"), 0, false, "Error opening/creating file" },
        { "a file of another size", false, path("small.img"), 0, false, nullptr },
    };
    makeSparseImage(path("small.img"), 100);
    EnTete::T_Header header = driveHeader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        asked.clear();
        shown.clear();
        bool cancelled = !c.cancelled;
        Support_Bloc::T_FluxList streams = c.isNew ? restoreToNewRawFile(&header, nullptr, &cancelled)
                                                   : restoreToExistingRawFile(&header, nullptr, &cancelled);
        EXPECT_EQ(std::vector<std::string>{ c.isNew ? "new" : "existing" }, asked);
        EXPECT_TRUE(busyWhileAsked);
        EXPECT_EQ(c.cancelled, cancelled);
        ASSERT_EQ(c.streams, streams.getSize());
        if (c.streams == 1) {
            EXPECT_EQ(2880u, streams[0]->getSectorCount());
            EXPECT_FALSE(streams[0]->isReading());
        }
        deleteStreams(streams);
        if (c.shownPart == nullptr) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(1u, shown.size());
            EXPECT_NE(std::string::npos, shown[0].find(c.shownPart)) << shown[0];
        }
    }
    rawQuestionBusy = true;
    asked.clear();
    EXPECT_EQ(0u, restoreToNewRawFile(&header, nullptr, nullptr).getSize());
    EXPECT_TRUE(asked.empty());
    rawQuestionBusy = false;
}

// The options name the destination raw file: kind 9 and the list restore
// into it, and stop the search there; one that cannot be opened says why.
TEST_F(RawFileListTest, RestoreIntoTheRawFileTheOptionsName)
{
    ASSERT_TRUE(IO_Wrapper::changeDirectory(host->root().c_str()));
    EnTete::T_Header header = driveHeader();
    static const struct {
        const char* name;
        std::string file;
        bool isNew;
        size_t streams;
    } cases[] = {
        { "new_raw_file=", "created.img", true, 1 },
        { "dest_raw_file=", "floppy.img", false, 1 },
        { "a missing file", "missing.img", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSupportOptions options;
        options.rawFile = c.file;
        options.rawFileIsNew = c.isNew;
        shown.clear();

        bool selected = false, stop = false;
        Support_Bloc::T_FluxList streams;
        findRawFilesForRestore(streams, &header, nullptr, &selected, &stop);
        EXPECT_TRUE(selected);
        EXPECT_TRUE(stop);
        EXPECT_EQ(c.streams, streams.getSize());
        deleteStreams(streams);
        // A file the options name that cannot be opened tells its cause.
        ASSERT_EQ(c.streams == 0 ? 1u : 0u, shown.size());
        if (c.streams == 0) {
            EXPECT_NE(std::string::npos, shown[0].find("no such file or directory")) << shown[0];
        }
        shown.clear();

        RawFileList* list = getRawFileList();
        const char* error = nullptr;
        selected = false;
        streams = list->buildRestoreStreams(&header, nullptr, &selected, &error);
        EXPECT_TRUE(selected);
        EXPECT_EQ(c.streams, streams.getSize());
        EXPECT_EQ(c.streams == 0 ? 1u : 0u, shown.size());
        EXPECT_EQ(c.streams == 0 ? 2 : 0, options.offers);
        deleteStreams(streams);
        list->release(0);
        EXPECT_TRUE(asked.empty());
    }

    // Without the options' choice, nothing and no search stopped.
    bool stop = false;
    Support_Bloc::T_FluxList streams;
    findRawFilesForRestore(streams, &header, nullptr, nullptr, &stop);
    EXPECT_FALSE(stop);
    EXPECT_EQ(0u, streams.getSize());

    // Without the new-file question the list is no destination.
    installRawFileQuestions(nullptr, askExisting, keepShown);
    RawFileList* list = new RawFileList();
    const char* error = nullptr;
    EXPECT_EQ(0u, list->buildRestoreStreams(&header, nullptr, nullptr, &error).getSize());
    EXPECT_STREQ("Support is not of same type than saved one\n(example: backup of a disk cannot be restored on a floppy disk).",
                 error);
    list->release(0);
}

}  // namespace
