// OptionsFull.h -- the one options object of a run: every setting of the
// command line and the options file, the gates that hide a setting from
// the actions that do not use it, and the record of what an interactive
// save chose, so that an options file can repeat it.
#ifndef TARVELKIT_PROGRAM_OPTIONS_OPTIONS_FULL_H
#define TARVELKIT_PROGRAM_OPTIONS_OPTIONS_FULL_H

#include <cstddef>
#include <cstdint>

#include "explore/OptionsExplore.h"
#include "foundation/BasicArray.h"
#include "foundation/DeleteArray.h"
#include "foundation/Options.h"
#include "foundation/StringArray.h"
#include "imaging/io/OptionsIowrap.h"
#include "imaging/streams/OptionsFluxBloc.h"
#include "imaging/backup/OptionsFluxOctet.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "program/options/OptionKeys.h"
#include "program/options/OptionsCfgFile.h"
#include "program/options/OptionsLogFile.h"
#include "program/options/OptionsRegistre.h"

class IO_File;
class OptionsOutput;

// Support targets: which element a group of support settings names.
enum SupportTarget {
    kTargetPlain = 0,     // "disk=", "floppy=", ...
    kTargetWindows = 1,   // "windows_..."
    kTargetBoot = 2,      // "boot_..."
    kTargetSource = 3,    // "source_..."
    kTargetDest = 4,      // "dest_..."
    kTargetCount = 5
};

// Interface kinds, in the order of "user_interface=" and the enabled flags.
enum InterfaceKind {
    kInterfaceConsole = 0,
    kInterfaceText = 1,
    kInterfaceTextBios = 2,
    kInterfaceTextExtended = 3,
    kInterfaceTextBiosExtended = 4,
    kInterfaceKindCount = 5
};

// Modules reach the settings they need through the interface bases (through
// optionsAs); the program's own modules may use the
// further operations of the whole object.
class OptionsFull : public Options,
                    public OptionsCfgFile,
                    public OptionsExplore,
                    public OptionsFluxBloc,
                    public OptionsFluxOctet,
                    public OptionsIowrap,
                    public OptionsLogFile,
                    public OptionsRegistre,
                    public OptionsSupportBloc
{
public:
    // Called by the command line when no action switch was given, with the
    // options-file name and the -fp, -fd and -ff names (each may be set or
    // freed); returns the chosen action.
    typedef int (*ActionMenuCallback)(char** optionsFile, char** partitionMarker,
                                      char** deviceMarker, char** driveMarker);
    // Builds the user interface of that kind.
    typedef void (*InterfaceCallback)(int kind);

    // The start parameters of one program configuration, copied whole.
    struct T_Setup
    {
        bool switchEnabled[kSwitchCount];
        bool keyEnabled[kKeyCount];
        bool interfaceEnabled[kInterfaceKindCount];
        int defaultAction;
        ActionMenuCallback chooseAction;
        int defaultInterface;
        InterfaceCallback createInterface;
        // Null selects the program's own texts.
        const char* banner;
        const char* hint;
        const char* usage;
    };

    // One group of support settings.
    struct T_SupportTarget
    {
        uint8_t disk;
        uint8_t floppy;
        char* device;    // owned
        char* rawFile;   // owned
        bool rawFileNew;
        uint32_t mainPart;
        uint8_t extPart;
        bool diskGiven;
        bool floppyGiven;
        bool deviceGiven;
        bool rawFileGiven;
        bool mainPartGiven;
        bool extPartGiven;
    };

    // A stored "mount=" entry, owner of its copy of the device path.
    struct T_MountEntry : public T_DescriptionMount
    {
        explicit T_MountEntry(const T_DescriptionMount& description);
        ~T_MountEntry();
        T_MountEntry(const T_MountEntry&) = delete;
        T_MountEntry& operator=(const T_MountEntry&) = delete;
    };

    explicit OptionsFull(const T_Setup& setup);
    ~OptionsFull() override;

    void setOfferOptionsFile() override { settings.offerOptionsFile = true; }
    bool isOfferOptionsFile() const { return settings.offerOptionsFile; }

    // --- Block streams.
    bool getFilesystem(int* type) override;
    bool getOnItself();
    bool getWithoutSwap();
    // An owned copy, or null.
    char* getSwapDir() override;
    // The setting bits are recorded by setOnItself and setWithoutSwap.
    void setFilesystem(int type, int setting) override;
    // Returns whether the run is marker driven.
    bool setFilesystem(int type);
    void setOnItself(bool onItself) override;
    void setWithoutSwap(bool withoutSwap, const char* directory) override;
    bool getOnlyIfSame();

    // --- Block supports, on the selected target.
    bool getDisk(uint8_t* disk) override;
    void setDisk(uint8_t disk) override;
    bool getFloppy(uint8_t* floppy) override;
    void setFloppy(uint8_t floppy) override;
    // The stored path itself, valid while the setting is.
    bool getDevice(const char** path) override;
    void setDevice(const char* path) override;
    // Either out may be null; the name is the caller's to free.
    bool getRawFile(char** name, bool* isNew) override;
    void setRawFile(const char* name, bool isNew) override;
    bool getMainPart(uint32_t* mainPart) override;
    void setMainPart(uint32_t mainPart) override;
    bool getExtPart(uint8_t* extPart) override;
    void setExtPart(uint8_t extPart) override;
    bool getVerifyDiskWrite() const { return settings.verifyDiskWrite; }
    bool getTestDiskSize(uint8_t disk) override;
    bool getUsePartitionDevices() override { return true; }
    bool getForce() override { return settings.force; }
    bool getHeadsSectors(int* mode, uint32_t* heads, uint32_t* sectors) override;
    bool getFixFirstSector(int* mode, uint32_t* value) override;
    bool getFixDiskNumber(int* mode, uint8_t* value) override;

    // --- Byte streams and the backup-file set.
    bool getCompressionLevel(int* level) override;
    void setCompressionLevel(int level) override;
    void setAutomaticNaming(bool automatic);
    bool getAutomaticNaming();
    bool getCheckFilesExist() const { return settings.checkFilesExist; }
    bool nextFileName();
    bool hasNextFileName();
    void clearFileNames();
    void setFileCount(int count);
    bool getFileCount(int* count);
    // Owned copies, or null.
    char* getCurrentFileName();
    char* getFileName(int index);
    void setCurrentFileName(const char* name) override;
    uint32_t getMaxSize();
    void setMaxSize(uint32_t bytes) override;
    bool getAskFirstMedia();
    bool getEmptyFiles();
    void clearEmptyFiles() { settings.emptyFiles = false; }
    bool getNoCrc() override { return settings.noCrc; }

    // --- Mounts.
    const DeleteArray<T_MountEntry>& getMountList() const { return settings.mounts; }
    // Looks for the same mount under any number; sets the description's
    // number to the stored one, or -1.
    bool findMount(T_DescriptionMount& description);
    void addMount(const T_DescriptionMount& description) override;
    void removeMount(const T_DescriptionMount& description) override;
    void removeMountNumber(int mountNumber);
    bool getVerifyFreeSize() override { return settings.verifyFreeSize; }
    // Same number and kind, then the same disk and partitions (kind 0) or
    // the same device path (kind 1).
    static bool isSameMount(const T_DescriptionMount& a, const T_DescriptionMount& b);
    // Once a mount goes, the names of the files that follow the current one
    // on it no longer lead anywhere: they and their sizes are dropped.
    void dropFileNamesOnDrive(int mountNumber);

    // --- Log and configuration files: copies for the caller to free.
    bool getLogFileName(char** copy) override;
    void setLogFileName(const char* name) override;
    bool getCfgFileName(char** copy) override;
    void setCfgFileName(const char* name) override;

    // --- Registry actions.
    void selectSupportTarget(int target) override;
    char* getBootBcdFile() override;
    char* getWindowsDir() override;
    bool getPartLetter(char* letter) override;
    char* getBootEntry() override;

    // --- Exploration: the stored name itself.
    const char* getExploreScript() override { return settings.exploreScript; }

    // --- The run.
    int getAction() const { return settings.action; }
    void setAction(int action) { settings.action = action; }
    int getBeepInterval() const { return settings.beepInterval; }
    int getMouseMode() const { return settings.mouseMode; }
    int getInterfaceKind() const { return settings.interfaceKind; }
    bool isChanged() const { return settings.changed; }
    bool isMarkerDriven() const { return settings.markerDriven; }
    int getQuitMode() const { return settings.quitMode; }
    int32_t getTimeOffset() const { return settings.timeOffset; }
    // The stored names; true when any of the three is set.
    bool getMarkerFiles(const char** partitionMarker, const char** deviceMarker,
                        const char** driveMarker, bool* confirm);
    void setBackupFileName(const char* name);
    bool actionWritesSupport() const;
    bool actionUsesBackupFiles() const;
    bool rebootAfterAction() const;

    // The ends of a run on an option error: banner, message, status 1.
    [[noreturn]] void optionError(char* error);
    [[noreturn]] void fatalOptionError(const char* text, char* error, unsigned flags);
    [[noreturn]] void showUsage();

    // --- The options file. Reading ends the run on any error in the
    // content; a file that cannot be read ends it when stopOnReadError,
    // else its error is shown and the result is false. file, when given,
    // is read and closed.
    bool readOptionsFile(const char* name, IO_File* file, bool stopOnReadError);
    // Applies a loaded options text (cut into lines in place); returns
    // null, or the owned text of the first error, after which nothing more
    // was applied. name is the file's, for a text made too large by its
    // variables.
    char* applyOptionsText(char* text, const char* name = nullptr);
    // Writes an options file that repeats the run; false once a write
    // failed (later writes are skipped).
    bool writeOptionsFile(IO_File* file, const char* elementDescription, const char* minimumSize,
                          const char* maximumSize, const char* comment, bool fullNames);
    bool writeOptions(OptionsOutput& output, const char* elementDescription,
                      const char* minimumSize, const char* maximumSize, const char* comment,
                      bool fullNames);

    // --- The command line; returns only when it is valid.
    void parseCommandLine(int argc, char** argv);
    // What the scan of the switches found.
    struct T_CommandLine
    {
        bool help;
        bool actionGiven;
        const char* terminal;   // the argument of -term, or null
        int termPosition;       // the index of -term, or -1
        char* optionsFile;      // owned
        char* error;            // owned: the first error found
    };
    // Applies the switches; the first error is kept, later ones dropped.
    void scanCommandLine(int argc, char** argv, T_CommandLine* scan);
    // The steps after the interface exists, split out for the tests: the
    // drop of the settings the action does not use and the partition
    // checks. Returns null or an owned error.
    char* settleSettings();

    // --- Value parsers shared by the options file and the command line.
    // Each returns the value and sets *error (owned) on failure.
    static uint32_t parseSize(const char* key, const char* value, char** error);
    static int32_t parseTimeOffset(const char* key, const char* value, char** error);
    static unsigned long checkRange(unsigned long minimum, unsigned long maximum,
                                    const char* name, const char* value, char** error);
    static long checkSignedRange(long minimum, long maximum, const char* name, const char* value,
                                 char** error);
    static int checkList(const char* list, const char* name, const char* value, char** error,
                         char suffix, const bool* enabled);
    // An owned canonical path of a block device, or null (with an error
    // only when stop is set).
    static char* checkDeviceValue(const char* key, const char* value, bool stop, char** error);
    // Sets a given flag; a flag already set gives the "only once" error
    // with label into *error when no error is pending there.
    static void markGiven(bool* flag, const char* label, char** error);

    // The gate sets, for the tests and the menu.
    static bool isSupportAction(int action);
    static bool isFileAction(int action);

    // Clears a target's settings and given flags.
    void clearSupportTarget(int target);

    // Every setting, for the reader, the writer and the tests; modules
    // read them through the gated getters above.
    struct T_Settings
    {
        T_SupportTarget targets[kTargetCount];
        int selectedTarget;

        int action;
        int compressionLevel;
        BasicArray<unsigned char, unsigned char const> stdAccessDisks;
        int mouseMode;   // 0 no, 1 yes (interrupt), 2 poll
        bool automaticNaming;
        bool verifyDiskWrite;
        bool verifyFileWrite;
        bool verifyFreeSize;
        bool checkDrive;
        bool testAllDisks;
        BasicArray<unsigned char, unsigned char const> testSizeDisks;
        bool checkFilesExist;
        // Bytes; all bits set for "max".
        BasicArray<unsigned int, unsigned int const> maxSizes;
        StringArray fileNames;
        int currentFileIndex;
        int filesystemType;
        bool onItself;
        bool withoutSwap;
        char* swapDirectory;
        int interfaceKind;
        int quitMode;   // 0 yes, 1 no, 2 nobadsector
        bool reboot;
        char* windowsDirectory;   // upper case
        char partLetter;          // 0 reads as 'A'
        char* bootEntry;
        char* bootBcdFile;
        bool onlyIfSame;
        DeleteArray<T_MountEntry> mounts;
        int fileCount;
        int32_t timeOffset;   // seconds
        bool askFirstMedia;
        uint32_t memoryLimit;
        bool emptyFiles;
        bool noCrc;
        int headsSectorsMode;   // 0 default, 1 standard, 2 extended, 3 parttable
        uint32_t heads;
        uint32_t sectors;
        int fixFirstSectorMode;   // 0 no, 1 yes, 2 value
        uint32_t fixFirstSectorValue;
        int fixDiskNumberMode;
        uint8_t fixDiskNumberValue;
        int beepInterval;   // seconds, 0 none
        bool force;
        char* driveMarker;
        char* partitionMarker;
        char* deviceMarker;
        bool confirmFoundSupport;
        bool markerDriven;
        char* exploreScript;
        char* logFileName;
        char* cfgFileName;
        bool changed;
        // An element the options named could not be used.
        bool offerOptionsFile;
        // The language kind an option chose, for the writer.
        int languageKind;

        // One per setting; a switch and the key of a setting share one.
        bool given[kGivenCount];
        // What the running operation chose, for the writer.
        bool recordFilesystem;
        bool recordDisk;
        bool recordFloppy;
        bool recordDevice;
        bool recordRawFile;
        bool recordPartition;
        bool recordCompression;
    };
    const T_Settings& getSettings() const { return settings; }

private:
    OptionsFull(const OptionsFull&) = delete;
    OptionsFull& operator=(const OptionsFull&) = delete;

    // The setters record only for a save or a marker-driven run.
    bool recordsChoices() const { return settings.action == 1 || settings.markerDriven; }
    T_SupportTarget& selected() { return settings.targets[settings.selectedTarget]; }
    // The recording rule: store when not given or different, then flags.
    bool mayStore(bool* given, bool differs);

    // The options file, one key at a time: null or an owned error. Each
    // key's parser (the table of the reader) fills the settings.
    friend struct OptionKeyParsers;
    char* applyOptionLine(int key, char* value, unsigned line);
    char* applySupportKey(int target, int field, const char* key, const char* value,
                          unsigned line);
    char* applyMount(const char* key, const char* value);
    char* applyHeadsSectors(const char* key, const char* value);

    T_Setup setup;
    T_Settings settings;
};

#endif
