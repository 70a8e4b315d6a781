// OptionKeys.h -- the keys of the options file, the switches of the command
// line and the given flags that the two share, by index.
#ifndef TARVELKIT_PROGRAM_OPTIONS_OPTION_KEYS_H
#define TARVELKIT_PROGRAM_OPTIONS_OPTION_KEYS_H

// Options-file keys in table order: the order of matching and of the
// key-enabled flags.
enum OptionKey {
    kKeyLang, kKeyUtf8, kKeyDisk, kKeyStdAccess, kKeyFloppy, kKeyDevice, kKeyRawFile,
    kKeyNewRawFile, kKeyMainPart, kKeyExtPart, kKeyMaxSize, kKeyFile, kKeyAutomaticNaming,
    kKeyDefLevel, kKeyMouse, kKeyCheckDrive, kKeyVerifyDiskWrite, kKeyVerifyFileWrite,
    kKeyVerifyFreeSize, kKeyTestDiskSize, kKeyFilesystem, kKeySwapDir, kKeyUserInterface,
    kKeyQuit, kKeyReboot,
    kKeyWindowsDisk, kKeyWindowsFloppy, kKeyWindowsDevice, kKeyWindowsRawFile,
    kKeyWindowsMainPart, kKeyWindowsExtPart, kKeyWindowsDir, kKeyPartLetter,
    kKeyBootDisk, kKeyBootFloppy, kKeyBootDevice, kKeyBootRawFile, kKeyBootMainPart,
    kKeyBootExtPart, kKeyBootEntry, kKeyBootBcdFile,
    kKeySourceDisk, kKeySourceFloppy, kKeySourceDevice, kKeySourceRawFile, kKeySourceMainPart,
    kKeySourceExtPart,
    kKeyDestDisk, kKeyDestFloppy, kKeyDestDevice, kKeyDestRawFile, kKeyDestNewRawFile,
    kKeyDestMainPart, kKeyDestExtPart,
    kKeyOnlyIfSame, kKeyMount, kKeyGmt, kKeyAskFirstMedia, kKeyCheckFilesExist, kKeyMaxMemSize,
    kKeyEmptyFiles, kKeyNoCrc, kKeyHeadsSectors, kKeyFixFirstSector, kKeyFixDiskNumber, kKeyBeep,
    kKeyExploreScript, kKeyLogFile, kKeyCfgFile, kKeyNbFiles,
    kKeyCount
};

extern const char* const kOptionKeys[kKeyCount];

// Command-line switches (the text after '-' or '/') in list order: the
// order of the switch-enabled flags.
enum OptionSwitch {
    kSwitchQuestion, kSwitchH, kSwitchHelp,
    kSwitchA, kSwitchB, kSwitchC, kSwitchD, kSwitchE, kSwitchF, kSwitchG, kSwitchI, kSwitchK,
    kSwitchL, kSwitchM, kSwitchN, kSwitchR, kSwitchS, kSwitchT, kSwitchU, kSwitchV, kSwitchW,
    kSwitchX, kSwitchZ,
    kSwitchUtf8, kSwitchNoUtf8, kSwitchNm, kSwitchCm, kSwitchPm,
    kSwitchBui, kSwitchCui, kSwitchTui, kSwitchBuix, kSwitchTuix,
    kSwitchNcd, kSwitchNcs, kSwitchTds, kSwitchNvd, kSwitchVd, kSwitchNvf, kSwitchVf,
    kSwitchTerm, kSwitchBeep, kSwitchBeepValue, kSwitchForce, kSwitchFf, kSwitchFp, kSwitchFd,
    kSwitchFnc, kSwitchCfg, kSwitchNoCrc,
    kSwitchCount
};

// The switch list as checkList reads it.
extern const char kSwitchList[];

// Given flags of the settings that are not per support target.
enum GivenFlag {
    kGivenMouse, kGivenLanguage, kGivenUtf8, kGivenAutomaticNaming, kGivenVerifyDiskWrite,
    kGivenVerifyFileWrite, kGivenCompressionLevel, kGivenFilesystem, kGivenSwapDir,
    kGivenInterface, kGivenQuit, kGivenPartLetter, kGivenTimeOffset, kGivenMemoryLimit,
    kGivenHeadsSectors, kGivenFileCount, kGivenFixFirstSector, kGivenFixDiskNumber,
    kGivenTestSize, kGivenAskFirstMedia, kGivenCheckFilesExist, kGivenEmptyFiles, kGivenNoCrc,
    kGivenReboot, kGivenOnlyIfSame, kGivenCheckDrive, kGivenVerifyFreeSize, kGivenBeep,
    // Settings given by one key only, kept once like the others.
    kGivenWindowsDir, kGivenBootEntry, kGivenBootBcdFile, kGivenExploreScript, kGivenLogFile,
    kGivenCfgFile,
    kGivenCount
};

#endif
