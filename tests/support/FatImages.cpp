// FatImages.cpp -- FAT images and their oracles.
#include "support/FatImages.h"

#include <fstream>
#include <random>
#include <vector>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"

bool haveFatTools()
{
    // All three tools must be found; an empty findTool answer means missing.
    return !findTool("mkfs.fat").empty() && !findTool("fsck.fat").empty() &&
           !findTool("mcopy").empty();
}

bool makeFatImage(const std::string& path, int bits, uint64_t sizeKiB, const std::string& options)
{
    bool ok = false;
    // The image is removed first so that -C creates a new file; options are inserted verbatim and
    // unquoted, and the size is passed as a count of KiB.
    runTool("rm -f " + shellQuote(path) + " && " + findTool("mkfs.fat") + " -F " +
                std::to_string(bits) + " --invariant " + options + " -C " + shellQuote(path) + " " +
                std::to_string(sizeKiB),
            &ok);
    return ok;
}

std::string mtoolsRun(const std::string& tool, const std::string& image,
                      const std::string& arguments, bool* succeeded)
{
    // MTOOLS_SKIP_CHECK=1 turns off the mtools consistency checks; the tool name is passed
    // unquoted and found through the shell's PATH.
    return runTool("MTOOLS_SKIP_CHECK=1 " + tool + " -i " + shellQuote(image) + " " + arguments,
                   succeeded);
}

bool putFatFile(const std::string& image, const std::string& scratchFile,
                const std::string& name, size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // The same seed always gives the same bytes, each one the low eight bits of one generator
    // output.
    std::mt19937 generator(seed);
    for (char& b : bytes)
        b = (char)generator();
    return putFatText(image, scratchFile, name, bytes);
}

bool putFatText(const std::string& image, const std::string& scratchFile, const std::string& name,
                const std::string& content)
{
    {
        // The inner scope closes the stream so that all bytes are flushed before mcopy reads the
        // file.
        std::ofstream file(scratchFile, std::ios::binary | std::ios::trunc);
        file.write(content.data(), (std::streamsize)content.size());
    }
    bool ok = false;
    // -o overwrites a file of that name already on the image.
    mtoolsRun("mcopy", image, "-o " + shellQuote(scratchFile) + " " + shellQuote(name), &ok);
    return ok;
}

std::string fatFileBytes(const std::string& image, const std::string& name)
{
    // No success flag: a failing mtype yields whatever it printed, possibly nothing.
    return commandOutput("MTOOLS_SKIP_CHECK=1 mtype -i " + shellQuote(image) + " " +
                         shellQuote(name));
}

int fsckFat(const std::string& image, std::string* output)
{
    int status = -1;
    // Errors are merged into the output, and -n keeps fsck.fat from changing the image.
    std::string text =
        commandOutput(findTool("fsck.fat") + " -n " + shellQuote(image) + " 2>&1", &status);
    if (output != nullptr)
        *output = text;
    return status;
}
