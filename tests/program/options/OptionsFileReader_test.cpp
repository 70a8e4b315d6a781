// The options-file reader: each key's value forms, the settings they give
// and the exact message of each refusal.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "foundation/Clock.h"
#include "foundation/Console.h"
#include "program/options/OptionsFull.h"
#include "support/ScriptedUserInterface.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

typedef OptionsFull::T_Settings Settings;

class OptionsFileReader : public ::testing::Test
{
protected:
    void TearDown() override
    {
        setLocalTimeOffset(0);
        utf8Output = false;
    }
};

TEST_F(OptionsFileReader, AcceptedLinesGiveTheirSettings)
{
    static const struct
    {
        const char* text;
        std::function<bool(const Settings&)> check;
    } cases[] = {
        { "max_size=650 Mo", [](const Settings& s) { return s.maxSizes.getSize() == 1 && s.maxSizes[0] == 681574400u; } },
        { "max_size=1000KB", [](const Settings& s) { return s.maxSizes[0] == 1024000u; } },
        { "max_size=2047", [](const Settings& s) { return s.maxSizes[0] == 2047u * 1048576u; } },
        { "max_size= mAx ", [](const Settings& s) { return s.maxSizes[0] == 0xFFFFFFFFu; } },
        { "max_size=9999 kb", [](const Settings& s) { return s.maxSizes[0] == 9999u * 1024u; } },
        { "gmt=-3h30", [](const Settings& s) { return s.timeOffset == -12600 && getLocalTimeOffset() == -12600; } },
        { "gmt=-0h30", [](const Settings& s) { return s.timeOffset == -1800; } },
        { "gmt=2H05", [](const Settings& s) { return s.timeOffset == 7500; } },
        { "gmt=-12", [](const Settings& s) { return s.timeOffset == -43200; } },
        { "beep=yes", [](const Settings& s) { return s.beepInterval == 10; } },
        { "beep=no", [](const Settings& s) { return s.beepInterval == 0 && s.given[kGivenBeep]; } },
        { "beep=2147483647", [](const Settings& s) { return s.beepInterval == 2147483647; } },
        { "test_disk_size=0\ntest_disk_size=0",
          [](const Settings& s) { return s.testSizeDisks.getSize() == 2 && s.testSizeDisks[1] == 0 && !s.testAllDisks; } },
        { "test_disk_size=yes", [](const Settings& s) { return s.testAllDisks; } },
        { "mount=1:0/5",
          [](const Settings& s) {
              const auto& m = *s.mounts[0];
              return s.mounts.getSize() == 1 && m.mountNumber == 1 && m.kind == 0 && m.diskNumber == 0 && m.mainNumber == 5 && m.extendedNumber == 0;
          } },
        { "mount=3: 2/4,7",
          [](const Settings& s) { const auto& m = *s.mounts[0]; return m.mountNumber == 3 && m.diskNumber == 2 && m.mainNumber == 4 && m.extendedNumber == 7; } },
        { "mount=1:0/5\nmount=1:0/5", [](const Settings& s) { return s.mounts.getSize() == 1; } },
        { "disk=0\nsource_floppy=1",
          [](const Settings& s) { return s.targets[kTargetPlain].diskGiven && s.targets[kTargetSource].floppy == 1; } },
        { "  ; a comment\n\n   disk=3   \n;disk=4",
          [](const Settings& s) { return s.targets[kTargetPlain].disk == 3; } },
        { "disk=1\r\nmain_part=2\r\next_part=5\r\n",
          [](const Settings& s) { const auto& t = s.targets[kTargetPlain]; return t.disk == 1 && t.mainPart == 2 && t.extPart == 5; } },
        { "disk=1\n\rmain_part=2\n\r",
          [](const Settings& s) { const auto& t = s.targets[kTargetPlain]; return t.disk == 1 && t.mainPart == 2; } },
        { "main_part=4294967295", [](const Settings& s) { return s.targets[0].mainPart == 4294967295u; } },
        { "dest_new_raw_file=/tmp/raw.img",
          [](const Settings& s) { const auto& t = s.targets[kTargetDest]; return t.rawFileGiven && t.rawFileNew && std::string(t.rawFile) == "/tmp/raw.img"; } },
        { "raw_file=disk.img", [](const Settings& s) { return !s.targets[0].rawFileNew; } },
        { "filesystem=ntfsmemswap",
          [](const Settings& s) { return s.filesystemType == 5 && s.onItself && s.withoutSwap; } },
        { "filesystem=superbloc", [](const Settings& s) { return s.filesystemType == 10 && !s.onItself; } },
        { "filesystem=ext2mem", [](const Settings& s) { return s.filesystemType == 4 && s.onItself && !s.withoutSwap; } },
        { "heads_sectors=255/63",
          [](const Settings& s) { return s.heads == 255 && s.sectors == 63 && s.given[kGivenHeadsSectors]; } },
        { "heads_sectors=extended", [](const Settings& s) { return s.headsSectorsMode == 2; } },
        { "fix_first_sector=yes", [](const Settings& s) { return s.fixFirstSectorMode == 1 && s.fixFirstSectorValue == 0; } },
        { "fix_first_sector=63", [](const Settings& s) { return s.fixFirstSectorMode == 2 && s.fixFirstSectorValue == 63; } },
        { "fix_disk_number=128", [](const Settings& s) { return s.fixDiskNumberMode == 2 && s.fixDiskNumberValue == 128; } },
        { "fix_disk_number=no", [](const Settings& s) { return s.fixDiskNumberMode == 0 && s.given[kGivenFixDiskNumber]; } },
        { "part_letter=d", [](const Settings& s) { return s.partLetter == 'D'; } },
        { "part_letter=[", [](const Settings& s) { return s.partLetter == '['; } },
        { "windows_dir=/Windows", [](const Settings& s) { return std::string(s.windowsDirectory) == "/WINDOWS"; } },
        { "user_interface=console", [](const Settings& s) { return s.interfaceKind == 0; } },
        { "mouse=poll", [](const Settings& s) { return s.mouseMode == 2; } },
        { "quit=nobadsector", [](const Settings& s) { return s.quitMode == 2; } },
        { "def_level=9", [](const Settings& s) { return s.compressionLevel == 9; } },
        { "nb_files=1000", [](const Settings& s) { return s.fileCount == 1000; } },
        { "verify_free_size=no\ncheck_drive=no",
          [](const Settings& s) { return !s.verifyFreeSize && !s.checkDrive; } },
        { "file=a.000\nmax_size=640\nfile=b.001",
          [](const Settings& s) { return s.fileNames.getSize() == 2 && std::string(s.fileNames[1]) == "b.001" && s.maxSizes.getSize() == 1; } },
        { "utf8=yes", [](const Settings& s) { return utf8Output; } },
        { "max_mem_size=64 MB", [](const Settings& s) { return s.memoryLimit == 64u * 1048576u; } },
        { "stdaccess=2\nstdaccess=127", [](const Settings& s) { return s.stdAccessDisks.getSize() == 2 && s.stdAccessDisks[1] == 127; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto options = newTestOptions();
        EXPECT_EQ(applyText(*options, c.text), "");
        EXPECT_TRUE(c.check(options->getSettings()));
    }
}

TEST_F(OptionsFileReader, RefusedLinesGiveTheirMessage)
{
    setenv("TK_OPTIONS_DIR", "/srv/backups", 1);
    unsetenv("TK_OPTIONS_NOPE");
    static const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        { "max_size=2048", "Value \"2048\" is not allowed for option max_size=\n(1..2047)." },
        { "max_size=4 GB", "Value \"GB\" is not allowed for option max_size=\n(kb|ko|kB|Kb|Ko|KB|Mb|Mo|MB)." },
        { "max_size=10000kB", "Value \"10000\" is not allowed for option max_size=\n(1..9999)." },
        { "max_size=0", "Value \"0\" is not allowed for option max_size=\n(1..2047)." },
        { "max_mem_size=-1", "Value \"-1\" is not allowed for option max_mem_size=\n(kb|ko|kB|Kb|Ko|KB|Mb|Mo|MB)." },
        { "gmt=13", "Value \"13\" is not allowed for option gmt=\n(-12..12)." },
        { "gmt=1h60", "Value \"60\" is not allowed for option gmt=\n(0..59)." },
        { "gmt=3h", "Value \"3h\" is not allowed for option gmt=\n(-12..12)." },
        { "beep=5", "Value \"5\" is not allowed for option beep=\n(10..2147483647)." },
        { "beep=often", "Value \"often\" is not allowed for option beep=\n(yes|no)." },
        { "test_disk_size=0\ntest_disk_size=yes", "Option \"test_disk_size=\"\nmust be defined only once." },
        { "test_disk_size=no\ntest_disk_size=1", "Option \"test_disk_size=\"\nmust be defined only once." },
        { "mount=1:0/5,1", "Value \"5\" is not allowed for option mount= (main partition number part, after '/')\n(1..4)." },
        { "mount=1:128/1", "Value \"128\" is not allowed for option mount= (disk number part, between ':' and '/')\n(0..127)." },
        { "mount=x:0/1", "Value \"x\" is not allowed for option mount= (drive number part, before ':')\n(0..2147483647)." },
        { "mount=1:0/1,0", "Value \"0\" is not allowed for option mount= (extended partition number part, after ',')\n(1..255)." },
        { "mount=1", "Format of mount= option (\"1\") is wrong, it shall be either\n<drive number>:<disk number>/<main part. number>,<extended part. number>\nwith \",<extended part. number>\" that must not be given for a main partition,\nor <drive number>:<device name> to mount a Linux device." },
        { "mount=2:/dev/null", "Format of mount= option (\"2:/dev/null\") is wrong, it shall be either\n<drive number>:<disk number>/<main part. number>,<extended part. number>\nwith \",<extended part. number>\" that must not be given for a main partition,\nor <drive number>:<device name> to mount a Linux device." },
        { "disk=0\nfloppy=1", "Support options (disk, floppy, device and raw_file) cannot be used together." },
        { "boot_raw_file=a\nboot_disk=1", "Support options (disk, floppy, device and raw_file) cannot be used together." },
        { "disk=1\ndisk=1", "Option \"disk=\"\nmust be defined only once." },
        { "raw_file=a\nnew_raw_file=b", "Option \"new_raw_file=\"\nmust be defined only once." },
        { "disk=128", "Value \"128\" is not allowed for option disk=\n(0..127)." },
        { "ext_part=256", "Value \"256\" is not allowed for option ext_part=\n(1..255)." },
        { "main_part=0", "Value \"0\" is not allowed for option main_part=\n(1..4294967295)." },
        { "device=/dev/null", "Value \"/dev/null\" is not allowed for option device=\n(value shall be path to a block device)." },
        { "cfg_file=tarvelkit.cfg", "Option \"cfg_file=tarvelkit.cfg\" is unknown (at line 1 of options file)." },
        { "disk=1\r\nDISK=2", "Option \"DISK=2\" is unknown (at line 2 of options file)." },
        { "disk=1\n\r\n\rbogus", "Option \"bogus\" is unknown (at line 3 of options file)." },
        { "file=%TK_OPTIONS_NOPE%/a.000", "Environment variable \"TK_OPTIONS_NOPE\" is unknown." },
        { "file=", "File name given into options file is not valid (line 1)." },
        { "\n\nlog_file=   ", "File name given into options file is not valid (line 3)." },
        { "swap_dir=", "Directory name given into options file is not valid (line 1)." },
        { "boot_entry=", "Boot entry name given into options file is not valid (line 1)." },
        { "boot_BCD_file=", "Boot configuration file given into options file is not valid (line 1)." },
        { "part_letter=ab", "Value \"ab\" is not allowed for option part_letter=\n(A..`)." },
        { "part_letter={", "Value \"{\" is not allowed for option part_letter=\n(A..`)." },
        { "heads_sectors=255", "Format of heads_sectors= option (\"255\") is wrong, it shall be: \"default\", \"standard\",\n\"extended\", \"parttable\" or \"<number of heads>/<number of sectors>\"." },
        { "heads_sectors=255/64", "Value \"64\" is not allowed for option heads_sectors= (sectors number part, after '/')\n(1..63)." },
        { "heads_sectors=lba", "Value \"lba\" is not allowed for option heads_sectors=\n(default|standard|extended|parttable)." },
        { "def_level=10", "Value \"10\" is not allowed for option def_level=\n(0..9)." },
        { "filesystem=fat33", "Value \"fat33\" is not allowed for option filesystem=\n(no|fat12|fat16|fat32|ext2|ntfs|MBR|firstsect|parttable|bootsector|superbloc|fat12mem|fat16mem|fat32mem|ntfsmem|ext2mem|fat12swap|fat16swap|fat32swap|ntfsswap|fat12memswap|fat16memswap|fat32memswap|ntfsmemswap)." },
        { "reboot=YES", "Value \"YES\" is not allowed for option reboot=\n(yes|no)." },
        { "nb_files=1001", "Value \"1001\" is not allowed for option nb_files=\n(1..1000)." },
        { "lang=de", "Value \"de\" is not allowed for option lang=\n(en|fr_2|fr)." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto options = newTestOptions();
        EXPECT_EQ(applyText(*options, c.text), c.message);
    }
}

// Each key alone, then twice: the second line is refused as given twice,
// except for the keys that add to a list; every key of the table has its
// case here.
TEST_F(OptionsFileReader, EveryKeyIsTakenOnceUnlessItAddsToAList)
{
    struct stat status;
    bool blockDevice = stat("/dev/loop0", &status) == 0 && S_ISBLK(status.st_mode);
    static const struct
    {
        const char* key;
        const char* value;
        bool repeats;
    } cases[] = {
        { "lang=", "en", false },           { "utf8=", "no", false },
        { "disk=", "1", false },            { "stdaccess=", "2", true },
        { "floppy=", "0", false },          { "device=", "/dev/loop0", false },
        { "raw_file=", "a.img", false },    { "new_raw_file=", "b.img", false },
        { "main_part=", "1", false },       { "ext_part=", "5", false },
        { "max_size=", "640", true },       { "file=", "a.000", true },
        { "automatic_naming=", "yes", false }, { "def_level=", "6", false },
        { "mouse=", "no", false },          { "check_drive=", "no", false },
        { "verify_disk_write=", "yes", false }, { "verify_file_write=", "yes", false },
        { "verify_free_size=", "no", false }, { "test_disk_size=", "no", false },
        { "filesystem=", "fat32", false },  { "swap_dir=", "/tmp", false },
        { "user_interface=", "console", false }, { "quit=", "no", false },
        { "reboot=", "no", false },         { "windows_disk=", "1", false },
        { "windows_floppy=", "0", false },  { "windows_device=", "/dev/loop0", false },
        { "windows_raw_file=", "w.img", false }, { "windows_main_part=", "2", false },
        { "windows_ext_part=", "6", false }, { "windows_dir=", "/Windows", false },
        { "part_letter=", "C", false },     { "boot_disk=", "1", false },
        { "boot_floppy=", "0", false },     { "boot_device=", "/dev/loop0", false },
        { "boot_raw_file=", "b.img", false }, { "boot_main_part=", "3", false },
        { "boot_ext_part=", "7", false },   { "boot_entry=", "Windows", false },
        { "boot_BCD_file=", "/Boot/BCD", false }, { "source_disk=", "1", false },
        { "source_floppy=", "0", false },   { "source_device=", "/dev/loop0", false },
        { "source_raw_file=", "s.img", false }, { "source_main_part=", "4", false },
        { "source_ext_part=", "8", false }, { "dest_disk=", "2", false },
        { "dest_floppy=", "1", false },     { "dest_device=", "/dev/loop0", false },
        { "dest_raw_file=", "d.img", false }, { "dest_new_raw_file=", "n.img", false },
        { "dest_main_part=", "1", false },  { "dest_ext_part=", "9", false },
        { "only_if_same=", "yes", false },  { "mount=", "1:0/1", true },
        { "gmt=", "1", false },             { "ask_first_media=", "yes", false },
        { "check_files_exist=", "yes", false }, { "max_mem_size=", "64 MB", false },
        { "empty_files=", "no", false },    { "no_crc=", "no", false },
        { "heads_sectors=", "255/63", false }, { "fix_first_sector=", "yes", false },
        { "fix_disk_number=", "no", false }, { "beep=", "no", false },
        { "explore_script=", "s.txt", false }, { "log_file=", "l.txt", false },
        { "cfg_file=", "c.cfg", false },    { "nb_files=", "3", false },
    };
    for (int key = 0; key < kKeyCount; ++key) {
        bool found = false;
        for (const auto& c : cases)
            found = found || strcmp(c.key, kOptionKeys[key]) == 0;
        EXPECT_TRUE(found) << kOptionKeys[key] << " has no case";
    }
    OptionsFull::T_Setup setup = testSetup();
    setup.keyEnabled[kKeyCfgFile] = true;
    for (const auto& c : cases) {
        if (strcmp(c.value, "/dev/loop0") == 0 && !blockDevice)
            continue;
        std::string line = std::string(c.key) + c.value;
        SCOPED_TRACE(line);
        OptionsFull once(setup);
        EXPECT_EQ(applyText(once, line), "");
        OptionsFull twice(setup);
        std::string refusal = "Option \"" + std::string(c.key) + "\"\nmust be defined only once.";
        EXPECT_EQ(applyText(twice, line + "\n" + line), c.repeats ? "" : refusal);
    }
}

TEST_F(OptionsFileReader, YesNoKeysSetTheirSetting)
{
    static const struct
    {
        const char* key;
        bool Settings::*field;
    } cases[] = {
        { "automatic_naming=", &Settings::automaticNaming },
        { "check_drive=", &Settings::checkDrive },
        { "verify_disk_write=", &Settings::verifyDiskWrite },
        { "verify_file_write=", &Settings::verifyFileWrite },
        { "verify_free_size=", &Settings::verifyFreeSize },
        { "test_disk_size=", &Settings::testAllDisks },
        { "reboot=", &Settings::reboot },
        { "only_if_same=", &Settings::onlyIfSame },
        { "ask_first_media=", &Settings::askFirstMedia },
        { "check_files_exist=", &Settings::checkFilesExist },
        { "empty_files=", &Settings::emptyFiles },
        { "no_crc=", &Settings::noCrc },
    };
    for (const auto& c : cases) {
        for (bool yes : { true, false }) {
            std::string line = std::string(c.key) + (yes ? "yes" : "no");
            SCOPED_TRACE(line);
            auto options = newTestOptions();
            EXPECT_EQ(applyText(*options, line), "");
            EXPECT_EQ(options->getSettings().*c.field, yes);
        }
    }
}

TEST_F(OptionsFileReader, NameKeysKeepTheirName)
{
    static const struct
    {
        const char* line;
        char* Settings::*field;
        const char* stored;
    } cases[] = {
        { "swap_dir= /var/tmp", &Settings::swapDirectory, "/var/tmp" },
        { "windows_dir=/Win/System", &Settings::windowsDirectory, "/WIN/SYSTEM" },
        { "boot_entry=Windows 10", &Settings::bootEntry, "Windows 10" },
        { "boot_BCD_file=/Boot/BCD", &Settings::bootBcdFile, "/Boot/BCD" },
        { "explore_script=run.txt", &Settings::exploreScript, "run.txt" },
        { "log_file=save.log", &Settings::logFileName, "save.log" },
        { "cfg_file=other.cfg", &Settings::cfgFileName, "other.cfg" },
    };
    OptionsFull::T_Setup setup = testSetup();
    setup.keyEnabled[kKeyCfgFile] = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        OptionsFull options(setup);
        EXPECT_EQ(applyText(options, c.line), "");
        ASSERT_NE(options.getSettings().*c.field, nullptr);
        EXPECT_STREQ(options.getSettings().*c.field, c.stored);
    }
}

TEST_F(OptionsFileReader, ExpandsVariablesOnceIntoValuesOnly)
{
    // A value that holds "%NAME%" itself is not expanded again, and a
    // doubled '%' gives one: nothing of it can reach a key.
    setenv("TK_OPTIONS_DIR", "/srv/%TK_OPTIONS_DIR%", 1);
    auto options = newTestOptions();
    EXPECT_EQ(applyText(*options, "file=%TK_OPTIONS_DIR%/100%%.000"), "");
    ASSERT_EQ(options->getSettings().fileNames.getSize(), 1u);
    EXPECT_STREQ(options->getSettings().fileNames[0], "/srv/%TK_OPTIONS_DIR%/100%.000");
    unsetenv("TK_OPTIONS_DIR");
}

TEST_F(OptionsFileReader, StopsAtTheFirstError)
{
    auto options = newTestOptions();
    EXPECT_NE(applyText(*options, "disk=1\nbeep=3\nfloppy=2"), "");
    EXPECT_TRUE(options->getSettings().targets[0].diskGiven);
    EXPECT_FALSE(options->getSettings().targets[0].floppyGiven);
}

TEST_F(OptionsFileReader, MountsABlockDeviceByItsCanonicalPath)
{
    struct stat status;
    if (stat("/dev/loop0", &status) != 0 || !S_ISBLK(status.st_mode))
        GTEST_SKIP() << "no /dev/loop0 block device";
    auto options = newTestOptions();
    EXPECT_EQ(applyText(*options, "mount=2:/dev/../dev/loop0"), "");
    ASSERT_EQ(options->getSettings().mounts.getSize(), 1u);
    const auto& mount = *options->getSettings().mounts[0];
    EXPECT_EQ(mount.kind, 1);
    EXPECT_EQ(mount.mountNumber, 2);
    EXPECT_STREQ(mount.devicePath, "/dev/loop0");
}

TEST_F(OptionsFileReader, InterfaceKeysAreSkippedOnceTheInterfaceExists)
{
    auto options = newTestOptions();
    EXPECT_EQ(applyText(*options, "lang=en\nmouse=no"), "");
    ScriptedUserInterface interface;
    currentUserInterface = &interface;
    // The language was given, so a second "lang=" is skipped; the mouse and
    // the interface kind can no longer change at all.
    EXPECT_EQ(applyText(*options, "lang=fr\nmouse=poll\nuser_interface=console\nutf8=yes"), "");
    currentUserInterface = nullptr;
    EXPECT_EQ(options->getSettings().languageKind, 0);
    EXPECT_EQ(options->getSettings().mouseMode, 0);
    EXPECT_EQ(options->getSettings().interfaceKind, kInterfaceText);
    EXPECT_TRUE(utf8Output);
}

TEST_F(OptionsFileReader, DisabledInterfaceKindsAreRefusedAndLeftOutOfTheList)
{
    OptionsFull::T_Setup setup = testSetup();
    setup.interfaceEnabled[kInterfaceTextBios] = false;
    setup.interfaceEnabled[kInterfaceTextBiosExtended] = false;
    OptionsFull options(setup);
    EXPECT_EQ(applyText(options, "user_interface=text_bios"),
              "Value \"text_bios\" is not allowed for option user_interface=\n(console|text|text_ext).");
}

}  // namespace
