// Trees copied out of FAT, ext4 and NTFS images by ecp -r, as a user runs
// it in batch, equal what each filesystem's own tools read out of the same
// image (mcopy -s, debugfs rdump, ntfscat): nested directories, a
// fragmented file and sizes that end inside a cluster.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/NtfsImages.h"
#include "support/NtfsVolumeFixture.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

// The files of a copied tree, below its top directory. The fragmented file
// is written small, then a spacer after it, then it grows past the spacer.
struct TreeFile
{
    const char* path;
    size_t size;
};
const TreeFile kTreeFiles[] = {
    { "empty.bin", 0 },
    { "one.bin", 1 },
    { "A long name.txt", 511 },
    { "big.bin", 300001 },
    { "sub/odd.bin", 4097 },
    { "sub/deeper/leaf.bin", 70001 },
    { "sub/spacer.bin", 9000 },
};
const char* const kFragmented = "sub/frag.bin";
const size_t kFragmentedFirstSize = 5000;
const size_t kFragmentedSize = 70003;

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Where a case keeps its files: the host copies and the image.
struct Work
{
    const ScratchDirectory& scratch;
    std::string image;
    // The host file holding the bytes of a tree file (the first, small
    // version of the fragmented one as "first").
    std::string hostFile(const std::string& name) const
    {
        std::string flat = name;
        for (char& c : flat)
            if (c == '/' || c == ' ')
                c = '_';
        return scratch.file("bytes-" + flat);
    }
};

void writeHostBytes(const Work& work)
{
    unsigned seed = 1;
    for (const TreeFile& file : kTreeFiles)
        writeFile(work.hostFile(file.path), randomBytes(file.size, seed++));
    writeFile(work.hostFile("first"), randomBytes(kFragmentedFirstSize, 90));
    writeFile(work.hostFile(kFragmented), randomBytes(kFragmentedSize, 91));
}

// FAT16 filled by mtools under /tree.
bool makeFat(const Work& work, std::string* output)
{
    if (!makeFatImage(work.image, 16, 16384, "-r 32"))
        return false;
    bool ok = false;
    *output = mtoolsRun("mmd", work.image, "::/tree ::/tree/sub ::/tree/sub/deeper", &ok);
    auto put = [&](const std::string& host, const std::string& name, bool over) {
        if (ok)
            *output = mtoolsRun("mcopy", work.image,
                                std::string(over ? "-o " : "") + shellQuote(host) + " "
                                    + shellQuote("::/tree/" + name),
                                &ok);
    };
    put(work.hostFile("first"), kFragmented, false);
    for (const TreeFile& file : kTreeFiles)
        put(work.hostFile(file.path), file.path, false);
    put(work.hostFile(kFragmented), kFragmented, true);
    return ok;
}

// ext4 with 1 KiB blocks made by mke2fs from a host tree; debugfs then
// rewrites the fragmented file into the hole it left.
bool makeExt4(const Work& work, std::string* output)
{
    std::string top = work.scratch.file("ext4-source");
    std::string tree = top + "/tree";
    for (const std::string& directory : { top, tree, tree + "/sub", tree + "/sub/deeper" })
        mkdir(directory.c_str(), 0755);
    writeFile(tree + "/" + kFragmented, readWholeFile(work.hostFile("first")));
    for (const TreeFile& file : kTreeFiles)
        writeFile(tree + "/" + file.path, readWholeFile(work.hostFile(file.path)));
    bool ok = false;
    *output = runTool(findTool("mke2fs") + " -q -F -t ext4 -b 1024 -d " + top + " " + work.image
                          + " 8M",
                      &ok);
    if (!ok)
        return false;
    std::string commands = work.scratch.file("debugfs.txt");
    writeFile(commands, std::string("rm /tree/") + kFragmented + "\ncd /tree/sub\nwrite "
                            + work.hostFile(kFragmented) + " frag.bin\n");
    *output = runTool(findTool("debugfs") + " -w -f " + commands + " " + work.image, &ok);
    return ok;
}

// The committed NTFS volume of nested directories, given the files by
// ntfscp under /deep/one, whose own two files come along.
bool makeNtfs(const Work& work, std::string* output)
{
    std::string packed = unpackNtfsImage(work.scratch, "directories.img");
    if (packed.empty() || rename(packed.c_str(), work.image.c_str()) != 0)
        return false;
    bool ok = true;
    auto put = [&](const std::string& host, const std::string& name, bool over) {
        if (ok)
            *output = runTool(findTool("ntfscp") + (over ? " -f " : " ") + work.image + " "
                                  + shellQuote(host) + " " + shellQuote("/deep/one/" + name),
                              &ok);
    };
    // ntfscp makes no directories: the tree's own go to ones that exist.
    put(work.hostFile("first"), "two/frag.bin", false);
    for (const TreeFile& file : kTreeFiles) {
        std::string name = file.path;
        if (name.compare(0, 11, "sub/deeper/") == 0)
            name = "two/three/four/" + name.substr(11);
        else if (name.compare(0, 4, "sub/") == 0)
            name = "two/" + name.substr(4);
        put(work.hostFile(file.path), name, false);
    }
    put(work.hostFile(kFragmented), "two/frag.bin", true);
    return ok;
}

// What the tools read: the top directory extracted under destination.
bool mcopyTree(const Work& work, const std::string& destination)
{
    bool ok = false;
    mtoolsRun("mcopy", work.image, "-s ::/tree " + destination, &ok);
    return ok;
}

bool rdumpTree(const Work& work, const std::string& destination)
{
    bool ok = false;
    runTool(findTool("debugfs") + " -R " + shellQuote("rdump /tree " + destination) + " "
                + work.image,
            &ok);
    return ok;
}

// ntfscat reads one file a run: the files the volume has below /deep.
bool ntfscatTree(const Work& work, const std::string& destination)
{
    std::vector<std::string> files = { "one/note.txt", "one/two/three/four/five/leaf.txt",
                                       "one/two/frag.bin", "one/empty.bin", "one/one.bin",
                                       "one/A long name.txt", "one/big.bin", "one/two/odd.bin",
                                       "one/two/spacer.bin", "one/two/three/four/leaf.bin" };
    for (const char* directory : { "", "/one", "/one/two", "/one/two/three",
                                   "/one/two/three/four", "/one/two/three/four/five" })
        mkdir((destination + "/deep" + directory).c_str(), 0755);
    for (const std::string& file : files) {
        int status = -1;
        std::string bytes = commandOutput(findTool("ntfscat") + " " + shellQuote(work.image) + " "
                                              + shellQuote("/deep/" + file) + " 2>/dev/null",
                                          &status);
        if (status != 0)
            return false;
        writeFile(destination + "/deep/" + file, bytes);
    }
    return true;
}

bool haveTools(const char* name)
{
    if (std::string(name) == "fat")
        return haveFatTools();
    if (std::string(name) == "ext4")
        return !findTool("mke2fs").empty() && !findTool("debugfs").empty();
    return haveNtfsTools() && !findTool("xz").empty();
}

TEST(ExploreTreeCopyRun, TreeEqualsWhatTheFilesystemsOwnToolsRead)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    static const struct {
        const char* name;
        const char* top;
        bool (*make)(const Work&, std::string*);
        bool (*read)(const Work&, const std::string&);
        // A tool's view of the fragmented file, and what shows two pieces.
        const char* fragmentQuery;
        const char* twoPieces;
    } cases[] = {
        { "fat", "tree", makeFat, mcopyTree, "mshowfat", "> <" },
        { "ext4", "tree", makeExt4, rdumpTree, "debugfs ex", " 2/  2 " },
        { "ntfs", "deep", makeNtfs, ntfscatTree, "ntfsinfo", "fragments: 2" },
    };
    int ran = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!haveTools(c.name))
            continue;
        ScratchDirectory scratch;
        Work work{ scratch, scratch.file("image.img") };
        writeHostBytes(work);
        std::string output;
        ASSERT_TRUE(c.make(work, &output)) << output;

        std::string query = c.fragmentQuery;
        std::string pieces;
        if (query == "mshowfat")
            pieces = mtoolsRun("mshowfat", work.image, std::string("::/tree/") + kFragmented);
        else if (query == "debugfs ex")
            pieces = runTool(findTool("debugfs") + " -R " + shellQuote(std::string("ex /tree/")
                                                                  + kFragmented)
                             + " " + work.image);
        else
            pieces = runTool(findTool("ntfsinfo") + " -v -F /deep/one/two/frag.bin "
                             + work.image);
        ASSERT_NE(pieces.find(c.twoPieces), std::string::npos) << pieces;

        std::string expected = scratch.file("tools");
        std::string copied = scratch.file("program");
        ASSERT_EQ(mkdir(expected.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(copied.c_str(), 0755), 0);
        ASSERT_TRUE(c.read(work, expected));
        std::string script = scratch.file("copy.script");
        writeFile(script, std::string("ecp -r -asc -f /") + c.top + " " + copied + "\n");
        std::string options = scratch.file("run.opt");
        writeFile(options, "raw_file=" + work.image + "\nexplore_script=" + script
                               + "\nquit=yes\n");
        ProgramRun run = runBatch({ "-e", "-f", options });
        EXPECT_EQ(run.status, 0) << run.output;
        bool same = false;
        std::string difference = runTool("diff -r " + expected + "/" + c.top + " " + copied
                                             + "/" + c.top,
                                         &same);
        EXPECT_TRUE(same) << difference << run.output;
        // The tools read what was written: the fragmented file's bytes.
        std::string fragment = c.top == std::string("deep") ? "/deep/one/two/frag.bin"
                                                            : std::string("/tree/") + kFragmented;
        EXPECT_TRUE(readWholeFile(copied + fragment) == readWholeFile(work.hostFile(kFragmented)));
        ++ran;
    }
    if (ran == 0)
        GTEST_SKIP() << "no filesystem's tools installed";
}

}  // namespace
