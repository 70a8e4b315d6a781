// Element choice over a small support tree of test supports: the rows a
// level shows (streams with their variants, then children), the walk back
// and forth, the options' choice and its refusals, the destinations that
// are dropped or refused, and an element that needs a filesystem driver
// this build does not have.
#include "program/elements/ElementChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/Options.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Flux_Bloc_Complet.h"
#include "imaging/supports/SupportKinds.h"
#include "program/base/RunState.h"
#include "support/ChildProcess.h"
#include "support/MemoryDriver.h"
#include "support/MemorySupport.h"
#include "support/ScriptedUserInterface.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

// A whole-support stream that claims the variants a filesystem stream
// may offer.
class VariantStream : public Flux_Bloc_Complet
{
public:
    // Flags start at 0 for every stream built here; the two booleans answer whether the
    // saving-onto-itself and leaving-out-swap variants may be offered for this stream.
    VariantStream(Support_Bloc* support, bool reading, bool onItself, bool withoutSwap,
                  bool sameDescription = true)
        : Flux_Bloc_Complet(support, reading, sameDescription, 0), onItself(onItself),
          withoutSwap(withoutSwap)
    {
    }
    // The copy constructor carries onItself and withoutSwap into the clone, so a variant copied by
    // the chooser still answers the same two questions.
    Flux_Bloc* clone() override { return new VariantStream(*this); }
    bool canSaveOnItself() override { return onItself; }
    bool canLeaveOutSwap() override { return withoutSwap; }
    // For kinds 1 and 3 the row reads "stream flags N" with the current flags, which lets the
    // tests tell each variant apart. The text comes from strdup, so the caller receives a malloc'd
    // copy.
    char* getDescription(int kind) override
    {
        // Any other kind keeps the base class text.
        if (kind != 1 && kind != 3)
            return Flux_Bloc_Complet::getDescription(kind);
        std::string row = "stream flags " + std::to_string(getFlags());
        return strdup(row.c_str());
    }

private:
    // Returned by canSaveOnItself; judging by the row orders the tests expect, it enables the
    // variant with flag 1.
    bool onItself;
    // Returned by canLeaveOutSwap; judging by the row orders the tests expect, it enables the
    // variant with flag 2.
    bool withoutSwap;
};

// A support with the children and streams the test gives it.
class TreeSupport : public MemorySupport
{
public:
    // refusal: what opening the support answers (null: it opens).
    explicit TreeSupport(const std::string& name, const char* refusal = nullptr)
        : MemorySupport(64), name(name)
    {
        // The refusal is set before ensureOpen, so the opening done in the constructor already
        // answers with it. A non-null text is what the refusal tests expect to see shown to the
        // user.
        setOpenResult(refusal);
        ensureOpen();
    }

    // Reports childrenByOptions through the out pointer when one is given. Each child is acquired
    // for the returned list, on top of the reference the fixture keeps through made.
    T_SupportList listChildren(bool* selectedByOptions) override
    {
        if (selectedByOptions != nullptr)
            *selectedByOptions = childrenByOptions;
        T_SupportList list;
        for (Support_Bloc* child : children)
            list.add(child->acquire(0));
        return list;
    }
    // Builds streamCount reading streams on this support, each carrying the support's two variant
    // switches. With streamCount 0 the list is empty, and a support with no children then offers
    // nothing.
    T_FluxList buildSaveStreams(bool* selectedByOptions) override
    {
        if (selectedByOptions != nullptr)
            *selectedByOptions = streamsByOptions;
        T_FluxList list;
        for (int i = 0; i < streamCount; ++i)
            list.add(new VariantStream(this, true, onItself, withoutSwap));
        return list;
    }
    // Never claims an options choice. A restorable support gives exactly one writing stream whose
    // sameDescription follows sameElement. Otherwise the list stays empty and the error text is
    // set, and showIncompatibility places that text at the start of its question.
    T_FluxList buildRestoreStreams(const EnTete::T_Header*, const EnTete::T_RestoreLimits*,
                                   bool* selectedByOptions, const char** error) override
    {
        if (selectedByOptions != nullptr)
            *selectedByOptions = false;
        T_FluxList list;
        if (restorable)
            list.add(new VariantStream(this, false, false, false, sameElement));
        else if (error != nullptr)
            *error = "too small for the saved element";
        return list;
    }
    // Kind 1 is the support's name, which is the row that stands for a child in a parent's list,
    // for example "partition".
    char* getText(int kind) override
    {
        if (kind == 1)
            return strdup(name.c_str());
        return MemorySupport::getText(kind);
    }

    std::string name;
    // Plain pointers, which listChildren acquires each time it lists them.
    std::vector<Support_Bloc*> children;
    // Number of save streams, each with its own variant rows.
    int streamCount = 0;
    bool onItself = false;
    bool withoutSwap = false;
    // When set, listChildren tells the chooser that the options already narrowed the children, so
    // it must decide without asking.
    bool childrenByOptions = false;
    // Same as childrenByOptions, but for the save streams.
    bool streamsByOptions = false;
    bool restorable = true;
    // Passed to the restore stream as sameDescription, which the only_if_same test turns on and
    // off.
    bool sameElement = true;   // its restore stream describes the saved element
};

// Keeps the rows of every list shown.
class ChoiceInterface : public ScriptedUserInterface
{
public:
    // The call goes to the scripted base first, so a queued answer is still used, and only then
    // are the rows copied.
    void openListChoice(const char* title, const char* text, const StringArray& lines,
                        bool cancelAllowed, bool backAllowed, const char* helpText) override
    {
        ScriptedUserInterface::openListChoice(title, text, lines, cancelAllowed, backAllowed,
                                              helpText);
        std::vector<std::string> shown;
        for (size_t i = 0; i < lines.getSize(); ++i)
            shown.push_back(lines[i]);
        rows.push_back(shown);
    }
    // One entry per list shown, in the order the lists were opened.
    std::vector<std::vector<std::string>> rows;
};

// The test supports offered by the root, as a support kind of their own.
std::vector<Support_Bloc*> rootSupports;

// A call that passes selectedByOptions is answered only with false and adds nothing. Without it,
// every root test support is added with a fresh reference.
void enumerateTestSupports(Support_Bloc::T_SupportList& result, bool* selectedByOptions)
{
    if (selectedByOptions != nullptr) {
        *selectedByOptions = false;
        return;
    }
    for (Support_Bloc* support : rootSupports)
        result.add(support->acquire(0));
}

// Follows the same two-mode rule as enumerateTestSupports. In the listing mode it gathers every
// root support's restore streams for the given header and limits, with no error pointer.
void restoreOnTestSupports(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                           const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                           bool* stop)
{
    if (selectedByOptions != nullptr) {
        *selectedByOptions = false;
        return;
    }
    // A support that is not restorable adds nothing here, and no reason text is collected.
    for (Support_Bloc* support : rootSupports) {
        Support_Bloc::T_FluxList found =
            support->buildRestoreStreams(header, limits, nullptr, nullptr);
        result.addAll(found);
    }
}

class ElementChoiceTest : public ::testing::Test
{
public:
    // Installs the scripted interface and swaps the raw-file-list support kind for the test
    // functions, so the root of any walk offers rootSupports. The previous kind is kept so
    // TearDown can put it back.
    void SetUp() override
    {
        currentUserInterface = &ui;
        saved = supportKinds[Support_Bloc::kIdentityRawFileList];
        registerSupportKind(Support_Bloc::kIdentityRawFileList,
                            SupportKind{ enumerateTestSupports, restoreOnTestSupports });
        // The header is zeroed first, so supportType is its only non-zero field.
        memset(&header, 0, sizeof(header));
        header.supportType = EnTete::kSupportDisk;
    }
    void TearDown() override
    {
        // The kind is restored before the root references are released, so no later walk reaches
        // the released test supports.
        registerSupportKind(Support_Bloc::kIdentityRawFileList, saved);
        for (Support_Bloc* support : rootSupports)
            support->release(0);
        rootSupports.clear();
        for (TreeSupport* support : made)
            support->release(0);
        currentUserInterface = nullptr;
    }
    // Every support made here is remembered, so TearDown drops the reference it was created with.
    TreeSupport* make(const std::string& name, const char* refusal = nullptr)
    {
        TreeSupport* support = new TreeSupport(name, refusal);
        made.push_back(support);
        return support;
    }

    ChoiceInterface ui;
    SupportKind saved;
    std::vector<TreeSupport*> made;
    EnTete::T_Header header;
    // All fields zero; passed as the restore limits in every destination call.
    EnTete::T_RestoreLimits record = {};
};

}  // namespace

// Each mask gains the kinds of the containers the walk has to open to reach it. For example,
// devices (1 << 3) also bring in 1 << 8. A kind with no container, such as 1 << 2, stays alone,
// and the full mask is unchanged.
TEST(ElementKinds, ContainersAreAddedForTheWalk)
{
    static const struct { int mask; int walk; } cases[] = {
        { 1 << 3, (1 << 3) | (1 << 8) },                                   // devices: the list
        { 1 << 0, (1 << 0) | (1 << 1) | (1 << 5) | (1 << 9) },             // partitions
        { 1 << 4, (1 << 4) | (1 << 1) | (1 << 5) | (1 << 9) },
        { 1 << 6, (1 << 6) | (1 << 9) },                                   // drive raw files
        { kMountableKinds, 0x59 | (1 << 1) | (1 << 5) | (1 << 8) | (1 << 9) },
        { 1 << 2, 1 << 2 },
        { kAllKinds, kAllKinds },
    };
    for (const auto& c : cases) {
        // The mask is printed with any failure, so the failing row can be found.
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(expandKindMask(c.mask), c.walk);
    }
}

// With both variants allowed, the single stream of disk shows four rows with flags 0 to 3, and
// they come before the row of the child partition. Choice 0 takes the plain variant.
TEST_F(ElementChoiceTest, StreamsWithTheirVariantsThenChildren)
{
    TreeSupport* disk = make("disk");
    disk->streamCount = 1;
    disk->onItself = true;
    disk->withoutSwap = true;
    TreeSupport* partition = make("partition");
    partition->streamCount = 1;
    disk->children.push_back(partition);

    ui.queueChoice(0);
    Flux_Bloc* stream = chooseSourceElement(disk);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getFlags(), 0);
    ASSERT_EQ(ui.rows.size(), 1u);
    EXPECT_EQ(ui.rows[0], (std::vector<std::string>{ "stream flags 0", "stream flags 1",
                                                      "stream flags 2", "stream flags 3",
                                                      "partition" }));
    delete stream;
}

// With only leave-out-swap allowed, each of the two streams gives a flags 0 row and a flags 2 row,
// in stream order. No flags 1 or 3 rows appear.
TEST_F(ElementChoiceTest, OnlyTheVariantsAStreamCanHave)
{
    TreeSupport* disk = make("disk");
    disk->streamCount = 2;
    disk->withoutSwap = true;
    ui.queueChoice(0);
    // Whatever the chooser returns is owned by the caller.
    delete chooseSourceElement(disk);
    ASSERT_EQ(ui.rows.size(), 1u);
    EXPECT_EQ(ui.rows[0], (std::vector<std::string>{ "stream flags 0", "stream flags 2",
                                                      "stream flags 0", "stream flags 2" }));
}

// One stream, no children and no variants leave a single candidate, so the stream is returned
// without opening any list.
TEST_F(ElementChoiceTest, ASingleStreamIsTakenWithoutAQuestion)
{
    TreeSupport* drive = make("drive");
    drive->streamCount = 1;
    Flux_Bloc* stream = chooseSourceElement(drive);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getSupport(), drive);
    EXPECT_EQ(ui.count("openListChoice"), 0u);
    delete stream;
}

// Four lists are expected: disk, then first, then disk again after Back, then second. Index 1 in
// second is its second stream, since no variants add rows.
TEST_F(ElementChoiceTest, BackReturnsToTheLevelAbove)
{
    TreeSupport* disk = make("disk");
    TreeSupport* first = make("first");
    first->streamCount = 2;
    TreeSupport* second = make("second");
    second->streamCount = 2;
    disk->children = { first, second };
    ui.queueChoice(0);                               // enter "first"
    ui.queueChoice(ScriptedUserInterface::kBack);   // and leave it
    ui.queueChoice(1);                               // enter "second"
    ui.queueChoice(1);                               // its second stream
    Flux_Bloc* stream = chooseSourceElement(disk);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getSupport(), second);
    EXPECT_EQ(ui.rows.size(), 4u);
    delete stream;
}

// Each refusal ends the process, so every case runs in a child process. Status 1, the message, and
// the missing "returned" line together show that chooseSourceElement never returned. An answer of
// -3 means that no choice is queued.
TEST_F(ElementChoiceTest, RefusalsOfTheOptionsAndOfThisBuildStopTheRun)
{
    struct Case {
        const char* what;
        std::function<Support_Bloc*(ElementChoiceTest*)> build;
        long answer;
        const char* message;
        int status;
    };
    const Case cases[] = {
        { "options name no child",
          [](ElementChoiceTest* t) {
              TreeSupport* disk = t->make("disk");
              disk->childrenByOptions = true;
              return disk;
          },
          -3, "No element agrees with given options.", 1 },
        { "options name two children",
          [](ElementChoiceTest* t) {
              TreeSupport* disk = t->make("disk");
              disk->childrenByOptions = true;
              disk->children = { t->make("a"), t->make("b") };
              return disk;
          },
          -3, "There was not enough option to choose an element.", 1 },
        { "options leave two streams",
          [](ElementChoiceTest* t) {
              TreeSupport* disk = t->make("disk");
              disk->streamsByOptions = true;
              disk->streamCount = 2;
              return disk;
          },
          -3, "There was not enough option to choose an element.", 1 },
        { "without swap files, no filesystem driver",
          [](ElementChoiceTest* t) {
              TreeSupport* disk = t->make("disk");
              disk->streamCount = 1;
              disk->withoutSwap = true;
              return disk;
          },
          1, "Program cannot treat this type of element for this operation.", 1 },
        { "nothing at the top", [](ElementChoiceTest* t) { return t->make("empty"); }, -3,
          "No element agrees with given choices.", 1 },
        { "a top that cannot be opened tells why",
          [](ElementChoiceTest* t) { return t->make("locked", "Access to the test disk refused."); },
          -3, "Access to the test disk refused.", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Support_Bloc* top = c.build(this);
        ChildResult result = runInChild([&] {
            // Interface messages are echoed to standard output, so the parent can search them in
            // the captured text.
            ui.echoTo(1);
            if (c.answer != -3)
                ui.queueChoice(c.answer);
            chooseSourceElement(top);
            printf("returned\n");
        });
        EXPECT_TRUE(result.exitedWith(c.status)) << describe(result);
        EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
            << result.out << result.err;
        EXPECT_EQ(result.out.find("returned"), std::string::npos);
    }
}

// "inside source" is a child of the source support, so the root offers it but the chooser drops
// it. The first list shows only the restore row of other, plus the hint row. The first
// confirmation is declined, which leads to a second list, and the second confirmation is accepted.
TEST_F(ElementChoiceTest, DestinationsConfirmedAndSourceSupportsDropped)
{
    TreeSupport* source = make("source");
    source->streamCount = 1;
    TreeSupport* inside = make("inside source");
    inside->setParent(source);
    TreeSupport* other = make("other");
    rootSupports = { inside->acquire(0), other->acquire(0) };

    Flux_Bloc* copied = chooseSourceElement(source);
    ASSERT_NE(copied, nullptr);
    // Set before the destination call so that the destination choice knows which element is being
    // copied. It is cleared again at the end.
    sourceStream = copied;
    ui.queueChoice(0);
    ui.queueAnswer(false);   // the warning: not this one
    ui.queueChoice(0);
    ui.queueAnswer(true);
    Flux_Bloc* destination = chooseDestinationElement(copied, &header, &record);
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(destination->getSupport(), other);
    ASSERT_EQ(ui.rows.size(), 2u);
    // Only "other": the support that holds the source is not offered.
    EXPECT_EQ(ui.rows[0][0], "stream flags 0");
    // This hint row takes the place of the dropped supports in the list.
    EXPECT_EQ(ui.rows[0][1], "Select a support to see why it is not displayed.");
    EXPECT_EQ(ui.rows[0].size(), 2u);
    EXPECT_EQ(ui.count("openQuestion"), 2u);
    delete destination;
    delete copied;
    sourceStream = nullptr;
}

// A support that cannot be restored gives no row, so the list holds only the hint and "Try with
// another source.". Choosing index 1 makes the call return null.
TEST_F(ElementChoiceTest, NoDestinationOffersAnotherSourceOrStops)
{
    TreeSupport* small = make("small");
    small->restorable = false;
    rootSupports = { small->acquire(0) };
    ui.queueChoice(1);   // "Try with another source."
    EXPECT_EQ(chooseDestinationElement(nullptr, &header, &record), nullptr);
    ASSERT_EQ(ui.rows.size(), 1u);
    EXPECT_EQ(ui.rows[0], (std::vector<std::string>{
                              "Select a support to see why it is not displayed.",
                              "Try with another source." }));

    // Cancelling at the same list ends the process with status 2, so this part runs in a child
    // process.
    ChildResult result = runInChild([&] {
        ui.queueChoice(ScriptedUserInterface::kCancel);
        chooseDestinationElement(nullptr, &header, &record);
    });
    EXPECT_TRUE(result.exitedWith(2)) << describe(result);
}

// The destination is chosen and confirmed, and only then does the write protection stop the run
// with status 1 and its message.
TEST_F(ElementChoiceTest, AWriteProtectedDestinationIsRefused)
{
    TreeSupport* locked = make("locked");
    locked->setWritableFlag(false);
    rootSupports = { locked->acquire(0) };
    ChildResult result = runInChild([&] {
        ui.echoTo(1);
        ui.queueChoice(0);
        ui.queueAnswer(true);
        chooseDestinationElement(nullptr, &header, &record);
        printf("returned\n");
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE((result.out + result.err).find("Support is protected to not be written."),
              std::string::npos);
    EXPECT_EQ(result.out.find("returned"), std::string::npos);
}

// Walks one level below a disk whose only child is another disk or a floppy. The identities differ
// only in kind and byte, so the two disks count as separate supports. A child named by the options
// that falls outside the mask, or is missing, gets the options refusal without any list. A child
// the user picks outside the mask gets the type refusal.
TEST_F(ElementChoiceTest, AWalkEndsOnTheOptionsChildOrWithTheReason)
{
    const Support_Bloc::T_Identity disk = Support_Bloc::T_Identity::ofByte(Support_Bloc::kIdentityDisk, 0x91);
    const Support_Bloc::T_Identity otherDisk =
        Support_Bloc::T_Identity::ofByte(Support_Bloc::kIdentityDisk, 0x92);
    const Support_Bloc::T_Identity floppy =
        Support_Bloc::T_Identity::ofByte(Support_Bloc::kIdentityFloppy, 0x12);
    const char* optionsRefusal = "Options do not allow to choose an existing or allowed support.\n"
                                 "Try running program without options file to choose a support.";
    const char* typeRefusal = "Program cannot treat this type of element for this operation.";
    struct Case {
        const char* what;
        int mask;
        bool byOptions;        // the options name the top's child
        bool childIsDisk;      // else a floppy
        bool withChild;
        long answer;           // -3: no list expected
        const char* reason;    // null: the child is the result
    };
    const Case cases[] = {
        { "options name a floppy, disks wanted", 1 << 1, true, false, true, -3, optionsRefusal },
        { "options name nothing there", kAllKinds, true, false, false, -3, optionsRefusal },
        { "options name a disk, partitions wanted", 1 << 0, true, true, true, -3, optionsRefusal },
        { "user takes a disk, partitions wanted", 1 << 0, false, true, true, 0, typeRefusal },
        { "options name the floppy wanted", 1 << 2, true, false, true, -3, nullptr },
        { "user cancels", kAllKinds, false, false, true, ScriptedUserInterface::kCancel, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh supports for each case; the earlier ones stay in made until TearDown.
        TreeSupport* top = make("top");
        top->setTestIdentity(disk);
        top->childrenByOptions = c.byOptions;
        TreeSupport* child = make("child");
        child->setTestIdentity(c.childIsDisk ? otherDisk : floppy);
        if (c.withChild)
            top->children = { child };
        // The interface is shared by all cases, so rows from the previous case are cleared.
        ui.rows.clear();
        if (c.answer != -3)
            ui.queueChoice(c.answer);
        bool cancelled = false;
        bool byOptions = false;
        const char* reason = nullptr;
        Support_Bloc* chosen =
            chooseElement(top, c.mask, "choice", &cancelled, &byOptions, nullptr, &reason, -1);
        // A list is expected only when the user is asked, which is when an answer is queued.
        EXPECT_EQ(ui.rows.size(), c.answer != -3 ? 1u : 0u);
        EXPECT_EQ(byOptions, c.byOptions);
        EXPECT_EQ(cancelled, c.answer == ScriptedUserInterface::kCancel);
        if (c.reason != nullptr) {
            EXPECT_EQ(chosen, nullptr);
            EXPECT_STREQ(reason, c.reason);
        } else {
            EXPECT_EQ(reason, nullptr);
            // A cancel gives no element and no reason; otherwise the child itself comes back.
            EXPECT_EQ(chosen, c.answer == ScriptedUserInterface::kCancel ? nullptr : child);
        }
        // The element returned is held by the caller and has to be released.
        if (chosen != nullptr)
            chosen->release(0);
    }
}

// The chosen child refuses to open. Its own text is shown as an error, null comes back, and this
// does not count as a cancel.
TEST_F(ElementChoiceTest, ASupportThatCannotBeOpenedShowsItsOwnReason)
{
    TreeSupport* top = make("top");
    top->children = { make("locked", "Access to the test disk refused.") };
    ui.queueChoice(0);
    bool cancelled = false;
    EXPECT_EQ(chooseAndMountElement(top, kAllKinds, false, "mount", &cancelled, nullptr, nullptr),
              nullptr);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(ui.textsOf("openErrorMessage"),
              (std::vector<std::string>{ "Access to the test disk refused." }));
}

// When the restore stream does not describe the saved element, only_if_same=yes stops the run with
// status 1 and its message. When it does, the destination is returned and the child process exits
// normally with 0.
TEST_F(ElementChoiceTest, OnlyIfSameRefusesAnotherElement)
{
    for (bool same : { true, false }) {
        SCOPED_TRACE(same ? "same element" : "another element");
        TreeSupport* target = make("target");
        target->sameElement = same;
        rootSupports = { target->acquire(0) };
        auto options = newTestOptions();
        // An empty string from applyText means the line was accepted.
        ASSERT_EQ(applyText(*options, "only_if_same=yes"), "");
        options->setAction(2);
        TreeSupport* source = make("source");
        source->streamCount = 1;
        ChildResult result = runInChild([&] {
            Flux_Bloc* copied = chooseSourceElement(source);
            sourceStream = copied;
            // The options are installed only after the source is chosen, so only the destination
            // choice runs under them.
            currentOptions = options.get();
            ui.echoTo(1);
            ui.queueChoice(0);
            ui.queueAnswer(true);
            Flux_Bloc* chosen = chooseDestinationElement(copied, &header, &record);
            printf(chosen != nullptr ? "chosen\n" : "none\n");
        });
        EXPECT_TRUE(result.exitedWith(same ? 0 : 1)) << describe(result);
        EXPECT_EQ(result.out.find("chosen") != std::string::npos, same) << result.out;
        EXPECT_EQ((result.out + result.err)
                          .find("Chosen support is not similar to saved one and you request that "
                                "it shall\nbe the same through \"only_if_same=\" option into "
                                "options file.") != std::string::npos,
                  !same)
            << result.out << result.err;
        for (Support_Bloc* support : rootSupports)
            support->release(0);
        rootSupports.clear();
    }
}

// The program's own mount of a filesystem on the element: the file-dialog
// call-back mounts it or tells where it already is, and a save takes it
// down first. Each case in a child: mount numbers are never reused.
TEST_F(ElementChoiceTest, MountsOfTheProgramOnTheElement)
{
    for (bool mountedBefore : { false, true }) {
        SCOPED_TRACE(mountedBefore ? "already mounted" : "not mounted");
        TreeSupport* device = make("device");
        device->setTestIdentity(
            Support_Bloc::T_Identity::ofText(Support_Bloc::kIdentityDevice, "/dev/tree-test"));
        device->streamCount = 1;
        rootSupports = { device->acquire(0) };
        // Exit codes 10, 11 and 12 mark which step failed: the first mount, the mount result, or
        // the unmount before the save.
        ChildResult result = runInChild([&] {
            ui.echoTo(1);
            MemoryDriver* driver =
                new MemoryDriver(kDriverFat32, MemoryDriver::kDefaultCapabilities, device);
            uint32_t before = IO_Wrapper::kNotMounted;
            if (mountedBefore) {
                before = IO_Wrapper::mount(driver, false);
                if (before == IO_Wrapper::kNotMounted)
                    exit(10);
                printf("before //%u\n", (unsigned)before);
            }
            ui.queueChoice(0);
            // Already mounted means -1 and the existing mount number stays. Otherwise the returned
            // number is the new mount of the driver.
            int64_t number = choosePartitionToMount();
            uint32_t now = IO_Wrapper::getMountValue(driver);
            // A call that has just mounted must report the same number that the driver now shows.
            if (mountedBefore ? number != -1 || now != before
                              : number < 0 || now != (uint32_t)number)
                exit(11);
            // A save of the element unmounts what the program mounted.
            Flux_Bloc* stream = chooseSourceElement(device);
            if (IO_Wrapper::getMountValue(driver) != IO_Wrapper::kNotMounted)
                exit(12);
            delete stream;
            driver->release();
        });
        EXPECT_TRUE(result.exitedWith(0)) << describe(result) << result.out;
        bool told = false;
        size_t at = result.out.find("before //");
        if (at != std::string::npos) {
            // The 7 skips "before ", so a line "before //5" gives the path "//5". The message must
            // then read "This partition is already mounted as //5.".
            std::string path = result.out.substr(at + 7, result.out.find('\n', at) - at - 7);
            told = result.out.find("This partition is already mounted as " + path + ".") !=
                   std::string::npos;
        }
        EXPECT_EQ(told, mountedBefore) << result.out;
        for (Support_Bloc* support : rootSupports)
            support->release(0);
        rootSupports.clear();
    }
}

namespace {

// A directory object that the element's driver holds open.
class HeldDirectory : public Repertoire_Driver
{
public:
    // The 7 given here matches the key used with addOpenDirectory below. All lookups report an
    // empty directory.
    explicit HeldDirectory(Driver* driver) : Repertoire_Driver(driver, 7) {}
    IO_DirEntry* findEntry(const char*) override { return nullptr; }
    uint64_t getEntryCount() override { return 0; }
    IO_DirEntry* getEntry(uint64_t&) override { return nullptr; }
    bool isEmpty() override { return true; }
};

}  // namespace

// A save of an element whose filesystem driver has something open stops;
// a save onto itself puts the driver in its save-onto-itself mode before
// mounting it.
TEST_F(ElementChoiceTest, TheElementDriverBeforeASave)
{
    // With only save-onto-itself allowed, the rows are flags 0 and flags 1. Choice 1 is therefore
    // the onto-itself variant and choice 0 the plain one.
    static const struct {
        const char* name;
        bool holdsDirectory;
        long choice;
        int status;
    } cases[] = {
        { "open objects", true, 0, 1 },
        { "saved onto itself", false, 1, 0 },
        { "saved elsewhere", false, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TreeSupport* device = make("device");
        device->setTestIdentity(
            Support_Bloc::T_Identity::ofText(Support_Bloc::kIdentityDevice, "/dev/tree-held"));
        device->streamCount = 1;
        device->onItself = true;
        rootSupports = { device->acquire(0) };
        ChildResult result = runInChild([&] {
            ui.echoTo(1);
            MemoryDriver* driver =
                new MemoryDriver(kDriverFat32, MemoryDriver::kDefaultCapabilities, device);
            // A directory held open by the driver is what makes the save stop with status 1 and
            // the open-file message.
            if (c.holdsDirectory)
                driver->addOpenDirectory(7, new HeldDirectory(driver));
            ui.queueChoice(c.choice);
            Flux_Bloc* stream = chooseSourceElement(device);
            bool mounted = IO_Wrapper::getMountValue(driver) != IO_Wrapper::kNotMounted;
            // Prints the driver's state for the parent. The onto-itself case expects deferred
            // writes and a mount; the plain case expects neither.
            printf("defer %d mounted %d\n", driver->deferWrites ? 1 : 0, mounted ? 1 : 0);
            delete stream;
        });
        EXPECT_TRUE(result.exitedWith(c.status)) << describe(result) << result.out;
        bool refused = (result.out + result.err)
                           .find("Element you want to save has some opened file.") !=
                       std::string::npos;
        EXPECT_EQ(refused, c.holdsDirectory) << result.out << result.err;
        if (!c.holdsDirectory) {
            const char* line = c.choice == 1 ? "defer 1 mounted 1" : "defer 0 mounted 0";
            EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
        }
        for (Support_Bloc* support : rootSupports)
            support->release(0);
        rootSupports.clear();
    }
}

TEST_F(ElementChoiceTest, IncompatibilityTellsWhyOrThatItFits)
{
    // Text that must follow immediately after a refusal reason, and not after the fitting message.
    const std::string hint = "\n\nYou can either look at backup description displayed at top of previous\n";
    // Every question must end with this text.
    const std::string again = "\n\nDo you want to try with another support ?";
    struct Case {
        const char* what;
        bool restorable;
        long answer;
        std::string start;   // of the question; empty: no question
        bool withHint;
    };
    const Case cases[] = {
        { "too small", false, 0, "too small for the saved element", true },
        { "fits", true, 0, "Backup can be restored on this support.", false },
        { "cancelled", true, ScriptedUserInterface::kCancel, "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeSupport* target = make("target");
        target->restorable = c.restorable;
        rootSupports = { target->acquire(0) };
        // Calls recorded in earlier cases are cleared, so textsOf sees only this case.
        ui.clearCalls();
        ui.queueChoice(c.answer);
        // The question "try another support" is declined, so the call returns after one question.
        if (!c.start.empty())
            ui.queueAnswer(false);
        showIncompatibility(nullptr, &header, &record);
        std::vector<std::string> questions = ui.textsOf("openQuestion");
        if (c.start.empty()) {
            EXPECT_TRUE(questions.empty());
        } else {
            ASSERT_EQ(questions.size(), 1u);
            const std::string& text = questions[0];
            EXPECT_EQ(text.compare(0, c.start.size(), c.start), 0) << text;
            // find returning exactly start.size() means the hint comes right after the reason. For
            // "too small" the reason is the error text from buildRestoreStreams.
            EXPECT_EQ(text.find(hint) == c.start.size(), c.withHint) << text;
            EXPECT_EQ(text.substr(text.size() - again.size()), again);
        }
        for (Support_Bloc* support : rootSupports)
            support->release(0);
        rootSupports.clear();
    }
}
