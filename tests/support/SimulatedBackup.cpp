// SimulatedBackup.cpp -- a backup set mapped as a simulated element.
#include "support/SimulatedBackup.h"

#include <gtest/gtest.h>

#include "imaging/backup/EnTete.h"
#include "imaging/io/DriverManager.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/supports/ElementSimule.h"
#include "imaging/supports/Flux_Bloc.h"
#include "support/BackupRoundTrip.h"
#include "support/StreamPump.h"

void SimulatedBackup::open(const std::string& base, const T_StreamMaker& makeStream)
{
    EnTete::T_Header header;
    // The set is opened first; its header supplies the element, the stream flags and, through the
    // checkpoints, the mapping data.
    backup = roundtrip::openBackup(base, &header);
    // A failed ASSERT returns from open at once, leaving the members set so far for close to
    // release.
    ASSERT_NE(backup, nullptr);
    bool failed = true;
    // failed starts true, so only a constructor that clears it counts as success.
    element = new Simul::T_ElementSimule(backup, header, false, &failed);
    ASSERT_FALSE(failed);
    element->getSupport()->ensureOpen();
    Flux_Bloc* map = makeStream(element->getSupport());
    ASSERT_NE(map, nullptr);
    // The flags, checkpoints and sector map must all be in place before pumping, since the map
    // stream consumes them while the bytes flow.
    map->setFlags(header.filesystemOption);
    backup->attachCheckpoints(element->getCheckpoints(), false);
    map->setSectorMap(element->getSectorMap());
    // A small buffer cuts the headers across calls.
    PumpResult result = pumpStreams(backup, map, 3000);
    EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
    // Mapping is ended and the stream deleted before the element is switched to sequential reads.
    map->endMapping();
    delete map;
    element->setSequentialRead();
}

IO_Driver* SimulatedBackup::mount(int kind)
{
    if (element == nullptr)
        return nullptr;
    driver = DriverManager::getDriver(kind, element->getSupport(), true, nullptr, nullptr);
    return driver;
}

void SimulatedBackup::close()
{
    // Teardown runs in reverse order of setup: driver, support, element, backup. Each member is
    // nulled, so a second close, such as the destructor's, does nothing.
    if (driver != nullptr)
        DriverManager::release(driver);
    driver = nullptr;
    if (element != nullptr)
        element->getSupport()->releaseOrClose();
    delete element;
    element = nullptr;
    if (backup != nullptr)
        roundtrip::closeBackup(backup);
    backup = nullptr;
}
