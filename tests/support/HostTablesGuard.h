// HostTablesGuard.h -- points the Linux layer's host tables (mount table,
// fstab, blkid, automounter, fuse) at files of a scratch directory for one
// test, and puts the host's own back afterwards.
#ifndef TARVELKIT_TESTS_SUPPORT_HOST_TABLES_GUARD_H
#define TARVELKIT_TESTS_SUPPORT_HOST_TABLES_GUARD_H

#include <string>

#include "support/TestPaths.h"

// Every table path names a file of the scratch directory ("mtab", "fstab",
// "blkid.conf", "blkid.tab", "auto.master"...), none of which exists until
// a test writes it; BLKID_FILE and BLKID_CONF are unset; the fuse device is
// missing, so no host disk is scanned.
class HostTablesGuard
{
public:
    HostTablesGuard();
    ~HostTablesGuard();

    // The scratch directory, resolved (no symbolic link in it), as the
    // canonical paths of the layer will show it.
    const std::string& directory() const { return directory_; }
    std::string file(const std::string& name) const { return directory_ + "/" + name; }

    // Writes a file of the scratch directory (name relative to it).
    void write(const std::string& name, const std::string& text) const;

private:
    ScratchDirectory scratch_;
    std::string directory_;
    std::string paths_[9];
    std::string savedBlkidFile_, savedBlkidConf_;
    bool hadBlkidFile_, hadBlkidConf_;
};

// Writes text to a file, replacing it.
void writeTextFile(const std::string& path, const std::string& text);

#endif
