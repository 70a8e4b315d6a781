// MountTableFixture.h -- a test fixture over the mount table's global
// state: in-memory drivers made for the test, a made-up host, and the table
// emptied again afterwards whatever the test left in it.
#ifndef TARVELKIT_TESTS_SUPPORT_MOUNT_TABLE_FIXTURE_H
#define TARVELKIT_TESTS_SUPPORT_MOUNT_TABLE_FIXTURE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeHostPaths.h"
#include "support/FaultInjectingDriver.h"
#include "support/MemoryDriver.h"
#include "support/MemorySupport.h"

class MountTableFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new in-memory driver that the fixture releases at the end.
    MemoryDriver* makeDriver(int kind = 3, unsigned capabilities = MemoryDriver::kDefaultCapabilities,
                             Support_Bloc* support = nullptr);
    // A new in-memory support known by name (null: none), released at the
    // end after the drivers.
    MemorySupport* makeSupport(const char* name);
    // A kind-0 in-memory driver recorded as the mount table's host driver.
    MemoryDriver* makeHost();
    // A wrapper that plans faults over driver (one more use of it), which
    // the fixture releases at the end.
    FaultInjectingDriver* withFaults(IO_Driver* driver);
    // Mounts under the next number and checks that it worked.
    uint32_t mountDriver(IO_Driver* driver);

    FakeHostPaths hostSystem;

private:
    std::vector<IO_Driver*> made_;
    std::vector<Support_Bloc*> supports_;
};

// The text of an owned answer, freed; "<null>" for none.
std::string takeText(char* text);

// Unmounts everything, forgets the host driver and starts the numbers at 0
// again.
void resetMountTable();

#endif
