// FilledElements.cpp -- images of each filesystem with files in them.
#include "support/FilledElements.h"

#include <fstream>
#include <vector>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/NtfsImages.h"
#include "support/TestPaths.h"

namespace {

// Writes size pseudo-random bytes to path and returns path, so the caller can push the result
// straight into its list. The bytes depend only on seed, so each run makes the same files.
std::string randomFile(const std::string& path, size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // Each step advances a linear congruential state and keeps bits 16 to 23 of it as the byte,
    // because the char cast drops the higher ones.
    unsigned state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = (char)(state >> 16);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

bool filledElementToolsPresent()
{
    return haveFatTools() && haveNtfsTools() && !findTool("mke2fs").empty() &&
           !findTool("e2fsck").empty() && !findTool("blkid").empty() && !findTool("ntfsfix").empty();
}

bool makeFilledElement(const ElementKind& kind, const std::string& tree, const std::string& image)
{
    // Emptying the tree first keeps files from an earlier run out of it. This matters for the ext
    // path, which hands over the whole tree.
    runCommand("rm -rf " + shellQuote(tree) + " && mkdir -p " + shellQuote(tree));
    std::vector<std::string> files;
    // Sizes run from 3000 bytes for F0 up to 3000 + 11 × 17000 = 190000 bytes for F11.
    for (unsigned i = 0; i < 12; ++i)
        files.push_back(randomFile(tree + "/F" + std::to_string(i) + ".BIN", 3000 + i * 17000, i));
    std::string name = kind.name;
    if (name == "fat16" || name == "fat32") {
        if (!makeFatImage(image, name == "fat16" ? 16 : 32, kind.sizeKiB, "-s 1"))
            return false;
        bool ok = true;
        for (size_t i = 0; i < files.size(); ++i)
            ok = ok && mtoolsRun("mcopy", image, shellQuote(files[i]) + " ::/").find("rror") ==
                           std::string::npos;
        return ok;
    }
    if (name == "ntfs") {
        if (!makeNtfsImage(image, kind.sizeKiB * 1024, 512, 4096))
            return false;
        for (size_t i = 0; i < files.size(); ++i)
            if (!copyIntoNtfs(image, files[i], "F" + std::to_string(i) + ".BIN"))
                return false;
        return true;
    }
    // Any name other than fat16, fat32 or ntfs takes the ext path, and the tree is given to
    // makeExt2Image whole rather than copied file by file.
    std::string output;
    // 1 KiB blocks and 8192 blocks a group: e2fsck looks for a backup
    // superblock in group 1 at block 8193 when the first one is gone.
    return makeExt2Image(image, kind.sizeKiB,
                         "-t ext4 -b 1024 -g 8192 -I 256 -O none,has_journal,extent,64bit,flex_bg,"
                         "metadata_csum,sparse_super,filetype,resize_inode,dir_index,ext_attr,"
                         "large_file,huge_file,dir_nlink,extra_isize",
                         "", tree, &output);
}
