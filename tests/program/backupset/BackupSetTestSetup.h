// BackupSetTestSetup.h -- a scratch directory reached through a host driver
// fenced into it, a made-up host, an interface that records and an options
// object, for the tests that choose the files of backup sets.
#ifndef TARVELKIT_TESTS_PROGRAM_BACKUP_SET_TEST_SETUP_H
#define TARVELKIT_TESTS_PROGRAM_BACKUP_SET_TEST_SETUP_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "imaging/io/IO_Wrapper.h"
#include "program/backupset/BackupSetState.h"
#include "support/FakeHostPaths.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"
#include "tests/program/options/OptionsTestSetup.h"

class BackupSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetMountTable();
        driver = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(driver);
        root = driver->root();
        currentUserInterface = &ui;
        options = newTestOptions();
        currentOptions = options.get();
        freeBackupSetGlobals();
    }
    void TearDown() override
    {
        freeBackupSetGlobals();
        currentOptions = nullptr;
        options.reset();
        currentUserInterface = nullptr;
        resetMountTable();
        driver->release();
    }

    // Applies an options text for action, then the rules that drop what
    // the action does not use.
    void settle(int action, const std::string& text)
    {
        ASSERT_EQ(applyText(*options, text), "");
        options->setAction(action);
        char* error = options->settleSettings();
        EXPECT_EQ(error, nullptr) << error;
        free(error);
    }

    ScratchDirectory scratch;
    FakeHostPaths hostSystem;
    ScratchHostDriver* driver = nullptr;
    std::string root;
    ScriptedUserInterface ui;
    std::unique_ptr<OptionsFull> options;
};

#endif
