// The header of a saved or copied element: stale bytes never survive, the
// record carries its CRC, only a finalised header is complete, and the
// filesystem streams fill it under the searching window.
#include "program/elements/ElementHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/supports/Flux_Bloc.h"
#include "support/MemorySupport.h"
#include "support/ScriptedUserInterface.h"

namespace {

// A sector stream of any header type that notes whether the searching
// window was open while it filled the header.
class TypedStream : public Flux_Bloc
{
public:
    TypedStream(Support_Bloc* support, int type, ScriptedUserInterface* ui)
        : Flux_Bloc(support, type, true, false), ui(ui)
    {
    }
    uint64_t getMinimumRestoreSize() override { return 1000; }
    uint64_t getMaximumRestoreSize() override { return 5000; }
    void fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record) override
    {
        windowOpenWhileFilling = ui->count("openInformation") > ui->count("closeInformation");
        Flux_Bloc::fillHeader(header, record);
    }

    ScriptedUserInterface* ui;
    bool windowOpenWhileFilling = false;
};

}  // namespace

TEST(ElementHeader, FilledWholeWithItsRecordAndFinalisedOnlyWhenAsked)
{
    static const struct { int type; bool finalise; bool searching; } cases[] = {
        { EnTete::kTypeWhole, false, false }, { EnTete::kTypeWhole, true, false },
        { EnTete::kTypeFat12, false, true },  { EnTete::kTypeNtfs, true, true },
        { EnTete::kTypeExt2, false, true },   { EnTete::kTypeMbr, true, false },
        { EnTete::kTypeBootSector, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.finalise ? " finalised" : ""));
        ScriptedUserInterface ui;
        currentUserInterface = &ui;
        MemorySupport* support = new MemorySupport(64);
        ASSERT_EQ(support->ensureOpen(), nullptr);
        TypedStream* stream = new TypedStream(support, c.type, &ui);

        EnTete::T_Header header;
        EnTete::T_RestoreLimits record;
        memset(&header, 0xA5, sizeof(header));
        memset(&record, 0xA5, sizeof(record));
        buildElementHeader(stream, &header, &record, c.finalise);

        EXPECT_EQ(header.filesystemType, c.type);
        EXPECT_EQ(record.minimumSize, 1000u);
        EXPECT_EQ(record.maximumSize, 5000u);
        EXPECT_EQ(checkRecordCrc(&record), 0);
        // Bytes no one fills start from zero, not from what was there.
        EXPECT_EQ(header.dataCrc, 0u);
        EXPECT_EQ(header.dataOffset, 0u);
        if (c.finalise) {
            EXPECT_EQ(header.lastFile, 1);
            EXPECT_EQ(header.startMark, 0xAA55);
            EXPECT_EQ(header.version, 2);
            EnTete::T_Header copy = header;
            finalizeHeader(&copy);
            EXPECT_EQ(copy.headerCrc, header.headerCrc);
        } else {
            EXPECT_EQ(header.lastFile, 0);
            EXPECT_EQ(header.startMark, 0);
            EXPECT_EQ(header.version, 0);
            EXPECT_EQ(header.headerCrc, 0u);
        }
        EXPECT_EQ(stream->windowOpenWhileFilling, c.searching);
        EXPECT_EQ(ui.count("openInformation"), c.searching ? 1u : 0u);
        EXPECT_EQ(ui.count("closeInformation"), ui.count("openInformation"));
        if (c.searching) {
            EXPECT_EQ(ui.textsOf("openInformation"),
                      std::vector<std::string>{"Searching for last occupied sector and\n"
                                               "computation of biggest sector number."});
        }

        delete stream;
        support->releaseOrClose();
        support->release(0);
        currentUserInterface = nullptr;
    }
}
