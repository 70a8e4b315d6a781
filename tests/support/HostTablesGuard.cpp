// HostTablesGuard.cpp -- host tables redirected to a scratch directory.
#include "support/HostTablesGuard.h"

#include <cstdio>
#include <cstdlib>

#include "linux/HostTableFiles.h"

// "wb" creates or truncates the file. A file that cannot be opened is left as it is, with no
// report.
void writeTextFile(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// Returns whether the variable was set and keeps its value, then unsets it so the test does not
// see the host's blkid settings.
static bool saveVariable(const char* name, std::string* value)
{
    const char* current = getenv(name);
    if (current == nullptr)
        return false;
    *value = current;
    unsetenv(name);
    return true;
}

HostTablesGuard::HostTablesGuard()
{
    // If realpath fails, the unresolved scratch path is used.
    char* resolved = realpath(scratch_.path().c_str(), nullptr);
    directory_ = resolved != nullptr ? resolved : scratch_.path();
    free(resolved);
    static const char* const kNames[9] = {
        "mtab", "mtab.2", "mounts", "fstab", "blkid.conf", "run-blkid.tab", "blkid.tab",
        "auto.master", "autofs-auto.master" };
    for (int i = 0; i < 9; ++i)
        paths_[i] = file(kNames[i]);
    // The table file pointers are c_str() of paths_ members, so they stay valid exactly as long as
    // the guard.
    HostTableFiles& files = hostTableFiles();
    files.mountTables[0] = paths_[0].c_str();
    files.mountTables[1] = paths_[1].c_str();
    files.mountTables[2] = paths_[2].c_str();
    files.fstab = paths_[3].c_str();
    files.blkidConfig = paths_[4].c_str();
    files.blkidCaches[0] = paths_[5].c_str();
    files.blkidCaches[1] = paths_[6].c_str();
    files.autoMasters[0] = paths_[7].c_str();
    files.autoMasters[1] = paths_[8].c_str();
    files.fuseDevice = nullptr;
    // The variables are saved after the tables are redirected; the destructor puts both back.
    hadBlkidFile_ = saveVariable("BLKID_FILE", &savedBlkidFile_);
    hadBlkidConf_ = saveVariable("BLKID_CONF", &savedBlkidConf_);
}

HostTablesGuard::~HostTablesGuard()
{
    // The destructor body runs before paths_ is destroyed, so the layer is reset while its
    // pointers are still valid.
    resetHostTableFiles();
    // Each variable returns to its state from before the guard: the saved value, or unset when it
    // was absent.
    if (hadBlkidFile_)
        setenv("BLKID_FILE", savedBlkidFile_.c_str(), 1);
    else
        unsetenv("BLKID_FILE");
    if (hadBlkidConf_)
        setenv("BLKID_CONF", savedBlkidConf_.c_str(), 1);
    else
        unsetenv("BLKID_CONF");
}

void HostTablesGuard::write(const std::string& name, const std::string& text) const
{
    writeTextFile(file(name), text);
}
